// The conversation on standard input and output, seen from outside the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "board/bitboard.h"
#include "engine_process.h"

namespace {

const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string AfterE4Fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";

// The value of VANTOREL_64BIT picks the name, so the expected text changes with the build. Both
// the start-up banner and the "id name" line are compared with this one string.
std::string engine_name() { return VANTOREL_64BIT ? "Vantorel 2.3.1 KZ 64bit SSE4.2" : "Vantorel 2.3.1 KZ"; }

// Builds the whole "uci" answer in order: two id lines, a blank line, the options, then "uciok".
// Order counts, because the result is compared as a complete list. Two entries starting with "@"
// are placeholders for options whose defaults depend on the machine running the test.
std::vector<std::string> expected_uci_reply() {
  // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1. With 12
  // processors the expected defaults are 12 threads and split depth 7; with 64 they are 32 and 7;
  // with 4 they are 4 and 4.
  const int processors = std::max(1u, std::thread::hardware_concurrency());
  const std::string threads = std::to_string(std::min(processors, 32));
  const std::string split_depth = processors > 7 ? "7" : "4";
  std::vector<std::string> lines = {"id name " + engine_name(), "id author Marrowick", ""};
  for (const char* option : {
           "Use Debug Log type check default false",
           "Use Search Log type check default false",
           "Search Log Filename type string default SearchLog.txt",
           "Book File type string default book.bin",
           "Best Book Move type check default false",
           "Mobility (Middle Game) type spin default 100 min 0 max 200",
           "Mobility (Endgame) type spin default 100 min 0 max 200",
           "Passed Pawns (Middle Game) type spin default 100 min 0 max 200",
           "Passed Pawns (Endgame) type spin default 100 min 0 max 200",
           "Space type spin default 100 min 0 max 200",
           "Aggressiveness type spin default 100 min 0 max 200",
           "Cowardice type spin default 100 min 0 max 200",
           "@split",
           "Max Threads per Split Point type spin default 5 min 4 max 8",
           "@threads",
           "Use Sleeping Threads type check default false",
           "Hash type spin default 32 min 4 max 8192",
           "Clear Hash type button",
           "Ponder type check default true",
           "OwnBook type check default false",
           "MultiPV type spin default 1 min 1 max 500",
           "Skill Level type spin default 20 min 0 max 20",
           "Emergency Move Horizon type spin default 40 min 0 max 50",
           "Emergency Base Time type spin default 200 min 0 max 30000",
           "Emergency Move Time type spin default 70 min 0 max 5000",
           "Minimum Thinking Time type spin default 20 min 0 max 5000",
           "Slow Mover type spin default 100 min 10 max 1000",
           "UCI_Chess960 type check default false",
           "UCI_AnalyseMode type check default false",
       }) {
    // The copy into a std::string makes the comparisons below compare text; on the bare const
    // char* they would compare addresses.
    std::string text = option;
    if (text == "@split") text = "Min Split Depth type spin default " + split_depth + " min 4 max 7";
    if (text == "@threads") text = "Threads type spin default " + threads + " min 1 max 32";
    lines.push_back("option name " + text);
  }
  lines.push_back("uciok");
  return lines;
}

// The "Fen is: " text of the last board display among the lines.
std::string displayed_fen(const std::vector<std::string>& lines) {
  // Searching from the end makes the latest display win when a group prints several boards. The
  // prefix "Fen is: " is 8 characters long, which is where substr(8) starts.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind("Fen is: ", 0) == 0) return it->substr(8);
  // No FEN equals this text, so a missing display fails the comparison and shows the cause in the
  // failure message.
  return "(no display)";
}

// Returns the rest of the first line that begins with the label. Matching only at the start of the
// line keeps "key: " from picking up "material key: " or "pawn key: ", which contain the same
// letters further on.
std::string value_after(const std::vector<std::string>& lines, const std::string& label) {
  for (const std::string& line : lines)
    if (line.rfind(label, 0) == 0) return line.substr(label.size());
  return "(missing " + label + ")";
}

// The three values printed by "key", kept as the text the engine wrote. The defaulted operator==
// compares all three, and C++20 derives the != used by EXPECT_NE from it.
struct Keys {
  std::string position, material, pawn;
  bool operator==(const Keys&) const = default;
};

Keys keys_of(const std::vector<std::string>& lines) {
  return {value_after(lines, "key: "), value_after(lines, "material key: "), value_after(lines, "pawn key: ")};
}

}  // namespace

// The banner is checked on the raw output because it comes before any command is answered;
// replies() is then compared with the "uci" answer alone, without the banner.
TEST(UciSession, StartsWithIdentificationAndListsRegistrationDefaults) {
  // A setoption first: the listing still shows registration defaults.
  const EngineRun run = run_engine({"setoption name MultiPV value 3", "setoption name Threads value 2", "uci"});
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out[0], engine_name() + " by Marrowick");
  EXPECT_EQ(replies(run), expected_uci_reply());
  EXPECT_TRUE(run.err.empty());
  EXPECT_EQ(run.status, 0);
}

// Each case gets its own engine process, so an option set or a command remembered in one case
// cannot affect the next.
TEST(UciSession, RepliesToCommandWords) {
  struct Case {
    std::vector<std::string> input;
    std::vector<std::string> expected;
  };
  // Several rules are fixed here. A blank line, or one holding just a carriage return, repeats the
  // previous command, but "perft" is not remembered. Command words and the keyword "value" are
  // case-sensitive, while option names are not, so "Hash Value 64" is read as one long name.
  // Repeated spaces inside an option name shrink to one, whereas an unknown command is echoed
  // exactly as typed. Out-of-range numbers bring no message: 4294967328 is 2^32 + 32, which would
  // wrap to 32 in 32 bits.
  const std::vector<Case> cases = {
      {{"isready"}, {"readyok"}},
      {{"  isready  "}, {"readyok"}},
      {{"isready", ""}, {"readyok", "readyok"}},
      {{"isready", "\r"}, {"readyok", "readyok"}},
      {{""}, {"Unknown command: "}},
      {{"Quit", "ISREADY"}, {"Unknown command: Quit", "Unknown command: ISREADY"}},
      {{"foo  bar"}, {"Unknown command: foo  bar"}},
      {{"foo\r"}, {"Unknown command: foo\r"}},
      {{"perft"}, {"Unknown command: perft"}},
      {{"perft 1", ""}, {"Unknown command: "}},
      {{"ucinewgame", "stop", "ponderhit", "isready"}, {"readyok"}},
      {{"quit", "isready"}, {}},
      {{"setoption name Foo value 1"}, {"No such option: Foo"}},
      {{"setoption name Hash Value 64"}, {"No such option: Hash Value 64"}},
      {{"setoption"}, {"No such option: "}},
      {{"setoption Hash value 64"}, {"No such option: "}},
      {{"setoption name  Foo   Bar  value 1"}, {"No such option: Foo Bar"}},
      {{"setoption name \xC3\x84rger\xFF value 1"}, {"No such option: \xC3\x84rger\xFF"}},
      {{"setoption name hash value 64", "setoption name CLEAR HASH", "setoption name Ponder value TRUE", "isready"},
       {"readyok"}},
      {{"setoption name Hash value 4294967328", "setoption name Threads value -1", "isready"}, {"readyok"}},
  };
  for (const Case& c : cases) {
    const EngineRun run = run_engine(c.input);
    // The printed input identifies the failing case, since the loop reports every case from the
    // same line.
    EXPECT_EQ(replies(run), c.expected) << "input: " << testing::PrintToString(c.input);
    EXPECT_EQ(run.status, 0) << testing::PrintToString(c.input);
  }
}

TEST(UciSession, DisplaysTheStartPosition) {
  const std::vector<std::string> expected_board = {
      "",
      "+---+---+---+---+---+---+---+---+",
      "| r | n | b | q | k | b | n | r |",
      "+---+---+---+---+---+---+---+---+",
      "| p | p | p | p | p | p | p | p |",
      "+---+---+---+---+---+---+---+---+",
      "|   | . |   | . |   | . |   | . |",
      "+---+---+---+---+---+---+---+---+",
      "| . |   | . |   | . |   | . |   |",
      "+---+---+---+---+---+---+---+---+",
      "|   | . |   | . |   | . |   | . |",
      "+---+---+---+---+---+---+---+---+",
      "| . |   | . |   | . |   | . |   |",
      "+---+---+---+---+---+---+---+---+",
      "| P | P | P | P | P | P | P | P |",
      "+---+---+---+---+---+---+---+---+",
      "| R | N | B | Q | K | B | N | R |",
      "+---+---+---+---+---+---+---+---+",
      "Fen is: " + StartFen,
  };
  // "key" writes hexadecimal; the display after it must be decimal again, and a blank line repeats "d".
  const std::vector<std::string> lines = replies(run_engine({"key", "d", ""}));
  // "key" prints three lines and each display twenty: the 19 in expected_board plus the "Key is: "
  // line. The displays therefore start at indexes 3 and 23, with their key lines at 22 and 42, the
  // last of the 43 lines. The assertion must come first, because the loop below uses these indexes
  // unchecked.
  ASSERT_EQ(lines.size(), 3u + 2 * 20u);
  for (size_t display : {3u, 23u}) {
    const std::vector<std::string> board(lines.begin() + display, lines.begin() + display + 19);
    EXPECT_EQ(board, expected_board);
    const std::string key_text = value_after({lines[display + 19]}, "Key is: ");
    ASSERT_FALSE(key_text.empty());
    // std::stoull stops quietly at the first character that is not a digit, so a hexadecimal key
    // could be cut short and still parse. Checking every character first rules that out before the
    // value is compared with the one "key" printed in base 16.
    EXPECT_TRUE(std::all_of(key_text.begin(), key_text.end(), [](char c) { return c >= '0' && c <= '9'; })) << key_text;
    EXPECT_EQ(std::stoull(key_text), std::stoull(value_after(lines, "key: "), nullptr, 16));
  }
}

// Each case ends in one FEN read back from the board. Without the word "moves" the trailing moves
// are ignored; with it, they are played up to the first one that cannot be, so "e2e4 xyz e7e5"
// stops after e2e4. The refusal cases play e2e4 first, so that an untouched board differs from one
// reset to the start position.
TEST(UciSession, PositionCommandSetsBoardAndMoves) {
  struct Case {
    std::vector<std::string> commands;
    std::string fen;
  };
  const std::vector<Case> cases = {
      {{"position startpos e2e4 e7e5"}, StartFen},
      {{"position startpos moves e2e4 e7e5"}, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
      {{"position fen " + StartFen + " moves e2e4 xyz e7e5"}, AfterE4Fen},
      {{"position startpos moves e7e5"}, StartFen},
      {{"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8N"}, "N7/7k/8/8/8/8/8/K7 b - - 0 1"},
      {{"setoption name uci_chess960 value true", "position startpos"},
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"},
      {{"setoption name UCI_Chess960 value True", "position startpos"}, StartFen},
      {{"flip"}, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
      // Anything that does not describe a playable board leaves the position and its moves as they were.
      {{"position startpos moves e2e4", "position nonsense"}, AfterE4Fen},
      {{"position startpos moves e2e4", "position"}, AfterE4Fen},
      {{"position startpos moves e2e4", "position fen"}, AfterE4Fen},
      {{"position startpos moves e2e4", "position fen moves e2e4"}, AfterE4Fen},
      {{"position startpos moves e2e4", "position fen garbage"}, AfterE4Fen},
      {{"position startpos moves e2e4", "position fen 8/8/8/8/8/8/8/8 w - - 0 1"}, AfterE4Fen},
      {{"position startpos moves e2e4", "position fen 4k3/8/8/8/8/8/8/4KK2 w - - 0 1"}, AfterE4Fen},
      {{"position startpos moves e2e4", "position fen 4k3/8/8/8/8/8/8/8 w - - 0 1"}, AfterE4Fen},
      {{"position startpos moves e2e4", "position fen P3k3/8/8/8/8/8/8/4K3 w - - 0 1"}, AfterE4Fen},
      {{"position startpos moves e2e4", "position fen 4k3/8/8/8/8/8/8/p3K3 b - - 0 1"}, AfterE4Fen},
      {{"position startpos moves e2e4", "position fen 4k3/8/8/8/8/8/4R3/4K3 w - - 0 1"}, AfterE4Fen},
      {{"position startpos moves e2e4", "position fen 4k3/pppppppp/pppppppp/8/8/8/8/4K3 w - - 0 1"}, AfterE4Fen},
      {{"position startpos moves e2e4", "position fen QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/4k3/8/8/4K3 w - - 0 1"},
       AfterE4Fen},
      {{"position startpos moves e2e4", "position fen 9/8/8/8/8/8/8/8 w - - 0 1"}, AfterE4Fen},
      {{"position startpos moves e2e4", "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8/8/8 w KQkq - 0 1"},
       AfterE4Fen},
      {{"position startpos moves e2e4", "position fen \xC3\xA9\xFF/8/8/8/8/8/8/8 w - - 0 1"}, AfterE4Fen},
      {{"position startpos moves e2e4", "position fen " + std::string(5000, '1') + " w - - 0 1"}, AfterE4Fen},
  };
  // The groups are built in the order of the cases, so results[i] belongs to cases[i]. The closing
  // "d" in each group prints the board that displayed_fen() reads.
  std::vector<std::vector<std::string>> groups;
  for (const Case& c : cases) {
    std::vector<std::string> group = {"position startpos", "setoption name UCI_Chess960 value false"};
    group.insert(group.end(), c.commands.begin(), c.commands.end());
    group.push_back("d");
    groups.push_back(group);
  }
  const auto results = run_groups(groups);
  // A fatal check, because the loop indexes results by the positions in cases.
  ASSERT_EQ(results.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(displayed_fen(results[i]), cases[i].fen) << testing::PrintToString(cases[i].commands);
}

TEST(UciSession, RefusedPositionsLeaveAUsableBoard) {
  // After every refused text the board still counts moves right and still takes moves.
  const EngineRun run = run_engine({"position startpos moves e2e4", "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
                                    "position fen 4k3/8/8/8/8/8/8/4KK2 w - - 0 1", "position fen", "perft 2",
                                    "position fen P3k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2", "perft 1"});
  std::vector<std::string> counts;
  for (const std::string& line : run.err)
    if (line.rfind("Perft ", 0) == 0) counts.push_back(line);
  // After e2e4 Black has 20 moves, and they lead to 600 positions two plies deep. The second count
  // shows that e1e2, given after a refused FEN, was not played either. Perft reports on standard
  // error, so the counts come from run.err.
  EXPECT_EQ(counts, (std::vector<std::string>{"Perft 2 leaf nodes: 600", "Perft 1 leaf nodes: 20"}));
  EXPECT_EQ(run.status, 0);
}

// The order of the groups matters: the fourth one sends "flip" without setting a position, so it
// works on the board the third one left behind. Moving either, or putting a group that changes the
// board between them, would break the check that two flips cancel out.
TEST(UciSession, KeysFollowTheBoard) {
  const auto results = run_groups({
      {"key"},
      {"position startpos moves g1f3 g8f6 f3g1 f6g8", "key"},
      {"position startpos", "flip", "key"},
      {"flip", "key"},
      {"position startpos moves e2e4", "key"},
      {"position fen " + AfterE4Fen, "key"},
  });
  ASSERT_EQ(results.size(), 6u);
  const Keys start = keys_of(results[0]), flipped = keys_of(results[2]);
  EXPECT_EQ(keys_of(results[1]), start);  // the same board again, fifty-move counter aside
  // Flipping the start position yields the same placement with Black to move. Only the position
  // key depends on the side to move, so the material and pawn keys must stay equal.
  EXPECT_NE(flipped.position, start.position);
  EXPECT_EQ(flipped.material, start.material);
  EXPECT_EQ(flipped.pawn, start.pawn);
  EXPECT_EQ(keys_of(results[3]), start);  // flipping twice restores all three
  EXPECT_EQ(keys_of(results[4]), keys_of(results[5]));  // moves and FEN agree
  // Guards against a pawn key that never changes: the equality checks above would pass with a
  // constant, but a pawn has moved here.
  EXPECT_NE(keys_of(results[4]).pawn, start.pawn);
}

// The boards are checked after searches have run, so the display must still show every move played
// before "go". The incomplete "btime" and the unusable "searchmoves" list (e2e4 is not a move for
// Black, and zz is no move) must not stop later commands from being carried out.
TEST(UciSession, SearchKeepsTheHandedOverMovesAlive) {
  // "go" hands the moves' records to the search; a second "go" hands none, and the board still links
  // into the records the search holds. A sanitizer build sees any use after release here.
  const auto results = run_groups({
      {"position startpos moves e2e4 e7e5 g1f3", "go depth 1", "go depth 1", "d", "go wtime 1000 btime"},
      {"position startpos moves d2d4", "go searchmoves e2e4 zz", "position startpos moves c2c4", "d"},
  });
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(displayed_fen(results[0]), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 1");
  EXPECT_EQ(displayed_fen(results[1]), "rnbqkbnr/pppppppp/8/8/2P5/8/PP1PPPPP/RNBQKBNR b KQkq - 0 1");
}

TEST(UciSession, RunsCommandLineWordsAsOneCommand) {
  EngineSetup setup;
  setup.args = {"foo", "bar"};
  const EngineRun words = run_engine({"isready"}, setup);
  // The words are joined with a space after each one, which is why the echoed command ends in a
  // space. "isready" gets no answer here either.
  EXPECT_EQ(replies(words), std::vector<std::string>{"Unknown command: foo bar "});
  EXPECT_EQ(words.status, 0);

  setup.args = {"perft", "3"};
  const EngineRun perft = run_engine({"isready"}, setup);
  EXPECT_TRUE(replies(perft).empty());  // standard input is never read
  // The report is searched for among the other lines on standard error, so their number and order
  // do not matter. 8902 is the known count of positions three plies from the start.
  EXPECT_NE(std::find(perft.err.begin(), perft.err.end(), "Perft 3 leaf nodes: 8902"), perft.err.end());
  EXPECT_EQ(perft.status, 0);
}

// With no input at all the engine must print its banner and exit by itself with status 0, without
// needing "quit". Checking timed_out as well tells such an exit apart from a run that hit the time
// limit.
TEST(UciSession, EndOfInputEndsTheEngine) {
  const EngineRun run = run_engine({});
  EXPECT_EQ(run.out, std::vector<std::string>{engine_name() + " by Marrowick"});
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.timed_out);
}
