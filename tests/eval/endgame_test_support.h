// Shared setup for the endgame and bitbase tests: tables once, positions from FEN, and the colour-flipped
// and file-mirrored twins of a FEN.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/endgame.h"
#include "eval/kpk.h"

inline void prepare_endgame_tables() {
  static std::once_flag once;
  std::call_once(once, [] {
    build_bitboard_tables();
    init_position_tables();
    build_kpk_bitbase();
  });
}

// A position read from FEN with no owning thread, as the registry's and the tests' scratch boards are.
inline std::unique_ptr<Position> board_from(const std::string& fen) {
  prepare_endgame_tables();
  auto pos = std::make_unique<Position>();
  EXPECT_TRUE(pos->set_from_fen(fen, false, nullptr)) << fen;
  return pos;
}

inline std::vector<std::string> fen_fields(const std::string& fen) {
  std::istringstream in(fen);
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

inline std::vector<std::string> fen_ranks(const std::string& placement) {
  std::vector<std::string> ranks;
  std::string cur;
  for (char ch : placement) {
    if (ch == '/') {
      ranks.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  ranks.push_back(cur);
  return ranks;
}

inline std::string join_ranks(const std::vector<std::string>& ranks) {
  std::string out;
  for (std::size_t i = 0; i < ranks.size(); ++i) out += (i ? "/" : "") + ranks[i];
  return out;
}

// The same position with colours exchanged: ranks reversed, case swapped, the other side to move.
// Castling and en passant are dropped (no endgame test uses them).
inline std::string flip_colours(const std::string& fen) {
  auto fields = fen_fields(fen);
  auto ranks = fen_ranks(fields[0]);
  std::reverse(ranks.begin(), ranks.end());
  for (auto& r : ranks)
    for (char& ch : r)
      if (std::isalpha(static_cast<unsigned char>(ch)))
        ch = std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch) : std::toupper(ch);
  std::string side = fields.size() > 1 && fields[1] == "b" ? "w" : "b";
  return join_ranks(ranks) + " " + side + " - - 0 1";
}

// The same position mirrored a <-> h.
inline std::string mirror_files(const std::string& fen) {
  auto fields = fen_fields(fen);
  auto ranks = fen_ranks(fields[0]);
  for (auto& r : ranks) std::reverse(r.begin(), r.end());
  std::string side = fields.size() > 1 ? fields[1] : "w";
  return join_ranks(ranks) + " " + side + " - - 0 1";
}

// The four twins of a position: itself, colour-flipped, file-mirrored, both.
inline std::vector<std::string> symmetric_twins(const std::string& fen) {
  return {fen, flip_colours(fen), mirror_files(fen), flip_colours(mirror_files(fen))};
}
