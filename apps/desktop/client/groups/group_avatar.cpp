#include "apps/desktop/client/groups/group_avatar.h"

#include "apps/desktop/client/groups/commit_group_state.h"
#include "apps/desktop/client/groups/texts.h"
#include "apps/desktop/client/media/avatar_upload.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "proto/group_access.h"

#include <filesystem>
#include <system_error>

namespace lumbrio::client::groups {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

bool may_change_photo(const proto::GroupState& state, std::string_view own) {
  return !state.only_admins_edit || proto::is_admin(state.members, own);
}

// The group's photo file with the old one moved aside, and what the commit's
// outcome does to them.
class PhotoSwap {
 public:
  explicit PhotoSwap(fs::path file) : file_(std::move(file)), aside_(file_.string() + ".old") {}

  // Blocking.
  Result<void> put(std::span<const std::uint8_t> sealed) {
    std::error_code ec;
    fs::remove(aside_, ec);
    had_old_ = fs::exists(file_, ec);
    if (had_old_) {
      fs::rename(file_, aside_, ec);
      if (ec) return fail(ec.message());
    }
    auto written = media::replace_file(file_, sealed);
    if (!written) undo();
    return written;
  }
  // The new file stays; the old one goes.
  void keep() {
    std::error_code ignored;
    fs::remove(aside_, ignored);
  }
  // The old file back in its place (or none, as before).
  void undo() {
    std::error_code ignored;
    if (had_old_) fs::rename(aside_, file_, ignored);
    else fs::remove(file_, ignored);
  }

 private:
  fs::path file_;
  fs::path aside_;
  bool had_old_ = false;
};

// Whether the stored record names the photo with this digest: then a failure
// after the apply (the state stored, the send not queued) still needs the new file.
bool record_names_photo(Client& client, const std::string& conv, const std::string& sha256) {
  auto record = store::load_contact(*client.store, conv);
  return record && *record && (*record)->avatar && (*record)->avatar->r.sha256 == sha256;
}

// The state as it stands now, with the new photo.
asio::awaitable<Result<store::Contact>> reload_and_commit(Groups& groups, const std::string& conv,
                                                          const proto::FileRef& ref) {
  Client& client = groups.client();
  auto loaded = co_await net::run_blocking(client.blocking, [&] { return messaging::load_group_as_member(client, conv); });
  if (!loaded) co_return loaded.error();
  proto::GroupState next = *loaded;
  next.avatar = ref;
  std::optional<proto::GroupState> from = std::move(*loaded);
  co_return co_await commit_group_state(groups, std::move(from), std::move(next));
}

}  // namespace

asio::awaitable<Result<store::Contact>> update_group_avatar(Groups& groups, std::string conv,
                                                            std::vector<std::uint8_t> image) {
  Client& client = groups.client();
  auto state = co_await net::run_blocking(client.blocking, [&] { return messaging::load_group_as_member(client, conv); });
  if (!state) co_return state.error();
  const auto me = current_me(client);
  if (!may_change_photo(*state, me ? me->user_id : std::string())) co_return fail(texts::PHOTO_ONLY_ADMINS);

  auto sealed = co_await media::upload_avatar(client, image);
  if (!sealed) co_return sealed.error();

  auto held = co_await groups.group_lock.lock();
  PhotoSwap swap(media::avatar_file_path(*client.store, client.profile_dir, conv));
  auto put = co_await net::run_blocking(client.blocking, [&] { return swap.put(sealed->sealed); });
  if (!put) co_return put.error();
  auto committed = co_await reload_and_commit(groups, conv, sealed->ref);
  const std::string sha256 = sealed->ref.sha256;
  co_await net::run_blocking(client.blocking, [&] {
    if (committed || record_names_photo(client, conv, sha256)) swap.keep();
    else swap.undo();
  });
  co_return committed;
}

}  // namespace lumbrio::client::groups
