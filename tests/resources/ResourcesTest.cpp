// Loads the module's resources back through the system's own calls, from a
// program that links the same resource objects as the module: every string
// of the table, every dialog template, the icon, the logo and the manifest.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "resources/MessageIds.h"
#include "resources/ResourceIds.h"

namespace {

struct Message {
  int id;
  const char* text;
};

// Each MESSAGE entry of the definitions file becomes one {id, text} pair, and its name is dropped.
// The array therefore lists exactly the ids the table must hold.
const Message kMessages[] = {
#define MESSAGE(name, id, text) {id, text},
#include "resources/MessageTexts.def"
#undef MESSAGE
};

// A null instance loads from the running program's own module. The copy uses the returned length,
// so for a missing id (length 0) the "untouched" filler never leaks out and the result is empty.
std::string TableText(int id) {
  char buffer[256] = "untouched";
  int length = LoadStringA(nullptr, id, buffer, sizeof buffer);
  return length > 0 ? std::string(buffer, length) : std::string();
}

TEST(StringTable, EveryIdOfTheTableHasItsTextAndNoOtherHasOne) {
  // Expects ids 100 to 133 except 122, plus 150 to 155, which is 39 ids in all. Comparing this set
  // with the listed ids catches both a missing and an extra entry in the definitions file.
  std::set<int> withText;
  for (int id = 100; id <= 133; id++)
    if (id != 122)
      withText.insert(id);
  for (int id = 150; id <= 155; id++)
    withText.insert(id);

  std::set<int> listed;
  for (const Message& message : kMessages) {
    listed.insert(message.id);
    EXPECT_EQ(TableText(message.id), message.text) << "id " << message.id;
  }
  EXPECT_EQ(listed, withText);

  // Expects no text at the ids just outside each range, at the gap 122, and at each named message
  // id listed here.
  for (int id : {99, 122, 134, 149, 156, int(kTextSeekError), int(kTextNothingExtracted),
                 int(kTextSecurityNotApplied), int(kTextOutputIsDevice), int(kTextInvalidFileName),
                 int(kTextServiceHeaderCrc), int(kTextServiceMethod), int(kTextServiceDataCrc)})
    EXPECT_EQ(TableText(id), "") << "id " << id;
}

// The texts whose escapes both compilers must read alike.
TEST(StringTable, QuotesLineFeedsAndMarkupComeOutAsWritten) {
  const std::pair<int, const char*> cases[] = {
      {kTextFileHeaderCorrupt, "The file \"%s\" header is corrupt"},
      {kTextErrorsEncountered,
       "Errors encountered while performing the operation\n"
       "Look at the information window for more details"},
      {kTextFilesCorrupt,
       "Some installation files are corrupt.\n"
       "Please download a fresh copy and retry the installation"},
      {kTextStart4, "manually.</lI><br><br>"},
  };
  for (const auto& [id, text] : cases)
    EXPECT_EQ(TableText(id), text) << "id " << id;
}

// An id of -1 marks a control the dialog never addresses.
struct ControlSpec {
  int id;
  const char* className;
  const char* text;
};

struct TemplateSpec {
  const char* name;
  const char* caption;
  // The controls below are expected in the order the dialog's child windows are walked.
  int width, height;  // client area, dialog units
  bool minimiseBox;
  std::vector<ControlSpec> controls;  // in template (tab) order
};

const char kNextVolumeHint[] =
    "Insert a disk with this volume and press \"OK\" to try again or press \"Cancel\" to "
    "break extraction";

const TemplateSpec kTemplates[] = {
    {kStartDialog,
     "Morvex self-extracting archive",
     347,
     224,
     true,
     {{kIdStartBitmap, "Static", ""},
      {-1, "Static", "&Destination folder"},
      {kIdStartDestination, "ComboBox", ""},
      {kIdStartBrowse, "Button", "Bro&wse..."},
      {kIdStartLog, "Edit", ""},
      {-1, "Static", "Installation progress"},
      {kIdStartProgress, PROGRESS_CLASSA, ""},
      {-1, "Static", ""},
      {IDOK, "Button", "Install"},
      {IDCANCEL, "Button", "Cancel"}}},
    {kLicenseDialog,
     "License",
     347,
     224,
     true,
     {{kIdLicenseBitmap, "Static", ""},
      {kIdLicenseText, "Edit", ""},
      {-1, "Static", ""},
      {IDOK, "Button", "Accept"},
      {IDCANCEL, "Button", "Decline"}}},
    {kPasswordDialog,
     "Enter password",
     183,
     67,
     false,
     {{-1, "Static", "&Enter password for the encrypted file:"},
      {kIdPasswordEdit, "Edit", ""},
      {IDOK, "Button", "OK"},
      {IDCANCEL, "Button", "Cancel"},
      {kIdPasswordName, "Static", ""}}},
    {kNextVolumeDialog,
     "Next volume is required",
     194,
     139,
     false,
     {{-1, "Button", ""},
      {-1, "Static", "You need to have the following volume to continue extraction:"},
      {kIdNextVolumeName, "Edit", ""},
      {kIdNextVolumeBrowse, "Button", "&Browse..."},
      {-1, "Static", kNextVolumeHint},
      {IDOK, "Button", "OK"},
      {IDCANCEL, "Button", "Cancel"}}},
    {kReplaceFileDialog,
     "Confirm file replace",
     168,
     145,
     false,
     {{-1, "Static", "The following file already exists"},
      {kIdReplaceName, "Static", ""},
      {-1, "Static", "Would you like to replace the existing file"},
      {kIdReplaceOldIcon, "Static", ""},
      {kIdReplaceOldSize, "Static", ""},
      {kIdReplaceOldTime, "Static", ""},
      {-1, "Static", "with this one ?"},
      {kIdReplaceNewIcon, "Static", ""},
      {kIdReplaceNewSize, "Static", ""},
      {kIdReplaceNewTime, "Static", ""},
      {-1, "Button", ""},
      {kIdReplaceYes, "Button", "&Yes"},
      {kIdReplaceYesToAll, "Button", "Yes to &All"},
      {kIdReplaceRename, "Button", "&Rename"},
      {kIdReplaceNo, "Button", "&No"},
      {kIdReplaceNoToAll, "Button", "No to A&ll"},
      {kIdReplaceCancel, "Button", "&Cancel"}}},
    {kRenameDialog,
     "Rename",
     158,
     93,
     false,
     {{kIdRenameNewName, "Edit", ""},
      {IDOK, "Button", "OK"},
      {IDCANCEL, "Button", "Cancel"},
      {-1, "Static", "Rename file"},
      {kIdRenameOldName, "Edit", ""},
      {-1, "Static", "to"},
      {-1, "Button", ""}}},
};

// Google Test calls this to name a parameter in failure output instead of dumping its bytes.
void PrintTo(const TemplateSpec& spec, std::ostream* out) { *out << spec.name; }

// Returns TRUE for WM_INITDIALOG, so the system sets the default focus. Every other message
// returns FALSE and gets default dialog handling.
INT_PTR CALLBACK TrivialDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

std::string WindowText(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

class DialogTemplates : public testing::TestWithParam<TemplateSpec> {
protected:
  // Registers the progress and standard classes once before any dialog is created. Otherwise a
  // template naming PROGRESS_CLASSA cannot create that control and the dialog fails.
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&classes);
  }
};

TEST_P(DialogTemplates, CreatesWithItsCaptionSizeFontAndControls) {
  const TemplateSpec& spec = GetParam();
  // The template is looked up by name in the program's own module and created modeless, so it
  // never enters a message loop.
  HWND dialog =
      CreateDialogParamA(GetModuleHandleA(nullptr), spec.name, nullptr, TrivialDialogProc, 0);
  ASSERT_NE(dialog, nullptr) << spec.name << ": error " << GetLastError();

  EXPECT_EQ(WindowText(dialog), spec.caption);
  LONG style = GetWindowLongA(dialog, GWL_STYLE);
  EXPECT_EQ((style & WS_MINIMIZEBOX) != 0, spec.minimiseBox);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_VISIBLE) << "a modal dialog is shown by its own loop";

  // MapDialogRect scales dialog units by the dialog's own font, so both sides of the comparison
  // are in pixels.
  RECT expected = {0, 0, spec.width, spec.height};
  MapDialogRect(dialog, &expected);
  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, expected.right);
  EXPECT_EQ(client.bottom, expected.bottom);

  LOGFONTA font = {};
  ASSERT_TRUE(GetObjectA(reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)),
                         sizeof font, &font));
  EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");

  size_t index = 0;
  // Child windows are walked from the first child through each next sibling, which for a freshly
  // created dialog follows the template's order.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // Asserting first keeps the index inside the vector when the dialog has more children than
    // expected.
    ASSERT_LT(index, spec.controls.size()) << spec.name << ": more controls than expected";
    const ControlSpec& control = spec.controls[index++];
    char className[64] = "";
    GetClassNameA(child, className, sizeof className);
    // A template stores an id in 16 bits, so -1 may come back as 0xFFFF. Masking both sides
    // compares only the stored bits.
    EXPECT_EQ(GetDlgCtrlID(child) & 0xFFFF, control.id & 0xFFFF) << spec.name << " #" << index;
    EXPECT_EQ(lstrcmpiA(className, control.className), 0)
        << spec.name << " #" << index << ": " << className;
    EXPECT_EQ(WindowText(child), control.text) << spec.name << " #" << index;
  }
  // This also fails when the dialog has fewer children than listed.
  EXPECT_EQ(index, spec.controls.size()) << spec.name;
  DestroyWindow(dialog);
}

INSTANTIATE_TEST_SUITE_P(Module, DialogTemplates, testing::ValuesIn(kTemplates),
                         [](const testing::TestParamInfo<TemplateSpec>& info) {
                           // The template name becomes the test name, so each name must be usable
                           // as a Google Test name.
                           return std::string(info.param.name);
                         });

TEST(Pictures, IconGroupHoldsBothSizesInBothDepths) {
  HMODULE module = GetModuleHandleA(nullptr);
  // Resource type 14 is RT_GROUP_ICON, the directory of the icon's images.
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(kIdIcon), MAKEINTRESOURCEA(14));
  ASSERT_NE(found, nullptr);
  const BYTE* group = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  // The 6-byte header ends with the image count, a WORD at offset 4.
  ASSERT_GE(SizeofResource(module, found), 6u);
  WORD count;
  memcpy(&count, group + 4, 2);
  // Each directory entry is 14 bytes, so four images make 6 + 56 = 62 bytes exactly.
  ASSERT_EQ(SizeofResource(module, found), 6u + 14u * count);
  std::set<std::pair<int, int>> images;  // (size, bits per pixel)
  for (WORD i = 0; i < count; i++) {
    // In an entry, byte 0 is the width, byte 1 the height and offset 6 the bit count. The images
    // must be square.
    const BYTE* entry = group + 6 + 14 * i;
    WORD bits;
    memcpy(&bits, entry + 6, 2);
    EXPECT_EQ(entry[0], entry[1]);
    images.insert({entry[0], bits});
  }
  EXPECT_EQ(images, (std::set<std::pair<int, int>>{{16, 4}, {16, 8}, {32, 4}, {32, 8}}));

  for (int size : {16, 32}) {
    HICON icon = static_cast<HICON>(
        LoadImageA(module, MAKEINTRESOURCEA(kIdIcon), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info;
    // GetIconInfo hands back new colour and mask bitmaps, which are deleted below along with the
    // icon.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap;
    ASSERT_TRUE(GetObjectA(info.hbmColor, sizeof bitmap, &bitmap));
    EXPECT_EQ(bitmap.bmWidth, size);
    EXPECT_EQ(bitmap.bmHeight, size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
  EXPECT_NE(LoadIconA(module, MAKEINTRESOURCEA(kIdIcon)), nullptr);
}

// The pixels of a run-length coded 16-colour bitmap (BI_RLE4), bottom row
// first, as palette indices: runs alternate the two pixels of their byte,
// literal stretches are padded to 16 bits. Empty on a malformed stream.
std::vector<std::vector<int>> ReadRunLength4(const BYTE* data, size_t size, int width) {
  // Starts with one open row. Each end-of-line escape opens another, so a stream of N rows ends
  // with N entries.
  std::vector<std::vector<int>> rows(1);
  auto pixel = [](const BYTE* pair, int i) {
    return i % 2 == 0 ? pair[i / 2] >> 4 : pair[i / 2] & 15;
  };
  // Reads two bytes at a time: a count and a value.
  for (size_t at = 0; at + 2 <= size; at += 2) {
    int count = data[at], value = data[at + 1];
    // In an encoded run the value byte holds two pixels, and i % 2 alternates its high and low
    // nibble. For example, (5, 0x3A) gives 3, A, 3, A, 3.
    if (count > 0) {
      for (int i = 0; i < count; i++)
        rows.back().push_back(pixel(&data[at + 1], i % 2));
    } else if (value == 0) {
      rows.emplace_back();
    } else if (value == 1) {
      // Only the end-of-bitmap escape (0, 1) returns the rows. Running out of data or breaking out
      // returns the empty result.
      return rows;
    } else {
      size_t bytes = (value + 1) / 2;
      // The delta escape (0, 2) is refused as malformed, as is a literal stretch that overruns the
      // data.
      if (value == 2 || at + 2 + bytes > size)
        break;
      for (int i = 0; i < value; i++)
        rows.back().push_back(pixel(&data[at + 2], i));
      // Skips the literal bytes and pads them to an even count. For a value of 5 that is 3 bytes,
      // padded to 4, so with the loop's 2 the cursor moves 6.
      at += bytes + bytes % 2;
    }
    // A row longer than the width also marks the stream malformed.
    if (static_cast<int>(rows.back().size()) > width)
      break;
  }
  return {};
}

TEST(Pictures, LogoIsSixteenColours93By302RunLengthCodedAndDrawnAsCoded) {
  const int width = 93, height = 302;
  HMODULE module = GetModuleHandleA(nullptr);
  // Resource type 2 is RT_BITMAP: a BITMAPINFOHEADER, then the palette, then the coded bits, with
  // no file header.
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(kIdBitmap), MAKEINTRESOURCEA(2));
  ASSERT_NE(found, nullptr);
  const BYTE* resource = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  BITMAPINFOHEADER header;
  memcpy(&header, resource, sizeof header);
  ASSERT_EQ(header.biBitCount, 4);
  ASSERT_EQ(header.biCompression, static_cast<DWORD>(BI_RLE4));
  const RGBQUAD* palette = reinterpret_cast<const RGBQUAD*>(resource + header.biSize);
  const BYTE* coded = resource + header.biSize + 16 * sizeof(RGBQUAD);
  // Requires that the 16-entry palette and biSizeImage account for the resource to its last byte.
  ASSERT_EQ(coded + header.biSizeImage, resource + SizeofResource(module, found));
  std::vector<std::vector<int>> rows = ReadRunLength4(coded, header.biSizeImage, width);
  // An empty result from a malformed stream fails here as well.
  ASSERT_EQ(rows.size(), static_cast<size_t>(height));

  HBITMAP logo = LoadBitmapA(module, MAKEINTRESOURCEA(kIdBitmap));
  ASSERT_NE(logo, nullptr);
  BITMAP bitmap;
  ASSERT_TRUE(GetObjectA(logo, sizeof bitmap, &bitmap));
  EXPECT_EQ(bitmap.bmWidth, width);
  EXPECT_EQ(bitmap.bmHeight, height);
  // What the system decoded, read back as 32-bit pixels, bottom row first.
  BITMAPINFO request = {};
  request.bmiHeader.biSize = sizeof request.bmiHeader;
  request.bmiHeader.biWidth = width;
  // A positive height asks for bottom-up rows, the same order the decoder produced.
  request.bmiHeader.biHeight = height;
  request.bmiHeader.biPlanes = 1;
  request.bmiHeader.biBitCount = 32;
  request.bmiHeader.biCompression = BI_RGB;
  // 32-bit rows need no padding, so pixel (x, y) sits at y * width + x.
  std::vector<RGBQUAD> shown(width * height);
  HDC screen = GetDC(nullptr);
  // GetDIBits returns the number of scan lines it copied, which must be all of them.
  ASSERT_EQ(GetDIBits(screen, logo, 0, height, shown.data(), &request, DIB_RGB_COLORS), height);
  ReleaseDC(nullptr, screen);
  DeleteObject(logo);
  int differing = 0;
  for (int y = 0; y < height; y++) {
    // Each decoded row must be exactly the width, so a short row is caught before it is indexed.
    ASSERT_EQ(rows[y].size(), static_cast<size_t>(width)) << "row " << y;
    for (int x = 0; x < width; x++) {
      const RGBQUAD& want = palette[rows[y][x]];
      const RGBQUAD& got = shown[y * width + x];
      // Only red, green and blue are compared, because the reserved byte of a returned pixel is
      // not part of the colour.
      if (want.rgbRed != got.rgbRed || want.rgbGreen != got.rgbGreen || want.rgbBlue != got.rgbBlue)
        differing++;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(Manifest, NamesTheBuildsArchitectureTwiceAndAsksForNoElevation) {
  HMODULE module = GetModuleHandleA(nullptr);
  // Type 24 is RT_MANIFEST, and id 1 is the manifest an executable carries for itself.
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_NE(found, nullptr);
  std::string text(static_cast<const char*>(LockResource(LoadResource(module, found))),
                   SizeofResource(module, found));
#ifdef _WIN64
  const std::string arch = "processorArchitecture=\"amd64\"";
#else
  const std::string arch = "processorArchitecture=\"x86\"";
#endif
  // Expects the architecture string twice. Its first occurrence must come before the
  // common-controls name, and a second must follow it somewhere later.
  size_t first = text.find(arch);
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, text.find("Microsoft.Windows.Common-Controls")) << "assembly identity";
  EXPECT_NE(text.find(arch, first + 1), std::string::npos) << "common-controls dependency";
  EXPECT_NE(text.find("name=\"Morvex SFX\""), std::string::npos);
  EXPECT_NE(text.find("version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(text.find("level=\"asInvoker\" uiAccess=\"false\""), std::string::npos);
  EXPECT_EQ(text.find("@"), std::string::npos) << "unfilled template variable";
}

}  // namespace
