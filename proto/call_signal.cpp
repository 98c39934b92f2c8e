// The one writer of the "signal" member.
#include "proto/call_signal.h"

namespace lumbrio::proto {

Result<CallSignal> call_signal::from_command_arg(std::string_view json) { return json::from_json<CallSignal>(json); }

void write_signal_field(json::Writer& w, const CallSignal& signal) {
  w.key("signal");
  json::write(w, signal);
}

}  // namespace lumbrio::proto
