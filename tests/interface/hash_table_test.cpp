// The table's sizing and clearing, and the "Hash" handler's recovery from a failed allocation.
#include <gtest/gtest.h>

#include <climits>

#include "interface/options.h"
#include "search/tt.h"

TEST(HashTable, SizesToPowersOfTwoWithinTheMegabytes) {
  const std::vector<std::pair<int, uint64_t>> cases = {
      {4, 1u << 16}, {32, 1u << 19}, {63, 1u << 19}, {64, 1u << 20}, {100, 1u << 20}, {8192, 1u << 27}};
  for (const auto& [megabytes, clusters] : cases) EXPECT_EQ(cluster_count_for(megabytes), clusters) << megabytes;

  HashTable table;
  ASSERT_TRUE(table.resize(4));
  EXPECT_EQ(table.cluster_count, 1u << 16);
  HashEntry* slot = table.first_entry(0x12345678'0000ABCDull);
  EXPECT_EQ(slot, &table.clusters[0xABCD].entries[0]);  // the low half picks the cluster
  EXPECT_EQ(slot->key32, 0u);
  slot->key32 = 7;
  slot->generation = 3;

  ASSERT_TRUE(table.resize(7));  // the same cluster count keeps the contents
  EXPECT_EQ(table.first_entry(0xABCD)->key32, 7u);
  table.generation = 9;
  table.erase_all();
  EXPECT_EQ(table.first_entry(0xABCD)->key32, 0u);
  EXPECT_EQ(table.first_entry(0xABCD)->generation, 0u);
  EXPECT_EQ(table.generation, 9);  // clearing keeps the generation

  table.first_entry(0xABCD)->key32 = 7;
  ASSERT_TRUE(table.resize(8));  // a new size gives a new, empty table
  EXPECT_EQ(table.cluster_count, 1u << 17);
  EXPECT_EQ(table.first_entry(0xABCD)->key32, 0u);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Sanitizer allocators report a request of this size instead of returning null, so these builds skip it.
TEST(HashTable, FailedRuntimeResizeKeepsTableAndValue) {
  ASSERT_TRUE(TranspositionTable.resize(4));
  EngineOption hash = spin_option(32, 4, INT_MAX, on_hash_size_change);
  hash.assign("8");
  ASSERT_EQ(TranspositionTable.cluster_count, 1u << 17);
  // Two petabytes: more than any address space can hold.
  hash.assign(std::to_string(INT_MAX));
  EXPECT_EQ(hash.current_text, "8");
  EXPECT_EQ(TranspositionTable.cluster_count, 1u << 17);
  EXPECT_NE(TranspositionTable.clusters, nullptr);
}
#endif
