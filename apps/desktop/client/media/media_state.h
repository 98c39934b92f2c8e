// The state media keeps per account, beside the session's; owned by the
// account's object.
#pragma once

#include "apps/desktop/client/media/pending_uploads.h"

namespace lumbrio::client::media {

struct MediaState {
  PendingUploads pending_uploads;
};

}  // namespace lumbrio::client::media
