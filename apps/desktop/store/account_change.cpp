// Logout wipe and account-box install of a profile folder.
#include "apps/desktop/store/account_change.h"

#include "apps/desktop/store/base64.h"
#include "apps/desktop/store/bundle.h"
#include "apps/desktop/store/master_key.h"
#include "apps/desktop/store/private_files.h"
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

// A box entry may only name a file directly inside the files folder.
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != ".." && name.find_first_of("/\\:") == std::string_view::npos;
}

// The master key of a box that does not carry it: the login kept it in the
// profile's credential entry, which the wipe is about to delete.
Result<SecretBytes> kept_box_key(CredentialStore& credentials, std::string_view profile) {
  auto entry = db_key_entry(credentials, profile);
  if (!entry) return entry.error();
  auto secret = (*entry)->read_secret();
  if (secret) return std::move(*secret);
  if (secret.error().not_found()) return fail("hesap kutusunun anahtarı bulunamadı");
  return fail(fmt::format("anahtarlık hatası: {}", secret.error().description));
}

Result<void> write_box_files(const fs::path& folder, const Bundle& bundle) {
  const fs::path files = folder / FILES_FOLDER;
  if (auto made = create_private_dirs(files); !made) return made.error();
  for (const auto& file : bundle.files) {
    if (!is_plain_file_name(file.name)) continue;
    auto bytes = decode_base64(file.data);
    if (!bytes) continue;
    // A file that cannot be written is found missing by the scan after the open.
    (void)write_private_file(files / file.name, bytes->span());
  }
  return {};
}

Result<bool> install_box(const fs::path& folder, std::string_view profile, CredentialStore& credentials) {
  const fs::path box_file = folder / BOX_FILE;
  auto text = read_secret_file(box_file);
  if (!text) return text.error();
  auto bundle = read_bundle(text->span());
  if (!bundle) return bundle.error();
  struct WipeOnExit {
    Bundle& bundle;
    ~WipeOnExit() { bundle.wipe(); }
  } wipe_on_exit{*bundle};

  SecretBytes key;
  if (bundle->db_key) {
    key = SecretBytes::copy_of(*bundle->db_key);
  } else {
    auto kept = kept_box_key(credentials, profile);
    if (!kept) return kept.error();
    key = std::move(*kept);
  }

  if (auto wiped = wipe_account_data(folder, profile, credentials); !wiped) return wiped.error();
  // The key goes back at once, so that an install that fails below can be
  // retried at the next open with the key still at hand.
  auto entry = db_key_entry(credentials, profile);
  if (!entry) return entry.error();
  if (!(*entry)->write_secret(key.view())) return fail("anahtar kaydedilemedi");

  auto db = decode_base64(bundle->db);
  if (!db) return db.error();
  if (auto written = write_private_file(folder / DB_FILE, db->span()); !written) return written.error();
  if (auto files = write_box_files(folder, *bundle); !files) return files.error();

  std::error_code ec;
  fs::remove(box_file, ec);
  if (ec) return fs_error(box_file, ec);
  log().info("giriş yapıldı: {}", bundle->user_id);
  return true;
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
  if (!logged_out) {
    const bool box_waiting = fs::exists(folder / BOX_FILE, ec);
    if (ec) return fs_error(folder / BOX_FILE, ec);
    if (!box_waiting) return false;
    return install_box(folder, profile, credentials);
  }

  if (auto wiped = wipe_account_data(folder, profile, credentials); !wiped) return wiped.error();
  fs::remove(marker, ec);
  if (ec) return fs_error(marker, ec);
  log().info("çıkış yapıldı, yerel veriler silindi");
  return false;
}

}  // namespace lumbrio::store
