// The operating-system layer's wake-up event keeps a signal that no one waited for, exactly once.
#include <gtest/gtest.h>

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
