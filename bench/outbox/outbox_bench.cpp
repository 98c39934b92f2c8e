// The outbox flush over loopback wss:// with sessions set up: 1,000 queued
// one-to-one texts to one peer, and one text to a 63-member group. Each is
// reported as messages (member sends) per second and requests per message,
// beside a raw baseline in the same run that encrypts and sends the same
// payloads to the same recipients with encrypt_for_devices alone, and as
// ratios to it.
// Then the drain of 1,500 queued texts to a peer online whose delivered
// receipts come back while the flush runs, against the same texts to a peer
// online whose receipts never reach the sender (the server reads its sends
// and answers none), in turn for 3 rounds: medians, and "none/receipts", the
// time without receipts over the time with them.
#include "apps/desktop/client/devices/device_lists.h"
#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/outbox.h"
#include "apps/desktop/store/sqlite.h"
#include "bench/support/interleaved.h"
#include "bench/support/online_sender.h"
#include "tests/server/test_server.h"
#include "tests/support/registered_profile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumbrio::client {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int TEXTS = 1000;
constexpr int MEMBERS = 63;
constexpr int DRAINED_TEXTS = 1500;
constexpr int DRAIN_ROUNDS = 3;
const char* const COUNTED_REQUESTS[] = {"get_devices", "claim_key", "send"};
constexpr const char* GROUP = "g_benchgroup";

proto::payload::Text text(std::string id, std::string to) {
  proto::payload::Text t;
  t.id = std::move(id);
  t.to = std::move(to);
  t.body = "Yarın saat onda buluşalım mı? Kahveler benden.";
  t.ts = 1'700'000'000'000;
  return t;
}

// One sending account online at a server that lists the peer and the members.
class Setup {
 public:
  Setup() {
    server_.start();
    for (int u = 0; u <= MEMBERS; ++u) {
      auto account = e2ee::Account::create();
      users_.push_back(testing::register_device(server_, account).user_id);
    }
    sender_.emplace(server_);
    // Sessions with everyone, before anything is measured.
    for (const auto& user : users_) encrypt(user, text("warm", user));
  }
  ~Setup() {
    answering_.reset();
    unanswered_.reset();
    sender_.reset();
    server_.stop();
  }

  // Two peers online on pools of their own: one whose receipts come back, one
  // whose sends the server reads and never answers. Made at the first call.
  bench::OnlineSender& answering() {
    make_receipt_peers();
    return *answering_;
  }
  bench::OnlineSender& unanswered() {
    make_receipt_peers();
    return *unanswered_;
  }
  testserver::TestServer& server() { return server_; }
  bench::OnlineSender& sender() { return *sender_; }

  const std::string& peer() const { return users_.front(); }
  std::vector<std::string> members() const { return {users_.begin() + 1, users_.end()}; }
  std::string own_id() {
    const auto me = current_me(sender_->client());
    return me ? me->user_id : std::string();
  }
  std::size_t requests() const {
    std::size_t n = 0;
    for (const char* op : COUNTED_REQUESTS) n += server_.received(op);
    return n;
  }

  // Stored "sending" messages with their rows, in one transaction.
  void queue(const std::vector<std::pair<std::string, store::OutboxItem>>& rows) {
    auto& st = *sender_->client().store;
    if (!store::sqlite::run(st.lock().conn(), "BEGIN")) throw std::runtime_error("BEGIN");
    for (const auto& [id, item] : rows) {
      store::ChatMessage m;
      m.id = id;
      m.conv = item.peer;
      m.from_me = true;
      m.body = "x";
      m.ts = 1'700'000'000'000;
      m.status = "sending";
      if (!store::insert_message(st, m) || !store::outbox_insert(st, id, item)) throw std::runtime_error("queue");
    }
    if (!store::sqlite::run(st.lock().conn(), "COMMIT")) throw std::runtime_error("COMMIT");
  }
  void flush() { sender_->run(sender_->client().hooks->flush_outbox(sender_->client())); }
  bool outbox_empty() {
    auto rows = store::outbox_load(*sender_->client().store);
    return rows && rows->items.empty();
  }

  // The flush's own sends without the outbox: a text copies to the own devices too.
  void encrypt(const std::string& user, const proto::Payload& payload, bool include_own = true) {
    sender_->encrypt(user, payload, EncryptOptions{.include_own = include_own});
  }
  void send_own(const proto::Payload& payload) {
    auto sent = sender_->run(send_to_own_device(*sender_->account().devices, payload, false));
    if (!sent) throw std::runtime_error("send_to_own_device: " + sent.error().text());
  }

 private:
  void make_receipt_peers() {
    if (answering_) return;
    answering_.emplace(server_);
    unanswered_.emplace(server_);
    server_.set_request_fault("send", testserver::RequestFault::silent, unanswered_->me().device_id);
  }

  testserver::TestServer server_;
  std::vector<std::string> users_;
  std::optional<bench::OnlineSender> sender_;
  std::optional<bench::OnlineSender> answering_;
  std::optional<bench::OnlineSender> unanswered_;
};

Setup& setup() {
  static Setup s;
  return s;
}

// Per iteration: queue (untimed), the flush (the iteration's time), then the
// baseline; reported over all iterations as rates, request counts and ratios.
template <class Queue, class Baseline>
void flush_against_baseline(benchmark::State& state, double messages_per_iteration, Queue queue, Baseline baseline) {
  auto& s = setup();
  std::chrono::duration<double> flush_time{0}, baseline_time{0};
  std::size_t flush_requests = 0, baseline_requests = 0;
  const auto measure = [&](auto&& work, std::chrono::duration<double>& time, std::size_t& requests) {
    const std::size_t before = s.requests();
    const auto start = Clock::now();
    work();
    const std::chrono::duration<double> took = Clock::now() - start;
    time += took;
    requests += s.requests() - before;
    return took.count();
  };
  for (auto _ : state) {
    auto rows = queue(s);
    s.queue(rows);
    state.SetIterationTime(measure([&] { s.flush(); }, flush_time, flush_requests));
    if (!s.outbox_empty()) state.SkipWithError("rows left after the flush");
    measure([&] { baseline(s, rows); }, baseline_time, baseline_requests);
  }
  const double messages = messages_per_iteration * static_cast<double>(state.iterations());
  const double rate = messages / flush_time.count(), base_rate = messages / baseline_time.count();
  const double per = static_cast<double>(flush_requests) / messages;
  const double base_per = static_cast<double>(baseline_requests) / messages;
  state.counters["msgs/s"] = rate;
  state.counters["baseline msgs/s"] = base_rate;
  state.counters["msgs/s ratio"] = rate / base_rate;
  state.counters["req/msg"] = per;
  state.counters["baseline req/msg"] = base_per;
  state.counters["req/msg ratio"] = per / base_per;
}

using Rows = std::vector<std::pair<std::string, store::OutboxItem>>;
int next_batch = 0;

void BM_FlushOneToOneTexts(benchmark::State& state) {
  flush_against_baseline(
      state, TEXTS,
      [](Setup& s) {
        const std::string batch = "b" + std::to_string(next_batch++) + "-";
        Rows rows;
        for (int i = 0; i < TEXTS; ++i) {
          const std::string id = batch + std::to_string(i);
          rows.emplace_back(id, store::OutboxItem{s.peer(), text(id, s.peer()), id, std::nullopt});
        }
        return rows;
      },
      [](Setup& s, const Rows& rows) {
        for (const auto& row : rows) s.encrypt(s.peer(), row.second.payload);
      });
}

// Member sends: one per member, the own devices' copy last.
void BM_FlushGroupText(benchmark::State& state) {
  flush_against_baseline(
      state, MEMBERS,
      [](Setup& s) {
        const std::string id = "g" + std::to_string(next_batch++);
        std::vector<std::string> recipients = s.members();
        recipients.push_back(s.own_id());
        return Rows{{id, store::OutboxItem{GROUP, text(id, GROUP), id, recipients}}};
      },
      [](Setup& s, const Rows& rows) {
        const auto& payload = rows.front().second.payload;
        for (const auto& member : s.members()) s.encrypt(member, payload, false);
        s.send_own(payload);
      });
}

// Waits until `done` holds, at most a minute.
template <class Done>
bool wait_for(Done done) {
  const auto deadline = Clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// One round of one side: DRAINED_TEXTS queued (untimed), the flush (timed),
// then, untimed, until the peer has taken every envelope and, where receipts
// come back, the last text is delivered, so that no round's work spills over.
bool drain_round(Setup& s, bench::Interleaved& rounds, const std::string& side, bench::OnlineSender& to,
                 bool receipts) {
  const auto peer = to.me();
  const std::string batch = "d" + std::to_string(next_batch++) + "-";
  Rows rows;
  for (int i = 0; i < DRAINED_TEXTS; ++i) {
    const std::string id = batch + std::to_string(i);
    rows.emplace_back(id, store::OutboxItem{peer.user_id, text(id, peer.user_id), id, std::nullopt});
  }
  s.queue(rows);
  rounds.time(side, [&] { s.flush(); });
  if (!s.outbox_empty()) return false;
  if (!wait_for([&] { return s.server().stored_envelopes(peer.device_id).empty(); })) return false;
  if (!receipts) return true;
  const std::string last = rows.back().first;
  return wait_for([&] {
    auto m = store::load_message(*s.sender().client().store, last);
    return m && *m && (*m)->status == "delivered";
  });
}

void BM_DrainWithReceiptsComingBack(benchmark::State& state) {
  auto& s = setup();
  // Sessions both ways, and the peers' receipts under way once, before anything is measured.
  bench::Interleaved warm;
  if (!drain_round(s, warm, "warm", s.answering(), true) || !drain_round(s, warm, "warm", s.unanswered(), false)) {
    state.SkipWithError("warming up");
    return;
  }
  bench::Interleaved rounds;
  for (auto _ : state) {
    for (int round = 0; round < DRAIN_ROUNDS; ++round) {
      if (!drain_round(s, rounds, "receipts", s.answering(), true) ||
          !drain_round(s, rounds, "none", s.unanswered(), false)) {
        state.SkipWithError("a drain did not settle");
        return;
      }
    }
  }
  rounds.report_medians(state);
  rounds.report_ratio(state, "none", "receipts");
  state.counters["receipts_msgs/s"] = DRAINED_TEXTS / (rounds.median_ms("receipts") / 1000);
  state.counters["none_msgs/s"] = DRAINED_TEXTS / (rounds.median_ms("none") / 1000);
}

BENCHMARK(BM_FlushOneToOneTexts)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlushGroupText)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrainWithReceiptsComingBack)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumbrio::client
