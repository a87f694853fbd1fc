// Search threads and their pool. Each thread owns the evaluation's caches, so evaluating never locks.
#pragma once

#include <memory>
#include <vector>

#include "board/types.h"

struct SearchThread {
  // The evaluation's per-thread caches (material cache with its endgame registry, pawn cache) live here.
};

struct WorkerPool {
  // Entry 0 is the main search thread, which also owns the command loop's position.
  std::vector<std::unique_ptr<SearchThread>> threads;
  SearchThread* main_thread() const { return threads.empty() ? nullptr : threads[0].get(); }
};

extern WorkerPool SearchPool;
