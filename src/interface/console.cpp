/*
 * Pairs standard output with a lock that the caller must release, and flushes explicitly before
 * _Exit, which runs no normal cleanup.
 */
#include "interface/console.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

Mutex ConsoleLock;

std::ostream& lock_console_output() {
  ConsoleLock.lock();
  return std::cout;
}

std::ostream& unlock_console_output(std::ostream& stream) {
  ConsoleLock.unlock();
  return stream;
}

int64_t current_time_ms() { return now_ms(); }

void exit_after_fatal_error() {
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(1);
}
