// Filter records: their framing in LZ bits and in PPM bytes, and the record
// body that names a definition (bringing its code when it is new) and queues
// an instance over a block of the window.
//
// A record is untrusted through and through. Its body is read from a reader
// of its own whose bytes past the record read as zero; every count is
// checked before it is used; and nothing of a record reaches the filter
// state until the whole record has been read, so a record failing half way
// leaves neither a definition without code nor an instance behind.
#include <string.h>

#include "decompress/FilterEntry.h"
#include "decompress/LzDecoder.h"

namespace {

// The record's length from its flags and, for the two longer forms, the
// next 8 or 16 bits; read reads n bits or returns -1.
template <typename ReadField>
int32_t RecordLength(uint32_t flags, ReadField read) {
  uint32_t form = flags & kRecordLengthMask;
  if (form == kRecordLength8) {
    int32_t n = read(8);
    return n < 0 ? -1 : n + kRecordLength8Bias;
  }
  if (form == kRecordLength16)
    return read(16);
  return int32_t(form) + 1;
}

}  // namespace

bool LzDecoder::ReadLzFilterRecord() {
  BitReader& in = bitReader;
  uint32_t flags = in.ReadBits(8);
  int32_t length = RecordLength(flags, [&](int32_t n) { return int32_t(in.ReadBits(n)); });
  uint8_t* record = recordReader.buffer;
  for (int32_t i = 0; i < length; i++) {
    // Input that runs out before the last byte fails the record; the last
    // byte may be the stream's final one.
    if (in.bytePos >= inputFillEnd - 1 && !RefillInput() && i < length - 1)
      return false;
    uint8_t b = uint8_t(in.ReadBits(8));
    if (i < kRecordReadLimit)
      record[i] = b;
  }
  return AddFilter(uint8_t(flags), record, length);
}

// Every byte goes through DecodePpmByte, so a record cut by damage resets
// the model as any other cut step does.
bool LzDecoder::ReadPpmFilterRecord() {
  int32_t flags = DecodePpmByte();
  if (flags < 0)
    return false;
  int32_t length = RecordLength(uint32_t(flags), [&](int32_t n) {
    int32_t high = DecodePpmByte();
    if (n == 8 || high < 0)
      return high;
    int32_t low = DecodePpmByte();
    return low < 0 ? -1 : high * 256 + low;
  });
  if (length < 0)
    return false;
  uint8_t* record = recordReader.buffer;
  for (int32_t i = 0; i < length; i++) {
    int32_t b = DecodePpmByte();
    if (b < 0)
      return false;
    if (i < kRecordReadLimit)
      record[i] = uint8_t(b);
  }
  return AddFilter(uint8_t(flags), record, length);
}

namespace {

// Reads code or global data bytes; false once the reader comes within the
// margin of its end.
bool ReadRecordBytes(BitReader& in, uint8_t* out, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) {
    if (in.bytePos + kRecordPositionMargin >= kRecordReadLimit)
      return false;
    out[i] = uint8_t(in.ReadBits(8));
  }
  return true;
}

void PutWord(ByteBuffer& data, uint32_t offset, uint32_t value) {
  FilterVm::SetValue(data.data + offset, value);
}

}  // namespace

// The part of a record that creates a definition: the code, parsed into the
// new definition's program. Sets *codeLength.
bool LzDecoder::ReadFilterCode(BitReader& in, FilterEntry* definition, uint32_t* codeLength) {
  uint32_t n = FilterVm::ReadNumber(in);
  if (n == 0 || n > kMaxFilterCodeLength || n > kMaxLiveFilterCode - liveFilterCode)
    return false;
  filterCode.Resize(int32_t(n));
  if (!ReadRecordBytes(in, filterCode.data, n))
    return false;
  filterVm.ParseProgram(filterCode.data, int32_t(n), &definition->program);
  *codeLength = n;
  return true;
}

// The instance's fixed global area and, with the record's switch, its own
// global data behind it.
bool LzDecoder::ReadFilterGlobalData(BitReader& in, uint8_t flags, FilterEntry* instance) {
  ByteBuffer& global = instance->program.globalData;
  global.Resize(int32_t(kVmGlobalFixedSize));
  memset(global.data, 0, kVmGlobalFixedSize);
  for (int32_t k = 0; k < kVmInitialRegisters; k++)
    PutWord(global, kGlobalRegisters + 4 * uint32_t(k), instance->program.initialRegisters[k]);
  PutWord(global, kGlobalBlockLength, instance->blockLength);
  PutWord(global, kGlobalExecCount, instance->execCount);
  if ((flags & kRecordHasGlobalData) == 0)
    return true;
  if (in.bytePos + kRecordPositionMargin >= kRecordReadLimit)
    return false;
  uint32_t size = FilterVm::ReadNumber(in);
  if (size > kMaxRecordGlobalData)
    return false;
  global.Resize(int32_t(kVmGlobalFixedSize + size));
  return ReadRecordBytes(in, global.data + kVmGlobalFixedSize, size);
}

bool LzDecoder::AddFilter(uint8_t flags, const uint8_t* record, int32_t length) {
  // The record's first bytes at bit 0; what lies behind them reads as zero.
  BitReader& in = recordReader;
  in.Load(record, length < kRecordReadLimit ? length : kRecordReadLimit, &recordReaderUsed);
  filterVm.EnsureMemory();

  uint32_t number = lastFilterNumber;
  if (flags & kRecordHasNumber) {
    uint32_t n = FilterVm::ReadNumber(in);
    if (n == 0)
      ClearFilters();
    number = n == 0 ? 0 : n - 1;
  }
  const uint32_t definitions = uint32_t(filterDefinitions.count);
  if (number > definitions || number > uint32_t(oldFilterLengths.count))
    return false;
  lastFilterNumber = number;
  const bool isNew = number == definitions;
  if (isNew && number > kMaxFilterNumber)
    return false;
  CompactPendingFilters();
  if (pendingFilters.count >= kMaxPendingFilters)
    return false;

  uint32_t start = FilterVm::ReadNumber(in);
  if (flags & kRecordStartAhead)
    start += kRecordStartBias;
  uint32_t blockLength = 0;
  if (flags & kRecordHasLength)
    blockLength = FilterVm::ReadNumber(in);
  else if (number < uint32_t(oldFilterLengths.count))
    blockLength = uint32_t(oldFilterLengths.data[number]);

  FilterEntry* instance = NewFilterEntry();
  instance->filterNumber = number;
  instance->execCount = isNew ? 0 : filterDefinitions.data[number]->execCount + 1;
  instance->blockStart = (windowPos + start) & kWindowMask;
  instance->blockLength = blockLength;
  instance->nextWindow =
      windowPos != flushedPos && start >= ((flushedPos - windowPos) & kWindowMask);
  uint32_t* registers = instance->program.initialRegisters;
  registers[kVmRegisterGlobalArea] = kVmGlobalBase;
  registers[kVmRegisterBlockLength] = blockLength;
  registers[kVmRegisterExecCount] = instance->execCount;
  if (flags & kRecordHasRegisters) {
    uint32_t mask = in.ReadBits(kRegisterMaskBits);
    for (int32_t k = 0; k < kVmInitialRegisters; k++)
      if (mask & (1u << k))
        registers[k] = FilterVm::ReadNumber(in);
  }

  FilterEntry* definition = isNew ? NewFilterEntry() : filterDefinitions.data[number];
  uint32_t codeLength = 0;
  bool ok = !isNew || ReadFilterCode(in, definition, &codeLength);
  if (ok) {
    VmProgram& program = instance->program;
    program.altCommands = definition->program.commands.data;
    program.commandCount = definition->program.commandCount;
    const ByteBuffer& staticData = definition->program.staticData;
    if (staticData.count >= 1 && staticData.count <= kMaxCopiedStaticData)
      program.staticData.Assign(staticData);
    ok = ReadFilterGlobalData(in, flags, instance);
  }
  if (!ok) {
    if (isNew)
      DeleteFilterEntry(definition);
    DeleteFilterEntry(instance);
    return false;
  }

  if (isNew) {
    filterDefinitions.Append(definition);
    oldFilterLengths.Append(0);
    liveFilterCode += codeLength;
  } else {
    definition->execCount++;
  }
  oldFilterLengths.data[number] = int32_t(blockLength);
  pendingFilters.Append(instance);
  return true;
}
