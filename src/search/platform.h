// The thin operating-system layer: locks, auto-reset wake-up events, threads, the clock, the processor count.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// A mutual-exclusion lock; usable with std::lock_guard.
class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  void lock() { native.lock(); }
  void unlock() { native.unlock(); }

 private:
  friend class WakeEvent;
  std::mutex native;
};

// An auto-reset wake-up event: a signal with no waiter stays pending, and the next wait consumes it
// and returns at once. The pending state is guarded by the lock that the waiters pass to `wait`, so
// `signal` must be called with that lock held (every signal is sent under the waiter's lock).
class WakeEvent {
 public:
  WakeEvent() = default;
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;
  void signal();
  // Called with `held` taken; releases it while waiting and holds it again on return.
  void wait(Mutex& held);
  // As wait, for at most `milliseconds`; false when the time ran out without a signal.
  bool wait_for(Mutex& held, int64_t milliseconds);

 private:
  std::condition_variable cv;
  bool pending = false;
};

// One operating-system thread running an entry routine with one argument.
class NativeThread {
 public:
  NativeThread() = default;
  NativeThread(const NativeThread&) = delete;
  NativeThread& operator=(const NativeThread&) = delete;
  ~NativeThread() { join(); }
  // False when the system cannot create the thread.
  bool start(void (*entry)(void*), void* argument);
  // Waits until the thread has ended; nothing when none was started.
  void join();

 private:
  std::thread handle;
};

// Wall-clock milliseconds since the system's epoch: for seeds, never for elapsed times.
int64_t now_ms();
// Milliseconds on a clock that never goes back: differences of two readings are elapsed times.
int64_t monotonic_ms();
// Processors online, never below 1 (the system may fail to tell).
int processor_count();
