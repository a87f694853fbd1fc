// Per-thread cache of everything that depends on the pawns alone: attacks, passers, structure, shelter.
#pragma once

#include <cstddef>
#include <memory>

#include "board/position.h"

// What one pawn structure gives the evaluation; the king-safety part is cached per king square and rights.
struct PawnRecord {
  HashKey key;
  Bitboard passed_pawns[2];   // passed pawns with no own pawn in front of them on their file
  Bitboard pawn_attacks[2];
  int king_square[2];         // square king_safety[c] was computed for; NoSquare when none
  int castling_rights[2];     // that colour's own rights (castling_rights_of) king_safety[c] was computed for
  PhaseScore value;           // structure value, White minus Black, weighted
  int half_open_files[2];     // bit f set when the colour has no pawn on file f
  PhaseScore king_safety[2];  // shelter and storm (mg), distance to the nearest own pawn (eg)

  // The cached king-safety score of Us's king on ksq, recomputed when the square or rights changed.
  template <Color Us>
  PhaseScore king_safety_for(const Position& pos, Square ksq) {
    const int rights = pos.st->castling_rights & castling_rights_of(Us);
    if (king_square[Us] == ksq && castling_rights[Us] == rights) return king_safety[Us];
    return refresh_king_safety<Us>(pos, ksq);
  }

  template <Color Us>
  PhaseScore refresh_king_safety(const Position& pos, Square ksq);
};

// Shelter and storm value of Us's pawns for a king of colour Us standing on ksq.
template <Color Us>
int king_cover_value(const Position& pos, Square ksq);

// A heap table of 16384 records indexed by the low 14 bits of the pawn key.
struct PawnCache {
  static constexpr std::size_t Size = 16384;

  PawnCache();
  PawnCache(const PawnCache&) = delete;
  PawnCache& operator=(const PawnCache&) = delete;

  // The record of the position's pawn structure, computed when its entry holds another structure. The
  // test for a hit, which almost every evaluation takes, is inline.
  PawnRecord& lookup(const Position& pos) {
    PawnRecord& e = table[pos.pawn_key() & (Size - 1)];
    return e.key == pos.pawn_key() ? e : fill(pos, e);
  }
  // Computes the record of the position's pawn structure into its entry e.
  PawnRecord& fill(const Position& pos, PawnRecord& e);
  const PawnRecord* entry_for(HashKey pawn_key) const { return &table[pawn_key & (Size - 1)]; }

  // From calloc, whose large blocks are zeroed pages that nothing touches until the evaluation uses
  // them: a thread's cache costs neither start-up time nor memory that the thread does not use.
  std::unique_ptr<PawnRecord[], void (*)(void*)> table;
};
