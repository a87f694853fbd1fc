/*
 * Runs an engine once over a prepared script and sorts what it printed, with small helpers for
 * temporary directories and files. run_engine forks the child and then serves its three pipes from
 * a single poll loop, so that input is fed while both outputs are drained and one deadline bounds
 * the loop. run_groups joins its groups into one such script and cuts the replies apart again at
 * the "readyok" lines.
 */
#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Text without a final newline gives the same lines as with one: "a\nb" and "a\nb\n" both give
// two. A blank line in the middle stays as an empty string, and empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

EngineRun run_engine(const std::vector<std::string>& input, const EngineSetup& setup) {
  signal(SIGPIPE, SIG_IGN);  // the engine may end without reading all of its input

  std::string script;
  for (const std::string& line : input) script += line + "\n";

  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) std::abort();

  // Everything the child needs is prepared before fork: it only calls async-signal-safe functions.
  std::vector<std::string> words{VANTOREL_BINARY};
  words.insert(words.end(), setup.args.begin(), setup.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    // _exit and not exit: the child must not flush stdio buffers it copied from the parent. Status
    // 126 tells of a failed change of directory, 127 below of a failed exec.
    if (!setup.working_dir.empty() && chdir(setup.working_dir.c_str()) != 0) _exit(126);
    if (setup.address_space_limit) {
      struct rlimit limit{setup.address_space_limit, setup.address_space_limit};
      setrlimit(RLIMIT_AS, &limit);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent drops the child's ends. If it kept the write ends of the output pipes, read would
  // not return 0 when the engine ends, and the loop below would run into the deadline.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  int to_engine = in_pipe[1];
  // With a script larger than the pipe, a blocking write could hang here while the engine waits
  // for its own full output pipe to be read.
  fcntl(to_engine, F_SETFL, O_NONBLOCK);

  EngineRun run;
  std::string out_text, err_text;
  size_t written = 0;
  int from_out = out_pipe[0], from_err = err_pipe[0];
  if (script.empty()) {
    close(to_engine);
    to_engine = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(setup.timeout_seconds);

  while (from_out >= 0 || from_err >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    int n = 0;
    if (to_engine >= 0) fds[n++] = {to_engine, POLLOUT, 0};
    if (from_out >= 0) fds[n++] = {from_out, POLLIN, 0};
    if (from_err >= 0) fds[n++] = {from_err, POLLIN, 0};
    // An interrupted poll leaves each revents at 0, so the loop below skips them all and the next
    // round computes the time left anew.
    if (poll(fds, n, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == to_engine) {
        const ssize_t k = write(to_engine, script.data() + written, script.size() - written);
        if (k > 0) written += static_cast<size_t>(k);
        if (k < 0 && errno != EAGAIN) written = script.size();  // the engine closed its input
        if (written == script.size()) {
          close(to_engine);
          to_engine = -1;
        }
      } else {
        char buffer[65536];
        const ssize_t k = read(fds[i].fd, buffer, sizeof buffer);
        std::string& text = fds[i].fd == from_out ? out_text : err_text;
        if (k > 0) {
          text.append(buffer, static_cast<size_t>(k));
        } else if (k == 0 || errno != EAGAIN) {
          close(fds[i].fd);
          (fds[i].fd == from_out ? from_out : from_err) = -1;
        }
      }
    }
  }
  for (int fd : {to_engine, from_out, from_err})
    if (fd >= 0) close(fd);

  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  run.out = split_lines(out_text);
  run.err = split_lines(err_text);
  return run;
}

std::vector<std::string> replies(const EngineRun& run) {
  if (run.out.empty()) return {};
  return std::vector<std::string>(run.out.begin() + 1, run.out.end());
}

std::string make_temp_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantorel-test-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void write_file(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Two groups that answer "x" and nothing come back as "x", "readyok", "readyok": the first
// "readyok" closes {x}, the second closes an empty list, and the third list it opens is dropped at
// the end, which leaves one list for each group.
std::vector<std::vector<std::string>> run_groups(const std::vector<std::vector<std::string>>& groups,
                                                 const EngineSetup& setup) {
  std::vector<std::string> input;
  for (const auto& group : groups) {
    input.insert(input.end(), group.begin(), group.end());
    input.push_back("isready");
  }
  std::vector<std::vector<std::string>> result(1);
  for (const std::string& line : replies(run_engine(input, setup))) {
    // A search writes whenever it gets there, not in the order of the groups.
    if (line.rfind("info ", 0) == 0 || line.rfind("bestmove ", 0) == 0) continue;
    if (line == "readyok")
      result.emplace_back();
    else
      result.back().push_back(line);
  }
  // Nothing follows the last "readyok" unless the engine went wrong; then the count shows it.
  if (result.back().empty()) result.pop_back();
  return result;
}
