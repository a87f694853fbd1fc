// Move plausibility for stored moves, the static exchange value and the draw rules.
#include "board/movegen.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Room for the exchanges that sixteen men a side allow on one square; the loop guard cuts off even a
// longer sequence rather than write past the list.
constexpr int SwapListSize = 32;

// What a king capture costs when the king would be recaptured: more than any material on the board.
constexpr Value KingCaptureWorth = 40336;

}  // namespace

bool Position::is_plausible(Move m) const {
  const Square from = move_from(m), to = move_to(m);
  const Color us = side_to_move;

  // Promotions, en passant and castling are rare: the legal list answers them.
  if (move_kind(m) != MoveNormal) return legal_list_contains(m);
  if (m & 0x3000) return false;

  const Piece pc = piece_on(from);
  if (pc == NoPiece || colour_of(pc) != us) return false;
  if (pieces(us) & SquareBits[to]) return false;

  if (type_of(pc) == Pawn) {
    const int d = to - from;
    if (us == White ? d <= 0 : d >= 0) return false;
    if (rank_of(to) == 0 || rank_of(to) == 7) return false;
    switch (d) {
      case 7:
      case 9:
      case -7:
      case -9:
        if (!(pieces(us ^ 1) & SquareBits[to])) return false;
        if (std::abs(file_of(to) - file_of(from)) != 1) return false;
        break;
      case 8:
      case -8:
        if (!is_empty(to)) return false;
        break;
      case 16:
        if (rank_of(to) != 3 || !is_empty(to) || !is_empty(from + 8)) return false;
        break;
      case -16:
        if (rank_of(to) != 4 || !is_empty(to) || !is_empty(from - 8)) return false;
        break;
      default:
        return false;
    }
  } else if (!(attacks_by_piece(pc, from, pieces()) & SquareBits[to])) {
    return false;
  }

  const Bitboard checkers = st->checkers;
  if (!checkers) return true;
  if (type_of(pc) == King) return !(attackers_of(to, pieces() ^ SquareBits[from]) & pieces(us ^ 1));
  if (more_than_one(checkers)) return false;
  const Square checker = lsb(checkers);
  return to == checker || (BetweenSquares[checker][king_square(us)] & SquareBits[to]);
}

bool Position::legal_list_contains(Move m) const { return LegalMoveList(*this).contains(m); }

Value Position::exchange_value(Move m) const {
  const Square from = move_from(m), to = move_to(m);
  if (move_kind(m) == MoveCastling) return 0;
  const int* worth = MaterialWorth[0];

  Bitboard occupied = pieces() ^ SquareBits[from];
  Value captured;
  if (move_kind(m) == MoveEnPassant) {
    occupied ^= SquareBits[en_passant_capture_square(m)];
    captured = worth[make_piece(White, Pawn)];
  } else {
    captured = worth[piece_on(to)];
  }

  Bitboard attackers = attackers_of(to, occupied);
  Color side = colour_of(piece_on(from)) ^ 1;
  Bitboard side_attackers = attackers & pieces(side);
  if (!side_attackers) return captured;

  Value swap[SwapListSize];
  swap[0] = captured;
  PieceType victim = type_of(piece_on(from));
  int n = 1;
  // Each round writes one entry and may append the king-capture entry; the guard keeps room for both.
  while (n < SwapListSize - 1) {
    swap[n] = worth[victim] - swap[n - 1];
    ++n;

    PieceType pt = Pawn;
    Bitboard candidates = 0;
    for (; pt <= Queen; ++pt)
      if ((candidates = side_attackers & pieces_of_type(pt))) break;

    if (pt > Queen) {
      // Only the king is left to capture: it may not if the other side still guards the square.
      if (attackers & pieces(side ^ 1) & occupied) swap[n++] = KingCaptureWorth;
      break;
    }

    occupied ^= SquareBits[lsb(candidates)];
    if (pt == Pawn || pt == Bishop || pt == Queen)
      attackers |= bishop_attacks(to, occupied) & pieces_of_type(Bishop, Queen);
    if (pt == Rook || pt == Queen) attackers |= rook_attacks(to, occupied) & pieces_of_type(Rook, Queen);
    victim = pt;

    // Pieces already taken off (and x-ray pieces seen through them twice) leave the set here.
    attackers &= occupied;
    side ^= 1;
    side_attackers = attackers & pieces(side);
    if (!side_attackers) break;
  }

  for (int i = n - 1; i > 0; --i) swap[i - 1] = std::min(swap[i - 1], -swap[i]);
  return swap[0];
}

bool Position::is_rule_draw_otherwise(bool skip_repetition) const {
  // No pawn and at most one minor piece in all.
  if (!pieces_of_type(Pawn) &&
      st->non_pawn_material[White] + st->non_pawn_material[Black] <= MaterialWorth[0][make_piece(White, Bishop)])
    return true;

  if (st->fifty_move_counter >= 100 && !(in_check() && LegalMoveList(*this).size() == 0)) return true;

  if (!skip_repetition) {
    const int reach = std::min(st->fifty_move_counter, st->plies_since_null);
    if (reach >= 4) {
      const StateRecord* p = st->previous ? st->previous->previous : nullptr;
      for (int distance = 4; distance <= reach && p; distance += 2) {
        p = p->previous ? p->previous->previous : nullptr;
        if (p && p->key == st->key) return true;
      }
    }
  }
  return false;
}
