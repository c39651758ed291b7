// Counts the open() calls of this test process, so that tests can show that
// the simulated backend never reaches /dev.
#ifndef OPEN_SPY_H
#define OPEN_SPY_H

int open_spy_total();
int open_spy_dev();
const char* open_spy_last_dev_path();

#endif
