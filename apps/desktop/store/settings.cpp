// Settings writer and readers over the field table; the one extra rule is that
// the two float settings must stay finite, or the stored record could never
// be read back.
#include "apps/desktop/store/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::store {
namespace {

constexpr std::string_view MIC_GAIN = "micGain";
constexpr std::string_view OUT_VOLUME = "outVolume";

Error invalid_number(std::string_view key) { return Error(fmt::format("{} geçerli bir sayı değil", key)); }

// A number beyond the range of a 32-bit float (it would become infinite).
bool outside_f32(proto::json::ValueRef value) {
  return value.kind() == proto::json::Kind::Number && !proto::json::number_to_f32(value.text());
}

// The first key of the table of T given twice in one object; unknown keys
// are skipped however often they come.
template <class T>
std::optional<std::string> repeated_in(proto::json::ValueRef object) {
  if (object.kind() != proto::json::Kind::Object) return std::nullopt;
  const auto& doc = object.document();
  std::vector<std::string_view> keys;
  for (std::uint32_t k = object.index() + 1; k < doc.node(object.index()).end; k = doc.node(k + 1).end) {
    const std::string_view key = doc.text_of(doc.node(k));
    if (!proto::json::is_record_key<T>(key)) continue;
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return std::string(key);
    keys.push_back(key);
  }
  return std::nullopt;
}

// In the record, its privacy or one of the rules.
std::optional<std::string> repeated_key(proto::json::ValueRef record) {
  if (auto key = repeated_in<Settings>(record)) return key;
  const auto privacy = record.kind() == proto::json::Kind::Object ? record.get("privacy") : std::nullopt;
  if (!privacy) return std::nullopt;
  if (auto key = repeated_in<Privacy>(*privacy)) return key;
  if (privacy->kind() != proto::json::Kind::Object) return std::nullopt;
  for (const auto rule : proto::json::record_keys<Privacy>) {
    if (auto member = privacy->get(rule); member) {
      if (auto key = repeated_in<PrivacyRule>(*member)) return key;
    }
  }
  return std::nullopt;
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
  // Unlike other parsed arguments, a known key given twice is refused, as in a
  // stored record; unknown keys are skipped, repeated or not.
  if (auto key = repeated_key(value)) return Error(fmt::format("duplicate field `{}`", *key));
  return proto::json::from_json_value<Settings>(value);
}

}  // namespace lumbrio::store
