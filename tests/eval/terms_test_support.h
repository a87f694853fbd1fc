// Shared setup for the evaluation-term tests: tables, options and weights once, and the traced terms of
// a position read from FEN.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "interface/options.h"
#include "search/threads.h"

inline void prepare_term_tables() {
  static std::once_flag once;
  std::call_once(once, [] {
    build_bitboard_tables();
    init_position_tables();
    if (!OptionTable.contains("Cowardice")) register_options();
    load_eval_weights();
  });
}

// The owner of the caches every term test evaluates with.
inline SearchThread& term_test_thread() {
  prepare_term_tables();
  static std::unique_ptr<SearchThread> owner = std::make_unique<SearchThread>(&SearchThread::worker_loop);
  return *owner;
}

// What the traced evaluation of one position stored: the report terms and the two king-danger margins.
struct TracedTerms {
  PhaseScore terms[2][16];
  int margins[2];
  bool decided;
};

inline TracedTerms traced_terms(const Position& pos, Color root_side) {
  std::memset(EvalReportTerms, 0, sizeof EvalReportTerms);
  EvalTraceSummary summary{};
  int margin = 0;
  evaluate_generic<true>(pos, margin, root_side, &summary);
  TracedTerms out{};
  std::memcpy(out.terms, EvalReportTerms, sizeof out.terms);
  out.margins[White] = summary.margins[White];
  out.margins[Black] = summary.margins[Black];
  out.decided = summary.decided;
  return out;
}

// Reads the FEN into pos (owned by the term-test thread); fails the test when the reader refuses it.
inline bool load_position(Position& pos, const std::string& fen) {
  const bool ok = pos.set_from_fen(fen, false, &term_test_thread());
  EXPECT_TRUE(ok) << fen;
  return ok;
}

// The traced terms of a FEN with the side to move as root side, as "eval" evaluates it.
inline TracedTerms traced_terms(const std::string& fen) {
  Position pos;
  if (!load_position(pos, fen)) return {};
  return traced_terms(pos, pos.side_to_move);
}

// A PhaseScore as "(mg, eg)" for failure messages.
inline std::string halves(PhaseScore v) {
  std::ostringstream out;
  out << '(' << mg(v) << ", " << eg(v) << ')';
  return out.str();
}

inline std::vector<std::string> split_fen(const std::string& fen) {
  std::istringstream in(fen);
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  while (fields.size() < 6) fields.push_back(fields.size() == 4 ? "0" : fields.size() == 5 ? "1" : "-");
  return fields;
}

// The FEN without castling rights and en-passant square.
inline std::string without_rights(const std::string& fen) {
  const auto f = split_fen(fen);
  return f[0] + " " + f[1] + " - - " + f[4] + " " + f[5];
}

// The FEN mirrored a <-> h, without castling rights and en-passant square.
inline std::string mirrored_files(const std::string& fen) {
  const auto f = split_fen(fen);
  std::string placement, rank;
  for (char ch : f[0] + "/") {
    if (ch == '/') {
      if (!placement.empty()) placement += '/';
      placement.append(rank.rbegin(), rank.rend());
      rank.clear();
    } else {
      rank += ch;
    }
  }
  return placement + " " + f[1] + " - - " + f[4] + " " + f[5];
}

// Report slots with a White and a Black column; the others hold a White-view total under White.
constexpr int PerColourTerms[] = {2, 3, 4, 5, 6, 10, 11, 12, 14};
constexpr int TotalOnlyTerms[] = {1, 8, 9, 13, 15};

// Colour flip (mirror_colours) exchanges the columns, negates the totals and exchanges the margins;
// an a-h mirror built by hand (no castling rights) changes nothing.
inline void expect_symmetric(const std::string& fen, bool chess960 = false) {
  SCOPED_TRACE(fen);
  SearchThread& owner = term_test_thread();
  Position pos, flipped;
  ASSERT_TRUE(pos.set_from_fen(fen, chess960, &owner));
  ASSERT_TRUE(flipped.set_from_fen(fen, chess960, &owner));
  flipped.mirror_colours();
  const TracedTerms a = traced_terms(pos, pos.side_to_move);
  const TracedTerms b = traced_terms(flipped, flipped.side_to_move);
  ASSERT_EQ(a.decided, b.decided);
  for (int t : PerColourTerms)
    for (Color c : {White, Black})
      EXPECT_EQ(a.terms[c][t], b.terms[c ^ 1][t]) << "slot " << t << " colour " << c << ": " << halves(a.terms[c][t])
                                                  << " vs " << halves(b.terms[c ^ 1][t]);
  for (int t : TotalOnlyTerms) EXPECT_EQ(a.terms[White][t], -b.terms[White][t]) << "slot " << t;
  EXPECT_EQ(a.margins[White], b.margins[Black]);
  EXPECT_EQ(a.margins[Black], b.margins[White]);

  Position plain, mirrored;
  ASSERT_TRUE(plain.set_from_fen(without_rights(fen), chess960, &owner));
  ASSERT_TRUE(mirrored.set_from_fen(mirrored_files(fen), chess960, &owner));
  const TracedTerms p = traced_terms(plain, plain.side_to_move);
  const TracedTerms m = traced_terms(mirrored, mirrored.side_to_move);
  ASSERT_EQ(p.decided, m.decided);
  for (Color c : {White, Black})
    for (int t = 0; t < 16; ++t) EXPECT_EQ(p.terms[c][t], m.terms[c][t]) << "mirrored files, slot " << t << " colour " << c;
  EXPECT_EQ(p.margins[White], m.margins[White]);
  EXPECT_EQ(p.margins[Black], m.margins[Black]);
}
