// What an account reaches of the shell: its desktop notifications, the main
// window a ringing call brings forward, and the capture protection of the
// main window. All go through the shell link, so the accounts can be opened
// before the shell exists.
#pragma once

#include "apps/desktop/client/session/capture_protection.h"
#include "apps/desktop/client/session/main_window.h"
#include "apps/desktop/client/session/notifier.h"
#include "apps/desktop/main/shell.h"

#include <memory>
#include <string>
#include <string_view>

namespace lumbrio::desktop {

// The body of any notification while the app lock is on: "Yeni mesaj", or
// "Gelen arama" for a call.
std::string_view locked_notice_body(client::NoticeKind kind);

// The title of an account's notification: unchanged for the active account,
// else "{title} · {name}" with the account's display name, or its profile
// name when that is missing or empty.
std::string account_notification_title(std::string_view title, bool active, std::string_view name,
                                       std::string_view profile);

// Shows a notification for an account unless its setting is off or the user
// is looking at the main window; then asks for attention when the window is
// visible. While the app lock is on it names no one and shows nothing of the
// content, whatever the account: the product's name and the kind alone.
// Failures are logged.
void notify_for_account(Shell& shell, client::Client& client, std::string_view title, std::string_view body,
                        client::NoticeKind kind = client::NoticeKind::message);

// A notification of the shell itself; a failure is dropped.
void show_notification(Shell& shell, std::string_view title, std::string_view body);

struct AccountShell {
  std::shared_ptr<client::Notifier> notifier;
  std::shared_ptr<client::MainWindow> main_window;
  std::shared_ptr<client::CaptureProtection> capture_protection;
};

// One set for every account of the process.
AccountShell account_shell(std::shared_ptr<Shell> shell);

}  // namespace lumbrio::desktop
