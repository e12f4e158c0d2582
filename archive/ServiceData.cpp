// Unpacking the data of a Service block (the comment, a security descriptor,
// a stream) into memory or a file. The header's sizes come from the archive:
// memory output is capped by the caller's limit before anything is
// allocated, and the data counts only when it fills exactly the size the
// header claims and matches its CRC.
#include <new>

#include "archive/BlockReader.h"
#include "decompress/LzDecoder.h"
#include "platform/ErrorState.h"
#include "platform/Memory.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"

namespace {

// A decoder with its 4 MiB window for one block, in memory of our own: a
// plain new is taken never to fail, so its result could not be tested.
class BlockDecoder {
public:
  explicit BlockDecoder(DataFlowPort* flow) {
    void* memory = AllocMemory(sizeof(LzDecoder));
    if (memory == nullptr)
      gErrorState.FailOutOfMemory();
    decoder = new (memory) LzDecoder(flow);
    decoder->PrepareWindow();
  }
  ~BlockDecoder() {
    decoder->~LzDecoder();
    FreeMemory(decoder);
  }
  BlockDecoder(const BlockDecoder&) = delete;
  BlockDecoder& operator=(const BlockDecoder&) = delete;

  LzDecoder* operator->() { return decoder; }

private:
  LzDecoder* decoder;
};

}  // namespace

bool ServiceFlow::OpenNextVolume() { return archive->SwitchToNextVolume(); }

// The checks on the header before any data is touched.
bool BlockReader::ServiceDataReadable(uint32_t memoryLimit, bool toMemory) {
  const EntryHeader& entry = serviceEntry;
  if (lastHeaderCrc != entry.headerCrc) {
    ReportError(SourceName(), LoadText(kTextServiceHeaderCrc));
    gErrorState.SetExitCode(kExitCrcError);
    return false;
  }
  if (entry.method < kMethodStored || entry.method > kMethodBest ||
      entry.unpVersion > kMaxServiceVersion) {
    ReportError(SourceName(), LoadText(kTextServiceMethod));
    return false;
  }
  // Encryption older than the first key derivation has no key here, as for
  // a file entry: refused, never passed on undecrypted.
  if ((entry.flags & EntryFlags::Encrypted) != 0 && entry.unpVersion < kFirstEncryptedVersion) {
    ReportError(SourceName(), LoadText(kTextUnknownMethod), entry.name);
    gErrorState.SetExitCode(kExitWarning);
    return false;
  }
  if (toMemory && entry.unpSizeLow > memoryLimit) {
    ReportError(SourceName(), LoadText(kTextServiceDataCrc), entry.name);
    gErrorState.SetExitCode(kExitCrcError);
    return false;
  }
  return true;
}

bool BlockReader::ReadServiceData(ByteBuffer* out, OutputSink* file, uint32_t memoryLimit,
                                  const char* key) {
  const EntryHeader& entry = serviceEntry;
  const bool toMemory = file == nullptr && out != nullptr;
  if (!ServiceDataReadable(memoryLimit, toMemory))
    return false;
  if (entry.packSizeLow == 0 && (entry.flags & EntryFlags::ContinuesInNext) == 0)
    return true;
  if (key == nullptr)
    key = password;
  if ((entry.flags & EntryFlags::Encrypted) != 0 && key[0] == '\0')
    return false;
  const bool good = UnpackServiceData(toMemory ? out : nullptr, file, key);
  if (!good) {
    ReportError(SourceName(), LoadText(kTextServiceDataCrc), entry.name);
    gErrorState.SetExitCode(kExitCrcError);
    if (out != nullptr)
      out->Reset();
  }
  return good;
}

// The data through the reader's service flow; true when it filled the
// unpacked size exactly and its CRC matched.
bool BlockReader::UnpackServiceData(ByteBuffer* out, OutputSink* file, const char* key) {
  EntryHeader& entry = serviceEntry;
  serviceFlow.Reset();
  BlockDecoder decoder(&serviceFlow);
  if (out != nullptr) {
    out->Resize(static_cast<int32_t>(entry.unpSizeLow));
    serviceFlow.DirectOutputToMemory(out->data, static_cast<uint32_t>(out->count));
  }
  serviceFlow.BeginEntry(this, entry, entry.packSizeLow, key);
  serviceFlow.progress = false;
  serviceFlow.BindStreams(nullptr, file);
  serviceFlow.currentEntry = &entry;
  decoder->outputLimit = entry.unpSizeLow;
  if (entry.method == kMethodStored)
    serviceFlow.CopyStored(entry.unpSizeLow);
  else
    decoder->Decompress(entry.unpVersion, false);
  return serviceFlow.unpackedWritten == entry.unpSizeLow &&
         ~serviceFlow.unpackedCrc == entry.fileCrc;
}
