#include "board/position.h"

#include <cstddef>
#include <cstring>

namespace {

// The squares of a castling move: stored as the king onto its own rook, with both targets on the back
// rank (g and f on the king side, where the king stands west of its rook; c and d on the queen side).
struct CastlingSquares {
  Square king_from, king_to, rook_from, rook_to;
};

// Only the files' order decides the side. With White's king on e1 (4) and rook on h1 (7), the king
// goes to g1 (6) and the rook to f1 (5).
CastlingSquares castling_squares(Color us, Move m) {
  const Square king_from = move_from(m), rook_from = move_to(m);
  const bool king_side = king_from < rook_from;
  const Rank back = us == White ? 0 : 7;
  return {king_from, make_square(king_side ? 6 : 2, back), rook_from, make_square(king_side ? 5 : 3, back)};
}

// Moves the castling king and rook (board, bitboards and list entries; both keep their list slots).
// Both are lifted before either lands, since in Chess960 a target can be the other piece's origin;
// taking a castling back is the same move with origins and targets swapped.
inline void shift_castling_pieces(Position& pos, Color us, Square king_from, Square king_to, Square rook_from,
                                  Square rook_to) {
  // Both slots are read before any write, because one piece's target may be the other's origin and
  // its slot entry would be overwritten.
  const int king_slot = pos.list_slot[king_from], rook_slot = pos.list_slot[rook_from];
  const Bitboard king_path = SquareBits[king_from] ^ SquareBits[king_to];
  const Bitboard rook_path = SquareBits[rook_from] ^ SquareBits[rook_to];
  pos.by_type[King] ^= king_path;
  pos.by_type[Rook] ^= rook_path;
  // Combining the paths by XOR keeps overlaps right: if king f1 and rook g1 trade places, both
  // paths are equal and cancel, leaving the occupancy unchanged.
  pos.by_type[0] ^= king_path ^ rook_path;
  pos.by_colour[us] ^= king_path ^ rook_path;
  pos.board[king_from] = NoPiece;
  pos.board[rook_from] = NoPiece;
  pos.board[king_to] = make_piece(us, King);
  pos.board[rook_to] = make_piece(us, Rook);
  pos.list_slot[king_to] = king_slot;
  pos.list_slot[rook_to] = rook_slot;
  pos.piece_list[us][King][king_slot] = king_to;
  pos.piece_list[us][Rook][rook_slot] = rook_to;
}

}  // namespace

Bitboard Position::pinned_mask() const { return lone_blockers(*this, king_square(side_to_move), side_to_move ^ 1, side_to_move); }

bool Position::move_checks_otherwise(Move m, const CheckContext& ci) const {
  const Square from = move_from(m);
  const Square to = move_to(m);
  const PieceType pt = type_of(board[from]);
  const Square k = ci.enemy_king_square;
  const Color us = side_to_move;

  if (ci.discovered_candidates & SquareBits[from]) {
    if (pt != Pawn && pt != King) return true;
    if (!on_one_line(from, to, k)) return true;
  }

  switch (move_kind(m)) {
    case MoveNormal:
      return false;
    case MovePromotion:
      return (attacks_by_piece(make_piece(us, promotion_type(m)), to, pieces() ^ SquareBits[from]) & SquareBits[k]) != 0;
    case MoveEnPassant: {
      const Square captured = en_passant_capture_square(m);
      const Bitboard o = (pieces() ^ SquareBits[from] ^ SquareBits[captured]) | SquareBits[to];
      return (rook_attacks(k, o) & pieces(us, Rook, Queen)) || (bishop_attacks(k, o) & pieces(us, Bishop, Queen));
    }
    default: {
      const CastlingSquares c = castling_squares(us, m);
      const Bitboard o =
          (pieces() & ~(SquareBits[c.king_from] | SquareBits[c.rook_from])) | SquareBits[c.king_to] | SquareBits[c.rook_to];
      return (rook_attacks(c.rook_to, o) & SquareBits[k]) != 0;
    }
  }
}

void Position::make_move(Move m, StateRecord& ns) {
  const CheckContext ci(*this);
  make_move(m, ns, ci, move_checks(m, ci));
}

void Position::make_move(Move m, StateRecord& ns, const CheckContext& ci, bool gives_check) {
  ++nodes;
  // The carried-over part of the record (pawn_key to ep_square) as one block copy. The counters are
  // counted on from the old record: reading them back from the fresh copy would wait for it to land.
  std::memcpy(static_cast<void*>(&ns), st, offsetof(StateRecord, key));
  ns.fifty_move_counter = st->fifty_move_counter + 1;
  ns.plies_since_null = st->plies_since_null + 1;
  HashKey key = st->key ^ SideToMoveKey;
  ns.previous = st;
  st = &ns;

  const Color us = side_to_move;
  const Color them = us ^ 1;
  const Square from = move_from(m);
  const Square to = move_to(m);

  if (move_kind(m) == MoveCastling) {
    const auto [king_from, king_to, rook_from, rook_to] = castling_squares(us, m);
    const Piece king = make_piece(us, King), rook = make_piece(us, Rook);
    shift_castling_pieces(*this, us, king_from, king_to, rook_from, rook_to);

    ns.captured_type = NoPieceType;
    ns.psq_score += SquareBonusTable[king][king_to] - SquareBonusTable[king][king_from] + SquareBonusTable[rook][rook_to] -
                     SquareBonusTable[rook][rook_from];
    key ^= PieceSquareKeys[us][King][king_from] ^ PieceSquareKeys[us][King][king_to] ^
           PieceSquareKeys[us][Rook][rook_from] ^ PieceSquareKeys[us][Rook][rook_to];
    if (ns.ep_square != NoSquare) {
      key ^= EnPassantKeys[file_of(ns.ep_square)];
      ns.ep_square = NoSquare;
    }
    key ^= CastlingKeys[ns.castling_rights & castling_mask[king_from]];
    ns.castling_rights &= ~castling_mask[king_from];
    ns.key = key;
    ns.checkers = attackers_of(king_square(them), pieces()) & pieces(us);
    side_to_move = them;
    return;
  }

  const Piece pc = board[from];
  const PieceType pt = type_of(pc);
  Square captured_square = to;
  PieceType captured = type_of(board[to]);  // an empty square's code has type 0
  if (move_kind(m) == MoveEnPassant) {
    captured_square = en_passant_capture_square(m);
    captured = Pawn;
  }

  if (captured) {
    const Piece captured_piece = make_piece(them, captured);
    if (captured == Pawn)
      ns.pawn_key ^= PieceSquareKeys[them][Pawn][captured_square];
    else
      ns.non_pawn_material[them] -= MaterialWorth[0][captured];
    remove_piece(captured_square);
    ns.material_key ^= PieceSquareKeys[them][captured][piece_count[them][captured]];
    key ^= PieceSquareKeys[them][captured][captured_square];
    ns.psq_score -= SquareBonusTable[captured_piece][captured_square];
    ns.fifty_move_counter = 0;
  }

  key ^= PieceSquareKeys[us][pt][from] ^ PieceSquareKeys[us][pt][to];
  if (ns.ep_square != NoSquare) {
    key ^= EnPassantKeys[file_of(ns.ep_square)];
    ns.ep_square = NoSquare;
  }

  if (ns.castling_rights) {
    const int lost = castling_mask[from] | castling_mask[to];
    if (lost) {
      key ^= CastlingKeys[ns.castling_rights & lost];
      ns.castling_rights &= ~lost;
    }
  }

  prefetch_hash_cluster(key);

  move_piece(from, to);

  if (pt == Pawn) {
    if ((to ^ from) == 16) {
      const Square passed = (from + to) / 2;
      if (StepTargets[make_piece(us, Pawn)][passed] & pieces(them, Pawn)) {
        ns.ep_square = passed;
        key ^= EnPassantKeys[file_of(passed)];
      }
    } else if (move_kind(m) == MovePromotion) {
      const PieceType promoted = promotion_type(m);
      const Piece promoted_piece = make_piece(us, promoted);
      remove_piece(to);
      put_piece(promoted_piece, to);
      ns.material_key ^= PieceSquareKeys[us][promoted][piece_count[us][promoted] - 1] ^
                          PieceSquareKeys[us][Pawn][piece_count[us][Pawn]];
      key ^= PieceSquareKeys[us][Pawn][to] ^ PieceSquareKeys[us][promoted][to];
      ns.psq_score += SquareBonusTable[promoted_piece][to] - SquareBonusTable[pc][to];
      ns.non_pawn_material[us] += MaterialWorth[0][promoted];
    }
    ns.pawn_key ^= PieceSquareKeys[us][Pawn][from];
    if (move_kind(m) != MovePromotion) ns.pawn_key ^= PieceSquareKeys[us][Pawn][to];
    ns.fifty_move_counter = 0;
  }

  ns.psq_score += SquareBonusTable[pc][to] - SquareBonusTable[pc][from];

  ns.captured_type = captured;
  ns.key = key;
  ns.checkers = 0;

  if (gives_check) {
    if (move_kind(m) != MoveNormal) {
      ns.checkers = attackers_of(king_square(them), pieces()) & pieces(us);
    } else {
      const Square k = king_square(them);
      if (ci.check_squares[pt] & SquareBits[to]) ns.checkers |= SquareBits[to];
      if (ci.discovered_candidates & SquareBits[from]) {
        if (pt != Rook) ns.checkers |= rook_attacks(k, pieces()) & pieces(us, Rook, Queen);
        if (pt != Bishop) ns.checkers |= bishop_attacks(k, pieces()) & pieces(us, Bishop, Queen);
      }
    }
  }

  side_to_move = them;

  // Last, so that nothing is held across the call.
#if VANTOREL_64BIT
  if (thread) prefetch_thread_caches(thread, ns.material_key, ns.pawn_key);
#endif
}

void Position::take_back_special_move(Move m) {
  const Color us = side_to_move;
  const Square from = move_from(m);
  const Square to = move_to(m);

  if (move_kind(m) == MoveCastling) {
    const CastlingSquares c = castling_squares(us, m);
    shift_castling_pieces(*this, us, c.king_to, c.king_from, c.rook_to, c.rook_from);
  } else {
    if (move_kind(m) == MovePromotion) {
      remove_piece(to);
      put_piece(make_piece(us, Pawn), to);
    }
    move_piece(to, from);
    if (st->captured_type) {
      const Square captured_square = move_kind(m) == MoveEnPassant ? en_passant_capture_square(m) : to;
      put_piece(make_piece(us ^ 1, st->captured_type), captured_square);
    }
  }
}

void Position::make_null_move(NullMoveBackup& backup) {
  backup.key = st->key;
  backup.ep_square = st->ep_square;
  backup.fifty_move_counter = st->fifty_move_counter;
  backup.plies_since_null = st->plies_since_null;

  side_to_move ^= 1;
  if (st->ep_square != NoSquare) st->key ^= EnPassantKeys[file_of(st->ep_square)];
  st->key ^= SideToMoveKey;
  ++st->fifty_move_counter;
  st->ep_square = NoSquare;
  st->plies_since_null = 0;
  prefetch_hash_cluster(st->key);
}

void Position::take_back_null_move(const NullMoveBackup& backup) {
  st->key = backup.key;
  st->ep_square = backup.ep_square;
  st->fifty_move_counter = backup.fifty_move_counter;
  st->plies_since_null = backup.plies_since_null;
  side_to_move ^= 1;
}
