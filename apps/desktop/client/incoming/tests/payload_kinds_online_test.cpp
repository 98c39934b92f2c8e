// The payload handlers' work that reaches the server: the hangup a refused
// caller's device receives, the presence watch of a new token and story
// media downloaded apart.
#include "apps/desktop/client/incoming/payload_kinds.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/client/stories/stories.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"

#include <fstream>
#include <iterator>

namespace lumbrio::client::testing {
namespace {

namespace pl = proto::payload;
namespace cs = proto::call_signal;

// Runs single handlers on devices joined to a test server and checks the effects that reach beyond
// the handler's own device or finish after it returns: a payload in another device's inbox, an
// entry in the watch map, files on disk. Handle binds a handler to the given device's incoming
// state and runs it to its result. The tests then wait or poll for the effect, because a
// successful result alone does not show that it has happened.
class PayloadsOnlineTest : public DevicesTest {
 protected:
  template <class Handler, class Payload>
  Result<> handle(Device& on, Handler handler, const incoming::EnvelopeContext& ctx, Payload payload) {
    return run(*on.client, handler(*account(*on.client).incoming, ctx, std::move(payload)));
  }
  // The sender is another user's device, so from_me stays false. The time is the test clock's,
  // which gives the envelope an age of zero.
  incoming::EnvelopeContext from(const Device& on, const std::string& user, const std::string& device) const {
    return {on.me, user, device, clock_->now_ms(), false};
  }
  static void trust(Device& on, const std::string& user) {
    store::Contact c;
    c.user_id = user;
    c.trusted = true;
    ASSERT_TRUE(store::save_contact(*on.client->store, c));
  }
};

TEST_F(PayloadsOnlineTest, ACallerTheCallsRuleDeniesGetsAPrivacyHangupAndNothingIsShown) {
  Device& a = device("a");
  Device& b = device("b");
  store::Settings s;
  s.privacy.calls.who = "nobody";
  ASSERT_TRUE(store::kv_put(*a.client->store, store::kv_keys::SETTINGS, s));
  ASSERT_TRUE(handle(a, incoming::handle_call, from(a, b.user(), b.me.device_id),
                     pl::Call{"c-7", cs::Offer{"v=0", true, std::nullopt}}));
  // The handler's success does not prove delivery, so the test waits on b's inbox. Call id and
  // reason must both match, so another hangup cannot satisfy it.
  ASSERT_TRUE(b.inbox->wait_count([](const proto::Payload& p) {
    const auto* call = std::get_if<pl::Call>(&p);
    if (!call || call->call_id != "c-7") return false;
    const auto* hangup = std::get_if<cs::Hangup>(&call->signal);
    return hangup && hangup->reason == "privacy";
  }));
  // Read only after the hangup has arrived, when the refusal has run its course.
  const auto events = a.events->log.entries();
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const Event& e) { return e.name == "call"; }));
}

TEST_F(PayloadsOnlineTest, ANewPresenceTokenInAProfileIsWatched) {
  Device& a = device("a");
  const std::string token = "00112233445566778899aabbccddeeff";
  pl::Profile p;
  p.name = "Bora";
  p.presence = token;
  ASSERT_TRUE(handle(a, incoming::handle_profile, from(a, "u-b", "d-b"), p));
  auto& presence = *account(*a.client).presence;
  // The map goes from token to user id and is read under its own accessor. Polling allows for a
  // watch that is set up after the handler returns.
  ASSERT_TRUE(eventually([&] {
    return presence.watch.with([&](const std::map<std::string, std::string>& m) {
      auto it = m.find(token);
      return it != m.end() && it->second == "u-b";
    });
  }));
}

TEST_F(PayloadsOnlineTest, StoryMediaOfIdsThatDifferOnlyByPunctuationIsKeptApart) {
  Device& a = device("a");
  trust(a, "u-b");
  // Equal sizes with different bytes: a mix-up of the two files shows in the content, not in the
  // length.
  const std::vector<std::uint8_t> first(300, 1);
  const std::vector<std::uint8_t> second(300, 2);
  std::vector<proto::FileRef> refs;
  for (const auto* bytes : {&first, &second}) {
    auto sealed = media::seal_file(*bytes, "foto.jpg");
    ASSERT_TRUE(sealed);
    sealed->ref.blob = server_.add_blob(sealed->sealed);
    refs.push_back(sealed->ref);
  }
  // A file name that dropped punctuation would turn both ids into "ab", and the second download
  // would overwrite the first.
  const std::string ids[] = {"a-b", "ab"};
  for (std::size_t i = 0; i < 2; ++i) {
    pl::Story s;
    s.id = ids[i];
    s.file = refs[i];
    ASSERT_TRUE(handle(a, incoming::handle_story, from(a, "u-b", "d-b"), s));
  }
  // Both stories must be marked local before the files are opened below; until then a file may be
  // missing or incomplete.
  ASSERT_TRUE(eventually([&] {
    auto list = stories::load_stories(*a.client->store);
    return list && list->size() == 2 &&
           std::all_of(list->begin(), list->end(), [](const store::Story& s) { return s.file && s.file->local; });
  }));
  for (std::size_t i = 0; i < 2; ++i) {
    std::ifstream in(media::story_file_path(*a.client->store, a.client->profile_dir, ids[i]), std::ios::binary);
    const std::vector<std::uint8_t> sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each file is opened with its own story's reference, so the other story's bytes in its place
    // would fail here or in the comparison.
    auto opened = media::decrypt_file(refs[i], sealed);
    ASSERT_TRUE(opened) << ids[i];
    EXPECT_EQ(std::vector<std::uint8_t>(opened->span().begin(), opened->span().end()), i == 0 ? first : second);
  }
}

}  // namespace
}  // namespace lumbrio::client::testing
