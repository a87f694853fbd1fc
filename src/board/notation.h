// Text forms of squares, moves and scores.
#pragma once

#include <string>

#include "board/position.h"

std::string square_to_text(Square s);
std::string move_to_text(Move m, bool chess960);
// The legal move whose coordinate text is the word, or NoMove. A fifth letter is lowered in place.
Move move_from_text(const Position& pos, std::string& word);
// Standard algebraic text of a legal move of `root` (the search passes its root position); the
// position is unchanged afterwards.
std::string move_to_algebraic(Position& root, Move m);
std::string score_to_text(Value v, Value alpha, Value beta);
