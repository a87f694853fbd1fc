// Move generators, the legality test, the legal-move list and the perft recursion.
//
// The order in which every generator writes its moves shapes the engine's behaviour: the move
// orderer keeps it where it does not sort, and the root lines, perft and SAN output follow it.
#include "board/movegen.h"

namespace {

constexpr Bitboard Rank1Bits = 0xFFULL;

constexpr Bitboard rank_bits(Rank r) { return Rank1Bits << (8 * r); }

// Shifts a set of squares by a pawn step, dropping the squares that would wrap around the board.
template <int Delta>
constexpr Bitboard shift(Bitboard b) {
  if constexpr (Delta == 8) return b << 8;
  else if constexpr (Delta == -8) return b >> 8;
  else if constexpr (Delta == 9) return (b & ~FileHBits) << 9;
  else if constexpr (Delta == 7) return (b & ~FileABits) << 7;
  else if constexpr (Delta == -9) return (b & ~FileABits) >> 9;
  else if constexpr (Delta == -7) return (b & ~FileHBits) >> 7;
  else static_assert(Delta == 8, "not a pawn step");
}

// The pawn geometry of one colour, from its own side of the board.
template <Color Us>
struct PawnSteps {
  static constexpr Color Them = Us ^ 1;
  static constexpr int Up = Us == White ? 8 : -8;
  static constexpr int Cap9 = Us == White ? 9 : -9;  // always listed before the 7-step
  static constexpr int Cap7 = Us == White ? 7 : -7;
  static constexpr Bitboard Rank3 = rank_bits(Us == White ? 2 : 5);
  static constexpr Bitboard Rank7 = rank_bits(Us == White ? 6 : 1);
  static constexpr Bitboard Rank8 = rank_bits(Us == White ? 7 : 0);
};

inline ScoredMove* emit_from(ScoredMove* list, Square from, Bitboard targets) {
  while (targets) (list++)->move = make_move_code(from, pop_lsb(targets));
  return list;
}

// Moves of a whole pawn group shifted by one step: the origin is the target less the step.
template <int Delta>
ScoredMove* emit_shifted(ScoredMove* list, Bitboard targets) {
  while (targets) {
    Square to = pop_lsb(targets);
    (list++)->move = make_move_code(to - Delta, to);
  }
  return list;
}

// Promotions onto each target square, the pieces in the order given.
template <int Delta, PieceType... Pieces>
ScoredMove* emit_promotions(ScoredMove* list, Bitboard targets) {
  while (targets) {
    Square to = pop_lsb(targets);
    ((list++->move = make_promotion_code(to - Delta, to, Pieces)), ...);
  }
  return list;
}

// The three promotion groups (9-step captures, 7-step captures, pushes) in their fixed order.
template <Color Us, PieceType... Pieces>
ScoredMove* emit_promotion_groups(ScoredMove* list, Bitboard pawns7, Bitboard capture_targets,
                                  Bitboard push_targets) {
  using P = PawnSteps<Us>;
  list = emit_promotions<P::Cap9, Pieces...>(list, shift<P::Cap9>(pawns7) & capture_targets);
  list = emit_promotions<P::Cap7, Pieces...>(list, shift<P::Cap7>(pawns7) & capture_targets);
  return emit_promotions<P::Up, Pieces...>(list, shift<P::Up>(pawns7) & push_targets);
}

// En-passant captures by origin square. `allowed` says where an evasion may go: taking the captured
// pawn's square, or landing on the en-passant square itself, which can block a slider's check.
template <Color Us>
ScoredMove* emit_en_passant(const Position& pos, ScoredMove* list, Bitboard pawns_not7, Bitboard allowed) {
  using P = PawnSteps<Us>;
  Square ep = pos.st->ep_square;
  if (ep == NoSquare || !(allowed & (SquareBits[ep - P::Up] | SquareBits[ep]))) return list;
  Bitboard b = pawns_not7 & StepTargets[make_piece(P::Them, Pawn)][ep];
  while (b) (list++)->move = make_en_passant_code(pop_lsb(b), ep);
  return list;
}

// Every pawn move of a colour, or only those ending on `target` (used for evasions; the promotion and
// en-passant rules then follow the target too).
template <Color Us, bool Restricted>
ScoredMove* list_pawn_moves(const Position& pos, ScoredMove* list, Bitboard target) {
  using P = PawnSteps<Us>;
  const Bitboard pawns = pos.pieces(Us, Pawn);
  const Bitboard pawns7 = pawns & P::Rank7;
  const Bitboard pawns_not7 = pawns & ~P::Rank7;
  const Bitboard empty = ~pos.pieces();
  const Bitboard enemies = pos.pieces(P::Them);
  const Bitboard t = Restricted ? target : ~Bitboard(0);

  Bitboard single = shift<P::Up>(pawns_not7) & empty;
  Bitboard dbl = shift<P::Up>(single & P::Rank3) & empty;
  list = emit_shifted<P::Up>(list, single & t);
  list = emit_shifted<2 * P::Up>(list, dbl & t);

  if (pawns7 && (!Restricted || (target & P::Rank8)))
    list = emit_promotion_groups<Us, Queen, Rook, Bishop, Knight>(list, pawns7, enemies & t, empty & t);

  list = emit_shifted<P::Cap9>(list, shift<P::Cap9>(pawns_not7) & enemies & t);
  list = emit_shifted<P::Cap7>(list, shift<P::Cap7>(pawns_not7) & enemies & t);
  return emit_en_passant<Us>(pos, list, pawns_not7, t);
}

template <PieceType Pt>
inline Bitboard piece_attacks(Square s, Bitboard occupancy) {
  if constexpr (Pt == Knight) return StepTargets[Knight][s];
  else if constexpr (Pt == Bishop) return bishop_attacks(s, occupancy);
  else if constexpr (Pt == Rook) return rook_attacks(s, occupancy);
  else if constexpr (Pt == Queen) return queen_attacks(s, occupancy);
  else if constexpr (Pt == King) return StepTargets[King][s];
}

// Moves of every piece of one type, in piece-list order, onto the target set.
template <Color Us, PieceType Pt>
ScoredMove* list_piece_moves(const Position& pos, ScoredMove* list, Bitboard target) {
  const int* squares = pos.piece_list[Us][Pt];
  const Bitboard occupancy = pos.pieces();
  for (int i = 0, n = pos.piece_count[Us][Pt]; i < n; ++i) {
    Square from = squares[i];
    list = emit_from(list, from, piece_attacks<Pt>(from, occupancy) & target);
  }
  return list;
}

template <Color Us>
ScoredMove* list_knight_to_queen_moves(const Position& pos, ScoredMove* list, Bitboard target) {
  list = list_piece_moves<Us, Knight>(pos, list, target);
  list = list_piece_moves<Us, Bishop>(pos, list, target);
  list = list_piece_moves<Us, Rook>(pos, list, target);
  return list_piece_moves<Us, Queen>(pos, list, target);
}

// The step targets of a king of colour `us` (StepTargets rows are indexed by piece code).
inline Bitboard king_steps(Color us, Square s) { return StepTargets[make_piece(us, King)][s]; }

// One castling move of a colour and side (0 king side, 1 queen side). The king's target must not be
// attacked even once the castling rook has left its square, since the rook may be the piece that
// shields it; with the rooks in the corners that test never changes anything, so it runs in both modes.
template <Color Us>
ScoredMove* list_castling_moves(const Position& pos, ScoredMove* list, int side) {
  const int i = 2 * Us + side;
  if (!(pos.st->castling_rights & (1 << i)) || (pos.castling_path[i] & pos.pieces())) return list;
  const Square k = pos.king_square(Us);
  const Square king_target = Us * 56 + (side == 0 ? 6 : 2);
  const Bitboard enemies = pos.pieces(Us ^ 1);
  const Bitboard occupancy = pos.pieces();
  if (k != king_target) {
    const int step = k < king_target ? -1 : 1;
    for (Square s = king_target; s != k; s += step)
      if (pos.attackers_of(s, occupancy) & enemies) return list;
  }
  const Square rook = pos.castling_rook_square[i];
  if (pos.attackers_of(king_target, occupancy ^ SquareBits[rook]) & enemies) return list;
  (list++)->move = make_castling_code(k, rook);
  return list;
}

template <Color Us>
ScoredMove* list_both_castlings(const Position& pos, ScoredMove* list) {
  if (pos.st->castling_rights & castling_rights_of(Us)) {
    list = list_castling_moves<Us>(pos, list, 0);
    list = list_castling_moves<Us>(pos, list, 1);
  }
  return list;
}

template <Color Us>
ScoredMove* non_evasions(const Position& pos, ScoredMove* list) {
  const Bitboard target = ~pos.pieces(Us);
  list = list_pawn_moves<Us, false>(pos, list, 0);
  list = list_knight_to_queen_moves<Us>(pos, list, target);
  list = emit_from(list, pos.king_square(Us), king_steps(Us, pos.king_square(Us)) & target);
  return list_both_castlings<Us>(pos, list);
}

template <Color Us>
ScoredMove* evasions(const Position& pos, ScoredMove* list) {
  const Square k = pos.king_square(Us);
  const Bitboard checkers = pos.st->checkers;

  // Squares the king may not step to along the checking sliders' lines. Empty-board lines keep it
  // from stepping back along a line its own square now blocks; a queen diagonally next to the king
  // uses its real rook attacks, so that a square of its rank or file shielded by a piece stays open.
  Bitboard slider_lines = 0;
  for (Bitboard b = checkers; b;) {
    Square q = pop_lsb(b);
    switch (type_of(pos.piece_on(q))) {
      case Rook:
        slider_lines |= EmptyBoardAttacks[Rook][q];
        break;
      case Bishop:
        slider_lines |= EmptyBoardAttacks[Bishop][q];
        break;
      case Queen:
        if (BetweenSquares[q][k] || rank_of(q) == rank_of(k) || file_of(q) == file_of(k))
          slider_lines |= EmptyBoardAttacks[Queen][q];
        else
          slider_lines |= EmptyBoardAttacks[Bishop][q] | rook_attacks(q, pos.pieces());
        break;
      default:
        break;
    }
  }
  list = emit_from(list, k, king_steps(Us, k) & ~pos.pieces(Us) & ~slider_lines);
  if (more_than_one(checkers)) return list;

  const Square q = lsb(checkers);
  const Bitboard target = BetweenSquares[q][k] | SquareBits[q];
  list = list_pawn_moves<Us, true>(pos, list, target);
  return list_knight_to_queen_moves<Us>(pos, list, target);
}

template <Color Us>
ScoredMove* captures(const Position& pos, ScoredMove* list) {
  using P = PawnSteps<Us>;
  const Bitboard pawns = pos.pieces(Us, Pawn);
  const Bitboard pawns7 = pawns & P::Rank7;
  const Bitboard pawns_not7 = pawns & ~P::Rank7;
  const Bitboard enemies = pos.pieces(P::Them);
  if (pawns7) list = emit_promotion_groups<Us, Queen>(list, pawns7, enemies, ~pos.pieces());
  list = emit_shifted<P::Cap9>(list, shift<P::Cap9>(pawns_not7) & enemies);
  list = emit_shifted<P::Cap7>(list, shift<P::Cap7>(pawns_not7) & enemies);
  list = emit_en_passant<Us>(pos, list, pawns_not7, ~Bitboard(0));
  list = list_knight_to_queen_moves<Us>(pos, list, enemies);
  return emit_from(list, pos.king_square(Us), king_steps(Us, pos.king_square(Us)) & enemies);
}

template <Color Us>
ScoredMove* quiets(const Position& pos, ScoredMove* list) {
  using P = PawnSteps<Us>;
  const Bitboard pawns = pos.pieces(Us, Pawn);
  const Bitboard pawns7 = pawns & P::Rank7;
  const Bitboard empty = ~pos.pieces();
  Bitboard single = shift<P::Up>(pawns & ~P::Rank7) & empty;
  list = emit_shifted<P::Up>(list, single);
  list = emit_shifted<2 * P::Up>(list, shift<P::Up>(single & P::Rank3) & empty);
  if (pawns7) list = emit_promotion_groups<Us, Rook, Bishop, Knight>(list, pawns7, pos.pieces(P::Them), empty);
  list = list_knight_to_queen_moves<Us>(pos, list, empty);
  list = emit_from(list, pos.king_square(Us), king_steps(Us, pos.king_square(Us)) & empty);
  return list_both_castlings<Us>(pos, list);
}

// Direct quiet checks of one piece type, skipping the discovered-check candidates (already listed).
template <Color Us, PieceType Pt>
ScoredMove* direct_checks(const Position& pos, ScoredMove* list, const CheckContext& ci, Bitboard empty) {
  const Bitboard check_squares = ci.check_squares[Pt] & empty;
  const int* squares = pos.piece_list[Us][Pt];
  for (int i = 0, n = pos.piece_count[Us][Pt]; i < n; ++i) {
    Square from = squares[i];
    if (ci.discovered_candidates & SquareBits[from]) continue;
    if constexpr (Pt != Knight)
      if (!(EmptyBoardAttacks[Pt][from] & check_squares)) continue;
    list = emit_from(list, from, piece_attacks<Pt>(from, pos.pieces()) & check_squares);
  }
  return list;
}

template <Color Us>
ScoredMove* quiet_checks(const Position& pos, ScoredMove* list) {
  using P = PawnSteps<Us>;
  const CheckContext ci(pos);
  const Square K = ci.enemy_king_square;
  const Bitboard empty = ~pos.pieces();
  const Bitboard occupancy = pos.pieces();

  // 1. Discovered checks by pieces: every move off the line uncovers the slider behind.
  Bitboard dc = ci.discovered_candidates & ~pos.pieces(Us, Pawn);
  while (dc) {
    Square from = pop_lsb(dc);
    PieceType pt = type_of(pos.piece_on(from));
    Bitboard b = pt == King ? king_steps(Us, from) & ~EmptyBoardAttacks[Queen][K]
                            : attacks_by_piece(pos.piece_on(from), from, occupancy);
    list = emit_from(list, from, b & empty);
  }

  // 2. Pawn pushes onto pawn check squares, and pushes of candidate pawns off the king's file.
  const Bitboard pawns_not7 = pos.pieces(Us, Pawn) & ~P::Rank7;
  const Bitboard dc_pawns = pawns_not7 & ci.discovered_candidates & ~FileMask[file_of(K)];
  const Bitboard pawn_checks = ci.check_squares[Pawn];
  Bitboard single = shift<P::Up>(pawns_not7) & empty;
  Bitboard dbl = shift<P::Up>(single & P::Rank3) & empty;
  Bitboard dc_single = shift<P::Up>(dc_pawns) & empty;
  Bitboard dc_double = shift<P::Up>(dc_single & P::Rank3) & empty;
  list = emit_shifted<P::Up>(list, (single & pawn_checks) | dc_single);
  list = emit_shifted<2 * P::Up>(list, (dbl & pawn_checks) | dc_double);

  // 3. Knight promotions whose knight attacks the king.
  const Bitboard pawns7 = pos.pieces(Us, Pawn) & P::Rank7;
  if (pawns7) {
    const Bitboard knight_checks = StepTargets[Knight][K];
    list = emit_promotion_groups<Us, Knight>(list, pawns7, pos.pieces(P::Them) & knight_checks,
                                             empty & knight_checks);
  }

  // 4. Direct checks by pieces.
  list = direct_checks<Us, Knight>(pos, list, ci, empty);
  list = direct_checks<Us, Bishop>(pos, list, ci, empty);
  list = direct_checks<Us, Rook>(pos, list, ci, empty);
  list = direct_checks<Us, Queen>(pos, list, ci, empty);

  // 5. Castlings that give check.
  if (pos.st->castling_rights & castling_rights_of(Us)) {
    for (int side = 0; side < 2; ++side) {
      ScoredMove* written = list_castling_moves<Us>(pos, list, side);
      if (written != list && pos.move_checks(list->move, ci)) list = written;
    }
  }
  return list;
}

}  // namespace

ScoredMove* list_non_evasions(const Position& pos, ScoredMove* list) {
  return pos.side_to_move == White ? non_evasions<White>(pos, list) : non_evasions<Black>(pos, list);
}

ScoredMove* list_evasions(const Position& pos, ScoredMove* list) {
  return pos.side_to_move == White ? evasions<White>(pos, list) : evasions<Black>(pos, list);
}

ScoredMove* list_captures(const Position& pos, ScoredMove* list) {
  return pos.side_to_move == White ? captures<White>(pos, list) : captures<Black>(pos, list);
}

ScoredMove* list_quiets(const Position& pos, ScoredMove* list) {
  return pos.side_to_move == White ? quiets<White>(pos, list) : quiets<Black>(pos, list);
}

ScoredMove* list_quiet_checks(const Position& pos, ScoredMove* list) {
  return pos.side_to_move == White ? quiet_checks<White>(pos, list) : quiet_checks<Black>(pos, list);
}

bool Position::is_legal_otherwise(Move m, Bitboard pinned) const {
  const Color us = side_to_move;
  const Square from = move_from(m), to = move_to(m);
  const Square k = king_square(us);
  const Bitboard enemies = pieces(us ^ 1);

  if (move_kind(m) == MoveEnPassant) {
    const Square captured = en_passant_capture_square(m);
    const Bitboard occupancy = (pieces() ^ SquareBits[from] ^ SquareBits[captured]) | SquareBits[to];
    return !(rook_attacks(k, occupancy) & enemies & pieces_of_type(Rook, Queen)) &&
           !(bishop_attacks(k, occupancy) & enemies & pieces_of_type(Bishop, Queen));
  }
  if (from == k) return move_kind(m) == MoveCastling || !(attackers_of(to, pieces()) & enemies);
  return !pinned || !(pinned & SquareBits[from]) || on_one_line(from, to, k);
}

ScoredMove* list_legal_moves(const Position& pos, ScoredMove* list) {
  const Bitboard pinned = pos.pinned_mask();
  const Square k = pos.king_square(pos.side_to_move);
  ScoredMove* end = pos.in_check() ? list_evasions(pos, list) : list_non_evasions(pos, list);
  // Filter in place: a rejected move is replaced by the last one, and that slot is tested again.
  // The king square is read once for the whole list.
  ScoredMove* cursor = list;
  while (cursor != end) {
    const Move m = cursor->move;
    if (may_expose_king(m, k, pinned) && !pos.is_legal_otherwise(m, pinned))
      *cursor = *--end;
    else
      ++cursor;
  }
  return end;
}

// Depth is in half plies. A half ply that does not make a whole ply counts as one (depth 1 and 3 count
// like 2 and 4), and a depth of 0 or less is the position itself: one leaf. So every depth ends.
uint64_t Position::count_perft_leaves(Depth depth) {
  if (depth <= 0) return 1;
  ScoredMove moves[MaxMoves];
  ScoredMove* end = list_legal_moves(*this, moves);
  if (depth <= DepthPerPly) return static_cast<uint64_t>(end - moves);

  const CheckContext ci(*this);
  StateRecord record;
  uint64_t leaves = 0;
  for (ScoredMove* p = moves; p != end; ++p) {
    make_move(p->move, record, ci, move_checks(p->move, ci));
    leaves += count_perft_leaves(depth - DepthPerPly);
    take_back_move(p->move);
  }
  return leaves;
}
