// Writes the starting corpus of every fuzz target, made by the project's own
// writer: archives of every entry kind the reader knows, LZ and PPM streams
// from the writer's encoders, ciphertext, names, setup scripts, texts and
// translation blocks.
// Each input is laid out as its target reads it (selector bytes first).
// A fuzzer started on these reaches the deep paths from its first run
// instead of having to find the marker, the block layout and the tables.
//
//   fuzz_seeds OUTPUT-FOLDER   (one folder per target inside it)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/SelfExtractor.h"
#include "tools/writer/crypto/PasswordEncryptor.h"
#include "tools/writer/filter/FilterCodes.h"
#include "tools/writer/filter/VmAssembler.h"
#include "tools/writer/lz/LzEncoder.h"
#include "tools/writer/lz/LzPacker.h"
#include "tools/writer/ppm/PpmPacker.h"
#include "tools/writer/ppm/PpmStreamEncoder.h"

namespace {

namespace fs = std::filesystem;
namespace yw = yulwriter;
using Bytes = std::vector<uint8_t>;

// Selector bits the archive targets read from their first byte.
constexpr uint8_t kGivePassword = 1;
// The LZ target: bit 0 version 36, bit 1 a second solid entry; then the
// output limit in KiB, here room for every seed's output and little more,
// so that mutants do not decode megabytes each.
constexpr uint8_t kVersion36 = 1;
constexpr uint8_t kTwoEntries = 2;
constexpr uint8_t kSeedOutputKiB = 16;
// The PPM target: the order code in bits 0-4, the memory in MiB less one.
constexpr uint8_t kOrderCodeMask = 0x1F;
constexpr uint8_t kPpmMegabytes = 2;
constexpr size_t kPpmHeaderBytes = 2;
// The decryptor target: a selector, a 16-byte key, the password text.
constexpr size_t kAesKeyBytes = 16;
// The catalog target: bit 1 turns "@0" to "@3" into the keys of its lookups.
constexpr uint8_t kPlaceKeys = 2;
constexpr size_t kCatalogFiller = 40;

const char16_t kPassword[] = u"pw";

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Text with repeats near and far, so that matches of every kind appear.
Bytes Prose(size_t size) {
  static const char* kWords[] = {"archive ", "entry ",  "window ", "table ", "\r\n",
                                 "setup ",   "folder ", "1234 ",   "data "};
  Bytes out;
  uint32_t state = 12345;
  while (out.size() < size) {
    state = state * 1103515245 + 12345;
    const char* word = kWords[(state >> 16) % (sizeof kWords / sizeof kWords[0])];
    out.insert(out.end(), word, word + std::char_traits<char>::length(word));
  }
  out.resize(size);
  return out;
}

// Bytes without much structure, and a long run.
Bytes Noise(size_t size) {
  Bytes out(size);
  uint32_t state = 777;
  for (uint8_t& b : out) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    b = static_cast<uint8_t>(state);
  }
  return out;
}

class SeedFolder {
public:
  SeedFolder(const fs::path& root, const char* target) : folder_(root / target) {
    fs::create_directories(folder_);
  }
  void Add(const Bytes& prefix, const Bytes& body) {
    char name[16];
    std::snprintf(name, sizeof name, "seed-%03d", count_++);
    std::ofstream out(folder_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(prefix.data()), std::streamsize(prefix.size()));
    out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
  }

private:
  fs::path folder_;
  int count_ = 0;
};

// Archives, each a typical or an odd form of what the reader walks.
std::vector<Bytes> Archives() {
  std::vector<Bytes> out;
  auto finish = [&](yw::ArchiveWriter& writer) {
    writer.Finish();
    for (const Bytes& volume : writer.Volumes())
      out.push_back(volume);
  };
  {
    yw::ArchiveWriter writer;
    writer.AddEntry(yw::CommentEntry("Title=Seed\r\nPath=%ProgramFiles%\\Seed\r\nSilent=1\r\n"));
    writer.AddEntry(yw::FileEntry("readme.txt", Text("hello")));
    writer.AddEntry(yw::DirectoryEntry("dir"));
    writer.AddEntry(yw::FileEntry("dir\\a.bin", Noise(300)));
    finish(writer);
  }
  {
    lzwriter::LzPacker lz29, lz36(kPackVersion36);
    yw::EntryOptions a = yw::FileEntry("a.txt", Prose(3000));
    a.packer = &lz29;
    yw::EntryOptions b = yw::FileEntry(u"\u65E5\u672C.txt", Prose(2000), yw::NameForm::Compressed);
    b.packer = &lz29;
    b.flags = yw::EntryFlags::Solid;
    yw::EntryOptions c = yw::FileEntry(u"caf\u00E9\\n.txt", Prose(1000), yw::NameForm::Utf8);
    c.packer = &lz36;
    c.extendedTimes = true;
    c.times[yw::kCreation].present = true;
    c.times[yw::kCreation].dosTime = yw::kDefaultDosTime;
    yw::ArchiveWriter solid;
    solid.AddEntry(a);
    solid.AddEntry(b);
    solid.AddEntry(c);
    finish(solid);
  }
  {
    yw::ArchiveWriter writer;
    ppmwriter::PpmPackOptions mixed;
    mixed.header.order = 4;
    mixed.header.megabytes = 1;
    mixed.mixedSegment = 700;
    ppmwriter::PpmPacker ppm(mixed);
    yw::EntryOptions e = yw::FileEntry("mixed.txt", Prose(2500));
    e.packer = &ppm;
    writer.AddEntry(e);
    writer.AddEntry(yw::ServiceEntry("CMT", Text("a comment")));
    finish(writer);
  }
  {
    yw::PasswordEncryptor secret(kPassword);
    yw::ArchiveWriter writer;
    yw::EntryOptions e = yw::FileEntry("secret.txt", Prose(200));
    e.encryptor = &secret;
    writer.AddEntry(e);
    finish(writer);
    yw::ArchiveOptions options;
    options.headerEncryptor = &secret;
    yw::ArchiveWriter headers(options);
    headers.AddEntry(yw::FileEntry("hidden.txt", Text("behind encrypted headers")));
    finish(headers);
  }
  {
    yw::ArchiveOptions options;
    options.volumeSize = 400;
    yw::ArchiveWriter writer(options);
    writer.AddEntry(yw::FileEntry("split.bin", Noise(900)));
    finish(writer);
  }
  return out;
}

void ArchiveSeeds(const fs::path& root, const char* target) {
  SeedFolder seeds(root, target);
  for (const Bytes& archive : Archives()) {
    seeds.Add({0}, archive);
    seeds.Add({kGivePassword}, archive);
  }
}

void LzSeeds(const fs::path& root) {
  SeedFolder decoder(root, "lz_decoder_fuzz");
  SeedFolder roundTrip(root, "lz_round_trip_fuzz");
  const Bytes inputs[] = {Prose(600), Prose(5000), Noise(400), Bytes(3000, 'z')};
  lzwriter::LzEncodeOptions forms[3];
  forms[1].tableForm = lzwriter::TableForm::kDelta;
  forms[1].blockBytes = 500;
  forms[2].lazy = false;
  forms[2].useRecentDistances = false;
  for (const Bytes& input : inputs) {
    for (const lzwriter::LzEncodeOptions& options : forms) {
      lzwriter::LzEncoder encoder(options);
      const Bytes packed = encoder.Encode(input.data(), input.size(), false);
      decoder.Add({0, kSeedOutputKiB}, packed);
      decoder.Add({kVersion36, kSeedOutputKiB}, packed);
      // Two halves of one size: the target splits in the middle.
      Bytes two = packed;
      two.insert(two.end(), packed.begin(), packed.end());
      decoder.Add({kTwoEntries, kSeedOutputKiB}, two);
    }
    roundTrip.Add({0x3F, 0x21}, input);
    roundTrip.Add({0x40, 0xF3}, input);
  }
}

void PpmSeeds(const fs::path& root) {
  SeedFolder seeds(root, "ppm_stream_fuzz");
  for (uint32_t order : {2u, 4u, 6u, 16u}) {
    ppmwriter::PpmStreamEncoder encoder;
    ppmwriter::Segment segment;
    segment.header.order = order;
    segment.header.megabytes = kPpmMegabytes;
    segment.useMatches = segment.useRuns = true;
    const Bytes input = Prose(1500);
    const Bytes stream = encoder.Encode(input.data(), input.size(), false, {segment});
    const Bytes body(stream.begin() + kPpmHeaderBytes, stream.end());
    seeds.Add({uint8_t(stream[0] & kOrderCodeMask), uint8_t(kPpmMegabytes - 1)}, body);
  }
}

// The filter work target: a declared-size shift and a second-entry bit,
// the program count less one and the data's repeats less one (times 8),
// the seed of the block placing; then each program as its length less one
// and its code.
constexpr uint8_t kDeclaredTiB = 40;
constexpr uint8_t kSecondEntry = 0x40;
constexpr uint8_t kRepeatUnit = 8;

// The programs in the target's form, then the data.
Bytes ProgramsAndData(const std::vector<Bytes>& codes, const Bytes& data) {
  Bytes out;
  for (const Bytes& code : codes) {
    out.push_back(uint8_t(code.size() - 1));
    out.insert(out.end(), code.begin(), code.end());
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

void FilterWorkSeeds(const fs::path& root) {
  using filterwriter::Op;
  using filterwriter::R;
  SeedFolder seeds(root, "filter_work_fuzz");
  filterwriter::VmAssembler endless;
  const filterwriter::Label self = endless.NewLabel();
  endless.Bind(self);
  endless.Jump(Op::Jmp, self);
  filterwriter::VmAssembler counting;
  const filterwriter::Label loop = counting.NewLabel();
  counting.Emit(Op::Mov, R(0), filterwriter::Imm(1000000));
  counting.Bind(loop);
  counting.Emit(Op::Dec, R(0));
  counting.Jump(Op::Jnz, loop);
  const Bytes e8 = filterwriter::StandardCode(filterwriter::StandardFilter::E8);
  seeds.Add({kDeclaredTiB, 1 | 7 * kRepeatUnit, 1, 2},
            ProgramsAndData({endless.Finish(), counting.Finish()}, Prose(2000)));
  seeds.Add({kDeclaredTiB, 0, 3, 4}, ProgramsAndData({e8}, Noise(3000)));
  seeds.Add({kDeclaredTiB | kSecondEntry, 2 | 3 * kRepeatUnit, 5, 6},
            ProgramsAndData({counting.Finish(), e8, endless.Finish()}, Prose(1500)));
}

void DecryptorSeeds(const fs::path& root) {
  SeedFolder seeds(root, "crypto_decryptor_fuzz");
  const Bytes key = Noise(kAesKeyBytes);
  for (uint8_t selector : {0x00, 0x03, 0x45}) {
    Bytes prefix = {selector};
    prefix.insert(prefix.end(), key.begin(), key.end());
    const std::string password = "password";
    prefix.insert(prefix.end(), password.begin(), password.end());
    prefix.push_back(0);
    seeds.Add(prefix, Noise(200));
  }
}

void TextSeeds(const fs::path& root) {
  SeedFolder names(root, "platform_name_fuzz");
  for (const char* name : {"dir\\file.txt", "..\\..\\x", "C:\\abs\\path", "\\\\server\\share\\f",
                           "a/b/./c/../d", "12:30 notes.txt", "*.t?t", "caf\xC3\xA9\\n"})
    names.Add({}, Text(name));

  SeedFolder scripts(root, "script_interpreter_fuzz");
  scripts.Add({}, Text("Title=Seed\r\nText\r\n{\r\nHello %V%\r\n}\r\nPath=%ProgramFiles%\\Seed\r\n"
                       "Setup=setup.exe -a\r\nPresetup=pre.cmd\r\nSilent=1\r\nOverwrite=1\r\n"));
  scripts.Add({}, Text(";comment\r\nLicense\r\n{\r\n<b>terms</b>\r\n}\r\nTempMode=Install?\r\n"
                       "Delete=*.tmp\r\nShortcut=D, app.exe, , \"A link\", \"Seed\"\r\n"
                       "SavePath\r\nSetup=<setup.exe>\r\n"));

  SeedFolder texts(root, "viewer_text_fuzz");
  texts.Add({}, Text("<html><body><p>Read <b>this</b> &amp; that</p></body></html>"));
  texts.Add({}, Text("plain  text\r\nwith   blanks\tand tabs\r\n"));
  texts.Add({}, Text("<meta charset=utf-8>caf\xC3\xA9 <br> <img src=x>"));
  texts.Add({}, Text("<h1>Licence</h1><p>Terms<ol><li>one<li>two<ul><li>nested</ul></ol>"
                     "<table><tr><th>A</th><td>b</td></tr></table><dl><dt>t<dd>d</dl>"
                     "<pre>\r\n  as\twritten\r\n\r\n</pre><hr><DIV class=x>end</DIV>"));
}

void CatalogSeeds(const fs::path& root) {
  SeedFolder seeds(root, "catalog_fuzz");
  const std::string keyed =
      "@0=\"Entpacke %s\"\r\n@1=\"Installieren\"\r\n@2=\"\"\r\n@3=\"RTL\"\r\n";
  seeds.Add({kPlaceKeys}, yw::TranslationBlock(keyed));
  seeds.Add({kPlaceKeys}, yw::TranslationBlock("aaaaaaaa=\"x\"\r\n" + keyed, kCatalogFiller));
  seeds.Add({0}, yw::TranslationBlock("28b64ee0=\"Zielordner\"\r\n"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUTPUT-FOLDER\n");
    return 1;
  }
  const fs::path root = argv[1];
  ArchiveSeeds(root, "archive_header_fuzz");
  ArchiveSeeds(root, "archive_data_flow_fuzz");
  LzSeeds(root);
  PpmSeeds(root);
  FilterWorkSeeds(root);
  DecryptorSeeds(root);
  TextSeeds(root);
  CatalogSeeds(root);
  return 0;
}
