// The message catalog in the module's own windows, in-process: the block
// read from a named file or from the module's folder, LoadText through the
// process catalog, and the dialogs translated, scaled and laid out right to
// left through PreprocessDialogMessage, measured before and after.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "frontend/DialogSupport.h"
#include "frontend/FrontendState.h"
#include "frontend/MessageCatalog.h"
#include "platform/Memory.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"
#include "resources/ResourceIds.h"
#include "tests/frontend/DialogLayout.h"
#include "tests/frontend/FrontendFixture.h"
#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/SelfExtractor.h"
#include "tools/writer/VolumeFiles.h"

namespace {

// Keys computed by an independent CRC-32.
const char kEntries[] =
    "28b64ee0=\"Zielordner\"\r\n"                         // 's' "Select destination folder"
    "c2f7663d=\"Entpacke %d\"\r\n"                        // 's' "Extracting %s": wrong directive
    "e6184908=\"%s wird \\\"uebersprungen\\\"\"\r\n"      // 's' "Skipping %s"
    "4a6d3774=\"Selbstentpackendes Archiv\"\r\n"          // STARTDLG caption
    "077e53df=\"Installieren\"\r\n"                       // STARTDLG "Install"
    "858e1138=\"&Zielordner\"\r\n";                       // STARTDLG "&Destination folder"
// The test expects this entry to scale STARTDLG to 150 percent across and 120 percent down.
const char kScaleEntry[] = "3478d231=\"150*120\"\r\n";    // STARTDLG's scale
// Only this exact value sets right to left; the lowercase form below must not.
const char kRightToLeftEntry[] = "50a17ae8=\"RTL\"\r\n";  // the direction probe

std::string TempPath(const std::string& name) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  // GetTempPathA returns the folder with a trailing backslash, so the name is appended directly.
  return std::string(folder) + name;
}

// A module file as the writer assembles it: module bytes, the block, an archive.
std::vector<uint8_t> ModuleFileBytes(const std::string& lines) {
  // The module is 4096 'M' bytes, followed by the translation block and a one-entry archive, in
  // the order BuildSelfExtractor lays them out.
  yulwriter::ArchiveWriter writer;
  writer.AddEntry(yulwriter::FileEntry("a", {'x'}));
  writer.Finish();
  yulwriter::SfxLayout layout;
  layout.module = std::vector<uint8_t>(4096, 'M');
  layout.translation = yulwriter::TranslationBlock(lines);
  return yulwriter::BuildSelfExtractor(layout, writer.Bytes());
}

void WriteModuleFile(const std::string& path, const std::string& lines) {
  // ASSERT in a void helper returns only from the helper, so callers go on after a failed write.
  ASSERT_TRUE(yulwriter::WriteFileBytes(path, ModuleFileBytes(lines)));
}

// Translates one string-kind text into a 256-byte buffer and returns whatever Translate left
// there.
std::string Translated(const MessageCatalog& catalog, const char* text) {
  char out[256];
  catalog.Translate(text, out, sizeof out, kTextKindString, nullptr);
  return out;
}

// The process catalog for one test, empty again afterwards.
class ProcessCatalog {
public:
  explicit ProcessCatalog(const std::string& lines, bool rightToLeft = false) {
    // The process id in the file name keeps test processes running at the same time from writing
    // to the same file.
    path_ = TempPath("yul-catalog-" + std::to_string(GetCurrentProcessId()) + ".exe");
    WriteModuleFile(path_, lines);
    gMessageCatalog.ReadBlock(path_.c_str());
    // rightToLeft is set directly instead of detected, so layout tests can choose the direction.
    gMessageCatalog.rightToLeft = rightToLeft;
  }
  ~ProcessCatalog() {
    // The text is freed before the catalog is reset, because the reset drops the only pointer to
    // it.
    FreeMemory(gMessageCatalog.text);
    gMessageCatalog = MessageCatalog();
    DeleteFileA(path_.c_str());
  }

private:
  std::string path_;
};

TEST(CatalogFile, ReadsTheBlockOfANamedFileOrOfTheModulesFolder) {
  const std::string named = TempPath("yul-catalog-named.exe");
  WriteModuleFile(named, kEntries);
  MessageCatalog fromPath;
  fromPath.ReadBlock(named.c_str());
  EXPECT_EQ(Translated(fromPath, "Select destination folder"), "Zielordner");

  // shared for reading and writing: a writer holding the file open is no obstacle
  HANDLE held = CreateFileA(named.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  MessageCatalog whileHeld;
  whileHeld.ReadBlock(named.c_str());
  EXPECT_EQ(Translated(whileHeld, "Select destination folder"), "Zielordner");
  CloseHandle(held);

  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, sizeof module);
  std::string beside(module);
  // The catalog file is written beside the test executable, and a bare name passed to ReadBlock
  // must be found there.
  beside = beside.substr(0, beside.rfind('\\') + 1) + "yul-catalog-beside.exe";
  WriteModuleFile(beside, kEntries);
  MessageCatalog bare;
  bare.ReadBlock("yul-catalog-beside.exe");
  EXPECT_EQ(Translated(bare, "Select destination folder"), "Zielordner");

  MessageCatalog missing, tooLong;
  missing.ReadBlock(TempPath("yul-catalog-missing.exe").c_str());
  // The temp folder plus 1100 characters exceeds MAX_PATH, so the read must fail and leave the
  // text null.
  tooLong.ReadBlock((TempPath("") + std::string(1100, 'x')).c_str());
  EXPECT_EQ(missing.text, nullptr);
  EXPECT_EQ(tooLong.text, nullptr);

  // Only the three successful reads own text that has to be freed.
  for (MessageCatalog* c : {&fromPath, &whileHeld, &bare})
    FreeMemory(c->text);
  DeleteFileA(named.c_str());
  DeleteFileA(beside.c_str());
}

// A module in a folder whose name has characters outside the ANSI code page
// (1252 here), as a user may name one: the ANSI form of its path has '?' for
// them and names no file, so the block is read by the wide path.
TEST(CatalogFile, ReadsTheModuleByItsWidePathWhereTheAnsiPathIsLossy) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The two characters in the folder name are outside the ANSI code page, so the narrow form of
  // the path gets '?' for them.
  const std::wstring folder = std::wstring(temp) + L"yul-catalog-\u65E5\u672C";
  const std::wstring module = folder + L"\\setup.exe";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::vector<uint8_t> bytes = ModuleFileBytes(kEntries);
  FILE* file = _wfopen(module.c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  char narrow[MAX_PATH];
  ASSERT_NE(
      WideCharToMultiByte(CP_ACP, 0, module.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr),
      0);
  // Because the ANSI path names no file, a successful translation below can only come through the
  // wide path.
  ASSERT_EQ(GetFileAttributesA(narrow), INVALID_FILE_ATTRIBUTES) << narrow;

  MessageCatalog catalog;
  catalog.Load(narrow, reinterpret_cast<const WideChar*>(module.c_str()));
  EXPECT_EQ(Translated(catalog, "Select destination folder"), "Zielordner");
  FreeMemory(catalog.text);
  DeleteFileW(module.c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST(CatalogFile, LoadTextTranslatesThroughTheProcessCatalog) {
  uitest::ResetFrontendState();
  const ProcessCatalog catalog(kEntries);
  EXPECT_STREQ(LoadText(kTextSelectFolder), "Zielordner");
  // The entry has %d where the original has %s, so LoadText rejects it and returns the original.
  EXPECT_STREQ(LoadText(kTextExtracting), "Extracting %s")
      << "a wrong directive keeps the original";
  // The escaped quotes in the entry come out as plain quotes in the loaded text.
  EXPECT_STREQ(LoadText(kTextSkipping), "%s wird \"uebersprungen\"");
  EXPECT_STREQ(LoadText(kTextCannotOpen), "Cannot open %s");
}

TEST(CatalogFile, TheDirectionProbeDecidesWithoutAnRtlResource) {
  uitest::ResetFrontendState();
  MessageCatalog none;
  // An empty catalog has no probe entry, so the direction stays left to right.
  none.DetectDirection();
  EXPECT_FALSE(none.rightToLeft);
  {
    const ProcessCatalog catalog(kRightToLeftEntry);
    gMessageCatalog.DetectDirection();
    // ProcessCatalog set rightToLeft to false, so true here can only come from DetectDirection.
    EXPECT_TRUE(gMessageCatalog.rightToLeft);
  }
  const ProcessCatalog other("50a17ae8=\"rtl\"\r\n");
  gMessageCatalog.DetectDirection();
  EXPECT_FALSE(gMessageCatalog.rightToLeft);
}

std::string WindowText(HWND window) {
  char text[1024];
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// A dialog's layout with its caption and its controls' texts.
struct Layout : DialogLayout {
  std::string caption;
  std::vector<std::string> texts;
};

Layout Measure(HWND dialog) {
  Layout layout;
  // The DialogLayout base is assigned through a reference to the base, filling the measured places
  // without touching caption or texts.
  static_cast<DialogLayout&>(layout) = MeasureDialogLayout(dialog);
  layout.caption = WindowText(dialog);
  // Children are walked in window order. Two opens of the same template give the same order, so
  // texts and places can be compared by index.
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    layout.texts.push_back(WindowText(c));
  return layout;
}

// Positions must scale by x across and y down. Sizes are checked only for controls measured as not
// fixed in width or height.
void ExpectScaled(const Layout& before, const Layout& after, uint32_t x, uint32_t y) {
  EXPECT_EQ(after.client.cx, ScaleByPercent(before.client.cx, x));
  EXPECT_EQ(after.client.cy, ScaleByPercent(before.client.cy, y));
  ASSERT_EQ(after.places.size(), before.places.size());
  for (size_t i = 0; i < before.places.size(); i++) {
    const RECT& b = before.places[i];
    const RECT& a = after.places[i];
    EXPECT_EQ(a.left, ScaleByPercent(b.left, x)) << "control " << i;
    EXPECT_EQ(a.top, ScaleByPercent(b.top, y)) << "control " << i;
    if (!before.fixedWidth[i]) {
      EXPECT_EQ(a.right - a.left, ScaleByPercent(b.right - b.left, x)) << "control " << i;
    }
    if (!before.fixedHeight[i]) {
      EXPECT_EQ(a.bottom - a.top, ScaleByPercent(b.bottom - b.top, y)) << "control " << i;
    }
  }
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  // Returning TRUE to WM_INITDIALOG lets the system set the default focus.
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The way every dialog procedure of the front end starts.
INT_PTR CALLBACK LocalizedDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  // Every message goes through PreprocessDialogMessage before the procedure's own handling, as in
  // the front end's dialogs.
  PreprocessDialogMessage(dialog, message, kStartDialog);
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

HWND OpenStartDialog(DLGPROC procedure) {
  // The dialog is modeless and loaded from the executable's resources, so each caller destroys it.
  return CreateDialogParamA(GetModuleHandleA(nullptr), kStartDialog, nullptr, procedure, 0);
}

TEST(DialogLocalisation, TranslatesAndScalesTheDialogAndEveryControl) {
  // The baseline is measured before the catalog exists, so it shows the untranslated, unscaled
  // template.
  HWND plain = OpenStartDialog(PlainDialogProc);
  ASSERT_NE(plain, nullptr);
  const Layout before = Measure(plain);
  DestroyWindow(plain);

  const ProcessCatalog catalog(std::string(kEntries) + kScaleEntry);
  HWND dialog = OpenStartDialog(LocalizedDialogProc);
  ASSERT_NE(dialog, nullptr);
  const Layout after = Measure(dialog);
  ExpectScaled(before, after, 150, 120);
  EXPECT_EQ(after.caption, "Selbstentpackendes Archiv");
  EXPECT_EQ(WindowText(GetDlgItem(dialog, IDOK)), "Installieren");
  EXPECT_EQ(WindowText(GetDlgItem(dialog, IDCANCEL)), "Cancel") << "no entry: unchanged";
  ASSERT_EQ(after.texts.size(), before.texts.size());
  // The folder label is found by its original text, and the translated list must hold the
  // translation at the same index.
  for (size_t i = 0; i < before.texts.size(); i++) {
    if (before.texts[i] == "&Destination folder") {
      EXPECT_EQ(after.texts[i], "&Zielordner");
    }
  }
  // A catalog that is not right to left must not set the mirrored layout style.
  EXPECT_EQ(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);
  DestroyWindow(dialog);
}

TEST(DialogLocalisation, WithoutACatalogNothingChanges) {
  HWND plain = OpenStartDialog(PlainDialogProc);
  // Both dialogs are open at once, and the one that passes through preprocessing must match the
  // plain one at 100 percent.
  HWND localized = OpenStartDialog(LocalizedDialogProc);
  ASSERT_NE(localized, nullptr);
  const Layout a = Measure(plain), b = Measure(localized);
  ExpectScaled(a, b, 100, 100);
  EXPECT_EQ(a.texts, b.texts);
  EXPECT_EQ(a.caption, b.caption);
  DestroyWindow(plain);
  DestroyWindow(localized);
}

// Where a control shows on the screen, as a fraction of the dialog's width.
double ScreenPlace(HWND dialog, int id) {
  RECT frame, control;
  GetWindowRect(dialog, &frame);
  GetWindowRect(GetDlgItem(dialog, id), &control);
  // Screen coordinates show where a control appears even under mirroring, so a fraction below 0.5
  // means the left half.
  return static_cast<double>(control.left - frame.left) / (frame.right - frame.left);
}

TEST(DialogLocalisation, RightToLeftMirrorsTheDialogAndScalesInItsLayout) {
  HWND leftToRight = OpenStartDialog(PlainDialogProc);
  const double installPlace = ScreenPlace(leftToRight, IDOK);
  EXPECT_GT(installPlace, 0.5) << "Install sits at the right";
  DestroyWindow(leftToRight);

  Layout unscaled;
  {
    const ProcessCatalog catalog(kRightToLeftEntry, true);
    HWND dialog = OpenStartDialog(LocalizedDialogProc);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);
    EXPECT_LT(ScreenPlace(dialog, IDOK), 0.5) << "mirrored, Install sits at the left";
    // The mirrored, unscaled measurement is the baseline for the scaled one, since both are
    // measured in the same mirrored layout.
    unscaled = Measure(dialog);
    DestroyWindow(dialog);
  }
  const ProcessCatalog catalog(std::string(kRightToLeftEntry) + kScaleEntry, true);
  HWND dialog = OpenStartDialog(LocalizedDialogProc);
  ASSERT_NE(dialog, nullptr);
  EXPECT_LT(ScreenPlace(dialog, IDOK), 0.5) << "scaling keeps the mirrored places";
  ExpectScaled(unscaled, Measure(dialog), 150, 120);
  DestroyWindow(dialog);
}

}  // namespace
