// chain_rate REFERENCE PROGRAM...: runs each program on the input "0 0",
// reads its standard output through a pipe and prints, per program, the trace
// lines per second between the 10^3rd and the 10^6th line, its peak resident
// memory and stack after 10^3 and 10^6 lines, and its rate as a fraction of
// REFERENCE's, measured in rounds that alternate the two.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "process_memory.h"

extern char** environ;

namespace {

constexpr long kEarly = 1'000;
constexpr long kLate = 1'000'000;
constexpr int kRuns = 7;
// A run that has not written kLate lines by then is stopped and gives no
// figures (the chain writes them in well under a second).
constexpr auto kRunLimit = std::chrono::seconds(60);

using Memory = sample_test::ProcessMemory;

struct Measure {
  bool ok = false;
  double lines_per_second = 0;
  Memory early, late;
};

// One run: the program keeps running until kLate lines have arrived, then is killed.
Measure measure_once(const std::string& path) {
  Measure result;
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t pid;
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    std::fprintf(stderr, "chain_rate: cannot start %s: %s\n", path.c_str(), std::strerror(rc));
    close(in[1]);
    close(out[0]);
    return result;
  }
  (void)!write(in[1], "0 0", 3);
  close(in[1]);

  std::vector<char> buffer(1 << 20);
  long lines = 0;
  auto early_time = std::chrono::steady_clock::now();
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  while (lines < kLate) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) {
      std::fprintf(stderr, "chain_rate: %s wrote %ld lines in %lld s, not %ld; stopped\n", path.c_str(), lines,
                   static_cast<long long>(kRunLimit.count()), kLate);
      break;
    }
    ssize_t n = read(out[0], buffer.data(), buffer.size());
    if (n <= 0) break;  // the program ended or failed: no figures
    long before = lines;
    lines += std::count(buffer.data(), buffer.data() + n, '\n');
    if (before < kEarly && lines >= kEarly) {
      early_time = std::chrono::steady_clock::now();
      result.early = sample_test::read_process_memory(pid);
    }
  }
  if (lines >= kLate) {
    auto late_time = std::chrono::steady_clock::now();
    result.late = sample_test::read_process_memory(pid);
    double seconds = std::chrono::duration<double>(late_time - early_time).count();
    result.lines_per_second = static_cast<double>(kLate - kEarly) / seconds;
    result.ok = true;
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(out[0]);
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// kRuns rounds of the reference and the program back to back, so that a
// slower or busier moment of the machine weighs on both alike; the program's
// rate and ratio are the medians over the rounds, its memory from the last.
struct Compared {
  Measure program;
  double reference_rate = 0, ratio = 0;
};

Compared compare(const std::string& reference, const std::string& path) {
  Compared result;
  std::vector<double> rates, reference_rates, ratios;
  for (int i = 0; i < kRuns; ++i) {
    const Measure ref = measure_once(reference);
    const Measure m = measure_once(path);
    if (!ref.ok || !m.ok) return result;
    result.program = m;
    rates.push_back(m.lines_per_second);
    reference_rates.push_back(ref.lines_per_second);
    ratios.push_back(m.lines_per_second / ref.lines_per_second);
  }
  result.program.lines_per_second = median(rates);
  result.reference_rate = median(reference_rates);
  result.ratio = median(ratios);
  return result;
}

std::string base_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

void print_row(const std::string& path, const Measure& m, double ratio) {
  char early[32], late[32];
  std::snprintf(early, sizeof early, "%ld / %ld", m.early.peak_rss_kib, m.early.stack_kib);
  std::snprintf(late, sizeof late, "%ld / %ld", m.late.peak_rss_kib, m.late.stack_kib);
  std::printf("%-30s %14.0f %9.2f  %-21s %-21s\n", base_name(path).c_str(), m.lines_per_second, ratio,
              early, late);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: chain_rate REFERENCE PROGRAM...\n");
    return 2;
  }
  std::printf("%-30s %14s %9s  %-21s %-21s\n", "program (input \"0 0\")", "lines/s", "of ref.",
              "peak/stack KiB @10^3", "peak/stack KiB @10^6");
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    const Compared c = compare(argv[1], argv[i]);
    if (!c.program.ok) {
      std::printf("%-30s did not write %ld lines (or %s did not)\n", base_name(argv[i]).c_str(), kLate,
                  base_name(argv[1]).c_str());
      status = 1;
      continue;
    }
    if (i == 2) {
      Measure ref = measure_once(argv[1]);  // for its memory figures
      ref.lines_per_second = c.reference_rate;
      print_row(argv[1], ref, 1.0);
    }
    print_row(argv[i], c.program, c.ratio);
  }
  return status;
}
