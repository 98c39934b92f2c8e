// Profiles end to end through the loopback server: what each peer receives,
// when, and filtered by which rule; the own photo's refresh; contact photos.
#include "apps/desktop/client/people/contact_avatar.h"
#include "apps/desktop/client/people/own_avatar.h"
#include "apps/desktop/client/people/people_log.h"
#include "apps/desktop/client/people/profiles.h"
#include "apps/desktop/client/people/stored_avatar.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/media/tests/test_images.h"
#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/store/private_files.h"
#include "proto/payload.h"

#include <filesystem>
#include <fstream>

namespace lumbrio::client::testing {
namespace {

using proto::payload::Profile;
using Bytes = std::vector<std::uint8_t>;

// Taken from the product's own constant, so the boundary tests follow it: a photo exactly this old
// is still fresh, and one millisecond more makes it stale.
constexpr std::int64_t TWENTY_DAYS = people::AVATAR_REUPLOAD_AGE_MS;
const std::string TOKEN(32, '7');

// One online account per user; each records the profiles it decrypts.
struct Peer {
  // What register_at returned for this user; `user_id` is the address other peers push to.
  Me me;
  std::shared_ptr<Client> client;
  std::shared_ptr<RecordingEvents> events;
  // Shared with the decrypting callback, which captures this pointer instead of the Peer, so the
  // notebook stays valid for as long as either of them holds it.
  std::shared_ptr<Notebook<Profile>> profiles = std::make_shared<Notebook<Profile>>();
  const std::string& user() const { return me.user_id; }
  store::Store& store() const { return *client->store; }
};

// Runs several real clients against one server on a shared test clock. A test prepares the store
// by hand with edit, set_text and set_settings, calls push, then checks three places: the profile
// the other side decrypted (nth), the flags left in the sender's record (record) and the number of
// requests the server saw (sends).
class ProfilesTest : public ClientTest {
 protected:
  ProfilesTest() {
    // A year is far longer than a test runs, so neither interval elapses by itself. Both are set
    // before peer() opens the first client.
    timings_.idle = std::chrono::hours(24 * 365);
    timings_.ping_interval = std::chrono::hours(24 * 365);
    server_.start();
  }

  // Registers a user, opens its client and returns once it is online. `make_handler_` and
  // `events_` belong to the fixture and are replaced on each call, so they must be set before
  // open() and afterwards describe the last peer; use the Peer's own fields instead.
  Peer& peer(const std::string& profile) {
    auto p = std::make_unique<Peer>();
    p->me = register_at(server_, profile);
    // Payloads that do not parse or are not profiles are dropped here, so nth() counts profiles
    // alone.
    make_handler_ = decrypting_into([profiles = p->profiles](const proto::InEnvelope&, SecretBytes plaintext) {
      auto payload = proto::json::from_json<proto::Payload>(plaintext.view());
      if (payload && std::holds_alternative<Profile>(*payload)) profiles->add(std::get<Profile>(*payload));
    });
    events_ = p->events = std::make_shared<RecordingEvents>();
    p->client = open(profile);
    EXPECT_TRUE(wait_conn(*events_, conn_status::ONLINE));
    peers_.push_back(std::move(p));
    // The vector holds pointers, so references returned earlier stay valid when later peers make
    // it grow.
    return *peers_.back();
  }

  people::People& people(const Peer& p) { return *account(*p.client).people; }
  // Waits for the push to finish. Success does not mean that something went out, since a push with
  // nothing to do succeeds too; that is why the tests also count sends().
  Result<> push(const Peer& from, const std::string& to) {
    return run(*from.client, people::push_profile(people(from), to));
  }
  Result<> push(const Peer& from, const Peer& to) { return push(from, to.user()); }
  // The `n`-th profile (from 1) that reached `to`.
  Profile nth(const Peer& to, std::size_t n) {
    // Waits for arrival, because the sender can be done before the receiver has decrypted. On a
    // timeout the expectation fails and an empty profile comes back, so the caller never indexes
    // past the end.
    EXPECT_TRUE(to.profiles->wait_until([n](const auto& all) { return all.size() >= n; })) << "profile " << n;
    auto all = to.profiles->entries();
    return all.size() >= n ? all[n - 1] : Profile{};
  }

  // `on`'s record of `of`, changed by `edit` (made when missing).
  void edit(const Peer& on, const std::string& of, const std::function<void(store::Contact&)>& change) {
    // The loaded value has two layers: the read may fail, and the record may be missing. A failed
    // ASSERT leaves this helper only, and the test goes on.
    auto loaded = store::load_contact(on.store(), of);
    ASSERT_TRUE(loaded);
    store::Contact c = loaded->value_or(store::Contact{});
    // Set after loading so that a newly made record is saved under the right id.
    c.user_id = of;
    change(c);
    ASSERT_TRUE(store::save_contact(on.store(), c));
  }
  // A missing or unreadable record comes back as a default one. An EXPECT_FALSE on a flag
  // therefore also passes when there is no record at all.
  store::Contact record(const Peer& on, const std::string& of) {
    auto loaded = store::load_contact(on.store(), of);
    return loaded && *loaded ? **loaded : store::Contact{};
  }
  void set_text(const Peer& on, std::string_view key, std::string_view value) {
    ASSERT_TRUE(store::kv_set_string(on.store(), key, value));
  }
  void set_settings(const Peer& on, const store::Settings& s) {
    ASSERT_TRUE(store::kv_put(on.store(), store::kv_keys::SETTINGS, s));
  }
  // Counted by the server for all peers together, so an exact total also proves that nobody else
  // was sent anything.
  std::size_t sends() const { return server_.received("send"); }

  // A sealed photo kept as the own one, its blob on the server, uploaded at `uploaded_at`.
  store::MyAvatar keep_own_photo(const Peer& on, std::int64_t uploaded_at) {
    // Builds by hand the state that a chosen photo leaves behind. No image is decoded, so plain
    // bytes will do, and the upload time is free to choose. add_blob bypasses the client, so a
    // test can still expect zero "blob_put" requests afterwards.
    auto sealed = media::seal_file(media::testing::bytes_of("photo"), "avatar.jpg");
    EXPECT_TRUE(sealed);
    sealed->ref.blob = server_.add_blob(sealed->sealed);
    // The file holds the sealed bytes, not the photo. A refresh uploads these again and needs them
    // to match the digest in the reference.
    EXPECT_TRUE(media::replace_file(own_file(on), sealed->sealed));
    store::MyAvatar avatar{sealed->ref, uploaded_at};
    EXPECT_TRUE(store::kv_set_avatar(on.store(), avatar));
    return avatar;
  }
  // No user id selects the own photo; ContactPhotoTest passes an id to the same function for a
  // contact's.
  std::filesystem::path own_file(const Peer& on) {
    return media::avatar_file_path(on.store(), on.client->profile_dir, std::nullopt);
  }

  // Declared before `peers_` and so destroyed after it: the clients go away while their server
  // still exists.
  testserver::TestServer server_;
  std::vector<std::unique_ptr<Peer>> peers_;
};

// Follows one contact through the reasons for a push and counts the sends as 0, 1, 2 and 3. Two
// flags decide: `profile_sent` for the profile itself, and `presence_sent` for the one extra send
// that carries the token once a conversation exists.
TEST_F(ProfilesTest, OnceBeforeAConversationOnceMoreAfterThenNothing) {
  Peer& a = peer("a");
  Peer& b = peer("b");
  set_text(a, store::kv_keys::NAME, "Ayşe");
  set_text(a, store::kv_keys::PRESENCE_TOKEN, TOKEN);
  EXPECT_TRUE(push(a, b)) << "no record: nothing to do";
  EXPECT_TRUE(push(a, "g_0123456789abcdef0123456789abcdef")) << "groups get no profile";
  EXPECT_EQ(sends(), 0u);

  // The empty change still saves, and the record's existence is what makes the next push send.
  edit(a, b.user(), [](store::Contact&) {});
  ASSERT_TRUE(push(a, b));
  EXPECT_EQ(nth(b, 1), (Profile{"Ayşe", std::nullopt, std::nullopt, std::nullopt})) << "no token before a conversation";
  EXPECT_TRUE(record(a, b.user()).profile_sent);
  EXPECT_FALSE(record(a, b.user()).presence_sent);
  ASSERT_TRUE(push(a, b));
  EXPECT_EQ(sends(), 1u) << "sent already";

  // A `last_ts` that is set stands for a conversation. `profile_sent` is still true here, so the
  // second send is due to the missing `presence_sent` alone.
  edit(a, b.user(), [](store::Contact& c) { c.last_ts = 5; });
  ASSERT_TRUE(push(a, b));
  EXPECT_EQ(nth(b, 2).presence, TOKEN) << "once more now that they talk";
  EXPECT_TRUE(record(a, b.user()).presence_sent);
  ASSERT_TRUE(push(a, b));
  EXPECT_EQ(sends(), 2u);

  // The first message to them makes them trusted and the profile due again, once.
  run(*a.client, people::mark_trusted(people(a), b.user()));
  EXPECT_TRUE(record(a, b.user()).trusted);
  EXPECT_FALSE(record(a, b.user()).profile_sent);
  ASSERT_TRUE(push(a, b));
  // Only waits for arrival, so that the third profile is through before the flags are looked at
  // again.
  nth(b, 3);
  run(*a.client, people::mark_trusted(people(a), b.user()));
  EXPECT_TRUE(record(a, b.user()).profile_sent) << "already trusted: nothing changes";
  run(*a.client, people::mark_trusted(people(a), a.user()));
  EXPECT_FALSE(record(a, a.user()).trusted) << "never the own id";
  ASSERT_TRUE(push(a, b));
  EXPECT_EQ(sends(), 3u);
}

// Covers who is chosen when pushing to everyone: people with a conversation and members of groups
// not left, if they have a contact record and are not blocked. Six peers stand for one case each,
// the first being the sender.
TEST_F(ProfilesTest, EveryoneOnceButBlockedPeersAndLeftGroups) {
  Peer& a = peer("a");
  Peer& talker = peer("t");
  Peer& blocked = peer("x");
  Peer& member = peer("m");
  Peer& former = peer("f");
  Peer& quiet = peer("q");
  edit(a, talker.user(), [](store::Contact& c) { c.last_ts = 1; });
  edit(a, blocked.user(), [](store::Contact& c) {
    c.last_ts = 1;
    c.blocked = true;
  });
  edit(a, former.user(), [](store::Contact&) {});
  edit(a, quiet.user(), [](store::Contact&) {});
  // Groups are stored as contact records under their group id, so edit() can make them as well.
  auto group = [&](const std::string& id, bool left, std::vector<const Peer*> members) {
    edit(a, id, [&](store::Contact& c) {
      c.group.emplace();
      c.group->left = left;
      for (const Peer* p : members) {
        proto::GroupMember m;
        m.user = p->user();
        c.group->state.members.push_back(m);
      }
    });
  };
  // The talker qualifies twice, by conversation and by membership, yet gets one profile. The
  // blocked peer is listed too, which shows that a shared group does not lift the block.
  group("g_00000000000000000000000000000001", false, {&a, &member, &blocked, &talker});
  // The former member has a contact record and shares only this group, so leaving it is the sole
  // reason they are skipped.
  group("g_00000000000000000000000000000002", true, {&a, &former});

  run(*a.client, people::push_profile_to_all(people(a).shared_from_this()));
  nth(talker, 1);
  EXPECT_EQ(sends(), 1u) << "no record of the member: nothing to send to; " << "blocked, left groups and peers without a conversation get none";

  // A bare record is enough here: this member has no conversation and is reached through the first
  // group.
  edit(a, member.user(), [](store::Contact&) {});
  // Clears the sent marks and sets off a new round by itself, with no push in the test. The round
  // adds two sends, member and talker, to the earlier one: three in total.
  ASSERT_TRUE(run(*a.client, people::reset_profile_sent(people(a))));
  nth(member, 1);
  nth(talker, 2);
  EXPECT_EQ(sends(), 3u);
  EXPECT_TRUE(blocked.profiles->entries().empty());
  // Skipping leaves the flag unset, so a skipped peer is not recorded as served.
  EXPECT_FALSE(record(a, blocked.user()).profile_sent);
}

// A push must not mark the contact as served if the profile changed while its request was on the
// way. Otherwise the peer would keep the old name and no later push would correct it.
TEST_F(ProfilesTest, AProfileChangedWhileAnOlderOneIsOutStaysDue) {
  Peer& a = peer("a");
  Peer& b = peer("b");
  set_text(a, store::kv_keys::NAME, "Eski");
  edit(a, b.user(), [](store::Contact&) {});  // no conversation: only a later push reaches them
  // Keeps the send pending until release_held, which opens a window for changing the profile.
  server_.set_request_fault("send", testserver::RequestFault::held);
  auto old_one = start(*a.client, people::push_profile(people(a), b.user()));
  // Once the server has counted the request its content is fixed, so "Eski" is surely what is on
  // the way. Changing the name earlier could let the new one into the first send.
  ASSERT_TRUE(server_.wait_until([&] { return sends() == 1; }));

  ASSERT_TRUE(run(*a.client, people::set_profile_fields(people(a), "Yeni", std::nullopt)));
  // Lifted before the release, so that the second push below is not held as well.
  server_.set_request_fault("send", testserver::RequestFault::none);
  server_.release_held();
  ASSERT_TRUE(old_one.get());
  EXPECT_EQ(nth(b, 1).name, "Eski");
  EXPECT_FALSE(record(a, b.user()).profile_sent) << "what went out is older than the profile";

  ASSERT_TRUE(push(a, b));
  EXPECT_EQ(nth(b, 2).name, "Yeni");
  EXPECT_TRUE(record(a, b.user()).profile_sent);
}

// Each case stores its own settings and about text, makes the profile due again and compares the
// optional fields that arrive. A field kept back is absent, not empty.
TEST_F(ProfilesTest, RulesFilterTheFields) {
  Peer& a = peer("a");
  Peer& b = peer("b");
  set_text(a, store::kv_keys::PRESENCE_TOKEN, TOKEN);
  // The cases expect exactly this reference back, so the upload time must not lie more than twenty
  // days behind the test clock; a refresh would give the photo another blob.
  const auto photo = keep_own_photo(a, 1'700'000'000'000).r;
  edit(a, b.user(), [](store::Contact& c) { c.last_ts = 1; });
  // The members are who, allow and deny, in that order. The cases show that both lists override
  // `who`: an allowed peer passes "nobody", and a denied one is left out.
  const store::PrivacyRule nobody{"nobody", {}, {}};
  const store::PrivacyRule contacts{"contacts", {}, {}};
  struct Case {
    std::string what;
    std::string about;
    std::function<void(store::Settings&)> rules;
    bool about_sent, photo_sent, token_sent;
  };
  const std::string peer_id = b.user();
  const std::vector<Case> cases = {
      {"everyone by default", "merhaba", [](store::Settings&) {}, true, true, true},
      {"photo for nobody", "merhaba", [&](store::Settings& s) { s.privacy.photo = nobody; }, true, false, true},
      {"about for contacts, the peer untrusted", "merhaba", [&](store::Settings& s) { s.privacy.about = contacts; },
       false, true, true},
      {"about for nobody but the peer", "merhaba",
       [&](store::Settings& s) { s.privacy.about = {"nobody", {peer_id}, {}}; }, true, true, true},
      {"presence denied to the peer", "merhaba",
       [&](store::Settings& s) { s.privacy.presence = {"", {}, {peer_id}}; }, true, true, false},
      {"sharing off", "merhaba", [](store::Settings& s) { s.share_presence = false; }, true, true, false},
      {"an empty about text", "", [](store::Settings&) {}, false, true, true},
  };
  std::size_t n = 0;
  for (const auto& c : cases) {
    // Starts from fresh settings each time, so no rule carries over from the case before.
    store::Settings s;
    c.rules(s);
    set_settings(a, s);
    set_text(a, store::kv_keys::ABOUT, c.about);
    // The push of the previous case set the flag; without this reset the next one would send
    // nothing and nth() would time out.
    edit(a, b.user(), [](store::Contact& r) { r.profile_sent = false; });
    ASSERT_TRUE(push(a, b)) << c.what;
    // Each case sends exactly one profile, so the running count is also the index of the one to
    // check.
    const Profile got = nth(b, ++n);
    EXPECT_EQ(got.name, "") << "no name stored: the empty text";
    EXPECT_EQ(got.about, c.about_sent ? std::optional<std::string>("merhaba") : std::nullopt) << c.what;
    EXPECT_EQ(got.avatar, c.photo_sent ? std::optional(photo) : std::nullopt) << c.what;
    EXPECT_EQ(got.presence, c.token_sent ? std::optional(TOKEN) : std::nullopt) << c.what;
  }
}

// The age test is strict: at exactly twenty days the old reference goes out, and one millisecond
// later the push first uploads the file again. Advancing the shared clock by that millisecond is
// the only difference between the two halves.
TEST_F(ProfilesTest, OwnPhotoGoesUpAgainOnlyAfterTwentyDays) {
  Peer& a = peer("a");
  Peer& b = peer("b");
  edit(a, b.user(), [](store::Contact&) {});
  const store::MyAvatar kept = keep_own_photo(a, now_ms(*a.client) - TWENTY_DAYS);
  auto again = [&] {
    edit(a, b.user(), [](store::Contact& c) { c.profile_sent = false; });
    EXPECT_TRUE(push(a, b));
  };

  again();
  EXPECT_EQ(nth(b, 1).avatar, kept.r) << "exactly twenty days: not yet";
  EXPECT_EQ(server_.received("blob_put"), 0u);

  clock_->advance(std::chrono::milliseconds(1));
  again();
  const auto refreshed = nth(b, 2).avatar;
  ASSERT_TRUE(refreshed);
  EXPECT_NE(refreshed->blob, kept.r.blob);
  EXPECT_EQ(server_.blob(refreshed->blob), server_.blob(kept.r.blob)) << "the same sealed bytes";
  // The expected reference is the kept one with the new blob id put in. The same sealed bytes go
  // up, so nothing else in it may differ.
  proto::FileRef same = kept.r;
  same.blob = refreshed->blob;
  EXPECT_EQ(*refreshed, same) << "key, nonce and digest stay";
  auto stored = store::kv_get_avatar(a.store());
  // The outer optional tells whether a value is stored at all, the inner one whether it is a photo
  // or a removal. The upload time is now the current time, so the next twenty days count from
  // here.
  EXPECT_EQ(stored.value(), std::optional(std::optional(store::MyAvatar{same, now_ms(*a.client)})));
}

// A refresh is best effort: when it fails the reason is logged, and the push still succeeds with
// the stored reference.
TEST_F(ProfilesTest, APhotoThatCannotGoUpAgainNeverStopsTheProfile) {
  Peer& a = peer("a");
  Peer& b = peer("b");
  edit(a, b.user(), [](store::Contact&) {});
  // One millisecond past the limit, so both pushes attempt the refresh. A failure leaves the
  // stored time alone, which keeps the photo stale for the second case.
  const store::MyAvatar kept = keep_own_photo(a, now_ms(*a.client) - TWENTY_DAYS - 1);
  LineCapture lines(people::log());
  struct Case {
    std::string what;
    std::function<void()> damage;
    std::string logged;
  };
  // The order matters because the cases share one file: the first overwrites it, the second
  // removes it. For the missing file only the log prefix is checked, not the reason after it.
  const std::vector<Case> cases = {
      {"a file left by an interrupted change",
       [&] { ASSERT_TRUE(media::replace_file(own_file(a), media::testing::bytes_of("other"))); },
       "profil fotoğrafı yenilenemedi: dosya bozuk veya değiştirilmiş"},
      {"no file", [&] { std::filesystem::remove(own_file(a)); }, "profil fotoğrafı yenilenemedi: "},
  };
  std::size_t n = 0;
  for (const auto& c : cases) {
    c.damage();
    edit(a, b.user(), [](store::Contact& r) { r.profile_sent = false; });
    ASSERT_TRUE(push(a, b)) << c.what;
    EXPECT_EQ(nth(b, ++n).avatar, kept.r) << c.what << ": the stored reference goes out";
    EXPECT_TRUE(lines.holds(c.logged)) << c.what;
  }
  // Bytes that do not match the digest are rejected before any upload, so the server sees no
  // attempt.
  EXPECT_EQ(server_.received("blob_put"), 0u);
  EXPECT_EQ(store::kv_get_avatar(a.store()).value(), std::optional(std::optional(kept)));
}

}  // namespace
}  // namespace lumbrio::client::testing

namespace lumbrio::client::testing {
namespace {

// Needs no server: changing the fields is a matter of the local store, so the results are read
// straight from there.
class ProfileFieldsTest : public OfflineAccountTest {
 protected:
  people::People& people() { return *account(*client_).people; }
  std::optional<std::string> text(std::string_view key) { return store::kv_get_string(store(), key).value(); }
};

TEST_F(ProfileFieldsTest, TextsAreTrimmedCutAndMakeTheProfileDue) {
  // Marked as sent beforehand, so the test can tell a refused change, which keeps the mark, from
  // an accepted one, which clears it.
  store::Contact sent;
  sent.user_id = "u-b";
  sent.profile_sent = true;
  save(sent);

  // The ideographic space U+3000 is trimmed like blanks and tabs, which leaves the name empty.
  auto empty = run(*client_, people::set_profile_fields(people(), " \t\u3000 ", "yeni"));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text(), "ad boş olamaz");
  EXPECT_EQ(text(store::kv_keys::NAME), std::nullopt);
  EXPECT_EQ(text(store::kv_keys::ABOUT), std::nullopt) << "the about text is not looked at";
  EXPECT_TRUE((*store::load_contact(store(), "u-b"))->profile_sent);

  std::string seventy;
  for (int i = 0; i < 70; ++i) seventy += "ş";
  ASSERT_TRUE(run(*client_, people::set_profile_fields(people(), "  " + seventy + " ", "   ")));
  // The limit counts characters, not bytes. "ş" takes two bytes in UTF-8, so 70 of them are 140
  // bytes and the 64 that are kept are 128.
  EXPECT_EQ(text(store::kv_keys::NAME), seventy.substr(0, 64 * 2));
  EXPECT_EQ(text(store::kv_keys::ABOUT), "") << "stored, also when empty";
  EXPECT_FALSE((*store::load_contact(store(), "u-b"))->profile_sent);

  ASSERT_TRUE(run(*client_, people::set_profile_fields(people(), std::nullopt, std::string(150, 'x'))));
  EXPECT_EQ(text(store::kv_keys::NAME), seventy.substr(0, 64 * 2)) << "no name given: kept";
  // The about text has its own limit: 150 characters are cut to 140.
  EXPECT_EQ(text(store::kv_keys::ABOUT), std::string(140, 'x'));
}

TEST_F(ProfilesTest, OwnPhotoIsKeptUploadedAndSent) {
  Peer& a = peer("a");
  Peer& b = peer("b");
  edit(a, b.user(), [](store::Contact& c) { c.last_ts = 1; });
  EXPECT_EQ(people::own_avatar_version(*a.client), std::nullopt);

  auto set = run(*a.client, people::set_own_avatar(people(a), media::testing::png_image(300, 200)));
  ASSERT_TRUE(set) << set.error().text();
  // Three layers are unwrapped: the read, the stored value and the photo in it.
  const auto stored = store::kv_get_avatar(a.store()).value().value().value();
  EXPECT_EQ(stored.uploaded_at, now_ms(*a.client));
  EXPECT_EQ(stored.r.name, "avatar.jpg");
  // The version is the digest of the sealed file, so it changes with the file and is absent
  // without a photo.
  EXPECT_EQ(people::own_avatar_version(*a.client), stored.r.sha256);
  auto file = store::read_secret_file(own_file(a));
  ASSERT_TRUE(file);
  const Bytes sealed(file->span().begin(), file->span().end());
  // The digest covers the sealed bytes, which lets a copy be checked before it is decrypted.
  EXPECT_EQ(media::sha256_hex(sealed), stored.r.sha256);
  EXPECT_EQ(server_.blob(stored.r.blob), sealed);
  EXPECT_TRUE(media::decrypt_file(stored.r, sealed));
  EXPECT_TRUE(a.events->log.wait_count([](const Event& e) { return e.name == "me"; }));
  // No push is called here; setting the photo sends the profile itself.
  EXPECT_EQ(nth(b, 1).avatar, stored.r) << "the new photo goes out to everyone";

  auto refused = run(*a.client, people::set_own_avatar(people(a), media::testing::bytes_of("not a picture")));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "bu dosya bir görsel değil veya desteklenmiyor");
  // The refused bytes leave the previous photo in place.
  EXPECT_EQ(people::own_avatar_version(*a.client), stored.r.sha256);
}

TEST_F(ProfilesTest, ARemovedPhotoCannotBeReadAndTheProfileGoesOutWithoutIt) {
  Peer& a = peer("a");
  Peer& b = peer("b");
  edit(a, b.user(), [](store::Contact& c) { c.last_ts = 1; });
  keep_own_photo(a, now_ms(*a.client));
  auto read = people::read_avatar(*a.client, std::nullopt);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->view(), "photo");

  ASSERT_TRUE(run(*a.client, people::remove_own_avatar(people(a))));
  EXPECT_FALSE(std::filesystem::exists(own_file(a)));
  // Removal stores an explicit "no photo": the outer optional is set and the inner one is empty,
  // unlike an account that never had a photo.
  EXPECT_EQ(store::kv_get_avatar(a.store()).value(), std::optional<std::optional<store::MyAvatar>>(std::optional<store::MyAvatar>()));
  EXPECT_TRUE(a.events->log.wait_count([](const Event& e) { return e.name == "me"; }));
  EXPECT_EQ(nth(b, 1).avatar, std::nullopt);
  auto gone = people::read_avatar(*a.client, std::nullopt);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().text(), "profil fotoğrafı yok");
  EXPECT_TRUE(run(*a.client, people::remove_own_avatar(people(a)))) << "without a file";
}

// Tests a contact's photo from the receiving side. The friend is only an id in the record, with no
// client of its own; show() plays the part of an arriving profile, and the photo's bytes come from
// the server.
class ContactPhotoTest : public ProfilesTest {
 protected:
  ContactPhotoTest() : a_(peer("a")) {}

  // A sealed photo whose blob the server holds.
  proto::FileRef photo(const Bytes& content) {
    auto sealed = media::seal_file(content, "avatar.jpg");
    EXPECT_TRUE(sealed);
    sealed->ref.blob = server_.add_blob(sealed->sealed);
    return sealed->ref;
  }
  void show(const proto::FileRef& ref) {
    // The `false` means known but not downloaded; a successful download turns it true.
    edit(a_, FRIEND, [&](store::Contact& c) { c.avatar = store::Attachment{ref, false}; });
  }
  // Goes through the client's hook, so the wiring to the people code is tested along with the
  // download.
  Result<> download() { return run(*a_.client, a_.client->hooks->download_contact_avatar(*a_.client, FRIEND)); }
  std::filesystem::path file() { return media::avatar_file_path(a_.store(), a_.client->profile_dir, FRIEND); }
  std::optional<Bytes> file_bytes() {
    auto read = store::read_secret_file(file());
    if (!read) return std::nullopt;
    return Bytes(read->span().begin(), read->span().end());
  }
  // False for a photo not yet downloaded and also for a record without one; tests that must tell
  // these apart look at `avatar` itself.
  bool local() { return record(a_, FRIEND).avatar.value_or(store::Attachment{}).local; }
  std::size_t contact_events() {
    auto all = a_.events->log.entries();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [](const Event& e) { return e.name == "contact"; }));
  }

  const std::string FRIEND = "u-friend";
  Peer& a_;
};

// Made once and shared, so comparisons in different tests use the same bytes.
const Bytes& face() {
  static const Bytes bytes = media::testing::jpeg_image(48, 48);
  return bytes;
}

TEST_F(ContactPhotoTest, ADownloadedPhotoIsKeptAndShown) {
  const auto ref = photo(face());
  show(ref);
  ASSERT_TRUE(download());
  EXPECT_TRUE(local());
  // The file keeps the sealed bytes exactly as the server holds them; decryption happens on
  // reading.
  EXPECT_EQ(file_bytes(), server_.blob(ref.blob));
  EXPECT_EQ(contact_events(), 1u);
  ASSERT_TRUE(download());
  EXPECT_EQ(server_.received("blob_get"), 1u) << "local already: nothing fetched";
}

TEST_F(ContactPhotoTest, OnlyALocalPhotoIsReadBack) {
  show(photo(face()));
  auto early = people::read_avatar(*a_.client, FRIEND);
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error().text(), "profil fotoğrafı yok");
  ASSERT_TRUE(download());
  auto read = people::read_avatar(*a_.client, FRIEND);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(Bytes(read->span().begin(), read->span().end()), face());
}

TEST_F(ContactPhotoTest, PhotosThatFailStayNotLocal) {
  proto::FileRef big = photo(face());
  // One byte over the limit. These bytes would not match the digest either, so the expected error
  // shows that the size is judged first.
  big.blob = server_.add_blob(Bytes(people::PEER_AVATAR_MAX_BYTES + 1, 1));
  proto::FileRef other = photo(face());
  // A properly sealed photo, but under a reference made for another one, so the digest does not
  // match.
  other.blob = photo(media::testing::png_image(9, 9)).blob;
  struct Case {
    std::string what;
    proto::FileRef ref;
    std::string error;
    bool forgotten = false;  // no drawing could ever come of it: the record names it no more
  };
  const std::vector<Case> cases = {
      {"over the limit", big, "dosya çok büyük"},
      {"another file under the reference", other, "dosya bozuk veya değiştirilmiş"},
      {"no picture", photo(media::testing::bytes_of("<svg/>")), "bu dosya bir görsel değil veya desteklenmiyor", true},
      {"a header of 65535 × 65535", photo(media::testing::png_header_only(65535, 65535)), "görsel çok büyük", true},
  };
  for (const auto& c : cases) {
    // Puts the reference back for each case, since some cases remove it from the record.
    show(c.ref);
    auto got = download();
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error().text(), c.error) << c.what;
    EXPECT_FALSE(local()) << c.what;
    // The last two cases match their digest, so fetching again would bring the same unusable
    // content, and the reference is dropped. In the first two it stays.
    EXPECT_EQ(record(a_, FRIEND).avatar.has_value(), !c.forgotten) << c.what;
    EXPECT_FALSE(std::filesystem::exists(file())) << c.what;
  }
  EXPECT_EQ(contact_events(), 0u);
}

// A download must compare the record again before it keeps its file. Otherwise an old photo that
// finishes late would be stored as the newer one.
TEST_F(ContactPhotoTest, ALateDownloadNeverReplacesANewerPhoto) {
  const auto old = photo(face());
  const auto newer = photo(media::testing::png_image(20, 10));
  show(old);
  std::future<Result<>> stale;
  {
    // The old download has read the record and waits to keep its file when the newer photo arrives.
    std::lock_guard hold(people(a_).photo_lock);
    // Started without waiting, because it cannot finish while this thread holds the lock.
    stale = start(*a_.client, people::download_contact_avatar(people(a_), FRIEND));
    // The fetch is under way, so the old reference has been read; only now does changing the
    // record create the conflict.
    ASSERT_TRUE(server_.wait_until([&] { return server_.received("blob_get") >= 1; }));
    show(newer);
  }
  // Taken after the block ends, since waiting with the lock held would never return. An overtaken
  // download counts as success, not as an error.
  EXPECT_TRUE(stale.get());
  EXPECT_FALSE(local());
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(contact_events(), 0u);

  ASSERT_TRUE(download());
  EXPECT_TRUE(local());
  EXPECT_EQ(file_bytes(), server_.blob(newer.blob));
  EXPECT_EQ(contact_events(), 1u);
}

}  // namespace
}  // namespace lumbrio::client::testing
