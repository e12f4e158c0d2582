// DiskFile and the open-file table under Wine, in a temporary folder: names,
// positions, lengths, times, the open-file table, the deletion of unfinished
// new files, and the fatal paths (read, seek, close, write with its retry
// box), each in a child process judged by its exit code and by what it
// leaves on disk.
#include "platform/DiskFile.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <algorithm>
#include <vector>

#include "platform/ErrorState.h"
#include "platform/FileSystem.h"
#include "platform/OpenFileTable.h"
#include "platform/WriteRetryBox.h"
#include "tests/platform/Win32TestFolder.h"
#include "tests/support/ScriptedUi.h"

namespace {

// Every test starts in a fresh folder, with the scripted UI cleared, the process state reset and
// no retry-box hook. gWriteFileHook is not cleared here, so the one test that sets it clears it
// itself.
class DiskFileTest : public Win32TestFolder {
protected:
  void SetUp() override {
    Win32TestFolder::SetUp();
    ResetScriptedUi();
    InitProcessState();
    // Hooks installed by a test stay set after it ends, and a failed write in a later test would
    // otherwise be answered by that earlier hook.
    gWriteRetryBoxHook = nullptr;
  }
};

TEST_F(DiskFileTest, CreateWriteReadBack) {
  const std::string name = Path("out.bin");
  {
    DiskFile file;
    ASSERT_TRUE(file.Create(name.c_str(), nullptr));
    EXPECT_TRUE(file.newFile);
    EXPECT_STREQ(file.name, name.c_str());
    file.Write("hello, world", 12);
    // A zero-byte write leaves the position where it was, so Tell still reports the 12 bytes of
    // the first write.
    file.Write("", 0);
    EXPECT_EQ(file.Tell(), 12u);
    EXPECT_TRUE(file.Close());
  }
  // The file was closed before the block ended, so destroying it keeps it on disk. An open new
  // file is deleted instead, as the destroying test below shows.
  EXPECT_EQ(ReadAll(name), "hello, world") << "a closed new file stays";

  DiskFile file;
  ASSERT_TRUE(file.Open(name.c_str(), nullptr, false, false));
  EXPECT_FALSE(file.newFile);
  char buffer[32] = {};
  EXPECT_EQ(file.Read(buffer, 5), 5);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(file.ReadByte(), ',');
  // The reads account for all 12 bytes: 5, then 1 from ReadByte, then the 6 left. After that Read
  // gives 0 and ReadByte gives 0 at the end.
  EXPECT_EQ(file.Read(buffer, 0), 0);
  EXPECT_EQ(file.Read(buffer, 32), 6);
  EXPECT_EQ(file.Read(buffer, 32), 0) << "the end";
  EXPECT_EQ(file.ReadByte(), 0);
}

// Five Cyrillic letters that code page 1252 cannot hold. The file is created by its wide name, and
// file.name keeps the ANSI form with one '?' for each lost letter.
TEST_F(DiskFileTest, WideNamesAndTheirAnsiForm) {
  const std::u16string wide = u"\u0416\u0438\u0437\u043D\u044C.txt";  // not in the ANSI code page
  // Each UTF-16 unit is widened on its own into a wchar_t. This is enough here because every unit
  // is a single BMP character.
  const std::filesystem::path path =
      root_ / std::filesystem::path(std::wstring(wide.begin(), wide.end()));
  DiskFile file;
  ASSERT_TRUE(file.Create(nullptr, reinterpret_cast<const WideChar*>(path.wstring().c_str())));
  file.Write("x", 1);
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_NE(std::string(file.name).find("?????.txt"), std::string::npos) << file.name;

  // The non-NT path takes the narrow name.
  gPlatformVersion = {true, VER_PLATFORM_WIN32_WINDOWS, 4};
  // With the platform set to the non-NT family, Open uses the narrow name. That file does not
  // exist, so the open fails even though the wide path does exist.
  DiskFile narrow;
  EXPECT_FALSE(narrow.Open(Path("none.txt").c_str(),
                           reinterpret_cast<const WideChar*>(path.wstring().c_str()), false,
                           false));
  // Restores the default version so that later tests take the NT path again.
  gPlatformVersion = {};
}

TEST_F(DiskFileTest, PositionsAndLengths) {
  const std::string name = Path("hundred.bin");
  WriteAll(name, std::string(100, 'z'));
  DiskFile file;
  ASSERT_TRUE(file.Open(name.c_str(), nullptr, false, true));
  // Seeking -10 from the end of 100 bytes gives 90. On the next lines, 40 from the start and then
  // -10 from the current position gives 30.
  file.Seek(-10, kSeekEnd);
  EXPECT_EQ(file.Tell(), 90u);
  file.Seek(40, kSeekStart);
  file.Seek(-10, kSeekCurrent);
  EXPECT_EQ(file.Tell(), 30u);
  EXPECT_EQ(file.Length(), 100u);
  EXPECT_EQ(file.Tell(), 30u) << "Length leaves the position";
  file.Seek(5, kSeekCurrent);
  EXPECT_EQ(file.Tell(), 35u);
  // Seeks to five times 2^32. Tell must report the full 64-bit value, not just its low 32 bits.
  file.Seek(int64_t{5} << 32, kSeekStart);
  EXPECT_EQ(file.Tell(), uint64_t{5} << 32) << "64-bit positions";
  file.Seek(50, kSeekStart);
  EXPECT_TRUE(file.Truncate());
  EXPECT_EQ(file.Length(), 50u);
  // The test expects Preallocate to leave the length at 4096 and the position at 0.
  file.Preallocate(4096);
  EXPECT_EQ(file.Tell(), 0u);
  EXPECT_EQ(file.Length(), 4096u);
  {
    FilePositionGuard guard(&file);
    file.Seek(7, kSeekStart);
  }
  EXPECT_EQ(file.Tell(), 0u) << "the guard seeks back";
  file.Seek(3, kSeekStart);
  {
    // The guard recorded position 3, but the file it watched was closed inside the scope. The
    // reopened file stays at 0.
    FilePositionGuard guard(&file);
    file.Close();
    ASSERT_TRUE(file.Open(name.c_str(), nullptr, false, true));
  }
  EXPECT_EQ(file.Tell(), 0u) << "a file closed in the scope is left where it is";
  EXPECT_FALSE(file.IsDevice());
}

TEST_F(DiskFileTest, ClosingCountsAndNamesStay) {
  DiskFile file;
  EXPECT_TRUE(file.Close()) << "no file open";
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(file.closeCount, 2);
  file.Seek(10, kSeekStart);  // nothing open: nothing happens, no failure

  const std::string existing = Path("a.txt");
  WriteAll(existing, "a");
  ASSERT_TRUE(file.Open(existing.c_str(), nullptr, true, false));
  file.Close();
  // A failed Open keeps the names from the earlier successful open. The failed Create below
  // replaces both the narrow and the wide name.
  EXPECT_FALSE(file.Open(Path("missing.txt").c_str(), nullptr, false, false));
  EXPECT_STREQ(file.name, existing.c_str()) << "a failed open leaves the names";
  EXPECT_FALSE(file.Create(Path("no\\such\\folder\\x.txt").c_str(), u"C:\\no\\such\\y.txt"));
  EXPECT_STREQ(file.name, Path("no\\such\\folder\\x.txt").c_str()) << "a failed create stores them";
  EXPECT_EQ(std::u16string(file.nameW), u"C:\\no\\such\\y.txt");

  EXPECT_FALSE(file.OpenOrReport(Path("missing.txt").c_str(), nullptr));
  EXPECT_FALSE(file.CreateOrReport(Path("no\\x").c_str(), nullptr));
  ASSERT_EQ(Ui().errorLines.size(), 2u);
  EXPECT_EQ(Ui().errorLines[0], "Cannot open " + Path("missing.txt"));
  EXPECT_EQ(Ui().errorLines[1], "Cannot create " + Path("no\\x"));
  EXPECT_EQ(gErrorState.exitCode, kExitCreateError) << "only the create records a code";
}

// The new file is deleted when destroyed and the opened one is only closed. Each destroyed file
// must also leave its slot in gOpenFiles empty.
TEST_F(DiskFileTest, DestroyingAnOpenNewFileDeletesIt) {
  const std::string created = Path("new.txt");
  const std::string opened = Path("old.txt");
  WriteAll(opened, "keep");
  {
    DiskFile newFile;
    ASSERT_TRUE(newFile.Create(created.c_str(), nullptr));
    newFile.Write("partial", 7);
    DiskFile oldFile;
    ASSERT_TRUE(oldFile.Open(opened.c_str(), nullptr, false, true));
  }
  EXPECT_FALSE(Exists(created));
  EXPECT_EQ(ReadAll(opened), "keep");
  for (DiskFile* slot : gOpenFiles)
    EXPECT_EQ(slot, nullptr);
}

TEST_F(DiskFileTest, TimesAreSetAndImpossibleOnesLeftAlone) {
  const std::string name = Path("timed.txt");
  DiskFile file;
  ASSERT_TRUE(file.Create(name.c_str(), nullptr));
  TimeRecord modified;
  modified.SetFromDosTime(0x2B3A5C40);  // 2001-09-26 11:34:00
  TimeRecord unset;
  TimeRecord impossible;
  impossible.SetFromDosTime(0x1F);  // month 0, second 62
  FILETIME beforeAccess;
  // The access time is read before SetTimes so it can be compared afterwards. Neither the unset
  // record nor the impossible one may change it.
  GetFileTime(file.handle, nullptr, &beforeAccess, nullptr);
  file.SetTimes(&modified, &unset, &impossible);
  FILETIME access, write;
  GetFileTime(file.handle, nullptr, &access, &write);
  uint64_t expected = 0;
  ASSERT_TRUE(modified.ToFileTime(&expected));
  // Joins the FILETIME halves into one 64-bit value to compare with ToFileTime's result for the
  // same record.
  EXPECT_EQ((uint64_t{write.dwHighDateTime} << 32) | write.dwLowDateTime, expected);
  // (Wine derives the creation time from the others, so only the access
  // time shows that a time not given stays.)
  EXPECT_EQ(CompareFileTime(&access, &beforeAccess), 0);
  file.Close();
  // SetAttributes works on the closed file through its stored name. The next call clears read-only
  // again.
  EXPECT_TRUE(file.SetAttributes(FILE_ATTRIBUTE_READONLY));
  EXPECT_NE(GetFileAttributesA(name.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(file.SetAttributes(FILE_ATTRIBUTE_NORMAL));
}

// One file more than the table holds. Given the name of this test and the f256 check, the table
// has 256 slots. The extra file still writes, but it is not tracked.
TEST_F(DiskFileTest, TableHoldsTwoHundredFiftySixFiles) {
  std::vector<std::unique_ptr<DiskFile>> files;
  for (int i = 0; i < kOpenFileSlots + 1; i++) {
    files.push_back(std::make_unique<DiskFile>());
    ASSERT_TRUE(files.back()->Create(Path("f" + std::to_string(i)).c_str(), nullptr));
  }
  for (int i = 0; i < kOpenFileSlots; i++)
    EXPECT_EQ(gOpenFiles[i], files[i].get());
  files.back()->Write("works", 5);
  EXPECT_EQ(files.back()->Tell(), 5u);
  // CloseAllFiles closes and deletes the 256 tracked new files. The untracked f256 survives, and
  // the test closes it itself.
  CloseAllFiles();
  for (int i = 0; i < kOpenFileSlots; i++)
    EXPECT_FALSE(Exists(Path("f" + std::to_string(i))));
  EXPECT_TRUE(Exists(Path("f256"))) << "the 257th file is not in the table";
  EXPECT_TRUE(files.back()->Close());
}

// The fatal exit closes every file in the table and deletes the new ones.
TEST_F(DiskFileTest, FatalExitDeletesUnfinishedNewFiles) {
  const std::string created = Path("unfinished.bin");
  const std::string opened = Path("input.bin");
  const std::string finished = Path("finished.bin");
  // Runs only in the death-test child. Each file ends in a different state when TerminateProgram
  // comes: input is open for reading, done is new but closed, and output is new and still open.
  const auto child = [&] {
    WriteAll(opened, "input");
    static DiskFile input, output, done;
    input.Open(opened.c_str(), nullptr, false, false);
    done.Create(finished.c_str(), nullptr);
    done.Write("done", 4);
    done.Close();
    output.Create(created.c_str(), nullptr);
    output.Write("half", 4);
    gErrorState.TerminateProgram(kExitCrcError);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(kExitCrcError), "");
  // The parent sees what the child left on disk. Only the open new file is gone, while the closed
  // new file and the input are intact.
  EXPECT_FALSE(Exists(created));
  EXPECT_EQ(ReadAll(opened), "input");
  EXPECT_EQ(ReadAll(finished), "done");
}

TEST_F(DiskFileTest, FailedReadSeekTellAndCloseAreFatal) {
  const auto fatal = ::testing::ExitedWithCode(kExitFatal);
  // A pipe whose writer is gone fails every read.
  const auto readBrokenPipe = [] {
    HANDLE readEnd, writeEnd;
    CreatePipe(&readEnd, &writeEnd, nullptr, 0);
    CloseHandle(writeEnd);
    DiskFile file;
    file.handle = readEnd;
    strcpy(file.name, "pipe");
    static char buffer[65536];
    file.Read(buffer, sizeof buffer);
  };
  EXPECT_EXIT(readBrokenPipe(), fatal, "");
  // A seek to a negative position is fatal, unlike the Seek on a file with nothing open, which
  // does nothing.
  EXPECT_EXIT(
      {
        DiskFile file;
        file.Create(Path("s.bin").c_str(), nullptr);
        file.Seek(-5, kSeekStart);
      },
      fatal, "");
  EXPECT_EXIT(
      {
        DiskFile file;
        file.Tell();
      },
      fatal, "");
  EXPECT_EXIT(
      {
        DiskFile file;
        file.Length();
      },
      fatal, "");
  // Even a guard placed on an unopened file ends the child with kExitFatal.
  EXPECT_EXIT(
      {
        DiskFile file;
        FilePositionGuard guard(&file);
      },
      fatal, "");
  EXPECT_EXIT(
      {
        static DiskFile file;
        file.handle = reinterpret_cast<void*>(0x1230);  // no such handle
        file.Close();
      },
      fatal, "");

  // With reports off the same failures only answer.
  DiskFile file;
  // With reports off, the failures give a result instead. Tell answers all ones, both kinds of
  // read answer -1, and closing the pipe's read end still succeeds.
  file.reportErrors = false;
  EXPECT_EQ(file.Tell(), ~uint64_t{0});
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  CloseHandle(writeEnd);
  file.handle = readEnd;
  char buffer[16];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), -1);
  EXPECT_EQ(file.ReadUnchecked(buffer, sizeof buffer), -1);
  EXPECT_TRUE(file.Close());
}

// The retry box answers through the hook: each call prints its text and its
// number, so the parent sees how often the box came.
int gBoxCalls;
// The file that ReopenForWriting closes and reopens for writing. It must be set before that hook
// is installed.
DiskFile* gFileToRepair;
// Answers Retry on the first box and Cancel on every later one. The parent's regex then checks for
// exactly that sequence on stderr.
int CancelSecondBox(const char* text, const char* caption, UINT style) {
  fprintf(stderr, "[box %d %s|%s|%x]", ++gBoxCalls, text, caption, style);
  return gBoxCalls == 1 ? IDRETRY : IDCANCEL;
}

TEST_F(DiskFileTest, FailedWriteOffersRetryThenEndsWithFive) {
  const std::string name = Path("readonly.bin");
  WriteAll(name, "x");
  // The hook is installed inside the child only, so the parent's hook stays null.
  EXPECT_EXIT(
      {
        gWriteRetryBoxHook = CancelSecondBox;
        DiskFile file;
        file.Open(name.c_str(), nullptr, false, false);  // not for writing: every write fails
        file.Write("data", 4);
      },
      ::testing::ExitedWithCode(kExitWriteError),
      "\\[box 1 Write error in the file .*readonly.bin. Probably the disk is full\\|Error\\|35\\]"
      "\\[box 2 ");
  EXPECT_EQ(ReadAll(name), "x");
}

// Retry after the user made room: here the hook reopens the file for writing.
int ReopenForWriting(const char*, const char*, UINT) {
  gBoxCalls++;
  // The name is copied first because Open stores the name it is given into file.name itself.
  std::string name = gFileToRepair->name;
  gFileToRepair->Close();
  gFileToRepair->Open(name.c_str(), nullptr, false, true);
  return IDRETRY;
}

TEST_F(DiskFileTest, RetryWritesAgainAndKeepsTheLastError) {
  const std::string name = Path("retry.bin");
  WriteAll(name, "");
  DiskFile file;
  ASSERT_TRUE(file.Open(name.c_str(), nullptr, false, false));
  gBoxCalls = 0;
  gFileToRepair = &file;
  gWriteRetryBoxHook = ReopenForWriting;
  SetLastError(ERROR_SUCCESS);
  file.Write("payload", 7);
  EXPECT_EQ(gBoxCalls, 1);
  file.Close();
  EXPECT_EQ(ReadAll(name), "payload");

  // The box keeps the write's own error for the caller's report.
  gWriteRetryBoxHook = [](const char*, const char*, UINT) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return IDCANCEL;
  };
  SetLastError(ERROR_DISK_FULL);
  EXPECT_FALSE(gErrorState.ConfirmWriteRetry("x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
}

// The system takes at most 1000 bytes a call here; the fourth call writes
// 300 bytes and then fails, as a write that runs out of room part-way does.
int gWriteCalls;
// Calls 1 to 3 write 1000 bytes each. Call 4 writes 300 bytes and reports failure, so 3300 bytes
// are on disk when the box appears. After Retry, the file must still hold each of the 10000 bytes
// exactly once.
int TakePartOfEachWrite(void* handle, const void* data, uint32_t count, uint32_t* written) {
  const bool failPartWay = ++gWriteCalls == 4;
  const DWORD take = failPartWay ? 300 : std::min<uint32_t>(count, 1000);
  DWORD done = 0;
  const BOOL ok = WriteFile(handle, data, take, &done, nullptr);
  *written = done;
  return failPartWay ? FALSE : ok;
}

TEST_F(DiskFileTest, ShortWritesGoOnAndRetryTakesBackAPartialWrite) {
  std::string data(10000, '\0');
  for (size_t i = 0; i < data.size(); i++)
    data[i] = static_cast<char>(i * 7 + i / 251);
  const std::string name = Path("short.bin");
  DiskFile file;
  ASSERT_TRUE(file.Create(name.c_str(), nullptr));
  gWriteCalls = 0;
  gBoxCalls = 0;
  gWriteFileHook = TakePartOfEachWrite;
  gWriteRetryBoxHook = [](const char*, const char*, UINT) {
    gBoxCalls++;
    return IDRETRY;
  };
  file.Write(data.data(), static_cast<int32_t>(data.size()));
  // Cleared at once, because SetUp does not reset this hook.
  gWriteFileHook = nullptr;
  EXPECT_EQ(gBoxCalls, 1);
  EXPECT_EQ(file.Tell(), data.size());
  file.Close();
  EXPECT_TRUE(ReadAll(name) == data) << "every byte once, in order";
}

}  // namespace
