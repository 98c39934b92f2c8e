// A housekeeping pass over 500 expired messages with attachment files,
// beside a raw loop of the same select, record openings (the pass opens each
// to learn its conversation), deletes and file removals over the same data.
// The ratio of the pair is what counts.
#include "apps/desktop/client/housekeeping/housekeeping.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/sqlite.h"
#include "tests/support/client_fixture.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace lumbrio::client::testing {
namespace {

constexpr int EXPIRED = 500;

// One offline account of the test fixture, reused for every run.
class BenchAccount final : public ClientTest {
 public:
  BenchAccount() : me_(register_offline("a")), client_(open("a")) {}
  void TestBody() override {}

  Client& client() { return *client_; }
  housekeeping::HousekeepingStates states() {
    Account& a = account(*client_);
    return {a.messaging, a.stories, a.schedules};
  }

  // `count` received messages of a few conversations, expired now, each with a small sealed file.
  void fill(int count) {
    std::filesystem::create_directories(media::files_folder(client_->profile_dir));
    for (int i = 0; i < count; ++i) {
      store::ChatMessage m;
      m.id = fmt::format("{:032x}", next_++);
      m.conv = fmt::format("u-{}", i % 5);
      m.body = "kaybolacak";
      m.ts = 1'000 + i;
      m.status = "received";
      m.expires_at = 2'000;
      (void)store::insert_message(*client_->store, m);
      std::ofstream(*media::attachment_file_path(client_->profile_dir, m.id)) << "sealed";
    }
  }

 private:
  Me me_;
  std::shared_ptr<Client> client_;
  std::uint64_t next_ = 1;
};

BenchAccount& bench_account() {
  static auto* held = new BenchAccount();  // lives for the process: its runtime outlasts every benchmark
  return *held;
}

void BM_HousekeepingPass(benchmark::State& state) {
  auto& a = bench_account();
  const auto states = a.states();
  for (auto _ : state) {
    state.PauseTiming();
    a.fill(EXPIRED);
    state.ResumeTiming();
    a.run(a.client(), housekeeping::housekeeping_pass(states));
  }
}

void BM_RawExpiredDelete(benchmark::State& state) {
  auto& a = bench_account();
  Client& client = a.client();
  store::Store& st = *client.store;
  for (auto _ : state) {
    state.PauseTiming();
    a.fill(EXPIRED);
    state.ResumeTiming();
    auto rows = store::select_message_rows(
        st, "SELECT id, data FROM messages WHERE expires IS NOT NULL AND expires <= ? LIMIT ?", now_ms(client),
        EXPIRED);
    for (const auto& row : *rows) {
      benchmark::DoNotOptimize(store::open_message_row(st, row));
      std::filesystem::remove(*media::attachment_file_path(client.profile_dir, row.id));
      (void)store::delete_message(st, row.id);
    }
  }
}

BENCHMARK(BM_HousekeepingPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawExpiredDelete)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumbrio::client::testing
