// The front-end files the test host serves: the exact list found in one
// folder at start, read once. A path outside the list is not found, so no
// request can reach anything else on the disk.
#pragma once

#include "base/result.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace lumbrio::headless {

struct WebFile {
  std::string_view type;
  std::string body;
};

class WebRoot {
 public:
  // Regular files only (links are skipped), of the types the front end has.
  static Result<WebRoot> load(const std::filesystem::path& folder);

  // By the request path ("/index.html"), exactly as listed.
  const WebFile* find(std::string_view path) const;

 private:
  std::map<std::string, WebFile, std::less<>> files_;
};

}  // namespace lumbrio::headless
