// The state media keeps per account, beside the session's; owned by the
// account's object.
#pragma once

#include "apps/desktop/client/media/pending_uploads.h"
#include "apps/desktop/client/session/guarded.h"
#include "apps/desktop/client/session/keyed_hash.h"

#include <string>

namespace lumbrio::client::media {

struct MediaState {
  PendingUploads pending_uploads;
  // Keys of the downloads running now: an attachment's message id, or "s:"
  // and a story id. Held only to add or remove a key.
  Guarded<TextSet> downloads_in_progress;
};

// A download's key in the running set while it lives: owned() is false when
// another download of the same key runs already (then nothing was added).
class RunningDownload {
 public:
  RunningDownload(MediaState& media, std::string key) : media_(media), key_(std::move(key)) {
    owned_ = media_.downloads_in_progress.with([&](TextSet& running) { return running.insert(key_).second; });
  }
  RunningDownload(const RunningDownload&) = delete;
  RunningDownload& operator=(const RunningDownload&) = delete;
  ~RunningDownload() {
    if (owned_) media_.downloads_in_progress.with([&](TextSet& running) { running.erase(key_); });
  }
  bool owned() const noexcept { return owned_; }

 private:
  MediaState& media_;
  std::string key_;
  bool owned_ = false;
};

}  // namespace lumbrio::client::media
