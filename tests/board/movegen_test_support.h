// Helpers for the move generation, rules and notation tests: a position with the records of the moves
// played on it, generator output as text, and the public perft rows.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/notation.h"

namespace board_test {

inline const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A position set up from FEN that owns the records of the moves played on it. Not copyable: the
// position's chain points into `records`.
struct Game {
  explicit Game(const std::string& fen, bool chess960 = false) {
    EXPECT_TRUE(pos.set_from_fen(fen, chess960, nullptr)) << fen;
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Plays blank-separated coordinate moves; false at the first word that is not a legal move.
  bool play(const std::string& moves) {
    std::istringstream in(moves);
    for (std::string word; in >> word;) {
      const Move m = move_from_text(pos, word);
      if (m == NoMove) return false;
      records.emplace_back();
      pos.make_move(m, records.back());
    }
    return true;
  }

  Position pos;
  std::deque<StateRecord> records;  // never moves a record once made
};

using Generator = ScoredMove* (*)(const Position&, ScoredMove*);

inline std::vector<Move> generate(const Position& pos, Generator generator) {
  ScoredMove moves[MaxMoves];
  const ScoredMove* end = generator(pos, moves);
  std::vector<Move> out;
  for (const ScoredMove* p = moves; p != end; ++p) out.push_back(p->move);
  return out;
}

inline std::string texts(const std::vector<Move>& moves, bool chess960) {
  std::string out;
  for (Move m : moves) {
    if (!out.empty()) out += ' ';
    out += move_to_text(m, chess960);
  }
  return out;
}

struct PerftRow {
  std::string fen;
  int plies;
  uint64_t leaves;
};

inline void PrintTo(const PerftRow& row, std::ostream* os) { *os << row.fen << " at " << row.plies << " plies"; }

// The rows of the public perft table (FEN, plies, leaves; tab separated).
inline std::vector<PerftRow> public_perft_rows() {
  std::vector<PerftRow> rows;
  std::ifstream in(std::string(VANTOREL_DATA_DIR) + "/perft-public.tsv");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string fen, plies, leaves;
    if (std::getline(fields, fen, '\t') && std::getline(fields, plies, '\t') && std::getline(fields, leaves, '\t'))
      rows.push_back({fen, std::stoi(plies), std::stoull(leaves)});
  }
  return rows;
}

}  // namespace board_test
