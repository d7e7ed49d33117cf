#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

}  // namespace

ProgramRun run_program(const std::string& path, const std::string& input, std::size_t max_lines,
                       std::chrono::milliseconds timeout) {
  Pipe in, out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read_end, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write_end, 1);

  pid_t pid;
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in.read_end);
  close(out.write_end);
  if (rc != 0) {
    close(in.write_end);
    close(out.read_end);
    errno = rc;
    fail(("posix_spawn " + path).c_str());
  }

  // The inputs are tiny, far below a pipe's capacity, so this cannot block.
  signal(SIGPIPE, SIG_IGN);
  write_all(in.write_end, input);
  close(in.write_end);

  ProgramRun run;
  std::string pending;
  char buffer[4096];
  bool open = true;
  while (open && run.lines.size() < max_lines) {
    pollfd p{out.read_end, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(timeout.count()));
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
           run.lines.size() < max_lines) {
      run.lines.push_back(pending.substr(start, newline - start));
      start = newline + 1;
    }
    pending.erase(0, start);
  }
  if (!open && !pending.empty()) run.lines.push_back(pending);  // unterminated last line
  close(out.read_end);

  int status = 0;
  if (open) {
    // Stopped early: either enough lines arrived or the program went silent.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == 0) {
      run.still_running = run.lines.size() >= max_lines;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return run;
    }
  } else {
    waitpid(pid, &status, 0);
  }
  if (WIFEXITED(status)) {
    run.exited = true;
    run.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
  return run;
}

}  // namespace sample_test
