// Where the archive writer puts the volumes it writes: in memory (the
// tests' fixtures, MemoryOutput) or in files (the tool, VolumeFiles.h).
// Every block is appended to the current volume; an entry's header goes
// first as a placeholder of its final size and is rewritten in place once
// its data has passed, so that no volume is held whole anywhere.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string.h>

#include <vector>

namespace yulwriter {

class ArchiveOutput {
public:
  virtual ~ArchiveOutput() = default;
  // Starts the next volume (the first one first); offsets count from its
  // start.
  virtual void BeginVolume() = 0;
  virtual void Append(const uint8_t* data, size_t size) = 0;
  // Replaces bytes of the current volume already appended, from offset on.
  virtual void Rewrite(uint64_t offset, const uint8_t* data, size_t size) = 0;
  // The bytes of the current volume so far.
  virtual uint64_t VolumeSize() const = 0;
  // Ends the current volume; the writer's Finish ends the last one.
  virtual void EndVolume() = 0;
  // True once a write failed: the writer then stops reading entry data.
  virtual bool Failed() const = 0;
};

// One byte vector per volume.
class MemoryOutput final : public ArchiveOutput {
public:
  void BeginVolume() override { volumes.emplace_back(); }
  void Append(const uint8_t* data, size_t size) override {
    volumes.back().insert(volumes.back().end(), data, data + size);
  }
  void Rewrite(uint64_t offset, const uint8_t* data, size_t size) override {
    memcpy(volumes.back().data() + offset, data, size);
  }
  uint64_t VolumeSize() const override { return volumes.back().size(); }
  void EndVolume() override {}
  bool Failed() const override { return false; }

  std::vector<std::vector<uint8_t>> volumes;
};

}  // namespace yulwriter
