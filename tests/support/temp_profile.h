// A temporary profile folder with an in-memory credential store, shared by
// the store tests; everything it made is removed when the test ends.
#pragma once

#include "apps/desktop/store/memory_credential_store.h"
#include "apps/desktop/store/open_store.h"
#include "apps/desktop/store/store.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace lumbrio::store::testing {

class TempProfile : public ::testing::Test {
 protected:
  static constexpr const char* PROFILE = "deneme";

  // Opens (or reopens) the profile; fails the test when the open fails.
  Store& open();
  // The open's result, for tests of its failures.
  Result<OpenedStore> try_open();
  void close() { store_.reset(); }

  std::string stored_key() const;  // the credential entry's secret, "" when none

  TempDir root_;
  std::filesystem::path folder_ = root_.path() / PROFILE;
  MemoryCredentialStore credentials_;
  std::unique_ptr<Store> store_;
};

}  // namespace lumbrio::store::testing
