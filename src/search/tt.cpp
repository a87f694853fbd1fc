#include "search/tt.h"

#include <bit>
#include <cstring>
#include <iostream>
#include <string>

#include "board/bitboard.h"
#include "board/position.h"
#include "interface/console.h"
#include "interface/options.h"
#include "search/platform.h"
#include "search/relaxed.h"
#include "search/threads.h"

HashTable TranspositionTable;
ClusterArray& TableClusters = TranspositionTable;

namespace {

// The option text behind the table in force; empty while that is still the registration default.
std::string HashTextInForce;

}  // namespace

uint64_t cluster_count_for(int megabytes) {
  const uint64_t mb = megabytes < 1 ? 1 : static_cast<uint64_t>(megabytes);
  return std::bit_floor((mb << 20) / sizeof(HashCluster));
}

HashTable::~HashTable() {
  release_large_block(clusters, static_cast<size_t>(cluster_count) * sizeof(HashCluster));
}

bool HashTable::resize(int megabytes) {
  const uint64_t count = cluster_count_for(megabytes);
  if (count == cluster_count && clusters) return true;
  if (count > SIZE_MAX / sizeof(HashCluster)) return false;  // not representable on this platform
  const size_t bytes = static_cast<size_t>(count) * sizeof(HashCluster);
  // Zero-filled as it comes: the new table needs no clearing.
  void* memory = allocate_large_block(bytes);
  if (!memory) return false;
  release_large_block(clusters, static_cast<size_t>(cluster_count) * sizeof(HashCluster));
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

