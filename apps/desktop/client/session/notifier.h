// Desktop notifications on behalf of one account. The shell stands behind
// this (it honours the account's setting, stays quiet while the main window
// has the user's eye, names the account when it is not the active one and,
// while the app lock is on, shows only what kind of thing happened); tests
// record what arrives. Title and body are plain text: the shell escapes them
// for the platform.
#pragma once

#include <string_view>

namespace lumbrio::client {

class Client;

// What a notification is about, as far as a locked window may tell.
enum class NoticeKind { message, call };

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Never throws; failures are the shell's to log.
  virtual void notify_for_account(Client& client, std::string_view title, std::string_view body,
                                  NoticeKind kind) = 0;
};

}  // namespace lumbrio::client
