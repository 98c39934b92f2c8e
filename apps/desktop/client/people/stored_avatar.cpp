/*
 * Opens a stored photo in two steps: the reference comes from the own avatar entry or the
 * contact's record, then the sealed file is read and decrypted with that reference. The same `id`
 * picks both the reference and the file path, so the two belong together.
 */
#include "apps/desktop/client/people/stored_avatar.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/people/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/private_files.h"

#include <string>

namespace lumbrio::client::people {
namespace {

// The reference of the photo kept here; none when there is no such photo.
Result<std::optional<proto::FileRef>> stored_ref(Client& client, std::optional<std::string_view> id) {
  if (!id) {
    auto own = store::kv_get_avatar(*client.store);
    if (!own) return own.error();
    // The entry can be absent or hold no photo; both mean none.
    if (!*own || !**own) return std::nullopt;
    return std::optional((***own).r);
  }
  auto record = store::load_contact(*client.store, std::string(*id));
  if (!record) return record.error();
  // A photo the record names but whose file is not yet here counts as none, so the file is not
  // looked for.
  if (!*record || !(*record)->avatar || !(*record)->avatar->local) return std::nullopt;
  return std::optional((*record)->avatar->r);
}

}  // namespace

Result<SecretBytes> read_avatar(Client& client, std::optional<std::string_view> id) {
  auto ref = stored_ref(client, id);
  if (!ref) return ref.error();
  if (!*ref) return fail(texts::NO_PHOTO);
  auto sealed = store::read_secret_file(media::avatar_file_path(*client.store, client.profile_dir, id));
  if (!sealed) return sealed.error();
  return media::decrypt_file(**ref, sealed->span());
}

}  // namespace lumbrio::client::people
