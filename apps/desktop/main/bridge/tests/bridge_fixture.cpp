/*
 * Sends commands through a real dispatcher and records the answers and events that a page would
 * get. invoke gives a call its number and ties that number to the resolver, so the page logs the
 * answer under it and answer_of can find it whatever order answers come in. start builds the
 * dispatcher and so comes before invoke; activate chooses the account a managed dispatcher finds.
 */
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"

namespace lumbrio::bridge::testing {

void RecordingPage::answer(std::uint64_t call, Answer answer) {
  // Raw bytes are copied into a string, so tests compare both kinds of answer as text.
  std::string text = answer.kind() == Answer::Kind::bytes ? std::string(answer.bytes().view()) : answer.text();
  answers.add(Answered{call, answer.kind(), std::move(text)});
}

void RecordingPage::event(std::string_view name, std::optional<std::string_view> payload) {
  events.add(client::testing::Event{std::string(name),
                                    payload ? std::optional<std::string>(std::string(*payload)) : std::nullopt});
}

EventDelivery RecordingPage::events_to_me() {
  // The callback shares ownership of the page, so a late event still has somewhere to go. The page
  // must itself be held by a shared_ptr.
  return [self = shared_from_this()](std::string_view name, std::optional<std::string_view> payload) {
    self->event(name, payload);
  };
}

Resolver::Deliver RecordingPage::answers_to_me(std::uint64_t call) {
  return [self = shared_from_this(), call](Answer a) { self->answer(call, std::move(a)); };
}

Result<accounts::AccountPtr> FakeAccounts::active() {
  std::lock_guard lock(mutex_);
  return active_;
}

void FakeAccounts::set(accounts::AccountPtr account) {
  std::lock_guard lock(mutex_);
  active_ = std::move(account);
}

BridgeTest::~BridgeTest() {
  // Commands still under way refer to the dispatcher: stop them first.
  for (auto& r : runtimes_) r->stop();
}

void BridgeTest::start(std::span<const Command> table, bool managed, Services services) {
  services.handed = handed_;
  dispatcher_ =
      std::make_unique<Dispatcher>(table, runtime().tasks.get_executor(), runtime().blocking, std::move(services));
  if (managed) dispatcher_->manage(accounts_);
}

void BridgeTest::activate(const std::shared_ptr<client::Client>& client) {
  // Qualified because this fixture's own accounts_ hides the base's list of the same name.
  for (const auto& a : ClientTest::accounts_)
    if (a->client == client) return accounts_->set(a);
  throw std::logic_error("no account holds this client");
}

std::uint64_t BridgeTest::invoke(std::string name, Payload payload, Headers headers) {
  const std::uint64_t call = next_call_++;
  dispatcher_->dispatch(Invoke{.name = std::move(name),
                               .payload = std::move(payload),
                               .headers = std::move(headers),
                               .caller = link_->label(),
                               .resolver = link_->resolver(page_->answers_to_me(call))});
  return call;
}

Answered BridgeTest::answer_of(std::uint64_t call) {
  const bool came = page_->answers.wait_count([&](const Answered& a) { return a.call == call; });
  EXPECT_TRUE(came) << "no answer to call " << call;
  for (auto& a : page_->answers.entries())
    if (a.call == call) return a;
  // The failed wait has been reported without ending the test, so the caller gets a stand-by error
  // that matches no real answer.
  return Answered{call, Answer::Kind::error, "<none>"};
}

}  // namespace lumbrio::bridge::testing
