// The state media keeps per account, beside the session's; owned by the
// account's object.
#pragma once

#include "apps/desktop/client/media/pending_uploads.h"
#include "apps/desktop/client/session/guarded.h"
#include "apps/desktop/client/session/keyed_hash.h"

namespace lumbrio::client::media {

struct MediaState {
  PendingUploads pending_uploads;
  // Keys of the downloads running now: an attachment's message id, or "s:"
  // and a story id. Held only to add or remove a key.
  Guarded<TextSet> downloads_in_progress;
};

}  // namespace lumbrio::client::media
