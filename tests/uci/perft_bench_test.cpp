// The perft and benchmark report on standard error, and the leaf counts behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "engine_process.h"
#include "engine_session.h"

namespace {

struct Report {
  std::vector<std::string> progress;  // "Position: i/n" and "Perft ..." lines in order
  int64_t elapsed = -1, total = -1, speed = -1;
  bool layout_ok = false;  // the closing block is laid out exactly
};

int64_t number_after(const std::string& line, const std::string& label) {
  if (line.rfind(label, 0) != 0) return -1;
  return std::stoll(line.substr(label.size()));
}

// Reads one report from stderr lines: an empty line before every progress line and the closing block.
Report parse_report(const std::vector<std::string>& err) {
  Report r;
  size_t i = 0;
  while (i + 1 < err.size() && err[i].empty() && err[i + 1] != "===========================") {
    r.progress.push_back(err[i + 1]);
    i += 2;
  }
  if (err.size() != i + 5 || !err[i].empty() || err[i + 1] != "===========================") return r;
  r.elapsed = number_after(err[i + 2], "Total time (ms) : ");
  r.total = number_after(err[i + 3], "Nodes searched  : ");
  r.speed = number_after(err[i + 4], "Nodes/second    : ");
  r.layout_ok = r.elapsed >= 1 && r.total >= 0 && r.speed == r.total * 1000 / r.elapsed;
  return r;
}

// Every report in the lines, in order: each one closes with its "Nodes/second" line.
std::vector<Report> parse_reports(const std::vector<std::string>& err) {
  std::vector<Report> reports;
  std::vector<std::string> one;
  for (const std::string& line : err) {
    one.push_back(line);
    if (line.rfind("Nodes/second    : ", 0) == 0) {
      reports.push_back(parse_report(one));
      one.clear();
    }
  }
  return reports;
}

// The bench that fingerprints the search and the total it must report, from the one file that the
// cross-build check reads too.
struct Fingerprint {
  std::string command;
  int64_t nodes = -1;
};

Fingerprint read_fingerprint() {
  Fingerprint f;
  for (const std::string& line : split_lines(read_file(VANTOREL_BENCH_FINGERPRINT))) {
    if (line.rfind("command: ", 0) == 0) f.command = line.substr(9);
    if (line.rfind("nodes: ", 0) == 0) f.nodes = number_after(line, "nodes: ");
  }
  return f;
}

std::vector<std::string> perft_lines(const std::vector<std::string>& err) {
  std::vector<std::string> lines;
  for (const std::string& line : err)
    if (line.rfind("Perft ", 0) == 0) lines.push_back(line);
  return lines;
}

struct PerftRow {
  std::string fen;
  int depth;
  int64_t nodes;
};

std::vector<PerftRow> public_perft_rows() {
  std::ifstream in(std::string(VANTOREL_DATA_DIR) + "/perft-public.tsv");
  std::vector<PerftRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    PerftRow row;
    std::string depth, nodes;
    if (std::getline(fields, row.fen, '\t') && std::getline(fields, depth, '\t') && std::getline(fields, nodes, '\t'))
      rows.push_back({row.fen, std::stoi(depth), std::stoll(nodes)});
  }
  return rows;
}

// Runs the rows whose leaf count is within the given range in one engine.
void check_public_rows(int64_t min_nodes, int64_t max_nodes) {
  const std::vector<PerftRow> all = public_perft_rows();
  ASSERT_FALSE(all.empty()) << "perft-public.tsv not found under " << VANTOREL_DATA_DIR;
  std::vector<std::string> input, expected;
  for (const PerftRow& row : all)
    if (row.nodes >= min_nodes && row.nodes <= max_nodes) {
      input.push_back("position fen " + row.fen);
      input.push_back("perft " + std::to_string(row.depth));
      expected.push_back("Perft " + std::to_string(row.depth) + " leaf nodes: " + std::to_string(row.nodes));
    }
  EngineSetup setup;
  setup.timeout_seconds = 1800;
  const EngineRun run = run_engine(input, setup);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(perft_lines(run.err), expected);
}

}  // namespace

TEST(PerftReport, IsLaidOutExactly) {
  const EngineRun run = run_engine({"perft 1"});
  ASSERT_EQ(run.err.size(), 9u) << testing::PrintToString(run.err);
  EXPECT_EQ(std::vector<std::string>(run.err.begin(), run.err.begin() + 6),
            (std::vector<std::string>{"", "Position: 1/1", "", "Perft 1 leaf nodes: 20", "", "==========================="}));
  const Report r = parse_report(run.err);
  EXPECT_TRUE(r.layout_ok) << testing::PrintToString(run.err);
  EXPECT_EQ(r.total, 20);
  EXPECT_TRUE(replies(run).empty());  // nothing of it on standard output
}

TEST(PerftReport, CountsSmallTrees) {
  struct Case {
    std::string position;
    std::vector<int64_t> counts;  // depth 1 up
  };
  const std::vector<Case> cases = {
      {"startpos", {20, 400, 8902, 197281}},
      {"fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10", {48, 2039, 97862}},
      {"fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11", {14, 191, 2812, 43238}},
      {"fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", {0}},  // mated
  };
  std::vector<std::string> input, expected;
  for (const Case& c : cases) {
    input.push_back("position " + c.position);
    for (size_t d = 1; d <= c.counts.size(); ++d) {
      input.push_back("perft " + std::to_string(d));
      expected.push_back("Perft " + std::to_string(d) + " leaf nodes: " + std::to_string(c.counts[d - 1]));
    }
  }
  // The same counts with Chess960 castling rules for the position with castling rights.
  input.push_back("setoption name UCI_Chess960 value true");
  input.push_back("position " + cases[1].position);
  input.push_back("perft 2");
  expected.push_back("Perft 2 leaf nodes: 2039");
  const EngineRun run = run_engine(input);
  EXPECT_EQ(perft_lines(run.err), expected);

  const EngineRun mated = run_engine({"position " + cases[3].position, "perft 1"});
  const Report r = parse_report(mated.err);
  EXPECT_TRUE(r.layout_ok);
  EXPECT_EQ(r.total, 0);
  EXPECT_EQ(r.speed, 0);
}

TEST(PerftReport, RefusesDepthsWithoutAnEnd) {
  const EngineRun run = run_engine({"perft 0", "perft -1", "perft x", "perft 65", "perft 99999999999999999999",
                                    "bench 32 1 0 current perft", "bench 32 1 -5 default perft", "isready"});
  EXPECT_TRUE(run.err.empty()) << testing::PrintToString(run.err);
  EXPECT_EQ(replies(run), std::vector<std::string>{"readyok"});
  EXPECT_EQ(run.status, 0);
}

TEST(PerftReport, MatchesPublicCounts) { check_public_rows(0, 20'000'000); }

// Rows of more than 20 million leaves (seconds in a Release build): the Slow tests, which the
// sanitizer builds leave out.
TEST(PerftReportSlow, DeepPublicCounts) {
  check_public_rows(20'000'001, INT64_MAX);
}

TEST(Bench, PerftTotalsOverBuiltInPositions) {
  struct Case {
    std::string words;
    int64_t total;
  };
  const std::vector<Case> cases = {
      {"bench 32 1 1 default perft", 629},
      {"bench 32 1 2 default perft", 21106},
      {"bench 32 1 3 default perft", 885751},
      {"bench 16 1 3 current perft", 8902},
  };
  for (const Case& c : cases) {
    const Report r = parse_report(run_engine({c.words}).err);
    ASSERT_TRUE(r.layout_ok) << c.words;
    EXPECT_EQ(r.total, c.total) << c.words;
    const bool all = c.words.find("default") != std::string::npos;
    ASSERT_EQ(r.progress.size(), all ? 32u : 2u) << c.words;
    EXPECT_EQ(r.progress[0], all ? "Position: 1/16" : "Position: 1/1");
    EXPECT_EQ(r.progress[all ? 30 : 0], all ? "Position: 16/16" : "Position: 1/1");
  }
}

TEST(Bench, ReadsPositionFiles) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/empty.txt", "\n\n\n");
  // Blank, carriage-return and unplayable lines are skipped and not counted.
  write_file(dir + "/mixed.txt",
             "  \r\n\r\n8/8/8/8/8/8/8/8 w - - 0 1\n  8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11 \r\n"
             "P3k3/8/8/8/8/8/8/4K3 w - - 0 1\ngarbage\n");

  const Report empty = parse_report(run_engine({"bench 16 1 3 " + dir + "/empty.txt perft"}).err);
  EXPECT_TRUE(empty.layout_ok);
  EXPECT_TRUE(empty.progress.empty());
  EXPECT_EQ(empty.total, 0);
  EXPECT_EQ(empty.speed, 0);

  const Report mixed = parse_report(run_engine({"bench 16 1 2 " + dir + "/mixed.txt perft"}).err);
  EXPECT_EQ(mixed.progress, (std::vector<std::string>{"Position: 1/1", "Perft 2 leaf nodes: 191"}));
  EXPECT_EQ(mixed.total, 191);

  const EngineRun missing = run_engine({"bench 16 1 12 " + dir + "/nosuchfile", "isready"});
  EXPECT_EQ(missing.err, std::vector<std::string>{"Unable to open file " + dir + "/nosuchfile"});
  EXPECT_TRUE(replies(missing).empty());
  EXPECT_EQ(missing.status, 1);
}

TEST(Bench, SearchModesVisitEveryPosition) {
  // The node counts belong to the search; here only the run over the list and the report. The limits
  // end every search quickly (a negative move time has passed as soon as the search starts; the
  // saturation of large ones is a unit test), and the last run's missing words take their defaults:
  // the built-in positions, to a depth.
  for (const std::string words : {"bench 16 1 1 default depth", "bench 16 1 -1 default time",
                                  "bench 16 1 -3 default nodes", "bench 16 1 1 default mate", "bench 16 1 1"}) {
    const Report r = parse_report(run_engine({words}).err);
    EXPECT_TRUE(r.layout_ok) << words;
    ASSERT_EQ(r.progress.size(), 16u) << words;
    EXPECT_EQ(r.progress.front(), "Position: 1/16");
    EXPECT_EQ(r.progress.back(), "Position: 16/16");
  }
}

// "bench" and "perft" while a search runs, with standard error joined to standard output so that the
// order of the two shows. A search with a limit runs to its end and an infinite or pondering one is
// stopped; either way its bestmove comes before the report, and the option changes that waited for the
// search are applied before the benchmark's own: its total is that of a fresh engine.
TEST(Bench, WaitsForTheRunningSearch) {
  using namespace std::chrono_literals;
  const int64_t fresh_total = parse_report(run_engine({"bench 16 1 3 current depth"}).err).total;
  ASSERT_GT(fresh_total, 0);
  struct Case {
    std::string go;
    std::vector<std::string> during;
    std::string command;
    int64_t total;
    bool runs_to_its_end;
  };
  const Case cases[] = {
      {"go movetime 2000", {"setoption name Hash value 64", "setoption name Clear Hash"}, "perft 2", 400, true},
      {"go movetime 2000", {"setoption name Threads value 2"}, "bench 16 1 3 current depth", fresh_total, true},
      {"go infinite", {"setoption name Clear Hash"}, "bench 16 1 3 current depth", fresh_total, false},
      {"go ponder wtime 60000 btime 60000", {}, "perft 2", 400, false},
  };
  EngineSession::Launch joined;
  joined.program = "/bin/sh";
  joined.args = {"-c", "exec \"$0\" 2>&1", VANTOREL_BINARY};
  EngineSession engine(joined);
  engine.send("setoption name Threads value 1");
  engine.send("position startpos");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go + ", then " + c.command);
    const auto sent = EngineSession::Clock::now();
    engine.send(c.go);
    engine.read_for(200ms);
    for (const std::string& command : c.during) engine.send(command);
    engine.send(c.command);
    bool found = false;
    const auto lines = engine.read_until_prefix("Nodes/second", 120s, &found);
    ASSERT_TRUE(found);
    auto starts = [&](const std::string& prefix) {
      return std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.text.rfind(prefix, 0) == 0; });
    };
    const auto bestmove = starts("bestmove "), report = starts("Position: 1/1");
    ASSERT_NE(bestmove, lines.end());
    ASSERT_NE(report, lines.end());
    EXPECT_LT(bestmove, report);
    if (c.runs_to_its_end) {
      EXPECT_GE(bestmove->when - sent, 1500ms);
    }
    EXPECT_EQ(number_after(std::prev(lines.end(), 2)->text, "Nodes searched  : "), c.total);
  }
  engine.send("quit");
  EXPECT_EQ(engine.finish(10s), 0);
}

// Any change to the searched tree shows here; see the file for when and how to update the total. The
// bench runs again after a search in the same process: nothing a search leaves behind (table, history,
// killers) may change the total.
TEST(Bench, RepeatsTheFingerprintTotal) {
  const Fingerprint f = read_fingerprint();
  ASSERT_FALSE(f.command.empty()) << VANTOREL_BENCH_FINGERPRINT;
  ASSERT_GT(f.nodes, 0) << VANTOREL_BENCH_FINGERPRINT;
  // A few seconds natively, about ten times that under ThreadSanitizer.
  const std::chrono::seconds limit(600);
  bool found = false;
  EngineSession engine;
  engine.send(f.command);
  engine.send("isready");
  engine.read_until_prefix("readyok", limit, &found);
  ASSERT_TRUE(found);
  engine.send("position startpos moves e2e4");
  engine.send("go depth 9");
  engine.read_until_prefix("bestmove", limit, &found);
  ASSERT_TRUE(found);
  engine.send(f.command);
  EXPECT_EQ(engine.finish(limit), 0);
  const std::vector<Report> reports = parse_reports(split_lines(engine.error_text()));
  ASSERT_EQ(reports.size(), 2u) << engine.error_text();
  for (const Report& r : reports) {
    EXPECT_TRUE(r.layout_ok);
    EXPECT_EQ(r.total, f.nodes) << f.command;
  }
}
