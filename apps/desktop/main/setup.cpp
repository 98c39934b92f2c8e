// The setup step's account half, in its fixed order.
#include "apps/desktop/main/setup.h"

#include "apps/desktop/accounts/profile_names.h"
#include "apps/desktop/accounts/saved_accounts.h"
#include "apps/desktop/main/app_identity.h"
#include "apps/desktop/main/main_log.h"
#include "apps/desktop/main/texts.h"
#include "apps/desktop/store/account_change.h"
#include "apps/desktop/store/private_files.h"
#include "apps/desktop/store/profile_lock.h"
#include "apps/desktop/update/update_key.h"
#include "apps/desktop/update/update_task.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

namespace lumbrio::desktop {
namespace fs = std::filesystem;
namespace {

using accounts::AccountPtr;

// Turns the startup options into open accounts and then starts updates over them. The root folder
// comes first, since the saved list, the wipe and the profile folders all lie under it. The list
// is cleaned before the wipe, which spares the names on it, and before the clients open, one per
// name. The resulting accounts state is shared: the setup result holds it and the update task
// receives it.
Result<fs::path> root_folder(const StartupOptions& options, const SetupEnv& env) {
  if (options.data_dir) {
    // An empty value names no folder; taking it as the working folder would
    // scatter account folders wherever the program was started.
    if (options.data_dir->empty()) return fail(fmt::format(fmt::runtime(texts::DATA_DIR_FAILED), texts::DATA_DIR_EMPTY));
    return *options.data_dir;
  }
  if (!env.app_data) return env.app_data.error();
  return *env.app_data / std::string(APP_IDENTIFIER);
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// The first occurrence of a name sets its place. With prefix "t-" and valid names, {"t-b", "x",
// "t-b", "t-a"} gives {"t-b", "t-a"}; in fixed mode "x" would stay.
std::vector<std::string> clean_profile_list(const std::vector<std::string>& raw, std::string_view prefix, bool fixed) {
  std::vector<std::string> cleaned;
  for (const auto& name : raw) {
    if (!accounts::is_valid_profile_name(name) || contains(cleaned, name)) continue;
    if (!fixed && !name.starts_with(prefix)) continue;
    cleaned.push_back(name);
  }
  // Also reached when the fixed name itself is invalid, so callers may use front() unchecked.
  if (cleaned.empty()) cleaned.push_back(accounts::default_profile(prefix));
  return cleaned;
}

void wipe_unlisted_logged_out(const fs::path& root, const std::vector<std::string>& listed, std::string_view prefix,
                              store::CredentialStore& credentials) {
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  // A root that cannot be listed ends the wipe quietly; setup goes on.
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const fs::path folder = it->path();
    const std::string name = folder.filename().string();
    if (!accounts::is_valid_profile_name(name) || !name.starts_with(prefix) || contains(listed, name)) continue;
    std::error_code kind;
    // is_directory follows links, so a link to a folder elsewhere would pass it; the second test
    // keeps such folders out.
    if (!it->is_directory(kind) || it->is_symlink(kind)) continue;
    // symlink_status looks at the marker itself, so even a dangling link counts as present, while
    // a failed lookup counts as absent.
    if (!fs::exists(fs::symlink_status(folder / store::LOGOUT_MARKER, kind))) continue;
    // The program that logged it out may still have it open.
    const auto lock = store::lock_profile(folder);
    const auto applied =
        lock ? store::apply_pending_account_change(folder, name, credentials) : Result<bool>(lock.error());
    // Covers a lock not obtained as well as a failed change. The folder must stay in both cases,
    // as the account change has not been completed.
    if (!applied) {
      log().warn("çıkış yapılmış hesap temizlenemedi: {}: {}", name, applied.error().for_log());
      continue;
    }
    std::error_code removed;
    fs::remove_all(folder, removed);
    if (removed) log().warn("çıkış yapılmış hesap klasörü silinemedi: {}: {}", name, removed.message());
  }
}

Result<SetupResult> setup_accounts(const StartupOptions& options, SetupEnv env) {
  log().info(fmt::runtime(texts::STARTED), APP_VERSION);

  auto root = root_folder(options, env);
  if (!root) return root.error();
  if (auto made = store::create_private_dirs(*root); !made) {
    return fail(fmt::format(fmt::runtime(texts::DATA_DIR_FAILED), made.error().text()));
  }
  // Without a data folder option the prefix is empty, and every name starts with an empty string,
  // so the prefix tests then let all valid names through.
  const std::string prefix = options.data_dir ? std::string(TEST_PROFILE_PREFIX) : std::string();
  const bool fixed = options.env_profile.has_value();

  // Both stay empty when no saved list is read; cleaning then supplies the default profile, and it
  // becomes the active one.
  std::vector<std::string> raw;
  std::string stored_active;
  if (fixed) {
    raw = {*options.env_profile};
    stored_active = *options.env_profile;
  } else if (auto saved = accounts::read_saved(*root)) {
    raw = std::move(saved->profiles);
    stored_active = std::move(saved->active);
  }
  const auto profiles = clean_profile_list(raw, prefix, fixed);
  // Uses the cleaned list, so an added default profile is spared too. Fixed mode skips this
  // because its list names one profile and would make the others look unlisted.
  if (!fixed) wipe_unlisted_logged_out(*root, profiles, prefix, env.credentials);
  // A stored name that was dropped in cleaning gives way to the first: {"a", "b"} with "c" stored
  // makes "a" active.
  const std::string active = contains(profiles, stored_active) ? stored_active : profiles.front();

  std::vector<AccountPtr> clients;
  for (const auto& profile : profiles) {
    auto opened = env.open(*root / profile, profile);
    if (!opened) return opened.error();
    // The names are unique and the active one is among them, so exactly one client is marked
    // active.
    accounts::set_client_active((*opened)->client, profile == active);
    clients.push_back(std::move(*opened));
  }

  auto state = std::make_shared<accounts::Accounts>(
      accounts::AccountsConfig{
          .app_handle = env.app_handle,
          .root = *root,
          .prefix = prefix,
          .fixed = fixed,
          .open = std::move(env.open),
          .clock = env.clock,
      },
      std::move(clients), active);
  // Reached only once every profile has opened; an earlier failure returns before this save.
  state->save();
  // Fetched before the return, where state is moved from first and would be null for a later call.
  auto active_client = state->active();
  return SetupResult{std::move(state), std::move(active_client)};
}

std::shared_ptr<update::UpdateState> start_updates(UpdateSetup setup,
                                                   const std::shared_ptr<accounts::Accounts>& accounts) {
  // A thread pool cannot be copied, so the caller's pool must outlive its use here.
  auto state = std::make_shared<update::UpdateState>(update::UpdateEnv{
      .app_handle = std::move(setup.app_handle),
      .desktop = std::move(setup.desktop),
      .runtime = setup.runtime,
      .blocking = setup.blocking,
      .current = std::string(APP_VERSION),
      .public_key = std::string(update::RELEASE_KEY),
  });
  update::start_update_task(state, accounts);
  return state;
}

}  // namespace lumbrio::desktop
