// An absolute URL as link previews handle it: parsed by libcurl's URL API
// (which writes IPv4 hosts such as 127.1 or 2130706433 in dotted form), the
// host lower-cased and made ASCII by UTS #46. The same parsed handle is what
// the request is made with, so the host checked is the host contacted.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct Curl_URL CURLU;

namespace lumbrio::client::plans {

class PreviewUrl {
 public:
  // Any scheme; fails with the URL parser's text.
  static Result<PreviewUrl> parse(std::string_view text);
  Result<PreviewUrl> clone() const;
  // A URL reference (relative ones allowed) resolved against this URL.
  Result<PreviewUrl> resolve(std::string_view reference) const;

  std::string text() const;
  std::string scheme() const;
  // Absent for a URL without host (file:///x). IPv6 literals keep their brackets.
  std::optional<std::string> host() const;
  // The explicit port, else the scheme's default; 0 when it has none.
  std::uint16_t port() const;

  CURLU* handle() const noexcept { return url_.get(); }

 private:
  struct Free {
    void operator()(CURLU* url) const noexcept;
  };
  explicit PreviewUrl(CURLU* url) : url_(url) {}
  static Result<PreviewUrl> canonical(CURLU* url);
  std::unique_ptr<CURLU, Free> url_;
};

}  // namespace lumbrio::client::plans
