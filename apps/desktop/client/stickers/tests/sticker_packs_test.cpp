// A shares a sticker pack with B and B installs it, through the test server;
// shared packs that are too big, of other types, over the pack limit, or that
// carry the id of a pack of the user's own.
#include "apps/desktop/client/stickers/sticker_packs.h"

#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/client/stickers/tests/sticker_fixture.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/sqlite.h"

#include <fmt/format.h>

#include <algorithm>

namespace lumbrio::client::testing {
namespace {

using media::testing::png_image;

// Runs the sticker pack commands for one device at a time and waits for each result. Helper
// failures are recorded with EXPECT, so a helper still returns and the test goes on with what it
// got.
class StickerPacksTest : public DevicesTest {
 protected:
  Result<messaging::MessageView> share(Device& from, const std::string& conv, const std::string& pack) {
    return run(*from.client, stickers::pack_share(sticker_states(*this, *from.client), conv, pack));
  }
  Result<store::StickerLibraryView> install(Device& d, const std::string& message_id) {
    return run(*d.client, stickers::pack_install(sticker_states(*this, *d.client), message_id));
  }
  // The last pack payload `d` received.
  proto::payload::Pack received_pack(Device& d, std::size_t count = 1) {
    const auto is_pack = [](const proto::Payload& p) { return std::holds_alternative<proto::payload::Pack>(p); };
    EXPECT_TRUE(d.inbox->wait_count(is_pack, count));
    // Stays default-built when no pack arrived, so the caller then compares against empty fields
    // besides the failed wait.
    proto::payload::Pack last;
    // Each match overwrites the one before, which leaves the newest in inbox order: with two
    // shares received, the second.
    for (const auto& p : d.inbox->entries())
      if (is_pack(p)) last = std::get<proto::payload::Pack>(p);
    return last;
  }
  // Keeps a pack message in `d`'s store as an incoming one is kept; its id.
  std::string keep_pack_message(Device& d, const proto::StickerPackRef& pack, std::string kind = "pack",
                                std::string conv = "u-sharer") {
    store::ChatMessage m;
    // The counter goes up before it is used, so the first id is 31 zeros and a 1. Ids differ
    // within one test even when two messages carry the same pack.
    m.id = fmt::format("{:032x}", ++kept_);
    m.conv = std::move(conv);
    m.ts = 1;
    m.status = "received";
    m.kind = std::move(kind);
    m.body = proto::json::to_json(pack);
    EXPECT_TRUE(store::insert_message(*d.client->store, m));
    return m.id;
  }
  // A sealed PNG whose blob the server holds (or other bytes under a PNG's name).
  proto::FileRef shared_png(std::string name = "k.png", const media::testing::Bytes& bytes = png_image(16, 12)) {
    auto sealed = media::seal_file(bytes, name);
    // The ref can name its blob only once the server has taken the sealed bytes and given an id.
    sealed->ref.blob = server_.add_blob(sealed->sealed);
    sealed->ref.sticker = true;
    return sealed->ref;
  }
  // The first sticker creates the pack through "new:", the others go to it through "pack:". Asking
  // for zero stickers creates no pack and gives an empty id.
  std::string new_pack(Device& d, const std::string& name, int stickers) {
    std::string id;
    for (int i = 0; i < stickers; ++i) {
      add_png(*this, *d.client, i == 0 ? "new:" + name : "pack:" + id);
      // A new pack is appended to the library, so the last one is the pack just made.
      id = library_of(*d.client).packs.back().id;
    }
    return id;
  }

  std::uint64_t kept_ = 0;
};

TEST_F(StickerPacksTest, BInstallsWhatAShares) {
  Device& a = device("a");
  Device& b = device("b");
  const std::string pack_id = new_pack(a, "Kediler", 2);
  const std::string own = new_pack(b, "Benim", 1);
  // Counted after both packs exist, so that only uploads made by the two shares enter the
  // difference.
  const std::size_t puts = server_.received("blob_put");
  auto shared = share(a, b.user(), pack_id);
  ASSERT_TRUE(shared) << shared.error().text();
  EXPECT_EQ(shared->kind, "pack");
  EXPECT_EQ(shared->status, "sending");
  ASSERT_TRUE(share(a, b.user(), pack_id));
  // Uploading again on every share would give 4 here, two stickers times two shares.
  EXPECT_EQ(server_.received("blob_put") - puts, 2u) << "two stickers, uploaded by the first share only";
  const store::Lib a_library = library_of(*a.client);
  // The payload checked below has no thumbs. This shows that they were dropped from what was sent
  // and not from A's library.
  for (const auto& item : a_library.packs.back().items) EXPECT_TRUE(item.r.thumb) << "the library keeps it";

  // Waits for both shares, since A sent the pack twice.
  const auto sent = received_pack(b, 2);
  EXPECT_EQ(sent.pack.id, pack_id);
  EXPECT_EQ(sent.pack.name, "Kediler");
  ASSERT_EQ(sent.pack.items.size(), 2u);
  for (const auto& ref : sent.pack.items) EXPECT_FALSE(ref.thumb);
  const std::string message = keep_pack_message(b, sent.pack);

  auto view = install(b, message);
  ASSERT_TRUE(view) << view.error().text();
  store::Lib lib = library_of(*b.client);
  ASSERT_EQ(lib.packs.size(), 2u);
  EXPECT_EQ(lib.packs[0].id, own);
  // A copy, because `lib` is loaded again after the reinstall and the old sticker ids are still
  // needed for comparison.
  const store::Pack installed = lib.packs[1];
  EXPECT_EQ(installed.id, pack_id);
  EXPECT_EQ(installed.shared, pack_id);
  EXPECT_EQ(view->packs.back().id, pack_id);
  ASSERT_EQ(installed.items.size(), 2u);
  const auto& a_items = a_library.packs.back().items;
  for (std::size_t i = 0; i < 2; ++i) {
    const store::Item& item = installed.items[i];
    // A sticker's file path is built from its id, so an installed sticker gets a new id of its own
    // instead of the sharer's.
    EXPECT_NE(item.id, a_items[i].id);
    EXPECT_EQ(item.uploaded_at, 0);
    EXPECT_TRUE(item.r.sticker);
    auto opened = run(*b.client, stickers::sticker_data(*b.client, item.id));
    ASSERT_TRUE(opened) << opened.error().text();
    // The same 16 by 12 PNG that `add_png` stored, compared by length after A's sealing, the
    // upload, B's download and opening.
    EXPECT_EQ(opened->size(), png_image(16, 12).size());
  }

  // The same message again: the pack keeps its id and place, but its stickers are new items with
  // new files.
  ASSERT_TRUE(install(b, message));
  lib = library_of(*b.client);
  ASSERT_EQ(lib.packs.size(), 2u) << "replaced, not added";
  EXPECT_EQ(lib.packs[1].id, pack_id);
  EXPECT_NE(lib.packs[1].items[0].id, installed.items[0].id);
  EXPECT_FALSE(std::filesystem::exists(sticker_file(*b.client, installed.items[0].id)));
  // One file of "Benim" and two of the reinstalled pack. Had the first install's files stayed,
  // there would be 5.
  EXPECT_EQ(sticker_file_count(*b.client), 3u);
}

// The cases run one after another on the same library. Each has a pack id of its own, so none
// counts as a reinstall and an installed pack is the last in the list.
TEST_F(StickerPacksTest, SharedPacksOfEveryShape) {
  Device& b = device("b");
  const proto::FileRef png = shared_png();
  proto::FileRef svg = png;
  // Same blob and digest as the good PNG, so only the type can be the reason it is left out.
  svg.mime = "image/svg+xml";
  proto::FileRef bad_digest = png;
  bad_digest.sha256 = "zz";
  auto big = media::seal_file(std::vector<std::uint8_t>(100, 1), "b.png");
  // 12 * 1024 * 1024 + 1 bytes, one more than 12 MiB. The ref was made from 100 bytes, so it is
  // the blob itself that is too big.
  big->ref.blob = server_.add_blob(std::vector<std::uint8_t>(12'582'913, 1));
  // 120 is the largest pack accepted and 121 the first refused. The entries are all the same ref,
  // yet each becomes an item with its own file.
  const std::vector<proto::FileRef> many_120(120, png);
  const std::vector<proto::FileRef> many_121(121, png);
  // 60 times k and then 10 times x: the expected name has no x, which shows the cut falls after
  // the 60th character.
  const std::string seventy = std::string(60, 'k') + std::string(10, 'x');
  const proto::FileRef text = shared_png("metin.png", media::testing::bytes_of("<svg>değil</svg>"));
  const proto::FileRef huge = shared_png("dev.png", media::testing::png_header_only(50000, 50000));
  // Refs that cannot be used are skipped and the pack still installs, even with 0 items. Too many
  // items or an oversized blob refuse the pack as a whole.
  const struct {
    const char* what;
    proto::StickerPackRef pack;
    std::string error;  // empty: installed
    std::size_t items = 0;
    std::string name = {};
  } cases[] = {
      {"121 items", {"p121", "P", many_121}, "paket çok büyük"},
      {"120 items", {"p120", "P", many_120}, "", 120, "P"},
      {"all SVG", {"psvg", "S", {svg, svg}}, "", 0, "S"},
      {"a digest that does not pass is skipped", {"pbad", "B", {bad_digest, png}}, "", 1, "B"},
      {"an oversized blob after a good one", {"pbig", "G", {png, big->ref}}, "dosya çok büyük"},
      {"a 70-character name", {"plong", seventy, {png}}, "", 1, std::string(60, 'k')},
      {"an empty name", {"pempty", "", {png}}, "", 1, ""},
      {"what its bytes make no picture of is left out", {"pjunk", "J", {text, png, huge}}, "", 1, "J"},
  };
  for (const auto& c : cases) {
    // Taken anew for each case, because the packs installed by earlier cases stay.
    const store::Lib before = library_of(*b.client);
    const std::size_t files = sticker_file_count(*b.client);
    auto installed = install(b, keep_pack_message(b, c.pack));
    if (!c.error.empty()) {
      ASSERT_FALSE(installed) << c.what;
      EXPECT_EQ(installed.error().text(), c.error) << c.what;
      EXPECT_EQ(library_of(*b.client), before) << c.what;
      // In the oversized case a good PNG comes first in the pack, and its file must not stay
      // either.
      EXPECT_EQ(sticker_file_count(*b.client), files) << c.what << ": no file left";
      continue;
    }
    ASSERT_TRUE(installed) << c.what << ": " << installed.error().text();
    const store::Pack pack = library_of(*b.client).packs.back();
    EXPECT_EQ(pack.id, c.pack.id) << c.what;
    EXPECT_EQ(pack.name, c.name) << c.what;
    EXPECT_EQ(pack.items.size(), c.items) << c.what;
    // Grows by exactly the items kept, so a skipped sticker leaves no file. For "J" that is 1 of
    // 3.
    EXPECT_EQ(sticker_file_count(*b.client), files + c.items) << c.what;
  }

  // The first message holds a well-formed pack and is refused for its kind alone. The second id is
  // in no store.
  const struct {
    std::string message;
    std::string error;
  } refusals[] = {{keep_pack_message(b, {"f", "F", {png}}, "file"), "bu mesaj paket değil"}, {"yok", "mesaj yok"}};
  for (const auto& r : refusals) {
    auto installed = install(b, r.message);
    // `error()` is read only on failure; an unexpected success shows up as "installed" in the
    // mismatch.
    EXPECT_EQ(installed ? "installed" : installed.error().text(), r.error);
  }
}

TEST_F(StickerPacksTest, SixtyPacksTakeOnlyAReinstall) {
  Device& b = device("b");
  const proto::FileRef png = shared_png();
  const std::string again = keep_pack_message(b, {"tekrar", "T", {png}});
  ASSERT_TRUE(install(b, again));
  store::Lib lib = library_of(*b.client);
  // 59 packs beside the installed one make 60. They have no stickers, so they add no files.
  for (int i = 0; i < 59; ++i) lib.packs.push_back({fmt::format("{:032x}", i), "P", {}});
  // Moves "tekrar" from the first place to the last.
  std::rotate(lib.packs.begin(), lib.packs.begin() + 1, lib.packs.end());
  ASSERT_TRUE(store::save_sticker_library(*b.client->store, lib));
  const std::size_t files = sticker_file_count(*b.client);

  // An id not in the library would make 61 packs.
  auto refused = install(b, keep_pack_message(b, {"yeni", "Y", {png}}));
  EXPECT_EQ(refused ? "installed" : refused.error().text(), "en fazla 60 paket olabilir");
  EXPECT_EQ(sticker_file_count(*b.client), files) << "the downloaded sticker is not kept";
  // Allowed with a full library, because the old pack goes as the new one comes and the count
  // stays at 60.
  auto reinstalled = install(b, again);
  ASSERT_TRUE(reinstalled) << reinstalled.error().text();
  EXPECT_EQ(library_of(*b.client).packs.size(), 60u);
  EXPECT_EQ(library_of(*b.client).packs.back().id, "tekrar");
}

TEST_F(StickerPacksTest, ASharedIdNeverReplacesAPackOfTheUser) {
  Device& a = device("a");
  Device& b = device("b");
  add_png(*this, *a.client, "fav");
  const std::string saved_sticker = add_png(*this, *b.client, "fav");
  // The saved pack has the same id in both accounts, so B receives a pack whose id is already that
  // of its own saved pack.
  ASSERT_TRUE(share(a, b.user(), "kaydedilenler"));
  const std::string message = keep_pack_message(b, received_pack(b).pack);

  // The first round must add a pack beside the saved one. The second must find that copy by its
  // `shared` id and replace it, so there are 2 packs after either round.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(install(b, message)) << round;
    const store::Lib lib = library_of(*b.client);
    ASSERT_EQ(lib.packs.size(), 2u) << round;
    EXPECT_EQ(lib.packs[0].id, "kaydedilenler");
    EXPECT_FALSE(lib.packs[0].shared);
    EXPECT_EQ(lib.packs[0].items.at(0).id, saved_sticker);
    EXPECT_TRUE(std::filesystem::exists(sticker_file(*b.client, saved_sticker)));
    // The copy gets a generated id, as the shared one is taken; `shared` keeps the id it came
    // with.
    EXPECT_TRUE(media::is_file_id(lib.packs[1].id)) << lib.packs[1].id;
    EXPECT_EQ(lib.packs[1].shared, "kaydedilenler");
  }
  // B's saved sticker and the one sticker of the copy.
  EXPECT_EQ(sticker_file_count(*b.client), 2u) << "the first install's file went with it";

  // A installs its own pack from the message it sent: its own pack stays.
  const std::string own = new_pack(a, "Benim", 1);
  auto sent = share(a, b.user(), own);
  ASSERT_TRUE(sent);
  // The sent message is in A's own store, so it can be installed without `keep_pack_message`.
  ASSERT_TRUE(install(a, sent->id));
  const store::Lib lib = library_of(*a.client);
  // The saved pack, "Benim" and the copy of "Benim", in this order.
  ASSERT_EQ(lib.packs.size(), 3u);
  EXPECT_EQ(lib.packs[1].id, own);
  EXPECT_FALSE(lib.packs[1].shared);
  EXPECT_NE(lib.packs[2].id, own);
  EXPECT_EQ(lib.packs[2].shared, own);
}

// One pack id shared by two people gives two packs: a reinstall replaces only its sharer's.
TEST_F(StickerPacksTest, APackIsMatchedByItsIdAndItsSharer) {
  Device& b = device("b");
  const proto::StickerPackRef pack{"ortak", "Ortak", {shared_png()}};
  // The two messages differ only in their conversation, and that is what the installed pack gets
  // as its author.
  const std::string from_ali = keep_pack_message(b, pack, "pack", "u-ali");
  const std::string from_can = keep_pack_message(b, pack, "pack", "u-can");
  const auto sharers = [&] {
    std::vector<std::optional<std::string>> all;
    for (const auto& p : library_of(*b.client).packs) all.push_back(p.author);
    return all;
  };
  ASSERT_TRUE(install(b, from_ali));
  auto view = install(b, from_can);
  ASSERT_TRUE(view) << view.error().text();
  using Sharers = std::vector<std::optional<std::string>>;
  EXPECT_EQ(sharers(), (Sharers{"u-ali", "u-can"}));
  EXPECT_EQ(view->packs.back().shared, "ortak");
  EXPECT_EQ(view->packs.back().author, "u-can");
  ASSERT_TRUE(install(b, from_ali));
  // The replaced pack is taken out and the new one goes to the end, which turns the order Ali, Can
  // into Can, Ali.
  EXPECT_EQ(sharers(), (Sharers{"u-can", "u-ali"})) << "Ali's reinstall replaced Ali's pack only";
  EXPECT_EQ(sticker_file_count(*b.client), 2u);

  // A record from before sharers were kept names none: any install of its id replaces it.
  store::Lib lib = library_of(*b.client);
  // Both packs now have the same id and no sharer, so the single install below replaces both and
  // leaves one.
  for (auto& p : lib.packs) p.author.reset();
  ASSERT_TRUE(store::save_sticker_library(*b.client->store, lib));
  ASSERT_TRUE(install(b, from_can));
  EXPECT_EQ(sharers(), (Sharers{"u-can"}));
}

TEST_F(StickerPacksTest, SharingRefusals) {
  Device& a = device("a");
  Device& b = device("b");
  const std::string empty = new_pack(a, "Boş", 1);
  store::Lib lib = library_of(*a.client);
  // A pack is created by its first sticker, so an empty one is made by taking that sticker out
  // again.
  lib.packs.back().items.clear();
  ASSERT_TRUE(store::save_sticker_library(*a.client->store, lib));
  auto unknown = share(a, b.user(), "yok");
  EXPECT_EQ(unknown ? "shared" : unknown.error().text(), "paket yok");
  auto none = share(a, b.user(), empty);
  EXPECT_EQ(none ? "shared" : none.error().text(), "paket boş");

  const std::string full = new_pack(a, "Dolu", 1);
  {
    // Held in a block of its own, so the lock is released before `share` uses the same store.
    auto locked = a.client->store->lock();
    // Makes every insert into the outbox fail. In SQLite, FAIL does not roll back the transaction,
    // so a message row written before it goes only if the share undoes it.
    ASSERT_TRUE(store::sqlite::run(locked.conn(),
                                   "CREATE TRIGGER no_rows BEFORE INSERT ON outbox BEGIN SELECT RAISE(FAIL, 'dolu'); END"));
  }
  auto unqueued = share(a, b.user(), full);
  ASSERT_FALSE(unqueued);
  // The two refused shares above went to the same conversation, so this also shows that they
  // stored no message.
  EXPECT_TRUE(store::load_messages_before(*a.client->store, b.user(), std::nullopt, 10)->empty())
      << "a share is stored with its outbox row or not at all";
}

}  // namespace
}  // namespace lumbrio::client::testing
