// Stepping volume names under both numbering schemes: the documented
// examples, the carries, the extension rules, and names at the 1,023-
// character bound, where every lengthening edit must refuse rather than
// overflow. The writer's own naming of the volume sets it writes checks
// long runs of names.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "archive/VolumeName.h"
#include "platform/Text.h"
#include "tools/writer/VolumeFiles.h"

namespace {

struct StepCase {
  const char* name;
  bool oldNumbering;
  const char* next;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

// The name stepped in an exact-size heap buffer of the given size, so that a
// write past it shows under AddressSanitizer; empty when the step refused.
// The wide form of an ASCII name must step to the wide form of the same
// result.
std::string Step(const std::string& name, bool oldNumbering, size_t size = kNameBufferSize) {
  std::vector<char> buffer(size, '\x7F');
  memcpy(buffer.data(), name.c_str(), name.size() + 1);
  std::vector<WideChar> wide(size, 0x7F7F);
  for (size_t i = 0; i <= name.size(); i++)
    wide[i] = static_cast<uint8_t>(name[i]);
  const bool stepped = StepVolumeName(buffer.data(), size, oldNumbering);
  const bool steppedW = StepVolumeNameW(wide.data(), size, oldNumbering);
  const std::string result(buffer.data());
  EXPECT_EQ(stepped, steppedW);
  EXPECT_EQ(std::u16string(wide.data()), std::u16string(result.begin(), result.end()));
  if (!stepped) {
    EXPECT_EQ(result, name) << "a refused step changed the name";
    return std::string();
  }
  return result;
}

std::u16string StepW(std::u16string name, bool oldNumbering) {
  std::vector<WideChar> wide(name.begin(), name.end());
  wide.resize(kNameBufferSize, 0);
  if (!StepVolumeNameW(wide.data(), wide.size(), oldNumbering))
    return u"";
  return std::u16string(wide.data());
}

class StepCases : public testing::TestWithParam<StepCase> {};

TEST_P(StepCases, GivesTheNextVolumeName) {
  const StepCase& c = GetParam();
  EXPECT_EQ(Step(c.name, c.oldNumbering), c.next);
}

INSTANTIATE_TEST_SUITE_P(
    NewNumbering, StepCases,
    testing::Values(StepCase{"name.part1.exe", false, "name.part2.yul"},
                    StepCase{"name.part9.yul", false, "name.part10.yul"},
                    StepCase{"name.part09.yul", false, "name.part10.yul"},
                    StepCase{"name.part99.yul", false, "name.part100.yul"},
                    StepCase{"name.part199.yul", false, "name.part200.yul"},
                    StepCase{"NAME.PART1.SFX", false, "NAME.PART2.yul"},
                    StepCase{"name.part1.", false, "name.part2.yul"},
                    StepCase{"C:\\set 2\\arc.part07.yul", false, "C:\\set 2\\arc.part08.yul"},
                    StepCase{"a.vol3of5.yul", false, "a.vol4of5.yul"},
                    StepCase{"vol7", false, "vol8.yul"}, StepCase{"9.yul", false, "10.yul"},
                    // No digit at all: the first character counts; no such
                    // volume will open, and the old numbering is tried next.
                    StepCase{"setup.exe", false, "tetup.yul"}));

// The number and the first character come from the name part alone; the
// folders, the drive and the share stay as they are.
INSTANTIATE_TEST_SUITE_P(
    NamePartOnly, StepCases,
    testing::Values(StepCase{"C:\\Users\\bob\\Downloads\\v2\\setup.exe", false,
                             "C:\\Users\\bob\\Downloads\\v2\\tetup.yul"},
                    StepCase{"C:\\Users\\bob\\Downloads\\setup.exe", false,
                             "C:\\Users\\bob\\Downloads\\tetup.yul"},
                    StepCase{"\\\\fileserver\\share\\setup.exe", false,
                             "\\\\fileserver\\share\\tetup.yul"},
                    StepCase{"C:setup.exe", false, "C:tetup.yul"},
                    StepCase{"d1/d2/setup.exe", false, "d1/d2/tetup.yul"},
                    StepCase{"C:\\v2\\set.part9.yul", false, "C:\\v2\\set.part10.yul"},
                    StepCase{"C:\\v2\\set.part99.yul", false, "C:\\v2\\set.part100.yul"},
                    StepCase{"C:\\7\\9.yul", false, "C:\\7\\10.yul"},
                    StepCase{"C:\\v2\\setup.y00", true, "C:\\v2\\setup.y01"}));

INSTANTIATE_TEST_SUITE_P(OldNumbering, StepCases,
                         testing::Values(StepCase{"setup.exe", true, "setup.y00"},
                                         StepCase{"setup.yul", true, "setup.y00"},
                                         StepCase{"setup.y00", true, "setup.y01"},
                                         StepCase{"setup.y09", true, "setup.y10"},
                                         StepCase{"setup.y99", true, "setup.z00"},
                                         StepCase{"setup.999", true, "setup.A00"},
                                         StepCase{"setup.SFX", true, "setup.y00"},
                                         StepCase{"setup.", true, "setup.y00"},
                                         StepCase{"readme", true, "readme.y00"},
                                         StepCase{"data.abcd", true, "data.a00"},
                                         StepCase{"data.a", true, "data.a00"},
                                         StepCase{"dir.v1\\setup.exe", true, "dir.v1\\setup.y00"}));

// A name of exactly `length` characters that ends in `tail`.
std::string NameOfLength(size_t length, const std::string& tail) {
  return std::string(length - tail.size(), 'n') + tail;
}

TEST(StepVolumeName, EditsThatLengthenTheNameStopAtTheBuffer) {
  struct BoundCase {
    const char* what;
    std::string tail;
    bool oldNumbering;
    int growth;  // characters the step adds
  };
  const BoundCase cases[] = {
      {"inserted digit", ".part9.yul", false, 1}, {"appended extension", "x", true, 4},
      {"appended .yul", "1", false, 4},           {"one-character extension", ".a", true, 2},
      {"empty extension", ".part1.", false, 3},   {"two-character extension", ".ex", true, 1},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t longest = kNameBufferSize - 1 - c.growth;
    EXPECT_EQ(Step(NameOfLength(longest, c.tail), c.oldNumbering).size(), longest + c.growth);
    EXPECT_EQ(Step(NameOfLength(longest + 1, c.tail), c.oldNumbering), "");
    EXPECT_EQ(Step(NameOfLength(kNameBufferSize - 1, c.tail), c.oldNumbering), "");
  }
  // Edits in place still work at the bound.
  const std::string full = NameOfLength(kNameBufferSize - 1, ".y99");
  EXPECT_EQ(Step(full, true), NameOfLength(kNameBufferSize - 1, ".z00"));
  EXPECT_EQ(Step(NameOfLength(kNameBufferSize - 1, ".part8.exe"), false),
            NameOfLength(kNameBufferSize - 1, ".part9.yul"));
  // A smaller buffer bounds the same way.
  EXPECT_EQ(Step("a.part9.yul", false, 13), "a.part10.yul");
  EXPECT_EQ(Step("a.part9.yul", false, 12), "");
  EXPECT_EQ(Step("a.part1.yul", false, 12), "a.part2.yul");
}

// Wide names step unit by unit: characters outside ASCII stay, and none of
// them counts as a digit or a dot, whatever its low byte.
TEST(StepVolumeName, WideNamesKeepTheirCharacters) {
  EXPECT_EQ(StepW(u"C:\\\u65E5\u672C\\set.part9.exe", false), u"C:\\\u65E5\u672C\\set.part10.yul");
  EXPECT_EQ(StepW(u"\u00E9t\u00E9.y99", true), u"\u00E9t\u00E9.z00");
  EXPECT_EQ(StepW(u"s\u0131\u012E.exe", false), u"t\u0131\u012E.yul");
  EXPECT_EQ(StepW(u"a.\u0131\u0131\u0131", true), u"a.\u013100");
  EXPECT_EQ(StepW(u"set.\u00C9XE", true), u"set.\u00C900");
}

// Long runs of the names the writer gives the volumes of its sets.
TEST(StepVolumeName, FollowsTheWritersVolumeSets) {
  for (bool oldNumbering : {false, true}) {
    std::string name = oldNumbering ? "set.exe" : "set.part1.exe";
    std::string writers = name;
    for (int i = 0; i < 250; i++) {
      writers = yulwriter::NextVolumeName(writers, !oldNumbering);
      name = Step(name, oldNumbering);
      ASSERT_EQ(name, writers) << "step " << i;
    }
  }
}

}  // namespace
