// Clearing a 10,000-message conversation with attachments, deleting 500
// messages by id, and a peer's deletion of 500 of its messages arriving
// through the incoming kind handler, each beside a raw loop of the same store
// statements and file removals over the same data: the deletion by id opens
// each record before it deletes the row, the peer's deletion opens each
// record, makes it a tombstone and seals it again, as the program does. The
// ratio of each pair is what counts.
#include "apps/desktop/client/edits/deletes.h"
#include "apps/desktop/client/incoming/message_kinds.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/record_names.h"
#include "apps/desktop/store/sqlite.h"
#include "tests/support/client_fixture.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace lumbrio::client::testing {
namespace {

// Each benchmark fills one shared account's conversation with PEER while the clock is paused, then
// times either the program's own call or the raw statements it is compared with. The program's
// side goes through the fixture's run and reports a failure to the library; the raw side takes the
// store's lock itself and removes the files after its store work. The account, its store and its
// id counter live on from one benchmark to the next, so rows left behind by one are still there
// for those that run after it.
constexpr int CLEARED_MESSAGES = 10'000;
constexpr int DELETED_IDS = 500;
const std::string PEER = "u-peer";

// One offline account of the test fixture, reused for every run of a benchmark.
class BenchAccount final : public ClientTest {
 public:
  // Members are initialised in the order they are declared, so the profile "a" is registered
  // before it is opened; me_ has to stay above client_.
  BenchAccount() : me_(register_offline("a")), client_(open("a")) {}
  void TestBody() override {}

  Client& client() { return *client_; }
  messaging::Messaging& messaging() { return *account(*client_).messaging; }
  incoming::Incoming& incoming() { return *account(*client_).incoming; }
  incoming::EnvelopeContext from_peer() const { return {me_, PEER, "d-peer", now_ms(*client_), false}; }

  // `count` messages (the user's own, or the peer's), each with a small sealed file in the folder.
  std::vector<std::string> fill(int count, bool from_me = true) {
    std::vector<std::string> ids;
    std::filesystem::create_directories(media::files_folder(client_->profile_dir));
    for (int i = 0; i < count; ++i) {
      store::ChatMessage m;
      // The counter is never reset, so ids stay unique across iterations and benchmarks: the first
      // fill of 10,000 ends at ...2710 in hex and the next one starts at ...2711.
      m.id = fmt::format("{:032x}", next_++);
      m.conv = PEER;
      m.from_me = from_me;
      m.body = "mesaj";
      m.ts = 1'000 + i;
      m.status = from_me ? "sent" : "received";
      m.kind = "file";
      m.file.emplace();
      m.file->local = true;
      (void)store::insert_message(*client_->store, m);
      // The temporary stream closes at the end of this statement, so the file is complete before
      // the clock resumes. The id is needed here and is moved away only afterwards.
      std::ofstream(*media::attachment_file_path(client_->profile_dir, m.id)) << "sealed";
      ids.push_back(std::move(m.id));
    }
    return ids;
  }

  const std::string& me_id() const { return me_.user_id; }

 private:
  Me me_;
  std::shared_ptr<Client> client_;
  std::uint64_t next_ = 1;
};

// The account is built on the first call. The benchmarks call this before their timing loop, so
// registering and opening it is not measured.
BenchAccount& bench_account() {
  static auto* held = new BenchAccount();  // lives for the process: its runtime outlasts every benchmark
  return *held;
}

void remove_files(Client& client, const std::vector<std::string>& ids) {
  for (const auto& id : ids) std::filesystem::remove(*media::attachment_file_path(client.profile_dir, id));
}

void BM_ClearConversation(benchmark::State& state) {
  auto& a = bench_account();
  for (auto _ : state) {
    state.PauseTiming();
    a.fill(CLEARED_MESSAGES);
    state.ResumeTiming();
    auto cleared = a.run(a.client(), edits::clear_conversation_local(a.client(), PEER, edits::CLEAR_ALL, false));
    // An error ends the loop and marks the benchmark as failed, so a deletion that stopped early
    // does not pass for a fast one.
    if (!cleared) state.SkipWithError(cleared.error().text().c_str());
  }
}

void BM_RawClearConversation(benchmark::State& state) {
  auto& a = bench_account();
  store::Store& st = *a.client().store;
  // The conv column is matched against this tag, not against PEER itself. It is worked out once,
  // outside the timed loop.
  const std::string tag = store::conversation_tag(st, PEER);
  for (auto _ : state) {
    state.PauseTiming();
    a.fill(CLEARED_MESSAGES);
    state.ResumeTiming();
    std::vector<std::string> ids;
    {
      auto locked = st.lock();
      // The ids have to be read before the DELETE, because the file names come from them. Both
      // statements use the same condition under one lock, so the files removed belong to exactly
      // the rows deleted.
      auto select =
          store::sqlite::Statement::prepare(locked.conn(), "SELECT id FROM messages WHERE conv = ? AND ts <= ?", tag,
                                            edits::CLEAR_ALL);
      (void)select->each_row([&](const store::sqlite::Statement& row) -> Result<void> {
        ids.emplace_back(*row.column_text(0));
        return {};
      });
      (void)store::sqlite::run(locked.conn(), "DELETE FROM messages WHERE conv = ? AND ts <= ?", tag, edits::CLEAR_ALL);
    }
    remove_files(a.client(), ids);
  }
}

void BM_DeleteMessages(benchmark::State& state) {
  auto& a = bench_account();
  for (auto _ : state) {
    state.PauseTiming();
    auto ids = a.fill(DELETED_IDS);
    state.ResumeTiming();
    auto deleted = a.run(a.client(), edits::delete_messages(a.messaging(), PEER, std::move(ids), false));
    if (!deleted) state.SkipWithError(deleted.error().text().c_str());
  }
}

void BM_RawDeleteMessages(benchmark::State& state) {
  auto& a = bench_account();
  store::Store& st = *a.client().store;
  for (auto _ : state) {
    state.PauseTiming();
    auto ids = a.fill(DELETED_IDS);
    state.ResumeTiming();
    for (const auto& id : ids) {
      // The lock is taken and released once per id, and with no BEGIN here each DELETE commits by
      // itself: 500 commits in an iteration.
      auto locked = st.lock();
      auto data = store::sqlite::select_blob(locked.conn(), "SELECT data FROM messages WHERE id = ?", id);
      // The outer check covers a failed query and the inner one a missing row. DoNotOptimize keeps
      // the opened record, which nothing else uses, from being dropped as dead work.
      if (data && *data) benchmark::DoNotOptimize(store::open_message_record(st, store::names::message_data(id), **data));
      (void)store::sqlite::run(locked.conn(), "DELETE FROM messages WHERE id = ?", id);
    }
    remove_files(a.client(), ids);
  }
}

void BM_IncomingDelete(benchmark::State& state) {
  auto& a = bench_account();
  for (auto _ : state) {
    state.PauseTiming();
    auto ids = a.fill(DELETED_IDS, false);
    state.ResumeTiming();
    auto deleted = a.run(a.client(), incoming::handle_delete(a.incoming(), a.from_peer(),
                                                             proto::payload::Delete{a.me_id(), std::move(ids)}));
    if (!deleted) state.SkipWithError(deleted.error().text().c_str());
  }
}

void BM_RawIncomingDelete(benchmark::State& state) {
  auto& a = bench_account();
  store::Store& st = *a.client().store;
  for (auto _ : state) {
    state.PauseTiming();
    auto ids = a.fill(DELETED_IDS, false);
    state.ResumeTiming();
    for (const auto& id : ids) {
      auto locked = st.lock();
      auto data = store::sqlite::select_blob(locked.conn(), "SELECT data FROM messages WHERE id = ?", id);
      if (!data || !*data) continue;
      // The record is opened and sealed again under this one name, made from the id, so the new
      // data can still be opened by whoever derives the name from the same id.
      const std::string bound = store::names::message_data(id);
      auto m = store::open_message_record(st, bound, **data);
      if (!m) continue;
      m->deleted = true;
      m->body.clear();
      auto sealed = store::seal_message_record(st, bound, *m);
      if (sealed) (void)store::sqlite::run(locked.conn(), "UPDATE messages SET data = ? WHERE id = ?", *sealed, id);
    }
    remove_files(a.client(), ids);
  }
}

}  // namespace
}  // namespace lumbrio::client::testing

// A fixed count stops the library from choosing its own, where every extra iteration would need
// another untimed fill of 10,000. Both halves of a pair use the same count. Wall time also counts
// what the calling thread spends waiting.
BENCHMARK(lumbrio::client::testing::BM_ClearConversation)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(lumbrio::client::testing::BM_RawClearConversation)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(lumbrio::client::testing::BM_DeleteMessages)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(lumbrio::client::testing::BM_RawDeleteMessages)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(lumbrio::client::testing::BM_IncomingDelete)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// The raw loop updates rows instead of deleting them, so its 5 iterations leave 2,500 tombstones
// in the conversation. Registered ahead of the clearing benchmarks, it would give them more than
// 10,000 rows to clear.
BENCHMARK(lumbrio::client::testing::BM_RawIncomingDelete)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
