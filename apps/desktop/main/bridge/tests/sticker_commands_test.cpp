// The sticker commands through the dispatcher, as the page sends them, on a
// registered account whose server is never reached: what each command
// changes in the stored library and in the files folder.
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/tests/test_images.h"
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/private_files.h"
#include "apps/desktop/store/sticker_library.h"
#include "proto/json_codec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumbrio::bridge::testing {
namespace {

namespace fs = std::filesystem;
namespace media = client::media;

// Its type comes from the name alone; the bytes only have to come back.
const std::string IMAGE = "\x89PNG\r\n\x1a\n-bir-resim";

// A built-in sticker must be a WebP that decodes.
std::string webp() {
  const auto bytes = media::testing::webp_image(8, 8);
  return {bytes.begin(), bytes.end()};
}

// A raw body with its headers, and the error it meets.
struct RawRefusal {
  const char* what;
  std::string body;
  Headers headers;
  std::string error;
};

// Fixture for commands run on one active account with the real command table. A test sends a
// command, reads the library it answers, and then compares that with the store and the files
// folder through stored(), has_file() and sticker_files(), since an answer alone would not show
// what was kept.
class StickerCommands : public BridgeTest {
 protected:
  // The account is registered before it is opened under the same label, and the client is active
  // before the first command. me_ is kept for its user_id, which later serves as the conversation
  // with oneself.
  void SetUp() override {
    me_ = register_offline("p1");
    client_ = open("p1");
    activate(client_);
    start(command_table());
  }

  // Sends a body of plain bytes with headers, the form sticker_add and sticker_builtin take; the
  // other commands get JSON through answer(). The text of a refusal comes back bare here, whereas
  // answer() puts "error: " before it, so the expected texts differ between the two.
  Answered raw(const std::string& name, const std::string& body, Headers headers) {
    return answer_of(invoke(name, SecretBytes::copy_of(std::string_view(body)), std::move(headers)));
  }
  // Text that does not parse is recorded as a failure and gives an empty library, so the caller
  // goes on with no packs or GIFs.
  store::StickerLibraryView view(const std::string& json) {
    auto read = proto::json::from_json<store::StickerLibraryView>(json);
    EXPECT_TRUE(read) << json;
    return read ? *read : store::StickerLibraryView{};
  }
  // Target and name travel as header values and may be percent-encoded. The return value is the
  // whole library after the addition, not the new sticker, so callers pick the new id out of packs
  // or gifs.
  store::StickerLibraryView add(const std::string& target, const std::string& name) {
    const Answered a = raw("sticker_add", IMAGE, {{"x-target", target}, {"x-name", name}});
    EXPECT_EQ(a.kind, Answer::Kind::json) << a.text;
    return view(a.text);
  }
  store::Lib stored() { return store::load_sticker_library(*client_->store).value(); }
  bool has_file(const std::string& sticker_id) { return fs::exists(*media::sticker_file_path(client_->profile_dir, sticker_id)); }
  // Counts by the file name's prefix. The error code makes a folder that cannot be opened, such as
  // one not yet created, count as 0 instead of throwing.
  std::size_t sticker_files() {
    std::size_t n = 0;
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(media::files_folder(client_->profile_dir), ignored))
      n += e.path().filename().string().starts_with("stk-");
    return n;
  }

  client::Me me_;
  std::shared_ptr<client::Client> client_;
};

// One library goes through its whole life here: filled, marked, renamed, opened and emptied. Each
// step builds on the ids and the state the earlier ones left, so the steps cannot be reordered.
TEST_F(StickerCommands, TheLibraryIsEditedAndEachStickerOpens) {
  EXPECT_EQ(answer("sticker_lib"), R"({"packs":[],"gifs":[],"favorites":[],"recents":[],"builtin":[]})");
  // "new%3AKediler" is decoded to "new:Kediler": a new pack is made and named by what follows the
  // colon. The sticker's own name loses its extension, so "tekir.png" becomes "tekir".
  const auto packed = add("new%3AKediler", "tekir.png");
  ASSERT_EQ(packed.packs.size(), 1u);
  EXPECT_EQ(packed.packs[0].name, "Kediler") << "the target is percent-decoded";
  const std::string pack = packed.packs[0].id;
  const std::string in_pack = packed.packs[0].items.at(0).id;
  EXPECT_EQ(packed.packs[0].items[0].name, "tekir");
  const std::string gif = add("gifs", "dans%20eden.gif").gifs.at(0).id;

  // Favourites: a pack sticker and a GIF, newest first; a stranger only leaves.
  answer("sticker_favorite", R"({"id":")" + in_pack + R"(","on":true})");
  // The pack sticker was marked first and the GIF second, which gives {gif, in_pack}. The unknown
  // id on the next step is answered with the unchanged list, not with an error.
  const auto favs = view(answer("sticker_favorite", R"({"id":")" + gif + R"(","on":true})"));
  EXPECT_EQ(favs.favorites, (std::vector<std::string>{gif, in_pack}));
  EXPECT_EQ(view(answer("sticker_favorite", R"({"id":"yok","on":true})")).favorites, favs.favorites);

  // Names: the pack and the GIF, never a sticker inside a pack.
  answer("sticker_rename", R"({"id":")" + pack + R"(","name":"  Tekirler  "})");
  answer("sticker_rename", R"({"id":")" + in_pack + R"(","name":"başka"})");
  // Each answer carries the whole library, so this last one shows the result of all three renames,
  // including the one of in_pack that changed nothing.
  const auto renamed = view(answer("sticker_rename", R"({"id":")" + gif + R"(","name":"   "})"));
  EXPECT_EQ(renamed.packs[0].name, "Tekirler");
  EXPECT_EQ(renamed.packs[0].items[0].name, "tekir");
  EXPECT_EQ(renamed.gifs[0].name, "") << "blanks give the empty name";

  // answer_of is used here because the kind matters too: the picture comes back as raw bytes, not
  // as JSON.
  const Answered data = answer_of(invoke_json("sticker_data", R"({"id":")" + gif + "\"}"));
  EXPECT_EQ(data.kind, Answer::Kind::bytes);
  EXPECT_EQ(data.text, IMAGE);
  EXPECT_EQ(answer("sticker_data", R"({"id":"yok"})"), "error: çıkartma yok");

  // Removing the GIF takes its file and its favourite; deleting the pack its
  // files, while its ids stay among the stored favourites.
  EXPECT_TRUE(view(answer("sticker_remove", R"({"id":")" + gif + "\"}")).gifs.empty());
  EXPECT_FALSE(has_file(gif));
  EXPECT_EQ(stored().favorites, std::vector<std::string>{in_pack});
  EXPECT_TRUE(view(answer("pack_delete", R"({"id":")" + pack + "\"}")).packs.empty());
  EXPECT_FALSE(has_file(in_pack));
  EXPECT_EQ(stored().favorites, std::vector<std::string>{in_pack});
  // Neither command changes anything at this point, so both describe the same library and the
  // order in which the two are run does not matter.
  EXPECT_EQ(answer("pack_delete", R"({"id":"yok"})"), answer("sticker_lib")) << "no match is no error";
  EXPECT_EQ(sticker_files(), 0u);
}

TEST_F(StickerCommands, AddingChecksItsHeadersAndLimits) {
  // Without headers both defaults apply: the target is the saved pack and the name is "cikartma".
  const auto defaults = raw("sticker_add", IMAGE, {});
  ASSERT_EQ(defaults.kind, Answer::Kind::json) << defaults.text;
  const auto saved = view(defaults.text);
  ASSERT_EQ(saved.packs.size(), 1u) << "no target is the saved pack";
  EXPECT_EQ(saved.packs[0].id, store::SAVED_PACK_ID);
  EXPECT_EQ(saved.packs[0].items[0].name, "cikartma");

  // Each row breaks one rule and meets its own text. 2'097'153 is 2 * 1024 * 1024 + 1, one byte
  // over the limit. The unknown pack's row sends no name, because the default one was accepted
  // above.
  const RawRefusal rows[] = {
      {"not a picture", IMAGE, {{"x-name", "belge.pdf"}}, "yalnızca PNG, WebP, GIF veya JPEG"},
      {"over 2 MB", std::string(2'097'153, 'x'), {{"x-name", "a.png"}}, "çıkartma en fazla 2 MB olabilir"},
      {"an unknown pack", IMAGE, {{"x-target", "pack:yok"}}, "paket bulunamadı"},
  };
  for (const auto& row : rows) EXPECT_EQ(raw("sticker_add", row.body, row.headers).text, row.error) << row.what;
  // The one file belongs to the first addition with the default headers.
  EXPECT_EQ(sticker_files(), 1u) << "a refused sticker leaves no file";
  // The same fields sent as JSON arguments are refused, because the picture has to be the raw
  // body.
  EXPECT_EQ(answer("sticker_add", R"({"x-target":"fav"})"), "error: ham veri bekleniyordu");
}

TEST_F(StickerCommands, APictureOfAMessageBecomesASticker) {
  // Builds a received file message; `local` says whether its attachment has been downloaded. The
  // blob is derived from the id, so the check on the saved reference can work it out again.
  const auto message = [&](std::string id, std::string name, std::string mime, bool local) {
    store::ChatMessage m;
    m.id = std::move(id);
    m.conv = "ABCD1234EFGH";
    m.ts = 1'000;
    m.status = "received";
    m.kind = "file";
    proto::FileRef r;
    r.blob = "b-" + m.id;
    r.name = std::move(name);
    r.mime = std::move(mime);
    m.file = store::Attachment{r, local};
    return m;
  };
  const std::string photo(32, 'a'), waiting(32, 'b'), pdf(32, 'c');
  ASSERT_TRUE(store::insert_message(*client_->store, message(photo, "tatil.yaz.png", "image/png", true)));
  ASSERT_TRUE(store::insert_message(*client_->store, message(waiting, "a.png", "image/png", false)));
  ASSERT_TRUE(store::insert_message(*client_->store, message(pdf, "a.pdf", "application/pdf", true)));
  store::ChatMessage text = message(std::string(32, 'd'), "", "", true);
  // The message exists but has nothing attached, which sets "dosya yok" apart from the "mesaj yok"
  // of an unknown id.
  text.kind = "text";
  text.file.reset();
  ASSERT_TRUE(store::insert_message(*client_->store, text));
  // These bytes are neither a picture nor really sealed. The command goes by the attachment's
  // recorded type and copies the file unopened; if it tried to open or decode it, saving would
  // fail here.
  const std::string sealed = "mühürlü baytlar";
  ASSERT_TRUE(media::replace_file(*media::attachment_file_path(client_->profile_dir, photo),
                                  std::span(reinterpret_cast<const std::uint8_t*>(sealed.data()), sealed.size())));

  const auto save = [&](const std::string& id, const std::string& target) {
    return answer("sticker_save_from_message", R"({"id":")" + id + R"(","target":")" + target + "\"}");
  };
  // The PDF counts as downloaded although no file was written for it, so its row also shows that
  // the type is refused before the file is missed. The last row uses the photo, which passes every
  // other check and fails on the pack alone.
  const struct {
    const char* what;
    std::string id;
    std::string target;
    std::string error;
  } refusals[] = {
      {"no such message", std::string(32, 'e'), "fav", "error: mesaj yok"},
      {"no attachment", text.id, "fav", "error: dosya yok"},
      {"not downloaded", waiting, "fav", "error: önce dosyanın inmesini bekle"},
      {"not a picture", pdf, "fav", "error: yalnızca görseller çıkartma olabilir"},
      {"an unknown pack", photo, "yok", "error: paket bulunamadı"},
  };
  for (const auto& row : refusals) EXPECT_EQ(save(row.id, row.target), row.error) << row.what;
  EXPECT_EQ(sticker_files(), 0u) << "a refused copy is removed again";

  const auto gifs = view(save(photo, "gifs"));
  ASSERT_EQ(gifs.gifs.size(), 1u);
  EXPECT_EQ(gifs.gifs[0].name, "tatil.yaz") << "only the part from the last dot goes";
  const store::Item item = stored().gifs.at(0);
  EXPECT_EQ(item.r.blob, "b-" + photo) << "the reference is the attachment's";
  EXPECT_EQ(item.uploaded_at, 0) << "so its first send uploads it afresh";
  auto copied = store::read_secret_file(*media::sticker_file_path(client_->profile_dir, item.id));
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->view(), sealed) << "the sealed bytes as they are";
}

TEST_F(StickerCommands, SendingBuiltinsSharingAndInstallingCheckTheirInput) {
  // Headers good in themselves, so that a row using them fails on its body.
  const auto conv = [&](const std::string& c) { return Headers{{"x-conv", c}, {"x-key", "1f600"}}; };
  // The oversized body is no WebP either, yet it meets the size text: the size is checked before
  // the picture is decoded. In the second row \xc3\xa7 is one letter in UTF-8, two bytes beyond
  // ASCII.
  const RawRefusal rows[] = {
      {"no conversation", IMAGE, {{"x-key", "1f600"}}, "sohbet yok"},
      {"a conversation with a byte past ASCII", IMAGE, {{"x-conv", "sohbet\xc3\xa7"}, {"x-key", "1f600"}}, "sohbet yok"},
      {"a key with a dot", IMAGE, {{"x-conv", me_.user_id}, {"x-key", "1f.600"}}, "geçersiz çıkartma"},
      {"over 2 MB", std::string(2'097'153, 'x'), conv(me_.user_id), "çıkartma çok büyük"},
      {"not a WebP", IMAGE, conv(me_.user_id), "çıkartma bir WebP görseli değil"},
  };
  for (const auto& row : rows) EXPECT_EQ(raw("sticker_builtin", row.body, row.headers).text, row.error) << row.what;

  const Answered sent = raw("sticker_builtin", webp(), conv(me_.user_id));
  ASSERT_EQ(sent.kind, Answer::Kind::json) << sent.text;
  EXPECT_NE(sent.text.find(R"("kind":"file")"), std::string::npos) << sent.text;
  EXPECT_NE(sent.text.find(R"("status":"sent")"), std::string::npos) << "the chat with oneself: " << sent.text;
  // Sending a built-in sticker also records it in the library under its key.
  ASSERT_EQ(stored().builtin.count("1f600"), 1u);

  // The target "fav" puts the sticker into a pack, so its id is found among the packs and not
  // among the favourites.
  const std::string id = add("fav", "a.png").packs.at(0).items.at(0).id;
  const std::string again =
      answer("sticker_send", R"({"conv":")" + me_.user_id + R"(","id":")" + id + R"(","ch":null})");
  EXPECT_NE(again.find(R"("kind":"file")"), std::string::npos) << again;
  EXPECT_EQ(stored().recents.front(), id);
  // The same unknown id is missed as a sticker, a pack and a message in turn: pack_install takes
  // the id of the message that carried the pack, not the pack's own.
  EXPECT_EQ(answer("sticker_send", R"({"conv":")" + me_.user_id + R"(","id":"yok"})"), "error: çıkartma yok");
  EXPECT_EQ(answer("pack_share", R"({"conv":")" + me_.user_id + R"(","id":"yok"})"), "error: paket yok");
  EXPECT_EQ(answer("pack_install", R"({"id":"yok"})"), "error: mesaj yok");
}

}  // namespace
}  // namespace lumbrio::bridge::testing
