#include "board/position.h"

void prefetch_hash_cluster(HashKey key) { (void)key; }
