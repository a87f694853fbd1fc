// Search threads and their pool. Each thread owns the evaluation's caches, so evaluating never locks.
#pragma once

#include <memory>
#include <vector>

#include "board/types.h"
#include "eval/material.h"
#include "eval/pawns.h"

// For now only the owner of the evaluation's caches; needs init_position_tables to have run (the
// endgame registry's keys), so it is never a global built before the program's entry.
struct SearchThread {
  MaterialCache material_cache;  // 8192 records on the heap, with this thread's endgame registry
  PawnCache pawn_cache;          // 16384 records on the heap
};

struct WorkerPool {
  // Entry 0 is the main search thread, which also owns the command loop's position.
  std::vector<std::unique_ptr<SearchThread>> threads;
  SearchThread* main_thread() const { return threads.empty() ? nullptr : threads[0].get(); }
};

extern WorkerPool SearchPool;
