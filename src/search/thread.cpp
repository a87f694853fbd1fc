#include "search/thread.h"

#include "board/position.h"

WorkerPool SearchPool;

void prefetch_thread_caches(const SearchThread* owner, HashKey material_key, HashKey pawn_key) {
  (void)owner;
  (void)material_key;
  (void)pawn_key;
}
