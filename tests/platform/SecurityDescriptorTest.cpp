// The bounds check of security descriptors from archives: complete ones
// from the writer pass, and every part that reaches beyond the bytes, or a
// header that is not the self-relative form, fails, wherever the fault is.
#include "platform/SecurityDescriptor.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tools/writer/SecurityDescriptor.h"

namespace yw = yulwriter;

namespace {

using Bytes = std::vector<uint8_t>;

bool Fits(const Bytes& bytes) {
  // A copy of its own size, so that the sanitizer sees any read beyond it.
  std::vector<uint8_t> exact(bytes);
  return SecurityDescriptorFits(exact.empty() ? nullptr : exact.data(),
                                static_cast<uint32_t>(exact.size()));
}

void Put32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++)
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

yw::SecurityDescriptor Full() {
  yw::SecurityDescriptor d = yw::EveryoneDescriptor(0x1F01FF);
  d.sacl = yw::Acl{2, {yw::Ace{yw::AceType::Audit, 0x40, 0x1F01FF, yw::MakeSid(1, {0})}}};
  d.dacl->aces.push_back(yw::Ace{yw::AceType::Denied, 0, 0x10000, yw::MakeSid(5, {18})});
  return d;
}

TEST(SecurityDescriptorFits, CompleteDescriptorsPass) {
  yw::SecurityDescriptor empty;
  yw::SecurityDescriptor emptyDacl;
  emptyDacl.dacl = yw::Acl{};
  yw::SecurityDescriptor longSid;
  longSid.owner = yw::MakeSid(5, std::vector<uint32_t>(15, 7));
  for (const yw::SecurityDescriptor& d :
       {yw::EveryoneDescriptor(1), Full(), empty, emptyDacl, longSid})
    EXPECT_TRUE(Fits(yw::SelfRelativeBytes(d)));
  // Bytes after the parts are no fault.
  Bytes padded = yw::SelfRelativeBytes(Full());
  padded.resize(padded.size() + 13, 0xEE);
  EXPECT_TRUE(Fits(padded));
}

// Offsets of the header fields and of the parts in Full()'s bytes: owner
// and group at 20 and 36, the system list at 52 (one entry), the
// discretionary list after it.
struct Damage {
  const char* what;
  std::function<void(Bytes&)> apply;
};

TEST(SecurityDescriptorFits, EveryPartMustLieInsideTheBytes) {
  const Bytes good = yw::SelfRelativeBytes(Full());
  const uint32_t size = static_cast<uint32_t>(good.size());
  const size_t dacl = good[16] | good[17] << 8;
  const Damage damages[] = {
      {"shorter than the header", [](Bytes& b) { b.resize(19); }},
      {"cut in the last part", [](Bytes& b) { b.pop_back(); }},
      {"revision 2", [](Bytes& b) { b[0] = 2; }},
      {"not self-relative", [](Bytes& b) { b[3] &= 0x7F; }},
      {"owner beyond the end", [size](Bytes& b) { Put32(b, 4, size); }},
      {"owner far beyond", [](Bytes& b) { Put32(b, 4, 0xFFFFFFF0u); }},
      {"owner inside the header", [](Bytes& b) { Put32(b, 4, 4); }},
      {"group header cut", [size](Bytes& b) { Put32(b, 8, size - 4); }},
      {"sixteen sub-authorities", [](Bytes& b) { b[21] = 16; }},
      {"sub-authorities beyond the end",
       [size](Bytes& b) {
         Put32(b, 8, size - 8);
         b[size - 7] = 1;  // one sub-authority, behind the last byte
       }},
      {"system list beyond the end", [size](Bytes& b) { Put32(b, 12, size + 100); }},
      {"list size beyond the end",
       [dacl, size](Bytes& b) {
         b[dacl + 2] = static_cast<uint8_t>(size - dacl + 4);
         b[dacl + 3] = static_cast<uint8_t>((size - dacl + 4) >> 8);
       }},
      {"list size below its header", [dacl](Bytes& b) { b[dacl + 2] = 7, b[dacl + 3] = 0; }},
      {"one entry more than the list holds", [dacl](Bytes& b) { b[dacl + 4]++; }},
      {"entry beyond its list", [dacl](Bytes& b) { b[dacl + 8 + 2] = 0xFF; }},
      {"entry smaller than its header", [dacl](Bytes& b) { b[dacl + 8 + 2] = 3; }},
  };
  for (const Damage& d : damages) {
    Bytes bytes = good;
    d.apply(bytes);
    EXPECT_FALSE(Fits(bytes)) << d.what;
  }
  EXPECT_FALSE(SecurityDescriptorFits(nullptr, 0));
}

// A list whose control bit is clear is not there, wherever its offset
// points; an identifier or list at offset 0 is absent.
TEST(SecurityDescriptorFits, AbsentPartsAreNotFollowed) {
  Bytes bytes = yw::SelfRelativeBytes(yw::EveryoneDescriptor(1));
  Put32(bytes, 12, 0xFFFFFF00u);  // a system list offset, its bit clear
  EXPECT_TRUE(Fits(bytes));
  Bytes header = {1, 0, 0x04, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(Fits(header));  // a present discretionary list at 0: the null list
}

}  // namespace
