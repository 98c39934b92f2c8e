/*
 * Fetches a page or image for a link preview over HTTP or HTTPS and follows redirects itself. For
 * each hop the host is turned into addresses, these are checked against the client's rule, and one
 * curl request is made that may connect to just those addresses. The callbacks share a Transfer
 * with that request, which collects the body up to a limit and records a deliberate stop. A
 * redirect starts the next round with the new URL; a 2xx answer ends the loop.
 */
#include "apps/desktop/client/plans/fetch.h"

#include "apps/desktop/client/plans/private_address.h"
#include "apps/desktop/client/plans/texts.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace lumbrio::client::plans {

namespace ip = boost::asio::ip;

namespace {

// curl's global setup must run once before the first handle is made; the flag makes concurrent
// first requests wait for it.
void curl_ready() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Gives nothing for families other than IPv4 and IPv6; callers skip or refuse those.
std::optional<ip::address> socket_address(const sockaddr* sa) {
  if (sa->sa_family == AF_INET)
    return ip::address_v4(ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr));
  if (sa->sa_family == AF_INET6) {
    ip::address_v6::bytes_type bytes;
    std::memcpy(bytes.data(), reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr.s6_addr, bytes.size());
    return ip::address_v6(bytes);
  }
  return std::nullopt;
}

Result<std::vector<ip::address>> system_resolve(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type getaddrinfo may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  // With EAI_SYSTEM the real reason is in errno; the other codes have texts of their own.
  if (rc != 0) return Error(rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc));
  std::vector<ip::address> out;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next)
    if (auto address = socket_address(a->ai_addr)) out.push_back(*address);
  freeaddrinfo(found);
  return out;
}

// Everything one request needs while curl runs it.
struct Transfer {
  // Lets write_body ask for the status while the transfer is running.
  CURL* easy = nullptr;
  std::vector<ip::address> allowed;
  std::size_t limit = 0;
  std::string body;
  bool stopped = false;  // ended on purpose: the limit, or an answer dropped unread
};

// The backstop behind the pinned resolution: no socket to any other address.
curl_socket_t open_socket(void* data, curlsocktype, curl_sockaddr* address) {
  const auto* transfer = static_cast<const Transfer*>(data);
  const auto target = socket_address(&address->addr);
  // Returning a bad socket makes curl give up on this address.
  if (!target) return CURL_SOCKET_BAD;
  const bool accepted = std::any_of(transfer->allowed.begin(), transfer->allowed.end(), [&](const ip::address& a) {
    // IPv6 addresses are compared by their bytes alone, because the library's own comparison also
    // looks at the scope id, which socket_address does not carry over.
    return a.is_v6() && target->is_v6() ? a.to_v6().to_bytes() == target->to_v6().to_bytes() : a == *target;
  });
  if (!accepted) return CURL_SOCKET_BAD;
  return socket(address->family, address->socktype, address->protocol);
}

// Returning less than was offered makes curl end the transfer with a write error; `stopped` tells
// request() that this was intended. The body of an answer outside 2xx is dropped this way at its
// first chunk.
std::size_t write_body(char* data, std::size_t, std::size_t size, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  long status = 0;
  curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    transfer->stopped = true;
    return 0;
  }
  // The body never grows past the limit, so this cannot wrap. With a limit of 10 and 8 bytes held,
  // a chunk of 5 adds 2 and stops the transfer.
  const std::size_t room = transfer->limit - transfer->body.size();
  if (size <= room) {
    transfer->body.append(data, size);
    return size;
  }
  transfer->body.append(data, room);
  transfer->stopped = true;
  return 0;
}

struct EasyFree {
  void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
struct ListFree {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using ListPtr = std::unique_ptr<curl_slist, ListFree>;

// curl copies each line as it is appended, so the temporary strings may go; the list itself must
// outlive the request.
ListPtr make_list(std::initializer_list<std::string> lines) {
  curl_slist* list = nullptr;
  for (const auto& line : lines) list = curl_slist_append(list, line.c_str());
  return ListPtr(list);
}

// Builds curl's host:port:addresses form. IPv6 addresses are put in brackets because of their own
// colons.
std::string pinned_entry(const std::string& host, std::uint16_t port, const std::vector<ip::address>& addresses) {
  std::string entry = fmt::format("{}:{}:", host, port);
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) entry += ',';
    entry += addresses[i].is_v6() ? fmt::format("[{}]", addresses[i].to_string()) : addresses[i].to_string();
  }
  return entry;
}

bool visible_ascii(std::string_view value) {
  // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above 0x7E.
  return std::all_of(value.begin(), value.end(), [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

struct Answer {
  long status = 0;
  std::optional<std::string> location;  // absent, or not visible ASCII: none
  std::string body;
};

// One GET, with a fresh handle: nothing of it outlives the request.
Result<Answer> request(const PreviewClient& client, const PreviewUrl& url, const std::string& host,
                       std::uint16_t port, std::vector<ip::address> addresses, std::string_view accept,
                       std::string_view accept_language, std::size_t limit) {
  curl_ready();
  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy) return Error(curl_easy_strerror(CURLE_FAILED_INIT));
  Transfer transfer;
  transfer.easy = easy.get();
  transfer.allowed = std::move(addresses);
  transfer.limit = limit;
  char error_text[CURL_ERROR_SIZE] = {};
  const ListPtr headers = make_list({fmt::format("Accept: {}", accept), fmt::format("Accept-Language: {}", accept_language)});
  const ListPtr pinned = make_list({pinned_entry(host, port, transfer.allowed)});

  CURL* h = easy.get();
  // curl works on the same parsed URL whose host was checked, so a second parse cannot read it
  // differently.
  curl_easy_setopt(h, CURLOPT_CURLU, url.handle());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are left to fetch_preview_url, because each new host has to pass the address check
  // first.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // A proxy would resolve and connect past the address check.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  // curl uses the checked addresses instead of a lookup of its own, which might give others.
  curl_easy_setopt(h, CURLOPT_RESOLVE, pinned.get());
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_socket);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &transfer);
  // curl copies string options, so a temporary is enough here, unlike for the header and resolve
  // lists.
  curl_easy_setopt(h, CURLOPT_USERAGENT, std::string(USER_AGENT).c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  // Applies to a single request; a chain of redirects can take this long for each hop.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(client.timeout.count()));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode rc = curl_easy_perform(h);
  // A write error caused by write_body is a normal end: the answer so far is used, with its body
  // cut at the limit or empty.
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && transfer.stopped))
    return Error(error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(rc)));

  Answer answer;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_header* location = nullptr;
  if (curl_easy_header(h, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK) {
    // Copied out because curl owns the header's memory.
    if (visible_ascii(location->value)) answer.location = std::string(location->value);
  }
  answer.body = std::move(transfer.body);
  return answer;
}

}  // namespace

AddressRule AddressRule::system() {
  return {.resolve = system_resolve, .refused = [](const ip::address& a) { return is_private_address(a); }};
}

Result<Fetched> fetch_preview_url(const PreviewClient& client, const PreviewUrl& url, std::string_view accept,
                                  std::string_view accept_language, std::size_t limit) {
  // Works on a copy, since the current URL changes with each redirect and the caller's must not.
  auto first = url.clone();
  if (!first) return first.error();
  std::optional<PreviewUrl> current(std::move(*first));
  for (std::size_t attempt = 1;; ++attempt) {
    const std::string scheme = current->scheme();
    const auto host = current->host();
    if ((scheme != "http" && scheme != "https") || !host) return fail(INVALID_LINK_TEXT);
    const std::uint16_t port = current->port();

    std::vector<ip::address> addresses;
    boost::system::error_code not_v4;
    // An IPv4 literal needs no lookup but goes through the same refusal check below.
    const auto literal = ip::make_address_v4(*host, not_v4);
    if (!not_v4) {
      addresses.emplace_back(literal);
    } else {
      auto resolved = client.addresses.resolve(*host, port);
      if (!resolved) return resolved.error();
      addresses = std::move(*resolved);
    }
    // One refused address is enough to refuse the host, even if its others would pass.
    if (addresses.empty() || std::any_of(addresses.begin(), addresses.end(), client.addresses.refused))
      return fail(ADDRESS_REFUSED_TEXT);

    auto answer = request(client, *current, *host, port, std::move(addresses), accept, accept_language, limit);
    if (!answer) return answer.error();
    if (answer->status >= 300 && answer->status <= 399) {
      // The limit counts requests, not redirects: if it were 3, two redirects would be followed
      // and a third would fail.
      if (attempt == MAX_REQUESTS) return fail(TOO_MANY_REDIRECTS_TEXT);
      if (!answer->location) return fail(BAD_REDIRECT_TEXT);
      // A relative location is resolved against the current URL, so this must come before that URL
      // is replaced.
      auto next = current->resolve(*answer->location);
      if (!next) return next.error();
      current.emplace(std::move(*next));
      continue;
    }
    // The URL handed back is that of the last hop, which may differ from the one asked for.
    if (answer->status >= 200 && answer->status <= 299) return Fetched{std::move(*current), std::move(answer->body)};
    return Error(fmt::format(fmt::runtime(PAGE_FAILED_TEXT), answer->status));
  }
}

}  // namespace lumbrio::client::plans
