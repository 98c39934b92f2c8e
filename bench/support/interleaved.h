// Rounds of several sides of one benchmark, run in turn in one process so
// that a shared machine's load falls on every side alike: each side's
// median over the rounds, and the ratios of baselines to the program. Beside
// the wall time, the process's CPU time over the same run (every thread,
// the in-process test server's included): on a loaded machine the wall time
// is mostly waiting for a core, the CPU time what the work costs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::client::bench {

// Whether `side` runs: every side, unless LUMBRIO_BENCH_SIDES names some
// (separated by commas), to profile them alone.
inline bool side_wanted(std::string_view side) {
  const char* wanted = std::getenv("LUMBRIO_BENCH_SIDES");
  if (!wanted || !*wanted) return true;
  std::string_view list(wanted);
  while (!list.empty()) {
    const auto comma = list.find(',');
    if (list.substr(0, comma) == side) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

class Interleaved {
 public:
  // Times one run of `side`.
  template <class F>
  void time(const std::string& side, F&& run) {
    const double cpu_start = cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    samples_[side].push_back(took.count());
    cpu_[side].push_back(cpu_ms() - cpu_start);
  }

  double median_ms(const std::string& side) const { return median(samples_.at(side)); }
  double median_cpu_ms(const std::string& side) const { return median(cpu_.at(side)); }

  // "<side><unit>" and "<side>_cpu<unit>" for every side, each divided by
  // `per` (µs per item, say).
  void report_medians(benchmark::State& state, double per = 1, const std::string& unit = "_ms") const {
    for (const auto& [side, v] : samples_) {
      state.counters[side + unit] = median_ms(side) / per;
      state.counters[side + "_cpu" + unit] = median_cpu_ms(side) / per;
    }
  }
  // "<baseline>/<project>": the baseline's median over the project's, of
  // the wall times and ("..._cpu") of the CPU times.
  void report_ratio(benchmark::State& state, const std::string& baseline, const std::string& project) const {
    if (!samples_.contains(baseline) || !samples_.contains(project)) return;
    state.counters[baseline + "/" + project] = median_ms(baseline) / median_ms(project);
    state.counters[baseline + "/" + project + "_cpu"] = median_cpu_ms(baseline) / median_cpu_ms(project);
  }

 private:
  static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  static double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }

  std::map<std::string, std::vector<double>> samples_;
  std::map<std::string, std::vector<double>> cpu_;
};

}  // namespace lumbrio::client::bench
