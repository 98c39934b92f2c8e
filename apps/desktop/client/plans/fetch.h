// One guarded download for link previews: http and https only, every
// address a host resolves to checked before anything is sent, the
// connection pinned to the checked addresses, redirects followed by hand so
// each hop is checked again, the body cut at a limit. Blocking: it runs on
// the previews' own pool.
#pragma once

#include "apps/desktop/client/plans/preview_url.h"
#include "base/result.h"

#include <boost/asio/ip/address.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::client::plans {

inline constexpr std::string_view USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0 Safari/537.36";
inline constexpr std::size_t MAX_REQUESTS = 5;

// Which addresses a host name stands for, and which of them are refused.
// The system resolver and is_private_address outside of tests.
struct AddressRule {
  // Fails with the resolver's own text.
  using Resolve = std::function<Result<std::vector<boost::asio::ip::address>>(const std::string& host,
                                                                                std::uint16_t port)>;
  using Refused = std::function<bool(const boost::asio::ip::address&)>;
  Resolve resolve;
  Refused refused;

  static AddressRule system();
};

// The preview HTTP client's settings; one per preview.
struct PreviewClient {
  AddressRule addresses = AddressRule::system();
  // From the start of a request to its last body byte, everything included.
  std::chrono::milliseconds timeout{8000};
};

struct Fetched {
  PreviewUrl url;     // of the request answered with 2xx
  std::string body;   // at most the limit
};

// At most MAX_REQUESTS requests; a body longer than `limit` is cut there,
// which is no error.
Result<Fetched> fetch_preview_url(const PreviewClient& client, const PreviewUrl& url, std::string_view accept,
                                  std::string_view accept_language, std::size_t limit);

}  // namespace lumbrio::client::plans
