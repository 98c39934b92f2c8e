// set_conn_status.
#include "apps/desktop/client/session/conn_status.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/events.h"
#include "proto/json_writer.h"

#include <string>

namespace lumbrio::client {

void set_conn_status(Client& client, std::string_view status) {
  // The guard is released before the event goes out, so a sink that reads the status back does not
  // meet a held lock.
  client.conn_status.with([&](std::string& s) { s = status; });
  proto::json::Writer w;
  // The payload is a JSON string, so online is sent with its quotation marks.
  w.string(status);
  const std::string payload = std::move(w).take();
  emit_account_event(client, events::CONN, payload);
}

}  // namespace lumbrio::client
