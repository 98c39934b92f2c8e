// The shared fixture of the bridge tests: a page attached to a hub that
// records what it gets, an accounts state the test sets, and a dispatcher over
// a table of the test's choosing, on the client tests' runtime.
#pragma once

#include "tests/support/client_fixture.h"
#include "apps/desktop/main/bridge/dispatcher.h"
#include "apps/desktop/main/bridge/event_hub.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace lumbrio::bridge::testing {

struct Answered {
  std::uint64_t call;
  Answer::Kind kind;
  std::string text;  // JSON or error text; the bytes as text for a raw answer
};

class RecordingPage final : public std::enable_shared_from_this<RecordingPage> {
 public:
  void answer(std::uint64_t call, Answer answer);
  void event(std::string_view name, std::optional<std::string_view> payload);
  EventDelivery events_to_me();
  Resolver::Deliver answers_to_me(std::uint64_t call);

  client::testing::Notebook<Answered> answers;
  client::testing::Notebook<client::testing::Event> events;
};

class FakeAccounts final : public AccountState {
 public:
  Result<accounts::AccountPtr> active() override;
  const AccountList* list() const noexcept override { return list_ ? &*list_ : nullptr; }
  void set(accounts::AccountPtr account);
  // The accounts the account-list commands see; before the first call only.
  void set_list(AccountList list) { list_.emplace(std::move(list)); }

 private:
  std::mutex mutex_;
  accounts::AccountPtr active_;
  std::optional<AccountList> list_;
};

class BridgeTest : public client::testing::ClientTest {
 public:
  ~BridgeTest() override;

  // A dispatcher over `table`; with `managed`, an accounts state is set up.
  // The services' handed paths are the fixture's own.
  void start(std::span<const Command> table, bool managed = true, Services services = {});
  // As if the user had chosen `path` in a dialog: readable and writable.
  std::string hand(const std::filesystem::path& path) {
    handed_->hand({path.string()}, PathUse::read);
    handed_->hand({path.string()}, PathUse::write);
    return path.string();
  }

  // The account this fixture opened around `client`, made the active one.
  void activate(const std::shared_ptr<client::Client>& client);

  std::uint64_t invoke(std::string name, Payload payload = JsonPayload{}, Headers headers = {});
  std::uint64_t invoke_json(std::string name, std::string json) {
    return invoke(std::move(name), JsonPayload{std::move(json)});
  }
  // Waits for the answer to `call`; fails the test when none comes.
  Answered answer_of(std::uint64_t call);
  // Invokes and waits.
  Answered call(std::string name, std::string json = {}) { return answer_of(invoke_json(std::move(name), json)); }
  // The answer's text; a failure shows as "error: " and its text.
  std::string answer(const std::string& name, const std::string& json = {}) {
    const Answered a = call(name, json);
    return a.kind == Answer::Kind::error ? "error: " + a.text : a.text;
  }

  std::shared_ptr<FakeAccounts> accounts_ = std::make_shared<FakeAccounts>();
  std::shared_ptr<EventHub> hub_ = std::make_shared<EventHub>();
  std::shared_ptr<RecordingPage> page_ = std::make_shared<RecordingPage>();
  std::shared_ptr<PageLink> link_ = hub_->attach("main", page_->events_to_me());
  std::shared_ptr<HandedPaths> handed_ = std::make_shared<HandedPaths>();
  std::unique_ptr<Dispatcher> dispatcher_;
  std::uint64_t next_call_ = 1;
};

}  // namespace lumbrio::bridge::testing
