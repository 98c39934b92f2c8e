// Limits on what a page can leave in memory: the upload cap, chunks past the
// announced size, unknown ids, one read of a raw answer, and the idle minute.
#include "apps/desktop/main/bridge/page_buffers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lumbrio::bridge {
namespace {

using namespace std::chrono_literals;

// The span borrows the text, so whatever s points at must outlive the call that reads it. Its
// length comes from the view: a plain literal ends at its first NUL unless a length is given.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class PageBuffersTest : public ::testing::Test {
 protected:
  // Declared before buffers_, because members are built in that order and buffers_ takes this
  // clock in its initializer.
  std::shared_ptr<net::ManualClock> clock_ = std::make_shared<net::ManualClock>();
  PageBuffers buffers_{clock_};
};

TEST_F(PageBuffersTest, UploadsStopAtTheLargestRawBody) {
  EXPECT_TRUE(buffers_.open_upload(RAW_BODY_MAX_BYTES));
  // One byte more than the accepted size above, which fixes the cap as inclusive.
  auto over = buffers_.open_upload(RAW_BODY_MAX_BYTES + 1);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text(), "dosya çok büyük (en fazla 99 MB)");
}

TEST_F(PageBuffersTest, ChunksJoinUpToTheAnnouncedSize) {
  const std::string id = buffers_.open_upload(6).value();
  EXPECT_EQ(id.size(), 32u);
  ASSERT_TRUE(buffers_.add_chunk(id, bytes_of("abc")));
  // A second upload opened while the first is half full, so its failed take also shows that ids
  // keep their bytes apart.
  auto early = buffers_.open_upload(1).value();
  EXPECT_EQ(buffers_.take_upload(early).error().text(), "yükleme eksik") << "nothing sent yet";
  // The explicit length 3 carries the NUL through. 3 + 3 bytes fill the announced 6 exactly.
  ASSERT_TRUE(buffers_.add_chunk(id, bytes_of(std::string_view("d\0f", 3))));
  EXPECT_EQ(buffers_.take_upload(id).value().view(), std::string_view("abcd\0f", 6));
  EXPECT_EQ(buffers_.take_upload(id).error().text(), "yükleme bulunamadı") << "taken once";
  EXPECT_TRUE(buffers_.take_upload(buffers_.open_upload(0).value())) << "an empty body";
}

TEST_F(PageBuffersTest, ChunkPastTheSizeFailsTheUpload) {
  const std::string id = buffers_.open_upload(3).value();
  ASSERT_TRUE(buffers_.add_chunk(id, bytes_of("ab")));
  // 2 bytes held plus 2 makes 4, over the announced 3.
  EXPECT_EQ(buffers_.add_chunk(id, bytes_of("cd")).error().text(), "yükleme bildirilen boyutu aştı");
  // This single byte would have fitted (2 + 1 = 3), so the refusal comes from the upload being
  // gone, not from its size.
  EXPECT_EQ(buffers_.add_chunk(id, bytes_of("c")).error().text(), "yükleme bulunamadı") << "freed";
  EXPECT_EQ(buffers_.add_chunk("unknown", bytes_of("c")).error().text(), "yükleme bulunamadı");
}

TEST_F(PageBuffersTest, RawAnswerIsReadOnce) {
  const std::string id = buffers_.hold_answer(SecretBytes::copy_of(std::string_view("raw")));
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(buffers_.take_answer(id)->view(), "raw");
  EXPECT_FALSE(buffers_.take_answer(id));
}

TEST_F(PageBuffersTest, IdleOrOrphanedBuffersAreFreed) {
  const std::string upload = buffers_.open_upload(2).value();
  const std::string answer = buffers_.hold_answer(SecretBytes::copy_of(std::string_view("x")));
  clock_->advance(59'999ms);
  ASSERT_TRUE(buffers_.add_chunk(upload, bytes_of("a"))) << "a chunk keeps the upload alive";
  // The answer is now 60,000 ms old, while the upload has been idle for 1 ms.
  clock_->advance(1ms);
  EXPECT_FALSE(buffers_.take_answer(answer)) << "a minute without its read";
  // 59,999 ms since the last chunk, though 119,998 ms since the upload was opened.
  clock_->advance(59'998ms);
  EXPECT_TRUE(buffers_.add_chunk(upload, bytes_of("b"))) << "idle since its last chunk only";

  const std::string held = buffers_.hold_answer(SecretBytes::copy_of(std::string_view("y")));
  // The upload holds its full 2 bytes here, so the failed take below is due to this call and not
  // to missing data.
  buffers_.clear();
  EXPECT_FALSE(buffers_.take_answer(held)) << "the page went";
  EXPECT_FALSE(buffers_.take_upload(upload));
}

}  // namespace
}  // namespace lumbrio::bridge
