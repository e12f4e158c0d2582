// The data flow of a reader's own service data: the archive comment and the
// "ACL" and "STM" blocks that ReadServiceData unpacks.
#pragma once

#include "archive/DataFlow.h"

class ServiceFlow final : public DataFlow {
protected:
  // Service data is read from the volume that holds its header: data that
  // continues in the next volume ends here and fails its CRC check.
  bool OpenNextVolume() override { return false; }
};
