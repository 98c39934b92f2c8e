/*
 * Reads a web folder into memory once, so that find() answers from the map and a requested path
 * never reaches the disk. load() fails as a whole if a file cannot be read or there is no
 * index.html.
 */
#include "tests/headless/web_root.h"

#include "apps/desktop/main/app_pages.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace lumbrio::headless {
namespace fs = std::filesystem;

Result<WebRoot> WebRoot::load(const fs::path& folder) {
  WebRoot root;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec);
  if (ec) return Error(fmt::format("web klasörü okunamadı: {}", ec.message()));
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return Error(fmt::format("web klasörü okunamadı: {}", ec.message()));
    // is_regular_file() follows links, so symlinks need their own check to be left out.
    if (it->is_symlink() || !it->is_regular_file()) continue;
    // The key is the path below the folder with forward slashes: web/js/app.js loaded from web
    // becomes "/js/app.js".
    const std::string path = "/" + it->path().lexically_relative(folder).generic_string();
    const auto type = desktop::content_type_for(path);
    // A file whose content type is unknown is left out, so find() does not know it.
    if (!type) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that could not be opened is neither good nor at its end; an empty file passes and is
    // kept with an empty body.
    if (!in.good() && !in.eof()) return Error(fmt::format("web dosyası okunamadı: {}", path));
    root.files_.emplace(path, WebFile{*type, std::move(body)});
  }
  if (!root.find("/index.html")) return Error(fmt::format("web klasöründe index.html yok: {}", folder.string()));
  return root;
}

// Matches the whole key exactly; the pointer refers into files_, so it must not outlive this
// WebRoot.
const WebFile* WebRoot::find(std::string_view path) const {
  const auto it = files_.find(path);
  return it == files_.end() ? nullptr : &it->second;
}

}  // namespace lumbrio::headless
