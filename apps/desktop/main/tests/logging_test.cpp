// The log filter's directives, the log file's rotation and mode, a line's form.
#include "apps/desktop/main/logging.h"

#include "tests/support/temp_dir.h"
#include "base/logger.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <vector>

namespace lumbrio::desktop {
namespace {

namespace fs = std::filesystem;
using spdlog::level::level_enum;

// A target matches a logger of the same name or one below it after "::". Once the variable holds a
// valid value, loggers that no directive covers are off and do not fall back to the defaults.
TEST(LogFilter, DirectivesCoverTargetsAtPathBoundaries) {
  const struct {
    const char* proves;
    // Unset and empty are different cases: nullopt gives the default filter, while an empty string
    // is a valid filter without directives and logs nothing.
    std::optional<std::string> value;
    const char* logger;
    level_enum level;
  } rows[] = {
      {"unset: our own info", std::nullopt, "kelvarossa_desktop::store", level_enum::info},
      {"unset: others warn", std::nullopt, "qt", level_enum::warn},
      {"a lone level covers every target", "debug", "anything", level_enum::debug},
      {"a target covers what lies below it", "kelvarossa_desktop=trace", "kelvarossa_desktop::client",
       level_enum::trace},
      {"but not a name that merely begins the same", "kelvarossa_desktop=trace", "kelvarossa_desktopx",
       level_enum::off},
      {"the most specific target wins", "kelvarossa_desktop=error,kelvarossa_desktop::store=debug",
       "kelvarossa_desktop::store", level_enum::debug},
      {"empty logs nothing", "", "kelvarossa_desktop::store", level_enum::off},
      {"one bad directive gives the default", "debug,store=loud", "kelvarossa_desktop::store", level_enum::info},
      {"a bare word is no level", "verbose", "kelvarossa_desktop::main", level_enum::info},
      {"not UTF-8 gives the default", "debug\xff", "other", level_enum::warn},
  };
  for (const auto& row : rows) {
    // A single bad part discards the whole value: "debug,store=loud" does not keep its valid
    // "debug" but gives the default, info for our own loggers.
    EXPECT_EQ(LogFilter::from_variable(row.value).level_for(row.logger), row.level) << row.proves;
  }
}

class LogFile : public ::testing::Test {
 protected:
  StartupOptions options_{.profile = "default", .data_dir = {}, .env_profile = {}, .background = false};
  store::testing::TempDir app_data_;
  // Built from app_data_, so it has to be declared after it; members are initialised in the order
  // of their declaration. The folder itself is not created here.
  fs::path folder_ = app_data_.path() / "com.kelvarossa.desktop" / "default";

  // Truncates, so a second call replaces the earlier log instead of adding to it.
  void write_log(std::uintmax_t size) {
    fs::create_directories(folder_);
    std::ofstream(folder_ / "lumbrio.log", std::ios::binary | std::ios::trunc) << std::string(size, 'x');
  }
};

TEST_F(LogFile, RotatesOnlyAboveTheLimit) {
  // The limit itself still counts as within bounds: 2,000,000 bytes stay in place, and one byte
  // more moves the file to lumbrio.old.log and starts an empty one.
  write_log(2'000'000);
  ASSERT_EQ(prepare_log_file(options_, app_data_.path()), folder_ / "lumbrio.log");
  EXPECT_EQ(fs::file_size(folder_ / "lumbrio.log"), 2'000'000u) << "exactly the limit is appended to";
  EXPECT_FALSE(fs::exists(folder_ / "lumbrio.old.log"));

  write_log(2'000'001);
  ASSERT_TRUE(prepare_log_file(options_, app_data_.path()));
  EXPECT_EQ(fs::file_size(folder_ / "lumbrio.old.log"), 2'000'001u);
  EXPECT_EQ(fs::file_size(folder_ / "lumbrio.log"), 0u);
  struct stat st {};
  ASSERT_EQ(::stat((folder_ / "lumbrio.log").c_str(), &st), 0);
  // The mask leaves the permission bits alone; 0600 lets only the owner read and write the log.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogFile, StandardErrorWithADataFolderOrWithoutRoamingFolder) {
  StartupOptions with_dir = options_;
  // A data folder that is set counts even when its path is empty; what matters is that the option
  // has a value.
  with_dir.data_dir = fs::path();
  EXPECT_FALSE(prepare_log_file(with_dir, app_data_.path()));
  EXPECT_FALSE(prepare_log_file(options_, std::nullopt));
  EXPECT_FALSE(fs::exists(folder_));
}

// install_logging rewires every logger made so far; the loggers of later tests
// in this process need their own sinks and levels back.
class LoggersKept {
 public:
  // Each registered logger is kept with a copy of its sinks and its level. The default logger is
  // held apart, as which logger is the default is a setting of its own.
  LoggersKept() : default_(spdlog::default_logger()) {
    spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& logger) {
      kept_.push_back({logger, logger->sinks(), logger->level()});
    });
  }
  // Sinks and levels go back into the same logger objects, so references handed out earlier stay
  // valid. Loggers first made after the constructor ran are not in the list and keep what they
  // have.
  ~LoggersKept() {
    for (auto& k : kept_) {
      k.logger->sinks() = k.sinks;
      k.logger->set_level(k.level);
    }
    spdlog::set_default_logger(default_);
  }
  // A copy would restore the same loggers a second time when it is destroyed.
  LoggersKept(const LoggersKept&) = delete;
  LoggersKept& operator=(const LoggersKept&) = delete;

 private:
  struct Kept {
    std::shared_ptr<spdlog::logger> logger;
    std::vector<spdlog::sink_ptr> sinks;
    spdlog::level::level_enum level;
  };
  std::shared_ptr<spdlog::logger> default_;
  std::vector<Kept> kept_;
};

TEST(StderrColours, OnlyANonEmptyNoColorTurnsThemOff) {
  // Builds a lookup that gives the same value for whatever name is asked, so the test never
  // touches the real environment.
  auto env = [](std::optional<std::string> value) {
    return [value](const char*) { return value; };
  };
  EXPECT_TRUE(stderr_colours(env(std::nullopt)));
  EXPECT_TRUE(stderr_colours(env("")));
  EXPECT_FALSE(stderr_colours(env("1")));
}

TEST_F(LogFile, ALineHoldsUtcMicrosecondsLevelAndTargetAndTheFilterApplies) {
  StartupOptions options = options_;
  options.profile = "lines";
  auto file = prepare_log_file(options, app_data_.path());
  ASSERT_TRUE(file);
  {
    // The end of this block gives the other loggers their sinks back before the file is read.
    const LoggersKept kept;
    // The directive drops both middle messages: the debug one lies below info, and logtest_other
    // only begins with the target's name without lying below it.
    install_logging(*LogFilter::parse("kelvarossa_desktop::logtest=info"), file, true);
    auto& logger = target_logger("logtest");
    logger.info("birinci");
    logger.debug("gizli değil ama süzülür");
    target_logger("logtest_other").warn("başka hedef");
    logger.warn("ikinci");
  }

  std::ifstream in(*file);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The raw literal runs over several lines, and its line breaks are part of the pattern. Levels
  // are padded to five characters, hence two blanks before INFO and WARN. Matching the whole text
  // also shows that the filtered messages are absent.
  const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  INFO kelvarossa_desktop::logtest: birinci
\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  WARN kelvarossa_desktop::logtest: ikinci
)");
  EXPECT_TRUE(std::regex_match(text, line)) << text;
}

}  // namespace
}  // namespace lumbrio::desktop
