// Several threads searching one tree, seen from outside: split nodes under every pool setting, "stop",
// "quit" and "ponderhit" at random moments, mates at the same distance as with one thread, and the pool
// resized between searches. CI also runs these against its ThreadSanitizer build, where a race ends the
// engine with status 66 and a report on standard error; so every session here must end with status 0
// and nothing on standard error.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "engine_session.h"
#include "search_test_support.h"

using namespace std::chrono_literals;
using namespace search_test;

namespace {

// Generous: the sanitizer builds run many times slower, on a machine that others share.
constexpr auto AnswerLimit = 60s;

struct PoolSetting {
  int threads;
  bool sleeping;
  int min_split_depth;
};

std::string describe(const PoolSetting& s) {
  return std::to_string(s.threads) + " threads, sleeping " + (s.sleeping ? "on" : "off") + ", min split depth " +
         std::to_string(s.min_split_depth);
}

// Names the setting in test listings instead of its bytes.
void PrintTo(const PoolSetting& s, std::ostream* out) { *out << describe(s); }

std::vector<std::string> setting_commands(const PoolSetting& s) {
  return {"setoption name Threads value " + std::to_string(s.threads),
          std::string("setoption name Use Sleeping Threads value ") + (s.sleeping ? "true" : "false"),
          "setoption name Min Split Depth value " + std::to_string(s.min_split_depth)};
}

// Middle-game positions with many moves, so that the searches split often, and one thin endgame.
const std::vector<std::string> Fens = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14",
    "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11",
    "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11",
};

// One search's lines, read up to its answer: the answer is the one "bestmove" line and comes last, every
// pv replays legally from the FEN, and so do the best move and its ponder move.
void expect_one_legal_answer(const std::string& fen, const std::vector<std::string>& lines,
                             const std::string& context) {
  ASSERT_FALSE(lines.empty()) << context;
  EXPECT_EQ(lines_starting(lines, "bestmove").size(), 1u) << context;
  for (const auto& info : info_depth_lines(lines)) EXPECT_TRUE(replays_legally(fen, pv_of(info))) << context << info;
  const std::string& answer = lines.back();
  std::vector<std::string> moves = {word_after(answer, "bestmove")};
  if (word_after(answer, "ponder") != "(none)") moves.push_back(word_after(answer, "ponder"));
  EXPECT_TRUE(replays_legally(fen, moves)) << context << answer;
}

// Drives one engine through searches that other commands interrupt after random pauses, seeded so that
// a failure can be replayed.
class StressedEngine {
 public:
  StressedEngine(unsigned seed, const std::vector<std::string>& setup) : random(seed) {
    engine.send("setoption name Hash value 4");  // a small table: threads overwrite each other's entries
    for (const auto& c : setup) engine.send(c);
  }

  // 0 to `most` ms, and no pause at all one time in four: a command may then meet a search still
  // starting.
  void pause(int most) {
    if (random() % 4 == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % (most + 1)));
  }

  int pick(int n) { return static_cast<int>(random() % n); }

  // Sends "go", then each later command after a pause, reads the answer and checks it; then checks that
  // no second answer follows.
  void search(const std::string& fen, const std::string& go, const std::vector<std::string>& later,
              const std::string& context) {
    engine.send("position fen " + fen);
    engine.send(go);
    for (const auto& c : later) {
      pause(c == "stop" ? 1200 : 600);
      engine.send(c);
    }
    bool found = false;
    const auto lines = texts(engine.read_until_prefix("bestmove", AnswerLimit, &found));
    ASSERT_TRUE(found) << context << ": no answer to " << go;
    expect_one_legal_answer(fen, lines, context + ", " + go + ": ");
    engine.send("isready");
    const auto rest = texts(engine.read_until_prefix("readyok", AnswerLimit, &found));
    ASSERT_TRUE(found) << context << ": no readyok after " << go;
    EXPECT_TRUE(lines_starting(rest, "bestmove").empty()) << context << ": a second answer to " << go;
  }

  // "quit" during an infinite search: one answer, then a clean end.
  void quit_during_search(const std::string& fen, const std::string& context) {
    engine.send("position fen " + fen);
    engine.send("go infinite");
    pause(800);
    engine.send("quit");
    const auto lines = texts(engine.read_for(AnswerLimit));  // until the engine closes its output
    EXPECT_EQ(lines_starting(lines, "bestmove").size(), 1u) << context;
    EXPECT_EQ(engine.finish(AnswerLimit), 0) << context;
    EXPECT_EQ(engine.error_text(), "") << context;
  }

  EngineSession engine;

 private:
  std::mt19937 random;
};

class PoolUnderStress : public ::testing::TestWithParam<PoolSetting> {};

// A dozen searches that end by their limit, by "stop", by "ponderhit" and the clock, or by "stop" while
// pondering, each at a random moment, then "quit" at a random moment.
TEST_P(PoolUnderStress, EveryGoGetsOneLegalAnswerAndTheEngineEndsCleanly) {
  const PoolSetting setting = GetParam();
  const unsigned seed = static_cast<unsigned>(setting.threads * 100 + setting.sleeping * 10 + setting.min_split_depth);
  StressedEngine stressed(seed, setting_commands(setting));
  for (int round = 0; round < 12; ++round) {
    const std::string& fen = Fens[stressed.pick(static_cast<int>(Fens.size()))];
    const std::string context = describe(setting) + ", seed " + std::to_string(seed) + ", round " +
                                std::to_string(round) + ", " + fen;
    const std::string clock = "wtime " + std::to_string(1000 + stressed.pick(4000)) + " btime 3000";
    switch (stressed.pick(5)) {
      case 0:
        stressed.search(fen, "go depth " + std::to_string(8 + stressed.pick(4)), {}, context);
        break;
      case 1:
        stressed.search(fen, "go depth 40", {"stop"}, context);
        break;
      case 2:
        stressed.search(fen, "go infinite", {"stop"}, context);
        break;
      case 3:
        stressed.search(fen, "go ponder " + clock, {"ponderhit"}, context);
        break;
      default:
        stressed.search(fen, "go ponder " + clock, {"stop"}, context);
        break;
    }
    if (HasFatalFailure()) return;
  }
  stressed.quit_during_search(Fens[0], describe(setting) + ", seed " + std::to_string(seed));
}

// Every thread count from 2 to 8 appears; each pairing of the sleeping setting with a small or large
// split depth appears twice.
INSTANTIATE_TEST_SUITE_P(Settings, PoolUnderStress,
                         ::testing::Values(PoolSetting{2, false, 4}, PoolSetting{2, true, 7},
                                           PoolSetting{3, true, 4}, PoolSetting{3, false, 7},
                                           PoolSetting{5, false, 4}, PoolSetting{5, true, 7},
                                           PoolSetting{8, true, 4}, PoolSetting{8, false, 7}),
                         [](const ::testing::TestParamInfo<PoolSetting>& param) {
                           const PoolSetting& s = param.param;
                           return std::to_string(s.threads) + "Threads" + (s.sleeping ? "Sleeping" : "Polling") +
                                  "SplitDepth" + std::to_string(s.min_split_depth);
                         });

bool is_checkmate_after(const std::string& fen, const std::vector<std::string>& moves) {
  Position pos;
  if (!pos.set_from_fen(fen, false, nullptr)) return false;
  std::vector<StateRecord> states(moves.size());
  for (size_t i = 0; i < moves.size(); ++i) {
    std::string word = moves[i];
    const Move m = move_from_text(pos, word);
    if (m == NoMove) return false;
    pos.make_move(m, states[i]);
  }
  return pos.in_check() && LegalMoveList(pos).size() == 0;
}

// The small split depth lets even these tiny trees split at the root and below it. A second search of
// each position runs on the table the first one filled.
TEST(PoolMates, SameDistancesAsWithOneThread) {
  const std::string one = "k7/8/1K6/8/8/8/8/7R w - - 0 1", two = "k7/8/2K5/8/8/8/8/7R w - - 0 1";
  for (const PoolSetting setting : {PoolSetting{2, false, 4}, PoolSetting{4, true, 4}, PoolSetting{8, false, 4}}) {
    EngineSession engine;
    for (const auto& c : setting_commands(setting)) engine.send(c);
    for (int pass = 0; pass < 2; ++pass) {
      const std::string context = describe(setting) + ", pass " + std::to_string(pass) + ": ";
      bool found = false;
      engine.send("position fen " + one);
      engine.send("go depth 8");
      auto lines = texts(engine.read_until_prefix("bestmove", AnswerLimit, &found));
      ASSERT_TRUE(found) << context;
      auto infos = info_depth_lines(lines);
      EXPECT_EQ(infos.size(), 8u) << context;
      for (const auto& info : infos) {
        EXPECT_EQ(score_of(info), "mate 1") << context << info;
        EXPECT_EQ(pv_of(info), std::vector<std::string>{"h1h8"}) << context << info;
      }
      EXPECT_EQ(lines.back(), "bestmove h1h8 ponder (none)") << context;

      engine.send("position fen " + two);
      engine.send("go depth 8");
      lines = texts(engine.read_until_prefix("bestmove", AnswerLimit, &found));
      ASSERT_TRUE(found) << context;
      infos = info_depth_lines(lines);
      ASSERT_EQ(infos.size(), 8u) << context;
      for (size_t i = 3; i < infos.size(); ++i) EXPECT_EQ(score_of(infos[i]), "mate 2") << context << infos[i];
      EXPECT_TRUE(is_checkmate_after(two, pv_of(infos.back()))) << context << infos.back();
      const std::string best = word_after(lines.back(), "bestmove");
      EXPECT_TRUE(best == "c6b6" || best == "c6c7") << context << lines.back();
    }
    engine.send("quit");
    EXPECT_EQ(engine.finish(AnswerLimit), 0) << describe(setting);
    EXPECT_EQ(engine.error_text(), "") << describe(setting);
  }
}

// "Threads" up and down between searches, and once while a search runs (the change then waits for the
// next search); the other two settings change along with it.
TEST(PoolResize, ThreadCountChangedBetweenSearchesNeverHangs) {
  StressedEngine stressed(12, {});
  const std::vector<PoolSetting> settings = {{8, false, 4}, {2, true, 4}, {6, false, 7}, {1, false, 4},
                                             {4, true, 4}, {3, false, 4}, {8, true, 7}, {2, false, 4}};
  for (size_t i = 0; i < settings.size(); ++i) {
    const std::string context = "step " + std::to_string(i) + ", " + describe(settings[i]);
    for (const auto& c : setting_commands(settings[i])) stressed.engine.send(c);
    const std::string& fen = Fens[i % Fens.size()];
    if (i % 3 == 2) {
      // Changed under a running search: applied before the next one starts.
      stressed.search(fen, "go infinite", {"setoption name Threads value " + std::to_string(9 - settings[i].threads), "stop"},
                      context);
    } else {
      stressed.search(fen, "go depth 40", {"stop"}, context);
    }
    if (HasFatalFailure()) return;
  }
  stressed.quit_during_search(Fens[0], "quit after the resizes");
}

}  // namespace
