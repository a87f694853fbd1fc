// The table's sizing and clearing, the "Hash" handler's recovery from a failed allocation, probing,
// the replacement rule and the mate-score conversions.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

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

namespace {

// Keys of one cluster: the same low half, the given upper half.
HashKey cluster_key(uint32_t upper) { return (HashKey(upper) << 32) | 0x2468u; }

// A table of 4 MB whose cluster for cluster_key holds entries written directly, field by field.
struct ClusterFixture {
  ClusterFixture() { EXPECT_TRUE(table.resize(4)); }
  HashEntry* slots() { return table.first_entry(cluster_key(1)); }
  void set(int slot, uint32_t upper, uint8_t generation, Bound bound, int depth, Move move = NoMove) {
    slots()[slot] = HashEntry{upper, static_cast<uint16_t>(move), static_cast<uint8_t>(bound), generation, 0,
                              static_cast<int16_t>(depth), 0, 0};
  }
  // The slot the probe finds the key in, or -1.
  int slot_of(uint32_t upper) {
    HashEntry copy;
    const HashEntry* found = table.probe(cluster_key(upper), copy);
    return found ? static_cast<int>(found - slots()) : -1;
  }
  HashTable table;
};

}  // namespace

TEST(HashTable, ProbeReturnsTheSlotAndACopyOfIt) {
  ClusterFixture f;
  HashEntry copy{};
  EXPECT_EQ(f.table.probe(cluster_key(5), copy), nullptr);
  f.table.generation = 3;
  f.table.put(cluster_key(5), -120, BoundLower, 14, 0x0ABC, 35, -7);
  HashEntry* slot = f.table.probe(cluster_key(5), copy);
  ASSERT_EQ(slot, &f.slots()[0]);
  EXPECT_EQ(copy.key32, 5u);
  EXPECT_EQ(copy.move, 0x0ABC);
  EXPECT_EQ(copy.bound, BoundLower);
  EXPECT_EQ(copy.generation, 3);
  EXPECT_EQ(copy.value, -120);
  EXPECT_EQ(copy.depth, 14);
  EXPECT_EQ(copy.static_eval, 35);
  EXPECT_EQ(copy.eval_margin, -7);
  slot->move = 0x0DEF;  // what another thread may do after the probe
  EXPECT_EQ(copy.move, 0x0ABC);

  f.table.new_generation();
  f.table.refresh(slot);
  EXPECT_EQ(slot->generation, 4);
  f.table.generation = 255;
  f.table.new_generation();
  EXPECT_EQ(f.table.generation, 0);  // wraps

  // A key whose upper half is 0 looks like the first empty slot.
  EXPECT_EQ(f.table.probe(cluster_key(0), copy), &f.slots()[1]);
}

TEST(HashTable, FirstEmptyOrMatchingSlotWinsBeforeAnyScoring) {
  ClusterFixture f;
  for (uint32_t k = 1; k <= 4; ++k) f.table.put(cluster_key(k), 0, BoundExact, 100, NoMove, 0, 0);
  for (uint32_t k = 1; k <= 4; ++k) EXPECT_EQ(f.slot_of(k), static_cast<int>(k) - 1);  // filled in order

  // A present key is overwritten in place, whatever depth and bound it held: a quiescence store over a
  // deep exact entry.
  f.table.put(cluster_key(3), 50, BoundUpper, -2, NoMove, 0, 0);
  EXPECT_EQ(f.slot_of(3), 2);
  EXPECT_EQ(f.slots()[2].depth, -2);
  EXPECT_EQ(f.slots()[2].bound, BoundUpper);

  // An empty slot ahead of the key's own slot takes the store: the scan stops at the first of either.
  f.set(1, 0, 0, BoundNone, 0);
  f.table.put(cluster_key(3), 60, BoundLower, 8, NoMove, 0, 0);
  EXPECT_EQ(f.slot_of(3), 1);
  EXPECT_EQ(f.slots()[2].value, 50);  // the older copy is left behind it
}

TEST(HashTable, StoreWithoutAMoveKeepsTheMoveOnlyOfItsOwnSlot) {
  ClusterFixture f;
  f.table.put(cluster_key(1), 10, BoundLower, 6, 0x1234, 20, 3);
  f.table.put(cluster_key(1), 30002, BoundNone, DepthNone, NoMove, 25, 4);
  EXPECT_EQ(f.slots()[0].move, 0x1234);  // an evaluation-only store keeps the known move
  EXPECT_EQ(f.slots()[0].value, 30002);
  EXPECT_EQ(f.slots()[0].bound, BoundNone);
  EXPECT_EQ(f.slots()[0].depth, DepthNone);
  EXPECT_EQ(f.slots()[0].static_eval, 25);
  f.table.put(cluster_key(1), 10, BoundLower, 6, 0x0777, 20, 3);
  EXPECT_EQ(f.slots()[0].move, 0x0777);  // a new move replaces it

  // A store that replaces another position's entry writes its NoMove.
  for (int s = 0; s < 4; ++s) f.set(s, 10 + s, 0, BoundLower, 20 - s, 0x0555);
  f.table.generation = 1;
  f.table.put(cluster_key(99), 0, BoundUpper, 2, NoMove, 0, 0);
  const int replaced = f.slot_of(99);
  ASSERT_GE(replaced, 0);
  EXPECT_EQ(f.slots()[replaced].move, NoMove);
}

TEST(HashTable, ReplacementRule) {
  // Slots 0 and 1 are compared; slots 2 and 3 are current and deepest, so they are never chosen.
  struct Slot {
    bool current;
    Bound bound;
    int depth;
  };
  struct Case {
    Slot choice, candidate;
    int replaced;
  } cases[] = {
      {{true, BoundLower, 10}, {false, BoundLower, 20}, 1},   // an older candidate goes first: c = 2
      {{true, BoundLower, 8}, {true, BoundUpper, 4}, 1},      // both current, the shallower goes: c = 1
      {{true, BoundLower, 8}, {true, BoundUpper, 8}, 0},      // both current, equal depth: c = 0 keeps slot 0
      {{false, BoundLower, 8}, {true, BoundLower, 4}, 0},     // a current candidate is kept: c = -1
      {{false, BoundLower, 8}, {false, BoundExact, 4}, 0},    // an exact candidate is kept: c = -1
      {{false, BoundLower, 4}, {false, BoundExact, 8}, 0},    // c = -2
      {{false, BoundExact, 8}, {false, BoundLower, 4}, 1},    // the choice's exact bound does not count
      {{false, BoundLower, 8}, {false, BoundLower, 8}, 0},    // a tie keeps the earlier slot
      {{false, BoundLower, 8}, {false, BoundLower, 7}, 1},    // the shallower of two old ones goes
  };
  for (const Case& c : cases) {
    ClusterFixture f;
    f.table.generation = 5;
    f.set(0, 10, c.choice.current ? 5 : 4, c.choice.bound, c.choice.depth);
    f.set(1, 11, c.candidate.current ? 5 : 4, c.candidate.bound, c.candidate.depth);
    f.set(2, 12, 5, BoundLower, 100);
    f.set(3, 13, 5, BoundLower, 100);
    f.table.put(cluster_key(20), 0, BoundLower, 1, NoMove, 0, 0);
    EXPECT_EQ(f.slot_of(20), c.replaced) << c.choice.depth << " " << c.candidate.depth;
  }
}

TEST(HashTable, ReplacementOverAFullClusterOfMixedGenerations) {
  struct Slot {
    uint8_t generation;
    Bound bound;
    int depth;
  };
  struct Case {
    Slot slots[4];
    int replaced;
  } cases[] = {
      // Old exact entries are protected only as candidates: once slot 1 is the choice, nothing beats it.
      {{{7, BoundLower, 2}, {6, BoundExact, 1}, {6, BoundLower, 30}, {6, BoundLower, 5}}, 1},
      {{{6, BoundLower, 20}, {7, BoundLower, 2}, {6, BoundLower, 10}, {6, BoundExact, 4}}, 2},
      // All current: the shallowest goes.
      {{{7, BoundExact, 9}, {7, BoundLower, 6}, {7, BoundUpper, 3}, {7, BoundExact, 1}}, 3},
      // Only slot 0 is old: it goes although it is the deepest.
      {{{6, BoundLower, 40}, {7, BoundLower, 1}, {7, BoundLower, 2}, {7, BoundLower, 3}}, 0},
  };
  for (const Case& c : cases) {
    ClusterFixture f;
    f.table.generation = 7;
    for (int s = 0; s < 4; ++s) f.set(s, 10 + s, c.slots[s].generation, c.slots[s].bound, c.slots[s].depth);
    f.table.put(cluster_key(20), 0, BoundLower, 1, NoMove, 0, 0);
    EXPECT_EQ(f.slot_of(20), c.replaced) << c.replaced;
  }

  // Entries written 256 searches ago carry the current generation again and are protected like current
  // ones: the same cluster as the last case, reached by advancing the generation all the way round.
  ClusterFixture f;
  f.table.generation = 7;
  for (int s = 0; s < 4; ++s) f.set(s, 10 + s, s == 0 ? 6 : 7, BoundLower, s == 0 ? 40 : s);
  for (int i = 0; i < 256; ++i) f.table.new_generation();
  f.table.put(cluster_key(20), 0, BoundLower, 1, NoMove, 0, 0);
  EXPECT_EQ(f.slot_of(20), 0);
}

TEST(HashTable, MateScoresCountFromTheStoredPosition) {
  EXPECT_EQ(value_to_table(29950, 7), 29957);
  EXPECT_EQ(value_from_table(29957, 7), 29950);
  EXPECT_EQ(value_to_table(-29950, 7), -29957);
  EXPECT_EQ(value_from_table(-29957, 7), -29950);
  for (Value v : {29899, -29899, 0, 15000, -15000}) {
    EXPECT_EQ(value_to_table(v, 7), v);
    EXPECT_EQ(value_from_table(v, 7), v);
  }
  EXPECT_EQ(value_to_table(29900, 3), 29903);  // the band is inclusive
  EXPECT_EQ(value_to_table(-29900, 3), -29903);
  EXPECT_EQ(value_from_table(ValueNone, 4), ValueNone - 4);  // no exception for the evaluation-only value

  // Mate in 5 plies from a position met at ply 3 (mate at root ply 8), read back at ply 9: mate at 14.
  ClusterFixture f;
  f.table.put(cluster_key(1), value_to_table(ValueMate - 8, 3), BoundExact, 10, NoMove, 0, 0);
  f.table.put(cluster_key(2), value_to_table(-ValueMate + 8, 3), BoundExact, 10, NoMove, 0, 0);
  HashEntry copy{};
  ASSERT_NE(f.table.probe(cluster_key(1), copy), nullptr);
  EXPECT_EQ(value_from_table(copy.value, 9), ValueMate - 14);
  ASSERT_NE(f.table.probe(cluster_key(2), copy), nullptr);
  EXPECT_EQ(value_from_table(copy.value, 9), -ValueMate + 14);
}
