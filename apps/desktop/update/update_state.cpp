// The update status, its JSON form and its one road to the pages.
#include "apps/desktop/update/update_state.h"

#include "apps/desktop/store/app_dirs.h"
#include "apps/desktop/store/private_files.h"
#include "proto/json_codec.h"

#include <utility>

namespace lumbrio::proto::json {

// The JSON form holds just the members listed here, in this order. A member added to UpdateStatus
// reaches the pages only after it gets a line here.
template <>
struct Record<update::UpdateStatus> {
  static constexpr std::string_view name = "UpdateStatus";
  static constexpr auto fields = std::tuple{
      field("current", &update::UpdateStatus::current),
      field("phase", &update::UpdateStatus::phase),
      field("version", &update::UpdateStatus::version),
      field("notes", &update::UpdateStatus::notes),
      field("size", &update::UpdateStatus::size),
      field("progress", &update::UpdateStatus::progress),
      field("error", &update::UpdateStatus::error),
  };
};

}  // namespace lumbrio::proto::json

namespace lumbrio::update {

inline constexpr std::string_view DOWNLOAD_FOLDER = "kelvarossa-guncelleme";

std::string status_json(const UpdateStatus& status) { return proto::json::to_json(status); }

Result<std::filesystem::path> private_download_dir() {
  auto base = store::private_runtime_dir();
  if (!base) return base.error();
  const std::filesystem::path dir = *base / std::string(DOWNLOAD_FOLDER);
  // Runs at each call, so a folder removed while the program runs is made again for the next
  // download.
  if (auto made = store::create_private_dirs(dir); !made) return made.error();
  return dir;
}

// Members are built in the order they are declared, so env_ is ready when loops_ takes its
// runtime. Read env_ here, not the parameter, which has been moved from.
UpdateState::UpdateState(UpdateEnv env) : env_(std::move(env)), loops_(env_.runtime) { status_.current = env_.current; }

UpdateStatus UpdateState::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

// The edit runs with the mutex held, so it must not call status() or change() on the same state:
// the mutex isn't recursive.
void UpdateState::change(const std::function<void(UpdateStatus&)>& edit) {
  UpdateStatus now;
  {
    std::lock_guard lock(mutex_);
    edit(status_);
    now = status_;
  }
  // Sends the copy made under the lock, after the lock is released. Without an app_handle the
  // status changes silently.
  if (env_.app_handle) emit_update_status(*env_.app_handle, now);
}

void emit_update_status(client::EventSink& app_handle, const UpdateStatus& status) {
  app_handle.emit(UPDATE_EVENT, status_json(status));
}

}  // namespace lumbrio::update
