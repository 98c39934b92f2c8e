// Temporary folders made with mkdtemp (mode 0700).
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace lumbrio::store::testing {
namespace fs = std::filesystem;

// Creates a uniquely named folder under the system's temporary path and deletes it on destruction.
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "lumbrio-XXXXXX").string();
  // Replaces the X's in place, hence the writable buffer.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace lumbrio::store::testing
