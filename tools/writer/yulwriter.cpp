// yulwriter: packs files and folders from disk into an archive, or into a
// self-extracting file behind a given module, with an optional comment (the
// setup script), security descriptors and streams. Run `yulwriter --help`
// for the usage.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/DiskSource.h"
#include "tools/writer/FileSource.h"
#include "tools/writer/ScriptCheck.h"
#include "tools/writer/ScriptFile.h"
#include "tools/writer/SecurityDescriptor.h"
#include "tools/writer/SelfExtractor.h"
#include "tools/writer/VolumeFiles.h"
#ifdef YULWRITER_HAVE_LZ
#include "tools/writer/lz/LzPacker.h"
#endif
#ifdef YULWRITER_HAVE_PPM
#include "tools/writer/ppm/PpmPacker.h"
#endif
#ifdef YULWRITER_HAVE_FILTER
#include "tools/writer/filter/FilterPacker.h"
#endif
#ifdef YULWRITER_HAVE_CRYPTO
#include "tools/writer/crypto/PasswordEncryptor.h"
#endif

using namespace yulwriter;
namespace fs = std::filesystem;

namespace {

// Exit codes given by main: 0 success, 1 from Usage and from stop when output reports Unnamed, 2
// from Fail and the other stop cases.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitFailure = 2;
// Upper bound that ParseArguments enforces on --service-blocks.
constexpr uint64_t kMaxServiceBlocks = 1000000;
constexpr char kPaddingBlockName[] = "PAD";
#ifdef YULWRITER_HAVE_FILTER
// Channels of the bytecode Delta filter: the samples of 32-bit words.
constexpr uint32_t kBytecodeChannels = 4;
#endif

// The parts between #ifdef name only the methods and options compiled into this build, so --help
// matches what MakePacker and Run accept.
const char kUsage[] =
    "usage: yulwriter [options] -o OUTPUT [-C DIR] PATH...\n"
    "\n"
    "Packs files and folders into an archive, or into a self-extracting file.\n"
    "Each PATH is stored under its relative name (folders with everything in\n"
    "them); '.' stands for the content of the current folder or of DIR.\n"
    "\n"
    "  -o FILE              the output file (the first volume of a set)\n"
    "  -C DIR               take the PATHs that follow relative to DIR\n"
    "  --sfx MODULE         write a self-extracting file: MODULE, then the archive\n"
    "  --translation FILE   put a translation block with FILE's lines before the archive\n"
    "  --translation-pad N  N bytes of filler lines between the block's marker and\n"
    "                       FILE's lines (entries towards or past the 64k limit)\n"
    "  --translation-cut N  keep only the block's first N bytes\n"
    "  --translation-after  put the block behind the archive instead\n"
    "  --offset N           place the archive's marker at file offset N (with --sfx;\n"
    "                       at most 524272, where the module still finds it)\n"
    "  --comment FILE       the archive comment, that is the setup script: UTF-8 (a\n"
    "                       byte-order mark is dropped), or UTF-16 after a UTF-16\n"
    "                       byte-order mark; stored as it is when ASCII only, else as\n"
    "                       UTF-16, which the module reads as Unicode. A FILE that is\n"
    "                       not valid UTF-8 is stored as it is, as ANSI text, with a\n"
    "                       note. The lines that the module would ignore or misread\n"
    "                       are named on the standard error\n"
    "  --comment-utf16      store the comment as UTF-16 even when it is ASCII only\n"
    "  --service-blocks N   N empty service blocks (\"PAD\") before the entries: with\n"
    "                       --encrypt-headers each costs the reader a key derivation\n"
    "  --solid              a solid archive\n"
    "  --method M           store (default)"
#ifdef YULWRITER_HAVE_LZ
    ", lz29 or lz36"
#endif
#ifdef YULWRITER_HAVE_PPM
    ";\n                       ppm (PPM blocks, a solid entry going on with the\n"
    "                       model) or mixed (PPM and LZ blocks in turn)"
#endif
#ifdef YULWRITER_HAVE_FILTER
    ";\n                       lz29-e8e9 and lz36-e8e9 filter executables;\n"
    "                       lz29-bytecode filters with a program that the\n"
    "                       decoder interprets (Delta of 4 channels)"
#endif
    "\n"
#ifdef YULWRITER_HAVE_CRYPTO
    "  --password-file FILE encrypt every entry with the password on FILE's first line\n"
    "                       ('-' reads it from the standard input)\n"
    "  --encrypt-headers    with --password-file, encrypt the headers too\n"
#endif
    "  --volume-size N      split into volumes of at most N archive bytes (suffix k or m)\n"
    "  --old-numbering      volumes OUTPUT, then .y00, .y01, ... (default: the number in\n"
    "                       OUTPUT counts up: setup.part1.exe, setup.part2.yul, ...)\n"
    "  --names utf8|compressed  the form of non-ASCII names (default utf8)\n"
    "  --acl-everyone       after every file and folder, an \"ACL\" block: owner and\n"
    "                       group Administrators, full access for everyone\n"
    "  --streams            a file NAME:STREAM beside NAME becomes the stream :STREAM of\n"
    "                       NAME (the form in which Wine keeps streams)\n"
    "  -q                   print nothing but errors and warnings\n"
    "  -h, --help           this text\n"
    "\n"
    "Files of any size are read and packed in pieces: the tool takes at most\n"
    "200 MiB of memory whatever the payload (about 5 MiB to store, 65 MiB for LZ,\n"
    "120 MiB for PPM, 190 MiB for PPM with --streams or --acl-everyone).\n"
    "\n"
    "Exit codes: 0 done, 1 wrong usage, 2 a file could not be read or written.\n"
    "\n"
    "Example: yulwriter --sfx module.exe --comment setup.txt -o setup.exe -C payload .\n";

// base is the -C directory in force when the PATH was given, empty before any -C.
struct Input {
  std::string base;
  std::string path;
};

struct CliOptions {
  std::string output, sfx, translation, comment, passwordFile, method = "store";
  std::vector<Input> inputs;
  uint64_t volumeSize = 0, translationPad = 0;
  uint64_t serviceBlocks = 0;
  // -1 means the option was not given, which lets 0 stay a valid offset and a valid cut.
  int64_t offset = -1, translationCut = -1;
  bool commentUtf16 = false, solid = false, oldNumbering = false, quiet = false,
       encryptHeaders = false, aclEveryone = false, streams = false, translationAfter = false;
  NameForm names = NameForm::Utf8;
};

// Decimal with an optional k or m suffix in either case, each a power of 1024. E.g. "1440k" gives
// 1474560; "12x" gives scale 0 and false; text with no leading digit gives false.
bool ParseSize(const std::string& text, uint64_t& value) {
  char* end = nullptr;
  const unsigned long long n = strtoull(text.c_str(), &end, 10);
  if (end == text.c_str())
    return false;
  const std::string suffix(end);
  const uint64_t scale = suffix.empty()                   ? 1
                         : suffix == "k" || suffix == "K" ? 1024
                         : suffix == "m" || suffix == "M" ? 1024 * 1024
                                                          : 0;
  value = n * scale;
  return scale != 0;
}

// Prints the problem and points to --help, returning the usage exit code for the caller to pass
// on.
int Usage(const std::string& problem) {
  fprintf(stderr, "yulwriter: %s\n(yulwriter --help shows the usage)\n", problem.c_str());
  return kExitUsage;
}

// A -C with no PATH after it is a command line cut short (the '.' left
// out), not a wish for an archive without files.
bool BaseWithoutPaths(const CliOptions& o, bool baseGiven, size_t inputsBeforeBase) {
  // inputsBeforeBase is the input count when the latest -C came, so an unchanged count means no
  // PATH followed it. E.g. "-C a -C b x" fails at the second -C.
  return baseGiven && o.inputs.size() == inputsBeforeBase;
}

// Returns kExitOk when the command line is complete, or the exit code.
int ParseArguments(int argc, char** argv, CliOptions& o, bool& help) {
  // Stops at the first problem it finds; the checks after the loop run only once every argument
  // has been read.
  std::string base;
  bool baseGiven = false;
  size_t inputsBeforeBase = 0;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    // Takes the next argument as the value and moves i past it; false when the option is the last
    // argument.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc)
        return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    // Returns at once, so arguments after -h are not checked and main prints the usage without
    // running.
    if (arg == "-h" || arg == "--help") {
      help = true;
      return kExitOk;
    } else if (arg == "-o" || arg == "--sfx" || arg == "--translation" || arg == "--comment" ||
               arg == "--method" || arg == "-C" || arg == "--volume-size" || arg == "--offset" ||
               arg == "--names" || arg == "--password-file" || arg == "--service-blocks" ||
               arg == "--translation-pad" || arg == "--translation-cut") {
      if (!value(v))
        return Usage(arg + " needs a value");
      if (arg == "-o")
        o.output = v;
      else if (arg == "--sfx")
        o.sfx = v;
      else if (arg == "--translation")
        o.translation = v;
      else if (arg == "--comment")
        o.comment = v;
      else if (arg == "--method")
        o.method = v;
      else if (arg == "-C") {
        if (BaseWithoutPaths(o, baseGiven, inputsBeforeBase))
          return Usage("-C " + base + " has no PATH after it");
        base = v;
        baseGiven = true;
        inputsBeforeBase = o.inputs.size();
      } else if (arg == "--password-file")
        o.passwordFile = v;
      else if (arg == "--service-blocks") {
        // A suffix is accepted here too, so "1k" means 1024 blocks.
        if (!ParseSize(v, o.serviceBlocks) || o.serviceBlocks > kMaxServiceBlocks)
          return Usage("--service-blocks needs a number up to 1000000");
      } else if (arg == "--volume-size") {
        if (!ParseSize(v, o.volumeSize) || o.volumeSize == 0)
          return Usage("--volume-size needs a size such as 1440k");
      } else if (arg == "--translation-pad" || arg == "--translation-cut") {
        uint64_t n;
        if (!ParseSize(v, n))
          return Usage(arg + " needs a size");
        if (arg == "--translation-pad")
          o.translationPad = n;
        else
          o.translationCut = static_cast<int64_t>(n);
      } else if (arg == "--offset") {
        uint64_t n;
        if (!ParseSize(v, n) || n > kMaxMarkerOffset)
          return Usage("--offset needs a number from 0 to 524272");
        o.offset = static_cast<int64_t>(n);
      } else if (v == "utf8" || v == "compressed") {
        o.names = v == "utf8" ? NameForm::Utf8 : NameForm::Compressed;
      } else {
        return Usage("--names is utf8 or compressed");
      }
    } else if (arg == "--comment-utf16")
      o.commentUtf16 = true;
    else if (arg == "--solid")
      o.solid = true;
    else if (arg == "--translation-after")
      o.translationAfter = true;
    else if (arg == "--encrypt-headers")
      o.encryptHeaders = true;
    else if (arg == "--old-numbering")
      o.oldNumbering = true;
    else if (arg == "--acl-everyone")
      o.aclEveryone = true;
    else if (arg == "--streams")
      o.streams = true;
    else if (arg == "-q")
      o.quiet = true;
    else if (!arg.empty() && arg[0] == '-' && arg != "-")
      return Usage("unknown option " + arg);
    else
      o.inputs.push_back({base, arg});
  }
  // Repeats the -C check for the last -C, which no later -C tests.
  if (BaseWithoutPaths(o, baseGiven, inputsBeforeBase))
    return Usage("-C " + base + " has no PATH after it ('.' packs everything in it)");
  if (o.output.empty())
    return Usage("no output file (-o)");
  // A comment alone is enough: the archive may hold nothing but the setup script.
  if (o.inputs.empty() && o.comment.empty())
    return Usage("nothing to pack");
  // The marker offset and the translation block only have a meaning in a self-extracting layout.
  if ((o.offset >= 0 || !o.translation.empty()) && o.sfx.empty())
    return Usage("--offset and --translation need --sfx");
  if ((o.translationPad > 0 || o.translationCut >= 0 || o.translationAfter) &&
      o.translation.empty())
    return Usage("--translation-pad, --translation-cut and --translation-after need --translation");
  if (o.encryptHeaders && o.passwordFile.empty())
    return Usage("--encrypt-headers needs --password-file");
  return kExitOk;
}

// Returns nullptr for store with error left empty; callers tell an unknown method by the error,
// not the pointer. Methods of features not compiled in fall through to the error.
std::unique_ptr<EntryPacker> MakePacker(const std::string& method, std::string& error) {
  if (method == "store")
    return nullptr;
#ifdef YULWRITER_HAVE_LZ
  if (method == "lz29")
    return std::make_unique<lzwriter::LzPacker>(29);
  if (method == "lz36")
    return std::make_unique<lzwriter::LzPacker>(36);
#endif
#ifdef YULWRITER_HAVE_PPM
  if (method == "ppm" || method == "mixed") {
    ppmwriter::PpmPackOptions options;
    // ppm and mixed continue the model across solid entries; mixed also alternates blocks of 64 <<
    // 10 = 65536 bytes.
    options.continueSolidModel = true;
    if (method == "mixed")
      options.mixedSegment = 64 << 10;
    return std::make_unique<ppmwriter::PpmPacker>(options);
  }
#endif
#ifdef YULWRITER_HAVE_FILTER
  if (method == "lz29-e8e9")
    return std::make_unique<filterwriter::FilterPacker>(filterwriter::ExecutablePlan(), 29);
  if (method == "lz36-e8e9")
    return std::make_unique<filterwriter::FilterPacker>(filterwriter::ExecutablePlan(), 36);
  if (method == "lz29-bytecode")
    return std::make_unique<filterwriter::FilterPacker>(
        filterwriter::BytecodeDeltaPlan(kBytecodeChannels), 29);
#endif
  error = "unknown method " + method;
  return nullptr;
}

// The first line of the file (or of the standard input for "-"), without
// its line end.
bool ReadPassword(const std::string& path, std::string& password) {
  // From the standard input only one line is read, up to the first newline or end of input.
  std::vector<uint8_t> bytes;
  if (path == "-") {
    for (int c; (c = getchar()) != EOF && c != '\n';)
      bytes.push_back(static_cast<uint8_t>(c));
  } else if (!ReadFileBytes(path, bytes)) {
    return false;
  }
  password.assign(bytes.begin(), bytes.end());
  // Cuts at the first CR or LF, so "pw\r\n" gives "pw"; an empty first line counts as no password.
  password = password.substr(0, password.find_first_of("\r\n"));
  return !password.empty();
}

int Fail(const std::string& problem) {
  fprintf(stderr, "yulwriter: %s\n", problem.c_str());
  return kExitFailure;
}

// One entry with the blocks that follow it.
struct PackedEntry {
  DiskEntry disk;
  std::vector<DiskEntry> blocks;
};

// With streams, a file "NAME:STREAM" whose NAME came before is no entry of
// its own but a stream of that entry; with acl, every entry gets a
// descriptor. Streams come after the descriptor.
std::vector<PackedEntry> AttachBlocks(std::vector<DiskEntry> entries, bool streams, bool acl) {
  constexpr uint32_t kFileAllAccess = 0x1F01FF;
  std::vector<PackedEntry> out;
  // Entries are taken in order, so a stream can only join an entry already in out.
  for (DiskEntry& d : entries) {
    // The name splits at its first colon: "a:b:c" has base "a" and stream name ":b:c".
    const size_t colon = streams ? d.shownName.find(':') : std::string::npos;
    if (colon != std::string::npos) {
      const std::string base = d.shownName.substr(0, colon);
      auto owner = std::find_if(out.begin(), out.end(),
                                [&base](const PackedEntry& e) { return e.disk.shownName == base; });
      // With no earlier entry of that base name, the file stays an entry of its own.
      if (owner != out.end()) {
        // The copy keeps the stream file's path and size, so AddFromDisk reads its content as the
        // stream's data.
        DiskEntry stream = d;
        stream.entry = StreamEntry(Utf8ToUtf16(d.shownName.substr(colon)), {});
        owner->blocks.push_back(std::move(stream));
        continue;
      }
    }
    out.push_back({std::move(d), {}});
    // The descriptor is added as soon as its entry is, so streams, appended later, always follow
    // it.
    if (acl) {
      DiskEntry descriptor;
      descriptor.entry = SecurityEntry(SelfRelativeBytes(EveryoneDescriptor(kFileAllAccess)));
      out.back().blocks.push_back(std::move(descriptor));
    }
  }
  return out;
}

// Adds one entry, its content read from its file as it is packed. Empty, or
// why the entry could not be written.
std::string AddFromDisk(ArchiveWriter& writer, const VolumeFileOutput& output, DiskEntry& d) {
  // The source lives only for this call; d.entry.source points at it for AddEntry. A block without
  // a path keeps whatever source its entry already has.
  std::unique_ptr<FileSource> source;
  if (!d.path.empty()) {
    source = std::make_unique<FileSource>(d.path, d.size);
    d.entry.source = source.get();
  }
  if (writer.AddEntry(d.entry).complete)
    return std::string();
  // An output failure is reported before the file's own error, since a failed write can also stop
  // the entry.
  return output.Failed() ? output.Error() : d.path + ": " + source->Error();
}

// The script's notes and findings, one line each on the standard error.
void ReportScript(const std::string& path, const ScriptFile& script) {
  // Only reports; the script is written whatever is found.
  for (const std::string& note : script.notes)
    fprintf(stderr, "yulwriter: %s: %s\n", path.c_str(), note.c_str());
  for (const ScriptFinding& f : CheckScript(script.text, script.unicode))
    fprintf(stderr, "yulwriter: %s:%d: %s\n", path.c_str(), f.line, f.message.c_str());
}

// Reads every input, checks the layout and checks the output is not an input before the first byte
// is written, so such failures leave no partial archive.
int Run(const CliOptions& o) {
  std::string error;
  // With store, packer is nullptr; entries take it as it is.
  std::unique_ptr<EntryPacker> packer = MakePacker(o.method, error);
  if (!error.empty())
    return Usage(error);
  // Service data is unpacked by a decoder of its own: it must not move the
  // state that solid files continue. Only streams and descriptors use it.
  std::unique_ptr<EntryPacker> blockPacker =
      o.streams || o.aclEveryone ? MakePacker(o.method, error) : nullptr;
  // Every path is collected before writing, so an unreadable input fails before any output exists.
  std::vector<DiskEntry> entries;
  for (const Input& input : o.inputs)
    if (!CollectFromDisk(input.base, input.path, o.names, entries, error))
      return Fail(error);
  std::vector<uint8_t> comment, module, translation;
  if (!o.comment.empty() && !ReadFileBytes(o.comment, comment))
    return Fail("cannot read the comment file " + o.comment);
  if (!o.sfx.empty() && !ReadFileBytes(o.sfx, module))
    return Fail("cannot read the module " + o.sfx);
  if (!o.translation.empty() && !ReadFileBytes(o.translation, translation))
    return Fail("cannot read the translation file " + o.translation);

  std::unique_ptr<Encryptor> encryptor;
  if (!o.passwordFile.empty()) {
#ifdef YULWRITER_HAVE_CRYPTO
    std::string password;
    if (!ReadPassword(o.passwordFile, password))
      return Fail("no password in " + o.passwordFile);
    encryptor = std::make_unique<PasswordEncryptor>(Utf8ToUtf16(password));
#else
    return Usage("this build has no encryption");
#endif
  }

  // The self-extracting layout is settled before anything is written.
  SfxLayout layout;
  // Module and translation placement apply only with --sfx; ParseArguments already refuses them
  // without it.
  if (!o.sfx.empty()) {
    layout.module = module;
    if (!translation.empty()) {
      layout.translation =
          TranslationBlock(std::string(translation.begin(), translation.end()), o.translationPad);
      // A cut only shortens: a cut at or beyond the block's size leaves it whole.
      if (o.translationCut >= 0 &&
          static_cast<size_t>(o.translationCut) < layout.translation.size())
        layout.translation.resize(static_cast<size_t>(o.translationCut));
      layout.translationAfterArchive = o.translationAfter;
    }
    if (o.offset >= 0)
      layout.archiveOffset = static_cast<uint64_t>(o.offset);
    // The archive may not start before what precedes it. E.g. module 100000 bytes and translation
    // 2000 before the archive: before is 102000, so --offset 101000 is refused.
    const uint64_t before =
        module.size() + (layout.translationAfterArchive ? 0 : layout.translation.size());
    if (layout.archiveOffset.value_or(before) < before)
      return Usage("--offset lies inside the module or the translation block");
    if (layout.archiveOffset.value_or(before) > kMaxMarkerOffset)
      return Usage("the module and translation block leave the archive beyond offset 524272");
  }
  std::error_code ec;
  // ec absorbs errors, so an output that does not yet exist counts as not equivalent rather than
  // failing.
  for (const DiskEntry& d : entries)
    if (!d.path.empty() && fs::equivalent(fs::u8path(d.path), fs::u8path(o.output), ec))
      return Fail(d.path + ": the output file is among the inputs");

  ArchiveOptions options;
  // Volumes get the new numbering flag unless --old-numbering, matching the naming
  // VolumeFileOutput is given.
  options.mainFlags =
      (o.solid ? MainFlags::Solid : 0) |
      (o.volumeSize ? MainFlags::Volume | (o.oldNumbering ? 0 : MainFlags::NewNumbering) : 0);
  options.volumeSize = o.volumeSize;
  if (o.encryptHeaders) {
    options.headerEncryptor = encryptor.get();
    // Methods starting with "lz36", including lz36-e8e9, take 36; every other method takes 29.
    options.encryptVersion = o.method.rfind("lz36", 0) == 0 ? 36 : 29;
  }
  VolumeFileOutput output(o.output, !o.oldNumbering, o.sfx.empty() ? nullptr : &layout);
  ArchiveWriter writer(options, output);
  // Whatever stops the run leaves no part of an archive behind.
  auto stop = [&output](const std::string& why) {
    const bool unnamed = output.Unnamed();
    output.RemoveAll();
    return unnamed ? Usage(why) : Fail(why);
  };
  // The comment goes first, before the padding blocks and all entries.
  if (!o.comment.empty()) {
    const ScriptFile script = ReadScriptFile(comment, o.commentUtf16);
    ReportScript(o.comment, script);
    writer.AddEntry(ScriptComment(script));
  }
  EntryOptions padding;
  padding.service = true;
  padding.name = kPaddingBlockName;
  padding.attributes = 0;
  // Each padding block is the same service entry, with no content and no attributes.
  for (uint64_t i = 0; i < o.serviceBlocks; i++)
    writer.AddEntry(padding);
  // Only files count: directories leave first true. E.g. dir, a.txt, b.txt: a.txt is not marked
  // solid, b.txt is.
  bool first = true;
  for (PackedEntry& p : AttachBlocks(std::move(entries), o.streams, o.aclEveryone)) {
    DiskEntry& d = p.disk;
    d.entry.packer = packer.get();
    d.entry.encryptor = encryptor.get();
    const bool file = (d.entry.flags & EntryFlags::Directory) != EntryFlags::Directory;
    if (o.solid && file && !first)
      d.entry.flags |= EntryFlags::Solid;
    first = first && !file;
    std::string error = AddFromDisk(writer, output, d);
    // Blocks take blockPacker so they do not move the main packer's solid state; after the first
    // error the remaining blocks are not written.
    for (DiskEntry& block : p.blocks) {
      block.entry.packer = blockPacker.get();
      block.entry.encryptor = encryptor.get();
      if (error.empty())
        error = AddFromDisk(writer, output, block);
    }
    if (!error.empty())
      return stop(error);
    if (!o.quiet)
      printf("added %s\n", d.shownName.c_str());
  }
  // Output failures surface after Finish, so the check must follow it.
  writer.Finish();
  if (output.Failed())
    return stop(output.Error());
  // Names and Sizes run in parallel, one per volume written.
  if (!o.quiet)
    for (size_t i = 0; i < output.Names().size(); i++)
      printf("wrote %s (%llu bytes)\n", output.Names()[i].c_str(),
             static_cast<unsigned long long>(output.Sizes()[i]));
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  CliOptions options;
  bool help = false;
  // ParseArguments returns at the first problem, so help is set only when -h came before any wrong
  // argument.
  const int parsed = ParseArguments(argc, argv, options, help);
  if (help) {
    fputs(kUsage, stdout);
    return kExitOk;
  }
  return parsed != kExitOk ? parsed : Run(options);
}
