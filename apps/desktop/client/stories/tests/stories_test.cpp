// Stories end to end through the loopback server: an author who posts, a peer
// who records what it decrypts and keeps the received story in its list.
#include "apps/desktop/client/stories/download_story.h"
#include "apps/desktop/client/stories/post_story.h"
#include "apps/desktop/client/stories/texts.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/outbox.h"
#include "apps/desktop/store/sqlite.h"
#include "proto/payload.h"

#include <filesystem>

namespace lumbrio::client::testing {
namespace {

namespace fs = std::filesystem;
namespace pl = proto::payload;
using stories::StoryDraft;
using stories::StoryFile;

// The default last_ts of 10 gives a chat that the "contacts" setting lets in; 0 gives a quiet one,
// which gets a story only when "only" names it.
store::Contact chat(const std::string& user, std::int64_t last_ts = 10) {
  store::Contact c;
  c.user_id = user;
  c.last_ts = last_ts;
  c.profile_sent = true;
  return c;
}

// An unknown privacy value acts as "contacts" and ignores the list. Under "only" the result
// follows the contacts, not the list: u-b is named first, yet u-quiet comes out ahead of it.
// Naming a blocked user, a group, the user's own id or an unknown id does not let it in.
TEST(StoryAudience, FollowsThePrivacySetting) {
  const std::string me = "u-me";
  store::Contact blocked = chat("u-blocked");
  blocked.blocked = true;
  store::Contact group = chat("g_group");
  group.group = store::GroupInfo{};
  const std::vector<store::Contact> contacts{chat("u-a"), chat("u-quiet", 0), blocked, group, chat(me), chat("u-b")};
  const struct {
    std::string privacy;
    std::vector<std::string> list;
    std::vector<std::string> audience;
  } cases[] = {
      {"contacts", {}, {"u-a", "u-b"}},
      {"anything else", {"u-a"}, {"u-a", "u-b"}},
      {"only", {"u-b", "u-quiet", "u-blocked", "g_group", "u-me", "u-unknown"}, {"u-quiet", "u-b"}},
      {"only", {}, {}},
      {"except", {"u-a", "u-quiet"}, {"u-b"}},
      {"except", {}, {"u-a", "u-b"}},
  };
  for (const auto& c : cases) {
    store::Settings settings;
    settings.story_privacy = c.privacy;
    settings.story_list = c.list;
    EXPECT_EQ(stories::story_audience(contacts, settings, me), c.audience) << c.privacy;
  }
}

// The first half has no file, so the view is a local text story without a thumbnail. u-c at 3000
// leads, and u-b and u-d, equal at 1000, keep their map order.
TEST(StoryView, KindViewsAndFlags) {
  store::Story s;
  s.id = "s1";
  s.author = "u-a";
  s.ts = 5;
  s.text = "merhaba";
  s.bg = "#aabbcc";
  s.views = {{"u-b", 1000}, {"u-c", 3000}, {"u-d", 1000}};
  s.audience = {"u-b", "u-c", "u-d"};
  EXPECT_EQ(stories::story_view_json(stories::story_view(s)),
            R"({"id":"s1","author":"u-a","mine":false,"ts":5,"kind":"text","text":"merhaba","bg":"#aabbcc",)"
            R"("caption":null,"thumb":null,"local":true,"seen":false,)"
            R"("views":[["u-c",3000],["u-b",1000],["u-d",1000]],"audience":3})");
  // The text set above stays in place through these cases, so they also show that a file outweighs
  // text when the kind is chosen.
  for (const auto& [mime, kind] : std::vector<std::pair<std::string, std::string>>{
           {"video/mp4", "video"}, {"image/webp", "image"}, {"", "image"}, {"video", "image"}}) {
    s.file = store::Attachment{};
    s.file->r.mime = mime;
    s.file->r.thumb = "dGh1bWI=";
    const auto v = stories::story_view(s);
    EXPECT_EQ(v.kind, kind) << mime;
    EXPECT_FALSE(v.local);
    EXPECT_EQ(v.thumb, "dGh1bWI=");
  }
}

TEST(StoryColor, SevenBytesWithHexDigits) {
  for (const char* good : {"#00ff7F", "#ABCDEF"}) EXPECT_TRUE(stories::is_story_color(good)) << good;
  // In UTF-8 each ğ takes two bytes, so "#ğğğ" is 1 + 3 × 2 = 7 bytes: it passes the length and
  // '#' tests and is refused by the hex check. "abcdefg" also has seven bytes but fails on its
  // first.
  for (const char* bad : {"#abcde", "#abcdef0", "abcdefg", "#abcdeg", "", "#ğğğ"})
    EXPECT_FALSE(stories::is_story_color(bad)) << bad;
}

StoryDraft text_story(const std::string& text, std::optional<std::string> bg = std::nullopt) {
  StoryDraft d;
  d.text = text;
  d.bg = std::move(bg);
  return d;
}

// Devices are online clients of one loopback server. Tests drive them through the helpers below,
// then compare three things: the stored list, the files folder and the number of requests the
// server received.
class StoriesTest : public ClientTest {
 protected:
  StoriesTest() {
    // A day outlasts any test, so neither interval runs out in the middle of one. Both are set
    // before the first device is made.
    timings_.idle = std::chrono::hours(24);
    timings_.ping_interval = std::chrono::hours(24);
    server_.start();
  }

  // The vector holds pointers, so a reference returned here stays valid when adding the next
  // device makes the vector reallocate. pair_of_chats relies on that for `a`.
  Device& device(const std::string& profile) {
    devices_.push_back(online_device(*this, server_, profile));
    return *devices_.back();
  }
  // `a` and `b`, each with a chat with the other.
  std::pair<Device&, Device&> pair_of_chats() {
    Device& a = device("a");
    Device& b = device("b");
    EXPECT_TRUE(store::save_contact(store(a), chat(b.user())));
    EXPECT_TRUE(store::save_contact(store(b), chat(a.user())));
    return {a, b};
  }

  static store::Store& store(Device& d) { return *d.client->store; }
  // Waits for the result, whereas start_post returns a future at once so that a test can have
  // another operation under way at the same time.
  Result<stories::StoryView> post(Device& d, StoryDraft draft) {
    return run(*d.client, stories::post_story(*account(*d.client).stories, std::move(draft)));
  }
  std::future<Result<stories::StoryView>> start_post(Device& d, StoryDraft draft) {
    return start(*d.client, stories::post_story(*account(*d.client).stories, std::move(draft)));
  }
  std::future<Result<void>> start_download(Device& d, const std::string& id) {
    auto& acc = account(*d.client);
    return start(*d.client, stories::download_story_media(*acc.stories, *acc.media, id));
  }
  // A failed load is reported as a test failure and then reads as an empty list, so check the size
  // before indexing the result.
  std::vector<store::Story> list(Device& d) {
    auto loaded = stories::load_stories(store(d));
    EXPECT_TRUE(loaded);
    return loaded ? *loaded : std::vector<store::Story>{};
  }
  fs::path story_file(Device& d, const std::string& id) {
    return media::story_file_path(store(d), d.client->profile_dir, id);
  }
  // The bytes are mere filler, so the kind a test expects can come only from the extension of the
  // name. The spaces around the caption let a test see that they are trimmed.
  static StoryDraft media_story(const std::string& name, std::size_t size) {
    StoryDraft d;
    d.file = StoryFile{name, std::vector<std::uint8_t>(size, 0x5a)};
    d.caption = "  başlık  ";
    return d;
  }
  // The story `b` received from `a`, kept as the incoming side keeps it.
  pl::Story received(Device& b, const std::string& id) {
    // The post can return before `b` has decrypted the payload, so wait for it first and only then
    // search the entries. The empty story at the end is reached only when none with this id is
    // found, as after a failed wait.
    EXPECT_TRUE(b.inbox->wait_count([&](const proto::Payload& p) {
      const auto* s = std::get_if<pl::Story>(&p);
      return s && s->id == id;
    }));
    for (const auto& p : b.inbox->entries())
      if (const auto* s = std::get_if<pl::Story>(&p); s && s->id == id) return *s;
    return {};
  }
  // Marks the file as not local, which leaves a later download something to fetch. It loads and
  // saves without the story lock, so call it only while no post or download runs on `b`.
  void keep_received(Device& b, const std::string& author, const pl::Story& s) {
    store::Story story;
    story.id = s.id;
    story.author = author;
    story.ts = s.ts;
    if (s.file) story.file = store::Attachment{*s.file, false};
    auto stored = list(b);
    stored.push_back(story);
    ASSERT_TRUE(stories::save_stories(store(b), stored));
  }
  // A missing folder counts as zero files: it is created only when something is written, and
  // iterating over a missing one would throw.
  std::size_t files_written(Device& d) {
    const fs::path folder = media::files_folder(d.client->profile_dir);
    if (!fs::exists(folder)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  testserver::TestServer server_;
  std::vector<std::unique_ptr<Device>> devices_;
};

// The limit applies to the file's own size: exactly 31,457,280 bytes pass and 31,457,281 do not.
TEST_F(StoriesTest, MediaUpToTheLimitIsPostedToTheAudienceAndOneByteMoreIsRefused) {
  auto [a, b] = pair_of_chats();
  auto too_big = post(a, media_story("klip.mp4", stories::STORY_MAX_FILE_BYTES + 1));
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().text(), stories::STORY_TOO_BIG_TEXT);

  auto posted = post(a, media_story("klip.mp4", stories::STORY_MAX_FILE_BYTES));
  ASSERT_TRUE(posted) << posted.error().text();
  EXPECT_TRUE(posted->mine);
  EXPECT_EQ(posted->kind, "video");
  EXPECT_EQ(posted->caption, "başlık");
  EXPECT_EQ(posted->audience, 1u);
  const auto kept = list(a);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].audience, std::vector<std::string>{b.user()});
  // The author's copy is local from the start, as the sealed file is kept when posting; no
  // download is involved.
  ASSERT_TRUE(kept[0].file && kept[0].file->local);
  EXPECT_TRUE(fs::exists(story_file(a, posted->id)));
  EXPECT_TRUE(a.events->log.wait_count([](const Event& e) { return e.name == "stories"; }));

  const auto got = received(b, posted->id);
  ASSERT_TRUE(got.file);
  // Both sides name the same blob, so the peer will fetch exactly what the author uploaded.
  EXPECT_EQ(got.file->blob, kept[0].file->r.blob);
  EXPECT_EQ(got.caption, "başlık");
  // The count covers the refused post as well, so a piece sent for it would push the total above
  // 121.
  EXPECT_EQ(server_.received("blob_put"), 121u) << "uploaded once, in pieces";
}

// Each draft has a willing audience and a small size, so the refusal comes from the draft itself.
// The valid colour in the last case shows that a background alone does not make a story.
TEST_F(StoriesTest, RefusalsLeaveNothingBehind) {
  auto [a, b] = pair_of_chats();
  const struct {
    const char* what;
    StoryDraft draft;
    std::string_view error;
  } cases[] = {
      {"a PDF, refused after sealing", media_story("belge.pdf", 100), stories::NOT_PHOTO_OR_VIDEO_TEXT},
      {"a name without a type", media_story("dosya", 100), stories::NOT_PHOTO_OR_VIDEO_TEXT},
      {"spaces only", text_story("   ", "#ffffff"), stories::EMPTY_STORY_TEXT},
  };
  for (const auto& c : cases) {
    auto posted = post(a, c.draft);
    ASSERT_FALSE(posted) << c.what;
    EXPECT_EQ(posted.error().text(), c.error) << c.what;
  }
  // Checked once after the loop, since the three refusals share one account: anything left by one
  // of them would show here.
  EXPECT_EQ(files_written(a), 0u);
  EXPECT_TRUE(list(a).empty());
  EXPECT_EQ(server_.received("blob_put"), 0u);

  // Saving the chat again with last_ts 0 makes it a quiet one, which leaves the audience empty
  // although the draft is good.
  ASSERT_TRUE(store::save_contact(store(a), chat(b.user(), 0)));
  auto nobody = post(a, text_story("selam"));
  ASSERT_FALSE(nobody);
  EXPECT_EQ(nobody.error().text(), stories::NO_AUDIENCE_TEXT);
}

TEST_F(StoriesTest, TextStoryKeepsOnlyAValidBackground) {
  auto [a, b] = pair_of_chats();
  // "ffffff0" has the right length but no '#'. The bad colour is dropped and the story still goes
  // out, with its text trimmed.
  auto plain = post(a, text_story(" merhaba ", "ffffff0"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->text, "merhaba");
  EXPECT_EQ(plain->bg, std::nullopt);
  EXPECT_TRUE(plain->local);
  auto coloured = post(a, text_story("renkli", "#A0b1C2"));
  ASSERT_TRUE(coloured);
  EXPECT_EQ(received(b, coloured->id).bg, "#A0b1C2");
}

TEST_F(StoriesTest, AFailedQueueOrUploadLeavesNoEntryAndNoFile) {
  auto [a, b] = pair_of_chats();
  {
    // The store is held only within this block, so it is free again when the post needs it.
    auto locked = store(a).lock();
    ASSERT_TRUE(store::sqlite::run(locked.conn(),
                                   "CREATE TRIGGER no_rows BEFORE INSERT ON outbox BEGIN SELECT RAISE(FAIL, 'dolu'); END"));
  }
  auto unqueued = post(a, media_story("foto.png", 100));
  ASSERT_FALSE(unqueued);
  EXPECT_TRUE(list(a).empty());
  EXPECT_EQ(files_written(a), 0u);
  // The one upload shows that the failure came late: the media was already on the server when the
  // outbox refused the row, and the entry and the file still had to go.
  EXPECT_EQ(server_.received("blob_put"), 1u);

  server_.set_request_fault("blob_put", testserver::RequestFault::empty_res);
  auto unsent = post(a, media_story("foto.png", 100));
  ASSERT_FALSE(unsent);
  EXPECT_TRUE(list(a).empty());
  EXPECT_EQ(files_written(a), 0u);
}

TEST_F(StoriesTest, ConcurrentDownloadsFetchOnce) {
  auto [a, b] = pair_of_chats();
  auto posted = post(a, media_story("foto.png", 1000));
  ASSERT_TRUE(posted) << posted.error().text();
  // The entry must be in the list before either download starts: for an unknown id a download
  // succeeds without fetching, and the count below would be 0.
  keep_received(b, a.user(), received(b, posted->id));

  // Neither future is awaited before both are started, so the second request can meet the first
  // still running. Both must report success on a single fetch.
  auto first = start_download(b, posted->id);
  auto second = start_download(b, posted->id);
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(second.get());
  EXPECT_EQ(server_.received("blob_get"), 1u);
  const auto kept = list(b);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].file->local);
  EXPECT_TRUE(fs::exists(story_file(b, posted->id)));

  // Done: nothing more to fetch; an unknown id is nothing to do either.
  EXPECT_TRUE(start_download(b, posted->id).get());
  EXPECT_TRUE(start_download(b, "0123456789abcdef0123456789abcdef").get());
  EXPECT_EQ(server_.received("blob_get"), 1u);
}

TEST_F(StoriesTest, AFailedDownloadCanBeStartedAgain) {
  auto [a, b] = pair_of_chats();
  auto posted = post(a, media_story("foto.png", 1000));
  ASSERT_TRUE(posted);
  auto got = received(b, posted->id);
  got.file->sha256 = std::string(64, '0');  // not what the server holds
  keep_received(b, a.user(), got);
  // get() waits for the first attempt to end, so the next one is a fresh start and not a
  // concurrent request.
  EXPECT_FALSE(start_download(b, posted->id).get());
  EXPECT_FALSE(list(b)[0].file->local);
  EXPECT_FALSE(fs::exists(story_file(b, posted->id)));
  // This attempt fails as well, since the hash is still wrong. The count of 2 is what shows that
  // it really fetched again.
  EXPECT_FALSE(start_download(b, posted->id).get());
  EXPECT_EQ(server_.received("blob_get"), 2u) << "the mark was cleared";
}

TEST_F(StoriesTest, AnUnreadableListStartsAfreshAndIsKeptAside) {
  auto [a, b] = pair_of_chats();
  // Stored through the ordinary setter, so the value can be opened and only its content is not a
  // list.
  ASSERT_TRUE(store::kv_set_string(store(a), store::kv_keys::STORIES, "kein json"));
  // Read before the post, which moves the value to another key. Comparing the sealed form shows
  // that it was moved unchanged, not sealed anew.
  const auto bad = store::kv_get_sealed(store(a), store::kv_keys::STORIES).value();
  ASSERT_TRUE(post(a, text_story("selam")));
  ASSERT_EQ(list(a).size(), 1u);
  EXPECT_EQ(list(a)[0].text, "selam");
  EXPECT_EQ(store::kv_get_sealed(store(a), store::unreadable_key(store::kv_keys::STORIES)).value(), bad);
  // One row, because the audience is one person.
  EXPECT_EQ(store::outbox_load(store(a))->items.size(), 1u) << "the story went out";
}

// Both operations change the list of `b`: the download marks the received story as local, the post
// appends one. Had either saved a copy loaded before the other's change, the mark or the new entry
// would be missing.
TEST_F(StoriesTest, ConcurrentPostAndDownloadKeepBothChanges) {
  auto [a, b] = pair_of_chats();
  auto posted = post(a, media_story("foto.png", 1000));
  ASSERT_TRUE(posted);
  keep_received(b, a.user(), received(b, posted->id));

  auto download = start_download(b, posted->id);
  auto own = start_post(b, text_story("benimki"));
  ASSERT_TRUE(download.get());
  auto mine = own.get();
  ASSERT_TRUE(mine);
  const auto kept = list(b);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(kept[0].file && kept[0].file->local);
  EXPECT_EQ(kept[1].id, mine->id);
}

}  // namespace
}  // namespace lumbrio::client::testing
