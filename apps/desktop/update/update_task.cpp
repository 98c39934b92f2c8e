// Both loops hold no lock across a wait; their waits are timer waits on the
// state's clock. The window is asked from the blocking pool, since the
// window thread answers in its own time.
#include "apps/desktop/update/update_task.h"

#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/update/installer.h"
#include "apps/desktop/update/texts.h"
#include "apps/desktop/update/update_check.h"
#include "apps/desktop/update/update_log.h"


#include <fmt/format.h>

#include <optional>
#include <string>

namespace lumbrio::update {
namespace {

namespace asio = boost::asio;

// Which language is shown is decided at run time, so the body needs fmt::runtime to be accepted as
// a format.
void notify(UpdateState& state, const Text& title, const Text& body, std::string_view version) {
  state.env().desktop->show_notification(title.shown(), fmt::format(fmt::runtime(body.shown()), version));
}

// The notice after a version change; "last_version" is the running one afterwards.
asio::awaitable<void> note_running_version(UpdateState& state, const accounts::AccountPtr& active) {
  const std::string current = state.status().current;
  store::Store& store = *active->client->store;
  auto last = co_await net::run_blocking(state.env().blocking, [&] {
    // The old value has to be read before the new one overwrites it, or no change would ever be
    // noticed. A failed write is ignored.
    auto read = store::kv_get_string(store, store::kv_keys::LAST_VERSION);
    (void)store::kv_set_string(store, store::kv_keys::LAST_VERSION, current);
    return read;
  });
  // A failed read or a first run with nothing stored gives no notice. The test is for a different
  // version, not a newer one, so going back to an older version is announced as well.
  if (last && *last && **last != current) notify(state, texts::INSTALLED_TITLE, texts::INSTALLED_BODY, current);
}

// The first account whose connection is up, else the active one.
accounts::AccountPtr pick_account(const accounts::Accounts& accounts) {
  for (const auto& account : accounts.clients())
    if (client::is_online(*account->client)) return account;
  // This account may be offline, which is why the caller asks is_online again before it checks.
  return accounts.active();
}

}  // namespace

asio::awaitable<void> run_update_task(std::shared_ptr<UpdateState> state, std::weak_ptr<accounts::Accounts> accounts) {
  {
    // The strong reference lives only in this block. Held across the sleep below, it would keep
    // the accounts alive.
    auto held = accounts.lock();
    if (!held) co_return;
    co_await note_running_version(*state, held->active());
  }
  // Started after the version note, so no automatic install begins before the running version has
  // been compared and stored.
  state->loops().spawn(run_auto_install(state));
  co_await state->env().clock->sleep(FIRST_CHECK_AFTER);

  std::optional<std::string> announced;
  for (;;) {
    std::chrono::seconds wait = NONE_ONLINE;
    {
      auto held = accounts.lock();
      if (!held) co_return;
      const accounts::AccountPtr account = pick_account(*held);
      // Only the chosen account is kept through the check, which may last as long as a download;
      // the set of accounts can go meanwhile.
      held.reset();
      if (client::is_online(*account->client)) {
        auto checked = co_await check_and_download_update(*state, *account->client);
        if (!checked) log().warn(fmt::runtime(texts::CHECK_FAILED_LOG), checked.error().for_log());
        // A check that returns at once, because another is running or an update is ready, counts
        // as a success and waits the full hour.
        wait = checked ? AFTER_SUCCESS : AFTER_FAILURE;
      }
    }
    const UpdateStatus status = state->status();
    // Looks at the status, not at this round's result, so an update made ready by another caller's
    // check is announced too.
    if (status.phase == phase::READY && status.version && status.version != announced) {
      announced = status.version;
      notify(*state, texts::READY_TITLE, texts::READY_BODY, *status.version);
    }
    co_await state->env().clock->sleep(wait);
  }
}

std::optional<bool> IdleWatch::look(const WindowLook& window, bool ready, bool in_call) {
  const bool shown = window.visible.value_or(true) && !window.minimised.value_or(false);
  if (shown && window.focused.value_or(false)) {
    idle_looks_ = 0;
  } else {
    ++idle_looks_;
  }
  // Hidden or minimised windows don't wait for the count. Under a shown window without focus,
  // looks 1 to 9 give nothing and the tenth installs, about ten minutes at one look per 60
  // seconds. Looks made before an update is ready, or during a call, count as well, so the install
  // can follow at the next look after that.
  if (!ready || in_call || (shown && idle_looks_ <= IDLE_LOOKS_BEFORE_INSTALL)) return std::nullopt;
  return !shown;
}

asio::awaitable<void> run_auto_install(std::shared_ptr<UpdateState> state) {
  IdleWatch watch;
  for (;;) {
    co_await state->env().clock->sleep(AUTO_INSTALL_PERIOD);
    const auto window =
        co_await net::run_blocking(state->env().blocking, [&] { return state->env().desktop->main_window(); });
    // Without an answer about the window the round is skipped, and the idle count stays as it was.
    if (!window) continue;
    const bool ready = state->status().phase == phase::READY;
    // Called even when nothing is ready, because each call also keeps the idle count.
    const auto background = watch.look(*window, ready, state->in_call.load());
    if (!background) continue;
    auto installed = co_await run_installer(*state, *background);
    if (!installed) log().warn(fmt::runtime(texts::AUTO_INSTALL_FAILED_LOG), installed.error().for_log());
  }
}

void start_update_task(const std::shared_ptr<UpdateState>& state, const std::shared_ptr<accounts::Accounts>& accounts) {
  // The task receives the accounts as a weak pointer, so it doesn't own them, but it shares
  // ownership of the state.
  state->loops().spawn(run_update_task(state, accounts));
}

}  // namespace lumbrio::update
