// Types, policy and origin of the front-end pages.
#include "apps/desktop/main/app_pages.h"

#include "base/text.h"

#include <array>
#include <cctype>
#include <utility>

namespace lumbrio::desktop {

// Decides how front-end pages are served and what they may do. A path's type comes from the
// extension of its last part, and a page gets its security policy written into its HTML. Feature
// requests are judged by origin as well as by window and view, with is_app_url as the shared test
// of the origin. Whatever is not listed is refused or gets no type.
std::optional<std::string_view> content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> types = {{
      {"html", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"wasm", "application/wasm"},
      {"mp3", "audio/mpeg"},
      {"ogg", "audio/ogg"},
      // The background blur's graph, model and packed assets.
      {"binarypb", "application/octet-stream"},
      {"tflite", "application/octet-stream"},
      {"data", "application/octet-stream"},
  }};
  const auto slash = path.rfind('/');
  // Folders are cut off first so that their dots do not count: "v1.2/readme" has no extension and
  // gives no type.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string ext = ascii_lower(name.substr(dot + 1));
  for (const auto& [e, type] : types) {
    if (e == ext) return type;
  }
  return std::nullopt;
}

// The policy goes in front of the head's other content because a policy in a meta element does not
// govern what precedes it.
std::string with_content_policy(std::string_view html) {
  const std::string meta =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(CONTENT_SECURITY_POLICY) + "\">";
  // Used only for searching; the offsets found in it are applied to the original text, whose case
  // is kept.
  const std::string folded = ascii_lower(html);
  std::size_t at = 0;
  for (std::size_t from = 0; (from = folded.find("<head", from)) != std::string::npos; ++from) {
    const char next = from + 5 < folded.size() ? folded[from + 5] : '\0';
    // Passes over longer names such as "<header>". In "<html><head><title>" the match is at 6, the
    // closing bracket at 11, and the policy goes in at 12.
    if (next != '>' && !std::isspace(static_cast<unsigned char>(next))) continue;
    const auto close = folded.find('>', from);
    if (close != std::string::npos) at = close + 1;
    break;
  }
  std::string out(html);
  out.insert(at, meta);
  return out;
}

bool is_app_url(std::string_view scheme, std::string_view host) {
  return ascii_lower(scheme) == APP_SCHEME && ascii_lower(host) == APP_HOST;
}

bool grants_feature(const FeatureRequest& request) {
  switch (request.feature) {
    case PageFeature::microphone:
    case PageFeature::camera:
    case PageFeature::microphone_and_camera:
    case PageFeature::screen:
      return request.main_window && request.view_present && is_app_url(request.scheme, request.host);
    // Listed by name instead of under a default, so a compiler can warn when a new feature is left
    // undecided.
    case PageFeature::screen_with_audio:
    case PageFeature::notifications:
    case PageFeature::location:
    case PageFeature::pointer_lock:
      return false;
  }
  return false;
}

}  // namespace lumbrio::desktop
