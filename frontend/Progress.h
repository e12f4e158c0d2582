// The progress bar of STARTDLG (control 104, range 0 to 100).
#pragma once

#include <stdint.h>

// done as a percentage of total, from 0 to 100 (0 for a total of 0, 100
// for done beyond total).
int ComputePercent(uint64_t done, uint64_t total);

// Sets the bar to current as a percentage of total.
void UpdateProgressBar(uint64_t total, uint64_t current);
