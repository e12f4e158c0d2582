// Keeping the windows alive while the installation runs inside STARTDLG's
// command handler: long work pumps one message at a time from here.
#pragma once

#include <stdint.h>

// Handles one queued message of the thread (translated and dispatched,
// without dialog-keyboard processing); returns at once when none is queued.
void PumpOneMessage();

// The tick count in milliseconds.
uint32_t ReadTickCount();
