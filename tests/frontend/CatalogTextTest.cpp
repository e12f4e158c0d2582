// The catalog's lookups on decoded blocks: the keys (against the examples
// worked by hand, computed here by an independent CRC-32), the entry lines
// that count, the translations with their bounds, the check of translated
// formats, the dialog scales and the direction probe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/CatalogReader.h"
#include "frontend/CatalogText.h"
#include "tools/writer/SelfExtractor.h"

namespace {

// A decoded catalog of the given entry lines, as the module holds it: the
// block as the writer makes it, ended by a NUL as the archive marker ends it.
class Catalog {
public:
  explicit Catalog(const std::string& lines) : Catalog(yulwriter::TranslationBlock(lines)) {}
  // The first NUL is counted in the size passed to the decoder and ends the text, as the archive
  // marker does in a file; the second is the byte past the data on which the decoder may write its
  // ending NUL.
  explicit Catalog(std::vector<uint8_t> block) {
    block.push_back(0);
    data.assign(block.begin(), block.end());
    data.push_back(0);
    const int32_t size = DecodeCatalogText(data.data(), static_cast<int32_t>(block.size()));
    // The decoded text lives in the member data, so the attached catalog stays valid for as long
    // as this object does.
    text.Attach(data.data(), size);
  }

  std::string Translate(const std::string& source, int kind = kTextKindString,
                        const char* context = nullptr, int size = 256) const {
    // Eight guard bytes past size catch any write beyond the size the catalog was given.
    std::vector<char> out(static_cast<size_t>(size) + 8, '#');
    text.Translate(source.c_str(), out.data(), size, kind, context);
    for (size_t i = static_cast<size_t>(size); i < out.size(); i++)
      EXPECT_EQ(out[i], '#') << "wrote beyond " << size;
    // The result is read up to its NUL, so a translation that was cut comes back at its cut
    // length.
    return out.data();
  }

  CatalogText text;

private:
  std::vector<char> data;
};

// Keys computed by an independent CRC-32 over kind byte, context and text.
constexpr char kFolderKey[] = "28b64ee0";      // 's' "Select destination folder"
constexpr char kExtractingKey[] = "c2f7663d";  // 's' "Extracting %s"
constexpr char kInstallKey[] = "077e53df";     // '$' "STARTDLG" "Install"

std::string Entry(const char* key, const std::string& text) {
  // One entry line: the key, '=' and the text in double quotes, ended by CR LF.
  return std::string(key) + "=\"" + text + "\"\r\n";
}

TEST(CatalogKeys, MatchTheWorkedExamples) {
  struct Case {
    int kind;
    const char* context;
    const char* text;
    const char* key;
  };
  const Case cases[] = {
      {kTextKindDialog, "LTR", "LTR", "50a17ae8"},    // the direction probe, '$LTRLTR'
      {kTextKindDialog, "STARTDLG", "", "3478d231"},  // STARTDLG's scale entry
      {kTextKindString, nullptr, "Select destination folder", kFolderKey},
      {kTextKindString, nullptr, "Extracting %s", kExtractingKey},
      {kTextKindDialog, "STARTDLG", "Install", kInstallKey},
      {kTextKindDialog, "GETPASSWORD1", "Cancel", "77661a9c"},
  };
  for (const Case& c : cases) {
    // One byte more than the key's digits, for the NUL that ComputeTextKey writes.
    char key[kCatalogKeyDigits + 1];
    ComputeTextKey(c.kind, c.context, c.text, key);
    EXPECT_STREQ(key, c.key) << c.text;
  }
}

TEST(CatalogTranslate, EntryLinesAndTheirTexts) {
  const std::string folder = "Select destination folder";
  const std::string longText(300, 'a');
  struct Case {
    const char* what;
    std::string lines;
    int size;
    std::string expected;
  };
  // The closing quote is the last quote on the line, so inner quotes stay; a size counts the NUL,
  // so 5 keeps 4 characters; a last line without a line break is cut at 255 characters even with
  // room for more; an unknown escape such as \q stays as written.
  const Case cases[] = {
      {"an entry and its CR LF", Entry(kFolderKey, "Zielordner"), 256, "Zielordner"},
      {"after empty lines", "\r\n\n\r\r" + Entry(kFolderKey, "Zielordner"), 256, "Zielordner"},
      {"single quotes are not the block's quote", "28b64ee0='Zielordner'\r\n", 256, folder},
      {"quotes inside the text stay; the line's last one ends it",
       "28b64ee0=\"Der \"Ziel\"ordner\" trailing words\r\n", 256, "Der \"Ziel\"ordner"},
      {"uppercase key digits never match", "28B64EE0=\"Zielordner\"\r\n", 256, folder},
      {"no '=' directly after the key", "28b64ee0 =\"Zielordner\"\r\n", 256, folder},
      {"the first entry of a key wins", Entry(kFolderKey, "Erst") + Entry(kFolderKey, "Zweit"), 256,
       "Erst"},
      {"a line without its closing quote is no entry", "28b64ee0=\"Zielord\r\n", 256, folder},
      {"... and a later good entry is found", "28b64ee0=\"Zielord\r\n" + Entry(kFolderKey, "Ziel"),
       256, "Ziel"},
      {"an empty translation", Entry(kFolderKey, ""), 256, ""},
      {"cut to the destination", Entry(kFolderKey, "Zielordner"), 5, "Ziel"},
      {"cut to the destination, inner quotes no matter", "28b64ee0=\"Ab\"cdefgh\"\r\n", 6,
       "Ab\"cd"},
      {"the last line without a line break", "28b64ee0=\"Ziel\"", 256, "Ziel"},
      {"the last line is cut at 255", "28b64ee0=\"" + longText + "\"", 1024, std::string(255, 'a')},
      {"a line that is not last is not", Entry(kFolderKey, longText), 1024, longText},
      {"escapes", "28b64ee0=\"a\\nb\\tc\\\"d\\\\e\\qf\\r\"\r\n", 256, "a\nb\tc\"d\\e\\qf\r"},
      {"escaped line ends stay in the text", "28b64ee0=\"eins\\r\\nzwei\"\r\n", 256,
       "eins\r\nzwei"},
      {"an escaped quote can close the text", "28b64ee0=\"Ziel\\\"\r\n", 256, "Ziel"},
  };
  for (const Case& c : cases) {
    const Catalog catalog(c.lines);
    EXPECT_EQ(catalog.Translate(folder, kTextKindString, nullptr, c.size), c.expected) << c.what;
  }
}

TEST(CatalogTranslate, TheMarkersLineIsNeverAnEntry) {
  // The entry follows the marker on the same line, with no line break between them, so that line
  // is never read as an entry.
  const std::string block = std::string("***messages**") + Entry(kFolderKey, "Zielordner");
  const Catalog catalog(std::vector<uint8_t>(block.begin(), block.end()));
  EXPECT_EQ(catalog.Translate("Select destination folder"), "Select destination folder");
}

TEST(CatalogTranslate, KindAndContextSelectTheEntry) {
  // The kind and the context go into the key, so the same text with another context or kind finds
  // no entry.
  const Catalog catalog(Entry(kInstallKey, "Installieren"));
  EXPECT_EQ(catalog.Translate("Install", kTextKindDialog, "STARTDLG"), "Installieren");
  EXPECT_EQ(catalog.Translate("Install", kTextKindDialog, "GETPASSWORD1"), "Install");
  EXPECT_EQ(catalog.Translate("Install", kTextKindString), "Install");
}

TEST(CatalogTranslate, AStringTextIsTakenOnlyWithTheOriginalsDirectives) {
  struct Case {
    std::string translation;
    std::string expected;
  };
  // A translation is taken only when its directives match the original's one %s; %% is no
  // directive, while %d, a second %s, none at all or %.*s all give the source text back.
  const Case cases[] = {
      {"Entpacke %s", "Entpacke %s"},   {"%s wird entpackt (100%%)", "%s wird entpackt (100%%)"},
      {"Entpacke %d", "Extracting %s"}, {"Entpacke %s nach %s", "Extracting %s"},
      {"Entpacke", "Extracting %s"},    {"Entpacke %.*s", "Extracting %s"},
  };
  for (const Case& c : cases) {
    const Catalog catalog(Entry(kExtractingKey, c.translation));
    EXPECT_EQ(catalog.Translate("Extracting %s"), c.expected) << c.translation;
  }
  // dialog texts are never formats: they are taken as they are
  const Catalog dialog(Entry(kInstallKey, "%d Installieren %s"));
  EXPECT_EQ(dialog.Translate("Install", kTextKindDialog, "STARTDLG"), "%d Installieren %s");
}

TEST(CatalogTranslate, InPlaceWithoutACatalogAndWithoutRoom) {
  const Catalog catalog(Entry(kFolderKey, "Zielordner"));
  char buffer[256] = "Select destination folder";
  // Source and destination are the same buffer, and the translation still replaces the text.
  catalog.text.Translate(buffer, buffer, sizeof buffer, kTextKindString, nullptr);
  EXPECT_STREQ(buffer, "Zielordner");

  const CatalogText none;
  char out[8];
  // Without a catalog the source is copied and cut to the room given: 7 characters and the NUL for
  // a size of 8.
  none.Translate("Select destination folder", out, sizeof out, kTextKindString, nullptr);
  EXPECT_STREQ(out, "Select ");
  char same[32] = "Install";
  none.Translate(same, same, sizeof same, kTextKindDialog, "STARTDLG");
  EXPECT_STREQ(same, "Install");

  char untouched = '#';
  // A size of 0 leaves the destination untouched, and a size of 1 gives only the NUL.
  catalog.text.Translate("Select destination folder", &untouched, 0, kTextKindString, nullptr);
  EXPECT_EQ(untouched, '#');
  catalog.text.Translate("Select destination folder", out, 1, kTextKindString, nullptr);
  EXPECT_STREQ(out, "");
}

TEST(CatalogScale, EntriesAndTheirBounds) {
  struct Case {
    const char* value;  // null: no scale entry
    uint32_t x, y;
    bool scaled;
  };
  // A value counts only as two numbers joined by '*', each from 50 to 400, and anything after the
  // second number is ignored; 100*100 leaves the dialog unscaled, and every rejected value leaves
  // both scales at 100.
  const Case cases[] = {
      {nullptr, 100, 100, false},    {"120*110", 120, 110, true},
      {"100*100", 100, 100, false},  {"150", 100, 100, false},
      {"50*400", 50, 400, true},     {"80*100", 80, 100, true},
      {"49*100", 100, 100, false},   {"100*401", 100, 100, false},
      {"abc*110", 100, 100, false},  // not a number: ignored, not a dialog of no size
      {"120*", 100, 100, false},     {"0*0", 100, 100, false},
      {"120*110px", 120, 110, true},
  };
  for (const Case& c : cases) {
    // 3478d231 is the key of STARTDLG's scale entry, a dialog text with an empty string, as
    // MatchTheWorkedExamples shows.
    const Catalog catalog(c.value ? Entry("3478d231", c.value) : "");
    uint32_t x = 0, y = 0;
    EXPECT_EQ(catalog.text.GetDialogScale("STARTDLG", &x, &y), c.scaled) << c.value;
    EXPECT_EQ(x, c.x) << c.value;
    EXPECT_EQ(y, c.y) << c.value;
    EXPECT_FALSE(catalog.text.GetDialogScale("LICENSEDLG", &x, &y)) << "another dialog's entry";
  }
}

TEST(CatalogScale, PercentagesTruncateTowardZero) {
  EXPECT_EQ(ScaleByPercent(200, 150), 300);
  // 7 × 150 / 100 = 10.5 and −10.5 are cut to 10 and −10, toward zero in both directions.
  EXPECT_EQ(ScaleByPercent(7, 150), 10);
  EXPECT_EQ(ScaleByPercent(-7, 150), -10);
  // 10000000 × 400 = 4000000000, which is more than a 32-bit signed product can hold.
  EXPECT_EQ(ScaleByPercent(10000000, 400), 40000000) << "the product needs 64 bits";
}

TEST(CatalogDirection, OnlyTheExactProbeAnswerGivesRightToLeft) {
  struct Case {
    const char* value;
    bool rightToLeft;
  };
  const Case cases[] = {
      {"RTL", true}, {"rtl", false}, {"RTL ", false}, {"RT", false}, {"LTR", false}};
  for (const Case& c : cases) {
    // 50a17ae8 is the key of the dialog text "LTR" with context "LTR"; only a translation of
    // exactly "RTL" turns the layout around.
    EXPECT_EQ(Catalog(Entry("50a17ae8", c.value)).text.ProbeRightToLeft(), c.rightToLeft)
        << c.value;
  }
  EXPECT_FALSE(Catalog("").text.ProbeRightToLeft());
  // A catalog with no block attached answers the probe with left to right.
  EXPECT_FALSE(CatalogText().ProbeRightToLeft());
}

}  // namespace
