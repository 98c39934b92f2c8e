// The host as a transport drives it: replies of each kind, raw answers read
// once, uploads as raw bodies, pages that go, and the real table over real
// accounts (listing, switching with its event, account-bound commands that
// follow the switch).
#include "apps/desktop/accounts/accounts.h"
#include "apps/desktop/client/session/async_queue.h"
#include "apps/desktop/main/bridge/host.h"
#include "apps/desktop/main/bridge/texts.h"
#include "tests/headless/recording_shell.h"
#include "tests/support/client_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumbrio::bridge::testing::host_test {
namespace {

using namespace table;
using client::testing::Event;
using client::testing::Notebook;

// The handlers are plain functions and can't capture the fixture, so `start` points this at the
// running test's queue before any command runs.
client::AsyncQueue<bool>* gate = nullptr;

// Puts the text between quotes without escaping, so `w` must need none. Index 0 is the first
// argument declared in the table.
boost::asio::awaitable<Answer> word(Call& call) { co_return Answer::json("\"" + call.args.get<std::string>(0) + "\""); }
// The quotes in the text show whether the host escapes an error when it turns it into a JSON
// string.
boost::asio::awaitable<Answer> refuse(Call&) { co_return Answer::error("olmadı: \"x\""); }
// The raw body back as raw bytes, once the test lets it through.
boost::asio::awaitable<Answer> bytes_back(Call& call) {
  // Only a call with the `x-wait` header stops here, so a test can hold one call open while others
  // finish. The host refuses a JSON body for this command itself, so the payload read below is
  // bytes.
  if (call.invoke.header("x-wait")) co_await gate->pop();
  co_return Answer::raw(SecretBytes::copy_of(std::get<SecretBytes>(call.invoke.payload).span()));
}

// Needs no account, so the host's own behaviour can be tested with none open. The host takes the
// table as a span, and static storage keeps it alive for as long as any host.
const Command SMALL[] = {
    at_once("word", Bound::none, {{"w", ArgType::text}}).with(word),
    at_once("refuse", Bound::none).with(refuse),
    raw("bytes_back", Bound::none, {"x-wait"}).with(bytes_back),
};

// `call` is a label given by the test. Replies may come in any order into one notebook, and the
// label tells them apart.
struct Replied {
  std::string call;
  Reply::Kind kind;
  std::string body;
};

// A command goes in through `invoke`, its callback writes to `replies_`, and `reply` waits there
// for the label. Events take another way, from the hub through each page's sink into that page's
// notebook.
class HostTest : public client::testing::ClientTest {
 protected:
  ~HostTest() override {
    // The gate comes first, for a command that may still be waiting on it. All this happens in the
    // destructor's body, because the members, the host among them, are destroyed right after it.
    gate_.close();
    // Commands still under way refer to the host: stop them first.
    for (auto& r : runtimes_) r->stop();
  }

  // May be called again within a test: the new host and main page replace the old ones, while the
  // hub, the notebooks and the reply numbers go on.
  void start(std::span<const Command> table, std::shared_ptr<accounts::Accounts> accounts = nullptr,
             Services services = {}) {
    gate = &gate_;
    host_ = std::make_unique<Host>(HostConfig{.hub = hub_,
                                              .accounts = std::move(accounts),
                                              .runtime = runtime().tasks.get_executor(),
                                              .blocking = runtime().blocking,
                                              .clock = clock_,
                                              .table = table,
                                              .services = std::move(services)});
    page_ = attach("main", events_seen_);
  }
  // The sink keeps a reference to `seen`, so the notebook must outlive the page's time on the
  // host. Name and payload are copied out of their views, which belong to the caller.
  std::shared_ptr<HostPage> attach(std::string label, Notebook<Event>& seen) {
    return host_->attach(std::move(label), [&seen](std::string_view name, std::optional<std::string_view> payload) {
      seen.add(Event{std::string(name), payload ? std::optional<std::string>(*payload) : std::nullopt});
    });
  }
  ReplyCallback to_notebook(std::string call) {
    return [this, call = std::move(call)](Reply r) { replies_.add(Replied{call, r.kind, std::move(r.body)}); };
  }
  // Returns without waiting for the reply. Tests use it directly when something else has to happen
  // before the command can answer.
  void invoke(std::string call, std::string name, std::string json = {}) {
    host_->invoke(page_, std::move(name), JsonPayload{std::move(json)}, {}, to_notebook(std::move(call)));
  }
  // Returns the first entry with this label, so a label used twice in a test would bring back the
  // older reply. With none, the test fails and an error reply stands in, so the caller's checks
  // still run.
  Replied reply(const std::string& call) {
    EXPECT_TRUE(replies_.wait_count([&](const Replied& r) { return r.call == call; })) << "no reply to " << call;
    for (const auto& r : replies_.entries())
      if (r.call == call) return r;
    return {call, Reply::Kind::err, "<none>"};
  }
  // Sends and waits. The labels are running numbers, "1", "2" and so on, and don't clash with the
  // worded labels that tests choose.
  Replied call(std::string name, std::string json = {}) {
    const std::string id = std::to_string(next_++);
    invoke(id, std::move(name), std::move(json));
    return reply(id);
  }

  client::AsyncQueue<bool> gate_;
  std::shared_ptr<EventHub> hub_ = std::make_shared<EventHub>();
  std::unique_ptr<Host> host_;
  std::shared_ptr<HostPage> page_;
  Notebook<Event> events_seen_;
  Notebook<Replied> replies_;
  int next_ = 1;
};

TEST_F(HostTest, RepliesCarryJsonErrorsAsJsonStringsAndRawAnswersById) {
  start(SMALL);
  const Replied ok = call("word", R"({"w":"merhaba"})");
  EXPECT_EQ(ok.kind, Reply::Kind::ok);
  EXPECT_EQ(ok.body, "\"merhaba\"");
  EXPECT_EQ(kind_name(ok.kind), "ok");

  const Replied refused = call("refuse");
  EXPECT_EQ(kind_name(refused.kind), "err");
  EXPECT_EQ(refused.body, R"("olmadı: \"x\"")");
  EXPECT_EQ(call("yok").body, R"("Command yok not found")");
  EXPECT_EQ(call("word", "{}").body, R"("invalid args `w` for command `word`: command word missing required key w")");

  // The length is given because a zero byte would end the string after "a". Three bytes coming
  // back show that the body is not handled as C text.
  host_->invoke(page_, "bytes_back", SecretBytes::copy_of(std::string_view("a\0b", 3)), {}, to_notebook("raw"));
  const Replied raw = reply("raw");
  EXPECT_EQ(kind_name(raw.kind), "raw");
  // A raw reply carries no bytes, only an id of 32 hex digits under which the host keeps them
  // until they are taken.
  ASSERT_EQ(raw.body.size(), 32u);
  EXPECT_EQ(raw.body.find_first_not_of("0123456789abcdef"), std::string::npos);
  auto bytes = host_->take_raw_answer(raw.body);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->view(), std::string_view("a\0b", 3));
  EXPECT_FALSE(host_->take_raw_answer(raw.body)) << "served once";
}

TEST_F(HostTest, AFinishedUploadIsTheRawBody) {
  start(SMALL);
  // The size is declared first and the chunks have to fill it: two and two bytes make the 4.
  const std::string upload = page_->open_upload(4).value();
  ASSERT_TRUE(page_->upload_chunk(upload, SecretBytes::copy_of(std::string_view("ab")).span()));
  ASSERT_TRUE(page_->upload_chunk(upload, SecretBytes::copy_of(std::string_view("cd")).span()));
  host_->invoke_upload(page_, "bytes_back", upload, {}, to_notebook("whole"));
  // Fetched through the page this time, where the test above asks the host; both reach the same
  // answer.
  EXPECT_EQ(page_->take_raw_answer(reply("whole").body)->view(), "abcd");

  struct Case {
    const char* name;
    std::string upload;
    const char* error;
  };
  const std::string short_one = page_->open_upload(4).value();
  // The names also label the replies, so they must differ. A used id and an unknown one get the
  // same text; the third upload exists but holds 0 of its 4 bytes.
  for (const Case& c : {Case{"taken already", upload, R"("yükleme bulunamadı")"},
                        Case{"never opened", std::string(32, 'a'), R"("yükleme bulunamadı")"},
                        Case{"short of its size", short_one, R"("yükleme eksik")"}}) {
    host_->invoke_upload(page_, "bytes_back", c.upload, {}, to_notebook(c.name));
    EXPECT_EQ(reply(c.name).body, c.error) << c.name;
  }
  // A raw command called with JSON is refused by the host, before the handler could look for
  // bytes.
  EXPECT_EQ(call("bytes_back", "{}").body, R"("ham veri bekleniyordu")");
}

TEST_F(HostTest, ADetachedPageGetsNothingMoreAndItsBuffersGo) {
  start(SMALL);
  Notebook<Event> other_seen;
  // Both pages carry the label "main", so what follows shows that detaching goes by page and not
  // by label.
  auto other = attach("main", other_seen);
  const std::string upload = page_->open_upload(1).value();
  // Answered but not fetched, so its bytes are still kept for the page when it goes.
  host_->invoke(page_, "bytes_back", SecretBytes::copy_of(std::string_view("x")), {}, to_notebook("parked"));
  const std::string parked = reply("parked").body;
  // Held at the gate, so this command is still running when its page is detached.
  host_->invoke(page_, "bytes_back", SecretBytes::copy_of(std::string_view("y")), {{"x-wait", "1"}},
                to_notebook("late"));

  // The order matters: the page goes first, and only then come the event and the push that lets
  // the held command finish. Either one earlier could still rightly reach the page.
  host_->detach(page_);
  hub_->emit("accounts", std::nullopt);
  gate_.try_push(true);
  host_->invoke(other, "word", JsonPayload{R"({"w":"son"})"}, {}, to_notebook("after"));
  EXPECT_EQ(reply("after").body, "\"son\"");

  // The event has to reach the other page before the empty notebook below means anything;
  // otherwise it might just be on its way.
  EXPECT_TRUE(other_seen.wait_count([](const Event& e) { return e.name == "accounts"; }));
  EXPECT_TRUE(events_seen_.entries().empty());
  EXPECT_FALSE(host_->take_raw_answer(parked)) << "freed with the page";
  // The upload was open and one byte short, so it is refused only because its page has gone.
  EXPECT_FALSE(page_->upload_chunk(upload, SecretBytes::copy_of(std::string_view("z")).span()));
  for (const auto& r : replies_.entries()) EXPECT_NE(r.call, "late") << "dropped for the detached page";
}

TEST_F(HostTest, TheKameraPageRunsOnlyItsWindowCommands) {
  start(command_table());
  Notebook<Event> seen;
  auto kamera = attach("kamera", seen);
  const std::string refused = R"("bu pencere bu komutu kullanamaz")";
  struct Case {
    const char* command;
    const char* args;
    bool passes;
  };
  // Passing means only that the page rule let the command through. There are no accounts and no
  // shell here, so it may still answer another error, and the check is just that the text differs
  // from `refused`.
  for (const Case& c : {
           Case{"call_window_compact", R"({"on":true,"w":1e308,"h":-1e308,"top":true})", true},
           Case{"call_window_top", R"({"on":false})", true},
           Case{"camera_window_drag", "", true},   // answers the shell's own refusal: none here
           Case{"avatar_data", R"({"user":null})", true},
           Case{"camera_window_close", "", false},  // a window command, but not its own to run
           Case{"call_window_open", R"({"video":true,"ringing":false})", false},
           Case{"main_window_focus", "", false},
           Case{"app_state", "", false},
           Case{"send_message", R"({"conv":"c","body":"x"})", false},
           Case{"set_settings", "{}", false},
           Case{"no_such_command", "", false},  // the name is not even looked up
       }) {
    // The command's name is also the reply's label, which works because no command appears twice
    // in the list.
    host_->invoke(kamera, c.command, JsonPayload{c.args}, {}, to_notebook(c.command));
    const Replied r = reply(c.command);
    if (c.passes) {
      EXPECT_NE(r.body, refused) << c.command;
    } else {
      EXPECT_EQ(r.body, refused) << c.command;
    }
  }
  EXPECT_EQ(call("main_window_focus").body, "null") << "the main page runs every command";
}

TEST_F(HostTest, OnlyTheCallWindowsTwoEventsPassBetweenThePages) {
  start(SMALL);
  Notebook<Event> kamera_seen;
  auto kamera = attach("kamera", kamera_seen);
  const std::string offer = R"({"t":"offer","sdp":"v=0"})";
  // One event is allowed each way: `kamera-ana` from the main page to the window, `kamera-pencere`
  // back. The first two cases pass; the rest break the route, which gives the refused text, or the
  // payload, which gives the invalid one.
  struct Case {
    std::shared_ptr<HostPage> from;
    const char* to;
    const char* event;
    std::string payload;
    std::string_view error;  // empty: it passes
  };
  // The bad payloads all use an allowed route: an array, an object with a brace too many, nothing,
  // and a well-formed object that is too long, since the 8 characters around the letters put it
  // over EMIT_MAX_BYTES.
  for (const Case& c : {
           Case{page_, "kamera", "kamera-ana", offer, ""},
           Case{kamera, "main", "kamera-pencere", R"({"t":"hazir"})", ""},
           Case{kamera, "main", "kamera-ana", offer, EVENT_REFUSED_TEXT},  // not the window's own
           Case{page_, "kamera", "kamera-pencere", offer, EVENT_REFUSED_TEXT},
           Case{page_, "main", "kamera-ana", offer, EVENT_REFUSED_TEXT},  // not to itself
           Case{kamera, "main", "message", "{}", EVENT_REFUSED_TEXT},     // a back-end event forged
           Case{kamera, "kamera", "kamera-pencere", "{}", EVENT_REFUSED_TEXT},
           Case{page_, "kamera", "kamera-ana", "[1]", EVENT_INVALID_TEXT},
           Case{page_, "kamera", "kamera-ana", R"({"t":"x"}})", EVENT_INVALID_TEXT},
           Case{page_, "kamera", "kamera-ana", "", EVENT_INVALID_TEXT},
           Case{page_, "kamera", "kamera-ana", "{\"t\":\"" + std::string(EMIT_MAX_BYTES, 'a') + "\"}", EVENT_INVALID_TEXT},
       }) {
    const auto sent = host_->emit_to(c.from, c.to, c.event, c.payload);
    if (c.error.empty()) {
      EXPECT_TRUE(sent) << c.event << " to " << c.to;
    } else {
      // ASSERT, because `error()` on the next line may be read only when sending failed.
      ASSERT_FALSE(sent) << c.event << " to " << c.to;
      EXPECT_EQ(sent.error().text(), c.error) << c.event << " to " << c.to;
    }
  }
  ASSERT_TRUE(kamera_seen.wait_count([](const Event& e) { return e.name == "kamera-ana"; }));
  ASSERT_TRUE(events_seen_.wait_count([](const Event& e) { return e.name == "kamera-pencere"; }));
  // Counted after both waits: one event on each side means that none of the refused ones was
  // delivered.
  EXPECT_EQ(kamera_seen.entries().size(), 1u);
  EXPECT_EQ(kamera_seen.entries()[0].payload, offer);
  EXPECT_EQ(events_seen_.entries().size(), 1u);
}

// The program's table over accounts that were really opened.
class HostAccounts : public HostTest {
 protected:
  // Opens real accounts through the fixture and hands them to the host, with p1 active. `open`
  // serves any profile the accounts open later in the same way.
  void SetUp() override {
    std::vector<accounts::AccountPtr> opened;
    for (const char* p : {"p1", "p2"}) opened.push_back(shared_account(*open(p)));
    accounts_state_ = std::make_shared<accounts::Accounts>(
        accounts::AccountsConfig{.app_handle = hub_,
                                 .root = root_.path(),
                                 .prefix = "",
                                 .fixed = false,
                                 .open = [this](const std::filesystem::path&, std::string_view p) -> Result<accounts::AccountPtr> {
                                   return shared_account(*open(std::string(p)));
                                 },
                                 .clock = clock_},
        std::move(opened), "p1");
    start(command_table(), accounts_state_);
  }
  // Finds the pointer the fixture already holds for this client, by address, so the account list
  // shares ownership instead of adding a second owner. A client the fixture doesn't hold gives
  // null.
  accounts::AccountPtr shared_account(const client::Client& c) {
    for (const auto& a : ClientTest::accounts_)
      if (a->client.get() == &c) return a;
    return nullptr;
  }
  // "p1* p2": the listed profiles in order, the active one starred.
  std::string profiles_listed() {
    rapidjson::Document list;
    // Parse copies the strings it keeps, so the reply's temporary body may go at the end of this
    // statement.
    list.Parse(call("accounts_list").body.c_str());
    std::string out;
    for (const auto& a : list.GetArray()) {
      if (!out.empty()) out += " ";
      out += std::string(a["profile"].GetString()) + (a["active"].GetBool() ? "*" : "");
    }
    return out;
  }

  std::shared_ptr<accounts::Accounts> accounts_state_;
};

TEST_F(HostAccounts, AccountCommandsListSwitchAddAndDiscard) {
  EXPECT_EQ(profiles_listed(), "p1* p2");

  const Replied switched = call("account_switch", R"({"profile":"p2"})");
  EXPECT_EQ(switched.body, "null");
  // The payload is JSON like a reply, so the profile arrives with its quotes.
  EXPECT_TRUE(events_seen_.wait_count([](const Event& e) { return e == Event{"account-switched", "\"p2\""}; }));
  EXPECT_EQ(profiles_listed(), "p1 p2*");
  EXPECT_EQ(call("account_switch", R"({"profile":"p9"})").body, R"("hesap bulunamadı")");

  const Replied added = call("account_add");
  EXPECT_EQ(added.body, "\"p1\"") << "an unregistered account is reused";
  // Removing p1 leaves p2 as the only account and the active one, which sets up the refusal below.
  EXPECT_EQ(call("account_discard", R"({"profile":"p1"})").body, "null");
  EXPECT_EQ(profiles_listed(), "p2*");
  EXPECT_EQ(call("account_discard", R"({"profile":"p2"})").body, R"("tek hesap kaldırılamaz")");
}

TEST_F(HostAccounts, AccountBoundCommandsFollowTheSwitch) {
  const std::string rule = R"("theme":"dark")";
  ASSERT_EQ(call("get_settings").kind, Reply::Kind::ok);
  std::string settings = call("get_settings").body;
  // Only the theme is changed and the rest goes back as it was read. The cut runs from the key to
  // the next comma, so the value must hold no comma and another field must follow; without one,
  // the closing brace would be cut off too.
  const auto at = settings.find("\"theme\":");
  ASSERT_NE(at, std::string::npos);
  settings.replace(at, settings.find(',', at) - at, rule);
  ASSERT_EQ(call("set_settings", "{\"settings\":" + settings + "}").body, "null");

  ASSERT_EQ(call("account_switch", R"({"profile":"p2"})").body, "null");
  // The same command now reads the other account, so the dark theme must not show. Going back to
  // p1 then shows that it was stored there and not just held for the session.
  EXPECT_EQ(call("get_settings").body.find(rule), std::string::npos) << "p2 has its own record";
  ASSERT_EQ(call("account_switch", R"({"profile":"p1"})").body, "null");
  EXPECT_NE(call("get_settings").body.find(rule), std::string::npos);
}

TEST_F(HostTest, WithoutAccountsTheStateTextsAnswer) {
  start(command_table());
  // Two different texts: the first for a command bound to an active account, the second for one
  // that asks for the account list itself.
  EXPECT_EQ(call("get_settings").body, R"("hesaplar hazır değil")");
  EXPECT_EQ(call("accounts_list").body,
            R"("state not managed for field `a` on command `accounts_list`. You must call `.manage()` before using this command")");
}

}  // namespace
}  // namespace lumbrio::bridge::testing::host_test

namespace lumbrio::bridge::testing::host_test {
namespace {

// The dialogs over the test host's shell: what was asked, answers that come
// later, and the paths they hand over to the file commands.
class HostDialogs : public HostTest {
 protected:
  // The members are ready before this body runs, so the paths can be used. Each stream is a
  // temporary that closes at the end of its line, so the text is on disk before any command reads
  // it.
  HostDialogs() {
    std::ofstream(chosen_) << "seçilen";
    std::ofstream(other_) << "başka";
    Services services;
    // The test keeps its own pointer to the shell, to queue answers and to read what was asked.
    services.shell = shell_;
    start(command_table(), nullptr, std::move(services));
  }
  // Reads through the command as a page would: the reply brings an id and a second step takes the
  // bytes. Errors get a prefix so they can't be mistaken for file contents. The path goes into the
  // JSON unescaped.
  std::string read(const std::filesystem::path& p) {
    const Replied r = call("read_local_file", R"({"path":")" + p.string() + "\"}");
    if (r.kind == Reply::Kind::err) return "error " + r.body;
    auto bytes = host_->take_raw_answer(r.body);
    return bytes ? std::string(bytes->view()) : "<no bytes>";
  }

  std::shared_ptr<headless::RecordingShell> shell_ = std::make_shared<headless::RecordingShell>();
  // Declared before the two paths, because members are initialised in this order and both paths
  // are built from it.
  store::testing::TempDir dir_;
  const std::filesystem::path chosen_ = dir_.path() / "seçilen.txt";
  const std::filesystem::path other_ = dir_.path() / "başka.txt";
};

TEST_F(HostDialogs, AFileDialogAnswersLaterAndHandsOverOnlyWhatWasChosen) {
  const std::string refused = R"(error ")" + std::string(NOT_HANDED_TEXT) + "\"";
  EXPECT_EQ(read(chosen_), refused) << "before the dialog";
  // `invoke` and not `call`: the reply comes only after the answer given further down, so waiting
  // here would never get that far.
  invoke("open", "dialog_open",
         R"({"title":"Tek gösterimlik fotoğraf veya video seç","filters":[{"name":"Fotoğraf / video","extensions":["jpg","mp4"]}],"multiple":false})");
  const auto replies = replies_.entries();
  EXPECT_TRUE(std::none_of(replies.begin(), replies.end(), [](const Replied& r) { return r.call == "open"; }))
      << "nothing before the answer";
  shell_->answer_dialog({.paths = {chosen_.string()}});
  const Replied opened = reply("open");
  // A list even with `multiple` false, so the page reads one form for both kinds of choice.
  EXPECT_EQ(opened.body, "[\"" + chosen_.string() + "\"]");
  EXPECT_EQ(read(chosen_), "seçilen");
  EXPECT_EQ(read(other_), refused) << "a file next to it";

  // Queued before the dialog opens, because `call` waits for the reply and the test couldn't
  // answer in between. An answer without paths means cancelled.
  shell_->answer_dialog({});
  EXPECT_EQ(call("dialog_open", R"({"title":"Gönderilecek dosyaları seç","filters":null,"multiple":true})").body, "null")
      << "cancelled";
  shell_->answer_dialog({.paths = {other_.string()}});
  EXPECT_EQ(call("dialog_save", R"({"title":"Farklı kaydet","name":"rapor.pdf","filters":null})").body,
            "\"" + other_.string() + "\"");
  EXPECT_EQ(read(other_), refused) << "chosen to be written, not read";
  // The log keeps the order of asking. `multiple` decides between open_one and open_many, and
  // filters appear only where some were given.
  EXPECT_EQ(shell_->calls(),
            (std::vector<std::string>{"dialog open_one Tek gösterimlik fotoğraf veya video seç | Fotoğraf / video: jpg,mp4",
                                      "dialog open_many Gönderilecek dosyaları seç",
                                      "dialog save Farklı kaydet | rapor.pdf"}));
}

TEST_F(HostDialogs, BoxesAnswerOkCancelAndClosed) {
  // Three answers are queued and used up in order: the first two decide the confirm boxes, and the
  // empty one closes the message box, whose reply is null in any case.
  shell_->answer_dialog({.paths = {}, .ok = true});
  shell_->answer_dialog({.paths = {}, .ok = false});
  shell_->answer_dialog({});
  EXPECT_EQ(call("dialog_confirm", R"({"title":"Lumbrio","message":"Silinsin mi?"})").body, "true");
  EXPECT_EQ(call("dialog_confirm", R"({"title":"Lumbrio","message":"Silinsin mi?"})").body, "false");
  EXPECT_EQ(call("dialog_message", R"({"title":"Lumbrio","message":"Bitti"})").body, "null");
  EXPECT_EQ(shell_->calls().back(), "box alert Lumbrio | Bitti");
  shell_->answer_dialog({.paths = {}, .ok = true});
  EXPECT_EQ(call("dialog_confirm", R"({"title":"Ekranını paylaş","message":"Tamamı","ok":"Paylaş"})").body, "true");
  EXPECT_EQ(shell_->calls().back(), "box confirm Ekranını paylaş | Tamamı [Paylaş]") << "the accepting button's own text";
}

TEST_F(HostDialogs, RefusalsAnswerAtOnce) {
  const struct {
    const char* what;
    std::string args;
  } rows[] = {
      {"an extension that is a pattern", R"({"title":"t","filters":[{"name":"x","extensions":["*"]}],"multiple":false})"},
      {"a filter without extensions", R"({"title":"t","filters":[{"name":"x","extensions":[]}],"multiple":false})"},
      {"a filter without its name", R"({"title":"t","filters":[{"extensions":["jpg"]}],"multiple":false})"},
  };
  // Only the start is compared, as the rest of the text depends on what is wrong in the row.
  for (const auto& r : rows)
    EXPECT_TRUE(call("dialog_open", r.args).body.starts_with("\"invalid args `filters` for command `dialog_open`: "))
        << r.what;
  EXPECT_TRUE(shell_->calls().empty()) << "no dialog opened";

  // Without a window nothing can be asked.
  Services bare;
  // A link with no window behind it. The second `start` replaces the host from the constructor, so
  // this shell is the one asked.
  bare.shell = std::make_shared<desktop::ShellLink>();
  start(command_table(), nullptr, std::move(bare));
  EXPECT_EQ(call("dialog_confirm", R"({"title":"t","message":"m"})").body, R"("pencere yok")");
}

TEST_F(HostDialogs, DroppedFilesReachTheMainPageAndBecomeReadable) {
  Notebook<Event> camera_seen;
  auto camera = attach("kamera", camera_seen);
  // The call names no page; the host picks the main one. The camera page is attached to show that
  // it gets nothing.
  host_->files_dropped({chosen_.string()});
  ASSERT_TRUE(events_seen_.wait_count([](const Event& e) { return e.name == "drop"; }));
  EXPECT_EQ(events_seen_.entries().back().payload, "{\"paths\":[\"" + chosen_.string() + "\"]}");
  // Dropping a file opens it for reading just as choosing it in an open dialog does; before
  // either, the same read is refused.
  EXPECT_EQ(read(chosen_), "seçilen");
  EXPECT_TRUE(camera_seen.entries().empty());
  // Detached while `camera_seen` still exists, since the page's sink refers to that local notebook
  // and the host outlives it.
  host_->detach(camera);
}

}  // namespace
}  // namespace lumbrio::bridge::testing::host_test
