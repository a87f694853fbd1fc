#include "interface/benchmark.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "interface/console.h"
#include "interface/options.h"
#include "interface/uci.h"
#include "search/threads.h"
#include "search/tt.h"

const char* const BenchFens[16] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "rq3rk1/ppp2ppp/1bnpb3/3N2B1/3NP3/7P/PPPQ1PP1/2KR3R w - - 7 14",
    "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
    "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13",
    "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16",
    "4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w - - 1 17",
    "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11",
    "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16",
    "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - - 6 22",
    "r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - - 2 18",
    "4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - - 3 22",
    "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26",
};

namespace {

bool chess960_on() { return OptionTable.lookup_or_insert("UCI_Chess960").as_int() != 0; }

// Carriage returns count as blanks, so files with Windows line ends work. Once a non-blank
// character is found, the search from the end cannot fail.
std::string trimmed(const std::string& line) {
  const char* blanks = " \t\r\n\v\f";
  const size_t first = line.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

// The lines of a position file that describe a playable board; a file that cannot be opened is fatal.
std::vector<std::string> read_position_file(const std::string& name) {
  std::ifstream file(name);
  if (!file.is_open()) {
    std::cerr << "Unable to open file " << name << std::endl;
    exit_after_fatal_error();
  }
  std::vector<std::string> fens;
  std::string line;
  while (std::getline(file, line)) {
    const std::string fen = trimmed(line);
    if (fen.empty()) continue;
    Position trial;
    // The soundness test runs only on a board that parsed; lines failing either test are dropped
    // silently.
    if (trial.set_from_fen(fen, chess960_on(), SearchPool.main_thread()) && trial.is_sound_for_play())
      fens.push_back(fen);
  }
  return fens;
}

}  // namespace

GoLimits benchmark_limits(int64_t limit, const std::string& limit_type) {
  GoLimits limits;
  // The inner clamp keeps the product within 64 bits and the outer one saturates it: 3 gives 3000
  // ms, and anything above 2147483 seconds gives INT32_MAX.
  if (limit_type == "time")
    limits.movetime = clamp_to_int32(clamp_to_int32(limit) * int64_t{1000});
  else if (limit_type == "nodes")
    limits.nodes = clamp_to_int32(limit);
  else
    limits.depth = clamp_to_int32(limit);
  return limits;
}

void write_benchmark_report(std::ostream& out, int64_t total, int64_t start_ms, int64_t end_ms) {
  // The result is a divisor below, so it must stay positive: equal times give 1, and an end before
  // the start also gives 1.
  const int64_t elapsed = std::max<int64_t>(end_ms - start_ms + 1, 1);
  out << "\n==========================="
      << "\nTotal time (ms) : " << elapsed << "\nNodes searched  : " << total
      << "\nNodes/second    : " << total * 1000 / elapsed << std::endl;
}

void run_benchmark(const Position& current, std::istream& words) {
  std::string args[5] = {"128", "1", "12", "default", "depth"};
  for (std::string& arg : args) {
    std::string word;
    if (!(words >> word)) break;
    arg = word;
  }
  const std::string& positions = args[3];
  const std::string& limit_type = args[4];
  const int64_t limit = leading_integer(args[2]);
  const bool perft = limit_type == "perft";
  if (perft && (limit < 1 || limit > MaxPerftDepth)) return;  // no ending recursion below one ply

  // The options and the table below are the running search's too: it ends first, as before a "go".
  SearchPool.await_search_end();
  OptionTable.lookup_or_insert("Hash").assign(args[0]);
  OptionTable.lookup_or_insert("Threads").assign(args[1]);
  TranspositionTable.erase_all();

  const GoLimits limits = benchmark_limits(limit, limit_type);

  std::vector<std::string> fens;
  if (positions == "default")
    fens.assign(std::begin(BenchFens), std::end(BenchFens));
  else if (positions == "current")
    fens.push_back(current.write_fen());
  else
    fens = read_position_file(positions);

  const int64_t start = monotonic_ms();
  int64_t total = 0;
  for (size_t i = 0; i < fens.size(); ++i) {
    Position pos;
    pos.set_from_fen(fens[i], chess960_on(), SearchPool.main_thread());
    std::cerr << "\nPosition: " << i + 1 << "/" << fens.size() << std::endl;
    int64_t count;
    if (perft) {
      count = static_cast<int64_t>(pos.count_perft_leaves(limits.depth * DepthPerPly));
      std::cerr << "\nPerft " << limits.depth << " leaf nodes: " << count << std::endl;
    } else {
      StateStackHandle no_stack;
      SearchPool.launch_search(pos, limits, {}, no_stack);
      SearchPool.await_main_idle();
      count = static_cast<int64_t>(RootBoard.nodes);
    }
    total += count;
  }
  write_benchmark_report(std::cerr, total, start, monotonic_ms());
}
