// Helpers for the board tests: square and move text without the move generator, and whole-position
// comparisons that ignore only the node count and the order inside piece lists.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "board/position.h"

namespace board_test {

inline Square square_at(std::string_view text) { return make_square(text[0] - 'a', text[1] - '1'); }

// "b1 c1 a2" -> the set of those squares.
inline Bitboard squares(std::string_view list) {
  Bitboard b = 0;
  std::istringstream in{std::string(list)};
  for (std::string word; in >> word;) b |= Bitboard(1) << square_at(word);
  return b;
}

// Coordinate text to a move code, the kind read off the position: a king onto its own rook castles, a
// pawn moving diagonally onto an empty square captures en passant, a fifth letter promotes.
inline Move code_of(const Position& pos, std::string_view text) {
  const Square from = square_at(text.substr(0, 2)), to = square_at(text.substr(2, 2));
  const Piece pc = pos.piece_on(from);
  if (text.size() > 4) {
    const PieceType pt = std::string_view("nbrq").find(text[4]) + Knight;
    return make_promotion_code(from, to, pt);
  }
  if (type_of(pc) == King && pos.piece_on(to) == make_piece(colour_of(pc), Rook)) return make_castling_code(from, to);
  if (type_of(pc) == Pawn && file_of(from) != file_of(to) && pos.is_empty(to)) return make_en_passant_code(from, to);
  return make_move_code(from, to);
}

// Board, bitboards, counts and lists agree, and the record's keys and sums equal a fresh computation.
inline void expect_consistent(const Position& pos) {
  for (Color c = White; c <= Black; ++c)
    for (PieceType pt = Pawn; pt <= King; ++pt) {
      const Bitboard set = pos.pieces(c, pt);
      ASSERT_EQ(pos.piece_count[c][pt], popcount(set)) << c << " " << pt;
      for (int i = 0; i < 16; ++i) {
        const Square s = pos.piece_list[c][pt][i];
        if (i < pos.piece_count[c][pt]) {
          ASSERT_TRUE(s < 64 && (set & SquareBits[s])) << c << " " << pt << " slot " << i;
          ASSERT_EQ(pos.list_slot[s], i);
        } else {
          ASSERT_EQ(s, NoSquare);
        }
      }
    }
  for (Square s = 0; s < 64; ++s) {
    const Piece pc = pos.piece_on(s);
    if (pc == NoPiece)
      ASSERT_FALSE(pos.pieces() & SquareBits[s]) << s;
    else
      ASSERT_TRUE(pos.pieces(colour_of(pc), type_of(pc)) & SquareBits[s]) << s;
  }
  ASSERT_EQ(pos.pieces(), pos.pieces(White) | pos.pieces(Black));
  StateRecord fresh = *pos.st;
  pos.compute_from_scratch(fresh);
  EXPECT_EQ(pos.st->key, fresh.key);
  EXPECT_EQ(pos.st->pawn_key, fresh.pawn_key);
  EXPECT_EQ(pos.st->material_key, fresh.material_key);
  EXPECT_EQ(pos.st->psq_score, fresh.psq_score);
  EXPECT_EQ(pos.st->non_pawn_material[White], fresh.non_pawn_material[White]);
  EXPECT_EQ(pos.st->non_pawn_material[Black], fresh.non_pawn_material[Black]);
  EXPECT_EQ(pos.st->checkers, fresh.checkers);
}

// Everything a take-back must restore: all fields but the node count, each piece list as a sorted set.
// Plain arrays, so that the tree walk can take one per move cheaply.
struct Snapshot {
  explicit Snapshot(const Position& pos) : record(*pos.st), st(pos.st) {
    std::memcpy(board, pos.board, sizeof board);
    std::memcpy(by_type, pos.by_type, sizeof by_type);
    std::memcpy(by_colour, pos.by_colour, sizeof by_colour);
    std::memcpy(piece_count, pos.piece_count, sizeof piece_count);
    std::memcpy(castling_mask, pos.castling_mask, sizeof castling_mask);
    std::memcpy(castling_rook_square, pos.castling_rook_square, sizeof castling_rook_square);
    std::memcpy(castling_path, pos.castling_path, sizeof castling_path);
    for (Color c = White; c <= Black; ++c)
      for (PieceType pt = 0; pt < 8; ++pt) {
        std::copy(pos.piece_list[c][pt], pos.piece_list[c][pt] + 16, lists[c][pt].begin());
        std::sort(lists[c][pt].begin(), lists[c][pt].end());
      }
    start_ply = pos.start_ply;
    side = pos.side_to_move;
    chess960 = pos.chess960;
    thread = pos.thread;
  }
  bool operator==(const Snapshot& o) const {
    const StateRecord &a = record, &b = o.record;
    const bool same_record =
        a.pawn_key == b.pawn_key && a.material_key == b.material_key &&
        a.non_pawn_material[0] == b.non_pawn_material[0] && a.non_pawn_material[1] == b.non_pawn_material[1] &&
        a.castling_rights == b.castling_rights && a.fifty_move_counter == b.fifty_move_counter &&
        a.plies_since_null == b.plies_since_null && a.psq_score == b.psq_score && a.ep_square == b.ep_square &&
        a.key == b.key && a.checkers == b.checkers && a.captured_type == b.captured_type && a.previous == b.previous;
    return same_record && st == o.st && !std::memcmp(board, o.board, sizeof board) &&
           !std::memcmp(by_type, o.by_type, sizeof by_type) && !std::memcmp(by_colour, o.by_colour, sizeof by_colour) &&
           !std::memcmp(piece_count, o.piece_count, sizeof piece_count) &&
           !std::memcmp(castling_mask, o.castling_mask, sizeof castling_mask) &&
           !std::memcmp(castling_rook_square, o.castling_rook_square, sizeof castling_rook_square) &&
           !std::memcmp(castling_path, o.castling_path, sizeof castling_path) && lists == o.lists &&
           start_ply == o.start_ply && side == o.side && chess960 == o.chess960 && thread == o.thread;
  }
  StateRecord record;
  const StateRecord* st;
  int board[64];
  Bitboard by_type[8], by_colour[2], castling_path[4];
  int piece_count[2][8], castling_mask[64], castling_rook_square[4];
  std::array<std::array<std::array<int, 16>, 8>, 2> lists;
  int start_ply, side, chess960;
  const SearchThread* thread;
};

}  // namespace board_test
