// The opening book through the protocol: "OwnBook", "Book File" and "Best Book Move" with Debian's
// gnuchess book, with books written byte by byte and with a book that polyglot makes from a PGN.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "../board/movegen_test_support.h"
#include "../search/book_test_support.h"
#include "engine_process.h"
#include "engine_session.h"
#include "search/book.h"

using namespace std::chrono_literals;

namespace {

using board_test::Game;
using board_test::StartFen;
using book_test::book_move;
using book_test::RawEntry;
using book_test::RealBookPath;
using book_test::write_book_file;

// A clock that would think for a while: a book answer comes without any search.
const std::string ClockGo = "go wtime 10000 btime 10000";

uint64_t key_after(const std::string& moves) {
  Game game(StartFen);
  EXPECT_TRUE(game.play(moves)) << moves;
  return PolyglotBook::book_key(game.pos);
}

std::string position_after(const std::string& moves) {
  return moves.empty() ? "position startpos" : "position startpos moves " + moves;
}

// What one "go" printed: its info lines and its bestmove line.
struct Answer {
  std::vector<std::string> infos;
  std::string bestmove;
  bool searched() const { return !infos.empty(); }
};

// An engine with one search thread and its book on, set to the file.
class BookEngine {
 public:
  explicit BookEngine(const std::string& book_file) {
    send("setoption name Threads value 1");
    send("setoption name Hash value 16");
    send("setoption name OwnBook value true");
    use_book(book_file);
    EXPECT_TRUE(engine.await_ready(60s));  // start-up, slow under a sanitizer, is over before any "go"
  }
  ~BookEngine() {
    send("quit");
    engine.finish(10s);
  }

  void send(const std::string& line) { engine.send(line); }
  void use_book(const std::string& file) { send("setoption name Book File value " + file); }

  // Sends the position and the "go" and reads until its bestmove.
  Answer go(const std::string& moves, const std::string& go = ClockGo) {
    send(position_after(moves));
    send(go);
    return answer();
  }
  // Reads until the bestmove of the running "go"; `before` are lines of it read already.
  Answer answer(const std::vector<std::string>& before = {}) {
    bool found = false;
    Answer a;
    std::vector<std::string> lines = before;
    const auto rest = texts(engine.read_until_prefix("bestmove ", 30s, &found));
    lines.insert(lines.end(), rest.begin(), rest.end());
    for (const std::string& line : lines) {
      if (line.rfind("info", 0) == 0) a.infos.push_back(line);
      if (line.rfind("bestmove ", 0) == 0) a.bestmove = line;
    }
    EXPECT_TRUE(found) << "no bestmove";
    return a;
  }

  EngineSession engine;
};

// The book holds a line for each listed position: its move and weight.
struct BookLine {
  std::string moves;  // from the start position
  std::string book_move;
  uint16_t weight;
};

std::string write_sorted_book(const std::string& path, const std::vector<BookLine>& lines) {
  std::vector<RawEntry> entries;
  for (const BookLine& l : lines) entries.push_back({key_after(l.moves), book_move(l.book_move), l.weight});
  std::stable_sort(entries.begin(), entries.end(), [](const RawEntry& a, const RawEntry& b) { return a.key < b.key; });
  return write_book_file(path, entries);
}

TEST(BookThroughUci, TheGnuchessBookAnswersTheOpeningWithoutASearch) {
  if (!std::filesystem::is_regular_file(RealBookPath)) GTEST_SKIP() << RealBookPath << " is not installed (gnuchess-book)";
  std::ifstream in(RealBookPath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BookEngine engine(RealBookPath);
  for (const std::string moves : {"", "", "", "e2e4", "d2d4", "e2e4 e7e5 g1f3"}) {
    Game game(StartFen);
    ASSERT_TRUE(game.play(moves));
    std::set<std::string> held;
    for (const auto& [text, weight] : book_test::scanned_moves(bytes, PolyglotBook::book_key(game.pos), game.pos))
      if (weight > 0) held.insert(text);
    ASSERT_FALSE(held.empty()) << "the book has nothing after '" << moves << "'";

    const Answer a = engine.go(moves);
    EXPECT_FALSE(a.searched()) << "after '" << moves << "': " << a.infos.front();
    EXPECT_EQ(a.bestmove.substr(a.bestmove.size() - 14), " ponder (none)") << a.bestmove;
    EXPECT_TRUE(held.count(word_after(a.bestmove, "bestmove"))) << a.bestmove << " after '" << moves << "'";
  }
}

TEST(BookThroughUci, WhenTheBookAnswersAndWhenTheEngineSearches) {
  TempDir dir;
  // e2e4 at the start; an illegal entry after 1. d4; after 1. c4 only a weight of 0.
  const std::string book = write_sorted_book(
      dir / "small.bin", {{"", "e2e4", 10}, {"d2d4", "e7e4", 10}, {"c2c4", "e7e5", 0}, {"g1f3", "d7d5", 1}});
  BookEngine engine(book);

  const Answer from_book = engine.go("");
  EXPECT_FALSE(from_book.searched());
  EXPECT_EQ(from_book.bestmove, "bestmove e2e4 ponder (none)");

  // Each of these searches: the bestmove then comes after info lines.
  const struct {
    const char* name;
    std::string moves;
    std::string go;
  } searched[] = {
      {"an infinite search skips the book", "", "go infinite"},
      {"searchmoves without the book move", "", "go depth 3 searchmoves d2d4 g1f3"},
      {"an entry that is no legal move", "d2d4", "go depth 3"},
      {"a weight of 0 without Best Book Move", "c2c4", "go depth 3"},
  };
  for (const auto& c : searched) {
    engine.send(position_after(c.moves));
    engine.send(c.go);
    std::vector<std::string> before;
    if (c.go == "go infinite") {
      before = texts(engine.engine.read_until_prefix("info depth 2 ", 10s));
      engine.send("stop");
    }
    const Answer a = engine.answer(before);
    EXPECT_TRUE(a.searched()) << c.name;
    if (c.moves.empty() && c.go != "go infinite") {
      EXPECT_TRUE(word_after(a.bestmove, "bestmove") == "d2d4" || word_after(a.bestmove, "bestmove") == "g1f3")
          << a.bestmove;
    }
  }
  EXPECT_EQ(engine.go("", "go depth 3 searchmoves e2e4 d2d4").bestmove, "bestmove e2e4 ponder (none)");

  // "Best Book Move" plays the best weight, even a weight of 0 when that is all there is.
  engine.send("setoption name Best Book Move value true");
  const Answer best = engine.go("c2c4");
  EXPECT_FALSE(best.searched());
  EXPECT_EQ(best.bestmove, "bestmove e7e5 ponder (none)");

  // Off again: the book is not asked at all.
  engine.send("setoption name OwnBook value false");
  EXPECT_TRUE(engine.go("", "go depth 2").searched());
}

TEST(BookThroughUci, APonderedBookMoveWaitsForPonderhitOrStop) {
  TempDir dir;
  const std::string book = write_sorted_book(dir / "small.bin", {{"", "e2e4", 1}, {"e2e4", "c7c5", 1}});
  BookEngine engine(book);
  for (const std::string ending : {"ponderhit", "stop"}) {
    engine.send("position startpos");
    engine.send("go ponder wtime 10000 btime 10000");
    const auto early = texts(engine.engine.read_for(300ms));
    EXPECT_TRUE(lines_starting(early, "bestmove").empty()) << "a pondered book move came before " << ending;
    engine.send(ending);
    const Answer a = engine.answer();
    EXPECT_FALSE(a.searched()) << ending;
    EXPECT_TRUE(lines_starting(early, "info").empty()) << ending;
    EXPECT_EQ(a.bestmove, "bestmove e2e4 ponder (none)") << ending;
  }
  // The next "go" answers from the book as before.
  EXPECT_EQ(engine.go("e2e4").bestmove, "bestmove c7c5 ponder (none)");
}

TEST(BookThroughUci, AMissingFileThenAGoodOneAndTheLastKeyTwice) {
  TempDir dir;
  // Enough positions that the largest key is not the start position's.
  const std::vector<BookLine> lines = {
      {"", "e2e4", 1}, {"e2e4", "e7e5", 1}, {"d2d4", "d7d5", 1}, {"g1f3", "g8f6", 1}, {"c2c4", "c7c5", 1},
      {"e2e4 e7e5", "g1f3", 1}, {"e2e4 c7c5", "g1f3", 1}, {"d2d4 g8f6", "c2c4", 1}, {"b2b3", "e7e5", 1}};
  const std::string book = write_sorted_book(dir / "book.bin", lines);
  const BookLine* last = &lines[0];
  for (const BookLine& l : lines)
    if (key_after(l.moves) > key_after(last->moves)) last = &l;

  BookEngine engine(dir / "missing.bin");
  EXPECT_TRUE(engine.go("", "go depth 2").searched());
  engine.use_book(book);
  EXPECT_EQ(engine.go("").bestmove, "bestmove e2e4 ponder (none)");

  // Reading past the last record must not end the book for the rest of the session.
  for (int probe = 0; probe < 2; ++probe) {
    const Answer a = engine.go(last->moves);
    EXPECT_FALSE(a.searched()) << "probe " << probe << " of the last key";
    EXPECT_EQ(a.bestmove, "bestmove " + last->book_move + " ponder (none)") << "probe " << probe;
  }
  EXPECT_EQ(engine.go("d2d4").bestmove, "bestmove d7d5 ponder (none)");

  // A directory as the book is no book; the good file works again afterwards.
  engine.use_book(dir.path);
  EXPECT_TRUE(engine.go("", "go depth 2").searched());
  engine.use_book(book);
  EXPECT_EQ(engine.go("g1f3").bestmove, "bestmove g8f6 ponder (none)");
}

TEST(BookThroughUci, ABookThatPolyglotMakesFromAPgn) {
  const char* const polyglot = "/usr/games/polyglot";
  if (!std::filesystem::exists(polyglot)) GTEST_SKIP() << polyglot << " is not installed (polyglot)";
  TempDir dir;
  // Two drawn games, so that both sides' moves have weight, that part after 1. d4: the book then holds
  // both replies, and a castling move.
  const std::string pgn =
      "[Event \"a\"]\n[Result \"1/2-1/2\"]\n\n1. d4 Nf6 2. c4 e6 3. Nf3 Be7 4. g3 O-O 5. Bg2 d5 1/2-1/2\n\n"
      "[Event \"b\"]\n[Result \"1/2-1/2\"]\n\n1. d4 d5 2. c4 c6 3. Nc3 Nf6 1/2-1/2\n";
  write_file(dir / "games.pgn", pgn);
  EngineSession::Launch make_book;
  make_book.program = polyglot;
  make_book.args = {"make-book", "-pgn", "games.pgn", "-bin", "made.bin", "-min-game", "1"};
  make_book.working_dir = dir.path;
  make_book.environment = {"HOME=" + dir.path};
  EngineSession maker(make_book);
  EXPECT_EQ(maker.finish(30s), 0);
  ASSERT_TRUE(std::filesystem::is_regular_file(dir / "made.bin")) << maker.error_text();

  BookEngine engine(dir / "made.bin");
  const struct {
    std::string moves;
    std::set<std::string> replies;
  } cases[] = {
      {"", {"d2d4"}},
      {"d2d4", {"g8f6", "d7d5"}},
      {"d2d4 d7d5", {"c2c4"}},
      {"d2d4 g8f6 c2c4 e7e6 g1f3 f8e7 g2g3", {"e8g8"}},
      {"d2d4 d7d5 c2c4 c7c6 b1c3", {"g8f6"}},
  };
  for (const auto& c : cases) {
    const Answer a = engine.go(c.moves);
    EXPECT_FALSE(a.searched()) << "after '" << c.moves << "'";
    EXPECT_TRUE(c.replies.count(word_after(a.bestmove, "bestmove"))) << a.bestmove << " after '" << c.moves << "'";
  }
  // Out of the book: a search.
  EXPECT_TRUE(engine.go("a2a3", "go depth 2").searched());
}

}  // namespace
