// Creating output files and folders: the file-exists prompt, the short-name
// repair, the second attempt after clearing attributes and creating folders,
// and the repaired-name retry.
#include "extract/OutputFile.h"

#include "platform/ErrorState.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/UiCallbacks.h"

namespace {

// Placeholder names for the short-name repair: rtmp0, rtmp123, ... below
// 10,000, in the folder of the wanted name.
constexpr char kPlaceholderFormat[] = "rtmp%d";
constexpr int kPlaceholderStep = 123;
constexpr int kPlaceholderLimit = 10000;

// path with its name part replaced by namePart, at most 1023 characters.
void ReplaceNamePart(char* path, const char* source, const char* namePart) {
  CopyStringTruncated(path, source, kNameBufferSize);
  char* part = FindNamePart(path);
  CopyStringTruncated(part, namePart, static_cast<size_t>(kNameBufferSize - (part - path)));
}

// A bare new name keeps the folder of the old one; a path replaces it whole.
void ApplyNewName(char* name, const char* typed) {
  if (FindNamePart(typed) == typed) {
    char result[kNameBufferSize];
    ReplaceNamePart(result, name, typed);
    CopyStringTruncated(name, result, kNameBufferSize);
  } else {
    CopyStringTruncated(name, typed, kNameBufferSize);
  }
}

}  // namespace

bool ResolveShortNameClash(const char* name, const WideChar* wideName) {
  // The repair renames by narrow names: it is only sound where the narrow
  // name is the wide one's exact form.
  char narrow[kNameBufferSize];
  if (WideOrNull(wideName) != nullptr &&
      !(WideToExactAnsi(wideName, narrow) && CompareNamesNoCase(narrow, name) == 0))
    return false;
  FoundEntry found;
  if (!FindSingleFile(name, WideOrNull(wideName), &found))
    return false;
  if (found.name[0] == '\0' || found.shortName[0] == '\0')
    return false;
  const char* longPart = FindNamePart(found.name);
  if (CompareNoCase(longPart, found.shortName) == 0)
    return false;  // no separate short name
  if (CompareNoCase(FindNamePart(name), found.shortName) != 0)
    return false;  // the file was hit by its own long name

  char placeholder[kNameBufferSize];
  bool vacant = false;
  for (int n = 0; n < kPlaceholderLimit && !vacant; n += kPlaceholderStep) {
    char part[16];
    FormatString(part, sizeof(part), kPlaceholderFormat, n);
    ReplaceNamePart(placeholder, name, part);
    vacant = !PathExists(placeholder, nullptr);
  }
  if (!vacant)
    return false;
  char longPath[kNameBufferSize];
  ReplaceNamePart(longPath, name, longPart);
  if (!RenamePath(longPath, placeholder))
    return false;

  // While the existing file is away, a placeholder takes the wanted name, so
  // that the file system cannot hand the same short name back to it.
  DiskFile keeper;
  const bool kept = !PathExists(name, nullptr) && keeper.Create(name, nullptr);
  bool back = RenamePath(placeholder, longPath);
  if (kept)
    keeper.CloseAndDelete();
  if (!back) {
    // The existing file must not stay under the placeholder name; once the
    // wanted name is free again it can go back, though the clash remains.
    RenamePath(placeholder, longPath);
    return false;
  }
  return true;
}

bool CreateOutputFile(DiskFile* file, char* name, uint32_t dosTime, uint64_t size, bool* reject,
                      WideChar* wideName, FolderMadeObserver* madeFolders) {
  if (reject != nullptr)
    *reject = false;
  bool triedShortName = false;
  while (PathExists(name, WideOrNull(wideName))) {
    if (!triedShortName) {
      triedShortName = true;
      if (ResolveShortNameClash(name, wideName))
        continue;
    }
    char reply = 0;
    char typed[kNameBufferSize];
    CopyStringTruncated(typed, name, kNameBufferSize);
    ConfirmOverwrite(&reply, typed, WideOrNull(wideName), dosTime, size, file == nullptr);
    if (reply == 'Y')
      break;
    if (reply == 'N') {
      if (reject != nullptr)
        *reject = true;
      return false;
    }
    if (reply == 'R') {
      ApplyNewName(name, typed);
      if (wideName != nullptr)
        wideName[0] = 0;
      continue;
    }
    // 'C', and any answer the prompt does not define (a dialog that failed
    // to open): asking again would never end, so it is a cancel.
    gErrorState.Exit(kExitUserBreak);
    return false;
  }
  const WideChar* wide = WideOrNull(wideName);
  if (file != nullptr && file->Create(name, wide))
    return true;
  // A read-only file in the way loses its attributes, and missing folders are
  // made; if that does not help, the file gets its attributes back.
  const uint32_t attributes = GetAttributes(name, wide);
  ClearAttributes(name, wide);
  CreateAllDirectories(name, wide, true, madeFolders);
  const bool done = file != nullptr ? file->Create(name, wide) : DeleteOneFile(name, wide);
  if (!done && attributes != kInvalidAttributes)
    SetAttributes(name, wide, attributes);
  return done;
}

bool CreateRepairedOutputFile(DiskFile* file, char* name, WideChar* wideName, uint32_t dosTime,
                              uint64_t size, FolderMadeObserver* madeFolders) {
  CreateAllDirectories(name, WideOrNull(wideName), true, madeFolders);
  return CreateOutputFile(file, name, dosTime, size, nullptr, wideName, madeFolders);
}

bool CreateOutputFolder(char* name, WideChar* wideName, uint32_t attributes, uint32_t dosTime,
                        uint64_t size, const OutputTimes& times, FolderMadeObserver* madeFolders) {
  int result = MakeDirectory(name, WideOrNull(wideName), attributes);
  bool exists = false;
  if (result != 0) {
    exists = PathExists(name, WideOrNull(wideName));
    if (exists && !IsDirectoryAttribute(GetAttributes(name, WideOrNull(wideName)))) {
      CreateOutputFile(nullptr, name, dosTime, size, nullptr, wideName, madeFolders);
      exists = false;
    }
    CreateAllDirectories(name, WideOrNull(wideName), true, madeFolders);
    result = MakeDirectory(name, WideOrNull(wideName), attributes);
  }
  if (result == 0 && madeFolders != nullptr)
    madeFolders->FolderMade(name, WideOrNull(wideName));
  if (result != 0 && !exists)
    return false;
  if (result != 0)
    SetAttributes(name, WideOrNull(wideName), attributes);
  if (times.modification != nullptr || times.creation != nullptr || times.access != nullptr)
    SetDirectoryTimes(name, times.modification, times.creation, times.access);
  return true;
}
