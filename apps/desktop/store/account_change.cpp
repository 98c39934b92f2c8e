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

// A box that does not carry its master key: the login kept it in the
// profile's credential entry. Only its presence is checked.
Result<void> kept_box_key(CredentialEntry& entry) {
  auto secret = entry.read_secret();
  if (secret) return {};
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

Result<Bundle> read_box(const fs::path& box_file) {
  auto text = read_secret_file(box_file);
  if (!text) return text.error();
  return read_bundle(text->span());
}

// Overwrites the bundle's secrets on every exit path.
struct WipeOnExit {
  Bundle& bundle;
  ~WipeOnExit() { bundle.wipe(); }
};

// A waiting box that does not carry its key: the credential entry holds it,
// so a logout wipe before the install must keep the entry.
bool box_waits_without_key(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(folder / BOX_FILE, ec)) return false;
  auto bundle = read_box(folder / BOX_FILE);
  if (!bundle) return false;
  const WipeOnExit wipe_on_exit{*bundle};
  return !bundle->db_key;
}

// The database files and the files folder; the credential entry is left alone.
Result<void> remove_account_files(const fs::path& folder) {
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
  return {};
}

Result<bool> install_box(const fs::path& folder, std::string_view profile, CredentialStore& credentials) {
  const fs::path box_file = folder / BOX_FILE;
  auto bundle = read_box(box_file);
  if (!bundle) return bundle.error();
  const WipeOnExit wipe_on_exit{*bundle};

  auto entry = db_key_entry(credentials, profile);
  if (!entry) return entry.error();
  if (!bundle->db_key) {
    if (auto kept = kept_box_key(**entry); !kept) return kept.error();
  }

  // The entry is overwritten, never deleted: until giris.json is gone it must
  // hold a key the next open can install the box with.
  if (auto removed = remove_account_files(folder); !removed) return removed.error();
  if (bundle->db_key && !(*entry)->write_secret(*bundle->db_key)) return fail("anahtar kaydedilemedi");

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

Result<void> delete_db_key(std::string_view profile, CredentialStore& credentials) {
  auto entry = db_key_entry(credentials, profile);
  if (!entry) return entry.error();
  if (auto removed = (*entry)->delete_secret(); !removed && !removed.error().not_found()) {
    return fail(fmt::format("anahtarlık temizlenemedi: {}", removed.error().description));
  }
  return {};
}

}  // namespace

Result<void> wipe_account_data(const fs::path& folder, std::string_view profile, CredentialStore& credentials) {
  if (auto removed = remove_account_files(folder); !removed) return removed.error();
  return delete_db_key(profile, credentials);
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

  // The wipe keeps the key of a waiting key-less box, the only copy of it.
  auto wiped = box_waits_without_key(folder) ? remove_account_files(folder)
                                             : wipe_account_data(folder, profile, credentials);
  if (!wiped) return wiped.error();
  fs::remove(marker, ec);
  if (ec) return fs_error(marker, ec);
  log().info("çıkış yapıldı, yerel veriler silindi");
  return false;
}

}  // namespace lumbrio::store
