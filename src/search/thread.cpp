#include "search/thread.h"

#include "board/position.h"

WorkerPool SearchPool;

// Positions without an owner (scratch boards) have no caches to warm.
void prefetch_thread_caches(const SearchThread* owner, HashKey material_key, HashKey pawn_key) {
  if (!owner) return;
  prefetch(owner->material_cache.entry_for(material_key));
  prefetch(owner->pawn_cache.entry_for(pawn_key));
}
