// XDG folders standing in for the roaming application data and a private
// temporary folder.
#include "apps/desktop/store/app_dirs.h"

#include "apps/desktop/store/private_files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace lumbrio::store {
namespace fs = std::filesystem;
namespace {

// An environment value that names an absolute path; relative ones are ignored, as XDG asks.
std::optional<fs::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || *value != '/') return std::nullopt;
  return fs::path(value);
}

std::optional<fs::path> home_dir() {
  if (auto home = absolute_env("HOME")) return home;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir == '/') return fs::path(pw->pw_dir);
  return std::nullopt;
}

// A folder of this user, not reachable by others; a symbolic link or a folder
// someone else made under the expected name is refused.
Result<void> check_private_dir(const fs::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    return fail(fmt::format("{}: {}", dir.string(), std::generic_category().message(errno)));
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    return fail(fmt::format("geçici klasör güvenli değil: {}", dir.string()));
  }
  return {};
}

Result<fs::path> private_temp_base() {
  if (auto runtime = absolute_env("XDG_RUNTIME_DIR"); runtime && check_private_dir(*runtime)) return *runtime;
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  if (ec) return fail(fmt::format("geçici klasör bulunamadı: {}", ec.message()));
  const fs::path base = tmp / fmt::format("kelvarossa-{}", ::geteuid());
  if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail(fmt::format("{}: {}", base.string(), std::generic_category().message(errno)));
  }
  if (auto ok = check_private_dir(base); !ok) return ok.error();
  return base;
}

}  // namespace

Result<fs::path> roaming_app_data_dir() {
  if (auto data = absolute_env("XDG_DATA_HOME")) return *data;
  if (auto home = home_dir()) return *home / ".local" / "share";
  return fail("uygulama veri klasörü bulunamadı");
}

Result<fs::path> private_runtime_dir() { return private_temp_base(); }

Result<fs::path> plain_copies_dir() {
  auto base = private_temp_base();
  if (!base) return base.error();
  const fs::path dir = *base / PLAIN_COPIES_FOLDER;
  if (auto made = create_private_dirs(dir); !made) return made.error();
  if (auto ok = check_private_dir(dir); !ok) return ok.error();
  return dir;
}

void remove_plain_copies() {
  auto base = private_temp_base();
  if (!base) return;
  std::error_code ignored;
  fs::remove_all(*base / PLAIN_COPIES_FOLDER, ignored);
}

}  // namespace lumbrio::store
