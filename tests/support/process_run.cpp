#include "process_run.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <system_error>

extern char** environ;

namespace sample_test {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A close-on-exec pipe whose ends close with it.
struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) fail("pipe2");
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void close_read() {
    if (read_end >= 0) close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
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

// Forks and executes argv with the three pipes as its standard streams, under
// the options' limits. A failed exec is reported through a close-on-exec
// pipe, which a successful exec closes without a word.
pid_t start(const std::vector<std::string>& args, Pipe& in, Pipe& out, Pipe& err, const RunOptions& options) {
  if (args.empty()) {
    errno = EINVAL;
    fail("run_process: no program");
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Pipe exec_error;
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here to the exec. SIGPIPE goes back
    // to its default, which this process sets to ignore. A process group of
    // its own, so that stopping the run stops whatever the program started;
    // and killed with this process, so that a test program stopped at its
    // bound (bounded-test.sh ends its group, not this one) leaves no program
    // running.
    signal(SIGPIPE, SIG_DFL);
    setpgid(0, 0);
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    const rlimit as{options.address_space, options.address_space};
    const rlimit stack{options.stack_limit, options.stack_limit};
    if ((options.address_space == 0 || setrlimit(RLIMIT_AS, &as) == 0) &&
        (options.stack_limit == 0 || setrlimit(RLIMIT_STACK, &stack) == 0) && dup2(in.read_end, 0) >= 0 &&
        dup2(out.write_end, 1) >= 0 && dup2(err.write_end, 2) >= 0) {
      execve(argv[0], argv.data(), environ);
    }
    int error = errno;
    (void)!write(exec_error.write_end, &error, sizeof error);
    _exit(127);
  }
  setpgid(pid, pid);  // also here, so that the group exists before the parent may signal it
  exec_error.close_write();
  int error = 0;
  ssize_t n;
  while ((n = read(exec_error.read_end, &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (n > 0) {
    waitpid(pid, nullptr, 0);
    errno = error;
    fail("exec " + args[0]);
  }
  return pid;
}

void record_status(int status, ProcessRun& run) {
  if (WIFEXITED(status)) {
    run.exited = true;
    run.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
}

// Whether the program has ended, asked without reaping it, so that its group
// id stays its own until end_group_and_reap.
bool ended_unreaped(pid_t pid) {
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) return info.si_pid == pid;
    if (errno != EINTR) fail("waitid");
  }
}

// Ends the program's whole process group (what it left running too), then
// reaps the program and returns its wait status. The program, the group's
// leader, is not reaped before, so the group's id is still its own.
int end_group_and_reap(pid_t pid) {
  kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) fail("waitpid");
  }
  return status;
}

std::string command_line(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& a : argv) text += (text.empty() ? "" : " ") + a;
  return text.size() > 300 ? text.substr(0, 300) + "..." : text;
}

ProcessRun run_within_limits(const std::vector<std::string>& argv, const RunOptions& options);

}  // namespace

ProcessRun run_process(const std::vector<std::string>& argv, const RunOptions& options) {
  ProcessRun run = run_within_limits(argv, options);
  if (!options.expect_limit) {
    const std::string hit = limit_hit(run, options);
    if (!hit.empty()) ADD_FAILURE() << command_line(argv) << ": " << hit << "; stopped";
  }
  return run;
}

std::string limit_hit(const ProcessRun& run, const RunOptions& options) {
  if (run.timed_out) return "ran past its time limit of " + std::to_string(options.timeout.count()) + " ms";
  if (run.output_cut) return "wrote more than " + std::to_string(options.max_output_bytes) + " bytes";
  return "";
}

namespace {

ProcessRun run_within_limits(const std::vector<std::string>& argv, const RunOptions& options) {
  Pipe in, out, err;
  const pid_t pid = start(argv, in, out, err, options);
  const Clock::time_point deadline = Clock::now() + options.timeout;
  in.close_read();
  out.close_write();
  err.close_write();

  // The inputs are small, below a pipe's capacity, so this does not block.
  signal(SIGPIPE, SIG_IGN);
  write_all(in.write_end, options.input);
  in.close_write();

  ProcessRun run;
  std::string pending;  // output after the last complete line
  std::size_t written = 0;  // bytes read from both streams
  pollfd fds[2] = {{out.read_end, POLLIN, 0}, {err.read_end, POLLIN, 0}};
  int open_pipes = 2;
  char buffer[4096];
  auto enough_lines = [&] { return run.lines.size() >= options.max_lines; };
  while (open_pipes > 0 && !enough_lines()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      run.timed_out = true;
      end_group_and_reap(pid);
      return run;
    }
    int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) fail("poll");
    for (int i = 0; i < 2 && !enough_lines(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open_pipes;
        continue;
      }
      // Past the limit the rest of this read is dropped and the program ends.
      const std::size_t room = options.max_output_bytes - std::min(options.max_output_bytes, written);
      written += static_cast<std::size_t>(n);
      if (static_cast<std::size_t>(n) > room) {
        (i == 1 ? run.err : run.out).append(buffer, room);
        run.output_cut = true;
        end_group_and_reap(pid);
        return run;
      }
      if (i == 1) {
        run.err.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      run.out.append(buffer, static_cast<std::size_t>(n));
      pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t from = 0, newline;
      while (!enough_lines() && (newline = pending.find('\n', from)) != std::string::npos) {
        run.lines.push_back(pending.substr(from, newline - from));
        from = newline + 1;
        if (options.on_line) options.on_line(run.lines.size(), pid);
      }
      pending.erase(0, from);
    }
  }

  if (open_pipes > 0) {
    // Enough lines arrived. Whether the program still runs is asked before
    // its output is closed, which could otherwise end it with SIGPIPE.
    if (!ended_unreaped(pid)) {
      run.still_running = true;
      end_group_and_reap(pid);
      return run;
    }
    record_status(end_group_and_reap(pid), run);
    return run;
  }
  if (!pending.empty()) run.lines.push_back(pending);  // an unterminated last line

  // Both streams closed; the program ends now, or is made to at the deadline.
  while (!ended_unreaped(pid)) {
    if (Clock::now() >= deadline) {
      run.timed_out = true;
      end_group_and_reap(pid);
      return run;
    }
    usleep(1000);
  }
  record_status(end_group_and_reap(pid), run);
  return run;
}

}  // namespace

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace sample_test
