// Whole-line access to standard output for every thread, the millisecond clock and the fatal exit.
#pragma once

#include <cstdint>
#include <ostream>

#include "search/platform.h"

// The process-wide lock for whole lines on standard output. A global built before the entry runs, so
// it exists before any thread and outlives every function-local static that may still write at exit.
extern Mutex ConsoleLock;

// Takes ConsoleLock and returns standard output.
std::ostream& lock_console_output();
// Releases ConsoleLock and returns the stream passed in.
std::ostream& unlock_console_output(std::ostream& stream);

// Wall-clock milliseconds since the epoch.
int64_t current_time_ms();

// Ends the process with status 1 after a fatal message, without running global destructors: other
// threads may still be running and using them.
[[noreturn]] void exit_after_fatal_error();
