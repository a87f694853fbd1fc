// The opening book: the Polyglot key, the pick from books written byte by byte, files that are missing,
// empty, truncated or not files at all, and the probe against a real book.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "../board/movegen_test_support.h"
#include "book_test_support.h"
#include "search/book.h"

namespace {

using board_test::Game;
using board_test::StartFen;
using book_test::book_move;
using book_test::RawEntry;
using book_test::RealBookPath;
using book_test::record_bytes;
using book_test::scanned_moves;
namespace fs = std::filesystem;

std::string move_text(Move m) { return move_to_text(m, false); }

// A fresh directory per test, for the books it writes.
class BookFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vantorel-book-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  std::string write_bytes(const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string write_book(const std::string& name, const std::vector<RawEntry>& entries) {
    return book_test::write_book_file((dir / name).string(), entries);
  }

  fs::path dir;
  PolyglotBook book;
};

TEST(BookKey, ReproducesThePublishedVectors) {
  std::ifstream in(std::string(VANTOREL_DATA_DIR) + "/polyglot-keys.tsv");
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    Game game(line.substr(0, tab));
    EXPECT_EQ(PolyglotBook::book_key(game.pos), std::stoull(line.substr(tab + 1), nullptr, 16)) << line;
    ++rows;
  }
  EXPECT_GT(rows, 0) << "no test vectors read";
}

TEST(BookKey, FollowsTheMovesPlayed) {
  // The en-passant file counts only where a pawn can take: after e2e4 it does not, after f7f5 it does.
  const struct {
    const char* moves;
    uint64_t key;
  } cases[] = {
      {"", 0x463b96181691fc9cull},
      {"e2e4", 0x823c9b50fd114196ull},
      {"e2e4 d7d5", 0x0756b94461c50fb0ull},
      {"e2e4 d7d5 e4e5", 0x662fafb965db29d4ull},
      {"e2e4 d7d5 e4e5 f7f5", 0x22a48b5a8e47ff78ull},
      {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652a607ca3f242c1ull},
      {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00fdd303c946bdd9ull},
      {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3c8123ea7b067637ull},
      {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5c3f9b829b279560ull},
  };
  for (const auto& c : cases) {
    Game game(StartFen);
    ASSERT_TRUE(game.play(c.moves)) << c.moves;
    EXPECT_EQ(PolyglotBook::book_key(game.pos), c.key) << c.moves;
  }
}

TEST_F(BookFiles, PicksByTheWeightRules) {
  const std::string promotion = "4k3/P7/8/8/8/8/8/4K3 w - - 0 1";
  const std::string castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  const std::string en_passant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2";
  const struct {
    const char* name;
    std::string fen;
    std::vector<std::pair<uint16_t, uint16_t>> moves_and_weights;  // in file order, all for the position
    bool pick_best;
    const char* expected;
  } cases[] = {
      {"one entry", StartFen, {{book_move("e2e4"), 7}}, false, "e2e4"},
      {"weight 0, random pick", StartFen, {{book_move("e2e4"), 0}}, false, "(none)"},
      {"weight 0, best pick", StartFen, {{book_move("e2e4"), 0}}, true, "e2e4"},
      {"equal weights, best pick: the later", StartFen, {{book_move("e2e4"), 5}, {book_move("d2d4"), 5}}, true, "d2d4"},
      // 1, 3, 0: the best rule picks the 3 for certain and never the 0, which is not the best.
      {"best pick among 1, 3, 0", StartFen,
       {{book_move("e2e4"), 1}, {book_move("d2d4"), 3}, {book_move("c2c4"), 0}}, true, "d2d4"},
      {"promotion field 4", promotion, {{book_move("a7a8", 4), 1}}, false, "a7a8q"},
      {"promotion field 1", promotion, {{book_move("a7a8", 1), 1}}, false, "a7a8n"},
      {"king onto rook", castles, {{book_move("e1h1"), 1}}, false, "e1g1"},
      {"king onto the other rook", castles, {{book_move("e1a1"), 1}}, false, "e1c1"},
      {"a plain move names the en-passant capture", en_passant, {{book_move("e5d6"), 1}}, false, "e5d6"},
      {"an illegal entry", StartFen, {{book_move("e2e5"), 9}}, true, "(none)"},
      {"a move field of 0", StartFen, {{0, 9}}, true, "(none)"},
  };
  int file = 0;
  for (const auto& c : cases) {
    Game game(c.fen);
    const uint64_t key = PolyglotBook::book_key(game.pos);
    std::vector<RawEntry> entries;
    for (const auto& [move, weight] : c.moves_and_weights) entries.push_back({key, move, weight});
    const std::string path = write_book("pick" + std::to_string(file++) + ".bin", entries);
    const Move m = book.probe(game.pos, path, c.pick_best);
    EXPECT_EQ(move_text(m), c.expected) << c.name;
    if (m != NoMove) {
      EXPECT_TRUE(LegalMoveList(game.pos).contains(m)) << c.name;
    }
  }
}

TEST_F(BookFiles, DrawsInProportionButNeverAWeightOfZero) {
  Game game(StartFen);
  const uint64_t key = PolyglotBook::book_key(game.pos);
  const std::string path =
      write_book("weights.bin", {{key, book_move("e2e4"), 1}, {key, book_move("d2d4"), 3}, {key, book_move("c2c4"), 0}});
  std::map<std::string, int> seen;
  for (int i = 0; i < 400; ++i) ++seen[move_text(book.probe(game.pos, path, false))];
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_GT(seen["d2d4"], seen["e2e4"]);  // about 3 to 1; both at 1 in 4^-400 of failing
  EXPECT_GT(seen["e2e4"], 0);
}

TEST_F(BookFiles, FindsKeysAnywhereInTheFileAndKeepsWorkingPastItsEnd) {
  // The first seven positions are in the book, sorted by key, each with its first legal move and an
  // illegal move of weight 0; the last one is not.
  const char* lines[] = {"", "e2e4", "d2d4", "g1f3", "e2e4 e7e5", "e2e4 c7c5", "d2d4 d7d5", "h2h3"};
  constexpr size_t InBook = 7;
  std::vector<std::unique_ptr<Game>> games;
  for (const char* line : lines) {
    games.push_back(std::make_unique<Game>(StartFen));
    ASSERT_TRUE(games.back()->play(line)) << line;
  }
  auto first_legal = [](const Position& pos) { return move_text(LegalMoveList(pos).moves[0].move); };
  std::vector<RawEntry> entries;
  for (size_t i = 0; i < InBook; ++i) {
    const uint64_t key = PolyglotBook::book_key(games[i]->pos);
    entries.push_back({key, book_move(first_legal(games[i]->pos)), 4});
    entries.push_back({key, book_move("a1a1"), 0});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const RawEntry& a, const RawEntry& b) { return a.key < b.key; });
  const std::string path = write_book("sorted.bin", entries);

  // The second round comes after probes that read past the last record.
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < games.size(); ++i)
      EXPECT_EQ(move_text(book.probe(games[i]->pos, path, false)), i < InBook ? first_legal(games[i]->pos) : "(none)")
          << "after '" << lines[i] << "', round " << round;

  // The largest key of the file twice in a row.
  for (const auto& game : games)
    if (PolyglotBook::book_key(game->pos) == entries.back().key) {
      EXPECT_NE(book.probe(game->pos, path, false), NoMove);
      EXPECT_NE(book.probe(game->pos, path, false), NoMove);
    }

  // Keys below and above every key of the file find nothing.
  Game below(StartFen), above(StartFen);
  const std::string below_path = write_book("below.bin", {{PolyglotBook::book_key(below.pos) + 1, book_move("e2e4"), 1}});
  EXPECT_EQ(book.probe(below.pos, below_path, false), NoMove);
  const std::string above_path = write_book("above.bin", {{PolyglotBook::book_key(above.pos) - 1, book_move("e2e4"), 1}});
  EXPECT_EQ(book.probe(above.pos, above_path, false), NoMove);
  EXPECT_EQ(book.probe(above.pos, above_path, false), NoMove);
}

TEST_F(BookFiles, EmptyShortAndMissingFilesGiveNoMoveAndTheNextGoodFileWorks) {
  Game game(StartFen);
  const uint64_t key = PolyglotBook::book_key(game.pos);
  const std::string good = write_book("good.bin", {{key, book_move("e2e4"), 1}});
  const std::string record = record_bytes({key, book_move("e2e4"), 1});
  const std::string bad_files[] = {
      write_bytes("empty.bin", ""),
      write_bytes("partial.bin", record.substr(0, 15)),  // no whole record
      (dir / "missing.bin").string(),
      dir.string(),  // a directory
  };
  for (const std::string& bad : bad_files) {
    EXPECT_EQ(book.probe(game.pos, bad, false), NoMove) << bad;
    EXPECT_EQ(book.probe(game.pos, bad, false), NoMove) << bad << ", again";
    EXPECT_EQ(move_text(book.probe(game.pos, good, false)), "e2e4") << "after " << bad;
  }

  // A missing file that appears later is opened at the next probe that names it.
  const std::string later = (dir / "later.bin").string();
  EXPECT_EQ(book.probe(game.pos, later, false), NoMove);
  write_book("later.bin", {{key, book_move("d2d4"), 1}});
  EXPECT_EQ(move_text(book.probe(game.pos, later, false)), "d2d4");

  // A cut last record may hold the whole key, move and weight: it is still no entry.
  const RawEntry cut{key, book_move("d2d4"), 65535};
  const std::string truncated = write_bytes("truncated.bin", record + record_bytes(cut).substr(0, 12));
  EXPECT_EQ(move_text(book.probe(game.pos, truncated, true)), "e2e4");
  EXPECT_EQ(book.probe(game.pos, "", false), NoMove);
}

#ifndef _WIN32
TEST_F(BookFiles, AFifoIsNoBookAndDoesNotBlock) {
  const std::string fifo = (dir / "book.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Game game(StartFen);
  auto probe = std::async(std::launch::async, [&] { return book.probe(game.pos, fifo, false); });
  if (probe.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Opening for reading blocks until a writer comes: release it, so that the test ends.
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
    FAIL() << "the probe blocked on a FIFO";
  }
  EXPECT_EQ(probe.get(), NoMove);
}
#endif

TEST(RealBook, GivesExactlyTheBookMovesOfThePosition) {
  if (!fs::is_regular_file(RealBookPath)) GTEST_SKIP() << RealBookPath << " is not installed (gnuchess-book)";
  std::ifstream in(RealBookPath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  // A copy of the whole book with every weight 1, so that a few hundred draws reach every move.
  std::string even = bytes;
  for (size_t at = 0; at + 16 <= even.size(); at += 16) {
    even[at + 10] = 0;
    even[at + 11] = 1;
  }
  const fs::path even_path = fs::temp_directory_path() / ("vantorel-even-" + std::to_string(std::random_device{}()));
  std::ofstream(even_path, std::ios::binary) << even;

  PolyglotBook book;
  const char* lines[] = {"", "e2e4", "d2d4", "e2e4 e7e5", "e2e4 c7c5 g1f3", "d2d4 g8f6 c2c4 e7e6"};
  for (const char* line : lines) {
    Game game(StartFen);
    ASSERT_TRUE(game.play(line));
    const std::map<std::string, int> held = scanned_moves(bytes, PolyglotBook::book_key(game.pos), game.pos);
    ASSERT_FALSE(held.empty()) << "the book has no move after '" << line << "'";
    std::set<std::string> weighted, reached, from_real;
    for (const auto& [text, weight] : held)
      if (weight > 0) weighted.insert(text);
    for (int i = 0; i < 600; ++i) {
      reached.insert(move_text(book.probe(game.pos, even_path.string(), false)));
      from_real.insert(move_text(book.probe(game.pos, RealBookPath, false)));
    }
    std::set<std::string> all;
    for (const auto& [text, weight] : held) all.insert(text);
    EXPECT_EQ(reached, all) << "after '" << line << "'";
    for (const std::string& text : from_real) EXPECT_TRUE(weighted.count(text)) << text << " after '" << line << "'";
  }
  std::error_code ignored;
  fs::remove(even_path, ignored);
}

}  // namespace
