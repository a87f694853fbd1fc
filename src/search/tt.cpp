#include "search/tt.h"

#include <bit>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "board/bitboard.h"
#include "board/position.h"
#include "interface/console.h"
#include "interface/options.h"
#include "search/relaxed.h"
#include "search/threads.h"

HashTable TranspositionTable;
ClusterArray& TableClusters = TranspositionTable;

namespace {

constexpr std::align_val_t ClusterAlignment{64};

// The option text behind the table in force; empty while that is still the registration default.
std::string HashTextInForce;

// The slot that a store for a key that is not in its cluster overwrites: older generations go before
// the current one, a candidate of the current generation or with an exact bound is kept, and a
// shallower entry goes before a deeper one; ties keep the earlier slot.
HashEntry* replacement_slot(HashEntry* slots, uint8_t generation) {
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

}  // namespace

void HashTable::put(HashKey key, Value value, Bound bound, Depth depth, Move move, Value static_eval,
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
  if (!target) target = replacement_slot(slots, generation);

  store_relaxed(target->key32, key32);
  if (!keep_move) store_relaxed(target->move, static_cast<uint16_t>(move));
  store_relaxed(target->bound, static_cast<uint8_t>(bound));
  store_relaxed(target->generation, generation);
  store_relaxed(target->value, static_cast<int16_t>(value));
  store_relaxed(target->depth, static_cast<int16_t>(depth));
  store_relaxed(target->static_eval, static_cast<int16_t>(static_eval));
  store_relaxed(target->eval_margin, static_cast<int16_t>(eval_margin));
}

uint64_t cluster_count_for(int megabytes) {
  const uint64_t mb = megabytes < 1 ? 1 : static_cast<uint64_t>(megabytes);
  return std::bit_floor((mb << 20) / sizeof(HashCluster));
}

HashTable::~HashTable() {
  if (clusters) ::operator delete(clusters, ClusterAlignment);
}

bool HashTable::resize(int megabytes) {
  const uint64_t count = cluster_count_for(megabytes);
  if (count == cluster_count && clusters) return true;
  if (count > SIZE_MAX / sizeof(HashCluster)) return false;  // not representable on this platform
  const size_t bytes = static_cast<size_t>(count) * sizeof(HashCluster);
  void* memory = ::operator new(bytes, ClusterAlignment, std::nothrow);
  if (!memory) return false;
  std::memset(memory, 0, bytes);
  if (clusters) ::operator delete(clusters, ClusterAlignment);
  clusters = static_cast<HashCluster*>(memory);
  cluster_count = count;
  return true;
}

void HashTable::erase_all() {
  if (clusters) std::memset(static_cast<void*>(clusters), 0, static_cast<size_t>(cluster_count) * sizeof(HashCluster));
}

void report_hash_allocation_failure(int megabytes) {
  std::cerr << "Failed to allocate " << static_cast<unsigned>(megabytes) << "MB for transposition table." << std::endl;
  exit_after_fatal_error();
}

void on_hash_size_change(EngineOption& option) {
  if (!may_apply_now(HashSizeChange)) return;
  const int megabytes = option.as_int();
  if (TranspositionTable.resize(megabytes)) {
    HashTextInForce = option.current_text;
    return;
  }
  option.current_text = HashTextInForce.empty() ? option.default_text : HashTextInForce;
  std::cerr << "Failed to allocate " << static_cast<unsigned>(megabytes)
            << "MB for transposition table; keeping the current table." << std::endl;
}

void on_clear_hash(EngineOption& option) {
  (void)option;
  if (may_apply_now(ClearHashChange)) TranspositionTable.erase_all();
}

