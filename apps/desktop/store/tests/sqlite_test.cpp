// The connection's compiled statements kept for their texts: a kept one runs
// again with only its new values, a walk may run its own text inside it, and
// one whose step failed or whose table changed runs again as it should.
#include "apps/desktop/store/sqlite.h"

#include "apps/desktop/store/disk_full.h"
#include "apps/desktop/store/private_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <span>
#include <string>
#include <vector>

namespace lumbrio::store::sqlite {
namespace {

constexpr std::string_view INSERT = "INSERT INTO t (a, b) VALUES (?, ?)";
constexpr std::string_view SELECT_ALL = "SELECT a, b FROM t ORDER BY a";

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open(dir_.path() / "t.db");
    ASSERT_TRUE(opened);
    conn_.emplace(std::move(*opened));
    ASSERT_TRUE(conn_->exec("CREATE TABLE t (a INTEGER UNIQUE, b TEXT)"));
  }
  // Every row as "a:b", "a:null" where b is NULL.
  std::vector<std::string> rows(std::string_view sql = SELECT_ALL) {
    std::vector<std::string> out;
    auto stmt = Statement::prepare(*conn_, sql);
    EXPECT_TRUE(stmt);
    (void)stmt->each_row([&](const Statement& row) -> Result<void> {
      auto b = row.column_text(1);
      out.push_back(std::to_string(*row.column_int64(0)) + ":" + (b ? std::string(*b) : "null"));
      return {};
    });
    return out;
  }

  store::testing::TempDir dir_;
  std::optional<Connection> conn_;
};

TEST_F(SqliteTest, AKeptStatementRunsAgainWithOnlyItsNewValues) {
  ASSERT_TRUE(run(*conn_, INSERT, std::int64_t{1}, std::string_view("bir")));
  // The second run binds nothing to b: the first run's value must not stay bound.
  ASSERT_TRUE(run(*conn_, INSERT, std::int64_t{2}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"1:bir", "2:null"}));
}

TEST_F(SqliteTest, AWalkMayRunItsOwnTextInside) {
  ASSERT_TRUE(run(*conn_, INSERT, std::int64_t{1}, std::string_view("bir")));
  ASSERT_TRUE(run(*conn_, INSERT, std::int64_t{2}, std::string_view("iki")));
  std::vector<std::string> seen;
  auto outer = Statement::prepare(*conn_, SELECT_ALL);
  ASSERT_TRUE(outer);
  ASSERT_TRUE(outer->each_row([&](const Statement& row) -> Result<void> {
    seen.push_back(std::to_string(*row.column_int64(0)) + "/" + std::to_string(rows().size()));
    return {};
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"1/2", "2/2"}));
  EXPECT_EQ(rows().size(), 2u);  // and the kept statement still walks from the start
}

TEST_F(SqliteTest, AFailedStepOrAChangedTableLeavesTheTextUsable) {
  ASSERT_TRUE(run(*conn_, INSERT, std::int64_t{1}, std::string_view("bir")));
  EXPECT_FALSE(run(*conn_, INSERT, std::int64_t{1}, std::string_view("yine")));  // UNIQUE
  ASSERT_TRUE(run(*conn_, INSERT, std::int64_t{2}, std::string_view("iki")));
  constexpr std::string_view every_column = "SELECT * FROM t ORDER BY a";
  ASSERT_TRUE(run(*conn_, every_column));  // kept with two columns
  ASSERT_TRUE(conn_->exec("ALTER TABLE t ADD COLUMN c TEXT DEFAULT 'yeni'"));
  auto stmt = Statement::prepare(*conn_, every_column);
  ASSERT_TRUE(stmt);
  ASSERT_TRUE(*stmt->step());
  EXPECT_EQ(*stmt->column_text(2), "yeni");
  EXPECT_EQ(rows(), (std::vector<std::string>{"1:bir", "2:iki"}));
}

}  // namespace
}  // namespace lumbrio::store::sqlite

namespace lumbrio::store::sqlite::disk_full_test {
namespace {

// A full disk reads as what could not be saved, never the library's English
// or a path, and is told apart for the callers that try again.
TEST(DiskFull, ReadsAsTurkishTextsWithoutAPath) {
  store::testing::TempDir dir;
  auto conn = Connection::open(dir.path() / "full.db");
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->exec("CREATE TABLE t (b BLOB)"));
  // The file may not grow past what it holds now: as on a full disk.
  std::int64_t count = 0;
  {
    auto pages = Statement::prepare(*conn, "PRAGMA page_count");
    ASSERT_TRUE(pages && *pages->step());
    count = *pages->column_int64(0);
  }
  ASSERT_TRUE(conn->exec(("PRAGMA max_page_count = " + std::to_string(count)).c_str()));
  const std::vector<std::uint8_t> big(64 * 1024, 7);
  auto stepped = run(*conn, "INSERT INTO t (b) VALUES (?)", std::span<const std::uint8_t>(big));
  ASSERT_FALSE(stepped);
  EXPECT_EQ(stepped.error().text(), "disk dolu: kayıt yazılamadı");
  EXPECT_TRUE(is_disk_full(stepped.error()));
  auto batch = conn->exec("INSERT INTO t (b) VALUES (zeroblob(65536))");
  ASSERT_FALSE(batch);
  EXPECT_TRUE(is_disk_full(batch.error()));

  const auto file = dir.path() / "gizli" / "dosya.bin";
  const Error written = io_error(file, ENOSPC);
  EXPECT_EQ(written.text(), "disk dolu: dosya kaydedilemedi");
  EXPECT_EQ(written.text().find(dir.path().string()), std::string::npos);
  EXPECT_TRUE(is_disk_full(written));
  EXPECT_FALSE(is_disk_full(io_error(file, EACCES)));
}

}  // namespace
}  // namespace lumbrio::store::sqlite::disk_full_test
