// The data flow of a reader's own service data: the archive comment and the
// "ACL" and "STM" blocks that ReadServiceData unpacks.
#pragma once

#include "archive/DataFlow.h"

class ServiceFlow final : public DataFlow {
protected:
  // Data that continues in the next volume follows the reader there.
  bool OpenNextVolume() override;
};
