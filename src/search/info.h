// The search's lines on standard output: the info blocks, the currmove lines, the line for a root
// without moves and the bestmove line. Each is written whole under the console lock.
#pragma once

#include "board/types.h"

// One block: a line for each of the first LinesToShow root lines; only line LineIndex may carry a
// bound, from the window (alpha, beta). Depth in plies.
void write_info_lines(int depth, Value alpha, Value beta);
// "info depth ... currmove ... currmovenumber ..."; depth in half plies.
void write_currmove_line(Depth depth, Move m, int move_number);
// "info depth 0 score ..." for a root without legal moves: mated or stalemated.
void write_no_move_line(bool in_check);
// "bestmove ... ponder ..." from the first two moves of root line 0.
void write_bestmove_line();
