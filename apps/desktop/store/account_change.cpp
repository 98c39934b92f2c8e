// Logout wipe and account-box install of a profile folder.
#include "apps/desktop/store/account_change.h"

#include "apps/desktop/store/master_key.h"
#include "apps/desktop/store/store_log.h"

#include <fmt/format.h>

#include <array>
#include <system_error>

namespace lumbrio::store {
namespace fs = std::filesystem;
namespace {

Error fs_error(const fs::path& path, const std::error_code& ec) {
  return Error(fmt::format("{}: {}", path.string(), ec.message()));
}

}  // namespace

Result<void> wipe_account_data(const fs::path& folder, std::string_view profile, CredentialStore& credentials) {
  static constexpr std::array<std::string_view, 3> db_files = {"kelvarossa.db", "kelvarossa.db-wal",
                                                               "kelvarossa.db-shm"};
  for (const auto name : db_files) {
    std::error_code ec;
    const fs::path file = folder / name;
    if (fs::exists(file, ec)) fs::remove(file, ec);
    if (ec) {
      log().warn("{} silinemedi: {}", name, ec.message());
      return fail(fmt::format("{} silinemedi", name));
    }
  }
  std::error_code ignored;
  fs::remove_all(folder / FILES_FOLDER, ignored);

  auto entry = db_key_entry(credentials, profile);
  if (!entry) return entry.error();
  if (auto removed = (*entry)->delete_secret(); !removed && !removed.error().not_found()) {
    return fail(fmt::format("anahtarlık temizlenemedi: {}", removed.error().description));
  }
  return {};
}

Result<bool> apply_pending_account_change(const fs::path& folder, std::string_view profile,
                                          CredentialStore& credentials) {
  std::error_code ec;
  const fs::path marker = folder / LOGOUT_MARKER;
  const bool logged_out = fs::exists(marker, ec);
  if (ec) return fs_error(marker, ec);
  if (!logged_out) return false;

  if (auto wiped = wipe_account_data(folder, profile, credentials); !wiped) return wiped.error();
  if (!fs::remove(marker, ec) || ec) return fs_error(marker, ec);
  log().info("çıkış yapıldı, yerel veriler silindi");
  return false;
}

}  // namespace lumbrio::store
