/*
 * Writes a call event as one JSON object, key by key, leaving the signal to the shared proto
 * writer and adding the receive time only when the caller passes one.
 */
#include "apps/desktop/client/calls/call_event.h"

#include "proto/json_writer.h"

namespace lumbrio::client::calls {

std::string call_event_json(const CallEvent& event, std::optional<std::int64_t> received_at) {
  proto::json::Writer w(256);
  w.begin_object();
  w.key("from");
  w.string(event.from);
  w.key("device");
  w.string(event.device);
  w.key("callId");
  w.string(event.call_id);
  proto::write_signal_field(w, event.signal);
  w.key("fromMe");
  w.boolean(event.from_me);
  if (received_at) {
    w.key("receivedAt");
    w.i64(*received_at);
  }
  w.end_object();
  return std::move(w).take();
}

}  // namespace lumbrio::client::calls
