// A private temporary folder that is removed with everything in it when it
// goes; for tests and benchmarks.
#pragma once

#include <filesystem>

namespace lumbrio::store::testing {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace lumbrio::store::testing
