// The built front end in the program's real window on a private display:
// it boots over the web channel, asks for the account's state, loads in
// English, and breaks none of its content security policy. A script put
// into every document through the devtools protocol watches the page's own
// channel and the policy's violation events.
#include "tests/process/headless_peer.h"
#include "apps/desktop/main/qt/tests/program_test.h"
#include "tests/server/test_server.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace lumbrio::desktop::testing {
namespace {

constexpr auto BOOT_WAIT = std::chrono::seconds(30);

// Wraps the injected QWebChannel, whichever of the two scripts runs first,
// so every call of the page and every answer it gets is kept in order.
// `smokeCall(name, argsJson)` runs a command of the test's own beside the
// page's, under call ids the page never uses, and resolves to "kind body".
const char* WATCH = R"JS(
(() => {
  const seen = (window.smokeSeen = { channel: false, calls: [], answers: [], violations: [], events: [] });
  let ownCalls = 0;
  window.smokeCall = (name, args) => new Promise((resolve) => {
    const id = 1e9 + ++ownCalls;
    seen.bridge.answer.connect((call, kind, body) => call === id && resolve(kind + ' ' + body));
    seen.bridge.invoke(id, name, args);
  });
  document.addEventListener('securitypolicyviolation', (e) => seen.violations.push(e.violatedDirective + ' ' + e.blockedURI));
  const wrap = (Real) => function (transport, ready) {
    return new Real(transport, (channel) => {
      const bridge = (seen.bridge = channel.objects.lumbrio);
      const invoke = bridge.invoke;
      bridge.invoke = (...args) => { seen.calls.push(args.slice(0, 3)); return invoke.apply(bridge, args); };
      bridge.answer.connect((call, kind, body) => seen.answers.push([call, kind, body]));
      bridge.event.connect((name) => seen.events.push(name));
      seen.channel = true;
      ready(channel);
    });
  };
  let current = window.QWebChannel && wrap(window.QWebChannel);
  if (current) window.QWebChannel = current;
  else Object.defineProperty(window, 'QWebChannel', { configurable: true, get: () => current, set: (v) => { current = wrap(v); } });
})();
)JS";

// "kind body" of the page's first call of `name`, empty while unanswered.
std::string answer_of(const std::string& name) {
  return "(() => { const s = window.smokeSeen; const c = s && s.calls.find(c => c[1] === '" + name +
         "'); const a = c && s.answers.find(a => a[0] === c[0]); return a ? a[1] + ' ' + a[2] : ''; })()";
}
// The JSON arguments of the page's first call of `name`.
std::string arguments_of(const std::string& name) {
  return "(() => { const c = window.smokeSeen?.calls.find(c => c[1] === '" + name + "'); return c ? c[2] : ''; })()";
}

// Whether the document loaded the front end's chunk named `name` (its hash aside).
std::string chunk_loaded(const std::string& name) {
  return "performance.getEntriesByType('resource').some(e => /\\/assets\\/" + name + "-[\\w-]+\\.js$/.test(e.name))";
}

// Presses the button that reads `text` (a statement for `evaluate`).
std::string press(const std::string& text) {
  return "([...document.querySelectorAll('button')].find(b => b.textContent.trim() === '" + text +
         "')?.click(), 1)";
}
// Types `value` into the input or text area `selector` as a user would (the field hears "input").
std::string fill(const std::string& selector, const std::string& value) {
  return "(() => { const el = document.querySelector('" + selector +
         "'); Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set.call(el, '" + value +
         "'); el.dispatchEvent(new Event('input', { bubbles: true })); return 1; })()";
}
// Presses Enter in the field `selector`.
std::string enter(const std::string& selector) {
  return "(document.querySelector('" + selector +
         "').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true })), 1)";
}
std::string present(const std::string& selector) { return "!!document.querySelector('" + selector + "')"; }
// Runs command `name` with `args` (JSON without single quotes or backslashes) beside the page.
std::string command(const std::string& name, const std::string& args) {
  return "window.smokeCall('" + name + "', '" + args + "')";
}
// Clicks the element `selector` (a statement for `evaluate`).
std::string click(const std::string& selector) {
  return "(document.querySelector('" + selector + "')?.click(), 1)";
}

// Types `value` into the composer and presses Enter there, as a user would.
std::string write_and_enter(const std::string& value) {
  return "(() => { const el = document.querySelector('textarea[placeholder=\"Mesaj yaz\"]'); el.focus();"
         " Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(el, '" + value + "');"
         " el.dispatchEvent(new Event('input', { bubbles: true }));"
         " el.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));"
         " return 1; })()";
}
std::string bubble_with(const std::string& text) {
  return "[...document.querySelectorAll('.bubble-row')].some(r => r.textContent.includes('" + text + "'))";
}
// The "userId" of a JSON view.
std::string user_id_of(const std::string& view) {
  const auto at = view.find("\"userId\":\"");
  if (at == std::string::npos) return {};
  const auto from = at + 10;
  return view.substr(from, view.find('"', from) - from);
}

// What `command` prints, its last line break taken off.
std::string output_of(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return {};
  std::string out;
  std::array<char, 256> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), pipe.get())) out += chunk.data();
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The X window titled exactly `title`, as the display's own tool finds it; empty while there is none.
std::string window_titled(const std::string& title) {
  return output_of("xdotool search --name '^" + title + "$' 2>/dev/null | head -n 1");
}

// Gives the window the keyboard and presses `key` there, as a user would.
void press_key_in(const std::string& window, const std::string& key) {
  output_of("xdotool windowfocus --sync " + window + " key --clearmodifiers " + key + " 2>&1");
}

class WebSmoke : public ProgramTest {
 protected:
  // Reloads the page (after `before`, a statement) and waits until the new
  // document's watcher has seen the app's answer to `app_state`.
  bool reload_and_boot(DevtoolsPage& app, const std::string& before) {
    app.evaluate("(" + before + " window.smokeSeen = undefined, setTimeout(() => location.reload(), 0), 1)");
    return wait_for([&] { return !app.evaluate(answer_of("app_state")).value_or("").empty(); }, BOOT_WAIT);
  }
  // Registers `name` at `server` through the onboarding's form, in Turkish.
  void register_in_window(DevtoolsPage& app, const std::string& server, const std::string& name) {
    ASSERT_TRUE(reload_and_boot(app, "localStorage.setItem('dil', 'tr'),")) << read_text(output_);
    ASSERT_TRUE(shows(app, "[data-step=\"intro\"]"));
    screenshot(app, "intro");

    app.evaluate(press("Geç"));
    ASSERT_TRUE(shows(app, "[data-mode=\"new\"]"));
    app.evaluate(press("Gelişmiş ayarlar"));
    ASSERT_TRUE(shows(app, "input.server"));
    app.evaluate(fill("input.server", server));
    app.evaluate(fill("input.name", name));
    ASSERT_TRUE(wait_for([&] { return app.evaluate("document.querySelector('button[type=submit]').disabled") == "false"; },
                         BOOT_WAIT));
    screenshot(app, "form");
    app.evaluate("(document.querySelector('button[type=submit]').click(), 1)");

    ASSERT_TRUE(shows(app, ".shell", std::chrono::seconds(60)))
        << app.evaluate("document.querySelector('.form-error')?.textContent ?? ''").value_or("") << "\n"
        << read_text(output_);
  }
  // Registers "Deniz" at `server` by the test's own command, in Turkish;
  // answers the new user id, empty (and the test failed) when it did not work.
  std::string register_by_command(DevtoolsPage& app, const std::string& server) {
    if (!reload_and_boot(app, "localStorage.setItem('dil', 'tr'),")) {
      ADD_FAILURE() << read_text(output_);
      return {};
    }
    const auto registered =
        app.evaluate(command("register", R"({"name":"Deniz","serverUrl":")" + server + "\"}")).value_or("");
    if (registered.substr(0, 3) != "ok ") {
      ADD_FAILURE() << registered;
      return {};
    }
    return app.evaluate("window.smokeCall('app_state', '').then((a) => JSON.parse(a.slice(3)).userId)").value_or("");
  }
  bool shows(DevtoolsPage& app, const std::string& selector, std::chrono::seconds wait = BOOT_WAIT) {
    return wait_for([&] { return app.evaluate(present(selector)) == "true"; }, wait);
  }
  // One run of the program over the data folder `data`: "Deniz" registered
  // at `server`, a note to herself ("Gizli not") and the lock "kilit" set.
  void store_locked_profile(const std::string& server, const std::string& data);
  // Keeps what the window shows in LUMBRIO_SCREENSHOTS (the throw-away home
  // when unset); a capture must work either way.
  void screenshot(DevtoolsPage& app, const std::string& name) {
    const auto png = app.screenshot_png();
    ASSERT_TRUE(png) << name;
    EXPECT_EQ(png->substr(0, 4), "\x89PNG") << name;
    const char* dir = std::getenv("LUMBRIO_SCREENSHOTS");
    std::ofstream(std::filesystem::path(dir ? dir : std::getenv("HOME")) / ("qt-" + name + ".png"), std::ios::binary)
        << *png;
  }
};

TEST_F(WebSmoke, TheFrontEndBootsOverTheChannelInBothLanguages) {
  auto program = start({});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  ASSERT_TRUE(app->run_on_new_documents(WATCH));

  // Turkish first, the default: the front end's own page (not the
  // placeholder), its channel up, its state asked for through the table's
  // own command; then English, which the back end is told.
  const struct {
    const char* lang;
    const char* choose;
  } rows[] = {
      {"tr", "localStorage.removeItem('dil'),"},
      {"en", "localStorage.setItem('dil', 'en'),"},
  };
  for (const auto& row : rows) {
    ASSERT_TRUE(reload_and_boot(*app, row.choose))
        << row.lang << ": " << app->evaluate("JSON.stringify(window.smokeSeen ?? null) + ' ' + location.href").value_or("<no page>")
        << "\n" << read_text(output_);
    EXPECT_EQ(app->evaluate("window.smokeSeen.channel"), "true") << row.lang;
    const auto state = app->evaluate(answer_of("app_state")).value_or("");
    EXPECT_EQ(state.find("not found"), std::string::npos) << row.lang << ": " << state;
    EXPECT_EQ(app->evaluate(arguments_of("set_language")), std::string(R"({"lang":")") + row.lang + "\"}");
    EXPECT_EQ(app->evaluate("document.documentElement.lang"), row.lang);
    EXPECT_EQ(app->evaluate(chunk_loaded("index")), "true") << row.lang;
    EXPECT_EQ(app->evaluate("document.getElementById('root').childElementCount > 0"), "true") << row.lang;
    EXPECT_EQ(app->evaluate("window.smokeSeen.violations.join('|')"), "") << row.lang;
  }
  stop(*program);
}

// The page's dialogs are the window's own: the attach menu's file dialog
// and a message box open over it as real windows, and what the user does
// there is the answer.
TEST_F(WebSmoke, FileDialogsAndMessageBoxesAreNativeWindows) {
  if (output_of("command -v xdotool").empty()) GTEST_SKIP() << "xdotool not installed";
  testserver::TestServer server;
  server.start();
  auto program = start({}, {{"KELVAROSSA_DATA_DIR", (std::filesystem::path(std::getenv("HOME")) / "dialogs").string()}});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  ASSERT_TRUE(app->run_on_new_documents(WATCH));
  // Saved Messages, where the composer and its attach menu are.
  const auto own = register_by_command(*app, server.address());
  ASSERT_EQ(own.size(), 12u) << own;
  ASSERT_TRUE(reload_and_boot(*app, ""));
  ASSERT_TRUE(shows(*app, ".shell", std::chrono::seconds(60))) << read_text(output_);
  ASSERT_EQ(app->evaluate(command("send_message", R"({"conv":")" + own +
                                                      R"(","body":"not","replyTo":null,"story":null,"ch":null,"x":null})"))
                .value_or("")
                .substr(0, 3),
            "ok ");
  const std::string saved_row = ".chat-row[data-conv=\"" + own + "\"]";
  ASSERT_TRUE(shows(*app, saved_row));
  app->evaluate(click(saved_row));
  ASSERT_TRUE(shows(*app, "button.attach-button"));

  const struct {
    const char* what;
    std::string open;       // a statement that makes the page ask
    const char* menu_item;  // then chosen in the menu that opened, if any
    const char* title;
    const char* key;
    const char* answer;  // of the page's call
  } rows[] = {
      {"the attach menu's file dialog closed with Escape chooses nothing",
       click("button.attach-button"), "Dosya, fotoğraf veya video", "Gönderilecek dosyaları seç", "Escape", "ok null"},
      {"a message box's OK answers true",
       R"((window.smokeCall('dialog_confirm', '{"title":"Lumbrio sınama","message":"Devam edilsin mi?"}').then((a) => (window.smokeBox = a)), 1))",
       nullptr, "Lumbrio sınama", "Return", "ok true"},
  };
  const auto answered = [&](const std::string& title) {
    return title == "Lumbrio sınama" ? app->evaluate("window.smokeBox ?? ''").value_or("") : app->evaluate(answer_of("dialog_open")).value_or("");
  };
  for (const auto& r : rows) {
    app->evaluate("(" + r.open + ", 1)");
    if (r.menu_item) {
      ASSERT_TRUE(shows(*app, ".popup-menu")) << r.what;
      app->evaluate(press(r.menu_item));
    }
    std::string window;
    ASSERT_TRUE(wait_for([&] { return !(window = window_titled(r.title)).empty(); }, BOOT_WAIT)) << r.what;
    EXPECT_EQ(answered(r.title), "") << r.what << ": answered before the user did";
    press_key_in(window, r.key);
    EXPECT_TRUE(wait_for([&] { return answered(r.title) == r.answer; }, BOOT_WAIT)) << r.what << ": " << answered(r.title);
    EXPECT_TRUE(wait_for([&] { return window_titled(r.title).empty(); }, BOOT_WAIT)) << r.what << ": still open";
  }
  EXPECT_EQ(app->evaluate("window.smokeSeen.violations.join('|')"), "");
  stop(*program);
}

TEST_F(WebSmoke, ANewUserRegistersFromTheOnboarding) {
  testserver::TestServer server;
  server.start();
  auto program = start({});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  ASSERT_TRUE(app->run_on_new_documents(WATCH));
  register_in_window(*app, server.address(), "Deniz");
  if (HasFatalFailure()) return;
  EXPECT_EQ(server.user_ids().size(), 1u);
  screenshot(*app, "shell");
  stop(*program);
}

// Messages as the window draws them: emoji drawn large, rich text, and an own
// message's statuses, one that left and one that could not.
TEST_F(WebSmoke, MessagesShowEmojiRichTextAndStatuses) {
  testserver::TestServer server;
  server.start();
  // A profile folder of its own: the other tests' account is registered elsewhere.
  auto program = start({}, {{"KELVAROSSA_DATA_DIR", (std::filesystem::path(std::getenv("HOME")) / "messages").string()}});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  ASSERT_TRUE(app->run_on_new_documents(WATCH));
  const auto own = register_by_command(*app, server.address());
  ASSERT_EQ(own.size(), 12u) << own;
  ASSERT_TRUE(reload_and_boot(*app, ""));
  ASSERT_TRUE(shows(*app, ".shell", std::chrono::seconds(60))) << read_text(output_);

  const std::string stranger = "ZZZZ9999ZZZZ";
  const auto send = [&](const std::string& conv, const std::string& body) {
    return app->evaluate(command("send_message", R"({"conv":")" + conv + R"(","body":")" + body +
                                                     R"(","replyTo":null,"story":null,"ch":null,"x":null})"))
        .value_or("")
        .substr(0, 3);
  };
  // The first message makes Saved Messages a chat of the list; the second is written in its composer.
  EXPECT_EQ(send(own, "😀🎉"), "ok ");
  EXPECT_EQ(app->evaluate(command("open_conversation", R"({"userId":")" + stranger + R"(","username":null})")).value_or("").substr(0, 3),
            "ok ");
  EXPECT_EQ(send(stranger, "Ulaşmayacak"), "ok ");

  const std::string saved_row = ".chat-row[data-conv=\"" + own + "\"]";
  ASSERT_TRUE(shows(*app, saved_row));
  app->evaluate(click(saved_row));
  ASSERT_TRUE(shows(*app, ".message-list .bubble.jumbo-2"));
  const std::string field = "textarea.composer-field";
  ASSERT_TRUE(shows(*app, field));
  app->evaluate(fill(field, "*kalın* _eğik_ `kod` https://ornek.com/kitap"));
  app->evaluate(enter(field));
  ASSERT_TRUE(shows(*app, ".message-list .text strong"));
  EXPECT_EQ(app->evaluate("[...document.querySelectorAll('.message-list .text :is(strong, em, code, a.link)')].map((e) => e.localName + ':' + e.textContent).join(' ')"),
            "strong:kalın em:eğik code:kod a:https://ornek.com/kitap");
  EXPECT_TRUE(wait_for([&] { return app->evaluate("document.querySelectorAll('.message-list .status.sent').length") == "2"; },
                       BOOT_WAIT))
      << app->evaluate("[...document.querySelectorAll('.message-list .status')].map((e) => e.className).join(' | ')").value_or("")
      << "\n" << read_text(output_);
  EXPECT_EQ(app->evaluate("document.querySelector('.message-list .status.sent').textContent"), "✓");
  screenshot(*app, "saved-messages");

  const std::string stranger_row = ".chat-row[data-conv=\"" + stranger + "\"]";
  ASSERT_TRUE(shows(*app, stranger_row));
  app->evaluate(click(stranger_row));
  ASSERT_TRUE(shows(*app, ".message-list .status.failed"));
  EXPECT_EQ(app->evaluate("document.querySelector('.message-list .status.failed').title"), "Gönderilemedi — tekrar dene");
  screenshot(*app, "failed-message");
  EXPECT_EQ(app->evaluate("window.smokeSeen.violations.join('|')"), "");
  stop(*program);
}

// A lock record for the password "kilit", made in the page as the settings
// dialog makes it, stored with the rest of the settings by the test's own call.
const char* STORE_LOCK = R"JS(
(async () => {
  const salt = crypto.getRandomValues(new Uint8Array(16));
  const key = await crypto.subtle.importKey('raw', new TextEncoder().encode('kilit'), 'PBKDF2', false, ['deriveBits']);
  const hash = new Uint8Array(await crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations: 210000 }, key, 256));
  const base64 = (bytes) => btoa(String.fromCharCode(...bytes));
  const appLock = { hash: base64(hash), salt: base64(salt), iter: 210000, minutes: 5 };
  return window.smokeCall('set_settings', JSON.stringify({ settings: { appLock } }));
})()
)JS";

void WebSmoke::store_locked_profile(const std::string& server, const std::string& data) {
  auto program = start({}, {{"KELVAROSSA_DATA_DIR", data}});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  ASSERT_TRUE(app->run_on_new_documents(WATCH));
  const auto own = register_by_command(*app, server);
  ASSERT_EQ(own.size(), 12u) << own;
  const auto sent = app->evaluate(command("send_message", R"({"conv":")" + own +
                                                              R"(","body":"Gizli not","replyTo":null,"story":null,"ch":null,"x":null})"))
                        .value_or("");
  ASSERT_EQ(sent.substr(0, 3), "ok ") << sent;
  const auto locked = app->evaluate(STORE_LOCK).value_or("");
  ASSERT_EQ(locked.substr(0, 3), "ok ") << locked;
  stop(*program);
}

// A program started with a lock configured draws the lock screen and nothing
// of the account: no chat row, no message text, and the back end is told.
TEST_F(WebSmoke, AStartWithALockShowsOnlyTheLockScreen) {
  testserver::TestServer server;
  server.start();
  const auto data = (std::filesystem::path(std::getenv("HOME")) / "locked").string();
  store_locked_profile(server.address(), data);
  if (HasFatalFailure()) return;

  auto program = start({}, {{"KELVAROSSA_DATA_DIR", data}});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  ASSERT_TRUE(app->run_on_new_documents(WATCH));
  ASSERT_TRUE(reload_and_boot(*app, ""));
  ASSERT_TRUE(shows(*app, ".lock-screen")) << read_text(output_);
  // Whatever the settings say once they arrive, the window stays locked.
  ASSERT_TRUE(wait_for([&] { return !app->evaluate(answer_of("get_settings")).value_or("").empty(); }, BOOT_WAIT));
  ASSERT_TRUE(wait_for([&] { return app->evaluate(arguments_of("set_locked")) == R"({"locked":true})"; }, BOOT_WAIT));
  EXPECT_EQ(app->evaluate(present(".shell")), "false");
  EXPECT_EQ(app->evaluate(present(".chat-row")), "false");
  EXPECT_EQ(app->evaluate("document.documentElement.outerHTML.includes('Gizli not')"), "false");
  EXPECT_EQ(app->evaluate("document.querySelector('.lock-title')?.textContent"), "Lumbrio kilitli");
  screenshot(*app, "locked-start");
  EXPECT_EQ(app->evaluate("window.smokeSeen.violations.join('|')"), "");
  stop(*program);
}

// Damages the stored settings record of the data folder's first profile, as
// a disk or another program might: its sealed bytes no longer open.
void damage_settings(const std::filesystem::path& data) {
  const auto db = data / "t-default" / "kelvarossa.db";
  ASSERT_TRUE(std::filesystem::exists(db)) << db;
  const std::string done = output_of(
      "python3 -c \"import sqlite3, sys; c = sqlite3.connect(sys.argv[1]);"
      " n = c.execute(\\\"UPDATE kv SET v = x'00' WHERE k = 'settings'\\\").rowcount; c.commit(); print(n)\" '" +
      db.string() + "' 2>&1");
  ASSERT_EQ(done, "1") << done;
}

// The stored settings record's sealed bytes, as hex.
std::string settings_bytes(const std::filesystem::path& data) {
  return output_of("python3 -c \"import sqlite3, sys; c = sqlite3.connect(sys.argv[1]);"
                   " print(c.execute(\\\"SELECT hex(v) FROM kv WHERE k = 'settings'\\\").fetchone()[0])\" '" +
                   (data / "t-default" / "kelvarossa.db").string() + "' 2>&1");
}

// With the settings record damaged, a start with a lock shows the lock screen
// and nothing of the account, with or without the page's own mark of the
// lock; the right password opens the window and stores the record whole.
TEST_F(WebSmoke, ADamagedSettingsRecordStillLocksAndTheRightPasswordOpens) {
  testserver::TestServer server;
  server.start();
  const auto data = std::filesystem::path(std::getenv("HOME")) / "damaged";
  store_locked_profile(server.address(), data.string());
  if (HasFatalFailure()) return;
  damage_settings(data);
  if (HasFatalFailure()) return;

  auto program = start({}, {{"KELVAROSSA_DATA_DIR", data.string()}});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  ASSERT_TRUE(app->run_on_new_documents(WATCH));
  // The page's mark first, then none: the back end's copy of the lock alone decides.
  for (const char* before : {"", "localStorage.removeItem('kilit'),"}) {
    ASSERT_TRUE(reload_and_boot(*app, before)) << before;
    ASSERT_TRUE(shows(*app, ".lock-screen")) << before << "\n" << read_text(output_);
    ASSERT_TRUE(wait_for([&] { return !app->evaluate(answer_of("get_settings")).value_or("").empty(); }, BOOT_WAIT));
    EXPECT_EQ(app->evaluate(present(".chat-row")), "false") << before;
    EXPECT_EQ(app->evaluate("document.documentElement.outerHTML.includes('Gizli not')"), "false") << before;
  }
  screenshot(*app, "damaged-record-locked");

  app->evaluate(fill(".lock-field", "kilit"));
  app->evaluate("(document.querySelector('.lock-card').requestSubmit(), 1)");
  ASSERT_TRUE(shows(*app, ".shell", std::chrono::seconds(60))) << read_text(output_);
  EXPECT_EQ(app->evaluate(present(".lock-screen")), "false");
  // The record the lock opened is stored whole again, in place of the damaged bytes.
  EXPECT_TRUE(wait_for([&] { return settings_bytes(data).size() > 2; }, BOOT_WAIT)) << settings_bytes(data);
  screenshot(*app, "damaged-record-opened");
  stop(*program);
}

TEST_F(WebSmoke, TheWindowAndAHeadlessPeerExchangeMessages) {
  const char* headless = std::getenv("LUMBRIO_HEADLESS");
  ASSERT_TRUE(headless) << "LUMBRIO_HEADLESS names the test host";
  testserver::TestServer server;
  server.start();
  // A profile folder of its own: the other tests' account is registered elsewhere.
  auto program = start({}, {{"KELVAROSSA_DATA_DIR", (std::filesystem::path(std::getenv("HOME")) / "exchange").string()}});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  ASSERT_TRUE(app->run_on_new_documents(WATCH));
  register_in_window(*app, server.address(), "Deniz");
  if (HasFatalFailure()) return;

  std::string why;
  auto peer = HeadlessPeer::start(headless, std::filesystem::path(std::getenv("HOME")) / "peer", {}, &why);
  ASSERT_TRUE(peer) << why;
  std::string error;
  const auto registered = peer->invoke("register", R"({"name":"Eda","serverUrl":")" + server.address() + R"("})", &error);
  ASSERT_TRUE(registered) << error << "\n" << read_text(peer->output());
  const auto peer_id = user_id_of(peer->invoke("app_state", "{}").value_or(""));
  ASSERT_FALSE(peer_id.empty());
  std::string window_id;
  for (const auto& id : server.user_ids()) {
    if (id != peer_id) window_id = id;
  }
  ASSERT_FALSE(window_id.empty());

  // The peer writes first; the window opens the chat from its list.
  ASSERT_TRUE(peer->invoke("open_conversation", R"({"userId":")" + window_id + R"(","username":null})", &error)) << error;
  ASSERT_TRUE(peer->invoke("send_message", R"({"conv":")" + window_id +
                                               R"(","body":"Merhaba pencere","replyTo":null,"story":null,"ch":null,"x":null})",
                           &error))
      << error;
  const std::string row = ".chat-row[data-conv=\"" + peer_id + "\"]";
  ASSERT_TRUE(shows(*app, row)) << read_text(output_);
  app->evaluate(click(row));
  ASSERT_TRUE(wait_for([&] { return app->evaluate(bubble_with("Merhaba pencere")) == "true"; }, BOOT_WAIT));

  // The window answers with Enter; the peer finds the answer in its history.
  ASSERT_TRUE(shows(*app, "textarea[placeholder=\"Mesaj yaz\"]"));
  app->evaluate(write_and_enter("Merhaba Eda"));
  ASSERT_TRUE(wait_for([&] { return app->evaluate(bubble_with("Merhaba Eda")) == "true"; }, BOOT_WAIT));
  EXPECT_EQ(app->evaluate("document.querySelector('textarea').value"), "");
  const std::string history = R"({"conv":")" + window_id + R"(","before":null,"limit":10,"ch":null})";
  EXPECT_TRUE(wait_for([&] { return peer->invoke("messages", history).value_or("").find("Merhaba Eda") != std::string::npos; },
                       BOOT_WAIT));
  screenshot(*app, "exchange");
  stop(*program);
}

// The window's own page gets a live microphone and camera (the devtools
// build's fake devices); a frame of another origin inside it gets neither.
TEST_F(WebSmoke, OnlyTheAppPageOpensDevices) {
  auto program = start({}, {{"LUMBRIO_FAKE_MEDIA", "1"},
                            {"KELVAROSSA_DATA_DIR", (std::filesystem::path(std::getenv("HOME")) / "devices").string()}});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  // Each request only starts here and leaves its answer in the page: a loaded
  // machine may take longer to open devices than one devtools step may last.
  app->evaluate(
      "(navigator.mediaDevices.getUserMedia({ audio: true, video: true }).then((s) => {"
      " window.smokeMedia = s.getTracks().map((t) => t.kind + ':' + t.readyState).sort().join(' ');"
      " s.getTracks().forEach((t) => t.stop()); }, (e) => (window.smokeMedia = e.name)), 1)");
  const auto media = [&] { return app->evaluate("window.smokeMedia ?? ''").value_or(""); };
  EXPECT_TRUE(wait_for([&] { return !media().empty(); }, BOOT_WAIT)) << read_text(output_);
  EXPECT_EQ(media(), "audio:live video:live") << read_text(output_);

  app->evaluate("(() => { const f = document.createElement('iframe'); f.sandbox = 'allow-scripts';"
                " f.allow = 'microphone; camera'; f.srcdoc = '<p>başka</p>'; document.body.append(f); return 1; })()");
  // Its refusal comes at once; the frame may take a moment to be there.
  std::string other;
  EXPECT_TRUE(wait_for(
      [&] {
        other = app->evaluate_in_child_frame(
                       "navigator.mediaDevices ? navigator.mediaDevices.getUserMedia({ audio: true })"
                       ".then(() => location.origin + ' granted', (e) => location.origin + ' ' + e.name)"
                       " : location.origin + ' no devices'")
                    .value_or("");
        return !other.empty();
      },
      BOOT_WAIT))
      << read_text(output_);
  // The engine refuses an opaque origin before asking the program; the
  // program's own rule for other origins is `grants_feature`'s table.
  EXPECT_TRUE(other == "null NotAllowedError" || other == "null SecurityError") << other << "\n" << read_text(output_);
  stop(*program);
}

// The call window is a second native window with a page of its own that
// reaches the main page through the window events and gets no devices; its
// close is told to the main page once.
TEST_F(WebSmoke, TheCallWindowOpensBesideTheMainWindowAndItsCloseIsToldOnce) {
  if (output_of("command -v xdotool").empty()) GTEST_SKIP() << "xdotool not installed";
  auto program = start({}, {{"LUMBRIO_FAKE_MEDIA", "1"},
                            {"KELVAROSSA_DATA_DIR", (std::filesystem::path(std::getenv("HOME")) / "kamera").string()}});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  ASSERT_TRUE(app->run_on_new_documents(WATCH));
  ASSERT_TRUE(reload_and_boot(*app, "localStorage.setItem('dil', 'tr'),")) << read_text(output_);
  const auto count = [&](const std::string& event) {
    return app->evaluate("window.smokeSeen.events.filter((e) => e === '" + event + "').length").value_or("");
  };

  EXPECT_EQ(app->evaluate(command("call_window_open", R"({"video":true,"ringing":false})")), "ok null");
  std::string window;
  ASSERT_TRUE(wait_for([&] { return !(window = window_titled("Lumbrio · görüşme")).empty(); }, BOOT_WAIT))
      << read_text(output_);
  auto kamera = DevtoolsPage::open(port_, "lumbrio://app/index.html#kamera", START_WAIT);
  ASSERT_TRUE(kamera) << read_text(output_);
  // Its page started and said so to the main page, over the window events.
  EXPECT_TRUE(wait_for([&] { return count("kamera-pencere") == "1"; }, BOOT_WAIT)) << read_text(output_);
  EXPECT_TRUE(wait_for([&] { return kamera->evaluate("document.documentElement.classList.contains('cam-window')") == "true"; },
                       BOOT_WAIT));
  kamera->evaluate(
      "(navigator.mediaDevices.getUserMedia({ audio: true }).then(() => (window.smokeMedia = 'granted'),"
      " (e) => (window.smokeMedia = e.name)), 1)");
  std::string media;
  EXPECT_TRUE(wait_for([&] { return !(media = kamera->evaluate("window.smokeMedia ?? ''").value_or("")).empty(); }, BOOT_WAIT));
  EXPECT_EQ(media, "NotAllowedError");
  kamera.reset();

  EXPECT_EQ(count("kamera-kapandi"), "0");
  EXPECT_EQ(app->evaluate(command("camera_window_close", "")), "ok null");
  EXPECT_TRUE(wait_for([&] { return count("kamera-kapandi") == "1"; }, BOOT_WAIT)) << read_text(output_);
  EXPECT_TRUE(wait_for([&] { return window_titled("Lumbrio · görüşme").empty(); }, BOOT_WAIT));
  // A second close finds no window and tells nothing; its answer comes after the first's event.
  EXPECT_EQ(app->evaluate(command("camera_window_close", "")), "ok null");
  EXPECT_EQ(app->evaluate(command("app_state", "")).value_or("").substr(0, 3), "ok ");
  EXPECT_EQ(count("kamera-kapandi"), "1");
  stop(*program);
}

// A long run's windows and pages, replayed: the call window opened and closed
// again and again (each with its page, view and channel), the account added
// and switched to and from (each a new document in the main window), and
// then "Hesap ekle" in the accounts menu once more. The program lives on.
TEST_F(WebSmoke, AddingAnAccountAfterCallWindowsAndSwitchesKeepsTheProgram) {
  if (output_of("command -v xdotool").empty()) GTEST_SKIP() << "xdotool not installed";
  testserver::TestServer server;
  server.start();
  auto program = start({}, {{"LUMBRIO_FAKE_MEDIA", "1"},
                            {"KELVAROSSA_DATA_DIR", (std::filesystem::path(std::getenv("HOME")) / "replay").string()}});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  ASSERT_TRUE(app->run_on_new_documents(WATCH));
  ASSERT_FALSE(register_by_command(*app, server.address()).empty());
  ASSERT_TRUE(reload_and_boot(*app, ""));
  ASSERT_TRUE(shows(*app, ".shell", std::chrono::seconds(60))) << read_text(output_);
  const std::string title = "Lumbrio · görüşme";

  const auto call_windows = [&](int times) {
    for (int i = 0; i < times; ++i) {
      ASSERT_EQ(app->evaluate(command("call_window_open", R"({"video":true,"ringing":false})")), "ok null") << i;
      ASSERT_TRUE(wait_for([&] { return !window_titled(title).empty(); }, BOOT_WAIT)) << i << "\n" << read_text(output_);
      // Its page loads and speaks to the main page before it goes.
      ASSERT_TRUE(wait_for([&] { return app->evaluate("window.smokeSeen.events.includes('kamera-pencere')") == "true"; },
                           BOOT_WAIT))
          << i;
      app->evaluate("(window.smokeSeen.events.length = 0, 1)");
      ASSERT_EQ(app->evaluate(command("camera_window_close", "")), "ok null") << i;
      ASSERT_TRUE(wait_for([&] { return window_titled(title).empty(); }, BOOT_WAIT)) << i;
    }
  };
  // A new document after the account changed: the old one is marked first.
  const auto reloaded = [&](const std::string& statement) {
    app->evaluate("(window.smokeOld = 1, " + statement + ", 1)");
    return wait_for(
        [&] {
          return app->evaluate("window.smokeOld === undefined && !!window.smokeSeen?.answers.length") == "true" &&
                 !app->evaluate(answer_of("app_state")).value_or("").empty();
        },
        std::chrono::seconds(60));
  };
  const auto add_from_menu = [&] {
    app->evaluate("(document.querySelector('.accounts-button').click(), 1)");
    return shows(*app, ".accounts-popup") && reloaded(press("Hesap ekle"));
  };

  call_windows(4);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(add_from_menu()) << read_text(output_);
  ASSERT_TRUE(shows(*app, "[data-step]")) << "the new account's onboarding";
  ASSERT_TRUE(reloaded(command("account_switch", R"({"profile":"t-default"})"))) << read_text(output_);
  ASSERT_TRUE(shows(*app, ".shell", std::chrono::seconds(60))) << read_text(output_);
  call_windows(2);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(add_from_menu()) << read_text(output_);
  EXPECT_EQ(app->evaluate(command("app_state", "")).value_or("").substr(0, 3), "ok ") << read_text(output_);
  stop(*program);
}

}  // namespace

// The settings' microphone test and camera preview inside the program, on its
// fake devices: the noise suppression's worklet module loads from the app
// scheme and its "rnnoise" node runs, and the background blur's runtime,
// WebAssembly and model load over the page's same-origin reads, so that the
// preview shows the blurred canvas track, not the camera's own.
const char* MEDIA_WATCH = R"JS(
(() => {
  const seen = (window.smokeMedia = { worklets: [], canvasTracks: [] });
  const Node = window.AudioWorkletNode;
  window.AudioWorkletNode = class extends Node {
    constructor(context, name, options) {
      super(context, name, options);
      seen.worklets.push(name);
    }
  };
  const capture = HTMLCanvasElement.prototype.captureStream;
  HTMLCanvasElement.prototype.captureStream = function (...args) {
    const stream = capture.apply(this, args);
    seen.canvasTracks.push(...stream.getVideoTracks().map((t) => t.id));
    return stream;
  };
  // The blur's output where the engine makes tracks from the canvas's frames.
  const Generator = window.MediaStreamTrackGenerator;
  if (Generator)
    window.MediaStreamTrackGenerator = class extends Generator {
      constructor(...args) {
        super(...args);
        seen.canvasTracks.push(this.id);
      }
    };
})();
)JS";

// The fake camera's picture: 640 × 360, dark on the left half and light on
// the right, so that the plain frame has one hard edge down the middle which
// the blur widens (with no person in it, all of it is background).
constexpr int CAMERA_WIDTH = 640;
constexpr int CAMERA_HEIGHT = 360;
void write_two_region_camera(const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  out << "YUV4MPEG2 W" << CAMERA_WIDTH << " H" << CAMERA_HEIGHT << " F30:1 Ip A1:1 C420jpeg\n";
  std::string luma;
  for (int y = 0; y < CAMERA_HEIGHT; ++y)
    for (int x = 0; x < CAMERA_WIDTH; ++x) luma += static_cast<char>(x < CAMERA_WIDTH / 2 ? 40 : 220);
  const std::string chroma(CAMERA_WIDTH * CAMERA_HEIGHT / 2, static_cast<char>(128));
  for (int frame = 0; frame < 2; ++frame) out << "FRAME\n" << luma << chroma;
}

// The width in pixels of the preview's edge between the two halves: per
// row, the pixels around the middle whose green lies between a quarter and
// three quarters of the way from the dark side to the light one, the
// median over the rows away from the top and bottom; an error's text
// without a frame.
const char* EDGE_WIDTH = R"JS(
(() => {
  const shown = document.querySelector('.camera-preview-video');
  if (!shown || shown.readyState < 2 || shown.videoWidth !== 640) return 'no preview frame';
  const c = Object.assign(document.createElement('canvas'), { width: 640, height: 360 });
  const g = c.getContext('2d', { willReadFrequently: true });
  g.drawImage(shown, 0, 0, 640, 360);
  const { data } = g.getImageData(0, 0, 640, 360);
  const green = (x, y) => data[(y * 640 + x) * 4 + 1];
  const widths = [];
  for (let y = 60; y < 300; y += 8) {
    const dark = green(200, y), light = green(440, y);
    if (light - dark < 60) return 'flat picture: ' + dark + ' ' + light;
    let n = 0;
    for (let x = 240; x < 400; x++) {
      const v = (green(x, y) - dark) / (light - dark);
      if (v > 0.25 && v < 0.75) n++;
    }
    widths.push(n);
  }
  widths.sort((a, b) => a - b);
  return String(widths[widths.length >> 1]);
})()
)JS";

// A number `text` holds, or nothing.
std::optional<double> number_in(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0') return std::nullopt;
  return value;
}

TEST_F(WebSmoke, TheNoiseWorkletAndTheBlurModelLoadInTheProgram) {
  testserver::TestServer server;
  server.start();
  const auto camera = std::filesystem::path(std::getenv("HOME")) / "kamera.y4m";
  write_two_region_camera(camera);
  // A data folder of its own: the onboarding's test registered in the default one.
  auto program = start({}, {{"LUMBRIO_FAKE_MEDIA", "1"},
                            {"LUMBRIO_FAKE_CAMERA", camera.string()},
                            {"KELVAROSSA_DATA_DIR", (std::filesystem::path(std::getenv("HOME")) / "media").string()}});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  ASSERT_TRUE(app->run_on_new_documents(WATCH));
  ASSERT_TRUE(app->run_on_new_documents(MEDIA_WATCH));
  ASSERT_FALSE(register_by_command(*app, server.address()).empty());
  ASSERT_TRUE(reload_and_boot(*app, "localStorage.setItem('dil', 'tr'),")) << read_text(output_);
  ASSERT_TRUE(shows(*app, ".shell"));
  app->evaluate("(window.dispatchEvent(new KeyboardEvent('keydown', { key: ',', ctrlKey: true, bubbles: true })), 1)");
  ASSERT_TRUE(shows(*app, ".settings"));
  app->evaluate(click(".settings-nav [data-section=media]"));
  ASSERT_TRUE(shows(*app, ".mic-test"));

  app->evaluate(press("Mikrofonu test et"));
  ASSERT_TRUE(shows(*app, ".mic-test .level-bar"));
  EXPECT_EQ(app->evaluate("window.smokeMedia.worklets.join(',')"), "rnnoise") << read_text(output_);
  app->evaluate(press("Testi durdur"));

  // Software GL gives the page WebGL: the blur is offered.
  ASSERT_EQ(app->evaluate(present("[data-blur=unavailable]")), "false") << read_text(output_);
  const auto edge = [&] { return number_in(app->evaluate(EDGE_WIDTH).value_or("")); };
  const auto camera_block = [&] {
    return app->evaluate("document.querySelector('[data-block=camera]')?.innerHTML ?? 'no camera block'").value_or("") +
           "\n" + read_text(output_);
  };
  // The camera as it is: the edge is a pixel or two wide.
  app->evaluate(press("Olduğu gibi"));
  app->evaluate(press("Kamerayı önizle"));
  std::optional<double> plain;
  ASSERT_TRUE(wait_for([&] { return (plain = edge()).has_value(); }, std::chrono::seconds(60))) << camera_block();
  EXPECT_LE(*plain, 3) << "the plain camera's edge";

  // Blurred while it shows: the preview takes the blur's canvas track, and
  // on a busy machine, where the model may miss its time and the plain
  // picture goes meanwhile, its edge widens once the model answers.
  app->evaluate(press("Bulanık"));
  const std::string blurred =
      "(() => { const v = document.querySelector('.camera-preview-video'); const t = v?.srcObject?.getVideoTracks()[0];"
      " return !!t && window.smokeMedia.canvasTracks.includes(t.id); })()";
  EXPECT_TRUE(wait_for([&] { return app->evaluate(blurred) == "true"; }, std::chrono::seconds(60))) << camera_block();
  std::optional<double> soft;
  EXPECT_TRUE(wait_for([&] { return (soft = edge()).value_or(0) >= 8; }, std::chrono::seconds(120)))
      << "edge " << soft.value_or(-1) << " px, plain " << *plain << " px\n" << camera_block();
  screenshot(*app, "camera-blurred");
  // The blur's frames keep a software-drawn page busy: the close is pressed until it took.
  EXPECT_TRUE(wait_for(
      [&] {
        app->evaluate(press("Önizlemeyi kapat"));
        return app->evaluate(present(".camera-preview-video")) == "false";
      },
      std::chrono::seconds(60)));
  screenshot(*app, "media-settings");
  EXPECT_EQ(app->evaluate("window.smokeSeen.violations.join('|')"), "");
  stop(*program);
}

}  // namespace lumbrio::desktop::testing
