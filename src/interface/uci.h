// The command loop with its handlers, the limits of "go" and the interface's shared texts.
#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "board/position.h"

extern const char InitialFen[];

// The limits of one "go"; 0 means not given. Times in milliseconds, depth in plies.
struct GoLimits {
  int32_t time[2] = {0, 0};
  int32_t increment[2] = {0, 0};
  int32_t movestogo = 0;
  int32_t depth = 0;
  int32_t nodes = 0;
  int32_t movetime = 0;
  int32_t infinite = 0;
  int32_t ponder = 0;

  // Whether the time budget stops the search: no node, depth, move-time or infinite limit.
  bool is_time_managed() const { return nodes == 0 && depth == 0 && movetime == 0 && infinite == 0; }
};

// The state records of the moves of "position". A deque: growing it never moves a record, and the
// position links into them.
using StateStack = std::deque<StateRecord>;
using StateStackHandle = std::unique_ptr<StateStack>;
extern StateStackHandle PositionStateStack;

extern const std::string VersionText;
extern const std::string DatePrefixText;
extern const char BuildDateText[];

// "Vantorel <version><suffixes>" and the authors, in the "uci" form (a second "id author" line) or the
// start-up form (" by ").
std::string identification_text(bool uci_form);

// With text: executes it as one line, waits until the search is idle and returns. Without: reads
// standard input until "quit" or its end.
void run_command_loop(const std::string& text);

// The words are positioned after the command word.
void handle_position_command(Position& pos, std::istream& words);
void handle_setoption_command(std::istream& words);
// The limits and root moves of a "go" line; numbers saturate, negative clock times and increments
// count as 0 and a "movestogo" of 0 or less as absent.
GoLimits parse_go_limits(std::istream& words, const Position& pos, std::vector<Move>& root_moves);
