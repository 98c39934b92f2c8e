// The one writer of the "signal" member.
#include "proto/call_signal.h"

namespace lumbrio::proto {

void write_signal_field(json::Writer& w, const CallSignal& signal) {
  w.key("signal");
  json::write(w, signal);
}

}  // namespace lumbrio::proto
