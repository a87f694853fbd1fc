// The search threads (the timer, the main search thread and the workers), their pool, the split nodes
// at which several threads search one node, and the globals of the running search.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "interface/uci.h"
#include "search/platform.h"
#include "search/relaxed.h"
#include "search/search_stack.h"
#include "search/timeman.h"

class MoveOrderer;
struct EngineOption;
struct SearchThread;

// Flags that every searching thread polls without a lock (relaxed atomics).
struct SearchSignals {
  RelaxedAtomic<bool> stop_on_ponderhit{false};   // the search has decided to stop and waits for "ponderhit"
  RelaxedAtomic<bool> first_root_move{false};     // the root search is on its first move of the iteration
  RelaxedAtomic<bool> stop{false};                // every search returns at once
  RelaxedAtomic<bool> failed_low_at_root{false};  // an iteration of this search failed low at the root
  // "stop", "quit" or "ponderhit" asked for the answer. Only these end the wait of an infinite or
  // pondering search, which a node or time limit alone must not answer unasked.
  RelaxedAtomic<bool> stop_requested{false};

  void clear();
};

// The options a search reads, taken once by its launch on the command loop's thread, so that a
// "setoption" during the search never changes text that the search is reading. The search log reads
// its own two options at each write.
struct SearchSettings {
  int multipv = 1;
  int skill_level = 20;
  bool own_book = false;
  bool best_book_move = false;
  std::string book_file;
  TimingSettings timing;

  static SearchSettings from_options();
};

enum NodeType { RootNode = 0, PvNode = 1, NonPvNode = 2 };

constexpr int MaxSplitNodesPerThread = 8;

// A node shared by its master and the slaves it booked. The lock guards the orderer and the fields
// that the threads change; the mask, the cutoff flag and alpha are also read without it.
struct SplitNode {
  // Set when the node opens. Every thread below the node reads the parent link and the cutoff flag at
  // every move; they sit on lines apart from the lock, which each thread at the node takes twice a move.
  const Position* master_position;
  PlyRecord* master_ply;
  Depth depth;
  Value beta;
  int node_type;
  SearchThread* master;
  Move threat_move;
  MoveOrderer* orderer;
  SplitNode* parent;
  RelaxedAtomic<bool> cutoff{false};

  // Changed at every move, under the lock.
  alignas(CacheLineSize) Mutex lock;
  RelaxedAtomic<uint64_t> slaves_mask{0};  // bit i: the thread of index i searches here
  uint64_t nodes;
  RelaxedAtomic<Value> alpha{0};
  Value best_value;
  Move best_move;
  int move_count;
};

// One operating-system thread with the evaluation caches it owns. The flags are polled without the
// thread's lock; they are set and cleared, and the wake-ups sent, under it.
struct SearchThread {
  using StartRoutine = void (SearchThread::*)();

  // Builds the thread, numbered by the pool's current size, and starts it on the routine. A thread that
  // cannot be started ends the process with "Failed to create thread number " and the index.
  explicit SearchThread(StartRoutine routine);
  SearchThread(const SearchThread&) = delete;
  SearchThread& operator=(const SearchThread&) = delete;
  // Tells the thread to exit, wakes it and waits for its end.
  ~SearchThread();

  // The three start routines.
  void watch_clock_loop();
  void main_search_loop();
  void worker_loop();

  // Signals the wake-up event under the thread's lock.
  void wake_up();
  // Sets the exit flag and wakes the thread; the destructor waits for its end.
  void request_exit();
  // Idle and either free of split nodes or a slave at this thread's newest one.
  bool is_available_to(const SearchThread& master) const;
  // The cutoff flag is set on the active split node or on one of its parents. Inline: the searches ask
  // at every move, and outside a split node (always, at one thread) the answer is the null test.
  bool cutoff_in_chain() const {
    for (const SplitNode* sp = active_split_node.load(); sp; sp = sp->parent)
      if (sp->cutoff.load()) return true;
    return false;
  }
  // Shares the node with idle threads and searches it with them; returns the node's best value and
  // writes its best move. Without a booked slave both come back unchanged.
  Value open_split_node(Position& pos, PlyRecord* ss, Value alpha, Value beta, Value best_value, Move& best_move,
                        Depth depth, Move threat_move, int move_count, MoveOrderer& orderer, int node_type);

  // --- what lives across searches ---
  SplitNode split_nodes[MaxSplitNodesPerThread];
  MaterialCache material_cache;
  PawnCache pawn_cache;
  uint64_t index;  // position in the pool's array; a thread's bit in a slaves mask is 1 << index
  // The deepest ply of the current search (its "seldepth"); for the timer, its wake-up period in ms,
  // 0 while no search runs.
  RelaxedAtomic<int> max_ply{0};
  Mutex lock;
  WakeEvent wake_event;
  NativeThread native;
  StartRoutine start_routine;

  // --- what each split changes ---
  // Read by this thread at every move and by every thread that looks for a slave; on a line of their
  // own, away from the lock and the seldepth counter.
  alignas(CacheLineSize) RelaxedAtomic<SplitNode*> active_split_node{nullptr};
  RelaxedAtomic<int> split_node_count{0};
  RelaxedAtomic<bool> searching{false};
  RelaxedAtomic<bool> sleeping{true};
  RelaxedAtomic<bool> exiting{false};
};

// The pool: the main search thread (entry 0), the workers and the timer held apart.
struct WorkerPool {
  std::vector<std::unique_ptr<SearchThread>> threads;
  std::unique_ptr<SearchThread> timer;
  // Taken at every split and by every thread that joins one: on lines of its own, so that its traffic
  // does not evict the settings and the thread array, which every node that may split reads.
  alignas(CacheLineSize) Mutex pool_lock;
  WakeEvent pool_event;  // waited on with the main search thread's lock; signalled whenever it is idle
  alignas(CacheLineSize) int min_split_depth = 0;  // half plies
  int max_threads_per_split_node = 0;
  RelaxedAtomic<bool> use_sleeping_threads{false};  // also read by idle workers while they poll
  // The command loop runs one command from the command line: no "stop" or "ponderhit" can follow.
  bool command_line_mode = false;

  SearchThread* main_thread() const { return threads.empty() ? nullptr : threads[0].get(); }
  // The owner of the command loop's positions: its caches serve "eval", and no search touches them.
  SearchThread* command_thread_owner() const { return timer.get(); }

  // Start-up: the timer, the main search thread, then the workers that "Threads" asks for.
  void start();
  // Tear-down: every search thread in array order, then the timer.
  void stop_all();

  // Reads the thread options and grows or shrinks the pool. Only while no search runs.
  void apply_thread_settings();
  bool has_available_worker(const SearchThread& master) const;

  // Returns once no search runs: a search with a depth, node or time limit runs to its end, an
  // infinite or pondering one is stopped first. Then applies the settings that changed meanwhile.
  // For the command loop's thread, before anything that needs the engine idle.
  void await_search_end();
  // Hands one search to the main search thread and returns once it has been woken, after
  // await_search_end. The handle's stack, when there is one, replaces the held one.
  void launch_search(const Position& pos, const GoLimits& limits, const std::vector<Move>& root_moves,
                     StateStackHandle& stack);
  // Returns once the main search thread is idle; wakes it first, so that a waiting driver re-tests
  // its flags.
  void await_main_idle();
  // Whether the main search thread is idle now; from the command loop's thread it stays so until the
  // next launch.
  bool main_is_idle();
};

extern WorkerPool SearchPool;

extern SearchSignals CurrentSignals;
extern GoLimits CurrentLimits;         // the running search's limits; "ponderhit" clears ponder
extern SearchSettings CurrentSettings;
extern Position RootBoard;             // the copy of the launching position, searched by thread 0
extern int64_t SearchStartTime;        // monotonic milliseconds at the launch
extern StateStackHandle SearchStateStack;
extern bool RootIsChess960;            // for every move text the search writes

// The ponder field of the running search's limits, which "ponderhit" clears while the search reads it.
inline bool pondering() {
  return std::atomic_ref<int32_t>(CurrentLimits.ponder).load(std::memory_order_relaxed) != 0;
}

// Milliseconds since the search's launch, on the monotonic clock.
int64_t search_elapsed_ms();

// Settings that must never change under a running search.
enum DeferredChange { ThreadSettingsChange, HashSizeChange, ClearHashChange };
// True when no search runs, so the change may be applied at once; otherwise it is recorded and the next
// launch applies it before its search starts. For the command loop's thread.
bool may_apply_now(DeferredChange change);

// Change handler of "Threads", "Min Split Depth", "Max Threads per Split Point" and "Use Sleeping Threads".
void on_thread_setting_change(EngineOption& option);

// The driver of one search, run by the main search thread after each launch.
void drive_search();
// "stop" and "quit": the answer is wanted now. Waits until the main search thread is idle.
void request_stop();
// "ponderhit": stop pondering; answers at once when the search has already decided to stop.
void handle_ponderhit();
