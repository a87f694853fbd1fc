// An engine process driven line by line, as a GUI drives it: send a command, wait for a reply line,
// look at what came meanwhile and when.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class EngineSession {
 public:
  using Clock = std::chrono::steady_clock;

  struct Line {
    std::string text;
    Clock::time_point when;
  };

  // What to start: the engine binary by default, or another program such as a GUI adapter that starts
  // the engine itself; in a working directory (empty: the current one) and with environment entries
  // ("NAME=value") that replace or add to this process's own.
  struct Launch {
    std::string program = VANTOREL_BINARY;
    std::vector<std::string> args;
    std::string working_dir;
    std::vector<std::string> environment;
  };

  // Starts the engine binary with the words on its command line.
  explicit EngineSession(const std::vector<std::string>& args = {});
  explicit EngineSession(const Launch& launch);
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;
  // Kills the engine if it still runs.
  ~EngineSession();

  // Writes the line and a newline to the engine's standard input.
  void send(const std::string& line);
  // Reads standard output until a line satisfies the predicate or the time runs out; returns every line
  // read by this call, the matching one last. `found` tells whether it matched.
  std::vector<Line> read_until(const std::function<bool(const std::string&)>& matches, std::chrono::milliseconds limit,
                               bool* found = nullptr);
  // Reads until a line starts with the prefix.
  std::vector<Line> read_until_prefix(const std::string& prefix, std::chrono::milliseconds limit,
                                      bool* found = nullptr);
  // Sends "isready" and reads until "readyok"; whether it came in time.
  bool await_ready(std::chrono::milliseconds limit);
  // Reads whatever arrives within the time.
  std::vector<Line> read_for(std::chrono::milliseconds duration);
  // Closes standard input and waits for the engine to end; the exit status, or -1 after a signal or a
  // time-out (the engine is then killed).
  int finish(std::chrono::milliseconds limit);
  // What the engine wrote to standard error (read at finish).
  const std::string& error_text() const { return err_text; }

 private:
  bool read_line(std::string& line, Clock::time_point deadline);

  pid_t pid = -1;
  int to_engine = -1, from_out = -1, from_err = -1;
  std::string pending, err_text;
};

// Texts of the lines.
std::vector<std::string> texts(const std::vector<EngineSession::Line>& lines);
// Lines that start with the prefix.
std::vector<std::string> lines_starting(const std::vector<std::string>& lines, const std::string& prefix);
// The word after `key` in a line ("" when absent), e.g. word_after(line, "score") gives "cp" or "mate".
std::string word_after(const std::string& line, const std::string& key, int skip = 0);
// The moves after " pv " of an info line.
std::vector<std::string> pv_of(const std::string& info_line);
