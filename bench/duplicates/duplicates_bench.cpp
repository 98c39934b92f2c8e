// The duplicate filter of incoming envelopes when it remembers 100,000 ids:
// one lookup in memory (a known id and an unknown one), and the store's prune
// of the handled ids (nothing due, the oldest tenth past the lifetime, and
// that with a tenth more past the count): one prune, whatever the backlog.
#include "tests/support/temp_dir.h"
#include "apps/desktop/client/session/recent_ids.h"
#include "apps/desktop/store/handled_envelopes.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "apps/desktop/store/open_store.h"
#include "apps/desktop/store/sqlite.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

namespace lumbrio {
namespace {

constexpr int REMEMBERED = 100'000;
constexpr std::int64_t T0 = 1'800'000'000'000;

std::string envelope_id(int i) { return fmt::format("{:08x}-7c1e-4b2a-9f00-{:012x}", i, i * 7919); }

void BM_FilterLookup(benchmark::State& state) {
  client::RecentIds seen(REMEMBERED);
  for (int i = 0; i < REMEMBERED; ++i) seen.insert(envelope_id(i));
  std::vector<std::string> asked;
  for (int i = 0; i < 1024; ++i) asked.push_back(envelope_id(state.range(0) ? i * 97 : REMEMBERED + i));
  std::size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(seen.contains(asked[n++ & 1023]));
  state.SetLabel(state.range(0) ? "known id" : "unknown id");
}
BENCHMARK(BM_FilterLookup)->Arg(1)->Arg(0);

// A fresh id taken when the filter is full: held, and the oldest let go.
void BM_FilterInsertFull(benchmark::State& state) {
  client::RecentIds seen(REMEMBERED);
  for (int i = 0; i < REMEMBERED; ++i) seen.insert(envelope_id(i));
  int next = REMEMBERED;
  for (auto _ : state) benchmark::DoNotOptimize(seen.insert(envelope_id(next++)));
}
BENCHMARK(BM_FilterInsertFull);

void BM_StorePrune(benchmark::State& state) {
  store::testing::TempDir dir;
  store::MemoryCredentialStore credentials;
  auto opened = store::open_profile_store(dir.path() / "p", "p", credentials);
  if (!opened) {
    state.SkipWithError(opened.error().text().c_str());
    return;
  }
  store::Store& st = *opened->store;
  std::vector<std::string> ids;
  const bool expire = state.range(0) != 0;
  const bool over_count = state.range(0) == 2;
  const int stored = over_count ? REMEMBERED + REMEMBERED / 10 : REMEMBERED;
  for (int i = 0; i < stored; ++i) ids.push_back(envelope_id(i));
  for (auto _ : state) {
    state.PauseTiming();
    (void)st.lock().conn().exec("DELETE FROM envelopes");
    // The oldest tenth at the edge of the lifetime; `expire` prunes one
    // millisecond later, when it is past.
    const std::span<const std::string> all(ids);
    (void)st.lock().conn().exec("BEGIN");
    (void)store::add_handled_envelopes(st, all.first(REMEMBERED / 10), T0 - store::ENVELOPE_LIFETIME_MS);
    (void)store::add_handled_envelopes(st, all.subspan(REMEMBERED / 10), T0);  // prunes one step of the count
    (void)st.lock().conn().exec("COMMIT");
    state.ResumeTiming();
    if (auto pruned = store::prune_handled_envelopes(st, expire ? T0 + 1 : T0); !pruned)
      state.SkipWithError(pruned.error().text().c_str());
  }
  state.SetLabel(over_count ? "a tenth due, a tenth past the count" : expire ? "a tenth due" : "nothing due");
}
// Medians over repetitions: on a shared machine one preempted prune would move a mean.
BENCHMARK(BM_StorePrune)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace lumbrio
