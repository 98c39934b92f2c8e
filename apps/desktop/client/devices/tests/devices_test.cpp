// Device lists, encryption for every device of a user, session repair and
// safety numbers, between clients of the loopback server over real sockets.
#include "tests/support/client_fixture.h"

#include "apps/desktop/client/devices/device_lists.h"
#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/devices/safety_number.h"
#include "apps/desktop/client/devices/session_repair.h"
#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/typed_record.h"
#include "e2ee/account.h"

namespace lumbrio::client::testing {
namespace {

namespace asio = boost::asio;
using proto::DeviceKeys;

// One decrypted envelope as the tests see it. The plaintext is the payload's JSON, which is why
// the checks search for quoted strings in it.
struct Delivery {
  std::string from_user;
  std::string from_device;
  std::string plaintext;
};

class ContactHooks final : public ClientHooks {
 public:
  void emit_contact(Client&, const store::Contact& contact) override { emitted.add(contact); }
  Notebook<store::Contact> emitted;
};

// One running device of a test user, and what it decrypted.
struct Device {
  Me me;
  std::shared_ptr<Client> client;
  // Shared with the decrypting handler, whose lambda holds its own reference and adds to the inbox
  // while the client runs.
  std::shared_ptr<Notebook<Delivery>> inbox = std::make_shared<Notebook<Delivery>>();
  std::shared_ptr<ContactHooks> hooks = std::make_shared<ContactHooks>();
  const std::string& user() const { return me.user_id; }
  const std::string& id() const { return me.device_id; }
};

// The id follows from the body: "hello" gets the id "m-hello". `to` is the same in all of them,
// since the recipient is the user passed to encrypt_for_devices.
proto::Payload text(const std::string& body) {
  proto::payload::Text t;
  t.id = "m-" + body;
  t.to = "c";
  t.body = body;
  return t;
}

// Keeps the order of the list, so comparing the result with a vector checks the order of the
// devices as well as their ids.
std::vector<std::string> ids(const std::vector<DeviceKeys>& devices) {
  std::vector<std::string> out;
  for (const auto& d : devices) out.push_back(d.device_id);
  return out;
}

class DevicesTest : public ClientTest {
 protected:
  DevicesTest() {
    // The repair throttle is driven by the test clock; no session may time out meanwhile.
    timings_.idle = std::chrono::hours(24);
    timings_.ping_interval = std::chrono::hours(24);
    server_.start();
  }

  // A new device, online; with `user` it is one more device of that user.
  Device& device(const std::string& profile, const std::string& user = {}) {
    // Applies to the next registration, so it has to come before register_at; otherwise the device
    // would become a new user's first one.
    if (!user.empty()) server_.join_next_registration(user);
    auto d = std::make_unique<Device>();
    d->me = register_at(server_, profile);
    // The handler factory, the hooks and the events are fixture members that `open` works from.
    // They are replaced before each `open`, so this client reports to its own Device and not to
    // the one created before it.
    make_handler_ = decrypting_into(
        [inbox = d->inbox](const proto::InEnvelope& e, SecretBytes plaintext) {
          // The text is copied into a string because the SecretBytes parameter ends with this
          // call.
          inbox->add({e.from_user, e.from_device, std::string(plaintext.view())});
        });
    hooks_ = d->hooks;
    // A fresh recorder for each device: in a shared one, the ONLINE of an earlier device would
    // satisfy the wait below before this client has connected.
    events_ = std::make_shared<RecordingEvents>();
    d->client = open(profile);
    EXPECT_TRUE(wait_conn(*events_, conn_status::ONLINE));
    devices_.push_back(std::move(d));
    return *devices_.back();
  }

  // `run` gives back the finished result, so the local payload outlives the coroutine that refers
  // to it. The `online` count in the answer tells how many devices were reached directly.
  Result<proto::response::Sent> send(Device& from, const std::string& to, const std::string& body,
                                     EncryptOptions options = {}) {
    const proto::Payload payload = text(body);
    return run(*from.client, encrypt_for_devices(devices(*from.client), to, payload, std::move(options)));
  }
  // Goes to fetch_devices itself and not through a send, which may reuse a held list. The tests
  // rely on this: a fetch right after set_listed_keys already sees the new keys.
  Result<std::vector<DeviceKeys>> fetch(Device& on, const std::string& user) {
    return run(*on.client, fetch_devices(devices(*on.client), user));
  }
  // Waits until `to` has decrypted the text from `from`.
  bool got(const Device& to, const Device& from, const std::string& body) {
    // The closing quote makes the match exact, so waiting for "from a" is not met by "from a1".
    // Bodies must not contain characters that JSON escapes.
    const std::string wanted = "\"body\":\"" + body + "\"";
    return to.inbox->wait_count([&](const Delivery& d) {
      return d.from_user == from.user() && d.from_device == from.id() && d.plaintext.find(wanted) != std::string::npos;
    });
  }
  // Looks at what has arrived so far, without waiting and whoever sent it. A false result means
  // something only once a later message has been seen to arrive. The message id does not match by
  // accident: in "m-first" the quote stands before the m.
  bool holds(const Device& d, const std::string& body) const {
    const auto all = d.inbox->entries();
    return std::any_of(all.begin(), all.end(),
                       [&](const Delivery& x) { return x.plaintext.find("\"" + body + "\"") != std::string::npos; });
  }
  // A copy for `to` that no session of it can open.
  void send_garbage(Device& from, const Device& to) {
    proto::Request garbage = proto::request::Send{
        to.user(), {proto::OutEnvelope{to.id(), proto::Ciphertext{proto::Ciphertext::NORMAL, "AAAAAAAAAAAA"}}}, false};
    // The request itself succeeds, since the failure comes when the receiving client tries to
    // decrypt. A failed ASSERT here leaves this helper but not the test that called it.
    ASSERT_TRUE(run(*from.client, request(*from.client, std::move(garbage))));
  }
  // Counts over the log lines of all clients in the test at this moment. Where a line may still be
  // on its way, use logs_.wait_for instead.
  std::size_t log_count(std::string_view text) const {
    const auto lines = logs_.lines();
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; }));
  }
  // Reads the store of the running client, so it shows what was saved and not what a fetch
  // returned. The result can be an error or an empty optional; either one fails the test and
  // yields a blank contact instead of dereferencing nothing.
  store::Contact stored_contact(Device& on, const std::string& id) {
    auto loaded = store::load_contact(*on.client->store, id);
    EXPECT_TRUE(loaded && *loaded);
    return loaded && *loaded ? **loaded : store::Contact{};
  }

  testserver::TestServer server_;
  // Held by pointer so that the references returned by `device` stay valid when the vector grows.
  std::vector<std::unique_ptr<Device>> devices_;
};

TEST_F(DevicesTest, PayloadsReachEveryDeviceBothWaysWithOwnDeviceCopies) {
  Device& a1 = device("a1");
  Device& a2 = device("a2", a1.user());
  Device& b = device("b");

  auto sent = send(a1, b.user(), "from a1", {.include_own = true});
  ASSERT_TRUE(sent) << sent.error().text();
  // The two are b and a2; the sending device a1 is left out of its own user's copies.
  EXPECT_EQ(sent->online, 2u);
  EXPECT_TRUE(got(b, a1, "from a1"));
  EXPECT_TRUE(got(a2, a1, "from a1"));

  // b is the single device of its user, so include_own adds no copy here and the message goes to
  // a1 and a2.
  ASSERT_TRUE(send(b, a1.user(), "from b", {.include_own = true}));
  EXPECT_TRUE(got(a1, b, "from b"));
  EXPECT_TRUE(got(a2, b, "from b"));

  ASSERT_TRUE(send(a2, b.user(), "from a2", {.include_own = true}));
  EXPECT_TRUE(got(b, a2, "from a2"));
  EXPECT_TRUE(got(a1, a2, "from a2"));

  const proto::Payload note = text("note to self");
  ASSERT_TRUE(run(*a1.client, send_to_own_device(devices(*a1.client), note, false)));
  EXPECT_TRUE(got(a2, a1, "note to self"));

  // Every pair has a session now: nothing more is claimed, and no device ever
  // got a copy of its own payload or one meant for another user.
  const auto claims = server_.received("claim_key");
  ASSERT_TRUE(send(a1, b.user(), "again", {.include_own = true}));
  EXPECT_TRUE(got(b, a1, "again"));
  EXPECT_TRUE(got(a2, a1, "again"));
  EXPECT_EQ(server_.received("claim_key"), claims);
  EXPECT_FALSE(holds(a1, "from a1"));
  EXPECT_FALSE(holds(a2, "from a2"));
  // b has already decrypted "again", which was sent after the note. A stray copy of the note would
  // therefore have reached it earlier.
  EXPECT_FALSE(holds(b, "note to self"));
  EXPECT_TRUE(server_.protocol_errors().empty());
}

// Sends to a user in quick succession ask for its list once. It is asked
// for again once DEVICE_LIST_HELD has passed (a device added meanwhile is
// reached then), after a failed send and after a reconnect.
TEST_F(DevicesTest, SendsReuseAListFetchedMomentsAgoOnTheSameConnection) {
  Device& a = device("a");
  Device& b1 = device("b1");
  const auto lists = [&] { return server_.received("get_devices"); };
  ASSERT_TRUE(send(a, b1.user(), "first"));
  ASSERT_TRUE(got(b1, a, "first"));  // b1 has fetched a's list to read it
  // Taken only after b1 has read the message, because the counter covers the requests of all
  // clients and b1's own lookup would otherwise fall into the difference.
  const auto fetched = lists();
  ASSERT_TRUE(send(a, b1.user(), "second"));
  ASSERT_TRUE(send(a, b1.user(), "third", {.include_own = true}));
  // "second" needs no list at all. "third" also goes to a's own devices, and their list has not
  // been fetched for a send before, hence exactly one more request.
  EXPECT_EQ(lists(), fetched + 1) << "only the own list, new to this send";

  Device& b2 = device("b2", b1.user());
  auto held = send(a, b1.user(), "held");
  ASSERT_TRUE(held);
  EXPECT_EQ(held->online, 1u) << "the held list does not know b2 yet";
  // Advancing by exactly DEVICE_LIST_HELD is enough, so a list of that age already counts as too
  // old.
  clock_->advance(DEVICE_LIST_HELD);
  auto fresh = send(a, b1.user(), "fresh");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->online, 2u);
  EXPECT_TRUE(got(b2, a, "fresh"));

  // The fault is limited to a's "send" requests. The lists can still be fetched, so the send fails
  // at its last step, and that failure has to discard the held list.
  server_.set_request_fault("send", testserver::RequestFault::empty_res, a.id());
  EXPECT_FALSE(send(a, b1.user(), "refused"));
  server_.set_request_fault("send", testserver::RequestFault::none, a.id());
  // Counted after the refused send, so that only the retry's own lookup shows in the difference.
  auto before = lists();
  ASSERT_TRUE(send(a, b1.user(), "after the failure"));
  EXPECT_EQ(lists(), before + 1);

  server_.drop_connections(a.id());
  // The clock may move only once the client is asleep in its backoff. Advanced earlier, the sleep
  // would start from the new time and never end.
  ASSERT_TRUE(wait_sleeping(*clock_, timings_.backoff_first));
  clock_->advance(timings_.backoff_first);
  ASSERT_TRUE(eventually([&] { return is_online(*a.client); }));
  // Counted once the client is online again, so requests made while reconnecting do not mix with
  // the lookup of the send.
  before = lists();
  ASSERT_TRUE(send(a, b1.user(), "after the reconnect"));
  EXPECT_EQ(lists(), before + 1);
  EXPECT_TRUE(got(b2, a, "after the reconnect"));
}

TEST_F(DevicesTest, WithoutAServableDeviceNothingIsSent) {
  Device& a = device("a");
  // An account that exists only as two registered keys. No client runs for it, so nobody uploads
  // one-time keys and a claim for its device finds none.
  const auto keyless = e2ee::Account::create();
  const auto stranger = server_.register_device(keyless.identity_key(), keyless.signing_key()).user_id;
  const auto sends = server_.received("send");

  const proto::Payload note = text("note");
  // Having no other own device is a success here, while encrypt_for_devices reports the same
  // situation as an error in the loop below.
  EXPECT_TRUE(run(*a.client, send_to_own_device(devices(*a.client), note, false)));  // no other own device
  // Two ways to end up without a recipient: for a's own user the sending device is skipped and
  // nothing remains, and for the stranger the one device is tried and fails for lack of a session.
  for (const auto& to : {a.user(), stranger}) {
    SCOPED_TRACE(to == stranger ? "the only device has no key to claim" : "the only own device is this one");
    auto sent = send(a, to, "nobody");
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().text(), NO_REACHABLE_DEVICE_TEXT);
  }
  EXPECT_TRUE(logs_.wait_for(" cihazına şifrelenemedi: " + e2ee::E2eeError::no_session().display()));
  // None of the three calls may produce a request; an empty "send" would show up in this count.
  EXPECT_EQ(server_.received("send"), sends);
}

TEST_F(DevicesTest, ChangedOrNewDeviceKeysFlagTheContactAndAChangedDeviceIsLeftOut) {
  Device& a1 = device("a1");
  Device& a2 = device("a2", a1.user());
  Device& b = device("b");
  store::Contact contact;
  contact.user_id = a1.user();
  contact.verified = true;
  // Saved without devices but as verified, so that a wrongly changed flag would be visible after
  // the first fetch.
  ASSERT_TRUE(store::save_contact(*b.client->store, contact));

  // The first list fills the empty record and leaves the flags alone.
  auto first = fetch(b, a1.user());
  ASSERT_TRUE(first);
  EXPECT_EQ(ids(*first), (std::vector{a1.id(), a2.id()}));
  contact = stored_contact(b, a1.user());
  EXPECT_EQ(ids(contact.devices), (std::vector{a1.id(), a2.id()}));
  EXPECT_TRUE(contact.verified);
  EXPECT_FALSE(contact.keys_changed);

  const auto other = e2ee::Account::create();
  // The device keeps its id and is now listed with the keys of another account, which is what a
  // changed key looks like to b.
  server_.set_listed_keys(a2.id(), other.identity_key(), other.signing_key());
  auto changed = fetch(b, a1.user());
  ASSERT_TRUE(changed);
  EXPECT_EQ(ids(*changed), (std::vector{a1.id()}));
  contact = stored_contact(b, a1.user());
  // The changed device leaves the stored record too, not just the returned list.
  EXPECT_EQ(ids(contact.devices), (std::vector{a1.id()}));
  EXPECT_FALSE(contact.verified);
  EXPECT_TRUE(contact.keys_changed);
  // The interface must hear of the change as well, so the contact is also expected through the
  // hook, not only in the store.
  EXPECT_TRUE(b.hooks->emitted.wait_count([&](const store::Contact& c) { return c.keys_changed; }));
  EXPECT_TRUE(logs_.wait_for(a1.user() + ": cihaz anahtarı değişmiş, eski anahtar korunuyor"));

  // The changed device gets nothing; the other one is still served.
  auto sent = send(b, a1.user(), "only a1");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->online, 1u);
  EXPECT_TRUE(got(a1, b, "only a1"));

  // Accepting the keys again, then a new device: flagged once more.
  contact.verified = true;
  contact.keys_changed = false;
  // Clears both flags while the record still names a1. The record is therefore not empty when a3
  // appears, and a3 counts as new; against an empty record, as in the first fetch, it would have
  // been taken in without a flag.
  ASSERT_TRUE(store::save_contact(*b.client->store, contact));
  Device& a3 = device("a3", a1.user());
  ASSERT_TRUE(fetch(b, a1.user()));
  contact = stored_contact(b, a1.user());
  // a2 is still listed with the other keys and stays out, although the saved record no longer
  // names it. The refusal thus does not depend on the contact's device list.
  EXPECT_EQ(ids(contact.devices), (std::vector{a1.id(), a3.id()}));
  EXPECT_FALSE(contact.verified);
  EXPECT_TRUE(contact.keys_changed);
}

TEST_F(DevicesTest, KeysAreComparedInOneSpelling) {
  Device& a = device("a");
  Device& b = device("b");
  Device& c = device("c");
  // The first fetch is what pins a's keys on c. Without it there would be nothing to compare the
  // padded spelling with.
  ASSERT_TRUE(fetch(c, a.user()));
  const auto a_keys = *server_.device(a.id());

  // The same keys with padding: no change.
  server_.set_listed_keys(a.id(), a_keys.identity_key + "=", a_keys.signing_key + "=");
  auto padded = fetch(c, a.user());
  ASSERT_TRUE(padded);
  EXPECT_EQ(ids(*padded), (std::vector{a.id()}));
  EXPECT_EQ(log_count(a.user() + ": cihaz anahtarı değişmiş"), 0u);

  // a's identity key, padded, under b's device: still a's key, refused.
  server_.set_listed_keys(b.id(), a_keys.identity_key + "=", a_keys.signing_key);
  auto passed_off = fetch(c, b.user());
  ASSERT_TRUE(passed_off);
  // A refused device is not an error: the fetch succeeds with an empty list.
  EXPECT_TRUE(passed_off->empty());
  EXPECT_TRUE(logs_.wait_for(b.user() + ": cihaz anahtarı değişmiş, eski anahtar korunuyor"));
}

TEST_F(DevicesTest, TheServerCannotListThisDeviceWithOtherKeys) {
  Device& a = device("a");
  // Copied before the listing changes, since it holds the keys that the client must go on using
  // for itself.
  const auto registered = *server_.device(a.id());
  const auto other = e2ee::Account::create();
  server_.set_listed_keys(a.id(), other.identity_key(), other.signing_key());

  auto own = fetch(a, a.user());
  ASSERT_TRUE(own);
  const std::vector<DeviceKeys> local{{a.id(), registered.identity_key, registered.signing_key}};
  // The own device is not dropped like a peer's changed device. It stays in the list, with the
  // keys the client holds locally.
  EXPECT_EQ(*own, local);
  EXPECT_TRUE(logs_.wait_for(a.id() + ": sunucu bu cihazı başka anahtarlarla listeliyor"));
  auto stored = store::kv_get_bytes(*a.client->store, store::kv_keys::OWN_DEVICES);
  ASSERT_TRUE(stored && *stored);
  // The corrected list is also the one written to the store, so the server's version does not come
  // back from there.
  EXPECT_EQ(proto::read_device_list(store::as_text((*stored)->span())).value(), local);
}

TEST_F(DevicesTest, AnIdentityKeyPinnedForOneUserIsRefusedUnderAnother) {
  Device& a = device("a");
  Device& b = device("b");
  Device& c = device("c");
  // Pins the identity key for a's user on c; the refusal below depends on this earlier sighting.
  ASSERT_TRUE(fetch(c, a.user()));
  const auto a_keys = *server_.device(a.id());
  // The server now passes a's keys off as b's device.
  server_.set_listed_keys(b.id(), a_keys.identity_key, a_keys.signing_key);
  auto listed = fetch(c, b.user());
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
  EXPECT_TRUE(logs_.wait_for(b.user() + ": cihaz anahtarı değişmiş, eski anahtar korunuyor"));
  // a is still served under its own user.
  auto sent = send(c, a.user(), "to a");
  ASSERT_TRUE(sent);
  EXPECT_TRUE(got(a, c, "to a"));
}

TEST_F(DevicesTest, ABadOneTimeKeySignatureSkipsOnlyThatDevice) {
  Device& a = device("a");
  Device& b1 = device("b1");
  Device& b2 = device("b2", b1.user());
  // Spoils a single claim, so the following one for b2 gets a valid signature again.
  server_.bad_signature_on_next_claim(b2.id());

  auto sent = send(a, b1.user(), "first");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->online, 1u);
  EXPECT_TRUE(got(b1, a, "first"));
  EXPECT_TRUE(logs_.wait_for(b2.id() + " cihazına şifrelenemedi: imza doğrulanamadı"));

  // The next key verifies and the device is served.
  ASSERT_TRUE(send(a, b1.user(), "second"));
  EXPECT_TRUE(got(b2, a, "second"));
  // The message b2 missed is not sent again later. "second" has arrived, so an earlier copy of
  // "first" would be here by now.
  EXPECT_FALSE(holds(b2, "first"));
}

TEST_F(DevicesTest, AForcedRepairRebuildsTheSessionAtMostOnceInTwoMinutes) {
  Device& a = device("a");
  Device& b = device("b");
  ASSERT_TRUE(send(a, b.user(), "hello"));
  ASSERT_TRUE(got(b, a, "hello"));
  const auto claims = server_.received("claim_key");

  // The whole plaintext is compared, so a reset carries nothing besides its kind.
  const auto is_reset = [&](const Delivery& d) {
    return d.from_device == b.id() && d.plaintext == R"({"k":"session_reset"})";
  };
  // a sends and b fails to decrypt, so b is the one repairing and the log lines name a's device.
  send_garbage(a, b);
  ASSERT_TRUE(logs_.wait_for(a.id() + ": oturum onarımı gönderildi"));
  EXPECT_TRUE(a.inbox->wait_count(is_reset));
  // The forced new session costs one key of a's, although b already had a session with a.
  EXPECT_EQ(server_.received("claim_key"), claims + 1);

  // Both ways work on the rebuilt pair.
  ASSERT_TRUE(send(b, a.user(), "after repair"));
  EXPECT_TRUE(got(a, b, "after repair"));
  ASSERT_TRUE(send(a, b.user(), "answer"));
  EXPECT_TRUE(got(b, a, "answer"));

  // Within two minutes another failure is only logged. A send of b waits for
  // any repair started before it, so the count is settled afterwards.
  clock_->advance(std::chrono::milliseconds(REPAIR_INTERVAL_MS - 1));
  // The test clock has not moved since the repair except by this step, so 119,999 ms have passed,
  // one short of the interval.
  send_garbage(a, b);
  ASSERT_TRUE(logs_.wait_for(": mesaj çözülemedi (", 2));
  ASSERT_TRUE(send(b, a.user(), "settle"));
  EXPECT_EQ(log_count(": oturum onarımı gönderildi"), 1u);
  EXPECT_EQ(server_.received("claim_key"), claims + 1);

  // Now exactly 120,000 ms have passed, which is no longer less than the interval, so a repair may
  // start.
  clock_->advance(std::chrono::milliseconds(1));
  send_garbage(a, b);
  EXPECT_TRUE(logs_.wait_for(a.id() + ": oturum onarımı gönderildi", 2));
  EXPECT_TRUE(a.inbox->wait_count(is_reset, 2));
}

TEST_F(DevicesTest, ARepairThatFailedLetsTheNextFailureRepairAtOnce) {
  Device& a = device("a");
  Device& b = device("b");
  ASSERT_TRUE(send(a, b.user(), "hello"));
  ASSERT_TRUE(got(b, a, "hello"));

  // Set without a device id, unlike the "send" fault used elsewhere, and in place before the
  // failure that triggers the repair.
  server_.set_request_fault("claim_key", testserver::RequestFault::empty_res);
  send_garbage(a, b);
  ASSERT_TRUE(logs_.wait_for(a.id() + ": oturum onarımı için anahtar alınamadı"));
  // The reset is meant for a single device. When its key cannot be claimed no recipient remains,
  // so the send ends with the same error as a user without reachable devices.
  ASSERT_TRUE(logs_.wait_for(a.id() + ": oturum onarımı gönderilemedi: " + std::string(NO_REACHABLE_DEVICE_TEXT)));

  server_.set_request_fault("claim_key", testserver::RequestFault::none);
  send_garbage(a, b);
  // The clock has stood still since the first failure, so this repair can start only because the
  // failed one took its time out of the throttle.
  EXPECT_TRUE(logs_.wait_for(a.id() + ": oturum onarımı gönderildi"));
}

TEST_F(DevicesTest, BothSidesComputeTheSameSafetyNumber) {
  Device& a1 = device("a1");
  // A second device makes a's fingerprint cover two signing keys, so both sides have to join the
  // same list.
  device("a2", a1.user());
  Device& b = device("b");

  auto on_a = run(*a1.client, safety_number(devices(*a1.client), b.user()));
  auto on_b = run(*b.client, safety_number(devices(*b.client), a1.user()));
  ASSERT_TRUE(on_a && on_b);
  EXPECT_EQ(*on_a, *on_b);
  // Twelve groups of five digits are 60 characters, and the 11 separators between them make 71.
  EXPECT_EQ(on_a->size(), 71u);

  // With oneself both halves are the own fingerprint.
  auto with_self = run(*b.client, safety_number(devices(*b.client), b.user()));
  ASSERT_TRUE(with_self);
  // Each half has six groups: 30 digits and 5 separators, 35 characters. The separator between the
  // halves stands at index 35, so the second half begins at 36.
  EXPECT_EQ(with_self->substr(0, 35), with_self->substr(36));
}

}  // namespace
}  // namespace lumbrio::client::testing
