// The transposition table shared by every search thread: clusters of four 16-byte entries.
#pragma once

#include <cstdint>

#include "board/types.h"

struct EngineOption;

struct HashEntry {
  uint32_t key32;  // upper half of the key; 0 marks an empty slot
  uint16_t move;
  uint8_t bound;
  uint8_t generation;
  int16_t value;
  int16_t depth;  // half plies
  int16_t static_eval;
  int16_t eval_margin;
};

// Four entries of one index: one 64-byte block.
struct HashCluster {
  HashEntry entries[4];
};

static_assert(sizeof(HashEntry) == 16 && sizeof(HashCluster) == 64);

struct HashTable {
  uint64_t cluster_count = 0;  // a power of two once sized
  HashCluster* clusters = nullptr;
  uint8_t generation = 0;

  HashTable() = default;
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;
  ~HashTable();

  // The low half of the key picks the cluster.
  HashEntry* first_entry(HashKey key) const {
    return &clusters[(cluster_count - 1) & static_cast<uint32_t>(key)].entries[0];
  }
  // Sizes the table to the largest power-of-two cluster count within the megabytes. The new array is
  // allocated before the old one is released: on failure the table stays as it was and false is
  // returned. An unchanged count keeps the table and its contents.
  bool resize(int megabytes);
  // Empties every slot; the generation stays.
  void erase_all();
};

extern HashTable TranspositionTable;

// The cluster count that `megabytes` gives: the largest power of two not above MB * 2^20 / 64.
uint64_t cluster_count_for(int megabytes);

// The fatal start-up failure: one line on standard error, then status 1.
[[noreturn]] void report_hash_allocation_failure(int megabytes);

// Change handlers of "Hash" and "Clear Hash". A "Hash" size that cannot be allocated at run time
// keeps the old table and the option's previous value, and says so on standard error.
void on_hash_size_change(EngineOption& option);
void on_clear_hash(EngineOption& option);
