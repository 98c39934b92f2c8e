// The search inside one conversation when nothing matches, over 100,000 and
// over 1,000,000 stored messages: its time, and the peak of the process's
// resident memory during the search over what it held before (the label).
#include "tests/support/temp_dir.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "apps/desktop/store/message_search.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/open_store.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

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

void BM_SearchNoHit(benchmark::State& state) {
  auto f = filled(static_cast<int>(state.range(0)));
  if (!f) {
    state.SkipWithError("store not opened");
    return;
  }
  long grew = 0;
  for (auto _ : state) {
    const long before = resident_kb();
    reset_peak();
    auto hits = search_messages(*f->store, "ayse", "bulunmayan söz");
    grew = std::max(grew, peak_kb() - before);
    if (!hits || !hits->empty()) state.SkipWithError("unexpected result");
  }
  state.SetLabel(fmt::format("peak +{} kB", grew));
}
BENCHMARK(BM_SearchNoHit)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lumbrio::store
