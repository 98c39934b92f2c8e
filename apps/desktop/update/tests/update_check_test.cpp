/*
 * Drives whole update checks against a test server: ask for the offer, test its version and
 * signature, fetch the installer in pieces, compare the result with the signed hash and keep it.
 * Outcomes are read from the Result, the state's status and the phases of the recorded events,
 * while the server's request counts show what was not asked again. The running version is 0.13.9
 * throughout, which decides what counts as newer. The server and the download folder outlive a
 * state, so a second state can stand for the next start of the program.
 */
#include "apps/desktop/update/update_check.h"

#include "apps/desktop/client/media/sealed_file.h"

#include "apps/desktop/update/tests/update_fixture.h"
#include "apps/desktop/update/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace lumbrio::update {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Reads the bytes as they are; a missing file gives an empty vector.
std::vector<std::uint8_t> file_at(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UpdateCheck : public UpdateTest {
 protected:
  // Waits for the coroutine to end, so the status can be read right after.
  Result<void> check(UpdateState& state, client::Client& client) {
    return run(client, check_and_download_update(state, client));
  }
};

TEST_F(UpdateCheck, DownloadsNewerSignedReleaseInPiecesAndKeepsIt) {
  auto client = online("a");
  // Three pieces of 524,288 bytes and a short last one; the server hands out
  // less than asked, so every request asks from what has arrived.
  const auto file = installer_bytes(3 * UPDATE_PIECE_BYTES + 1000);
  // "0.13.10" is newer only when its parts are compared as numbers; as text it would sort before
  // "0.13.9".
  auto served_offer = served(offer("0.13.10", file), file);
  // The file has 1,573,864 bytes. Three pieces of 524,287 leave 1,003 for a fourth, hence the four
  // requests counted below; asking at fixed steps of 524,288 would skip a byte after each short
  // piece.
  served_offer.max_piece = UPDATE_PIECE_BYTES - 1;
  server_.set_update_offer(served_offer);

  auto state = make_state();
  ASSERT_TRUE(check(*state, *client));
  const UpdateStatus status = state->status();
  EXPECT_EQ(status.phase, phase::READY);
  EXPECT_EQ(status.version, "0.13.10");
  EXPECT_EQ(status.notes, "Yenilikler");
  EXPECT_EQ(status.size, file.size());
  EXPECT_EQ(status.progress, 1.0F);
  EXPECT_EQ(status.installer, downloads_.path() / "Setup.exe");
  EXPECT_EQ(file_at(downloads_.path() / "Setup.exe"), file);
  EXPECT_EQ(server_.received("update_chunk"), 4u);
  const auto seen = phases();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), phase::CHECKING);
  EXPECT_EQ(seen.back(), phase::READY);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), phase::DOWNLOADING), 5) << "the start and one per piece";

  // While ready, a further check asks nothing.
  ASSERT_TRUE(check(*state, *client));
  EXPECT_EQ(server_.received("update_info"), 1u);

  // A new process finds the installer and never downloads it again.
  auto next = make_state();
  // Both states report into the same log, so the first one's events are counted off.
  const std::size_t events_before = phases().size();
  ASSERT_TRUE(check(*next, *client));
  EXPECT_EQ(next->status().phase, phase::READY);
  EXPECT_EQ(server_.received("update_chunk"), 4u);
  const auto later = phases();
  EXPECT_EQ(std::vector<std::string>(later.begin() + static_cast<long>(events_before), later.end()),
            (std::vector<std::string>{"checking", "checking", "ready"}));
}

TEST_F(UpdateCheck, NothingNewerIsLatestWithoutError) {
  auto client = online("a");
  const auto file = installer_bytes(100);
  struct Case {
    const char* what;
    std::string info_json;
  };
  // The last two look higher than 0.13.9 but are not three plain numbers; they count as nothing
  // newer, not as a failed check.
  const Case cases[] = {
      {"no offer", "null"},
      {"the running version", offer_json(offer("0.13.9", file))},
      {"an older one", offer_json(offer("0.13.8", file))},
      {"two parts", offer_json(offer("1.0", file))},
      {"a suffix", offer_json(offer("1.0.0-beta", file))},
  };
  for (const auto& c : cases) {
    server_.set_update_offer(testserver::UpdateOffer{.info_json = c.info_json, .file = file});
    auto state = make_state();
    ASSERT_TRUE(check(*state, *client)) << c.what;
    EXPECT_EQ(state->status().phase, phase::LATEST) << c.what;
    EXPECT_EQ(state->status().error, std::nullopt) << c.what;
    EXPECT_EQ(state->status().version, std::nullopt) << c.what;
  }
  EXPECT_EQ(server_.received("update_chunk"), 0u);
}

TEST_F(UpdateCheck, RefusesWhatDoesNotMatchItsSignedDescription) {
  auto client = online("a");
  const auto file = installer_bytes(2000);
  struct Case {
    const char* what;
    testserver::UpdateOffer served;
    std::string_view error;
  };
  auto capital = offer("0.14.0", file);
  capital.sha256 = client::media::sha256_hex(file);
  std::transform(capital.sha256.begin(), capital.sha256.end(), capital.sha256.begin(), ::toupper);
  // Signed after the change to capitals, so the offer passes check_offer() and fails only when its
  // hash is compared with the downloaded file's.
  capital.signature = key_.sign(capital);
  auto tampered = offer("0.14.0", file);
  // The signature is left as it was, over a size of 2000, so this offer is refused before the
  // download.
  tampered.size += 1;
  auto other_bytes = file;
  // One flipped bit keeps the length right, so only the hash can tell.
  other_bytes[10] ^= 1;
  const Case cases[] = {
      {"a size changed after signing", served(tampered, file), texts::BAD_SIGNATURE},
      {"another file than signed", served(offer("0.14.0", file), other_bytes), texts::DOWNLOAD_CORRUPT},
      {"a capital sha256 never matches", served(capital, file), texts::DOWNLOAD_CORRUPT},
      {"a total one byte off",
       testserver::UpdateOffer{.info_json = offer_json(offer("0.14.0", file)), .file = file, .total = file.size() + 1},
       texts::TOTAL_MISMATCH},
      {"an empty piece",
       testserver::UpdateOffer{.info_json = offer_json(offer("0.14.0", file)), .file = {}, .total = file.size()},
       texts::DOWNLOAD_CUT},
  };
  for (const auto& c : cases) {
    server_.set_update_offer(c.served);
    auto state = make_state();
    auto checked = check(*state, *client);
    ASSERT_FALSE(checked) << c.what;
    EXPECT_EQ(checked.error().text(), c.error) << c.what;
    EXPECT_EQ(state->status().phase, phase::FAILED) << c.what;
    EXPECT_EQ(state->status().error, std::string(c.error)) << c.what;
    EXPECT_FALSE(fs::exists(downloads_.path() / "Setup.exe")) << c.what << ": nothing unchecked is kept";
  }
}

TEST_F(UpdateCheck, OfflineAccountFailsTheCheck) {
  register_offline("a");
  auto client = open("a");
  auto state = make_state();
  auto checked = check(*state, *client);
  ASSERT_FALSE(checked);
  // The client's own text reaches both the Result and the status unchanged.
  EXPECT_EQ(checked.error().text(), "çevrimdışı");
  EXPECT_EQ(state->status().phase, phase::FAILED);
  EXPECT_EQ(state->status().error, "çevrimdışı");
}

TEST_F(UpdateCheck, OneCheckAtATime) {
  auto client = online("a");
  server_.set_update_offer(testserver::UpdateOffer{.info_json = "null", .file = {}});
  server_.set_request_fault("update_info", testserver::RequestFault::held);
  auto state = make_state();
  auto first = start(*client, check_and_download_update(*state, *client));
  // Without this wait the second check could get in first.
  ASSERT_TRUE(server_.wait_until([&] { return server_.received("update_info") == 1; }));

  ASSERT_TRUE(check(*state, *client)) << "the second returns at once";
  EXPECT_EQ(state->status().phase, phase::CHECKING) << "and changes nothing";

  // Must come before first.get(), which would otherwise wait for an answer the server is holding
  // back.
  server_.release_held();
  ASSERT_TRUE(first.get());
  EXPECT_EQ(state->status().phase, phase::LATEST);
  EXPECT_EQ(server_.received("update_info"), 1u);
  EXPECT_EQ(phases(), (std::vector<std::string>{"checking", "latest"}));
}

}  // namespace
}  // namespace lumbrio::update
