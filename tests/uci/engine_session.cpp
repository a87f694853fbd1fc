/*
 * Holds a conversation with a running child process, so that a test can send a line, wait for an
 * answer and decide what to send next. The reading methods all go through read_line, which keeps
 * bytes not yet handed out in pending and collects standard error on the side. finish ends the
 * conversation in order and gives the exit status; the destructor kills a child that is still
 * there. The free functions at the end pick words and moves out of the lines read.
 */
#include "engine_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

EngineSession::EngineSession(const std::vector<std::string>& args) : EngineSession(Launch{VANTOREL_BINARY, args, {}, {}}) {}

EngineSession::EngineSession(const Launch& launch) {
  signal(SIGPIPE, SIG_IGN);
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) std::abort();
  // Everything the child needs is prepared before fork: it only calls async-signal-safe functions.
  std::vector<std::string> words{launch.program};
  words.insert(words.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = launch.environment;
  // The compared name includes its "=", so an entry "HOME=/x" from the launch replaces the
  // inherited HOME but not a variable whose name merely begins with HOME.
  auto replaced = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (const std::string& e : launch.environment)
      if (e.rfind(name, 0) == 0) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!replaced(*e)) environment.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string working_dir = launch.working_dir;
  pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  to_engine = in_pipe[1];
  from_out = out_pipe[0];
  from_err = err_pipe[0];
  // Standard error is drained in the background of every read, so that a chatty engine never blocks.
  fcntl(from_err, F_SETFL, O_NONBLOCK);
}

// finish() sets pid to -1 once the child is reaped. The test for a positive pid matters, since
// kill with -1 would signal every process the user may signal.
EngineSession::~EngineSession() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  for (int fd : {to_engine, from_out, from_err})
    if (fd >= 0) close(fd);
}

// A pipe may take only part of the text, so the loop goes on from the bytes written. With SIGPIPE
// ignored, a closed reader shows as a failed write, and the rest of the line is dropped; after
// finish() nothing is written.
void EngineSession::send(const std::string& line) {
  const std::string text = line + "\n";
  size_t written = 0;
  while (written < text.size() && to_engine >= 0) {
    const ssize_t k = write(to_engine, text.data() + written, text.size() - written);
    if (k <= 0) {
      if (errno == EINTR) continue;
      break;
    }
    written += static_cast<size_t>(k);
  }
}

// A complete line in pending is handed out first, even past the deadline or after the output has
// ended. From a chunk "a\nb" the caller gets "a", while "b" waits for its newline. False means
// that time ran out, poll failed or the output ended; a last piece without a newline is not
// returned.
bool EngineSession::read_line(std::string& line, Clock::time_point deadline) {
  for (;;) {
    const size_t end = pending.find('\n');
    if (end != std::string::npos) {
      line = pending.substr(0, end);
      pending.erase(0, end + 1);
      return true;
    }
    if (from_out < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fds[2] = {{from_out, POLLIN, 0}, {from_err, POLLIN, 0}};
    const int n = from_err >= 0 ? 2 : 1;
    if (poll(fds, n, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    char buffer[65536];
    if (n == 2 && fds[1].revents) {
      const ssize_t k = read(from_err, buffer, sizeof buffer);
      if (k > 0) err_text.append(buffer, static_cast<size_t>(k));
      if (k == 0) {
        close(from_err);
        from_err = -1;
      }
    }
    if (fds[0].revents) {
      const ssize_t k = read(from_out, buffer, sizeof buffer);
      if (k > 0) {
        pending.append(buffer, static_cast<size_t>(k));
      } else if (k == 0 || errno != EINTR) {
        close(from_out);
        from_out = -1;
      }
    }
  }
}

// The matching line is the last one returned. Each time is taken when the line leaves the buffer,
// so lines that arrived in one chunk get nearly the same time.
std::vector<EngineSession::Line> EngineSession::read_until(const std::function<bool(const std::string&)>& matches,
                                                           std::chrono::milliseconds limit, bool* found) {
  const auto deadline = Clock::now() + limit;
  std::vector<Line> lines;
  std::string text;
  if (found) *found = false;
  while (read_line(text, deadline)) {
    lines.push_back({text, Clock::now()});
    if (matches(text)) {
      if (found) *found = true;
      break;
    }
  }
  return lines;
}

std::vector<EngineSession::Line> EngineSession::read_until_prefix(const std::string& prefix,
                                                                  std::chrono::milliseconds limit, bool* found) {
  return read_until([&](const std::string& line) { return line.rfind(prefix, 0) == 0; }, limit, found);
}

// Lines that come before "readyok" are read and dropped here.
bool EngineSession::await_ready(std::chrono::milliseconds limit) {
  send("isready");
  bool found = false;
  read_until_prefix("readyok", limit, &found);
  return found;
}

std::vector<EngineSession::Line> EngineSession::read_for(std::chrono::milliseconds duration) {
  return read_until([](const std::string&) { return false; }, duration);
}

// Closing the input gives the child its end of file. Its output is then read away, because a child
// blocked on a full pipe could not exit. The deadline is shared by this reading and the wait
// below.
int EngineSession::finish(std::chrono::milliseconds limit) {
  if (to_engine >= 0) {
    close(to_engine);
    to_engine = -1;
  }
  const auto deadline = Clock::now() + limit;
  std::string ignored;
  while (read_line(ignored, deadline)) {
  }
  // Whatever is left on standard error.
  if (from_err >= 0) {
    fcntl(from_err, F_SETFL, 0);
    char buffer[65536];
    ssize_t k;
    while ((k = read(from_err, buffer, sizeof buffer)) > 0) err_text.append(buffer, static_cast<size_t>(k));
  }
  // WNOHANG with a short sleep instead of a blocking wait, so that a child that outlives the
  // deadline can be killed; that gives -1, as does death by a signal.
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
      return -1;
    }
    usleep(2000);
  }
}

std::vector<std::string> texts(const std::vector<EngineSession::Line>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

std::vector<std::string> lines_starting(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// In "bestmove e2e4 ponder (none)" the key "bestmove" gives "e2e4" with skip 0 and "(none)" with
// skip 2. Only the first occurrence of the key counts, and a line that ends too early gives "".
std::string word_after(const std::string& line, const std::string& key, int skip) {
  std::istringstream in(line);
  std::string word;
  while (in >> word)
    if (word == key) {
      for (int i = 0; i < skip && in >> word;) ++i;
      return in >> word ? word : std::string();
    }
  return std::string();
}

std::vector<std::string> pv_of(const std::string& info_line) {
  std::vector<std::string> moves;
  // The space before "pv" keeps "multipv" from matching; the 4 below steps over the whole " pv ".
  const size_t at = info_line.find(" pv ");
  if (at == std::string::npos) return moves;
  std::istringstream in(info_line.substr(at + 4));
  std::string word;
  while (in >> word) moves.push_back(word);
  return moves;
}
