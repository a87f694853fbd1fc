// The static evaluation: value for the side to move plus a king-danger margin, and the "eval" report.
#pragma once

#include <string>

#include "board/position.h"

struct EngineOption;

Value evaluate_position(const Position& pos, int& margin);
// Rebuilds the weights from the options; at start-up and when a weight option changes.
void load_eval_weights();
void on_eval_weight_change(EngineOption& option);
// The whole text of the "eval" command for the position.
std::string evaluation_report(const Position& pos);
