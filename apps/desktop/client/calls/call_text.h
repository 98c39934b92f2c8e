// Reading a call's summary text (written by the front end in Turkish) back
// into a call record, for logs rebuilt from the "call" messages.
#pragma once

#include "apps/desktop/client/calls/call_record.h"
#include "base/random.h"

#include <cstdint>
#include <string_view>

namespace lumbrio::client::calls {

// Outcome and direction from the text's first word, video from "görüntülü"
// anywhere, the length from "h:m:s" or "m:s" after the last "·" (null
// otherwise; a length past the 64-bit range saturates). Never fails.
CallRecord parse_call_text(std::string_view peer, std::string_view text, std::int64_t ts, bool from_me,
                           Random& random);

}  // namespace lumbrio::client::calls
