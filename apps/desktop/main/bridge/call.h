// What a command body works with: its invoke, its decoded arguments, the
// state it was bound to, and a way to start background work after the answer.
#pragma once

#include "apps/desktop/client/account/account.h"
#include "apps/desktop/client/presence/presence.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/main/bridge/account_state.h"
#include "apps/desktop/main/bridge/arguments.h"
#include "apps/desktop/main/bridge/command_table.h"
#include "apps/desktop/main/bridge/file_opener.h"
#include "apps/desktop/main/bridge/handed_paths.h"
#include "apps/desktop/main/bridge/invoke.h"
#include "apps/desktop/main/instance_lock.h"
#include "apps/desktop/main/shell.h"
#include "apps/desktop/park/park_env.h"
#include "apps/desktop/update/update_state.h"
#include "base/result.h"

#include <boost/asio/thread_pool.hpp>

#include <functional>
#include <memory>
#include <string>

namespace lumbrio::client::plans {
class LinkPreviews;
}

namespace lumbrio::desktop {
class Autostart;
}

namespace lumbrio::bridge {

// Work of other subsystems that bodies start in the background; tests put
// recorders in their place.
struct Services {
  using PrivacyChange = std::function<void(const std::shared_ptr<client::Account>&, bool presence_changed)>;
  // Brings what contacts received in line with changed privacy rules.
  PrivacyChange privacy_change = [](const std::shared_ptr<client::Account>& account, bool presence_changed) {
    client::presence::apply_privacy_change_task(account->presence, presence_changed);
  };
  using BlockChange = std::function<void(const std::shared_ptr<client::Account>&, std::string user, bool blocked)>;
  // After a block the presence token is replaced; after an unblock presence
  // is published again and that contact gets the profile.
  BlockChange block_change = [](const std::shared_ptr<client::Account>& account, std::string user, bool blocked) {
    if (blocked) {
      client::presence::rotate_presence_token_task(account->presence);
    } else {
      client::presence::presence_and_profile_task(account->presence, std::move(user));
    }
  };
  // Link previews, shared by every account (they use nothing of one).
  std::shared_ptr<client::plans::LinkPreviews> link_previews;
  // The window and desktop services; none attached: "pencere yok".
  std::shared_ptr<desktop::Shell> shell = std::make_shared<desktop::ShellLink>();
  // The autostart entry; none: it reads as off and cannot be switched on.
  std::shared_ptr<desktop::Autostart> autostart;
  // The account box: the credential store of the master keys, the key's cost.
  park::ParkEnv park = {};
  // After a logout or login: this program anew, this one ending.
  std::function<Result<void>()> restart = desktop::restart_this_program;
  // Opens an attachment's plain copy with its default program.
  FileOpener open_file = desktop_file_opener();
  // The paths the user chose or dropped in this run, the only ones commands take.
  std::shared_ptr<HandedPaths> handed = std::make_shared<HandedPaths>();
};

struct Call {
  const Command& command;
  const Invoke& invoke;
  const Services& services;
  Arguments args;
  std::shared_ptr<client::Account> account;  // account-bound commands: its feature states
  std::shared_ptr<client::Client> client;    // and its client
  std::shared_ptr<AccountState> state;      // commands bound to an account or the accounts
  const AccountList* accounts = nullptr;    // theirs, kept by `state`; none where only lent
  std::shared_ptr<update::UpdateState> update;  // commands bound to the update state
  std::function<void()> after_answer;       // run once the answer has been given
  boost::asio::thread_pool* blocking = nullptr;  // for blocking work of commands without an account
};

}  // namespace lumbrio::bridge
