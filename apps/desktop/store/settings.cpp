// Settings writer and readers over the field table; the one extra rule is that
// the two float settings must stay finite, or the stored record could never
// be read back.
#include "apps/desktop/store/settings.h"

#include <fmt/format.h>

#include <cmath>

namespace lumbrio::store {
namespace {

constexpr std::string_view MIC_GAIN = "micGain";
constexpr std::string_view OUT_VOLUME = "outVolume";

Error invalid_number(std::string_view key) { return Error(fmt::format("{} geçerli bir sayı değil", key)); }

// A number beyond the range of a 32-bit float (it would become infinite).
bool outside_f32(proto::json::ValueRef value) {
  return value.kind() == proto::json::Kind::Number && !proto::json::number_to_f32(value.text());
}

}  // namespace

Result<std::string> Settings::serialize() const {
  if (!std::isfinite(mic_gain)) return invalid_number(MIC_GAIN);
  if (!std::isfinite(out_volume)) return invalid_number(OUT_VOLUME);
  auto writer = proto::json::Writer::secret(1024);
  proto::json::write(writer, *this);
  return std::move(writer).take();
}

Result<Settings> Settings::deserialize(std::string_view text) { return proto::json::from_json<Settings>(text); }

Result<Settings> Settings::deserialize_value(proto::json::ValueRef value) {
  if (value.kind() == proto::json::Kind::Object) {
    for (const auto key : {MIC_GAIN, OUT_VOLUME}) {
      if (auto member = value.get(key); member && outside_f32(*member)) return invalid_number(key);
    }
  }
  return proto::json::from_json_value<Settings>(value);
}

}  // namespace lumbrio::store
