// The search seen from outside, as a GUI sees it: info lines, the one bestmove per "go", mates and draws,
// the limits, and the commands that end or change a search.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine_process.h"
#include "engine_session.h"
#include "search_test_support.h"

using namespace std::chrono_literals;
using namespace search_test;

namespace {

// Plays the GUI's part in the UCI dialogue and judges the engine by the text it prints. Tests that
// need only the finished output hand a position and a "go" to search_lines, which puts the fixed
// setup in front and lets session_lines hold the dialogue; info_depth_lines, score_of, pv_of and
// word_after then take the printed lines apart. Tests about timing, or about commands sent while a
// search runs, drive an EngineSession themselves. Each call of session_lines starts a session of
// its own, so a warm hash table exists only between searches of one command list. Printed moves
// are checked by replaying them on the library's own board.
const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// One thread and a small table, so that every search is reproducible.
const std::vector<std::string> Quiet = {"setoption name Threads value 1", "setoption name Hash value 16"};

// Sends the one-thread setup and waits until the engine is ready, so that start-up (slow under a
// sanitizer) is never part of what a test times.
bool set_up_quietly(EngineSession& engine) {
  for (const auto& o : Quiet) engine.send(o);
  return engine.await_ready(60s);
}

// Takes the list by value and puts the Quiet options in front, so an option in the caller's own
// list is sent later and has the last word.
std::vector<std::string> with_setup(std::vector<std::string> commands) {
  commands.insert(commands.begin(), Quiet.begin(), Quiet.end());
  return commands;
}

// Sends the commands, each "go" answered before the next command goes (the end of input would stop
// it), and returns every line printed after the identification.
std::vector<std::string> session_lines(const std::vector<std::string>& commands) {
  EngineSession engine;
  std::vector<std::string> lines;
  for (const std::string& c : commands) {
    engine.send(c);
    // Only these two kinds of command are waited for. Whatever another command prints is collected
    // by the next read, and output after the last answer is not returned.
    if (c.rfind("go", 0) == 0 || c == "isready") {
      const auto got = texts(engine.read_until_prefix(c == "isready" ? "readyok" : "bestmove", 120s));
      lines.insert(lines.end(), got.begin(), got.end());
    }
  }
  engine.send("quit");
  engine.finish(10s);
  // The identification comes out ahead of the first reply, so it can only be the front line.
  // Without this step the tests that compare the whole output would fail on it.
  if (!lines.empty() && lines.front().rfind("Vantorel", 0) == 0) lines.erase(lines.begin());
  return lines;
}

// Runs one search to its end and returns every line it printed.
std::vector<std::string> search_lines(const std::string& position, const std::string& go,
                                      const std::vector<std::string>& options = {}) {
  // The order is Quiet, the caller's options, the position, then the "go". Reading stops at the
  // answer, so the callers may take lines.back() as the "bestmove" line.
  std::vector<std::string> input = with_setup(options);
  input.push_back(position);
  input.push_back(go);
  return session_lines(input);
}

// One position with its expected result. final_score is compared with the last depth's score;
// bestmoves holds complete answer lines, and an empty set accepts any move.
struct MateCase {
  std::string fen;
  std::string go;
  std::string final_score;
  std::set<std::string> bestmoves;
};

}  // namespace

TEST(Search, FindsMatesAndDrawsWithTheRightDistance) {
  // The fifth FEN field counts half-moves towards the fifty-move rule, and mate in 2 takes three
  // plies without a capture or pawn move. From 97 the mate falls on half-move 100 and still
  // counts; from 98 the count reaches 100 after Black's reply, before White can mate, so the score
  // is a draw. The last case is a draw because a lone bishop cannot mate.
  const std::vector<MateCase> cases = {
      {"k7/8/1K6/8/8/8/8/7R w - - 0 1", "go depth 8", "mate 1", {"bestmove h1h8 ponder (none)"}},
      {"k7/8/2K5/8/8/8/8/7R w - - 0 1", "go depth 8", "mate 2", {}},
      {"k7/8/2K5/8/8/8/8/7R w - - 97 1", "go depth 8", "mate 2", {}},
      {"k7/8/2K5/8/8/8/8/7R w - - 98 1", "go depth 8", "cp 0", {}},
      {"k7/8/2K5/8/8/8/8/7R w - - 99 1", "go depth 8", "cp 0", {}},
      // Checkmate on the hundredth half-move outranks the fifty-move rule.
      {"k7/8/1K6/8/8/8/8/7R w - - 99 1", "go depth 8", "mate 1", {"bestmove h1h8 ponder (none)"}},
      {"8/8/8/4k3/8/8/8/4KB2 w - - 0 1", "go depth 10", "cp 0", {}},
  };
  for (const MateCase& c : cases) {
    const auto lines = search_lines("position fen " + c.fen, c.go);
    const auto infos = info_depth_lines(lines);
    // Fatal, because infos.back() below needs at least one line.
    ASSERT_FALSE(infos.empty()) << c.fen;
    EXPECT_EQ(score_of(infos.back()), c.final_score) << c.fen;
    ASSERT_EQ(lines_starting(lines, "bestmove ").size(), 1u) << c.fen;
    if (!c.bestmoves.empty()) {
      EXPECT_TRUE(c.bestmoves.count(lines.back())) << c.fen << ": " << lines.back();
    }
    // The line of every depth is replayed, not just the last, so an illegal move in an early pv is
    // caught too.
    for (const auto& info : infos) EXPECT_TRUE(replays_legally(c.fen, pv_of(info))) << info;
  }
}

TEST(Search, MateInOneOnEveryLineAndMateInTwoFromDepthFour) {
  const auto one = info_depth_lines(search_lines("position fen k7/8/1K6/8/8/8/8/7R w - - 0 1", "go depth 8"));
  // The mate is known from the first depth, yet a depth limit of 8 must still print all eight
  // iterations.
  ASSERT_EQ(one.size(), 8u);
  for (const auto& info : one) {
    EXPECT_EQ(score_of(info), "mate 1") << info;
    // The pv has to stop at the mating move, with nothing after it.
    EXPECT_EQ(pv_of(info), std::vector<std::string>{"h1h8"}) << info;
  }

  const auto lines = search_lines("position fen k7/8/2K5/8/8/8/8/7R w - - 0 1", "go depth 8");
  const auto two = info_depth_lines(lines);
  ASSERT_EQ(two.size(), 8u);
  // Index 3 is depth 4. The three shallower scores are left open, since only their presence is
  // required.
  for (size_t i = 3; i < two.size(); ++i) EXPECT_EQ(score_of(two[i]), "mate 2") << two[i];
  // Both king moves leave Black a single reply: after c6b6 comes a8b8 and h1h8 mate, after c6c7
  // comes a8a7 and h1a1 mate.
  const std::string best = word_after(lines.back(), "bestmove");
  EXPECT_TRUE(best == "c6b6" || best == "c6c7") << lines.back();
}

TEST(Search, MateDistanceHoldsOnAWarmTableAfterTwoPlies) {
  // The entries of the first search were stored two plies nearer the root: mate in 2 becomes mate in 1.
  const std::string fen = "k7/8/2K5/8/8/8/8/7R w - - 0 1";
  // This run serves only to learn the first two moves of the pv. Its table is gone with its
  // session, so the search is repeated below in the session that goes on to the later position.
  const auto first = info_depth_lines(search_lines("position fen " + fen, "go depth 8"));
  ASSERT_FALSE(first.empty());
  const auto pv = pv_of(first.back());
  ASSERT_GE(pv.size(), 2u) << first.back();

  // The same depth 8 search fills the table, then the position two plies on is searched with no
  // "Clear Hash" between. The "isready" puts a "readyok" line between the two outputs.
  const auto second = session_lines(with_setup({"position fen " + fen, "go depth 8", "isready",
                                                "position fen " + fen + " moves " + pv[0] + " " + pv[1],
                                                "go depth 4"}));
  const auto after = std::find(second.begin(), second.end(), "readyok");
  ASSERT_NE(after, second.end());
  // Cutting at "readyok" keeps the first search's "mate 2" lines out of the check.
  const auto infos = info_depth_lines(std::vector<std::string>(after, second.end()));
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(score_of(infos.back()), "mate 1") << infos.back();
}

TEST(Search, RootWithoutMovesAnswersAtOnce) {
  struct Case {
    std::string position, go;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "go depth 5",
       {"info depth 0 score mate 0", "bestmove (none) ponder (none)"}},
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 5",
       {"info depth 0 score cp 0", "bestmove (none) ponder (none)"}},
      // "searchmoves" naming no legal move leaves no root line.
      {"position startpos", "go depth 5 searchmoves e2e5", {"info depth 0 score cp 0", "bestmove (none) ponder (none)"}},
  };
  // The complete output is compared, so one extra line of any kind fails the case. Checkmate and
  // stalemate must differ in their score: "mate 0" against "cp 0".
  for (const Case& c : cases) EXPECT_EQ(search_lines(c.position, c.go), c.expected) << c.position;
}

TEST(Search, RepetitionThroughThePositionHistoryIsADraw) {
  // The start position has occurred twice, before the first move and after the fourth. The one
  // move allowed by "searchmoves", f6g8, brings it about for the third time.
  const auto lines = search_lines("position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1",
                                  "go depth 6 searchmoves f6g8");
  const auto infos = info_depth_lines(lines);
  ASSERT_EQ(infos.size(), 6u);
  // Depth 1 meets the repetition only in quiescence, which does not look for repetitions.
  for (size_t i = 1; i < infos.size(); ++i) EXPECT_EQ(score_of(infos[i]), "cp 0") << infos[i];
  EXPECT_EQ(word_after(lines.back(), "bestmove"), "f6g8");
}

TEST(Search, OverwhelmingMaterialWithoutAMateIsNoMateScore) {
  const auto lines = search_lines("position fen 7k/8/8/8/8/8/QQQ5/QQQ1K3 w - - 0 1", "go depth 1");
  const auto infos = info_depth_lines(lines);
  ASSERT_EQ(infos.size(), 1u);
  // Six queens against a bare king make a huge evaluation, which must still be printed as
  // centipawns and not run over into the mate scores.
  EXPECT_EQ(word_after(infos[0], "score"), "cp") << infos[0];
}

TEST(Search, InfoLinesAreWellFormedAndTheAnswerFollowsThePv) {
  const auto lines = search_lines("position startpos moves e2e4", "go depth 9");
  const auto infos = info_depth_lines(lines);
  ASSERT_EQ(infos.size(), 9u);
  int64_t last_nodes = 0, last_time = 0;
  for (size_t i = 0; i < infos.size(); ++i) {
    const std::string& info = infos[i];
    EXPECT_EQ(word_after(info, "depth"), std::to_string(i + 1)) << info;
    EXPECT_EQ(word_after(info, "multipv"), "1") << info;
    EXPECT_FALSE(word_after(info, "seldepth").empty()) << info;
    const int64_t nodes = std::stoll(word_after(info, "nodes")), time = std::stoll(word_after(info, "time"));
    const int64_t nps = std::stoll(word_after(info, "nps"));
    // Nodes and time count from the start of the search, not per depth, so neither may fall from
    // one line to the next.
    EXPECT_GE(nodes, last_nodes);
    EXPECT_GE(time, last_time);
    EXPECT_GE(time, 1);
    // The rate is an integer division that drops the remainder: 5000 nodes in 7 ms give 5000 *
    // 1000 / 7 = 714285. This needs the printed time to be at least 1.
    EXPECT_EQ(nps, nodes * 1000 / time) << info;
    last_nodes = nodes;
    last_time = time;
    // The FEN is the position after e2e4, where the pv starts; from the start position Black's
    // moves would not be legal.
    EXPECT_TRUE(replays_legally("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", pv_of(info))) << info;
  }
  const auto pv = pv_of(infos.back());
  ASSERT_GE(pv.size(), 2u);
  EXPECT_EQ(lines.back(), "bestmove " + pv[0] + " ponder " + pv[1]);
  EXPECT_EQ(lines_starting(lines, "bestmove").size(), 1u);
}

TEST(Search, IsDeterministicAtOneThread) {
  // Everything but time and speed repeats: in a fresh process, after "Clear Hash", and for node limits.
  auto strip = [](const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
      std::istringstream in(l);
      std::string word, text;
      while (in >> word) {
        // The label and the number after it are both dropped. Each word that is kept gets a space
        // behind it, which is why the search further down looks for "readyok " with a trailing
        // space.
        if (word == "time" || word == "nps") {
          in >> word;
          continue;
        }
        text += word + " ";
      }
      out.push_back(text);
    }
    return out;
  };
  const std::vector<std::string> search = {"position startpos", "go depth 10"};
  const auto a = strip(session_lines(with_setup(search)));
  const auto b = strip(session_lines(with_setup(search)));
  EXPECT_EQ(a, b);

  // The position is sent once and stays set for both searches, so the table is what "Clear Hash"
  // has to bring back to its first state.
  auto twice = with_setup({"position startpos moves d2d4", "go nodes 20000", "isready", "setoption name Clear Hash",
                           "go nodes 20000"});
  const auto lines = strip(session_lines(twice));
  const auto ready = std::find(lines.begin(), lines.end(), "readyok ");
  ASSERT_NE(ready, lines.end());
  // The "readyok" line itself belongs to neither half.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), ready), std::vector<std::string>(ready + 1, lines.end()));
}

TEST(Search, MultiPvShowsDistinctLinesPerDepth) {
  const auto lines = search_lines("position startpos", "go depth 6", {"setoption name MultiPV value 3"});
  const auto infos = info_depth_lines(lines);
  // Depth 1 shows one, then two, then three lines; every later depth three per block.
  ASSERT_FALSE(infos.empty());
  std::map<std::string, std::set<std::string>> first_moves_by_depth;
  for (const auto& info : infos) {
    const int multipv = std::stoi(word_after(info, "multipv"));
    EXPECT_GE(multipv, 1);
    EXPECT_LE(multipv, 3);
    // The set merges a move shown in several blocks of depth 6, so a size of 3 means three
    // different root moves.
    if (word_after(info, "depth") == "6") first_moves_by_depth["6"].insert(pv_of(info).at(0));
  }
  EXPECT_EQ(first_moves_by_depth["6"].size(), 3u);
  EXPECT_EQ(lines_starting(lines, "bestmove").size(), 1u);
}

TEST(Search, SkillLevelStillTakesAFreeQueen) {
  // One move wins a queen; every other loses ground: even the weakest level plays it.
  for (int level : {0, 10, 19}) {
    const auto lines = search_lines("position fen 4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1", "go depth 6",
                                    {"setoption name Skill Level value " + std::to_string(level)});
    EXPECT_EQ(word_after(lines.back(), "bestmove"), "d1d5") << level;
  }
}

TEST(Search, InfiniteAndPonderSearchesWaitToBeAsked) {
  // A node or time limit ends the search, but the answer waits for "stop" or "ponderhit".
  for (const std::string go : {"go infinite nodes 5000", "go infinite movetime 200", "go ponder nodes 5000",
                               "go ponder depth 3"}) {
    EngineSession engine;
    for (const auto& o : Quiet) engine.send(o);
    engine.send("position startpos");
    engine.send(go);
    // The wait is longer than the limits need, for instance four times the movetime of 200 ms, so
    // a search that answered at its limit would be caught here.
    const auto early = texts(engine.read_for(800ms));
    EXPECT_TRUE(lines_starting(early, "bestmove").empty()) << go;
    // A ponder search is released by "ponderhit", an infinite one by "stop".
    engine.send(go.find("ponder") != std::string::npos ? "ponderhit" : "stop");
    bool found = false;
    engine.read_until_prefix("bestmove", 5s, &found);
    EXPECT_TRUE(found) << go;
    engine.send("quit");
    EXPECT_EQ(engine.finish(5s), 0);
  }
}

TEST(Search, StopAndQuitAnswerPromptlyDuringALongSearch) {
  EngineSession engine;
  ASSERT_TRUE(set_up_quietly(engine));
  engine.send("position startpos");
  engine.send("go infinite");
  engine.read_for(300ms);
  engine.send("isready");
  bool ready = false;
  // The "readyok" must arrive while the search goes on, and must not bring a "bestmove" with it.
  auto lines = texts(engine.read_until_prefix("readyok", 2s, &ready));
  EXPECT_TRUE(ready);
  EXPECT_TRUE(lines_starting(lines, "bestmove").empty());
  const auto sent = EngineSession::Clock::now();
  engine.send("stop");
  bool found = false;
  const auto answer = engine.read_until_prefix("bestmove", 3s, &found);
  ASSERT_TRUE(found);
  // Measured to the time recorded with the line itself, from a clock reading taken just before
  // "stop" was sent.
  EXPECT_LT(answer.back().when - sent, 1s);
  const auto pv = lines_starting(texts(answer), "bestmove");
  EXPECT_TRUE(replays_legally(StartFen, {word_after(pv[0], "bestmove")}));

  // The position is still set from before. This time "quit" ends the search, which must print its
  // one answer before the process leaves with status 0.
  engine.send("go infinite");
  engine.read_for(200ms);
  engine.send("quit");
  const auto tail = texts(engine.read_for(1500ms));
  EXPECT_EQ(lines_starting(tail, "bestmove").size(), 1u);
  EXPECT_EQ(engine.finish(3s), 0);
}

TEST(Search, PonderhitAlwaysGetsExactlyOneAnswer) {
  EngineSession engine;
  ASSERT_TRUE(set_up_quietly(engine));
  engine.send("position startpos moves e2e4 e7e5");
  int answers = 0;
  // A depth 1 search is so short that "ponderhit" may come before or after its end. Many rounds
  // give both orders a chance to occur, and either must lead to one answer.
  for (int round = 0; round < 300; ++round) {
    engine.send("go ponder depth 1");
    engine.send("ponderhit");
    bool found = false;
    engine.read_until_prefix("bestmove", 2s, &found);
    answers += found;
    // Once an answer is missing the test has failed, and each further round could cost another two
    // seconds.
    if (!found) break;
  }
  EXPECT_EQ(answers, 300);
  // A surplus answer in some round would be read by the next one, leaving one over at the end. It
  // would show up here, ahead of "readyok".
  engine.send("isready");
  const auto rest = texts(engine.read_until_prefix("readyok", 2s));
  EXPECT_TRUE(lines_starting(rest, "bestmove").empty());
  engine.send("quit");
  EXPECT_EQ(engine.finish(3s), 0);
}

TEST(Search, ClockLimitsAreKept) {
  struct Case {
    std::string go;
    std::chrono::milliseconds at_least, at_most;
  };
  // Generous upper bounds: a loaded machine may be slow to schedule the engine.
  const std::vector<Case> cases = {
      {"go movetime 500", 450ms, 1500ms},
      {"go wtime 60000 btime 60000", 50ms, 6000ms},
      {"go wtime 1000 btime 1000", 0ms, 800ms},
  };
  for (const Case& c : cases) {
    EngineSession engine;
    for (const auto& o : Quiet) engine.send(o);
    engine.send("position startpos");
    // Waiting for "readyok" keeps start-up out of the measured time.
    engine.send("isready");
    engine.read_until_prefix("readyok", 5s);
    const auto sent = EngineSession::Clock::now();
    engine.send(c.go);
    bool found = false;
    const auto lines = engine.read_until_prefix("bestmove", 10s, &found);
    ASSERT_TRUE(found) << c.go;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(lines.back().when - sent);
    EXPECT_GE(took, c.at_least) << c.go;
    EXPECT_LE(took, c.at_most) << c.go;
    engine.send("quit");
    engine.finish(3s);
  }
}

TEST(Search, AHugeClockStillThinks) {
  EngineSession engine;
  for (const auto& o : Quiet) engine.send(o);
  engine.send("position startpos");
  // 2147483647 is the largest signed 32-bit value, almost 25 days in milliseconds. A time budget
  // that overflowed to something negative or tiny would show as an answer within the 700 ms below.
  engine.send("go wtime 2147483647 btime 2147483647");
  const auto early = texts(engine.read_for(700ms));
  EXPECT_TRUE(lines_starting(early, "bestmove").empty());
  engine.send("stop");
  bool found = false;
  engine.read_until_prefix("bestmove", 3s, &found);
  EXPECT_TRUE(found);
  engine.send("quit");
  EXPECT_EQ(engine.finish(3s), 0);
}

TEST(Search, CommandsDuringASearchNeverDisturbIt) {
  // Option changes that touch the table or the threads wait until the search is over; "eval" uses
  // caches of its own; a new "go" stops an infinite search first.
  EngineSession engine;
  for (const auto& o : Quiet) engine.send(o);
  engine.send("position startpos");
  engine.send("go infinite");
  engine.read_for(200ms);
  for (const std::string c : {"setoption name Hash value 64", "setoption name Clear Hash", "setoption name Threads value 3",
                              "setoption name MultiPV value 2", "eval", "d", "isready"})
    engine.send(c);
  bool ready = false;
  auto lines = texts(engine.read_until_prefix("readyok", 5s, &ready));
  EXPECT_TRUE(ready);
  // The lines also hold what "eval" and "d" printed; what counts is that none of the commands
  // ended the search.
  EXPECT_TRUE(lines_starting(lines, "bestmove").empty());
  // No "stop" is sent, so two answers are due, the old search's first. Each read ends at one of
  // them, which leaves only the new search's lines for the depth check.
  engine.send("go depth 4");
  bool found = false;
  lines = texts(engine.read_until_prefix("bestmove", 5s, &found));  // the infinite search's answer
  EXPECT_TRUE(found);
  lines = texts(engine.read_until_prefix("bestmove", 20s, &found));  // then the new search's
  EXPECT_TRUE(found);
  EXPECT_EQ(word_after(info_depth_lines(lines).back(), "depth"), "4");
  engine.send("quit");
  EXPECT_EQ(engine.finish(5s), 0);
}

TEST(Search, CommandLineGoEndsWithItsSearch) {
  EngineSetup setup;
  setup.args = {"go", "depth", "3"};
  // The search comes from the program's arguments and no commands are sent, so the process has to
  // end by itself after the answer.
  const EngineRun run = run_engine({}, setup);
  const auto lines = replies(run);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines_starting(lines, "bestmove").size(), 1u);
  EXPECT_EQ(run.status, 0);
  // In a session a ponder search holds its answer back until told. Here no "ponderhit" is sent,
  // and the run must still print one answer and exit with status 0.
  setup.args = {"go", "ponder", "depth", "3"};
  const EngineRun ponder = run_engine({}, setup);
  EXPECT_EQ(lines_starting(replies(ponder), "bestmove").size(), 1u);
  EXPECT_EQ(ponder.status, 0);
}
