// The search inside one conversation when nothing matches, over 100,000 and
// over 1,000,000 stored messages, run in turn: each one's median time, the
// larger's over the smaller's, the pages each search read past SQLite's own
// cache (equal when the plan's work does not grow with the conversation), and
// the peak of the process's resident memory during a search over what it held
// before.
#include "tests/support/temp_dir.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "apps/desktop/store/message_search.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/open_store.h"
#include "bench/support/interleaved.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

namespace lumbrio::store {
namespace {

// VmHWM after it was reset, in kB.
long peak_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}
long resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Filled {
  store::testing::TempDir dir;
  MemoryCredentialStore credentials;
  std::unique_ptr<Store> store;
};

std::unique_ptr<Filled> filled(int count) {
  auto f = std::make_unique<Filled>();
  auto opened = open_profile_store(f->dir.path() / "p", "p", f->credentials);
  if (!opened) return nullptr;
  f->store = std::move(opened->store);
  (void)f->store->lock().conn().exec("BEGIN");
  for (int i = 0; i < count; ++i) {
    ChatMessage m;
    m.id = fmt::format("{:032x}", i);
    m.conv = "ayse";
    m.body = fmt::format("sıradan bir ileti, numarası {}", i);
    m.ts = 1'700'000'000'000 + i;
    m.status = "received";
    (void)insert_message(*f->store, m);
  }
  (void)f->store->lock().conn().exec("COMMIT");
  return f;
}

constexpr int SMALL = 100'000;
constexpr int LARGE = 1'000'000;
constexpr int ROUNDS = 7;

// Pages the statement read from the file (not in SQLite's cache) since the last call.
int pages_read(Store& store) {
  int now = 0;
  int high = 0;
  sqlite3_db_status(store.lock().conn().get(), SQLITE_DBSTATUS_CACHE_MISS, &now, &high, 1);
  return now;
}

void BM_SearchNoHit(benchmark::State& state) {
  auto small = filled(SMALL);
  auto large = filled(LARGE);
  if (!small || !large) {
    state.SkipWithError("store not opened");
    return;
  }
  client::bench::Interleaved rounds;
  long grew = 0;
  int small_pages = 0;
  int large_pages = 0;
  auto search = [&](const std::string& side, Filled& f, int& pages) {
    (void)pages_read(*f.store);
    const long before = resident_kb();
    reset_peak();
    Result<std::vector<ChatMessage>> hits = std::vector<ChatMessage>();
    rounds.time(side, [&] { hits = search_messages(*f.store, "ayse", "bulunmayan söz"); });
    grew = std::max(grew, peak_kb() - before);
    pages = pages_read(*f.store);
    if (!hits || !hits->empty()) state.SkipWithError("unexpected result");
  };
  for (auto _ : state) {
    for (int round = 0; round < ROUNDS; ++round) {
      search("small", *small, small_pages);
      search("large", *large, large_pages);
    }
  }
  rounds.report_medians(state);
  rounds.report_ratio(state, "large", "small");
  state.counters["small_pages"] = small_pages;
  state.counters["large_pages"] = large_pages;
  state.SetLabel(fmt::format("{} vs {} messages, peak +{} kB", LARGE, SMALL, grew));
}
BENCHMARK(BM_SearchNoHit)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lumbrio::store
