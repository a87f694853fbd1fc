// The search log through the protocol: "Use Search Log" and "Search Log Filename", the file's header,
// iteration lines and summary against what the search printed, the searches that write nothing, a log
// that cannot be opened, and the log switched on or off, or to another file, between searches and
// during one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../board/movegen_test_support.h"
#include "../search/book_test_support.h"
#include "engine_process.h"
#include "engine_session.h"
#include "search/book.h"
#include "search/searchlog.h"

using namespace std::chrono_literals;

namespace {

using board_test::Game;
using board_test::StartFen;

constexpr size_t ColumnsWidth = 28;  // depth, score, time and nodes before the first move

// One search's record in the log file.
struct LoggedSearch {
  std::string fen;                      // after "Searching: "
  std::string clock;                    // the line "infinite: ... moves to go: ..."
  std::vector<std::string> iterations;  // each with its continuation lines, joined by "\n"
  std::vector<std::string> summary;     // the four lines from "Nodes: "
};

// Splits the log into its searches: each begins with an empty line and "Searching: ".
std::vector<LoggedSearch> parse_log(const std::string& text) {
  std::vector<LoggedSearch> searches;
  const std::vector<std::string> lines = split_lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() && i + 2 < lines.size() && lines[i + 1].rfind("Searching: ", 0) == 0) {
      searches.push_back({lines[i + 1].substr(11), lines[i + 2], {}, {}});
      i += 2;
    } else if (searches.empty()) {
      ADD_FAILURE() << "text before the first header: '" << line << "'";
    } else if (!searches.back().summary.empty() || line.rfind("Nodes: ", 0) == 0) {
      searches.back().summary.push_back(line);
    } else if (line.rfind(std::string(ColumnsWidth, ' '), 0) == 0 && !searches.back().iterations.empty()) {
      searches.back().iterations.back() += "\n" + line;
    } else {
      searches.back().iterations.push_back(line);
    }
  }
  return searches;
}

std::string fen_after(const std::string& moves) {
  Game game(StartFen);
  EXPECT_TRUE(game.play(moves)) << moves;
  return game.pos.write_fen();
}

// The algebraic texts of coordinate moves played from the position.
std::vector<std::string> algebraic_texts(const std::string& moves_before, const std::vector<std::string>& moves) {
  Game game(StartFen);
  EXPECT_TRUE(game.play(moves_before));
  std::vector<std::string> out;
  for (std::string word : moves) {
    const Move m = move_from_text(game.pos, word);
    EXPECT_NE(m, NoMove) << word;
    if (m == NoMove) break;
    out.push_back(move_to_algebraic(game.pos, m));
    game.play(move_to_text(m, false));
  }
  return out;
}

bool all_digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "   00:07" or " 1:02:03": minutes and seconds in two digits, hours only when there are any.
bool is_time_column(const std::string& column) {
  const size_t start = column.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  const std::string t = column.substr(start);
  const size_t colon = t.size() - 3;
  if (t.size() < 5 || t[colon] != ':' || !all_digits(t.substr(colon + 1)) || !all_digits(t.substr(colon - 2, 2)))
    return false;
  return t.size() == 5 || (t[colon - 3] == ':' && all_digits(t.substr(0, colon - 3)));
}

// The log's score text against the score of the info line: "cp" truncates where the log rounds.
void expect_same_score(const std::string& logged, const std::string& info) {
  const std::string kind = word_after(info, "score"), number = word_after(info, "score", 1);
  if (kind == "mate") {
    const int n = std::stoi(number);
    EXPECT_EQ(logged, n > 0 ? "#" + number : "-#" + std::to_string(-n)) << info;
  } else {
    ASSERT_TRUE(logged[0] == '+' || logged[0] == '-') << logged;
    EXPECT_LE(std::abs(std::lround(std::stod(logged) * 100) - std::stol(number)), 1) << logged << " for " << info;
  }
}

// One search's record against its output: the header, one line per depth that the search printed,
// each with the printed score, nodes and principal line, wrapped at column 80, then the summary. A
// stopped search may have printed the depth that the stop cut from the log.
void expect_logged(const LoggedSearch& log, const std::string& moves, const std::string& clock,
                   const std::vector<std::string>& output, bool stopped) {
  EXPECT_EQ(log.fen, fen_after(moves));
  EXPECT_EQ(log.clock, clock);
  std::vector<std::string> infos;  // the last block of each depth
  for (const std::string& line : output)
    if (line.rfind("info depth ", 0) == 0 && line.find(" pv ") != std::string::npos) {
      if (!infos.empty() && word_after(infos.back(), "depth") == word_after(line, "depth")) infos.pop_back();
      infos.push_back(line);
    }
  ASSERT_FALSE(infos.empty());
  // A "stop" that comes after a depth's info line but before its log line leaves that depth unlogged.
  if (stopped && log.iterations.size() + 1 == infos.size()) infos.pop_back();
  ASSERT_EQ(log.iterations.size(), infos.size()) << "one line per completed depth";
  for (size_t i = 0; i < infos.size(); ++i) {
    const std::string& line = log.iterations[i];
    ASSERT_GT(line.size(), ColumnsWidth) << line;
    const std::string depth = word_after(infos[i], "depth");
    EXPECT_EQ(line.substr(0, 2), (depth.size() < 2 ? " " : "") + depth) << line;
    std::string score = line.substr(2, 8);
    score.erase(0, score.find_first_not_of(' '));
    expect_same_score(score, infos[i]);
    EXPECT_TRUE(is_time_column(line.substr(10, 8))) << line;
    EXPECT_EQ(line.substr(18, 10), log_nodes_text(std::stoull(word_after(infos[i], "nodes")))) << line;
    const auto texts = algebraic_texts(moves, pv_of(infos[i]));
    EXPECT_EQ(line, wrap_log_line(line.substr(0, ColumnsWidth), texts));
    for (const std::string& part : split_lines(line)) EXPECT_LE(part.find_last_not_of(' ') + 1, 80u) << part;
  }
  ASSERT_EQ(log.summary.size(), 4u);
  EXPECT_GE(std::stoull(log.summary[0].substr(7)), std::stoull(word_after(infos.back(), "nodes")));
  EXPECT_EQ(log.summary[1].rfind("Nodes/second: ", 0), 0u);
  EXPECT_TRUE(all_digits(log.summary[1].substr(14))) << log.summary[1];
  const std::string best = word_after(output.back(), "bestmove"), ponder = word_after(output.back(), "ponder");
  const auto played = algebraic_texts(moves, ponder == "(none)" ? std::vector<std::string>{best}
                                                                : std::vector<std::string>{best, ponder});
  EXPECT_EQ(log.summary[2], "Best move: " + played[0]);
  EXPECT_EQ(log.summary[3], "Ponder move: " + (played.size() > 1 ? played[1] : "(none)"));
}

// An engine with one search thread; every search's output is read to its bestmove.
class LogEngine {
 public:
  LogEngine() {
    send("setoption name Threads value 1");
    send("setoption name Hash value 16");
  }
  ~LogEngine() {
    send("quit");
    engine.finish(10s);
  }
  void send(const std::string& line) { engine.send(line); }
  void log_to(const std::string& file) {
    send("setoption name Use Search Log value true");
    send("setoption name Search Log Filename value " + file);
  }

  // The search's lines up to its bestmove. A search that waits is ended, after its first info lines,
  // by `ending` ("stop" or "ponderhit").
  std::vector<std::string> search(const std::string& moves, const std::string& go, const std::string& ending = "") {
    send(moves.empty() ? "position startpos" : "position startpos moves " + moves);
    return search_from_here(go, ending);
  }
  std::vector<std::string> search_from_here(const std::string& go, const std::string& ending = "") {
    send(go);
    std::vector<std::string> lines;
    if (!ending.empty()) {
      lines = texts(engine.read_until_prefix("info depth 3 ", 10s));
      send(ending);
    }
    bool found = false;
    const auto rest = texts(engine.read_until_prefix("bestmove ", 30s, &found));
    EXPECT_TRUE(found) << go;
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
  }

  EngineSession engine;
};

TEST(SearchLogThroughUci, LogsTheHeaderEveryCompletedDepthAndTheSummary) {
  const struct {
    std::string moves;
    std::string go;
    std::string ending;
    std::string clock;
  } cases[] = {
      {"", "go depth 6", "", "infinite: 0 ponder: 0 time: 0 increment: 0 moves to go: 0"},
      {"e2e4", "go depth 6 wtime 1000 btime 2000 winc 20 binc 30 movestogo 7", "",
       "infinite: 0 ponder: 0 time: 2000 increment: 30 moves to go: 7"},
      {"e2e4 e7e5", "go ponder wtime 5000 btime 9000 winc 100 depth 5", "ponderhit",
       "infinite: 0 ponder: 1 time: 5000 increment: 100 moves to go: 0"},
      // A stopped search logs the depths it completed, not the one it was in.
      {"d2d4", "go infinite", "stop", "infinite: 1 ponder: 0 time: 0 increment: 0 moves to go: 0"},
      // Deep enough that the principal line passes column 80 and wraps.
      {"e2e4 c7c5", "go depth 13", "", "infinite: 0 ponder: 0 time: 0 increment: 0 moves to go: 0"},
  };
  TempDir dir;
  LogEngine engine;
  engine.log_to(dir / "search.log");
  std::vector<std::vector<std::string>> outputs;
  for (const auto& c : cases) outputs.push_back(engine.search(c.moves, c.go, c.ending));

  const auto searches = parse_log(read_file(dir / "search.log"));
  ASSERT_EQ(searches.size(), std::size(cases));
  for (size_t i = 0; i < searches.size(); ++i) {
    SCOPED_TRACE(cases[i].go);
    expect_logged(searches[i], cases[i].moves, cases[i].clock, outputs[i], cases[i].ending == "stop");
  }
  bool wrapped = false;
  for (const auto& line : searches.back().iterations) wrapped |= line.find('\n') != std::string::npos;
  EXPECT_TRUE(wrapped) << "no principal line long enough to wrap";
}

TEST(SearchLogThroughUci, ABookMoveOrAPositionWithoutMovesWritesNothing) {
  TempDir dir;
  const std::string book =
      book_test::write_book_file(dir / "book.bin", {{PolyglotBook::book_key(Game(StartFen).pos), book_test::book_move("e2e4"), 1}});
  LogEngine engine;
  engine.send("setoption name OwnBook value true");
  engine.send("setoption name Book File value " + book);
  const std::string log = dir / "search.log";
  engine.log_to(log);

  EXPECT_EQ(engine.search("", "go wtime 10000 btime 10000").back(), "bestmove e2e4 ponder (none)");
  const struct {
    std::string position;
    std::string go;
  } no_moves[] = {
      {"position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "go depth 5"},        // checkmate
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 5"},        // stalemate
      {"position startpos moves g1f3", "go depth 5 searchmoves e2e4 a1a5"},  // names no legal move
  };
  for (const auto& c : no_moves) {
    engine.send(c.position);
    EXPECT_EQ(engine.search_from_here(c.go).back(), "bestmove (none) ponder (none)") << c.position;
  }
  EXPECT_FALSE(std::filesystem::exists(log));

  // The next search that is searched begins the file with its header.
  engine.search("e2e4", "go depth 3");
  EXPECT_EQ(read_file(log).rfind("\nSearching: " + fen_after("e2e4") + "\n", 0), 0u) << read_file(log);
}

// The output of a search with its times and rates taken out, which differ from run to run.
std::vector<std::string> without_times(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string kept;
    for (std::string word; words >> word;) {
      if (word == "nps" || word == "time") {
        words >> word;
        continue;
      }
      kept += (kept.empty() ? "" : " ") + word;
    }
    out.push_back(kept);
  }
  return out;
}

TEST(SearchLogThroughUci, TheLogChangesNothingOnStandardOutputWhetherItOpensOrNot) {
  TempDir dir;
  LogEngine engine;
  engine.engine.read_until_prefix("Vantorel", 10s);
  // The node limit stops the search where the log's own walks, if they counted, would move it.
  const auto reference = without_times(engine.search("e2e4", "go depth 8"));
  engine.send("setoption name Clear Hash");
  const auto limited = without_times(engine.search("e2e4", "go nodes 9000"));
  for (const std::string& file : {dir.path, dir / "no/such/folder/search.log", dir / "search.log"}) {
    engine.send("setoption name Clear Hash");
    engine.log_to(file);
    EXPECT_EQ(without_times(engine.search("e2e4", "go depth 8")), reference) << file;
    engine.send("setoption name Clear Hash");
    EXPECT_EQ(without_times(engine.search("e2e4", "go nodes 9000")), limited) << file;
  }
  EXPECT_EQ(parse_log(read_file(dir / "search.log")).size(), 2u);
  engine.send("quit");
  EXPECT_EQ(engine.engine.finish(10s), 0);
  EXPECT_EQ(engine.engine.error_text(), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

// What one search wrote to a file that it began without its header: its iteration lines and, last,
// perhaps its summary. Read as the record of one search behind a header put in front.
LoggedSearch headless_part(const std::string& text) {
  const std::vector<LoggedSearch> searches = parse_log("\nSearching: \nclock\n" + text);
  EXPECT_EQ(searches.size(), 1u) << "a header in " << text;
  return searches.empty() ? LoggedSearch{} : searches[0];
}

// Waits until the search has written an iteration line to the file after its next completed depth.
bool await_iteration_in(const std::string& path) {
  for (int i = 0; i < 3000; ++i) {  // a minute: depths come slowly under the sanitizers
    if (std::filesystem::exists(path) && !headless_part(read_file(path)).iterations.empty()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

TEST(SearchLogThroughUci, SwitchedDuringASearchCountsFromTheNextWrite) {
  TempDir dir;
  const std::string first = dir / "first.log", second = dir / "second.log";
  LogEngine engine;
  engine.send("setoption name Search Log Filename value " + first);
  engine.send("position startpos");
  engine.send("go infinite");
  engine.engine.read_until_prefix("info depth 2 ", 10s);

  // On: the depths that follow are logged, without the header that the search began without.
  engine.send("setoption name Use Search Log value true");
  ASSERT_TRUE(await_iteration_in(first));
  // Another file: the depths after that and the summary go there.
  engine.send("setoption name Search Log Filename value " + second);
  ASSERT_TRUE(await_iteration_in(second));
  engine.send("stop");
  const auto output = texts(engine.engine.read_until_prefix("bestmove ", 10s));
  ASSERT_FALSE(output.empty());

  const LoggedSearch in_first = headless_part(read_file(first)), in_second = headless_part(read_file(second));
  EXPECT_TRUE(in_first.summary.empty());
  std::vector<std::string> lines = in_first.iterations;
  lines.insert(lines.end(), in_second.iterations.begin(), in_second.iterations.end());
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_EQ(std::stoi(lines[i].substr(0, 2)), std::stoi(lines[0].substr(0, 2)) + static_cast<int>(i))
        << "every depth completed since the switch, in one file or the other";
  ASSERT_EQ(in_second.summary.size(), 4u);
  EXPECT_EQ(in_second.summary[2], "Best move: " + algebraic_texts("", {word_after(output.back(), "bestmove")})[0]);

  // Off while a search runs: it began with its header, and writes no summary.
  const std::string second_text = read_file(second);
  engine.send("go infinite");
  engine.engine.read_until_prefix("info depth 2 ", 10s);
  engine.send("setoption name Use Search Log value false");
  engine.send("stop");
  engine.engine.read_until_prefix("bestmove ", 10s);
  const std::string after = read_file(second);
  ASSERT_EQ(after.rfind(second_text, 0), 0u);
  const auto searches = parse_log(after.substr(second_text.size()));
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_EQ(searches[0].fen, fen_after(""));
  EXPECT_TRUE(searches[0].summary.empty());
}

TEST(SearchLogThroughUci, SwitchedOnOrOffBetweenSearches) {
  TempDir dir;
  const std::string first = dir / "first.log", second = dir / "second.log";
  LogEngine engine;
  engine.send("setoption name Search Log Filename value " + first);
  engine.search("", "go depth 3");
  EXPECT_FALSE(std::filesystem::exists(first));

  // On: the next search begins the file with its header.
  engine.send("setoption name Use Search Log value true");
  engine.search("", "go depth 4");
  const std::string first_text = read_file(first);
  EXPECT_EQ(first_text.rfind("\nSearching: " + fen_after("") + "\n", 0), 0u) << first_text;
  EXPECT_EQ(parse_log(first_text).size(), 1u);

  // Another file: the next search is all there.
  engine.send("setoption name Search Log Filename value " + second);
  engine.search("e2e4", "go depth 3");
  EXPECT_EQ(read_file(first), first_text);
  EXPECT_EQ(read_file(second).rfind("\nSearching: " + fen_after("e2e4") + "\n", 0), 0u);
  EXPECT_EQ(parse_log(read_file(second)).size(), 1u);

  // Off: nothing more in either file.
  engine.send("setoption name Use Search Log value false");
  const std::string before = read_file(first) + read_file(second);
  engine.search("", "go depth 3");
  EXPECT_EQ(read_file(first) + read_file(second), before);
}

}  // namespace
