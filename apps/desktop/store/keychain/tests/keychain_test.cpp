// The credential store over a real keyring: secrets written, read back and
// deleted, a missing entry told apart, and the master key kept there.
#include "apps/desktop/store/keychain/keychain_credential_store.h"
#include "apps/desktop/store/master_key.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumbrio::store {
namespace {

class Keychain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "keychain_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QCoreApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    if (const char* missing = std::getenv("LUMBRIO_KEYRING_MISSING")) GTEST_SKIP() << "no keyring here: " << missing;
  }

  static inline QCoreApplication* app_ = nullptr;
  KeychainCredentialStore store_;
};

TEST_F(Keychain, WritesReadsAndDeletesWithMissingEntryToldApart) {
  auto entry = store_.entry(CREDENTIAL_SERVICE, "db-key-keychain-test");
  ASSERT_TRUE(entry);
  auto missing = entry->read_secret();
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().not_found()) << missing.error().description;

  ASSERT_TRUE(entry->write_secret("gizli/+=ş"));
  auto read = entry->read_secret();
  ASSERT_TRUE(read) << read.error().description;
  EXPECT_EQ(read->view(), "gizli/+=ş");

  ASSERT_TRUE(entry->delete_secret());
  auto gone = entry->read_secret();
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().not_found()) << gone.error().description;
  // Deleting what is not there again counts as done.
  auto again = entry->delete_secret();
  EXPECT_TRUE(again || again.error().not_found()) << again.error().description;
}

TEST_F(Keychain, KeepsTheMasterKeyAcrossLoads) {
  auto first = load_or_create_db_key(store_, "keychain-profile");
  ASSERT_TRUE(first) << first.error().text();
  auto second = load_or_create_db_key(store_, "keychain-profile");
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_EQ(*first, *second);
  auto stored = store_.entry(CREDENTIAL_SERVICE, db_key_user("keychain-profile"))->read_secret();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 44u);
}

// As the program does it: commands on other threads (adding an account, a
// logout) while the application's loop runs, several at once. Each job must
// run and end on the application's thread, where qtkeychain's executor calls
// back into it after it finished.
TEST_F(Keychain, EntriesUsedFromOtherThreadsWhileTheLoopRuns) {
  constexpr int THREADS = 3;
  constexpr int ROUNDS = 4;
  std::atomic<int> running = THREADS;
  std::vector<std::string> failures(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      auto entry = store_.entry(CREDENTIAL_SERVICE, "db-key-thread-" + std::to_string(t));
      for (int round = 0; entry && round < ROUNDS && failures[t].empty(); ++round) {
        const std::string secret = "gizli-" + std::to_string(t) + "-" + std::to_string(round);
        if (auto written = entry->write_secret(secret); !written) failures[t] = "write: " + written.error().description;
        auto read = entry->read_secret();
        if (!read) failures[t] = "read: " + read.error().description;
        else if (read->view() != secret) failures[t] = "read another secret";
        if (auto deleted = entry->delete_secret(); !deleted) failures[t] = "delete: " + deleted.error().description;
      }
      if (!entry) failures[t] = "no entry";
      if (--running == 0) QMetaObject::invokeMethod(app_, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
  }
  QCoreApplication::exec();
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < THREADS; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
  // The loop's own thread still runs jobs after the others did.
  auto entry = store_.entry(CREDENTIAL_SERVICE, "db-key-keychain-test");
  ASSERT_TRUE(entry);
  ASSERT_TRUE(entry->write_secret("sonra"));
  EXPECT_TRUE(entry->delete_secret());
}

// Run by its own test with no session bus at all: a keyring that cannot be
// reached must be an error, never a reason to make a new key or to write the
// secret to a file instead.
class KeychainUnreachable : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("LUMBRIO_KEYRING_UNREACHABLE")) GTEST_SKIP() << "runs only without a session bus";
    home_ = std::filesystem::temp_directory_path() / ("lumbrio-keychain-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
    static int argc = 1;
    static char name[] = "keychain_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QCoreApplication>(argc, argv);
  }
  void TearDown() override {
    app_.reset();
    std::filesystem::remove_all(home_);
  }

  std::filesystem::path home_;
  std::unique_ptr<QCoreApplication> app_;
};

TEST_F(KeychainUnreachable, FailsWithoutMakingAKeyOrAFile) {
  KeychainCredentialStore store;
  auto key = load_or_create_db_key(store, "unreachable");
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().text().rfind("anahtarlık hatası: ", 0), 0u) << key.error().text();
  EXPECT_TRUE(std::filesystem::is_empty(home_));
}

}  // namespace
}  // namespace lumbrio::store
