// The worst case of what a picture from a peer costs, over the shared folder
// of pictures: the judge's time beside the libvips loader's own header pass
// on the same bytes (the work the judge stands in front of), and the whole
// intake the back end may then do (judge, decode of the first frame and a
// thumbnail), its time and its memory peak, each picture in a child of its
// own so that one's peak is not another's.
//
//   bench_pictures [ROUNDS]
#include "apps/desktop/client/media/image.h"
#include "apps/desktop/client/media/picture_judge.h"
#include "apps/desktop/client/media/tests/test_images.h"
#include "apps/desktop/client/media/thumbnail.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumbrio::client::media::bench {
namespace {

using testing::Bytes;
using Clock = std::chrono::steady_clock;

struct Picture {
  std::string name;
  Bytes bytes;
};

std::vector<Picture> pictures() {
  std::vector<Picture> all;
  for (const auto& entry : std::filesystem::directory_iterator(LUMBRIO_PICTURES_DIR)) {
    const auto ext = entry.path().extension();
    if (ext == ".json" || ext == ".py") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    all.push_back({entry.path().filename().string(), Bytes(std::istreambuf_iterator<char>(in), {})});
  }
  std::sort(all.begin(), all.end(), [](const Picture& a, const Picture& b) { return a.name < b.name; });
  return all;
}

template <class F>
double median_ns(int rounds, F work) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}


struct Intake {
  double ms = 0;
  double peak_mb = 0;
};

long max_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The back end's whole intake of one picture, in a child: its time and how far it raised the child's peak.
Intake intake(const Bytes& bytes) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const long before = max_rss_kb();
    const auto start = Clock::now();
    if (judge_picture(bytes).verdict != Verdict::refuse) (void)make_thumbnail(bytes);
    Intake measured{std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                    static_cast<double>(max_rss_kb() - before) / 1024};
    if (write(pipe_ends[1], &measured, sizeof measured) != sizeof measured) _exit(1);
    _exit(0);
  }
  close(pipe_ends[1]);
  Intake measured;
  if (read(pipe_ends[0], &measured, sizeof measured) != sizeof measured) measured = {-1, -1};
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  return measured;
}

const char* verdict_name(Verdict v) { return v == Verdict::draw ? "draw" : v == Verdict::still ? "still" : "refuse"; }

}  // namespace
}  // namespace lumbrio::client::media::bench

int main(int argc, char** argv) {
  using namespace lumbrio::client::media;
  using namespace lumbrio::client::media::bench;
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  (void)decode_image(Bytes{});  // starts libvips before the children are forked
  auto all = pictures();
  std::printf("%-36s %-7s %12s %12s %8s %10s %9s\n", "picture", "verdict", "judge ns", "header ns", "ratio", "intake ms",
              "peak MB");
  double worst_judge = 0, worst_intake = 0, worst_peak = 0;
  for (auto& picture : all) {
    const auto judged = judge_picture(picture.bytes);
    const double judge = median_ns(rounds, [&] { (void)judge_picture(picture.bytes); });
    const double header = median_ns(std::max(1, rounds / 10), [&] { (void)testing::loader_header_size(picture.bytes); });
    const Intake taken = intake(picture.bytes);
    std::printf("%-36s %-7s %12.0f %12.0f %8.1f %10.2f %9.1f\n", picture.name.c_str(), verdict_name(judged.verdict),
                judge, header, header / std::max(judge, 1.0), taken.ms, taken.peak_mb);
    worst_judge = std::max(worst_judge, judge);
    worst_intake = std::max(worst_intake, taken.ms);
    worst_peak = std::max(worst_peak, taken.peak_mb);
  }
  std::printf("worst: judge %.0f ns, intake %.2f ms, memory peak %.1f MB (bound: %llu pixels to draw)\n", worst_judge,
              worst_intake, worst_peak, static_cast<unsigned long long>(DRAW_MAX_PIXELS));
  return 0;
}
