#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace sample_test {
namespace {

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) fail("pipe2");
    read_end = fds[0];
    write_end = fds[1];
  }
};

void write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;  // the program stopped reading; that is its business
    done += static_cast<std::size_t>(n);
  }
}

// Forks and executes `path` with the given standard input and output, under
// `stack_limit` if it is not 0. A failed exec is reported through a
// close-on-exec pipe, which a successful exec closes without a word.
pid_t start(const std::string& path, int stdin_fd, int stdout_fd, rlim_t stack_limit) {
  Pipe exec_error;
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here to the exec. SIGPIPE goes back
    // to its default, which this process may have set to ignore.
    signal(SIGPIPE, SIG_DFL);
    const rlimit limit{stack_limit, stack_limit};
    if (dup2(stdin_fd, 0) >= 0 && dup2(stdout_fd, 1) >= 0 &&
        (stack_limit == 0 || setrlimit(RLIMIT_STACK, &limit) == 0)) {
      execve(path.c_str(), argv, environ);
    }
    int error = errno;
    (void)!write(exec_error.write_end, &error, sizeof error);
    _exit(127);
  }
  close(exec_error.write_end);
  int error = 0;
  ssize_t n;
  while ((n = read(exec_error.read_end, &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(exec_error.read_end);
  if (n > 0) {
    waitpid(pid, nullptr, 0);
    errno = error;
    fail(("exec " + path).c_str());
  }
  return pid;
}

}  // namespace

ProgramRun run_program(const std::string& path, const std::string& input, const RunOptions& options) {
  Pipe in, out;
  pid_t pid;
  try {
    pid = start(path, in.read_end, out.write_end, options.stack_limit);
  } catch (...) {
    for (int fd : {in.read_end, in.write_end, out.read_end, out.write_end}) close(fd);
    throw;
  }
  close(in.read_end);
  close(out.write_end);

  // The inputs are tiny, far below a pipe's capacity, so this cannot block.
  signal(SIGPIPE, SIG_IGN);
  write_all(in.write_end, input);
  close(in.write_end);

  ProgramRun run;
  std::string pending;
  char buffer[4096];
  bool open = true;
  while (open && run.lines.size() < options.max_lines) {
    pollfd p{out.read_end, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(options.timeout.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // silent for too long
    ssize_t n = read(out.read_end, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      open = false;
      break;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0, newline;
    while ((newline = pending.find('\n', start)) != std::string::npos &&
           run.lines.size() < options.max_lines) {
      run.lines.push_back(pending.substr(start, newline - start));
      start = newline + 1;
      if (options.on_line) options.on_line(run.lines.size(), pid);
    }
    pending.erase(0, start);
  }
  if (!open && !pending.empty()) run.lines.push_back(pending);  // unterminated last line

  int status = 0;
  if (open) {
    // Stopped early: either enough lines arrived or the program went silent.
    // Whether it still runs is asked before its output is closed, which
    // could otherwise end it with SIGPIPE.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == 0) {
      run.still_running = run.lines.size() >= options.max_lines;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      close(out.read_end);
      return run;
    }
  } else {
    waitpid(pid, &status, 0);
  }
  close(out.read_end);
  if (WIFEXITED(status)) {
    run.exited = true;
    run.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
  return run;
}

}  // namespace sample_test
