// The operating-system layer's wake-up event keeps a signal that no one waited for, exactly once; its
// large blocks come zeroed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "search/platform.h"

namespace {

struct Handoff {
  Mutex lock;
  WakeEvent event;
  bool ready = false;
};

void signal_ready(void* argument) {
  Handoff& h = *static_cast<Handoff*>(argument);
  h.lock.lock();
  h.ready = true;
  h.event.signal();
  h.lock.unlock();
}

}  // namespace

TEST(Platform, WakeEventResetsAfterOneWait) {
  Mutex lock;
  WakeEvent event;
  lock.lock();
  event.signal();                         // no waiter yet: stays pending
  EXPECT_TRUE(event.wait_for(lock, 0));   // consumed at once
  EXPECT_FALSE(event.wait_for(lock, 1));  // and gone
  lock.unlock();
}

TEST(Platform, ThreadsRunAndSignalAcross) {
  Handoff h;
  NativeThread thread;
  h.lock.lock();
  ASSERT_TRUE(thread.start(signal_ready, &h));
  while (!h.ready) h.event.wait(h.lock);  // the waiter re-tests its condition under the lock
  h.lock.unlock();
  thread.join();
  thread.join();  // joining again, or a thread never started, does nothing
  EXPECT_TRUE(h.ready);
  EXPECT_GE(processor_count(), 1);
  EXPECT_GT(now_ms(), int64_t{1'500'000'000'000});  // wall-clock milliseconds since the epoch
}

TEST(Platform, LargeBlocksComeZeroFilledAndAligned) {
  const size_t bytes = size_t{3} << 20;  // not a whole number of huge pages
  auto* block = static_cast<unsigned char*>(allocate_large_block(bytes));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
  EXPECT_TRUE(std::all_of(block, block + bytes, [](unsigned char b) { return b == 0; }));
  std::memset(block, 0xA5, bytes);  // every byte is the caller's
  release_large_block(block, bytes);
  release_large_block(nullptr, 0);
  EXPECT_EQ(allocate_large_block(SIZE_MAX), nullptr);  // more than any system holds
}
