#include "eval/evaluate.h"

Value evaluate_position(const Position& pos, int& margin) {
  (void)pos;
  margin = 0;
  return ValueDraw;
}

void load_eval_weights() {}

void on_eval_weight_change(EngineOption& option) {
  (void)option;
  load_eval_weights();
}

std::string evaluation_report(const Position& pos) {
  (void)pos;
  return std::string();
}
