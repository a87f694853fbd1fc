#include "search/platform.h"

#include <chrono>
#include <climits>
#include <system_error>

void WakeEvent::signal() {
  pending = true;
  cv.notify_one();
}

void WakeEvent::wait(Mutex& held) {
  std::unique_lock<std::mutex> guard(held.native, std::adopt_lock);
  cv.wait(guard, [this] { return pending; });
  pending = false;
  guard.release();
}

bool WakeEvent::wait_for(Mutex& held, int64_t milliseconds) {
  std::unique_lock<std::mutex> guard(held.native, std::adopt_lock);
  const bool signalled = cv.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return pending; });
  if (signalled) pending = false;
  guard.release();
  return signalled;
}

bool NativeThread::start(void (*entry)(void*), void* argument) {
  // std::thread reports a failed creation only by throwing; this is the one place where the engine
  // turns a library exception into a result, so that the caller can report it and exit cleanly.
  try {
    handle = std::thread(entry, argument);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void NativeThread::join() {
  if (handle.joinable()) handle.join();
}

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t monotonic_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int processor_count() {
  const unsigned n = std::thread::hardware_concurrency();
  if (n == 0) return 1;
  return n > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}
