// The file commands through the dispatcher: files sent from disk or from raw
// bytes on an account whose server is never reached (each stays a pending
// upload), attachments read, saved and opened from there, and downloads and
// view-once photos through the loopback server.
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/media/tests/test_images.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/client/session/capture_protection.h"
#include "apps/desktop/main/bridge/file_commands.h"
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"
#include "apps/desktop/store/app_dirs.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/main/account_shell.h"
#include "tests/headless/recording_shell.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace lumbrio::bridge::testing::file_commands_test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// so comparing with non-empty content also catches a missing copy.
std::string read_back(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes the first id of 32 lower-case hex digits from a view's JSON. An error answer has none and
// gives "", which the callers then look up as a message that does not exist.
std::string id_in(const std::string& view) {
  std::smatch found;
  return std::regex_search(view, found, std::regex(R"re("id":"([0-9a-f]{32})")re")) ? std::string(found[1]) : "";
}

// Paths the commands handed to the opener, and what it answers.
struct RecordingOpener {
  // Guards the list: the open_file callback appends to it while a command runs, and the test reads
  // it through opened().
  std::mutex mutex;
  std::vector<fs::path> opened;
  // Unset, the opener reports success. Set, it still records the path and then fails with this
  // text.
  std::optional<std::string> refusal;
};

// What the offline and the loopback fixtures share: a folder of input files, an opener that
// launches nothing, and short ways to call a command and read its answer. The constructor only
// prepares services_; each derived fixture passes it to start() after it has made an account
// active.
class FileCommandsBase : public BridgeTest {
 protected:
  FileCommandsBase() {
    fs::create_directories(disk_);
    hand(disk_);
    // Handed over but not created: the tests name this path where they need a file that is
    // missing. on_disk hands over just the files it writes.
    hand(disk_ / "yok");
    // The callback holds its own reference to the record instead of `this`, so a copy of the
    // services may outlive the fixture.
    auto opener = opener_;
    services_.open_file = [opener](const fs::path& file) -> Result<void> {
      std::lock_guard lock(opener->mutex);
      // Recorded before the refusal is looked at, so a refused open counts in opened() too.
      opener->opened.push_back(file);
      if (opener->refusal) return fail(*opener->refusal);
      return {};
    };
  }

  // Creates the file or replaces what it held, and hands its path over so a command can be given
  // it.
  fs::path on_disk(const std::string& name, std::string_view content) {
    const fs::path p = disk_ / name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // path reaches a command.
    std::ofstream(p, std::ios::binary) << content;
    hand(p);
    return p;
  }
  // Grows an empty file to the given size without writing its bytes, so a file one byte over a
  // limit of many megabytes costs little time and, where the file system allows holes, little
  // disk.
  fs::path sparse(const std::string& name, std::uintmax_t size) {
    const fs::path p = on_disk(name, "");
    fs::resize_file(p, size);
    return p;
  }
  // The answer: its JSON or bytes, or "error: " and the text.
  std::string shown(const Answered& a) { return a.kind == Answer::Kind::error ? "error: " + a.text : a.text; }
  // Calls with JSON arguments and waits for the answer. Errors carry the "error: " prefix, so one
  // string comparison checks both the kind and the text.
  std::string answer(const std::string& name, const std::string& json) { return shown(call(name, json)); }
  // The file's bytes are the whole payload here, so the conversation, name and options travel as
  // headers.
  std::string send_bytes(std::string_view bytes, Headers headers) {
    return shown(answer_of(invoke("send_file_bytes", SecretBytes::copy_of(bytes), std::move(headers))));
  }
  // Returns a copy made under the lock, which the caller can inspect while the opener goes on
  // recording.
  std::vector<fs::path> opened() {
    std::lock_guard lock(opener_->mutex);
    return opener_->opened;
  }

  // Plain copies go to a folder of this test's own; opening a store clears it.
  store::testing::TempDir runtime_dir_;
  // Declared after runtime_dir_, whose path it needs, and in the base class, so the variable is
  // already set when a derived constructor opens a store.
  lumbrio::testing::ScopedEnv runtime_env_{"XDG_RUNTIME_DIR", runtime_dir_.path().string()};
  fs::path disk_ = root_.path() / "disk";
  // Initialised before the constructor body runs, where the callback takes its copy.
  std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
  Services services_;
};

// One registered account that is never online. What it sends stays in its store, where a test can
// look the message up by the id in the answer.
class FileCommands : public FileCommandsBase {
 protected:
  // The account is registered before it is opened, and active before the dispatcher starts.
  FileCommands() : me_(register_offline("a")), client_(open("a")) {
    activate(client_);
    start(command_table(), true, services_);
  }

  store::Store& store() { return *client_->store; }
  std::optional<store::ChatMessage> stored(const std::string& id) { return store::load_message(store(), id).value(); }
  std::size_t messages_in(const std::string& conv) {
    // Counts at most 100 messages, well above the three that these tests expect at most.
    return store::load_messages_before(store(), conv, std::nullopt, 100).value().size();
  }
  // A file message as received, not yet downloaded.
  void received(const std::string& id, const std::string& name) {
    // Puts the row straight into the store with nothing but a name in its attachment, so there are
    // no contents to read and no blob to fetch.
    store::ChatMessage m;
    m.id = id;
    m.conv = PEER;
    m.ts = 1;
    m.status = "received";
    m.kind = "file";
    // The attachment is optional and must exist before its name can be set.
    m.file.emplace();
    m.file->r.name = name;
    // In a helper, a failed ASSERT leaves the helper only; the calling test goes on with its next
    // line.
    ASSERT_TRUE(store::insert_message(store(), m));
  }
  // Sends under a name and gives the new message's id, or "" when the send was refused. The name
  // goes through the header's percent-decoding, so a literal % followed by two hex digits would
  // arrive changed.
  std::string sent_named(const std::string& name, std::string_view content) {
    return id_in(send_bytes(content, {{"x-conv", PEER}, {"x-name", name}}));
  }

  const std::string PEER = "u-peer";
  // Members are initialised in the order of declaration, so me_ has to stand before client_:
  // registering comes before opening.
  client::Me me_;
  std::shared_ptr<client::Client> client_;
};

// Each row differs in its headers and shares content and conversation. In "a%2+b%zz.txt" neither %
// is followed by two hex digits, so both stay, and + does not become a blank. %FF does decode, but
// to a byte that is no UTF-8, and becomes U+FFFD. 4294967296 is one more than a u32 can hold, so
// that send is an ordinary file.
TEST_F(FileCommands, SentBytesTakeTheirHeaders) {
  const struct {
    const char* what;
    Headers headers;
    std::string name;
    std::optional<std::uint32_t> voice_ms;
    std::optional<std::string> wave;
    bool once;
    std::string caption;
  } cases[] = {
      {"no name", {}, "görsel.png", std::nullopt, std::nullopt, false, ""},
      {"a percent-encoded name", {{"x-name", "r%C3%BCzgar%20notu.txt"}}, "rüzgar notu.txt", {}, {}, false, ""},
      {"a stray % and a + pass", {{"x-name", "a%2+b%zz.txt"}}, "a%2+b%zz.txt", {}, {}, false, ""},
      {"a byte that is no UTF-8", {{"x-name", "%FF.txt"}}, "\xEF\xBF\xBD.txt", {}, {}, false, ""},
      {"a voice note", {{"x-name", "k.ogg"}, {"x-voice-ms", "15000"}, {"x-wave", "AAEC"}}, "k.ogg", 15000, "AAEC",
       false, ""},
      {"a plus before the digits", {{"x-name", "k.ogg"}, {"x-voice-ms", "+15000"}}, "k.ogg", 15000, {}, false, ""},
      {"negative: a file", {{"x-name", "k.ogg"}, {"x-voice-ms", "-5"}, {"x-wave", "AAEC"}}, "k.ogg", {}, {}, false, ""},
      {"a unit: a file", {{"x-name", "k.ogg"}, {"x-voice-ms", "15s"}}, "k.ogg", {}, {}, false, ""},
      {"past u32: a file", {{"x-name", "k.ogg"}, {"x-voice-ms", "4294967296"}}, "k.ogg", {}, {}, false, ""},
      {"view-once", {{"x-name", "p.jpg"}, {"x-once", "1"}}, "p.jpg", {}, {}, true, ""},
      {"a leading zero is not \"1\"", {{"x-name", "p.jpg"}, {"x-once", "01"}}, "p.jpg", {}, {}, false, ""},
      {"a blank is not \"1\"", {{"x-name", "p.jpg"}, {"x-once", " 1"}}, "p.jpg", {}, {}, false, ""},
      {"blanks only: no caption", {{"x-caption", "%20%20"}}, "görsel.png", {}, {}, false, ""},
      {"a caption keeps its blanks", {{"x-caption", "%20merhaba%20"}}, "görsel.png", {}, {}, false, " merhaba "},
      {"an empty channel is none", {{"x-ch", ""}}, "görsel.png", {}, {}, false, ""},
  };
  for (const auto& c : cases) {
    Headers headers = c.headers;
    headers.emplace_back("x-conv", PEER);
    const std::string view = send_bytes("içerik", headers);
    const auto m = stored(id_in(view));
    // Stops the test here, as the checks below read through m and its file. The view is printed
    // because a refused send shows its error text there.
    ASSERT_TRUE(m && m->file) << c.what << ": " << view;
    EXPECT_EQ(m->file->r.name, c.name) << c.what;
    // The duration decides whether this is a voice note. With "-5" the message loses its waveform
    // too, although x-wave was sent.
    EXPECT_EQ(m->file->r.voice, c.voice_ms.has_value()) << c.what;
    EXPECT_EQ(m->file->r.duration_ms, c.voice_ms) << c.what;
    EXPECT_EQ(m->file->r.waveform, c.wave) << c.what;
    EXPECT_EQ(m->once, c.once) << c.what;
    EXPECT_EQ(m->body, c.caption) << c.what;
    EXPECT_FALSE(m->ch) << c.what;
  }
}

TEST_F(FileCommands, SentBytesRefusals) {
  EXPECT_EQ(send_bytes("x", {}), "error: sohbet yok");
  // A header value with such a byte counts as absent, so the answer is the same as with no x-conv
  // at all.
  EXPECT_EQ(send_bytes("x", {{"x-conv", "u-p\xC3\xBC"}}), "error: sohbet yok") << "a byte above 0x7E";
  // The name alone is enough to tell a photo here: the table above sends the text "içerik" as a
  // view-once p.jpg and it is accepted.
  EXPECT_EQ(send_bytes("x", {{"x-conv", PEER}, {"x-name", "a.pdf"}, {"x-once", "1"}}),
            "error: tek gösterim yalnızca fotoğraf ve videoda kullanılabilir");
  // Checked after the refusals, so a message stored before its send was turned down would show up
  // here.
  EXPECT_EQ(messages_in(PEER), 0u);
}

// Gives 31 paths, the last of a file that does not exist. Were it looked at, the answer would be
// an error in place of the thirty views.
TEST_F(FileCommands, SendFilesTakesTheFirstThirtyInOrder) {
  std::string paths;
  // Each path brings its comma along; the last path, added below, has none, which keeps the JSON
  // array valid.
  for (int i = 0; i < 30; ++i) paths += "\"" + on_disk("f" + std::to_string(i) + ".txt", "x").string() + "\",";
  paths += "\"" + (disk_ / "never-looked-at").string() + "\"";
  const std::string views =
      answer("send_files", R"({"conv":")" + PEER + R"(","paths":[)" + paths + R"(],"once":null,"caption":"not"})");
  std::vector<std::string> names;
  // A named object, because the iterator keeps a pointer to the expression while it walks the
  // views.
  const std::regex id(R"re("id":"([0-9a-f]{32})")re");
  for (std::sregex_iterator it(views.begin(), views.end(), id), end; it != end; ++it) {
    const auto m = stored((*it)[1]);
    ASSERT_TRUE(m && m->file) << views;
    EXPECT_EQ(m->body, "not");
    names.push_back(m->file->r.name);
  }
  // The count is settled before the loop indexes names up to 29.
  ASSERT_EQ(names.size(), 30u) << views;
  for (int i = 0; i < 30; ++i) EXPECT_EQ(names[i], "f" + std::to_string(i) + ".txt");
}

// Each row sends a good file, a failing one and another good one. The answer is the error alone,
// yet the first file is already a message, so a caller cannot take an error to mean that nothing
// was sent.
TEST_F(FileCommands, SendFilesStopsAtTheFirstFailure) {
  const std::string ok = on_disk("ilk.txt", "x").string();
  const std::string third = on_disk("ucuncu.txt", "x").string();
  const struct {
    const char* what;
    std::string failing;
    std::string error;
  } cases[] = {
      {"a folder", disk_.string(), "klasör gönderilemez"},
      {"missing", (disk_ / "yok").string(), "No such file or directory"},
      {"one byte over the limit", sparse("buyuk.bin", client::media::FILE_MAX_BYTES + 1).string(),
       "dosya çok büyük (en fazla 99 MB)"},
  };
  std::size_t sent = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(answer("send_files", R"({"conv":")" + PEER + R"(","paths":[")" + ok + R"(",")" + c.failing + R"(",")" +
                                       third + R"("]})"),
              "error: " + c.error)
        << c.what;
    // The count runs on through the rows, since they share one conversation: 1, 2, then 3. Had the
    // third file been sent as well, the first row would already give 3 or, with the failing one
    // skipped, 2.
    EXPECT_EQ(messages_in(PEER), ++sent) << c.what << ": the first stays sent, the third is not read";
  }
}

TEST_F(FileCommands, ReadLocalFileAnswersTheBytesUnderItsLimit) {
  // The control byte comes back as it is: the answer is raw bytes, not a JSON string with escapes.
  EXPECT_EQ(answer("read_local_file", R"({"path":")" + on_disk("a.bin", "ham\x01").string() + "\"}"), "ham\x01");
  // A folder and a file over the limit get the same text, while a missing file gets the system's
  // own message.
  EXPECT_EQ(answer("read_local_file", R"({"path":")" + disk_.string() + "\"}"), "error: dosya okunamadı veya çok büyük");
  EXPECT_EQ(answer("read_local_file",
                   R"({"path":")" + sparse("b.bin", READ_LOCAL_FILE_MAX_BYTES + 1).string() + "\"}"),
            "error: dosya okunamadı veya çok büyük");
  EXPECT_EQ(answer("read_local_file", R"({"path":")" + (disk_ / "yok").string() + "\"}"),
            "error: No such file or directory");
}

TEST_F(FileCommands, AnAttachmentIsReadAndSaved) {
  // Readable straight away, though the upload is still pending: the sender's contents come from
  // this device.
  const std::string id = sent_named("not.txt", "gizli içerik");
  EXPECT_EQ(answer("file_data", R"({"id":")" + id + "\"}"), "gizli içerik");
  const fs::path dest = disk_ / "kaydedilen.txt";
  // Longer than what replaces it, so a save that overwrote without truncating would leave the old
  // tail behind and fail the comparison.
  on_disk("kaydedilen.txt", "daha uzun eski içerik");
  EXPECT_EQ(answer("save_file", R"({"id":")" + id + R"(","dest":")" + dest.string() + "\"}"), "null");
  EXPECT_EQ(read_back(dest), "gizli içerik") << "replaced";
  EXPECT_EQ(answer("save_file", R"({"id":")" + id + R"(","dest":")" + disk_.string() + "\"}"), "error: Is a directory");

  // Has the form of a real message id, so the refusal below concerns the missing download and not
  // the id.
  const std::string waiting = "0123456789abcdef0123456789abcdef";
  received(waiting, "gelen.txt");
  // Both commands get the same arguments; file_data has no use for `dest` and answers as it would
  // without it.
  for (const auto* name : {"file_data", "save_file"})
    EXPECT_EQ(answer(name, R"({"id":")" + waiting + R"(","dest":")" + dest.string() + "\"}"),
              "error: dosya henüz indirilmedi")
        << name;
  EXPECT_EQ(answer("file_data", R"({"id":"yok"})"), "error: mesaj yok");
}

// Contents as the opener's sniffing would see them.
std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }
const std::string PDF = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
const std::string TEXT = "alışveriş listesi: süt, ekmek\n";

// The smallest useful sound: a 44-byte header and 8 samples of silence, which is 0x80 in unsigned
// 8-bit PCM. The RIFF size leaves out its own 8-byte chunk header, so the 52 bytes in all are
// written as 36 + 8 = 44.
std::string wav() {
  // Little-endian, lowest byte first: le(8000, 4) turns 0x1F40 into 40 1F 00 00.
  auto le = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  return "RIFF" + le(36 + 8, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(8000, 4) +
         le(1, 2) + le(8, 2) + "data" + le(8, 4) + std::string(8, '\x80');
}

TEST_F(FileCommands, OpenWritesAPlainCopyOnlyOfWhatRunsNoCode) {
  const fs::path copies = store::plain_copies_dir().value();
  // Real encoded pictures, so the contents are recognised by their bytes whatever name a row gives
  // them.
  const std::string jpeg = text_of(client::media::testing::jpeg_image(8, 8));
  const std::string png = text_of(client::media::testing::png_image(8, 8));
  // A file opens when its name has an allowed type and its contents are of the same kind: a JPEG
  // named foto.png passes, a PNG named rapor.pdf does not. A new row must give both. The ELF
  // literal is split after \x7f because E is a hex digit and would be read as part of the escape.
  const struct {
    const char* what;
    std::string name;
    std::string content;
    bool opens;
  } cases[] = {
      {"an upper-case PDF", "Rapor.PDF", PDF, true},
      {"a picture", "foto.jpg", jpeg, true},
      {"a picture under another picture type's name: the same kind", "foto.png", jpeg, true},
      {"a sound", "kayit.wav", wav(), true},
      {"plain text", "notlar.txt", TEXT, true},
      {"one letter of text: too short for the sniffer, still text", "a.txt", "a", true},
      {"one Turkish letter of text", "s.txt", "\xC5\x9F", true},
      {"one control byte named as text", "kontrol.txt", "\x01", false},
      {"one byte that is no UTF-8 named as text", "bayt.txt", "\xFF", false},
      {"no extension: the opener would go by the content alone", "notlar", TEXT, false},
      {"a program named as a picture", "foto.jpg", "\x7f" "ELF\x02\x01\x01" + std::string(58, '\0'), false},
      {"a script named as text", "notlar.txt", "#!/bin/sh\nrm -rf ~\n", false},
      {"a page named as text", "sayfa.txt", "<!DOCTYPE html><html><script>alert(1)</script></html>", false},
      {"a picture named as a PDF", "rapor.pdf", png, false},
      {"a PDF named as a picture", "foto.png", PDF, false},
      {"a package", "paket.deb", "!<arch>\ndebian-binary   1342943816  0     0     100644  4         `\n2.0\n", false},
      {"a Java launcher", "uygulama.jnlp", "<?xml version=\"1.0\"?>\n<jnlp version=\"1.0\"></jnlp>\n", false},
      {"a drawing that may carry scripts", "cizim.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>", false},
      {"EXE", "kurulum.EXE", "MZ" + std::string(62, '\0'), false},
      {"a launcher of this desktop", "oyun.desktop", "[Desktop Entry]\nType=Application\nExec=sh\n", false},
  };
  for (const auto& c : cases) {
    const std::string id = sent_named(c.name, c.content);
    const std::string opened_now = answer("open_file", R"({"id":")" + id + "\"}");
    // Each message has a folder of its own, named by its id, so rows that share a name such as
    // notlar.txt do not meet each other's copies.
    const fs::path copy = copies / id / c.name;
    if (c.opens) {
      EXPECT_EQ(opened_now, "null") << c.what;
      EXPECT_EQ(read_back(copy), c.content) << c.what;
      // back() on an empty list is undefined, so the test stops first if the opener was not
      // reached.
      ASSERT_FALSE(opened().empty()) << c.what;
      EXPECT_EQ(opened().back(), copy) << c.what;
    } else {
      EXPECT_EQ(opened_now,
                "error: güvenliğin için bu tür dosyalar doğrudan açılmaz; önce kaydet ve kaynağından eminsen kendin aç")
          << c.what;
      EXPECT_FALSE(fs::exists(copies / id)) << c.what << ": nothing written";
    }
  }
  // The rows above have already filled the list, so the two opens below are counted from here.
  const std::size_t before = opened().size();
  const std::string again = sent_named("tekrar.pdf", PDF);
  EXPECT_EQ(answer("open_file", R"({"id":")" + again + "\"}"), "null");
  // Takes the copy away between two opens; the second has to write it again before it calls the
  // opener.
  fs::remove(copies / again / "tekrar.pdf");
  EXPECT_EQ(answer("open_file", R"({"id":")" + again + "\"}"), "null") << "opened twice: written again";
  EXPECT_EQ(read_back(copies / again / "tekrar.pdf"), PDF);
  EXPECT_EQ(opened().size(), before + 2);

  // Set last, because from here on each open fails. The refusal reaches the page with a prefix in
  // front of it.
  opener_->refusal = "bulunamadı";
  EXPECT_EQ(answer("open_file", R"({"id":")" + again + "\"}"), "error: açılamadı: bulunamadı");
}

TEST_F(FileCommands, OpenNeverLetsAnIdPointOutOfItsFolder) {
  const fs::path copies = store::plain_copies_dir().value();
  // One id climbs two folders up, the other has the right length but upper-case digits. Both
  // messages are in the store, so the answer is not the "mesaj yok" of an unknown id.
  for (const std::string id : {"../../disari", "0123456789ABCDEF0123456789ABCDEF"}) {
    received(id, "a.pdf");
    EXPECT_EQ(answer("open_file", R"({"id":")" + id + "\"}"), "error: dosya yok") << id;
  }
  EXPECT_EQ(answer("open_file", R"({"id":"yok"})"), "error: mesaj yok");
  // Where the first id would lead: two steps up from the copies folder, then "disari".
  EXPECT_FALSE(fs::exists(copies.parent_path().parent_path() / "disari"));
  EXPECT_TRUE(fs::is_empty(copies) || !fs::exists(copies));
  EXPECT_TRUE(opened().empty());
}

// The accounts reach the test host's shell, whose window allows capture protection.
class ServerFileCommands : public FileCommandsBase {
 protected:
  // The window, its link and the capture protection are in place before online_device receives
  // this fixture, and the server runs before the devices connect. `me` is then made active, so
  // commands run on the receiving account and the author serves as the other side.
  ServerFileCommands() {
    // Timers of a day cannot run out within a test.
    timings_.idle = std::chrono::hours(24);
    timings_.ping_interval = std::chrono::hours(24);
    shell_.open_main_window(true, "Lumbrio", {});
    link_to_shell_->attach(&shell_);
    capture_protection_ = desktop::account_shell(link_to_shell_).capture_protection;
    server_.start();
    author_ = client::testing::online_device(*this, server_, "author");
    me_ = client::testing::online_device(*this, server_, "me");
    activate(me_->client);
    start(command_table(), true, services_);
  }

  // A file from the author as the receiving side keeps it, its sealed bytes on the server.
  store::ChatMessage from_author(std::string_view content, const std::string& name, bool once) {
    const Bytes plain(content.begin(), content.end());
    // Sealing gives the bytes to store on the server and the reference needed to fetch and open
    // them again.
    auto sealed = client::media::seal_file(plain, name);
    EXPECT_TRUE(sealed);
    // The blob is known only once the server holds the bytes, and has to be in the reference
    // before that is copied into the message.
    sealed->ref.blob = server_.add_blob(sealed->sealed);
    store::ChatMessage m;
    m.id = client::messaging::new_message_id(system_random());
    m.conv = author_->user();
    m.ts = 1;
    m.status = "received";
    m.kind = "file";
    m.once = once;
    // The false leaves the attachment undownloaded: file_data refuses it until download_file has
    // run.
    m.file = store::Attachment{sealed->ref, false};
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(store::insert_message(*me_->client->store, m));
    return m;
  }

  headless::RecordingShell shell_;
  std::shared_ptr<desktop::ShellLink> link_to_shell_ = std::make_shared<desktop::ShellLink>();
  testserver::TestServer server_;
  // Declared after the server and so destroyed before it: the devices go while the server they
  // talk to still exists.
  std::unique_ptr<client::testing::Device> author_;
  std::unique_ptr<client::testing::Device> me_;
};

TEST_F(ServerFileCommands, ADownloadedFileIsReadAndAViewOnceOneOpensOnce) {
  const auto file = from_author("belge", "belge.txt", false);
  EXPECT_EQ(answer("file_data", R"({"id":")" + file.id + "\"}"), "error: dosya henüz indirilmedi");
  EXPECT_EQ(answer("download_file", R"({"id":")" + file.id + "\"}"), "null");
  // The test waits for the update that names this message before it reads the file, as the
  // command's "null" alone is not taken as proof that the bytes have arrived.
  EXPECT_TRUE(me_->events->log.wait_count([&](const client::testing::Event& e) {
    return e.name == "msgupdate" && e.payload && e.payload->find(file.id) != std::string::npos;
  }));
  EXPECT_EQ(answer("file_data", R"({"id":")" + file.id + "\"}"), "belge");
  EXPECT_EQ(answer("download_file", R"({"id":"yok"})"), "error: mesaj yok");

  const auto photo = from_author("\xFF\xD8\xFF foto", "foto.jpg", true);
  EXPECT_EQ(answer("set_capture_protection", R"({"on":true})"), "null");
  // No download_file comes first: the photo is on the server only, and open_once fetches it
  // itself.
  EXPECT_EQ(answer("open_once", R"({"id":")" + photo.id + "\"}"), "\xFF\xD8\xFF foto");
  EXPECT_EQ(answer("open_once", R"({"id":")" + photo.id + "\"}"), "error: bu fotoğraf zaten açıldı");
  EXPECT_EQ(answer("open_once", R"({"id":")" + file.id + "\"}"), "error: bu bir tek gösterimlik fotoğraf değil");
}

// Fetched, read, saved or opened, a received view-once photo would be shown
// again and again: only open_once shows it, once.
TEST_F(ServerFileCommands, AReceivedViewOnceIsShownOnlyByOpenOnce) {
  const auto photo = from_author("\xFF\xD8\xFF bir kez", "bir-kez.jpg", true);
  // Left open after the id, so that each row can close the object or add `dest` first.
  const std::string id = R"({"id":")" + photo.id;
  // The path is handed over but no file is made there, so one found later could only come from
  // save_file.
  const std::string dest = hand(disk_ / "kopya.jpg");
  const std::string refused = "error: tek gösterimlik fotoğraf yalnızca bir kez açılabilir";
  const struct {
    const char* command;
    std::string args;
  } rows[] = {
      {"download_file", id + "\"}"},
      {"file_data", id + "\"}"},
      {"save_file", id + R"(","dest":")" + dest + "\"}"},
      {"open_file", id + "\"}"},
  };
  for (const auto& r : rows) EXPECT_EQ(answer(r.command, r.args), refused) << r.command;
  EXPECT_FALSE(fs::exists(dest));
  EXPECT_TRUE(opened().empty());
  // download_file was among the refused commands; the refusal has to come before the fetch, not
  // after it.
  EXPECT_FALSE(store::load_message(*me_->client->store, photo.id).value()->file->local) << "nothing fetched";

  EXPECT_EQ(answer("set_capture_protection", R"({"on":true})"), "null");
  // The four refusals above did not use up the one view.
  EXPECT_EQ(answer("open_once", id + "\"}"), "\xFF\xD8\xFF bir kez");
  EXPECT_EQ(answer("open_once", id + "\"}"), "error: bu fotoğraf zaten açıldı");
  EXPECT_EQ(answer("set_capture_protection", R"({"on":false})"), "null");
  // The shell's latest call shows that the command went through to the window and did not just
  // answer "null".
  EXPECT_EQ(shell_.calls().back(), "capture_protection off");

  // The sender's own copy is not refused as a received one is: theirs to
  // see until it is queued, when the outbox drops the copy (which of the two
  // a read meets depends on how fast the upload went).
  const std::string own =
      id_in(send_bytes("\xFF\xD8\xFF kendi", {{"x-conv", author_->user()}, {"x-name", "kendi.jpg"}, {"x-once", "1"}}));
  const std::string seen = answer("file_data", R"({"id":")" + own + "\"}");
  // Either answer will do, since the upload runs beside the read; the refusal given for a received
  // photo would fail.
  EXPECT_TRUE(seen == "\xFF\xD8\xFF kendi" || seen == "error: dosya henüz indirilmedi") << seen;
}

}  // namespace
}  // namespace lumbrio::bridge::testing::file_commands_test
