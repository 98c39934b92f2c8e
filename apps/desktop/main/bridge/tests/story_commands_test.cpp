// The story commands through the dispatcher between real clients of the
// loopback server: an author, and a viewer whose device records what it
// decrypts and keeps a received story as the incoming side would.
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/stories/stories.h"
#include "apps/desktop/main/bridge/tests/device_bridge_fixture.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "proto/payload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace lumbrio::bridge::testing {
namespace {

namespace fs = std::filesystem;
namespace pl = proto::payload;
using client::testing::Device;

// Waits until a matching payload of this kind has reached the device and returns a copy of it, or
// nullopt if the wait ends without one. Callers name Kind themselves, because it cannot be deduced
// from a lambda passed as a std::function.
template <class Kind>
std::optional<Kind> arrived(const Device& d, const std::function<bool(const Kind&)>& match) {
  // The wait only tells whether a match came, so the entries are searched a second time below to
  // get at the payload itself.
  const bool came = d.inbox->wait_count([&](const proto::Payload& p) {
    const auto* k = std::get_if<Kind>(&p);
    return k && match(*k);
  });
  if (!came) return std::nullopt;
  for (const auto& p : d.inbox->entries())
    if (const auto* k = std::get_if<Kind>(&p); k && match(*k)) return *k;
  return std::nullopt;
}

// Fixture with two devices that know each other. Commands run as whichever client was activated
// last, so a test plays both sides by calling activate() in between; the author is active at the
// start.
class StoryCommands : public DeviceBridgeTest {
 protected:
  void SetUp() override {
    author_ = &device("a");
    viewer_ = &device("b");
    // Each side stores the other as a contact before any story is posted. A story needs somebody
    // to see it, and posting without an audience is refused, as the last check of this suite
    // shows.
    for (auto [on, other] : {std::pair{author_, viewer_}, std::pair{viewer_, author_}}) {
      store::Contact c;
      c.user_id = other->user();
      c.last_ts = 10;
      c.profile_sent = true;
      ASSERT_TRUE(store::save_contact(*on->client->store, c));
    }
    activate(author_->client);
    start(command_table());
  }

  // Takes the id from the start of an answered story: the pattern is anchored, so "id" must be the
  // first field, with 32 lowercase hex digits. The raw string has the delimiter "re" because the
  // pattern itself contains )" and would otherwise end there. Without a match the test fails and
  // the id is empty.
  static std::string id_of(const std::string& view) {
    std::smatch found;
    EXPECT_TRUE(std::regex_search(view, found, std::regex(R"re(^\{"id":"([0-9a-f]{32})")re"))) << view;
    return found.size() > 1 ? found[1].str() : std::string();
  }
  std::vector<store::Story> list(Device& d) { return client::stories::load_stories(*d.client->store).value(); }
  // The story as the viewer's incoming side keeps it.
  pl::Story keep_received(const std::string& id) {
    // Waiting comes first, because the story reaches the viewer through the server some time after
    // the author's command has answered.
    auto got = arrived<pl::Story>(*viewer_, [&](const pl::Story& s) { return s.id == id; });
    EXPECT_TRUE(got) << id;
    if (!got) return {};
    store::Story story;
    story.id = got->id;
    story.author = author_->user();
    story.ts = got->ts;
    story.text = got->text;
    // The attachment is marked as not downloaded, which is why story_data refuses it until
    // download_story has run.
    if (got->file) story.file = store::Attachment{*got->file, false};
    // save_stories takes the whole list, so the new story is appended to what is stored already.
    auto stored = list(*viewer_);
    stored.push_back(story);
    EXPECT_TRUE(client::stories::save_stories(*viewer_->client->store, stored));
    return *got;
  }
  // The file holds nothing but the letter v, so its kind can come from the name alone. The stream
  // is a temporary, closed at the end of its statement, so the file is complete before its path is
  // handed over as one the user picked.
  fs::path file_named(const std::string& name, std::size_t size) {
    const fs::path path = root_.path() / name;
    std::ofstream(path, std::ios::binary) << std::string(size, 'v');
    hand(path);
    return path;
  }

  Device* author_ = nullptr;
  Device* viewer_ = nullptr;
};

// The author posts, the viewer downloads and views, then the author deletes. Each part needs what
// the one before it left in the two stores.
TEST_F(StoryCommands, AFileStoryIsDownloadedOpenedSeenAndDeleted) {
  const std::string path = file_named("deniz.jpg", 3000).string();
  const std::string posted = answer("post_story_file", R"({"path":")" + path + R"(","caption":"  dalga  "})");
  EXPECT_NE(posted.find(R"("mine":true)"), std::string::npos) << posted;
  EXPECT_NE(posted.find(R"("kind":"image")"), std::string::npos) << posted;
  EXPECT_NE(posted.find(R"("caption":"dalga")"), std::string::npos) << posted;
  const std::string id = id_of(posted);
  keep_received(id);

  // From here on the commands run as the viewer, whose copy of the story has no file yet.
  activate(viewer_->client);
  EXPECT_EQ(answer("story_data", R"({"id":")" + id + "\"}"), "error: hikaye henüz inmedi");
  EXPECT_EQ(answer("download_story", R"({"id":")" + id + "\"}"), "null");
  // The 3000 bytes are the posted ones again, after the way through the server and the viewer's
  // own folder.
  const Answered media = answer_of(invoke_json("story_data", R"({"id":")" + id + "\"}"));
  EXPECT_EQ(media.kind, Answer::Kind::bytes);
  EXPECT_EQ(media.text, std::string(3000, 'v'));
  EXPECT_EQ(answer("story_data", R"({"id":"yok"})"), "error: hikaye yok");

  EXPECT_EQ(answer("view_story", R"({"id":")" + id + "\"}"), "null");
  EXPECT_TRUE(list(*viewer_).at(0).seen);
  EXPECT_TRUE(arrived<pl::StoryView>(*author_, [&](const pl::StoryView& v) { return v.id == id; }));
  EXPECT_EQ(answer("view_story", R"({"id":")" + id + "\"}"), "null") << "seen already: nothing sent again";
  EXPECT_EQ(answer("delete_story", R"({"id":")" + id + "\"}"), "error: hikaye yok") << "someone else's story";

  activate(author_->client);
  // The path is worked out while the story is still stored, since the lookup is given the store as
  // well as the id; after the deletion it serves to show that the file is gone.
  const fs::path file = client::media::story_file_path(*author_->client->store, author_->client->profile_dir, id);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(answer("view_story", R"({"id":")" + id + "\"}"), "null") << "the user's own story";
  EXPECT_EQ(answer("delete_story", R"({"id":")" + id + "\"}"), "null");
  EXPECT_TRUE(list(*author_).empty());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(arrived<pl::StoryDelete>(*viewer_, [&](const pl::StoryDelete& d) { return d.ids == std::vector{id}; }));
  EXPECT_EQ(answer("delete_story", R"({"id":")" + id + "\"}"), "error: hikaye yok");
  // Counted at the end, after the viewer's repeated view and the author's view of the own story,
  // neither of which may add a second one.
  std::size_t views = 0;
  for (const auto& p : author_->inbox->entries()) views += std::holds_alternative<pl::StoryView>(p);
  EXPECT_EQ(views, 1u);
}

TEST_F(StoryCommands, TextStoriesAndTheRefusals) {
  const std::string text(800, 'y');
  const std::string posted = answer("post_story_text", R"({"text":")" + text + R"(","bg":"#12ab9F"})");
  // The closing quote in the searched text makes the length exact: 700 letters and no more, out of
  // the 800 sent.
  EXPECT_NE(posted.find(R"("text":")" + std::string(700, 'y') + "\""), std::string::npos) << "cut to 700";
  EXPECT_NE(posted.find(R"("bg":"#12ab9F")"), std::string::npos);
  const std::string id = id_of(posted);
  EXPECT_EQ(answer("story_data", R"({"id":")" + id + "\"}"), "error: yazı hikayesi");
  // A background that is no colour code is dropped and the story is posted all the same, which
  // makes it the second stored one.
  EXPECT_NE(answer("post_story_text", R"({"text":"x","bg":"kırmızı"})").find(R"("bg":null)"), std::string::npos);

  // A file one byte over the limit is refused by its size, before it is read.
  const fs::path big = root_.path() / "büyük.mp4";
  // The file is created empty and then stretched, so no 30 MB have to be written. With its
  // permissions gone, an attempt to read it would give another error than the expected one, unless
  // the tests run as root.
  std::ofstream(big, std::ios::binary).close();
  fs::resize_file(big, client::stories::STORY_MAX_FILE_BYTES + 1);
  fs::permissions(big, fs::perms::none);
  // The missing file is handed over like the others, so its refusal comes from opening it and not
  // from a path the user never picked.
  const struct {
    const char* what;
    std::string args;
    std::string error;
  } rows[] = {
      {"blanks only", R"({"text":"   ","bg":null})", "error: boş hikaye"},
      {"over 30 MB", R"({"path":")" + hand(big) + R"(","caption":null})", "error: hikaye en fazla 30 MB olabilir"},
      {"a text file", R"({"path":")" + file_named("not.txt", 10).string() + "\"}",
       "error: hikayede yalnızca fotoğraf veya video paylaşılabilir"},
      {"no extension", R"({"path":")" + file_named("dosya", 10).string() + "\"}",
       "error: hikayede yalnızca fotoğraf veya video paylaşılabilir"},
      {"no such file", R"({"path":")" + hand(root_.path() / "yok.jpg") + "\"}",
       "error: No such file or directory"},
  };
  // The first argument's name picks the command: rows that begin with "text" go to
  // post_story_text, the rest to post_story_file.
  for (const auto& row : rows)
    EXPECT_EQ(answer(row.args.starts_with(R"({"text")") ? "post_story_text" : "post_story_file", row.args), row.error)
        << row.what;
  // The two are the shortened text and the one whose background was dropped.
  EXPECT_EQ(list(*author_).size(), 2u) << "refusals store nothing";

  // The setting is written straight to the store and counts for the next command. The viewer is
  // still a contact, but "only" on otherwise default settings leaves nobody who may see the story.
  store::Settings only = store::Settings::defaults();
  only.story_privacy = "only";
  ASSERT_TRUE(store::kv_put(*author_->client->store, store::kv_keys::SETTINGS, only));
  EXPECT_EQ(answer("post_story_text", R"({"text":"kimse"})"),
            "error: hikayeni görecek kimse yok (önce birileriyle sohbet et ya da gizlilik ayarını değiştir)");
}

}  // namespace
}  // namespace lumbrio::bridge::testing
