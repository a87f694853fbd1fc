// The transposition table shared by every search thread: clusters of four 16-byte entries.
#pragma once

#include <bit>
#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "search/relaxed.h"

struct EngineOption;

// What a stored value is known to be: an upper bound, a lower bound, both (exact) or nothing.
using Bound = int;
constexpr Bound BoundNone = 0;
constexpr Bound BoundUpper = 1;
constexpr Bound BoundLower = 2;
constexpr Bound BoundExact = 3;

// The depth of entries written without a search: evaluations, stand-pat bounds, re-inserted lines.
constexpr Depth DepthNone = -254;

// One slot. Every search thread reads and writes slots without a lock, through relaxed atomic accesses
// (of fields, or of whole words when a probe copies a slot): a reader may see fields of two different
// stores, which the users accept (a move is validated before it is played, a wrong value costs only
// search quality). Aligned to 8 so that a probe may read it as 64-bit words.
struct alignas(8) HashEntry {
  uint32_t key32;  // upper half of the key; 0 marks an empty slot
  uint16_t move;
  uint8_t bound;
  uint8_t generation;
  int16_t value;  // already converted by value_to_table
  int16_t depth;  // half plies
  int16_t static_eval;
  int16_t eval_margin;
};

// Four entries of one index: one 64-byte block.
struct HashCluster {
  HashEntry entries[4];
};

static_assert(sizeof(HashEntry) == 16 && sizeof(HashCluster) == HashClusterBytes);

// A probe copies a slot as whole machine words: one relaxed load per word costs less than one per
// field, and a copy may mix two stores either way. (A store stays field by field: packing the fields
// into words costs more than the stores it saves.)
inline HashEntry load_entry(const HashEntry& slot) {
  using Word = uintptr_t;
  struct Words {
    Word word[sizeof(HashEntry) / sizeof(Word)];
  };
  static_assert(sizeof(Words) == sizeof(HashEntry) && alignof(HashEntry) >= alignof(Word));
  const Word* words = reinterpret_cast<const Word*>(&slot);
  Words copy;
  for (Word& w : copy.word) w = load_relaxed(*words++);
  return std::bit_cast<HashEntry>(copy);
}

// The cluster count and array come from ClusterArray, which make_move reads for its prefetch.
struct HashTable : ClusterArray {
  uint8_t generation = 0;

  HashTable() = default;
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;
  ~HashTable();

  // The first slot of the key's cluster.
  HashEntry* first_entry(HashKey key) const {
    return &clusters[index_of(key)].entries[0];
  }
  // The first slot of the key's cluster whose key32 is the key's upper half, copied into `found`;
  // null when there is none. Only key32 is compared. The copy is what the caller uses: the slot may
  // be rewritten by another thread at any time, so the key is compared on the copy itself. Inline, as
  // every node probes.
  HashEntry* probe(HashKey key, HashEntry& found) const {
    HashEntry* const slots = first_entry(key);
    const uint32_t key32 = static_cast<uint32_t>(key >> 32);
    for (int i = 0; i < 4; ++i) {
      const HashEntry copy = load_entry(slots[i]);
      if (copy.key32 != key32) continue;
      found = copy;
      return &slots[i];
    }
    return nullptr;
  }
  // Stores one entry by the replacement rule; `value` is already converted where it is a search result.
  // Inline, as nearly every node stores.
  void put(HashKey key, Value value, Bound bound, Depth depth, Move move, Value static_eval, Value eval_margin);
  // The slot that a store for a key that is not in its cluster overwrites.
  HashEntry* replacement_slot(HashEntry* slots) const;
  // Marks the slot as written in the current generation.
  void refresh(HashEntry* slot) const { store_relaxed(slot->generation, generation); }
  // Once at every search start, before any thread searches.
  void new_generation() { generation = static_cast<uint8_t>(generation + 1); }
  // Sizes the table to the largest power-of-two cluster count within the megabytes. The new array is
  // allocated before the old one is released: on failure the table stays as it was and false is
  // returned. An unchanged count keeps the table and its contents.
  bool resize(int megabytes);
  // Empties every slot; the generation stays.
  void erase_all();
};

extern HashTable TranspositionTable;

// Older generations go before the current one, a candidate of the current generation or with an exact
// bound is kept, and a shallower entry goes before a deeper one; ties keep the earlier slot.
inline HashEntry* HashTable::replacement_slot(HashEntry* slots) const {
  // The choice's generation and depth are read once, when it becomes the choice.
  HashEntry* choice = &slots[0];
  bool choice_current = load_relaxed(choice->generation) == generation;
  int16_t choice_depth = load_relaxed(choice->depth);
  for (HashEntry* candidate = slots + 1; candidate != slots + 4; ++candidate) {
    const bool candidate_current = load_relaxed(candidate->generation) == generation;
    const bool candidate_kept = candidate_current || load_relaxed(candidate->bound) == BoundExact;
    const int16_t candidate_depth = load_relaxed(candidate->depth);
    if (2 * choice_current - 2 * candidate_kept + (candidate_depth < choice_depth) > 0) {
      choice = candidate;
      choice_current = candidate_current;
      choice_depth = candidate_depth;
    }
  }
  return choice;
}

inline void HashTable::put(HashKey key, Value value, Bound bound, Depth depth, Move move, Value static_eval,
                           Value eval_margin) {
  HashEntry* const slots = first_entry(key);
  const uint32_t key32 = static_cast<uint32_t>(key >> 32);
  HashEntry* target = nullptr;
  for (HashEntry* slot = slots; slot != slots + 4; ++slot) {
    const uint32_t held = load_relaxed(slot->key32);
    if (held == 0 || held == key32) {
      target = slot;
      break;
    }
  }
  // A store without a move keeps the one known for its own slot, not that of another position's.
  const bool keep_move = target && move == NoMove;
  if (!target) target = replacement_slot(slots);

  store_relaxed(target->key32, key32);
  if (!keep_move) store_relaxed(target->move, static_cast<uint16_t>(move));
  store_relaxed(target->bound, static_cast<uint8_t>(bound));
  store_relaxed(target->generation, generation);
  store_relaxed(target->value, static_cast<int16_t>(value));
  store_relaxed(target->depth, static_cast<int16_t>(depth));
  store_relaxed(target->static_eval, static_cast<int16_t>(static_eval));
  store_relaxed(target->eval_margin, static_cast<int16_t>(eval_margin));
}

// Mate scores count from the root in the search and from the stored position in the table.
constexpr Value value_to_table(Value v, int ply) {
  return v >= ValueMateThreshold ? v + ply : v <= -ValueMateThreshold ? v - ply : v;
}
constexpr Value value_from_table(Value v, int ply) {
  return v >= ValueMateThreshold ? v - ply : v <= -ValueMateThreshold ? v + ply : v;
}

// The cluster count that `megabytes` gives: the largest power of two not above MB * 2^20 / 64.
uint64_t cluster_count_for(int megabytes);

// The fatal start-up failure: one line on standard error, then status 1.
[[noreturn]] void report_hash_allocation_failure(int megabytes);

// Change handlers of "Hash" and "Clear Hash". A "Hash" size that cannot be allocated at run time
// keeps the old table and the option's previous value, and says so on standard error.
void on_hash_size_change(EngineOption& option);
void on_clear_hash(EngineOption& option);
