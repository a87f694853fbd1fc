// The "eval" command seen from outside: the whole table, which positions an endgame rule decides, the
// scaling and imbalance figures, symmetry under "flip", determinism and the weight options.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

// Runs the engine on the given lines of standard input and returns its standard output as text.
std::string run_session(const std::string& input) {
  const EngineRun run = run_engine(split_lines(input));
  std::string output;
  for (const std::string& line : run.out) output += line + "\n";
  return output;
}

// The reports in an output, each from its header to the line after it that ends it.
std::vector<std::string> reports_in(const std::string& output) {
  std::vector<std::string> reports;
  const std::string header = "           Eval term |";
  for (size_t at = output.find(header); at != std::string::npos;) {
    const size_t next = output.find(header, at + 1);
    reports.push_back(output.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return reports;
}

std::string eval_of(const std::string& fen, const std::string& setup = "") {
  const auto reports = reports_in(run_session(setup + "position fen " + fen + "\neval\nquit\n"));
  return reports.empty() ? std::string() : reports[0];
}

// One report parsed: the eight numbers (or four totals) of each row, the margins, the scaling line and
// the total evaluation.
struct ParsedReport {
  std::map<std::string, std::vector<double>> rows;
  double margin[2] = {0, 0};
  std::string scaling;
  double total = 0;
  bool decided = true;
};

ParsedReport parse(const std::string& report) {
  ParsedReport parsed;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Uncertainty margin: White: ", 0) == 0) {
      parsed.decided = false;
      std::sscanf(line.c_str(), "Uncertainty margin: White: %lf, Black: %lf", &parsed.margin[0], &parsed.margin[1]);
    } else if (line.rfind("Scaling: ", 0) == 0) {
      parsed.scaling = line;
    } else if (line.rfind("Total evaluation: ", 0) == 0) {
      parsed.total = std::stod(line.substr(18));
    } else if (line.size() > 21 && line[20] == ' ' && line[21] == '|' && line.find("Eval term") == std::string::npos &&
               line.find("MG") == std::string::npos) {
      const std::string label = line.substr(0, 20).substr(line.find_first_not_of(' '));
      std::istringstream cells(line.substr(21));
      std::vector<double> numbers;
      for (std::string word; cells >> word;)
        if (word != "|" && word != "---") numbers.push_back(std::stod(word));
      parsed.rows[label] = numbers;
    }
  }
  return parsed;
}

TEST(EvalReport, StartPositionTable) {
  const std::string expected =
      "           Eval term |    White    |    Black    |     Total     \n"
      "                     |   MG    EG  |   MG    EG  |   MG     EG   \n"
      "---------------------+-------------+-------------+---------------\n"
      "Material, PST, Tempo |   ---   --- |   ---   --- |   0.00   0.00 \n"
      "  Material imbalance |   ---   --- |   ---   --- |   0.00   0.00 \n"
      "               Pawns |   ---   --- |   ---   --- |   0.00   0.00 \n"
      "             Knights |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
      "             Bishops |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
      "               Rooks | -0.45  0.00 | -0.45  0.00 |  +0.00  +0.00 \n"
      "              Queens |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
      "            Mobility | -0.62 -1.19 | -0.62 -1.19 |  +0.00  +0.00 \n"
      "         King safety |  1.33 -0.08 |  1.33 -0.08 |  +0.00  +0.00 \n"
      "             Threats |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
      "        Passed pawns |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
      "   Unstoppable pawns |   ---   --- |   ---   --- |  +0.00  +0.00 \n"
      "               Space |  0.46  0.00 |  0.46  0.00 |  +0.00  +0.00 \n"
      "---------------------+-------------+-------------+---------------\n"
      "               Total |   ---   --- |   ---   --- |  +0.12  +0.06 \n"
      "\n"
      "Uncertainty margin: White: +0.00, Black: +0.00\n"
      "Scaling: 100.00% MG,   0.00% * 100.00% EG.\n"
      "Total evaluation: 0.12\n";
  const auto reports = reports_in(run_session("eval\nquit\n"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], expected);

  // Everything is from White's point of view, so with Black to move only the tempo changes sign.
  const std::string black = eval_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_NE(black.find("               Total |   ---   --- |   ---   --- |  -0.12  -0.06 \n"), std::string::npos);
  EXPECT_NE(black.find("Total evaluation: -0.12\n"), std::string::npos);
}

// Each row runs in a fresh engine, so the first two meet material key 0 and pawn key 0 on a cache
// that has never been filled.
TEST(EvalReport, RoutingAndMaterialFigures) {
  struct Case {
    const char* fen;
    bool decided;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true, {}},
      {"r3k3/8/8/8/8/8/8/R3K2R w - - 0 1",
       false,
       {"Material, PST, Tempo |   ---   --- |   ---   --- |   6.35   6.47 \n",
        "  Material imbalance |   ---   --- |   ---   --- |  -0.09  -0.09 \n",
        "               Rooks |  0.43  0.21 |  0.22  0.11 |",
        "         King safety | -0.39  0.00 | -0.39  0.00 |", "Scaling:   0.00% MG, 100.00% * 100.00% EG.\n"}},
      {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true, {}},
      {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", true, {}},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", true, {}},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", true, {}},
      {"4k2r/8/8/8/8/8/8/4K3 b - - 0 1", true, {}},
      {"4k3/4p3/8/8/8/8/8/4K2R w - - 0 1", true, {}},
      {"3rkr2/8/8/8/8/8/8/3QK3 w - - 0 1",
       false,
       {"  Material imbalance |   ---   --- |   ---   --- |   0.14   0.14 \n",
        "Scaling:   8.59% MG,  91.41% *   9.38% EG.\n"}},
      {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       false,
       {"  Material imbalance |   ---   --- |   ---   --- |   0.63   0.63 \n",
        "Scaling:  87.50% MG,  12.50% * 100.00% EG.\n"}},
      {"8/2b5/4k3/2p5/3P4/3B4/4P3/4K3 w - - 0 1", false, {"*  50.00% EG.\n"}},
      {"8/1b6/4k3/2p5/3P4/3B4/4P3/4K3 w - - 0 1", false, {"* 100.00% EG.\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    const std::string report = eval_of(c.fen);
    ASSERT_FALSE(report.empty());
    const ParsedReport parsed = parse(report);
    EXPECT_EQ(parsed.decided, c.decided);
    if (c.decided) {
      // The table stops after "Total", and every total carries a plus sign, the first three included.
      const std::string total_row = "               Total |   ---   --- |   ---   --- |  +0.00  +0.00 \n";
      const size_t at = report.find(total_row);
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(report.find_first_not_of('\n', at + total_row.size()), std::string::npos);
      EXPECT_NE(report.find("Material, PST, Tempo |   ---   --- |   ---   --- |  +0.00  +0.00 \n"), std::string::npos);
      for (const auto& [label, numbers] : parsed.rows)
        for (double x : numbers) EXPECT_EQ(x, 0.0) << label;
    }
    for (const std::string& line : c.lines) EXPECT_NE(report.find(line), std::string::npos) << line;
  }
}

// "eval", "flip", "eval": colour columns exchange, totals negate, margins exchange, the scaling stays.
TEST(EvalReport, FlipSymmetry) {
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r1b2rk1/pp3ppp/2n5/3qp1N1/8/3B4/PPP2PPP/R2QR1K1 w - - 0 1",
      "2kr3r/ppp2ppp/2n5/2b1q3/4P3/2N2Q2/PPP2PPP/R1B2RK1 b - - 0 1",
      "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NBPN2/PP3PPP/R2QK2R w KQ - 0 1",
      "6k1/5ppp/8/8/1P6/8/5PPP/6K1 b - - 0 1",
      "8/8/1p6/p1p5/P1P4k/1P6/8/7K w - - 0 1",
      "8/6k1/8/3B4/8/2b5/P4K2/8 w - - 0 1",
      "8/8/4k3/8/4P3/4K3/8/r6R w - - 0 1",
      "r3k2r/1pp2ppp/p1n5/4P3/2Bq4/8/PP3PPP/R2Q1RK1 b kq - 0 1",
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    const std::string output = run_session(std::string("position fen ") + fen + "\nd\neval\nflip\neval\nquit\n");
    // A refused FEN would leave the start position in place and prove nothing.
    ASSERT_NE(output.find(std::string("Fen is: ") + fen + "\n"), std::string::npos);
    const auto reports = reports_in(output);
    ASSERT_EQ(reports.size(), 2u);
    const ParsedReport a = parse(reports[0]), b = parse(reports[1]);
    ASSERT_FALSE(a.decided);
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (const auto& [label, x] : a.rows) {
      const std::vector<double>& y = b.rows.at(label);
      ASSERT_EQ(x.size(), y.size()) << label;
      if (x.size() == 6) {
        for (int i = 0; i < 2; ++i) {
          EXPECT_EQ(x[i], y[i + 2]) << label;
          EXPECT_EQ(x[i + 2], y[i]) << label;
          EXPECT_EQ(x[i + 4], -y[i + 4]) << label;
        }
      } else {
        for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(x[i], -y[i]) << label;
      }
    }
    EXPECT_EQ(a.margin[0], b.margin[1]);
    EXPECT_EQ(a.margin[1], b.margin[0]);
    // With an endgame half of exactly 0 Black is always the side whose factor counts.
    if (a.rows.at("Total")[1] != 0) {
      EXPECT_EQ(a.scaling, b.scaling);
    }
    // Rounding to a multiple of 8 takes halves up, so a value 4 above one may differ by 8 units.
    const long sum = std::lround((a.total + b.total) * 100);
    EXPECT_TRUE(sum == 0 || sum == 4 || sum == 5) << a.total << " " << b.total;
  }
}

TEST(EvalReport, TextDependsOnlyOnThePosition) {
  const auto reports = reports_in(run_session(
      "position startpos moves e2e4 e7e5 g1f3 b8c6\neval\neval\n"
      "position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\neval\nflip\nflip\neval\nquit\n"));
  ASSERT_EQ(reports.size(), 4u);
  for (const std::string& r : reports) EXPECT_EQ(r, reports[0]);
}

// Each weight option takes effect at the next "eval" of the same session.
TEST(EvalReport, WeightOptions) {
  struct Case {
    const char* setoption;
    const char* fen;
    const char* line;
  };
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const char* attack = "r1b2rk1/pp3ppp/2n5/3qp1N1/8/3B4/PPP2PPP/R2QR1K1 w - - 0 1";
  const Case cases[] = {
      {"Mobility (Middle Game) value 0", start, "            Mobility |  0.00 -1.19 |  0.00 -1.19 |"},
      {"Mobility (Middle Game) value 200", start, "            Mobility | -1.23 -1.19 | -1.23 -1.19 |"},
      {"Mobility (Endgame) value 200", start, "            Mobility | -0.62 -2.39 | -0.62 -2.39 |"},
      {"Space value 0", start, "               Space |  0.00  0.00 |  0.00  0.00 |"},
      {"Space value 200", start, "               Space |  0.93  0.00 |  0.93  0.00 |"},
      {"Cowardice value 0", attack, "Uncertainty margin: White: +0.00, Black: +0.13\n"},
      {"Aggressiveness value 0", attack, "Uncertainty margin: White: +0.05, Black: +0.00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setoption);
    const auto reports = reports_in(run_session(std::string("position fen ") + c.fen + "\neval\nsetoption name " +
                                               c.setoption + "\neval\nquit\n"));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].find(c.line), std::string::npos);
    EXPECT_NE(reports[1].find(c.line), std::string::npos);
  }
}

}  // namespace
