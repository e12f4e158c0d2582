// The stored method: an entry's bytes go into the archive as they are.
#include "tools/writer/EntryPacker.h"

namespace yulwriter {

PackResult StoredPacker::Pack(const uint8_t* data, size_t size, bool /*solid*/) {
  PackResult result;
  result.packed.assign(data, data + size);
  return result;
}

}  // namespace yulwriter
