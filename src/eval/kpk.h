// The king-and-pawn-versus-king bitbase, generated at start-up.
#pragma once

#include <cstdint>

void build_kpk_bitbase();
bool kpk_bitbase_lookup(uint32_t index);
