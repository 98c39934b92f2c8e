// set_conn_status.
#include "apps/desktop/client/session/conn_status.h"

#include "apps/desktop/client/session/client.h"
#include "proto/json_writer.h"

#include <string>

namespace lumbrio::client {

void set_conn_status(Client& client, std::string_view status) {
  client.conn_status.with([&](std::string& s) { s = status; });
  if (client.active.load()) {
    proto::json::Writer w;
    w.string(status);
    const std::string payload = std::move(w).take();
    client.app_handle->emit("conn", payload);
  } else {
    client.app_handle->emit("accounts", std::nullopt);
  }
}

}  // namespace lumbrio::client
