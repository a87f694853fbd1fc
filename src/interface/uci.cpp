#include "interface/uci.h"

#include <iomanip>
#include <iostream>
#include <sstream>
#include <string_view>

#include "board/bitboard.h"
#include "board/notation.h"
#include "eval/evaluate.h"
#include "interface/benchmark.h"
#include "interface/console.h"
#include "interface/options.h"
#include "search/threads.h"

const char InitialFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Starts null; each accepted "position" installs a new stack, and "go" passes the handle to the
// search launch.
StateStackHandle PositionStateStack;

const std::string VersionText = "2.3.1 KZ";
const std::string DatePrefixText;
const char BuildDateText[] = __DATE__;

std::string identification_text(bool uci_form) {
  std::ostringstream text;
  text << "Vantorel " << VersionText;
  if (VersionText.empty()) {
    // A build without a version names itself by its build date as yymmdd.
    const std::string_view date(BuildDateText);
    // Each name takes four characters with its blank, so offset / 4 counts the months before it:
    // "Mar" is found at 8, 8 / 4 = 2, month 3.
    const std::string_view months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec";
    const size_t month = 1 + months.find(date.substr(0, 3)) / 4;
    // __DATE__ pads a one-digit day with a blank, which the integer reader skips; " 5" gives 5 and
    // is printed as "05".
    const int64_t day = leading_integer(date.substr(4, 2));
    // The width holds for one item only and is set again each time; the fill character stays until
    // it is reset at the end.
    text << DatePrefixText << " " << std::setfill('0') << std::setw(2) << date.substr(9, 2) << std::setw(2) << month
         << std::setw(2) << day << std::setfill(' ');
  }
#if VANTOREL_64BIT
  text << " 64bit SSE4.2";
#endif
  text << (uci_form ? "\nid author " : " by ") << "Marrowick";
  return text.str();
}

namespace {

// Reads a decimal integer as `>> int` would (blanks, an optional sign, digits, stopping at the first
// other character), saturating at the 32-bit bounds. False, with the stream failed, when no digit follows.
bool read_int32(std::istream& in, int32_t& out) {
  in >> std::ws;
  int c = in.peek();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    in.get();
    c = in.peek();
  }
  // The end of the text fails here too, since peek then returns a value outside the digits. A sign
  // without a digit has already been consumed.
  if (c < '0' || c > '9') {
    in.setstate(std::ios::failbit);
    return false;
  }
  int64_t value = 0;
  while (c >= '0' && c <= '9') {
    in.get();
    // Once past the 32-bit bound the value stops growing, but the remaining digits are still
    // consumed, so they are not taken for the next word. "99999999999" stops at 9999999999 and is
    // clamped to 2147483647.
    if (value <= INT32_MAX) value = value * 10 + (c - '0');  // stays far inside int64
    c = in.peek();
  }
  out = clamp_to_int32(negative ? -value : value);
  return true;
}

// The command loop's positions are owned by a thread that never searches, so that "eval" never
// touches caches that a running search uses.
SearchThread* command_loop_owner() { return SearchPool.command_thread_owner(); }

// What a handler may use, valid for one call: the references point at the loop's locals. Writing
// to the command changes what a following blank line repeats.
struct LoopState {
  Position& pos;
  std::istringstream& words;
  const std::string& line;
  std::string& command;
};

void reply(const std::string& text) {
  std::ostream& out = lock_console_output();
  out << text << std::endl;
  unlock_console_output(out);
}

void handle_stop_command(LoopState&) { request_stop(); }

void handle_ponderhit_command(LoopState&) { handle_ponderhit(); }

void handle_go_command(LoopState& s) {
  std::vector<Move> root_moves;
  const GoLimits limits = parse_go_limits(s.words, s.pos, root_moves);
  SearchPool.launch_search(s.pos, limits, root_moves, PositionStateStack);
}

// Does nothing, but its table entry keeps the word from being answered as unknown.
void handle_ucinewgame_command(LoopState&) {}

void handle_isready_command(LoopState&) { reply("readyok"); }

void handle_position(LoopState& s) { handle_position_command(s.pos, s.words); }

void handle_setoption(LoopState& s) { handle_setoption_command(s.words); }

void handle_display_command(LoopState& s) {
  const Position& pos = s.pos;
  const char* border = "+---+---+---+---+---+---+---+---+";
  std::ostream& out = lock_console_output();
  out << "\n" << border << "\n";
  // Counts down past 0 to end, so Rank has to be a signed type. The eighth rank is printed first.
  for (Rank r = 7; r >= 0; --r) {
    out << "|";
    for (File f = 0; f <= 7; ++f) {
      const Piece pc = pos.board[make_square(f, r)];
      // An empty square shows a dot when file + rank is even, as on a1 (0 + 0), and a blank
      // otherwise, as on b1 (1 + 0).
      const char mark = pc != NoPiece ? PieceLetters[pc] : (f + r) % 2 == 0 ? '.' : ' ';
      out << ' ' << mark << " |";
    }
    out << "\n" << border << "\n";
  }
  out << "Fen is: " << pos.write_fen() << "\nKey is: " << pos.st->key << std::endl;
  unlock_console_output(out);
}

void handle_flip_command(LoopState& s) { s.pos.mirror_colours(); }

void handle_eval_command(LoopState& s) {
  // Built before the reply takes the console lock, so search output is not held up by the
  // evaluation.
  const std::string report = evaluation_report(s.pos);
  reply(report);
}

void handle_bench_command(LoopState& s) { run_benchmark(s.pos, s.words); }

void handle_key_command(LoopState& s) {
  // Formatted apart, so that hexadecimal never sticks to standard output.
  std::ostringstream text;
  text << std::hex << "key: " << s.pos.st->key << "\nmaterial key: " << s.pos.st->material_key
       << "\npawn key: " << s.pos.st->pawn_key;
  reply(text.str());
}

// Holds the lock from the first line to "uciok", so no search line can fall between the options.
void handle_uci_command(LoopState&) {
  const std::string id = identification_text(true);
  std::ostream& out = lock_console_output();
  out << "id name " << id << "\n\n";
  write_option_list(out);
  out << "uciok" << std::endl;
  unlock_console_output(out);
}

void report_unknown_command(LoopState& s) { reply("Unknown command: " + s.line); }

void handle_perft_command(LoopState& s) {
  std::string depth;
  if (!(s.words >> depth)) {
    report_unknown_command(s);
    return;
  }
  s.command = depth;  // a following blank line repeats this word
  std::ostringstream text;
  text << OptionTable.lookup_or_insert("Hash").as_int() << " " << OptionTable.lookup_or_insert("Threads").as_int()
       << " " << depth << " current perft";
  std::istringstream arguments(text.str());
  run_benchmark(s.pos, arguments);
}

struct Command {
  const char* word;
  void (*handler)(LoopState&);
};

// Words match exactly, including letter case.
const Command Commands[] = {
    {"quit", handle_stop_command},
    {"stop", handle_stop_command},
    {"ponderhit", handle_ponderhit_command},
    {"go", handle_go_command},
    {"ucinewgame", handle_ucinewgame_command},
    {"isready", handle_isready_command},
    {"position", handle_position},
    {"setoption", handle_setoption},
    {"d", handle_display_command},
    {"flip", handle_flip_command},
    {"eval", handle_eval_command},
    {"bench", handle_bench_command},
    {"key", handle_key_command},
    {"uci", handle_uci_command},
    {"perft", handle_perft_command},
};

}  // namespace

GoLimits parse_go_limits(std::istream& words, const Position& pos, std::vector<Move>& root_moves) {
  GoLimits limits;
  std::string word;
  // Unknown words are skipped and a repeated limit overwrites the earlier one. "searchmoves" reads
  // the rest of the line as moves, so other limits have to come before it.
  while (words >> word) {
    int32_t* field = nullptr;
    if (word == "wtime") field = &limits.time[White];
    else if (word == "btime") field = &limits.time[Black];
    else if (word == "winc") field = &limits.increment[White];
    else if (word == "binc") field = &limits.increment[Black];
    else if (word == "movestogo") field = &limits.movestogo;
    else if (word == "depth") field = &limits.depth;
    else if (word == "nodes") field = &limits.nodes;
    else if (word == "movetime") field = &limits.movetime;
    else if (word == "infinite") limits.infinite = 1;
    else if (word == "ponder") limits.ponder = 1;
    else if (word == "searchmoves")
      while (words >> word) root_moves.push_back(move_from_text(pos, word));
    // An unreadable number ends the parse: "depth 6 nodes x movetime 100" keeps depth 6 and leaves
    // the other two at 0.
    if (field && !read_int32(words, *field)) break;
  }
  // A clock cannot be negative, and a negative move count would defeat the time budget.
  for (int32_t* t : {&limits.time[White], &limits.time[Black], &limits.increment[White], &limits.increment[Black]})
    if (*t < 0) *t = 0;
  if (limits.movestogo < 0) limits.movestogo = 0;
  return limits;
}

void handle_position_command(Position& pos, std::istream& words) {
  std::string word, fen;
  if (!(words >> word)) return;
  if (word == "startpos") {
    fen = InitialFen;
    words >> word;  // normally "moves"
  } else if (word == "fen") {
    while (words >> word && word != "moves") fen += word + " ";
  } else
    return;

  const bool chess960 = OptionTable.lookup_or_insert("UCI_Chess960").as_int() != 0;
  {
    // A text from outside must describe a playable board before the current one is given up.
    Position trial;
    // Returning here leaves both the position and its state stack as they were.
    if (!trial.set_from_fen(fen, chess960, command_loop_owner()) || !trial.is_sound_for_play()) return;
  }
  pos.set_from_fen(fen, chess960, command_loop_owner());
  PositionStateStack = std::make_unique<StateStack>();  // the position no longer refers to the old one

  // Moves are made up to the first one that yields NoMove; those before it stay on the board.
  while (words >> word) {
    const Move m = move_from_text(pos, word);
    if (m == NoMove) break;
    StateRecord& record = PositionStateStack->emplace_back();
    // Built anew for each move, from the board before that move is made.
    const CheckContext ci(pos);
    pos.make_move(m, record, ci, pos.move_checks(m, ci));
  }
}

// Names and values may have several words, rejoined with single blanks: "name Skill Level value
// 10" gives "Skill Level" and "10". Without "value" the value stays empty.
void handle_setoption_command(std::istream& words) {
  std::string word, name, value;
  words >> word;  // normally "name"
  while (words >> word && word != "value") name += (name.empty() ? "" : " ") + word;
  while (words >> word) value += (value.empty() ? "" : " ") + word;
  // Checked first because the lookup would add an empty record for an unknown name.
  if (OptionTable.contains(name))
    OptionTable.lookup_or_insert(name).assign(value);
  else
    reply("No such option: " + name);
}

void run_command_loop(const std::string& text) {
  Position pos;
  pos.set_from_fen(InitialFen, false, command_loop_owner());
  SearchPool.command_line_mode = !text.empty();
  std::string command, line;

  while (command != "quit") {
    if (!text.empty())
      line = text;
    else if (!std::getline(std::cin, line))
      line = "quit";

    std::istringstream words(line);
    std::string word;
    // Only the word is repeated, not its arguments: a blank line after "go depth 5" runs "go"
    // without limits.
    if (words >> word) command = word;  // a line without words repeats the previous command word

    LoopState state{pos, words, line, command};
    void (*handler)(LoopState&) = report_unknown_command;
    for (const Command& c : Commands)
      if (command == c.word) {
        handler = c.handler;
        break;
      }
    handler(state);

    if (!text.empty()) {
      SearchPool.await_main_idle();
      return;
    }
  }
}
