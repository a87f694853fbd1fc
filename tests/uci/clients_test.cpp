// The engine behind a real client: Debian's polyglot adapter, in its test-suite mode and as the UCI
// engine of xboard games: on the clock with pondering, in Chess960, with "move now" and analysis.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../board/movegen_test_support.h"
#include "engine_process.h"
#include "engine_session.h"

using namespace std::chrono_literals;

namespace {

using board_test::Game;
using board_test::StartFen;

const char* const PolyglotPath = "/usr/games/polyglot";

bool polyglot_installed() { return std::filesystem::exists(PolyglotPath); }

// Polyglot started as a GUI starts it: no ini file, the engine on its command line with one search
// thread, in a fresh directory that is also its home, so that no settings file of the user's is read.
EngineSession::Launch adapter(const TempDir& dir, const std::vector<std::string>& words = {}) {
  EngineSession::Launch launch;
  launch.program = PolyglotPath;
  launch.args = {"-noini", "-ec", VANTOREL_BINARY, "-uci", "Threads=1", "-uci", "Hash=16"};
  launch.args.insert(launch.args.end(), words.begin(), words.end());
  launch.working_dir = dir.path;
  launch.environment = {"HOME=" + dir.path};
  return launch;
}

bool starts_with(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

// Lines in which the adapter complains about what the engine sent or did.
std::vector<std::string> complaints(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (starts_with(line, "Illegal move") || starts_with(line, "Error") || starts_with(line, "tellusererror") ||
        line.find("illegal") != std::string::npos)
      out.push_back(line);
  return out;
}

// An xboard session through the adapter, started and through its feature list, with our own board of
// the game for checking the engine's moves.
class XboardGame {
 public:
  explicit XboardGame(const TempDir& dir) : adapter_session(adapter(dir)) {
    send("xboard");
    send("protover 2");
    bool ready = false;
    read_until("feature done=1", 30s, &ready);
    EXPECT_TRUE(ready) << "the adapter never finished its feature list";
  }

  void send(const std::string& line) { adapter_session.send(line); }

  // Lines until one starts with the prefix; every line read is kept for the complaint check.
  std::vector<std::string> read_until(const std::string& prefix, std::chrono::milliseconds limit, bool* found) {
    const auto got = texts(adapter_session.read_until_prefix(prefix, limit, found));
    seen.insert(seen.end(), got.begin(), got.end());
    return got;
  }

  // A new game from the FEN, in Chess960 when asked ("variant" follows "new", as xboard sends it).
  void setboard(const std::string& fen, bool chess960) {
    send("new");
    if (chess960) send("variant fischerandom");
    send("setboard " + fen);
    game = std::make_unique<Game>(fen, chess960);
  }

  // Waits for the engine's move, checks that it is legal here and plays it; its text.
  std::string engine_move(std::chrono::milliseconds limit) {
    bool found = false;
    const auto got = read_until("move ", limit, &found);
    EXPECT_TRUE(found) << "no move came back";
    if (!found) return "";
    const std::string text = got.back().substr(5);
    EXPECT_TRUE(game->play(coordinates(text))) << "the engine's move " << text << " is not legal in "
                                               << game->pos.write_fen();
    return text;
  }

  // The coordinate text of an adapter's move: castling in Chess960 comes as "O-O" or "O-O-O".
  std::string coordinates(const std::string& text) const {
    if (text != "O-O" && text != "O-O-O") return text;
    const LegalMoveList legal(game->pos);
    for (const ScoredMove* m = legal.moves; m != legal.end; ++m)
      if (move_kind(m->move) == MoveCastling &&
          (move_to(m->move) > move_from(m->move)) == (text == "O-O"))
        return move_to_text(m->move, game->pos.chess960);
    return text;
  }

  // Plays a legal move of ours, one that varies with the game, and gives it to the engine.
  std::string user_move() {
    const LegalMoveList legal(game->pos);
    const size_t count = static_cast<size_t>(legal.end - legal.moves);
    return user_move(move_to_text(legal.moves[(game->records.size() * 7) % count].move, game->pos.chess960));
  }
  std::string user_move(const std::string& text) {
    EXPECT_TRUE(game->play(coordinates(text))) << text << " in " << game->pos.write_fen();
    send("usermove " + text);
    return text;
  }

  // The move the engine ponders on, which the adapter names in algebraic text as its hint; "" when
  // there is none.
  std::string hinted_move() {
    send("hint");
    bool found = false;
    const auto got = read_until("Hint: ", 2s, &found);
    if (!found) return "";
    const std::string algebraic = got.back().substr(6);
    const LegalMoveList legal(game->pos);
    for (const ScoredMove* m = legal.moves; m != legal.end; ++m)
      if (move_to_algebraic(game->pos, m->move) == algebraic) return move_to_text(m->move, false);
    ADD_FAILURE() << "the hint " << algebraic << " is no legal move in " << game->pos.write_fen();
    return "";
  }

  int quit() {
    send("quit");
    const int status = adapter_session.finish(20s);
    return status;
  }

  EngineSession adapter_session;
  std::unique_ptr<Game> game = std::make_unique<Game>(StartFen);
  std::vector<std::string> seen;
};

struct EpdCase {
  const char* id;
  const char* epd;
};

TEST(Polyglot, EpdTestFindsTheKnownBestMoves) {
  if (!polyglot_installed()) GTEST_SKIP() << PolyglotPath << " is not installed (polyglot)";
  const EpdCase cases[] = {
      {"mate-in-1", "k7/8/1K6/8/8/8/8/7R w - - bm Rh8#;"},
      {"scholars-mate", "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#;"},
      {"back-rank-for-black", "r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - bm Ra1#;"},
      {"mate-in-2", "k7/8/2K5/8/8/8/8/7R w - - bm Kb6 Kc7;"},
      {"hanging-queen", "4k3/8/8/3q4/8/8/3R4/4K3 w - - bm Rxd5;"},
      {"knight-fork", "r3k3/8/8/1N6/8/8/PP6/4K3 w - - bm Nc7+;"},
  };
  TempDir dir;
  std::string epd;
  for (const EpdCase& c : cases) epd += std::string(c.epd) + " id \"" + c.id + "\";\n";
  write_file(dir / "suite.epd", epd);

  EngineSession polyglot(adapter(dir, {"epd-test", "-epd", "suite.epd", "-max-time", "2", "-min-time", "0.1",
                                       "-min-depth", "4", "-depth-delta", "2"}));
  bool finished = false;
  const auto lines = texts(polyglot.read_until_prefix("score=", 60s, &finished));
  ASSERT_TRUE(finished) << "the suite did not finish";
  for (const EpdCase& c : cases) {
    const std::string quoted = std::string("\"") + c.id + "\"";
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.find(quoted) != std::string::npos; });
    ASSERT_NE(line, lines.end()) << "no result for " << c.id;
    EXPECT_NE(line->find(" OK "), std::string::npos) << *line;
  }
  EXPECT_TRUE(starts_with(lines.back(), "score=" + std::to_string(std::size(cases)) + "/" +
                                            std::to_string(std::size(cases))))
      << lines.back();
  EXPECT_EQ(polyglot.finish(20s), 0);
}

TEST(Polyglot, PlaysAGameOnTheClockWithPondering) {
  if (!polyglot_installed()) GTEST_SKIP() << PolyglotPath << " is not installed (polyglot)";
  TempDir dir;
  XboardGame xboard(dir);
  // Forty moves in six seconds: moves of a few hundred milliseconds. "hard" lets the engine ponder.
  xboard.send("new");
  xboard.send("hard");
  xboard.send("level 40 0:06 0");
  xboard.send("time 600");
  xboard.send("otim 600");
  xboard.send("go");
  // Our moves take turns: the engine's ponder move at once (a hit), and another move after a while of
  // pondering (a miss, which stops the pondering search).
  int clock = 600;
  for (int round = 0; round < 6; ++round) {
    xboard.engine_move(10s);
    clock -= 10;
    xboard.send("time " + std::to_string(clock));
    xboard.send("otim " + std::to_string(clock));
    const std::string hint = round % 2 == 0 ? xboard.hinted_move() : "";
    if (hint.empty()) {
      std::this_thread::sleep_for(200ms);
      xboard.user_move();
    } else {
      xboard.user_move(hint);
    }
  }
  xboard.engine_move(10s);
  xboard.send("ping 7");
  bool ponged = false;
  xboard.read_until("pong 7", 10s, &ponged);
  EXPECT_TRUE(ponged);
  EXPECT_EQ(xboard.quit(), 0);
  EXPECT_EQ(complaints(xboard.seen), std::vector<std::string>{});
}

TEST(Polyglot, PlaysChess960WithCastlingAsTheAdapterSendsIt) {
  if (!polyglot_installed()) GTEST_SKIP() << PolyglotPath << " is not installed (polyglot)";
  TempDir dir;
  XboardGame xboard(dir);
  // Kings on b1 and b8 with rooks on a and g: our castling goes to the engine as the king onto its rook.
  xboard.setboard("rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1", true);
  xboard.send("force");
  xboard.user_move("O-O");
  xboard.send("sd 4");
  for (int ply = 0; ply < 6; ++ply) {
    xboard.send("go");  // the engine takes the side to move each time
    xboard.engine_move(10s);
  }
  EXPECT_EQ(xboard.quit(), 0);
  EXPECT_EQ(complaints(xboard.seen), std::vector<std::string>{});
}

TEST(Polyglot, MovesAtOnceWhenToldAndLeavesAnalysisCleanly) {
  if (!polyglot_installed()) GTEST_SKIP() << PolyglotPath << " is not installed (polyglot)";
  TempDir dir;
  XboardGame xboard(dir);
  xboard.send("new");
  xboard.send("easy");
  xboard.send("post");
  xboard.send("force");
  xboard.user_move();
  xboard.user_move();

  // Analysis is an infinite search: its answer to "exit" must not turn into a move.
  xboard.send("analyze");
  bool thinking = false;
  xboard.read_until("1 ", 10s, &thinking);
  EXPECT_TRUE(thinking) << "no thinking output in analysis";
  xboard.send("exit");

  // Thirty seconds a move, but "?" asks for the move now.
  xboard.send("st 30");
  xboard.send("go");
  xboard.read_until("1 ", 10s, &thinking);
  const auto asked = EngineSession::Clock::now();
  xboard.send("?");
  xboard.engine_move(10s);
  EXPECT_LT(EngineSession::Clock::now() - asked, 2s);

  xboard.user_move();
  xboard.send("?");  // as a GUI sends it at once, before the search has begun
  xboard.engine_move(10s);
  EXPECT_EQ(xboard.quit(), 0);
  EXPECT_EQ(complaints(xboard.seen), std::vector<std::string>{});
}

}  // namespace
