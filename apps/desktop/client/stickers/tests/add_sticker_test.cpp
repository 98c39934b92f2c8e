// Adding stickers and the built-ins on an account whose server is never
// reached: limits, names, targets, files left behind, and the library lock.
#include "apps/desktop/client/stickers/add_sticker.h"

#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/client/stickers/send_sticker.h"
#include "apps/desktop/client/stickers/sticker_name.h"
#include "apps/desktop/client/stickers/tests/sticker_fixture.h"

#include <optional>

namespace lumbrio::client::testing {
namespace {

using media::testing::Bytes;
using media::testing::png_image;
using media::testing::webp_image;

// Runs sticker commands to their end on one offline account and hands back their result. The body
// goes in as a span, so the test's buffer has to live until the command is done.
class AddStickerTest : public OfflineAccountTest {
 protected:
  Result<store::StickerLibraryView> add(std::span<const std::uint8_t> body, std::optional<std::string> target,
                                        std::optional<std::string> name) {
    return run(*client_, stickers::sticker_add(sticker_states(*this, *client_), body, std::move(target), std::move(name)));
  }
  Result<store::ChatMessage> builtin(std::span<const std::uint8_t> body, std::optional<std::string> conv,
                                     std::optional<std::string> key) {
    return run(*client_, stickers::sticker_builtin(sticker_states(*this, *client_), body, std::move(conv),
                                                   std::move(key), std::nullopt));
  }
};

// The rows share one growing library, so each sees what earlier rows added; files are therefore
// compared with a count taken just before the call. One row also fixes the order of checks: 12 MiB
// for the unknown target "gifs2" is refused for its size, not for the missing pack.
TEST_F(AddStickerTest, LimitsTypesNamesAndTargets) {
  const Bytes png = png_image(16, 12);
  // 2'097'152 is 2 × 1,048,576 bytes. The body is all 7s and no picture, yet its row is accepted
  // as image/png: the type comes from the file name, and adding does not decode.
  const Bytes at_limit(2'097'152, 7);
  const Bytes over_limit(2'097'153, 7);
  // 12'582'912 is 12 × 1,048,576 bytes, the limit for the exact target "gifs".
  const Bytes gif_limit(12'582'912, 7);
  const Bytes gif_over(12'582'913, 7);
  ASSERT_TRUE(add(png, "new:Dolu", "d.png"));
  const std::string full_pack = library_of(*client_).packs.back().id;
  // The add above gave the pack its first sticker; 119 copies of that entry bring it to 120. They
  // go straight into the stored library, so no files are written for them.
  for (int i = 1; i < 120; ++i) {
    store::Lib lib = library_of(*client_);
    lib.packs.back().items.push_back(lib.packs.back().items.front());
    ASSERT_TRUE(store::save_sticker_library(store(), lib));
  }
  const struct {
    const char* what;
    const Bytes& body;
    std::optional<std::string> target;
    std::optional<std::string> name;
    std::string error;       // empty: added
    std::string pack = {};   // where it went: a pack id, "gifs", or "new" (the last pack)
    std::string mime = {};
    std::string sticker_name = {};
  } cases[] = {
      {"2 MiB exactly", at_limit, "fav", "a.png", "", "kaydedilenler", "image/png", "a"},
      {"one byte more", over_limit, "fav", "a.png", "çıkartma en fazla 2 MB olabilir"},
      {"a GIF of 12 MiB", gif_limit, "gifs", "a.gif", "", "gifs", "image/gif", "a"},
      {"a GIF one byte over", gif_over, "gifs", "a.gif", "GIF en fazla 12 MB olabilir"},
      {"a big body for a pack", gif_limit, "gifs2", "a.gif", "çıkartma en fazla 2 MB olabilir"},
      {"no headers", png, std::nullopt, std::nullopt, "", "kaydedilenler", "image/png", "cikartma"},
      {"a .txt name, whatever the bytes", png, "fav", "kedi.txt", "yalnızca PNG, WebP, GIF veya JPEG"},
      {"PNG bytes named .jpg", png, "fav", "kedi.jpg", "", "kaydedilenler", "image/jpeg", "kedi"},
      {"a Windows path", png, "fav", "C:\\Resimler\\Yaz.webp", "", "kaydedilenler", "image/webp", "Yaz"},
      {"a decoded pack name", png, "new:Kedi 🐱", "k.png", "", "new", "image/png", "k"},
      {"a full pack", png, full_pack, "k.png", "bir pakette en fazla 120 çıkartma olabilir"},
      {"an unknown pack", png, "pack:yok", "k.png", "paket bulunamadı"},
  };
  for (const auto& c : cases) {
    const std::size_t files_before = sticker_file_count(*client_);
    auto added = add(c.body, c.target, c.name);
    if (!c.error.empty()) {
      ASSERT_FALSE(added) << c.what;
      EXPECT_EQ(added.error().text(), c.error) << c.what;
      EXPECT_EQ(sticker_file_count(*client_), files_before) << c.what << ": no file left";
      continue;
    }
    ASSERT_TRUE(added) << c.what << ": " << added.error().text();
    EXPECT_EQ(sticker_file_count(*client_), files_before + 1) << c.what;
    const store::Lib lib = library_of(*client_);
    const store::Item* item = nullptr;
    // A single row adds a GIF, so the front of the list is that one.
    if (c.pack == "gifs") item = &lib.gifs.front();
    else if (c.pack == "new") {
      EXPECT_EQ(lib.packs.back().name, "Kedi 🐱") << c.what;
      item = &lib.packs.back().items.back();
    } else {
      EXPECT_EQ(lib.packs.front().id, c.pack) << c.what;
      item = &lib.packs.front().items.back();
    }
    EXPECT_EQ(item->r.mime, c.mime) << c.what;
    EXPECT_EQ(item->name, c.sticker_name) << c.what;
    EXPECT_EQ(item->r.sticker, c.pack != "gifs") << c.what;
    // Adding uploads nothing: the blob stays empty and the upload time 0 until a send needs them.
    EXPECT_TRUE(item->r.blob.empty()) << c.what;
    EXPECT_EQ(item->uploaded_at, 0) << c.what;
    EXPECT_TRUE(std::filesystem::exists(sticker_file(*client_, item->id))) << c.what;
  }
}

// "nokta." has its last dot at index 5, so "nokta" remains, while the dot of ".gizli" is at index
// 0 and cuts nothing. "a/./." loses both "." components and gives "a". 70 letters plus ".png" lose
// the extension first and are then cut to 60.
TEST(StickerNameFromFile, TakesTheStemOfAWindowsPath) {
  const struct {
    std::string file;
    std::string name;
  } cases[] = {
      {"kedi.png", "kedi"},
      {"a.b.c.png", "a.b.c"},
      {".gizli", ".gizli"},
      {"..", ".."},
      {"nokta.", "nokta"},
      {"uzantisiz", "uzantisiz"},
      {"C:\\Resimler\\kedi.webp", "kedi"},
      {"klasor/alt\\kopek.gif", "kopek"},
      {"son/", "son"},
      {"a/./.", "a"},
      {"/", ""},
      {"", ""},
      {std::string(70, 'x') + ".png", std::string(60, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(stickers::sticker_name_from_file(c.file), c.name) << c.file;
}

// Both adds are started before either is waited for. Each loads, changes and saves the whole
// library, so without the library lock the later save could drop the other's sticker.
TEST_F(AddStickerTest, TwoAddsAtOnceKeepBoth) {
  const Bytes png = png_image(16, 12);
  auto states = sticker_states(*this, *client_);
  auto first = start(*client_, stickers::sticker_add(states, png, "fav", "bir.png"));
  auto second = start(*client_, stickers::sticker_add(states, png, "fav", "iki.png"));
  ASSERT_TRUE(first.get());
  ASSERT_TRUE(second.get());
  const auto items = library_of(*client_).packs.at(0).items;
  ASSERT_EQ(items.size(), 2u);
  // Which add finishes first is not fixed, so the names are compared with each other and not with
  // a position.
  EXPECT_NE(items[0].name, items[1].name);
}

TEST_F(AddStickerTest, AStickerOpensToItsImage) {
  const Bytes png = png_image(16, 12);
  ASSERT_TRUE(add(png, "fav", "k.png"));
  const std::string id = library_of(*client_).packs.at(0).items.at(0).id;
  auto opened = run(*client_, stickers::sticker_data(*client_, id));
  ASSERT_TRUE(opened) << opened.error().text();
  // The file on disk is sealed; opening it must give back the added bytes exactly, not a
  // re-encoded picture.
  EXPECT_TRUE(std::equal(opened->span().begin(), opened->span().end(), png.begin(), png.end()));
  auto missing = run(*client_, stickers::sticker_data(*client_, "yok"));
  EXPECT_EQ(missing ? "opened" : missing.error().text(), "çıkartma yok");
}

// Some rows carry several faults at once to fix the order of checks: a missing conversation wins
// over a missing key and an oversized body, and 2,097,153 bytes of 1s are refused for their size
// before their format. The key rows sit on the edges of the rule: 49 bytes are too many, "g" and
// "." are not allowed characters, and 40 + 8 = 48 bytes of hex digits in both cases, "-" and "_"
// pass.
TEST_F(AddStickerTest, BuiltinKeysHeadersAndBodies) {
  const Bytes webp = webp_image(16, 12);
  const Bytes png = png_image(16, 12);
  const Bytes big(2'097'153, 1);
  // What a failed read of the page's own file gave: a WebP signature and nothing behind it.
  const Bytes bare_signature = media::testing::bytes_of(std::string_view("RIFF\x08\0\0\0WEBPVP8 ", 16));
  const Bytes empty;
  // Keeps a genuine WebP header but loses the second half, so a check of the signature alone would
  // let it through.
  const Bytes cut_short(webp.begin(), webp.begin() + static_cast<std::ptrdiff_t>(webp.size() / 2));
  const struct {
    const char* what;
    const Bytes& body;
    std::optional<std::string> conv;  // "me": the chat with oneself
    std::optional<std::string> key;
    std::string error;  // empty: sent
  } cases[] = {
      {"no conversation, whatever else", big, std::nullopt, std::nullopt, "sohbet yok"},
      {"no key", webp, "me", std::nullopt, "çıkartma yok"},
      {"an empty key", webp, "me", "", "geçersiz çıkartma"},
      {"49 bytes", webp, "me", std::string(49, 'a'), "geçersiz çıkartma"},
      {"a g", webp, "me", "1f60g", "geçersiz çıkartma"},
      {"a dot", webp, "me", "1f6.0", "geçersiz çıkartma"},
      {"a body over 2 MiB", big, "me", "1f600", "çıkartma çok büyük"},
      {"a bare WebP signature", bare_signature, "me", "1f600", "çıkartma bir WebP görseli değil"},
      {"half a WebP", cut_short, "me", "1f600", "çıkartma bir WebP görseli değil"},
      {"a PNG", png, "me", "1f600", "çıkartma bir WebP görseli değil"},
      {"an empty body", empty, "me", "1f600", "çıkartma bir WebP görseli değil"},
      {"48 allowed bytes", webp, "me", std::string(40, 'F') + "09af-_Aa", ""},
  };
  for (const auto& c : cases) {
    // The table holds "me" as a mark that is replaced here by the account's own id.
    std::optional<std::string> conv = c.conv == std::optional<std::string>("me") ? std::optional(me()) : c.conv;
    auto sent = builtin(c.body, conv, c.key);
    if (!c.error.empty()) {
      ASSERT_FALSE(sent) << c.what;
      EXPECT_EQ(sent.error().text(), c.error) << c.what;
      continue;
    }
    ASSERT_TRUE(sent) << c.what << ": " << sent.error().text();
    EXPECT_EQ(sent->status, "sent") << c.what;
    EXPECT_EQ(sent->file->r.mime, "image/webp") << c.what;
    EXPECT_TRUE(sent->file->r.sticker) << c.what;
  }
  EXPECT_EQ(sticker_file_count(*client_), 1u) << "a refused body is never kept";
  // The refused bodies came with this key, so no entry may have been recorded under it.
  EXPECT_EQ(library_of(*client_).builtin.count("1f600"), 0u);
}

// The second use finds the key's entry with its file still there, so id and file reference stay
// the same and the body is not sealed again.
TEST_F(AddStickerTest, ABuiltinIsSealedOnceWhileItsFileLasts) {
  const Bytes webp = webp_image(16, 12);
  auto first = builtin(webp, me(), "1f600");
  ASSERT_TRUE(first) << first.error().text();
  const std::string id = library_of(*client_).builtin.at("1f600").id;
  auto again = builtin(webp, me(), "1f600");
  ASSERT_TRUE(again);
  EXPECT_EQ(library_of(*client_).builtin.at("1f600").id, id);
  EXPECT_EQ(sticker_file_count(*client_), 1u);
  EXPECT_EQ(again->file->r, first->file->r) << "the same sealed sticker";
  // Two sends of one sticker leave one entry in the recents.
  EXPECT_EQ(library_of(*client_).recents, std::vector<std::string>{id});

  // Deleting the file directly leaves a library entry that points at nothing; the next use must
  // seal again under a new id.
  std::filesystem::remove(sticker_file(*client_, id));
  ASSERT_TRUE(builtin(webp, me(), "1f600"));
  const std::string resealed = library_of(*client_).builtin.at("1f600").id;
  EXPECT_NE(resealed, id);
  EXPECT_TRUE(std::filesystem::exists(sticker_file(*client_, resealed)));
}

// Both calls can find the key unused and seal a copy each. The one that reaches the library second
// has to take the entry already there and delete its own file, so both messages carry the same
// reference.
TEST_F(AddStickerTest, TwoFirstUsesOfAKeyKeepOneSticker) {
  const Bytes webp = webp_image(16, 12);
  auto states = sticker_states(*this, *client_);
  auto first = start(*client_, stickers::sticker_builtin(states, webp, me(), "1f44d", std::nullopt));
  auto second = start(*client_, stickers::sticker_builtin(states, webp, me(), "1f44d", std::nullopt));
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->file->r, b->file->r);
  EXPECT_EQ(library_of(*client_).builtin.size(), 1u);
  EXPECT_EQ(sticker_file_count(*client_), 1u) << "the second sealing is not left behind";
}

}  // namespace
}  // namespace lumbrio::client::testing
