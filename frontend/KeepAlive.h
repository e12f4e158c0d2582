// Keeping the windows alive while the installation runs inside STARTDLG's
// command handler: long work pumps one message at a time from here.
#pragma once

#include <stdint.h>

// Handles one queued message of the thread (a key for STARTDLG through the
// dialog manager, anything else translated and dispatched); returns at once
// when none is queued.
void PumpOneMessage();

// PumpOneMessage, at most once in kPumpIntervalMs: a look at the queue is a
// round trip to the window system, and the work calls this far more often
// than the windows need it.
void PumpWhenDue();

// Milliseconds of a steady clock. Not the tick count: under Wine that moves
// only when the window system's server is asked something, so a busy copy
// loop that asks it nothing would see no time pass.
uint32_t ReadClockMs();

// The reading of the module's own archive while STARTDLG is initialised,
// before the dialog is shown. With encrypted headers it can take long (a
// key derivation per header): from the keep-alive's quiet period on, the
// dialog is then shown with Install disabled, so that the user sees it
// working and can cancel. Not in silent mode 1, which shows no dialog.
class StartupScan {
public:
  StartupScan();
  ~StartupScan();
  StartupScan(const StartupScan&) = delete;
  StartupScan& operator=(const StartupScan&) = delete;
};
