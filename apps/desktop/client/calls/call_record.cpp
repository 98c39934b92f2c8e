/*
 * Converts call details from JSON and the call log to JSON, using the field tables declared beside
 * the structs.
 */
#include "apps/desktop/client/calls/call_record.h"

namespace lumbrio::client::calls {

Result<CallMeta> CallMeta::from_command_arg(const proto::json::RawJson& arg) {
  return proto::json::from_json<CallMeta>(arg.json);
}

std::string serialize_call_log(const std::vector<CallRecord>& log) { return proto::json::to_json(log); }

}  // namespace lumbrio::client::calls
