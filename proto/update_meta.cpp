// The signed text of an offered update.
#include "proto/update_meta.h"

namespace lumbrio::proto {
namespace {
constexpr std::string_view UPDATE_SIGNATURE_LABEL = "kelvarossa-update-v1";
}

std::string update_signature_text(std::string_view version, std::string_view sha256, std::uint64_t size) {
  std::string out(UPDATE_SIGNATURE_LABEL);
  out.append(1, '\n').append(version).append(1, '\n').append(sha256).append(1, '\n');
  out += std::to_string(size);
  return out;
}

}  // namespace lumbrio::proto
