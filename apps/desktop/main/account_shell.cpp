// The shell's services as the accounts' environment expects them.
#include "apps/desktop/main/account_shell.h"

#include "apps/desktop/client/people/account_settings.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/main/main_log.h"
#include "apps/desktop/main/texts.h"
#include "apps/desktop/store/kv.h"
#include "base/ui_text.h"

#include <fmt/format.h>

#include <atomic>

namespace lumbrio::desktop {

// Connects accounts to the desktop shell by wrapping one shared Shell in the three interfaces a
// client knows: notifier, main window and capture protection. A notification passes through
// notify_for_account, which first checks the account's setting and the window's state, then picks
// the wording by the app lock, and only then calls the shell. While locked, both title and body
// are replaced by fixed texts, so neither the sender nor the account's name gets through. Capture
// protection is the one wrapper with state of its own: it remembers the last setting the shell
// accepted.
std::string_view locked_notice_body(client::NoticeKind kind) {
  return (kind == client::NoticeKind::call ? texts::LOCKED_CALL : texts::LOCKED_MESSAGE).shown();
}

std::string account_notification_title(std::string_view title, bool active, std::string_view name,
                                       std::string_view profile) {
  if (active) return std::string(title);
  // With an empty name and the profile "work", the title "Ada" is followed by "work"; fmt::runtime
  // is needed because the pattern is not checked at compile time.
  return fmt::format(fmt::runtime(texts::ACCOUNT_TITLE), title, name.empty() ? profile : name);
}

namespace {

// The account's own name, its profile name when that is missing or empty,
// follows the title of a background account's notification.
std::string shown_title(client::Client& client, std::string_view title) {
  const bool active = client.active.load();
  std::string name;
  if (!active) {
    // Read only for a background account, as an active one shows no name. A failed read and a
    // missing name both leave the string empty, which makes the title fall back to the profile.
    if (auto stored = store::kv_get_string(*client.store, store::kv_keys::NAME); stored && stored->has_value()) {
      name = **stored;
    }
  }
  return account_notification_title(title, active, name, client.profile);
}

}  // namespace

void notify_for_account(Shell& shell, client::Client& client, std::string_view title, std::string_view body,
                        client::NoticeKind kind) {
  if (!client::people::account_settings(client).notifications) return;
  // One snapshot serves both the focus test and the attention request below, so the two cannot
  // disagree about the window.
  const WindowState window = shell.main_window_state();
  // An unknown focus lets the notification through; an unknown minimised
  // state of a focused window does not.
  if (window.exists && window.focused.value_or(false) && !window.minimized.value_or(false)) return;
  // Read once: the lock may change while this runs, and title and body must agree.
  const bool locked = APP_LOCKED.load();
  const std::string shown_body(locked ? locked_notice_body(kind) : body);
  const std::string shown = locked ? std::string(texts::LOCKED_TITLE) : shown_title(client, title);
  // A failure does not end the function: the window can still ask for attention.
  if (auto done = shell.show_notification(shown, shown_body); !done) {
    log().warn(fmt::runtime(texts::NOTIFICATION_FAILED), done.error().for_log());
  }
  // A window hidden in the tray is left alone.
  if (window.exists && window.visible) shell.request_attention(Attention::informational);
}

void show_notification(Shell& shell, std::string_view title, std::string_view body) {
  (void)shell.show_notification(title, body);
}

namespace {

class ShellNotifier final : public client::Notifier {
 public:
  explicit ShellNotifier(std::shared_ptr<Shell> shell) : shell_(std::move(shell)) {}
  void notify_for_account(client::Client& client, std::string_view title, std::string_view body,
                          client::NoticeKind kind) override {
    // The qualification is needed: the bare name would find this member, which hides the free
    // function.
    desktop::notify_for_account(*shell_, client, title, body, kind);
  }

 private:
  const std::shared_ptr<Shell> shell_;
};

class ShellMainWindow final : public client::MainWindow {
 public:
  explicit ShellMainWindow(std::shared_ptr<Shell> shell) : shell_(std::move(shell)) {}
  bool is_open() override { return shell_->main_window_state().exists; }
  void show() override { shell_->show_main_window(); }
  void restore() override {}  // show_main_window restores too
  void request_critical_attention() override { shell_->request_attention(Attention::critical); }

 private:
  const std::shared_ptr<Shell> shell_;
};

class ShellCaptureProtection final : public client::CaptureProtection {
 public:
  explicit ShellCaptureProtection(std::shared_ptr<Shell> shell) : shell_(std::move(shell)) {}
  Result<void> set(bool on) override {
    auto done = shell_->set_capture_protection(on);
    // Changed only on success, so after a refused request active() still reports the earlier
    // state.
    if (done) active_ = on;
    return done;
  }
  bool active() const override { return active_.load(); }

 private:
  const std::shared_ptr<Shell> shell_;
  // Atomic because set() and active() may be called from different threads.
  std::atomic<bool> active_{false};
};

}  // namespace

AccountShell account_shell(std::shared_ptr<Shell> shell) {
  return AccountShell{
      .notifier = std::make_shared<ShellNotifier>(shell),
      .main_window = std::make_shared<ShellMainWindow>(shell),
      .capture_protection = std::make_shared<ShellCaptureProtection>(shell),
  };
}

}  // namespace lumbrio::desktop
