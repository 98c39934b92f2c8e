// Reading and writing the accounts file.
#include "apps/desktop/accounts/saved_accounts.h"

#include "apps/desktop/store/private_files.h"
#include "apps/desktop/store/secret.h"
#include "proto/json_codec.h"
#include "proto/json_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace lumbrio::proto::json {

// Stores the account list as JSON and reads it back. Record gives the keys that from_json maps
// onto Saved, while format_saved lays out the text by hand and uses the JSON writer only for
// quoting, so a renamed key has to change in both places. write_saved writes a second file, syncs
// it and renames it over the old one, in that order.
template <>
struct Record<accounts::Saved> {
  using S = accounts::Saved;
  static constexpr std::string_view name = "Saved";
  static constexpr auto fields = std::tuple{field("profiles", &S::profiles), field("active", &S::active)};
};

}  // namespace lumbrio::proto::json

namespace lumbrio::accounts {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view NEW_FILE_SUFFIX = ".yeni";

std::string json_text(std::string_view text) {
  proto::json::Writer w;
  w.string(text);
  return std::move(w).take();
}

// The data of a written file reaches the disk before the rename publishes it.
Result<void> sync_file(const fs::path& file) {
  // Opened again only to be synced; a symbolic link under this name makes the open fail.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fail(fmt::format("{}: {}", file.string(), std::strerror(errno)));
  const int synced = ::fsync(fd);
  // Kept before close, which may overwrite errno.
  const int err = errno;
  ::close(fd);
  if (synced != 0) return fail(fmt::format("{}: {}", file.string(), std::strerror(err)));
  return {};
}

}  // namespace

std::optional<Saved> parse_saved(std::string_view text) {
  auto saved = proto::json::from_json<Saved>(text);
  if (!saved) return std::nullopt;
  return std::move(*saved);
}

std::string format_saved(const Saved& saved) {
  std::string out = "{\n  \"profiles\": ";
  if (saved.profiles.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (std::size_t i = 0; i < saved.profiles.size(); ++i) {
      out += "    " + json_text(saved.profiles[i]);
      // JSON allows no trailing comma: with two names, i = 0 adds ",\n" and i = 1 only "\n".
      out += i + 1 < saved.profiles.size() ? ",\n" : "\n";
    }
    out += "  ]";
  }
  out += ",\n  \"active\": " + json_text(saved.active) + "\n}";
  return out;
}

std::optional<Saved> read_saved(const fs::path& root) {
  std::ifstream in(root / ACCOUNTS_FILE, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  // Text that does not parse gives none just as a missing file does, so the caller cannot tell the
  // two apart.
  return parse_saved(text);
}

Result<void> write_saved(const fs::path& root, const Saved& saved) {
  const std::string text = format_saved(saved);
  // Lies in the same folder as the target, so the rename stays within one directory and can
  // replace the old file in one step.
  const fs::path fresh = root / (std::string(ACCOUNTS_FILE) + std::string(NEW_FILE_SUFFIX));
  if (auto written = store::write_private_file(fresh, store::as_bytes(text)); !written) return written.error();
  // An error up to this point returns before the rename, with the old accounts file still in
  // place.
  if (auto synced = sync_file(fresh); !synced) return synced.error();
  std::error_code ec;
  fs::rename(fresh, root / ACCOUNTS_FILE, ec);
  if (ec) return fail(fmt::format("{}: {}", ACCOUNTS_FILE, ec.message()));
  return {};
}

}  // namespace lumbrio::accounts
