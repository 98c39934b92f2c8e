// The process-wide update state: the status the front end sees (sent with
// "update" at every change), the in-call flag the front end keeps, and the
// permit that lets one check run at a time. The status lock is held only to
// change or copy the status, never across a request, a file or an event.
#pragma once

#include "apps/desktop/client/session/event_sink.h"
#include "apps/desktop/net/clock.h"
#include "apps/desktop/net/task_group.h"
#include "apps/desktop/update/desktop.h"
#include "base/result.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrio::update {

inline constexpr std::string_view UPDATE_EVENT = "update";

namespace phase {
inline constexpr std::string_view IDLE = "idle";
inline constexpr std::string_view CHECKING = "checking";
inline constexpr std::string_view LATEST = "latest";
inline constexpr std::string_view DOWNLOADING = "downloading";
inline constexpr std::string_view READY = "ready";
inline constexpr std::string_view FAILED = "error";
}  // namespace phase

inline constexpr std::size_t NOTES_MAX_CHARS = 2000;

struct UpdateStatus {
  std::string current;
  std::string phase = std::string(phase::IDLE);
  std::optional<std::string> version;  // the accepted offer's
  std::string notes;
  std::uint64_t size = 0;
  float progress = 0.0F;
  std::optional<std::string> error;  // of the last failed check
  // Never sent; both set when the phase becomes "ready".
  std::string sha256;
  std::optional<std::filesystem::path> installer;
};

// The status as the front end reads it (its keys in their order).
std::string status_json(const UpdateStatus& status);

// The folder downloads go to: "kelvarossa-guncelleme" in the user's private
// temporary folder, made when missing.
Result<std::filesystem::path> private_download_dir();

struct UpdateEnv {
  std::shared_ptr<client::EventSink> app_handle;
  std::shared_ptr<Desktop> desktop;
  boost::asio::any_io_executor runtime;
  boost::asio::thread_pool& blocking;
  std::string current;     // the running program's version
  std::string public_key;  // the release key as standard base64
  std::shared_ptr<net::Clock> clock = net::system_clock();
  std::shared_ptr<Launcher> launcher = system_launcher();
  std::function<Result<std::filesystem::path>()> download_dir = private_download_dir;
};

class UpdateState {
 public:
  explicit UpdateState(UpdateEnv env);
  UpdateState(const UpdateState&) = delete;
  UpdateState& operator=(const UpdateState&) = delete;

  const UpdateEnv& env() const noexcept { return env_; }

  UpdateStatus status() const;
  // Changes the status under the lock, then sends the new status.
  void change(const std::function<void(UpdateStatus&)>& edit);

  // True while the front end reports a call.
  std::atomic<bool> in_call{false};

  // One check at a time: false when another holds the permit.
  bool try_take_permit() noexcept { return !checking_.test_and_set(); }
  void give_permit() noexcept { checking_.clear(); }

  // The update task and the auto-install loop run in it; the program stops it
  // before its runtime, and both end at their next wait.
  net::TaskGroup& loops() noexcept { return loops_; }

 private:
  const UpdateEnv env_;
  net::TaskGroup loops_;
  std::atomic_flag checking_;
  mutable std::mutex mutex_;
  UpdateStatus status_;
};

// Sends "update" with the status to every page; a failure is ignored.
void emit_update_status(client::EventSink& app_handle, const UpdateStatus& status);

}  // namespace lumbrio::update
