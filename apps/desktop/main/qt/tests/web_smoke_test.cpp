// The built front end in the program's real window on a private display:
// it boots over the web channel, asks for the account's state, loads in
// English, and breaks none of its content security policy. A script put
// into every document through the devtools protocol watches the page's own
// channel and the policy's violation events.
#include "tests/process/headless_peer.h"
#include "apps/desktop/main/qt/tests/program_test.h"
#include "tests/server/test_server.h"

#include <cstdlib>
#include <fstream>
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
  const seen = (window.smokeSeen = { channel: false, calls: [], answers: [], violations: [] });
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
  bool shows(DevtoolsPage& app, const std::string& selector, std::chrono::seconds wait = BOOT_WAIT) {
    return wait_for([&] { return app.evaluate(present(selector)) == "true"; }, wait);
  }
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
  ASSERT_TRUE(reload_and_boot(*app, "localStorage.setItem('dil', 'tr'),")) << read_text(output_);
  const auto registered =
      app->evaluate(command("register", R"({"name":"Deniz","serverUrl":")" + server.address() + "\"}")).value_or("");
  ASSERT_EQ(registered.substr(0, 3), "ok ") << registered;
  ASSERT_TRUE(reload_and_boot(*app, ""));
  ASSERT_TRUE(shows(*app, ".shell", std::chrono::seconds(60))) << read_text(output_);
  const auto own = app->evaluate("window.smokeCall('app_state', '').then((a) => JSON.parse(a.slice(3)).userId)").value_or("");
  ASSERT_EQ(own.size(), 12u) << own;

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

  auto peer = HeadlessPeer::start(headless, std::filesystem::path(std::getenv("HOME")) / "peer");
  ASSERT_TRUE(peer);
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

}  // namespace
}  // namespace lumbrio::desktop::testing
