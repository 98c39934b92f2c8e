// Opening a store and writing 10,000 small sealed records through kv_put and
// outbox_insert, against a raw loop that seals the same rows and inserts them
// with one prepared statement; the outbox also without its index on seq.
#include "tests/support/temp_dir.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "apps/desktop/store/open_store.h"
#include "apps/desktop/store/outbox.h"
#include "apps/desktop/store/record_names.h"
#include "apps/desktop/store/sealing.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumbrio::store {
namespace {
namespace fs = std::filesystem;

constexpr int RECORDS = 10000;

std::string key_of(int i) { return fmt::format("k{}", i); }
std::string id_of(int i) { return fmt::format("{:032x}", i); }
std::string body_of(int i) { return fmt::format("ileti {}", i); }

OutboxItem item_of(int i) {
  proto::payload::Text text;
  text.id = id_of(i);
  text.to = "ayse";
  text.body = body_of(i);
  text.ts = 1700000000000 + i;
  return {"ayse", std::move(text), id_of(i), std::nullopt};
}

template <class Write>
void run_store(benchmark::State& state, Write write) {
  for (auto _ : state) {
    state.PauseTiming();
    testing::TempDir dir;
    MemoryCredentialStore credentials;
    state.ResumeTiming();
    auto opened = open_profile_store(dir.path() / "p", "p", credentials);
    if (!opened) state.SkipWithError(opened.error().text().c_str());
    for (int i = 0; i < RECORDS; ++i) {
      if (!write(*opened->store, i)) state.SkipWithError("write failed");
    }
    state.PauseTiming();
    opened->store.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * RECORDS);
}

void BM_StoreKvPut(benchmark::State& state) {
  run_store(state, [](Store& store, int i) { return bool(kv_set_string(store, key_of(i), body_of(i))); });
}

void BM_StoreOutboxInsert(benchmark::State& state) {
  run_store(state, [](Store& store, int i) { return bool(outbox_insert(store, id_of(i), item_of(i))); });
}

// The same rows, already as JSON, sealed and inserted through one prepared
// statement of the plain SQLite API, on a database with the same journal settings.
struct RawRow {
  std::string id;
  std::string associated_data;
  std::string json;
};

// `indexes`: further schema statements, such as the index the store keeps on the outbox order.
void run_raw(benchmark::State& state, const char* sql, const std::vector<RawRow>& rows, const char* indexes = "") {
  const SecretKey key = derive_subkey(SecretKey(), SUBKEY_DATA);
  for (auto _ : state) {
    state.PauseTiming();
    testing::TempDir dir;
    state.ResumeTiming();
    sqlite3* db = nullptr;
    sqlite3_open((dir.path() / "raw.db").c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                 "CREATE TABLE kv (k TEXT PRIMARY KEY, v BLOB NOT NULL);"
                 "CREATE TABLE outbox (id TEXT PRIMARY KEY, seq INTEGER NOT NULL, data BLOB NOT NULL);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, indexes, nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    for (const auto& row : rows) {
      const auto sealed = seal_record(key, row.associated_data, as_bytes(row.json));
      sqlite3_bind_text(stmt, 1, row.id.data(), static_cast<int>(row.id.size()), SQLITE_STATIC);
      sqlite3_bind_blob(stmt, 2, sealed.data(), static_cast<int>(sealed.size()), SQLITE_STATIC);
      if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * RECORDS);
}

void BM_RawKvInsert(benchmark::State& state) {
  std::vector<RawRow> rows;
  for (int i = 0; i < RECORDS; ++i) rows.push_back({key_of(i), names::kv_data(key_of(i)), fmt::format(R"("{}")", body_of(i))});
  run_raw(state, "INSERT OR REPLACE INTO kv (k, v) VALUES (?, ?)", rows);
}

std::vector<RawRow> outbox_rows() {
  std::vector<RawRow> rows;
  for (int i = 0; i < RECORDS; ++i) {
    rows.push_back({id_of(i), names::outbox_data(id_of(i)), proto::json::to_json(item_of(i))});
  }
  return rows;
}

constexpr const char* RAW_OUTBOX_INSERT =
    "INSERT OR REPLACE INTO outbox (id, seq, data) VALUES (?, (SELECT IFNULL(MAX(seq), 0) + 1 FROM outbox), ?)";

// With the store's index on seq, the position comes from the index's last entry.
void BM_RawOutboxInsert(benchmark::State& state) {
  run_raw(state, RAW_OUTBOX_INSERT, outbox_rows(), "CREATE INDEX outbox_seq ON outbox(seq);");
}

// Without it, every insert scans the table: the cost of the whole run grows with the square of the rows.
void BM_RawOutboxInsertWithoutSeqIndex(benchmark::State& state) {
  run_raw(state, RAW_OUTBOX_INSERT, outbox_rows());
}

}  // namespace
}  // namespace lumbrio::store

BENCHMARK(lumbrio::store::BM_StoreKvPut)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(lumbrio::store::BM_RawKvInsert)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(lumbrio::store::BM_StoreOutboxInsert)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(lumbrio::store::BM_RawOutboxInsert)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(lumbrio::store::BM_RawOutboxInsertWithoutSeqIndex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
