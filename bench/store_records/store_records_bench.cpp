// A conversation of 100,000 sealed messages: the newest page of 50, a page
// 50,000 messages deep and a global search for a word in 1% of them, each
// against the same SQL run through the plain SQLite API, copying the rows out
// and then opening them with the same sealing and record reader, as the store
// does; the search also without the index on ts. And the start-up sweep's
// scan of every message without an outbox row.
#include "tests/support/temp_dir.h"
#include "apps/desktop/store/fold_case.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "apps/desktop/store/message_search.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/open_store.h"
#include "apps/desktop/store/record_names.h"
#include "apps/desktop/store/sealing.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumbrio::store {
namespace {
namespace fs = std::filesystem;

constexpr int MESSAGES = 100000;
constexpr std::uint32_t PAGE = 50;
constexpr int DEEP = 50000;
constexpr int WORD_EVERY = 100;  // 1% of the messages hold the word
constexpr const char* CONV = "ayse";
constexpr const char* WORD = "Zeytinyağı";

std::int64_t ts_of(int i) { return 1700000000000 + std::int64_t{i} * 1000; }

// The profile with its conversation, built once for every benchmark of the run.
struct Conversation {
  testing::TempDir temp;
  fs::path dir = temp.path();
  MemoryCredentialStore credentials;
  std::unique_ptr<Store> store;
  sqlite3* raw = nullptr;  // a plain connection to the same file for the baselines
  std::string conv_tag;

  Conversation() {
    auto opened = open_profile_store(dir / "p", "p", credentials);
    if (!opened) std::abort();
    store = std::move(opened->store);
    if (!store->lock().conn().exec("BEGIN")) std::abort();
    for (int i = 0; i < MESSAGES; ++i) {
      ChatMessage m;
      m.id = fmt::format("{:032x}", i);
      m.conv = CONV;
      m.from_me = i % 3 == 0;
      m.body = i % WORD_EVERY == 0 ? fmt::format("Akşam {} alalım mı? {} numara", WORD, i)
                                   : fmt::format("İleti {}: yarın buluşalım mı, saat kaçta uygun?", i);
      m.ts = ts_of(i);
      m.status = m.from_me ? "read" : "received";
      if (!insert_message(*store, m)) std::abort();
    }
    if (!store->lock().conn().exec("COMMIT")) std::abort();
    if (sqlite3_open_v2((dir / "p" / "kelvarossa.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      std::abort();
    conv_tag = record_tag(store->tag_key(), names::message_conv_tag(CONV));
  }
  ~Conversation() {
    sqlite3_close(raw);
    store.reset();
  }
};

Conversation& conversation() {
  static Conversation c;
  return c;
}

std::int64_t deep_before() { return ts_of(MESSAGES - DEEP); }

void BM_StorePageNewest(benchmark::State& state) {
  auto& c = conversation();
  for (auto _ : state) {
    auto page = query_messages_page(*c.store, CONV, std::nullopt, PAGE, std::nullopt);
    if (!page || page->messages.size() != PAGE) state.SkipWithError("page failed");
    benchmark::DoNotOptimize(page);
  }
}

void BM_StorePageDeep(benchmark::State& state) {
  auto& c = conversation();
  for (auto _ : state) {
    auto page = query_messages_page(*c.store, CONV, deep_before(), PAGE, std::nullopt);
    if (!page || page->messages.size() != PAGE) state.SkipWithError("page failed");
    benchmark::DoNotOptimize(page);
  }
}

void BM_StoreSearchAll(benchmark::State& state) {
  auto& c = conversation();
  for (auto _ : state) {
    auto hits = run_search_all(*c.store, WORD);
    if (!hits || hits->size() != SEARCH_ALL_MAX_HITS) state.SkipWithError("search failed");
    benchmark::DoNotOptimize(hits);
  }
}

// What the start-up sweep reads: every row opened, none kept.
void BM_StoreUnqueuedScan(benchmark::State& state) {
  auto& c = conversation();
  for (auto _ : state) {
    auto stuck = select_unqueued_messages(*c.store, [](const ChatMessage& m) { return m.status == "sending"; });
    if (!stuck || !stuck->empty()) state.SkipWithError("scan failed");
    benchmark::DoNotOptimize(stuck);
  }
}

// The same work as the store's readers: every row of the statement copied
// out first (the store does that under its connection lock), then opened and
// read one by one; `take` returns false to stop early.
template <class Take>
void raw_rows(benchmark::State& state, sqlite3_stmt* stmt, const Conversation& c, std::size_t expected_rows,
              Take take) {
  struct Row {
    std::string id;
    std::vector<std::uint8_t> data;
  };
  std::vector<Row> rows;
  rows.reserve(expected_rows);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, 1));
    rows.push_back({std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0))),
                    std::vector<std::uint8_t>(blob, blob + sqlite3_column_bytes(stmt, 1))});
  }
  if (rc != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(c.raw));
  sqlite3_finalize(stmt);
  for (const Row& row : rows) {
    auto plain = open_record(c.store->data_key(), names::message_data(row.id), row.data);
    if (!plain) continue;
    auto message = proto::json::from_json<ChatMessage>(
        std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
    if (!message) continue;
    if (!take(std::move(*message))) break;
  }
}

void raw_page(benchmark::State& state, std::int64_t before) {
  auto& c = conversation();
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(c.raw,
                       "SELECT id, data FROM messages WHERE conv = ? AND ts < ? ORDER BY ts DESC, rowid DESC LIMIT ?",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, c.conv_tag.data(), static_cast<int>(c.conv_tag.size()), SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 2, before);
    sqlite3_bind_int64(stmt, 3, PAGE);
    std::vector<ChatMessage> page;
    page.reserve(PAGE);
    raw_rows(state, stmt, c, PAGE, [&](ChatMessage m) {
      page.push_back(std::move(m));
      return true;
    });
    std::reverse(page.begin(), page.end());
    if (page.size() != PAGE) state.SkipWithError("page failed");
    benchmark::DoNotOptimize(page);
  }
}

void BM_RawPageNewest(benchmark::State& state) { raw_page(state, std::numeric_limits<std::int64_t>::max()); }
void BM_RawPageDeep(benchmark::State& state) { raw_page(state, deep_before()); }

void raw_search_all(benchmark::State& state, const char* sql) {
  auto& c = conversation();
  const std::string query = fold_case_tr(WORD);
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(c.raw, sql, -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, SEARCH_SCAN_LIMIT);
    std::vector<ChatMessage> hits;
    raw_rows(state, stmt, c, SEARCH_SCAN_LIMIT, [&](ChatMessage m) {
      if (m.deleted || m.once || m.kind == "call" || m.kind == "system") return true;
      const bool hit = fold_case_tr(m.body).find(query) != std::string::npos ||
                       (m.file && fold_case_tr(m.file->r.name).find(query) != std::string::npos);
      if (hit) hits.push_back(std::move(m));
      return hits.size() < SEARCH_ALL_MAX_HITS;
    });
    if (hits.size() != SEARCH_ALL_MAX_HITS) state.SkipWithError("search failed");
    benchmark::DoNotOptimize(hits);
  }
}

void BM_RawSearchAll(benchmark::State& state) {
  raw_search_all(state, "SELECT id, data FROM messages ORDER BY ts DESC LIMIT ?");
}
// The same scan without the store's index on ts: SQLite sorts the whole table first.
void BM_RawSearchAllWithoutTsIndex(benchmark::State& state) {
  raw_search_all(state, "SELECT id, data FROM messages NOT INDEXED ORDER BY ts DESC LIMIT ?");
}

}  // namespace
}  // namespace lumbrio::store

BENCHMARK(lumbrio::store::BM_StorePageNewest)->Unit(benchmark::kMicrosecond);
BENCHMARK(lumbrio::store::BM_StoreUnqueuedScan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(lumbrio::store::BM_RawPageNewest)->Unit(benchmark::kMicrosecond);
BENCHMARK(lumbrio::store::BM_StorePageDeep)->Unit(benchmark::kMicrosecond);
BENCHMARK(lumbrio::store::BM_RawPageDeep)->Unit(benchmark::kMicrosecond);
BENCHMARK(lumbrio::store::BM_StoreSearchAll)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(lumbrio::store::BM_RawSearchAll)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(lumbrio::store::BM_RawSearchAllWithoutTsIndex)->Unit(benchmark::kMillisecond)->MinTime(3);
