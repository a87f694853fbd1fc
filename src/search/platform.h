// The thin operating-system layer: locks, auto-reset wake-up events, threads, the clock, the processor count,
// and the memory of the transposition table.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

// Tells the processor that this thread is spinning on a value another thread will change.
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  __asm__ __volatile__("yield");
#endif
}

// The unit in which processors keep caches coherent. Data that one thread changes often and others
// read is kept apart from other shared data by this, so that a write does not evict unrelated readers.
constexpr std::size_t CacheLineSize = 64;

// A mutual-exclusion lock; usable with std::lock_guard. A taker that finds it held spins a while
// before it blocks: the split-node and pool locks are held only to take a move, merge a result or book
// a thread, far shorter than a sleep and wake-up in the kernel, which would leave the taker idle.
class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  void lock() {
    for (int i = 0; i < SpinsBeforeBlocking; ++i) {
      if (native.try_lock()) return;
      cpu_relax();
    }
    native.lock();
  }
  void unlock() { native.unlock(); }

 private:
  friend class WakeEvent;
  // About 10 to 50 microseconds of pauses, depending on the processor.
  static constexpr int SpinsBeforeBlocking = 1000;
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

// A zero-filled block of `bytes`, aligned to 64 bytes or more, for the transposition table; null when
// the system cannot provide it. Only release_large_block, with the same size, gives it back.
void* allocate_large_block(size_t bytes);
void release_large_block(void* block, size_t bytes);
