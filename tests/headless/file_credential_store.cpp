/*
 * Stores each credential as its own private file under one folder. open checks where the folder
 * lies before creating it, entry only computes a path, and the Entry methods do the reading,
 * replacing and removing. Reading or deleting an entry that has no file gives not_found, which a
 * caller can tell from failed.
 */
#include "tests/headless/file_credential_store.h"

#include "apps/desktop/store/private_files.h"
#include "base/hex.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace lumbrio::headless {
namespace fs = std::filesystem;

namespace {

store::CredentialError failed(std::string description) {
  return {store::CredentialError::Kind::failed, std::move(description)};
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Inside `root`, after both are made absolute and free of "..", links resolved.
bool lies_inside(const fs::path& dir, const fs::path& root) {
  std::error_code ec;
  const fs::path d = fs::weakly_canonical(dir, ec);
  if (ec) return false;
  const fs::path r = fs::weakly_canonical(root, ec);
  if (ec) return false;
  // Compares whole path components: with root /tmp, /tmp/a matches up to the root's end, while
  // /tmpx differs at its second component. The root itself is refused by d != r.
  auto [end, ignored] = std::mismatch(r.begin(), r.end(), d.begin(), d.end());
  return end == r.end() && d != r;
}

}  // namespace

// The file name holds both names in hex, so no name can reach outside the folder.
class FileCredentialStore::Entry final : public store::CredentialEntry {
 public:
  explicit Entry(fs::path file) : file_(std::move(file)) {}

  store::CredentialResult<SecretBytes> read_secret() override {
    std::error_code ec;
    if (!fs::exists(file_, ec)) return store::CredentialError{store::CredentialError::Kind::not_found, "entry not found"};
    auto secret = store::read_secret_file(file_);
    if (!secret) return failed(secret.error().text());
    return std::move(*secret);
  }

  store::CredentialResult<> write_secret(std::string_view secret) override {
    // The new secret is written beside the old file and then renamed over it, so a failed write
    // leaves the old secret in place. Sharing the folder keeps the rename within one file system.
    fs::path next = file_;
    next += ".new";
    if (auto written = store::write_private_file(next, bytes_of(secret)); !written) return failed(written.error().text());
    if (std::rename(next.c_str(), file_.c_str()) != 0) return failed(std::generic_category().message(errno));
    return {};
  }

  store::CredentialResult<> delete_secret() override {
    std::error_code ec;
    // remove returns false both on an error and when no file was there; only ec tells the two
    // apart.
    if (!fs::remove(file_, ec)) {
      if (ec) return failed(ec.message());
      return store::CredentialError{store::CredentialError::Kind::not_found, "entry not found"};
    }
    return {};
  }

 private:
  fs::path file_;
};

Result<std::unique_ptr<FileCredentialStore>> FileCredentialStore::open(const fs::path& dir) {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec || !lies_inside(dir, temp))
    return fail("credential files are kept only inside the temporary folder: " + dir.string());
  if (auto made = store::create_private_dirs(dir); !made) return made.error();
  return std::unique_ptr<FileCredentialStore>(new FileCredentialStore(dir));
}

std::unique_ptr<store::CredentialEntry> FileCredentialStore::entry(std::string_view service, std::string_view user) {
  // Service "ab" with user "c" gives 6162-63, service "a" with user "bc" gives 61-6263: the dash
  // is no hex digit, so different pairs get different files.
  return std::make_unique<Entry>(dir_ / (to_hex(bytes_of(service)) + "-" + to_hex(bytes_of(user))));
}

}  // namespace lumbrio::headless
