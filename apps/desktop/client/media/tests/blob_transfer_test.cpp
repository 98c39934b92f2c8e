// Blobs in pieces through the test server: piece boundaries with progress,
// limits, and servers that answer wrongly.
#include "apps/desktop/client/media/blob_transfer.h"
#include "apps/desktop/client/media/pending_uploads.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/store/kv.h"
#include "tests/support/client_fixture.h"

#include <gtest/gtest.h>

namespace lumbrio::client::media {
namespace {

using client::testing::Event;
using Bytes = std::vector<std::uint8_t>;

// The i / 251 term keeps the bytes from repeating every 256, so swapped or misplaced pieces show.
// With 262,144-byte pieces the first piece starts with 0 and the second with 20 (262144 / 251 =
// 1044, which is 20 modulo 256).
Bytes pattern(std::size_t size) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return b;
}

// Runs the transfer coroutines to their end on the client, so each test reads as plain sequential
// calls. Progress is read back from the fixture's event log.
class BlobTest : public client::testing::ServerTest {
 protected:
  Result<std::string> upload(Client& client, const Bytes& bytes, std::optional<ProgressTarget> target = {}) {
    return run(client, upload_blob(client, bytes, std::move(target)));
  }
  Result<Bytes> download(Client& client, const std::string& blob, std::uint64_t limit,
                         std::optional<ProgressTarget> target = {}) {
    return run(client, download_blob(client, blob, limit, std::move(target)));
  }
  // Returns everything logged since the test began, so later expectations repeat the earlier
  // entries. An event without a payload appears as an empty string.
  std::vector<std::string> progress() const {
    std::vector<std::string> out;
    for (const Event& e : events_->log.entries())
      if (e.name == "progress") out.push_back(e.payload.value_or(""));
    return out;
  }
};

// Runs each test below twice, once with false and once with true as its parameter.
INSTANTIATE_TEST_SUITE_P(AbsentMembers, BlobTest, ::testing::Values(false, true),
                         client::testing::absent_member_name);

TEST_P(BlobTest, PiecesMeetAtTheBoundaryWithProgress) {
  auto client = online("a");
  const ProgressTarget target{"m1", "c1"};

  const Bytes one = pattern(BLOB_PIECE_BYTES);
  auto id = upload(*client, one, target);
  ASSERT_TRUE(id) << id.error().text();
  EXPECT_EQ(server_.received("blob_put"), 1u) << "one piece, marked last, without an id";
  EXPECT_EQ(server_.blob(*id), one);
  EXPECT_EQ(progress(), (std::vector<std::string>{R"({"id":"m1","conv":"c1","done":262144,"total":262144})"}));

  // One byte past the boundary forces a second piece that holds a single byte.
  const Bytes two = pattern(BLOB_PIECE_BYTES + 1);
  auto second = upload(*client, two, target);
  ASSERT_TRUE(second);
  // The server's count runs on through the test: one request for the first upload and two for this
  // one.
  EXPECT_EQ(server_.received("blob_put"), 3u) << "the second piece went to the first piece's blob";
  EXPECT_EQ(server_.blob(*second), two);
  // The limit is the exact size of the blob, which must be enough.
  auto back = download(*client, *second, two.size(), target);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, two);
  EXPECT_EQ(server_.received("blob_get"), 2u);
  // One entry from the first upload, two from the second and two from the download. Progress is
  // reported after a piece is through, so no entry has 0 done.
  EXPECT_EQ(progress(), (std::vector<std::string>{
                            R"({"id":"m1","conv":"c1","done":262144,"total":262144})",
                            R"({"id":"m1","conv":"c1","done":262144,"total":262145})",
                            R"({"id":"m1","conv":"c1","done":262145,"total":262145})",
                            R"({"id":"m1","conv":"c1","done":262144,"total":262145})",
                            R"({"id":"m1","conv":"c1","done":262145,"total":262145})",
                        }));

  // The transfer itself must still succeed; just the reports stop, and the count stays at the five
  // from above.
  client->active = false;
  ASSERT_TRUE(upload(*client, one, target));
  EXPECT_EQ(progress().size(), 5u) << "a background account reports no progress";
}

TEST_P(BlobTest, EmptyFilesAndLimits) {
  auto client = online("a");
  auto empty = upload(*client, {});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text(), "boş dosya");
  EXPECT_EQ(server_.received("blob_put"), 0u) << "the server is not asked";

  // An empty blob can be fetched although an empty upload is refused. One request is needed to
  // learn that its total is zero.
  auto nothing = download(*client, server_.add_blob({}), 10);
  ASSERT_TRUE(nothing) << nothing.error().text();
  EXPECT_TRUE(nothing->empty());
  EXPECT_EQ(server_.received("blob_get"), 1u);

  const std::string hundred = server_.add_blob(pattern(100));
  EXPECT_TRUE(download(*client, hundred, 100)) << "a total equal to the limit is accepted";
  auto big = download(*client, hundred, 99);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().text(), "dosya çok büyük");
}

TEST_P(BlobTest, WrongAnswersEndTheTransferAndNothingIsKept) {
  auto client = online("a");
  // Ten bytes past the boundary, so a download needs a second request and a fault at request 2
  // strikes after one good piece.
  const std::string two_pieces = server_.add_blob(pattern(BLOB_PIECE_BYTES + 10));
  struct Case {
    testserver::BlobFaults faults;
    bool upload;
    const char* error;
    const char* proves;
  };
  // With `total_extra` the server announces 262,159 bytes but holds 262,154, so the client runs
  // out of data five bytes early and must fail rather than return a short file or keep asking.
  const Case cases[] = {
      {{.wrong_kind_at = 2}, true, "beklenmeyen yanıt", "wrong kind in the middle of an upload"},
      {{.wrong_kind_at = 2}, false, "beklenmeyen yanıt", "wrong kind in the middle of a download"},
      {{.total_extra = 5}, false, "indirme yarıda kesildi", "an empty piece before the announced total"},
      {{.piece_extra = 1}, false, "beklenmeyen yanıt", "a piece longer than asked"},
  };
  for (const Case& c : cases) {
    server_.set_blob_faults(c.faults);
    if (c.upload) {
      auto id = upload(*client, pattern(BLOB_PIECE_BYTES + 1));
      ASSERT_FALSE(id) << c.proves;
      EXPECT_EQ(id.error().text(), c.error) << c.proves;
    } else {
      // The limit of 1,048,576 is well above the blob's size, so the refusal comes from the fault
      // and not from the limit.
      auto bytes = download(*client, two_pieces, 1 << 20);
      ASSERT_FALSE(bytes) << c.proves;
      EXPECT_EQ(bytes.error().text(), c.error) << c.proves;
    }
  }
  // Clears the blob faults first, so the dropped connection is the sole cause of the next error.
  server_.set_blob_faults({});
  server_.set_request_fault("blob_get", testserver::RequestFault::drop_connection);
  auto lost = download(*client, two_pieces, 1 << 20);
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error().text(), "bağlantı koptu") << "the request's own error, unchanged";
}

TEST_P(BlobTest, ASealedFileTravelsAsABlobAndWaitsInThePendingList) {
  auto client = online("a");
  // Larger than one piece: sealed it is 300,016 bytes, which travel as 262,144 and then 37,872.
  const Bytes file = pattern(300'000);
  // `file` is a local that outlives the wait, as sealing on the pool works on a view of it.
  auto sealed = run(*client, seal_file_on(client->blocking, file, "rapor.pdf"));
  ASSERT_TRUE(sealed) << sealed.error().text();
  PendingUploads pending;
  const std::string message_id = "0123456789abcdef0123456789abcdef";
  // The message id is listed before the upload starts and taken off after the file has come back
  // and opened.
  ASSERT_TRUE(run(*client, pending.change_on(*client, message_id, PendingUploads::Change::add)));
  EXPECT_EQ(*store::kv_get_pending_uploads(*client->store), std::optional(std::vector<std::string>{message_id}));

  auto blob = upload(*client, sealed->sealed);
  ASSERT_TRUE(blob);
  // The limit must be the sealed size. `ref.size` is the plain size, 16 bytes less, and would
  // refuse the blob.
  auto fetched = download(*client, *blob, sealed->sealed.size());
  ASSERT_TRUE(fetched);
  auto opened = decrypt_file(sealed->ref, *fetched);
  ASSERT_TRUE(opened) << opened.error().text();
  EXPECT_EQ(Bytes(opened->data(), opened->data() + opened->size()), file);
  ASSERT_TRUE(run(*client, pending.change_on(*client, message_id, PendingUploads::Change::remove)));
  // Removing the last id leaves a stored empty list, not an absent entry.
  EXPECT_EQ(*store::kv_get_pending_uploads(*client->store), std::optional(std::vector<std::string>{}));
}

}  // namespace
}  // namespace lumbrio::client::media
