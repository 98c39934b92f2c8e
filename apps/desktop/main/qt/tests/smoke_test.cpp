// The program started for real on a private display: the page over
// lumbrio://app, the command channel, the navigation lock, switches the
// program does not take, the plain program's dropped debugging port,
// background start and hand-over, the tray icon, clean shutdown, a keyring
// it cannot reach.
#include "apps/desktop/main/qt/tests/program_test.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>

namespace lumbrio::desktop::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The status of a GET from the page, or "not found" when the scheme refused it.
std::string get(const std::string& path) {
  // The path is pasted between single quotes, so it must hold no quote or backslash. An HTTP error
  // status would still arrive through onload as a number; onerror means the request itself failed.
  return "new Promise(done => { const x = new XMLHttpRequest(); x.open('GET', '" + path +
         "'); x.onload = () => done(x.status); x.onerror = () => done('not found'); x.send(); })";
}

// The page's own web channel to the object `lumbrio`, made once per
// document: call(name, argsJson) gives "kind body", events are kept in order.
const std::string BRIDGE = R"JS(
(window.smokeBridge = window.smokeBridge || new Promise(done => new QWebChannel(qt.webChannelTransport, channel => {
  const bridge = channel.objects.lumbrio, waiting = new Map(), events = [];
  let next = 1000000;
  bridge.answer.connect((call, kind, body) => {
    const settle = waiting.get(call);
    if (settle) { waiting.delete(call); settle(kind + ' ' + body); }
  });
  bridge.event.connect((name, payload) => events.push(name + ' ' + payload));
  done({ events, call: (name, args) => new Promise(settle => {
    const id = next++; waiting.set(id, settle); bridge.invoke(id, name, args);
  }) });
})))
)JS";

class Smoke : public ProgramTest {
 protected:
  // XDG_DATA_HOME must be set, as the path is built straight from it. The tests below poll this
  // log for what the page cannot tell them.
  fs::path log_file() const {
    return fs::path(std::getenv("XDG_DATA_HOME")) / "com.kelvarossa.desktop" / "default" / "lumbrio.log";
  }
};

TEST_F(Smoke, ThePageIsTheAppAndOnlyEmbeddedPathsAreServed) {
  auto program = start({});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  EXPECT_EQ(app->evaluate("location.href"), APP_URL);
  EXPECT_EQ(app->evaluate("document.title"), "Lumbrio");
  // The first entry is spelled std::pair to give the list its element type; the bare braces after
  // it convert to that. "/" and "/index.html/" are near misses: a path must match exactly, with no
  // fallback to the index.
  for (const auto& [path, answer] : {std::pair{"/index.html", "200"}, {"/yok.html", "not found"}, {"/", "not found"},
                                     {"/index.html/", "not found"},
                                     {"/_raw/00000000000000000000000000000000", "not found"}}) {
    EXPECT_EQ(app->evaluate(get(path)), answer) << path;
  }
  // This checks that the policy element is present, not what the policy says.
  EXPECT_EQ(app->evaluate("document.querySelector('meta[http-equiv=Content-Security-Policy]') !== null"), "true");
  stop(*program);
}

TEST_F(Smoke, ThePageRunsCommandsAndHearsEvents) {
  auto program = start({});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  // BRIDGE is an expression, so each script just appends its `.then`. This first use builds the
  // channel and calls under id 1000000; later ones reuse it and count on.
  const auto listed = app->evaluate(BRIDGE + ".then(b => b.call('accounts_list', ''))");
  ASSERT_TRUE(listed) << read_text(output_);
  EXPECT_TRUE(listed->starts_with(R"(ok [{"profile":"default","registered":false,)")) << *listed;
  EXPECT_NE(listed->find(R"("active":true})"), std::string::npos) << *listed;

  // `slice(3)` cuts the leading "ok " so that the rest parses as JSON. The theme is flipped, not
  // set to a fixed value, so the stored record really changes: "dark" becomes "light", and
  // anything else becomes "dark".
  EXPECT_EQ(app->evaluate(BRIDGE + R"JS(.then(async b => {
    const stored = JSON.parse((await b.call('get_settings', '')).slice(3));
    stored.theme = stored.theme === 'dark' ? 'light' : 'dark';
    const set = await b.call('set_settings', JSON.stringify({ settings: stored }));
    const again = JSON.parse((await b.call('get_settings', '')).slice(3));
    return set + ' ' + (again.theme === stored.theme);
  }))JS"),
            "ok null true");
  // An "err" answer resolves the promise like an "ok" one, so a refused command can be compared as
  // text.
  EXPECT_EQ(app->evaluate(BRIDGE + R"(.then(b => b.call('set_settings', '{}')))"),
            R"(err "invalid args `settings` for command `set_settings`: command set_settings missing required key settings")");

  EXPECT_EQ(app->evaluate(BRIDGE + R"(.then(b => b.call('account_switch', '{"profile":"default"}')))"), "ok null");
  // The event comes by a signal of its own, so it is polled for and not expected along with the
  // answer. Its payload is JSON, hence the quotes around the profile's name.
  EXPECT_TRUE(wait_for(
      [&] { return app->evaluate(BRIDGE + R"(.then(b => b.events.includes('account-switched "default"')))") == "true"; },
      EXIT_WAIT))
      << app->evaluate(BRIDGE + ".then(b => b.events.join('|'))").value_or("<no page>");
  stop(*program);
}

TEST_F(Smoke, AForeignAddressNeverReplacesThePage) {
  auto program = start({});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  // One address has another scheme, the other keeps the app's scheme but names another host.
  for (const char* away : {"http://127.0.0.1:1/", "lumbrio://katil/x"}) {
    // The log is read before the navigation; read afterwards, it could already hold the refusal,
    // and the wait for growth would time out.
    const auto before = read_text(log_file());
    app->evaluate(std::string("(location.href = '") + away + "', 1)");
    EXPECT_TRUE(wait_for([&] { return read_text(log_file()).size() > before.size(); }, EXIT_WAIT))
        << "the refusal is logged: " << away;
    // Asked only after the log grew: earlier, the old address could merely mean that the
    // navigation had not been handled yet.
    EXPECT_EQ(app->evaluate("location.href"), APP_URL) << away;
  }
  stop(*program);
}

TEST_F(Smoke, DebuggingSwitchesFromOutsideOpenNoPort) {
  const unsigned short argument_port = free_port();
  const unsigned short inherited_port = free_port();
  // One switch comes as an argument and one through the environment, each with its own port, so a
  // failure tells which way got in. start() adds the test's own port as a third.
  auto program = start({"--remote-debugging-port=" + std::to_string(argument_port)},
                       {{"QTWEBENGINE_CHROMIUM_FLAGS", "--remote-debugging-port=" + std::to_string(inherited_port)}});
  // A loaded page proves that the engine is up; before that, a closed port would prove nothing.
  ASSERT_TRUE(page()) << read_text(output_);
  const auto ports = listening_ports(program->pid());
  // The control: if this port were not found, the two absences below would say nothing.
  EXPECT_TRUE(ports.contains(port_)) << "the test's own debugging port is seen";
  EXPECT_FALSE(ports.contains(argument_port));
  EXPECT_FALSE(ports.contains(inherited_port));
  stop(*program);
}

// The program `./dev run` starts: an inherited debugging port never reaches
// its web engine, whose processes start without the variable.
TEST_F(Smoke, ThePlainProgramDropsAnInheritedDebuggingPort) {
  const char* plain = std::getenv("LUMBRIO_PLAIN_PROGRAM");
  ASSERT_TRUE(plain) << "LUMBRIO_PLAIN_PROGRAM names the program without devtools";
  const unsigned short port = free_port();
  const std::string variable = "QTWEBENGINE_REMOTE_DEBUGGING";
  // Built directly, because start() would set port_ and a debugging port of its own. page() cannot
  // be used here, so the child processes and the log show how far the program has come.
  ProgramProcess program(plain, {}, {{variable, "127.0.0.1:" + std::to_string(port)}}, output_);
  std::vector<std::vector<std::string>> engines;
  // The assignment inside the condition keeps the list that ended the wait, and the loop below
  // checks that same list.
  ASSERT_TRUE(wait_for([&] { return !(engines = child_environments(program.pid(), "QtWebEngineProcess")).empty(); },
                       START_WAIT))
      << read_text(output_);
  for (const auto& environment : engines) {
    // The "=" limits the match to this exact variable, not to longer names that begin alike.
    for (const auto& entry : environment) EXPECT_FALSE(entry.starts_with(variable + "=")) << entry;
  }
  EXPECT_TRUE(wait_for([&] { return read_text(log_file()).find("tepsi simgesi kuruldu") != std::string::npos; },
                       START_WAIT))
      << read_text(log_file());
  EXPECT_FALSE(listening_ports(program.pid()).contains(port));
  stop(program);
}

TEST_F(Smoke, ABackgroundStartIsHiddenUntilASecondStartShowsIt) {
  auto program = start({"--arka-plan"});
  auto app = page();
  ASSERT_TRUE(app) << read_text(output_);
  EXPECT_EQ(app->evaluate("document.visibilityState"), "hidden");

  // Started without start(), so port_ and `app` still belong to the first program, and without the
  // background switch.
  ProgramProcess second(program_, {}, {}, output_);
  EXPECT_EQ(second.wait_exit(EXIT_WAIT), 0) << "the second start hands over and ends";
  // Asked through the first program's page, so it is the hidden window that must appear, not one
  // of the second start.
  EXPECT_TRUE(wait_for([&] { return app->evaluate("document.visibilityState") == "visible"; }, EXIT_WAIT));
  stop(*program);
}

TEST_F(Smoke, TheTrayIconIsBuiltWithTheWindow) {
  auto program = start({});
  ASSERT_TRUE(page()) << read_text(output_);
  // A loaded page does not imply a finished tray icon, so the log is polled.
  EXPECT_TRUE(wait_for([&] { return read_text(log_file()).find("tepsi simgesi kuruldu") != std::string::npos; },
                       EXIT_WAIT))
      << read_text(log_file());
  stop(*program);
}

TEST_F(Smoke, SigtermEndsCleanlyAndTheProfilesOpenAgain) {
  // The second round is the real check: it must open the profiles that the first left behind after
  // SIGTERM. stop() expects exit status 0 in both.
  for (int run = 0; run < 2; ++run) {
    auto program = start({});
    ASSERT_TRUE(page()) << read_text(output_);
    stop(*program);
  }
  EXPECT_EQ(read_text(log_file()).find("ERROR"), std::string::npos) << read_text(log_file());
}

TEST_F(Smoke, AnUnreachableKeyringEndsTheStart) {
  const fs::path data = fs::path(std::getenv("HOME")) / "keyring-less";
  // The bus address leads to no socket, and a data folder of its own keeps this failed start away
  // from the profile the other tests use.
  ProgramProcess program(program_, {},
                         {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}, {"KELVAROSSA_DATA_DIR", data.string()}},
                         output_);
  // The program must end by itself with exactly this status, so stop() is not called. The wait is
  // START_WAIT because it spans a start, not a shutdown.
  EXPECT_EQ(program.wait_exit(START_WAIT), 101);
  EXPECT_NE(read_text(output_).find("Failed to setup app: "), std::string::npos) << read_text(output_);
}

}  // namespace
}  // namespace lumbrio::desktop::testing
