#include "eval/kpk.h"

void build_kpk_bitbase() {}

bool kpk_bitbase_lookup(uint32_t index) {
  (void)index;
  return false;
}
