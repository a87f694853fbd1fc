#include "search/platform.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <new>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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

#if defined(__linux__)

namespace {

constexpr size_t HugePageBytes = size_t{2} << 20;

// Whole huge pages: the part of the mapping after the block then starts on a page boundary too.
size_t mapped_length(size_t bytes) { return (bytes + HugePageBytes - 1) & ~(HugePageBytes - 1); }

}  // namespace

// Straight from the kernel, the pages come zeroed, so that nothing touches them before the search does.
// On a 2 MiB boundary and with the advice, the kernel backs the block with huge pages, which spare the
// table's random probes most of their address-translation misses; without them it still works.
void* allocate_large_block(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * HugePageBytes) return nullptr;
  const size_t length = mapped_length(bytes);
  const size_t reserved = length + HugePageBytes;  // room to move the start to a boundary
  void* region = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(region), end = start + reserved;
  const uintptr_t aligned = (start + HugePageBytes - 1) & ~uintptr_t{HugePageBytes - 1};
  // Give back what lies before and after the aligned block.
  if (aligned > start) munmap(region, aligned - start);
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
#if defined(MADV_HUGEPAGE)
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(aligned);
}

void release_large_block(void* block, size_t bytes) {
  if (block) munmap(block, mapped_length(bytes));
}

#else

// Elsewhere the general allocator: huge pages on Windows need a privilege that the program must not
// depend on.
void* allocate_large_block(size_t bytes) {
  void* block = ::operator new(bytes, std::align_val_t{64}, std::nothrow);
  if (block) std::memset(block, 0, bytes);
  return block;
}

void release_large_block(void* block, size_t bytes) {
  (void)bytes;
  if (block) ::operator delete(block, std::align_val_t{64});
}

#endif
