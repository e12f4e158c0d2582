// The error state, its priority rules, the fatal exit and the reporters.
#include "platform/ErrorState.h"

#include "platform/Crc32.h"
#include "platform/OpenFileTable.h"
#include "platform/ProcessExit.h"
#include "platform/UiCallbacks.h"
#include "resources/MessageIds.h"

ErrorState gErrorState;

void ErrorState::Reset() {
  exitCode = kExitSuccess;
  exitOnBreak = true;
}

// Worked cases: recorded 1 then 2 gives 2; recorded 3 then 2 keeps 3; recorded 1 then 255 keeps 1;
// recorded 255 then 5 gives 5, because codes outside the three listed cases reach default and
// overwrite whatever was recorded.
void ErrorState::SetExitCode(int code) {
  switch (code) {
    case kExitWarning:
    case kExitUserBreak:
      if (exitCode == kExitSuccess)
        exitCode = code;
      break;
    case kExitFatal:
      if (exitCode == kExitSuccess || exitCode == kExitWarning)
        exitCode = code;
      break;
    default:
      exitCode = code;
      break;
  }
}

void ErrorState::TerminateProgram(int code) {
  // A break while exitOnBreak is clear returns before SetExitCode runs, so the recorded code stays
  // exactly as it was.
  if (code == kExitUserBreak && !exitOnBreak)
    return;
  EndProgram(code);
}

void ErrorState::Exit(int code) { TerminateProgram(code); }

// The process ends with the code given here even where the priority rules
// keep another one recorded: a fatal 2 after a recorded 3 still exits with 2.
void ErrorState::EndProgram(int code) {
  // The code is recorded first, then open files are closed before the front end is put in its
  // Close state, and EndProcess is the last step.
  SetExitCode(code);
  CloseAllFiles();
  EnterCloseState();
  EndProcess(static_cast<uint32_t>(code));
}

void ErrorState::AlertUser() {}

namespace {

// Every reporter funnels here: the message id is turned into text, the line carries the archive
// name only when one is given (the plain variants pass null), and the AlertUser hook follows each
// line.
void Report(const char* archiveName, int messageId, const char* fileName) {
  ReportError(archiveName, LoadText(messageId), fileName);
  gErrorState.AlertUser();
}

}  // namespace

void ErrorState::ReportOpenError(const char* fileName) {
  Report(nullptr, kTextCannotOpen, fileName);
}

void ErrorState::ReportOpenErrorIn(const char* archiveName, const char* fileName) {
  Report(archiveName, kTextCannotOpen, fileName);
}

void ErrorState::ReportCreateError(const char* fileName) {
  Report(nullptr, kTextCannotCreate, fileName);
}

void ErrorState::ReportCreateErrorIn(const char* archiveName, const char* fileName) {
  Report(archiveName, kTextCannotCreate, fileName);
}

void ErrorState::ReportReadError(const char* archiveName, const char* fileName) {
  Report(archiveName, kTextReadError, fileName);
}

void ErrorState::ReportWriteError(const char* archiveName, const char* fileName) {
  Report(archiveName, kTextWriteError, fileName);
}

void ErrorState::FailReadError(const char* fileName) {
  // The recorded code goes through SetExitCode, so an earlier 3 stays recorded while the process
  // still ends with 2.
  ReportReadError(nullptr, fileName);
  EndProgram(kExitFatal);
}

void ErrorState::FailWriteError(const char* archiveName, const char* fileName) {
  ReportWriteError(archiveName, fileName);
  EndProgram(kExitWriteError);
}

void ErrorState::FailCloseError(const char* fileName) {
  Report(nullptr, kTextCloseError, fileName);
  EndProgram(kExitFatal);
}

// The seek-error id has no text, so the report shows nothing.
void ErrorState::FailSeekError(const char* fileName) {
  Report(nullptr, kTextSeekError, fileName);
  EndProgram(kExitFatal);
}

void ErrorState::FailOutOfMemory() {
  // Logged through LogOutOfMemory rather than Report, so no file name is shown and AlertUser is
  // not called.
  LogOutOfMemory();
  EndProgram(kExitNoMemory);
}

void LogOutOfMemory() { LogError(LoadText(kTextOutOfMemory)); }

void InitProcessState() {
  // The CRC table is built before the reset, and the reset drops any code an earlier pass left
  // behind.
  BuildCrcTable();
  gErrorState.Reset();
}
