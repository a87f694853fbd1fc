// What the main search thread does with one launched search, and the timer that stops it.
#include <algorithm>

#include "eval/evaluate.h"
#include "search/book.h"
#include "search/info.h"
#include "search/ordering.h"
#include "search/root_lines.h"
#include "search/search.h"
#include "search/searchlog.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {

constexpr int UnmanagedTimerPeriodMs = 100;
constexpr int MinTimerPeriodMs = 5;
constexpr int MaxTimerPeriodMs = 100;
constexpr int MaximumTimeSafetyMs = 10;

// Every thread's seldepth starts at 0; the workers stop sleeping, and poll when sleeping threads are off.
void wake_workers() {
  for (auto& t : SearchPool.threads) {
    t->max_ply.store(0);
    t->lock.lock();
    t->sleeping = false;
    if (!SearchPool.use_sleeping_threads) t->wake_event.signal();
    t->lock.unlock();
  }
}

void send_workers_to_sleep() {
  for (size_t i = 1; i < SearchPool.threads.size(); ++i) {
    SearchThread& t = *SearchPool.threads[i];
    t.lock.lock();
    t.sleeping = true;
    t.lock.unlock();
  }
}

// The timer's period is kept in its max-ply field: 0 means disarmed.
void set_timer_period(int period) {
  SearchThread& timer = *SearchPool.timer;
  timer.lock.lock();
  timer.max_ply.store(period);
  timer.wake_event.signal();
  timer.lock.unlock();
}

int timer_period() {
  if (!CurrentLimits.is_time_managed()) return UnmanagedTimerPeriodMs;
  const int64_t budget = int64_t{CurrentBudget.optimum} + CurrentBudget.extra;
  return static_cast<int>(std::clamp<int64_t>(budget / 16, MinTimerPeriodMs, MaxTimerPeriodMs));
}

// The stop rules, run by the timer while it is armed for the running search.
void enforce_time_limits() {
  if (pondering()) return;
  const int64_t elapsed = search_elapsed_ms();
  if (CurrentLimits.is_time_managed()) {
    if (elapsed > int64_t{CurrentBudget.maximum} - MaximumTimeSafetyMs)
      CurrentSignals.stop = true;
    else if (CurrentSignals.first_root_move && !CurrentSignals.failed_low_at_root &&
             elapsed > int64_t{CurrentBudget.optimum} + CurrentBudget.extra)
      CurrentSignals.stop = true;
  } else if (CurrentLimits.movetime != 0 && elapsed >= CurrentLimits.movetime) {
    CurrentSignals.stop = true;
  }
}

// An infinite or pondering search answers only when asked: "stop", "quit" or "ponderhit".
void wait_for_stop() {
  SearchThread& main = *SearchPool.main_thread();
  main.lock.lock();
  CurrentSignals.stop_on_ponderhit = true;
  while (!CurrentSignals.stop_requested && (pondering() || CurrentLimits.infinite != 0)) main.wake_event.wait(main.lock);
  main.lock.unlock();
}

// The book's move when it has one among the root lines: that line goes to the front.
bool answer_from_book() {
  if (!CurrentSettings.own_book || CurrentLimits.infinite != 0) return false;
  const Move m = static_book().probe(RootBoard, CurrentSettings.book_file, CurrentSettings.best_book_move);
  if (m == NoMove) return false;
  const auto line = std::find(RootLines.begin(), RootLines.end(), m);
  if (line == RootLines.end()) return false;
  std::swap(RootLines[0], *line);
  return true;
}

}  // namespace

void SearchThread::watch_clock_loop() {
  lock.lock();
  while (!exiting) {
    const int period = max_ply.load();
    if (period == 0)
      wake_event.wait(lock);
    else
      wake_event.wait_for(lock, period);
    // Only while armed: a late pass must never judge the next search by this one's budget.
    if (!exiting && max_ply.load() != 0) enforce_time_limits();
  }
  lock.unlock();
}

void drive_search() {
  static_book();  // built at the first search; its generator advances from then on
  RootIsChess960 = RootBoard.chess960 != 0;
  const Color us = RootBoard.side_to_move;
  RootSide.store(us, std::memory_order_relaxed);
  CurrentBudget.allot(CurrentLimits, us, RootBoard.game_ply(), CurrentSettings.timing);
  TranspositionTable.new_generation();
  SearchHistory.clear();

  if (RootLines.empty()) {
    write_no_move_line(RootBoard.in_check());
    RootLine none;
    none.moves = {NoMove, NoMove};
    RootLines.push_back(none);
  } else if (!answer_from_book()) {
    LinesToShow = static_cast<size_t>(CurrentSettings.multipv);
    SkillSetting = CurrentSettings.skill_level;
    SkillEnabled = SkillSetting < 20;
    LinesToSearch = SkillEnabled ? std::max<size_t>(LinesToShow, 4) : LinesToShow;
    log_search_header();

    wake_workers();
    set_timer_period(timer_period());
    iterative_deepening_loop();
    set_timer_period(0);
    send_workers_to_sleep();
    log_search_summary();
  }

  if (!SearchPool.command_line_mode && !CurrentSignals.stop_requested &&
      (pondering() || CurrentLimits.infinite != 0))
    wait_for_stop();
  write_bestmove_line();
}
