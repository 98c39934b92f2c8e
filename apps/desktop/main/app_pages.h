// What the lumbrio://app origin serves: only the exact paths of the embedded
// front end, each with a type chosen by its extension, and every page with
// the content security policy in a meta element (the scheme's replies carry
// no headers in this web engine).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumbrio::desktop {

inline constexpr std::string_view APP_SCHEME = "lumbrio";
inline constexpr std::string_view APP_HOST = "app";
inline constexpr std::string_view APP_ENTRY_URL = "lumbrio://app/index.html";

// No connect-src: the pages reach only their own origin; all server traffic
// goes through the back end.
inline constexpr std::string_view CONTENT_SECURITY_POLICY =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; "
    "img-src 'self' data: blob:; media-src 'self' blob:; style-src 'self' 'unsafe-inline'; "
    "object-src 'none'; base-uri 'none'";

// The MIME type for a path's extension; none for an extension the front end never has.
std::optional<std::string_view> content_type_for(std::string_view path);

// The page with the policy as the first element of its head (or first of all
// when it has no head element).
std::string with_content_policy(std::string_view html);

// Whether a frame may show this address: only the app origin itself.
bool is_app_url(std::string_view scheme, std::string_view host);

// What a page may ask the web engine for.
enum class PageFeature { microphone, camera, microphone_and_camera, screen, screen_with_audio, notifications, location, pointer_lock };

// A page's request for a feature: the asking origin, whether the page is the
// main window's (calls live there and nowhere else) and whether the view that
// asked still shows it.
struct FeatureRequest {
  PageFeature feature;
  std::string_view scheme;
  std::string_view host;
  bool main_window = false;
  bool view_present = false;
};

// Microphone, camera and a screen without its sound, to the app origin in the
// main window while its view is there; nothing to anyone else.
bool grants_feature(const FeatureRequest& request);

}  // namespace lumbrio::desktop
