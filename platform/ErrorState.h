// The process-wide error state: the exit code the process ends with, the
// priority rules by which a new code replaces the recorded one, the fatal
// exit, and the reporters that the file object, the archive reader, the
// decoders' allocators and the extraction call when something goes wrong.
// Failures travel through return values and this state, never exceptions.
#pragma once

#include <stdint.h>

enum ExitCode {
  kExitSuccess = 0,
  kExitWarning = 1,
  kExitFatal = 2,
  kExitCrcError = 3,
  kExitWriteError = 5,
  kExitOpenError = 6,
  kExitNoMemory = 8,
  kExitCreateError = 9,
  kExitUserBreak = 255,
};

// Plain data: the one instance starts zeroed (code 0, exit on break clear)
// without any constructor running.
struct ErrorState {
  int32_t exitCode;
  // While set, a user break given to TerminateProgram ends the process;
  // while clear, such a call returns and does nothing.
  bool exitOnBreak;

  // Code 0, exit on a user break enabled.
  void Reset();
  // Records code by its priority: 1 and 255 replace only 0; 2 replaces 0
  // and 1; every other code always replaces the recorded one.
  void SetExitCode(int code);
  // The fatal exit: records the code, closes every open file (deleting the
  // unfinished new ones), lets the front end show its Close state and ends
  // the process with code itself. Returns only for 255 while exitOnBreak is
  // clear.
  void TerminateProgram(int code);
  // The same operation under the name the archive reader and the front end use.
  void Exit(int code);

  // Reporters: one error line with the file name, then AlertUser. They
  // record no exit code; their callers do where they want one.
  void ReportOpenError(const char* fileName);
  void ReportOpenErrorIn(const char* archiveName, const char* fileName);
  void ReportCreateError(const char* fileName);
  void ReportCreateErrorIn(const char* archiveName, const char* fileName);
  void ReportReadError(const char* archiveName, const char* fileName);
  void ReportWriteError(const char* archiveName, const char* fileName);

  // Fatal reporters: report, then end the process with their code.
  [[noreturn]] void FailReadError(const char* fileName);                            // 2
  [[noreturn]] void FailWriteError(const char* archiveName, const char* fileName);  // 5
  [[noreturn]] void FailCloseError(const char* fileName);                           // 2
  [[noreturn]] void FailSeekError(const char* fileName);  // 2, shows nothing
  [[noreturn]] void FailOutOfMemory();                    // 8

  // The write-error box (Retry / Cancel) after a failed write; true for
  // Retry. Windows only: the file object that calls it is.
  bool ConfirmWriteRetry(const char* fileName);

  // Called after every report; a hook that does nothing.
  void AlertUser();

private:
  [[noreturn]] void EndProgram(int code);
};

extern ErrorState gErrorState;

// Logs "Not enough memory" as an error line, also while a cancel is pending.
void LogOutOfMemory();

// The start of each archive pass: builds the CRC-32 table, then resets
// gErrorState, dropping every code recorded before.
void InitProcessState();
