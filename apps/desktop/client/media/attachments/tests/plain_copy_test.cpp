// The plain copy of an attachment on an offline account: the judge's two
// steps in their order, and where the copy goes.
#include "apps/desktop/client/media/attachments/plain_copy.h"

#include "apps/desktop/client/media/attachments/attachments.h"
#include "apps/desktop/client/media/tests/test_images.h"
#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/store/app_dirs.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace lumbrio::client::testing {
namespace {

namespace fs = std::filesystem;

// What the judge was asked; function pointers carry no state of their own.
int name_asked = 0;
int content_asked = 0;
// The defaults let a file through both steps. A test that changes them has to put them back, as
// they outlive the fixture.
bool name_refuses = false;
bool content_allows = true;

// Zeroes both counters each time a judge is made, so a count read after copy() belongs to that one
// call. The two answers point opposite ways: true from the name step refuses the file, true from
// the content step allows it. The flags themselves are left as the test set them.
media::OpenJudge recording_judge() {
  name_asked = content_asked = 0;
  return {[](std::string_view) {
            ++name_asked;
            return name_refuses;
          },
          [](std::string_view, std::span<const std::uint8_t>) {
            ++content_asked;
            return content_allows;
          }};
}

class PlainCopyTest : public OfflineAccountTest {
 protected:
  // Prepares a file message in the conversation "u-peer" and returns its id. A failure is recorded
  // as a test failure and gives an empty id.
  std::string sent_file(const std::string& name, const std::string& text) {
    const auto bytes = media::testing::bytes_of(text);
    media::FileDraft draft{.conv = "u-peer", .name = name, .bytes = bytes};
    auto view = run(*client_, media::prepare_files({*account(*client_).messaging, *account(*client_).people,
                                                    *account(*client_).media},
                                                   std::move(draft)));
    EXPECT_TRUE(view) << view.error().text();
    return view ? view->id : std::string();
  }
  // Builds a new judge for each call, which is what resets the counters.
  Result<fs::path> copy(const std::string& id) { return run(*client_, media::plain_copy(*client_, id, recording_judge())); }
  static fs::path copies() { return store::plain_copies_dir().value(); }
};

TEST_F(PlainCopyTest, TheJudgeDecidesByNameFirstThenByContent) {
  const std::string id = sent_file("not.txt", "merhaba");
  // In the first case the content step would allow the file, yet it must be asked 0 times: a
  // refusal by name ends the matter. The other two pass the name step and differ only in the
  // content answer.
  const struct {
    bool name_refuses;
    bool content_allows;
    int content_asked;
    bool copied;
  } cases[] = {{true, true, 0, false}, {false, false, 1, false}, {false, true, 1, true}};
  for (const auto& c : cases) {
    // Clears what an earlier case may have left, so the existence check below speaks for this case
    // alone. A folder that isn't there is no error for remove_all.
    fs::remove_all(copies() / id);
    name_refuses = c.name_refuses;
    content_allows = c.content_allows;
    auto file = copy(id);
    EXPECT_EQ(name_asked, 1);
    EXPECT_EQ(content_asked, c.content_asked) << "the name is judged before the attachment is decrypted";
    // ASSERT rather than EXPECT, because the lines below read either the error or the path and
    // need the result to be of the expected kind.
    ASSERT_EQ(static_cast<bool>(file), c.copied);
    if (!file) {
      EXPECT_EQ(file.error().text(),
                "güvenliğin için bu tür dosyalar doğrudan açılmaz; önce kaydet ve kaynağından eminsen kendin aç");
      EXPECT_FALSE(fs::exists(copies() / id)) << "nothing is written for a refused file";
      continue;
    }
    EXPECT_EQ(*file, copies() / id / "not.txt");
    std::ifstream in(*file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "merhaba");
  }
  name_refuses = false;
  content_allows = true;
}

TEST_F(PlainCopyTest, OnlyStoredMessagesWithIdsOfOurOwnForm) {
  store::ChatMessage foreign;
  // This message is in the store, so finding it is not enough: joined to the copies folder, its id
  // would lead outside. It must give "dosya yok", while "yok", which was not saved here, gives
  // "mesaj yok".
  foreign.id = "../disari";
  foreign.conv = "u-peer";
  foreign.file.emplace().r.name = "not.txt";
  save(foreign);
  const struct {
    std::string id;
    std::string error;
  } cases[] = {{"../disari", "dosya yok"}, {"yok", "mesaj yok"}};
  for (const auto& c : cases) {
    auto file = copy(c.id);
    ASSERT_FALSE(file) << c.id;
    EXPECT_EQ(file.error().text(), c.error) << c.id;
  }
}

}  // namespace
}  // namespace lumbrio::client::testing
