// The table and the history are written and read by several threads at once without a lock; under
// ThreadSanitizer this shows that every such access is atomic. Torn entries are allowed, so only what
// a single field guarantees is checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "search/ordering.h"
#include "search/tt.h"

TEST(SharedTables, ThreadsStoreProbeAndUpdateConcurrently) {
  HashTable table;
  ASSERT_TRUE(table.resize(4));
  HistoryTable history{};
  constexpr int Threads = 4, Rounds = 20000;

  auto work = [&](int id) {
    uint32_t seed = 0x9E3779B9u * (id + 1);
    for (int i = 0; i < Rounds; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // Few clusters and few keys, so that the threads keep meeting in the same slots.
      const HashKey key = (HashKey(1 + (seed >> 28)) << 32) | ((seed >> 8) & 7);
      table.put(key, static_cast<int>(seed % 2001) - 1000, static_cast<Bound>(seed & 3), static_cast<int>(seed % 40),
                static_cast<Move>(seed & 0xFFFF), 0, 0);
      HashEntry copy;
      if (HashEntry* slot = table.probe(key, copy)) {
        EXPECT_EQ(copy.key32, static_cast<uint32_t>(key >> 32));
        EXPECT_LE(copy.bound, BoundExact);
        if (i % 8 == 0) table.refresh(slot);
      }
      const Piece pc = static_cast<Piece>(seed % 16);
      const Square to = static_cast<Square>((seed >> 4) % 4);
      history.update(pc, to, (seed & 64) ? 300 : -300);
      history.update_gain(pc, to, static_cast<int>(seed % 100));
      EXPECT_LT(std::abs(history.value(pc, to)), HistoryMax);
      (void)history.gain(pc, to);
    }
  };
  std::vector<std::thread> threads;
  for (int id = 0; id < Threads; ++id) threads.emplace_back(work, id);
  for (std::thread& t : threads) t.join();
}
