// Iterative deepening with aspiration windows and several principal lines, the time rules that end a
// search early, and the skill level's weakened pick.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "board/random.h"
#include "eval/evaluate.h"
#include "interface/console.h"
#include "search/info.h"
#include "search/root_lines.h"
#include "search/search.h"
#include "search/searchlog.h"
#include "search/threads.h"
#include "search/tt.h"

int SkillSetting = 20;
bool SkillEnabled = false;

namespace {

constexpr int MaxDepth = 100;                  // plies
constexpr Value AspirationDelta = 16;
constexpr int AspirationFromDepth = 5;         // plies
constexpr int64_t BoundsShownAfterMs = 2000;
constexpr Value EasyMoveMargin = 336;          // no other move within this of the best: stop early
constexpr int UnstableFromDepth = 5, UnstableToDepth = 49;  // plies with extra time for a changing move
constexpr int VerificationFromDepth = 12;      // plies
constexpr int SkillWeaknessBase = 120;
constexpr Value SkillVarianceLimit = 198;

// Stores the moves of lines 0 to LineIndex back into the table, so that the principal lines stay
// retrievable after other entries replaced them.
void insert_lines_into_table() {
  StateRecord states[MaxRebuiltLineMoves + 2];
  for (size_t i = 0; i <= LineIndex && i < RootLines.size(); ++i) {
    int margin = ValueNone;
    int made = 0;
    const std::vector<Move>& moves = RootLines[i].moves;
    for (const Move m : moves) {
      if (m == NoMove || made == MaxRebuiltLineMoves + 2) break;
      HashEntry entry;
      if (!TranspositionTable.probe(RootBoard.key(), entry) || entry.move != m) {
        const Value static_eval = RootBoard.in_check() ? ValueNone : evaluate_position(RootBoard, margin);
        TranspositionTable.put(RootBoard.key(), ValueNone, BoundNone, DepthNone, m, static_eval, margin);
      }
      const CheckContext ci(RootBoard);
      RootBoard.make_move(m, states[made++], ci, RootBoard.move_checks(m, ci));
    }
    while (made > 0) RootBoard.take_back_move(moves[--made]);
  }
}

// The time rules' stop decision: while pondering the search waits for "ponderhit" instead of stopping.
void decide_to_stop() {
  // Under the main search thread's lock, against a "ponderhit" that clears the ponder field.
  SearchThread& main = *SearchPool.main_thread();
  main.lock.lock();
  if (pondering())
    CurrentSignals.stop_on_ponderhit = true;
  else
    CurrentSignals.stop = true;
  main.lock.unlock();
}

// The time rules after a depth: stop when most of the budget is spent, or when the best move is
// clearly better than every other at a verification search.
void apply_time_rules(PlyRecord* root, int depth, Value v, int previous_change_count, bool never_changed,
                      Depth verification_depth) {
  if (CurrentSignals.stop || CurrentSignals.stop_on_ponderhit || !CurrentLimits.is_time_managed()) return;

  const int64_t optimum = CurrentBudget.optimum.load();
  if (depth >= UnstableFromDepth && depth <= UnstableToDepth) {
    const int64_t extra = (optimum / 2) * BestMoveChangeCount + (optimum / 3) * previous_change_count;
    CurrentBudget.extra.store(static_cast<int>(std::min<int64_t>(extra, INT_MAX)));
  }
  const int64_t budget = optimum + CurrentBudget.extra.load();

  if (search_elapsed_ms() > budget * 62 / 100) {
    decide_to_stop();
    return;
  }
  const bool recapture_expected = never_changed && RootBoard.st->captured_type != NoPieceType;
  if (depth >= VerificationFromDepth && (recapture_expected || search_elapsed_ms() > budget * 40 / 100)) {
    const Value easy_beta = v - EasyMoveMargin;
    root->excluded_move = RootLines[0].moves[0];
    root->skip_null_move = 1;
    const Value result = search_non_pv_node(RootBoard, root, easy_beta - 1, easy_beta, verification_depth);
    root->excluded_move = NoMove;
    root->skip_null_move = 0;
    if (result < easy_beta) decide_to_stop();
  }
}

// One line's searches at one depth, widening the window around the previous score until the value
// falls inside it. Returns the last root search's value.
Value search_line_with_aspiration(PlyRecord* root, int depth) {
  Value alpha = -ValueInfinite, beta = ValueInfinite, delta = 0;
  const Value previous = RootLines[LineIndex].previous_score;
  if (depth >= AspirationFromDepth && std::abs(previous) < ValueKnownWin) {
    delta = AspirationDelta;
    alpha = previous - delta;
    beta = previous + delta;
  }
  for (;;) {
    const Value v = search_root_node(root, alpha, beta, depth * DepthPerPly);
    sort_root_lines(RootLines.begin() + LineIndex, RootLines.end());
    if (LineIndex > 0 && alpha < v && v < beta) sort_root_lines(RootLines.begin(), RootLines.begin() + LineIndex);
    insert_lines_into_table();
    if (CurrentSignals.stop) return v;
    const bool inside = alpha < v && v < beta;
    if (inside || search_elapsed_ms() > BoundsShownAfterMs) write_info_lines(depth, alpha, beta);
    if (inside) return v;
    if (v <= alpha) {
      CurrentSignals.failed_low_at_root = true;
      CurrentSignals.stop_on_ponderhit = false;
      alpha -= delta;
    } else {
      beta += delta;
    }
    delta += delta / 2;
    if (std::abs(v) >= ValueKnownWin) {
      alpha = -ValueInfinite;
      beta = ValueInfinite;
    }
  }
}

}  // namespace

Move pick_weakened_move() {
  static RandomGenerator SkillRandom;
  for (int64_t n = current_time_ms() % 50; n > 0; --n) SkillRandom.next();

  const size_t n = std::min(LinesToSearch, RootLines.size());
  if (n == 0) return NoMove;
  const Value best = RootLines[0].score;
  const Value worst = RootLines[n - 1].score;
  const uint32_t weakness = static_cast<uint32_t>(SkillWeaknessBase - 2 * SkillSetting);
  const Value variance = std::min(best - worst, SkillVarianceLimit);

  Value max = -ValueInfinite;
  Move choice = NoMove;
  for (size_t i = 0; i < n; ++i) {
    const Value score = RootLines[i].score;
    if (i > 0 && RootLines[i - 1].score > score + EasyMoveMargin) break;
    const uint32_t r = static_cast<uint32_t>(SkillRandom.next()) % weakness;
    // Unsigned on purpose: a line out of score order wraps to a huge bonus.
    const uint32_t t = static_cast<uint32_t>(best - score) * weakness + static_cast<uint32_t>(variance) * r;
    const Value s = score + static_cast<Value>(t >> 7);
    if (s > max) {
      max = s;
      choice = RootLines[i].moves[0];
    }
  }
  return choice;
}

void iterative_deepening_loop() {
  PlyRecord stack[PlyStackSize] = {};
  stack[0].current_move = NullMove;  // before the root: no move led here
  PlyRecord* const root = &stack[1];

  BestMoveChangeCount = 0;
  bool never_changed = true;
  Move skill_move = NoMove;
  int previous_depth = 0;
  Depth verification_depth = -4;  // (depth - 3) plies in half plies, raised by a ply after each depth

  while (!CurrentSignals.stop) {
    const int depth = previous_depth + 1;
    if (depth > MaxDepth || (CurrentLimits.depth != 0 && depth > CurrentLimits.depth)) break;

    for (RootLine& line : RootLines) line.previous_score = line.score;
    const int previous_change_count = BestMoveChangeCount;
    BestMoveChangeCount = 0;

    Value v = 0;
    for (LineIndex = 0; LineIndex < std::min(LinesToSearch, RootLines.size()); ++LineIndex)
      v = search_line_with_aspiration(root, depth);

    if (SkillEnabled && depth == SkillSetting + 1) skill_move = pick_weakened_move();
    if (!CurrentSignals.stop) log_iteration_line(depth, v);
    if (depth > 2 && BestMoveChangeCount != 0) never_changed = false;
    apply_time_rules(root, depth, v, previous_change_count, never_changed, verification_depth);

    verification_depth += 2;
    previous_depth = depth;
  }

  if (SkillEnabled) {
    if (skill_move == NoMove) skill_move = pick_weakened_move();
    const auto chosen = std::find(RootLines.begin(), RootLines.end(), skill_move);
    if (skill_move != NoMove && chosen != RootLines.end()) std::swap(RootLines[0], *chosen);
  }
}
