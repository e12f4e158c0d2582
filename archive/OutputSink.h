// Where the data flow writes an entry's unpacked bytes. The extraction's
// output files implement it on their DiskFile; keeping it this small lets the
// data flow build and be tested without the operating system.
#pragma once

#include <stdint.h>

class OutputSink {
public:
  // Returns only when every byte was written; a failure the user does not
  // retry ends the process (exit code 5).
  virtual void SinkWrite(const uint8_t* data, uint32_t count) = 0;

protected:
  ~OutputSink() = default;
};
