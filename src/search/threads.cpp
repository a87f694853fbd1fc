#include "search/threads.h"

#include <algorithm>
#include <iostream>

#include "board/movegen.h"
#include "interface/console.h"
#include "interface/options.h"
#include "search/root_lines.h"
#include "search/search.h"
#include "search/tt.h"

WorkerPool SearchPool;
SearchSignals CurrentSignals;
GoLimits CurrentLimits;
SearchSettings CurrentSettings;
Position RootBoard;
int64_t SearchStartTime = 0;
StateStackHandle SearchStateStack;
bool RootIsChess960 = false;

namespace {

// Option changes that arrived while a search ran; the next launch applies them once it is idle.
struct DeferredChanges {
  bool thread_settings = false;
  bool hash_size = false;
  bool clear_hash = false;
};
DeferredChanges Deferred;  // the command loop's thread alone touches it

void thread_entry(void* argument) {
  SearchThread* thread = static_cast<SearchThread*>(argument);
  (thread->*thread->start_routine)();
}

int option_value(const char* name) { return OptionTable.lookup_or_insert(name).as_int(); }

// The first record of the caller's history, copied, so that the search's history never leads into the
// caller's Position: the command loop may set it anew ("position", "flip") while a search runs.
StateRecord SearchFirstRecord;

void detach_history(const Position& caller) {
  for (StateRecord* r = &RootBoard.start_state; r->previous; r = r->previous)
    if (r->previous == &caller.start_state) {
      SearchFirstRecord = caller.start_state;
      r->previous = &SearchFirstRecord;
      return;
    }
}

}  // namespace

void SearchSignals::clear() {
  stop_on_ponderhit = false;
  first_root_move = false;
  stop = false;
  failed_low_at_root = false;
  stop_requested = false;
}

SearchSettings SearchSettings::from_options() {
  SearchSettings s;
  s.multipv = option_value("MultiPV");
  s.skill_level = option_value("Skill Level");
  s.own_book = option_value("OwnBook") != 0;
  s.best_book_move = option_value("Best Book Move") != 0;
  s.book_file = OptionTable.lookup_or_insert("Book File").current_text;
  s.timing.emergency_move_horizon = option_value("Emergency Move Horizon");
  s.timing.emergency_base_time = option_value("Emergency Base Time");
  s.timing.emergency_move_time = option_value("Emergency Move Time");
  s.timing.minimum_thinking_time = option_value("Minimum Thinking Time");
  s.timing.slow_mover = option_value("Slow Mover");
  s.timing.ponder = option_value("Ponder") != 0;
  return s;
}

int64_t search_elapsed_ms() { return monotonic_ms() - SearchStartTime; }

// --------------------------------------------------------------------------- one thread

SearchThread::SearchThread(StartRoutine routine) : index(SearchPool.threads.size()), start_routine(routine) {
  sleeping = routine != &SearchThread::main_search_loop;
  // A thread without its caches could not evaluate: it counts as a thread that cannot be made.
  if (!material_cache.table || !pawn_cache.table || !native.start(thread_entry, this)) {
    std::cerr << "Failed to create thread number " << index << std::endl;
    exit_after_fatal_error();
  }
}

SearchThread::~SearchThread() {
  request_exit();
  native.join();
}

void SearchThread::request_exit() {
  exiting = true;
  wake_up();
}

void SearchThread::wake_up() {
  lock.lock();
  wake_event.signal();
  lock.unlock();
}

bool SearchThread::is_available_to(const SearchThread& master) const {
  if (searching) return false;
  // Read once: the count may change under us, and its last record is what decides.
  const int count = split_node_count;
  return count == 0 || (split_nodes[count - 1].slaves_mask.load() & (uint64_t{1} << master.index));
}

void SearchThread::main_search_loop() {
  for (;;) {
    lock.lock();
    sleeping = true;
    searching = false;
    while (!exiting && sleeping) {
      SearchPool.pool_event.signal();  // its waiter waits with this thread's lock
      wake_event.wait(lock);
    }
    lock.unlock();
    if (exiting) return;
    searching = true;
    drive_search();
  }
}

void SearchThread::worker_loop() {
  // Called by open_split_node, the thread is the master of its newest split node and returns once
  // every slave has left it; meanwhile it may be booked by one of those slaves.
  SplitNode* const own = split_node_count ? active_split_node.load() : nullptr;
  auto own_node_done = [own] { return own && own->slaves_mask.load() == 0; };
  for (;;) {
    if (own_node_done()) return;

    while (sleeping || exiting || (!searching && SearchPool.use_sleeping_threads)) {
      if (exiting) return;
      lock.lock();
      if (own_node_done()) {
        lock.unlock();
        break;
      }
      if ((sleeping || !searching) && !exiting) wake_event.wait(lock);
      lock.unlock();
    }
    // Without sleeping threads an idle worker polls, so that a booked worker starts at once. The
    // pause keeps the poll from flooding the lines it reads, which searching threads write.
    if (!searching) {
      cpu_relax();
      continue;
    }

    SearchPool.pool_lock.lock();
    SplitNode* const sp = active_split_node;
    SearchPool.pool_lock.unlock();

    Position pos(*sp->master_position, this);
    // A stack of this pass's own: a waiting master's outer frames still use its other stacks.
    PlyRecord stack[PlyStackSize] = {};
    PlyRecord* const ss = &stack[sp->master_ply->ply];
    for (int i = -1; i <= 2; ++i) ss[i] = sp->master_ply[i];
    ss->split_node = sp;

    sp->lock.lock();
    search_split_node(*this, pos, ss, sp->node_type);
    searching = false;
    sp->slaves_mask = sp->slaves_mask & ~(uint64_t{1} << index);  // changed only under the node's lock
    sp->nodes += pos.nodes;
    // Under the node's lock: once it is released the master may close the node, the search may end
    // and the master be destroyed, so a later signal could reach a thread that no longer exists.
    if (SearchPool.use_sleeping_threads && this != sp->master && sp->slaves_mask.load() == 0)
      sp->master->wake_up();
    sp->lock.unlock();
  }
}

Value SearchThread::open_split_node(Position& pos, PlyRecord* ss, Value alpha, Value beta, Value best_value,
                                    Move& best_move, Depth depth, Move threat_move, int move_count,
                                    MoveOrderer& orderer, int node_type) {
  const int count = split_node_count;
  if (count >= MaxSplitNodesPerThread) return best_value;

  SplitNode& sp = split_nodes[count];
  sp.master_position = &pos;
  sp.master_ply = ss;
  sp.depth = depth;
  sp.beta = beta;
  sp.node_type = node_type;
  sp.master = this;
  sp.threat_move = threat_move;
  sp.orderer = &orderer;
  sp.alpha = alpha;
  sp.best_value = best_value;
  sp.best_move = best_move;
  sp.move_count = move_count;
  sp.parent = active_split_node;
  sp.slaves_mask = uint64_t{1} << index;
  sp.nodes = 0;
  sp.cutoff = false;
  active_split_node = &sp;

  sp.lock.lock();
  SearchPool.pool_lock.lock();
  // With sleeping threads the booked ones are signalled once both locks are released: waking a
  // blocked thread is a system call, and every thread that opens or joins a split waits for the pool
  // lock meanwhile. A booked slave cannot leave before it sees its flag, so the node waits for it.
  SearchThread* booked[64];  // one thread per bit of the slaves mask at most
  int threads_at_node = 1;
  for (auto& t : SearchPool.threads) {
    if (threads_at_node >= SearchPool.max_threads_per_split_node) break;
    if (!t->is_available_to(*this)) continue;
    sp.slaves_mask = sp.slaves_mask | (uint64_t{1} << t->index);
    t->active_split_node = &sp;
    t->searching = true;
    booked[threads_at_node - 1] = t.get();
    ++threads_at_node;
  }
  split_node_count = count + 1;
  SearchPool.pool_lock.unlock();
  sp.lock.unlock();
  if (SearchPool.use_sleeping_threads)
    for (int i = 0; i < threads_at_node - 1; ++i) booked[i]->wake_up();

  if (threads_at_node > 1) worker_loop();

  sp.lock.lock();
  SearchPool.pool_lock.lock();
  searching = true;
  split_node_count = count;
  active_split_node = sp.parent;
  pos.nodes += sp.nodes;
  best_move = sp.best_move;
  const Value result = sp.best_value;
  SearchPool.pool_lock.unlock();
  sp.lock.unlock();
  return result;
}

// --------------------------------------------------------------------------- the pool

void WorkerPool::start() {
  timer = std::make_unique<SearchThread>(&SearchThread::watch_clock_loop);
  threads.push_back(std::make_unique<SearchThread>(&SearchThread::main_search_loop));
  apply_thread_settings();
}

void WorkerPool::stop_all() {
  // Every thread is told first, so that they all end at once instead of one after another; the
  // destructors then join them in array order.
  for (auto& t : threads) t->request_exit();
  if (timer) timer->request_exit();
  for (auto& t : threads) t.reset();
  threads.clear();
  timer.reset();
}

void WorkerPool::apply_thread_settings() {
  max_threads_per_split_node = option_value("Max Threads per Split Point");
  min_split_depth = 2 * option_value("Min Split Depth");
  use_sleeping_threads = option_value("Use Sleeping Threads") != 0;
  const size_t wanted = static_cast<size_t>(std::max(option_value("Threads"), 1));
  while (threads.size() < wanted) threads.push_back(std::make_unique<SearchThread>(&SearchThread::worker_loop));
  while (threads.size() > wanted) threads.pop_back();
}

bool WorkerPool::has_available_worker(const SearchThread& master) const {
  for (const auto& t : threads)
    if (t->is_available_to(master)) return true;
  return false;
}

bool WorkerPool::main_is_idle() {
  SearchThread* main = main_thread();
  if (!main) return true;
  main->lock.lock();
  const bool idle = main->sleeping;
  main->lock.unlock();
  return idle;
}

void WorkerPool::await_main_idle() {
  SearchThread* main = main_thread();
  if (!main) return;
  main->lock.lock();
  main->wake_event.signal();
  while (!main->sleeping) pool_event.wait(main->lock);
  main->lock.unlock();
}

void WorkerPool::await_search_end() {
  // A pondering or infinite search ends only when asked to: the command that needs the engine asks first.
  if (!main_is_idle() && (pondering() || CurrentLimits.infinite)) {
    CurrentSignals.stop = true;
    CurrentSignals.stop_requested = true;
  }
  await_main_idle();

  if (Deferred.thread_settings) apply_thread_settings();
  if (Deferred.hash_size) on_hash_size_change(OptionTable.lookup_or_insert("Hash"));
  if (Deferred.clear_hash) TranspositionTable.erase_all();
  Deferred = DeferredChanges{};
}

void WorkerPool::launch_search(const Position& pos, const GoLimits& limits, const std::vector<Move>& root_moves,
                               StateStackHandle& stack) {
  await_search_end();

  SearchThread* main = main_thread();
  SearchStartTime = monotonic_ms();
  CurrentSignals.clear();
  RootBoard = Position(pos, main);
  detach_history(pos);
  CurrentLimits = limits;
  // No "ponderhit" can reach a search started from the command line: it is searched as played.
  if (command_line_mode) CurrentLimits.ponder = 0;
  CurrentSettings = SearchSettings::from_options();
  if (stack) SearchStateStack = std::move(stack);  // frees the stack held before

  RootLines.clear();
  const LegalMoveList legal(pos);
  for (const ScoredMove* p = legal.moves; p != legal.end; ++p)
    if (root_moves.empty() || std::find(root_moves.begin(), root_moves.end(), p->move) != root_moves.end())
      RootLines.emplace_back(p->move);

  main->lock.lock();
  main->sleeping = false;
  main->wake_event.signal();
  main->lock.unlock();
}

bool may_apply_now(DeferredChange change) {
  if (SearchPool.main_is_idle()) return true;
  switch (change) {
    case ThreadSettingsChange:
      Deferred.thread_settings = true;
      break;
    case HashSizeChange:
      Deferred.hash_size = true;
      break;
    case ClearHashChange:
      Deferred.clear_hash = true;
      break;
  }
  return false;
}

void on_thread_setting_change(EngineOption& option) {
  (void)option;
  if (may_apply_now(ThreadSettingsChange)) SearchPool.apply_thread_settings();
}

// --------------------------------------------------------------------------- the command loop's side

void request_stop() {
  CurrentSignals.stop = true;
  CurrentSignals.stop_requested = true;
  SearchPool.await_main_idle();
}

void handle_ponderhit() {
  SearchThread* main = SearchPool.main_thread();
  // Under the main search thread's lock, so that the driver's decision to stop on ponderhit and its
  // final wait can never miss this command.
  main->lock.lock();
  std::atomic_ref<int32_t>(CurrentLimits.ponder).store(0, std::memory_order_relaxed);
  if (CurrentSignals.stop_on_ponderhit) {
    CurrentSignals.stop = true;
    CurrentSignals.stop_requested = true;
  }
  main->wake_event.signal();
  main->lock.unlock();
}

// Positions without an owner (scratch boards) have no caches to warm.
void prefetch_thread_caches(const SearchThread* owner, HashKey material_key, HashKey pawn_key) {
  if (!owner) return;
  prefetch(owner->material_cache.entry_for(material_key));
  prefetch(owner->pawn_cache.entry_for(pawn_key));
}
