// Runs the engine binary as a child process with pipes: feeds lines, collects stdout and stderr lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct EngineRun {
  std::vector<std::string> out;  // stdout lines, the identification line first
  std::vector<std::string> err;  // stderr lines
  int status = -1;               // exit status, or -1 when killed by a signal
  bool timed_out = false;
};

struct EngineSetup {
  std::vector<std::string> args;   // command-line words
  std::string working_dir;         // empty: the current one
  uint64_t address_space_limit = 0;  // bytes for RLIMIT_AS; 0: none
  int timeout_seconds = 120;       // the engine is killed after this, and timed_out set
};

// Writes every line (a newline added) to the engine's standard input, closes it, and collects the
// output until the engine ends.
EngineRun run_engine(const std::vector<std::string>& input, const EngineSetup& setup = {});

// The replies after the identification line.
std::vector<std::string> replies(const EngineRun& run);

// A fresh empty directory under the system's temporary directory.
std::string make_temp_dir();
// A fresh directory that is removed with everything in it at the end of the scope.
struct TempDir {
  TempDir() : path(make_temp_dir()) {}
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  // The path of a name inside the directory.
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::string path;
};
void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);
std::vector<std::string> split_lines(const std::string& text);

// Runs all groups of lines in one engine, each followed by "isready", and returns the replies of
// each group (without the "readyok" that closes it). Groups must not answer "readyok" themselves.
// Search lines ("info", "bestmove") are left out: they come when the search writes them.
std::vector<std::vector<std::string>> run_groups(const std::vector<std::vector<std::string>>& groups,
                                                 const EngineSetup& setup = {});
