// The king-and-pawn-versus-king bitbase, generated at start-up, and its index.
#pragma once

#include <cstdint>

#include "board/types.h"

// One bit per index: set when the pawn side wins. Written only by build_kpk_bitbase.
extern uint32_t KpkWinBits[6144];

// Needs build_bitboard_tables first; once at start-up, before any search thread exists.
void build_kpk_bitbase();
bool kpk_bitbase_lookup(uint32_t index);

// Index of a position seen from the pawn side (pawn moving up, on files a-d, ranks 2-7).
// lone_king_to_move: 0 when the pawn side moves, 1 when the lone king's side does.
constexpr uint32_t kpk_index(int lone_king_to_move, Square lone_king, Square pawn_king, Square pawn) {
  return static_cast<uint32_t>(lone_king_to_move) + 2u * static_cast<uint32_t>(lone_king) +
         128u * static_cast<uint32_t>(pawn_king) + 8192u * static_cast<uint32_t>(file_of(pawn)) +
         32768u * static_cast<uint32_t>(rank_of(pawn) - 1);
}
