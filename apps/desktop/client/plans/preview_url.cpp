/*
 * Keeps a URL in a libcurl handle whose host has been brought to one ASCII form. parse and resolve
 * both load text into a handle and finish in canonical, which rewrites the host in that same
 * handle, so later reads and the request see the same one. clone copies a handle already treated
 * and skips that step. Failures come back as a Result carrying either libcurl's text or one of the
 * module's own.
 */
#include "apps/desktop/client/plans/preview_url.h"

#include "apps/desktop/client/plans/texts.h"

#include <curl/curl.h>
#include <unicode/uidna.h>

#include <charconv>
#include <vector>

namespace lumbrio::client::plans {

namespace {

// Schemes libcurl does not speak (lumbrio:, say) still parse, so that the
// scheme check, not the parser, refuses them.
constexpr unsigned PARSE_FLAGS = CURLU_NON_SUPPORT_SCHEME;

Error url_error(CURLUcode code) { return Error(curl_url_strerror(code)); }

// A part the URL lacks is an error to libcurl and becomes an absent value here. The returned
// string belongs to the caller, so it is copied and released with curl_free.
std::optional<std::string> get_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

// The WHATWG host processing: UTS #46 non-transitional, bidi and joiner
// checks on, hyphen and DNS length checks off. Immutable once made, so shared by threads.
const UIDNA* uts46() {
  // The static is initialised once even when threads arrive together. A failed opening leaves a
  // null pointer for good, and ascii_host then refuses each host it is given.
  static const UIDNA* idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    return uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                               UIDNA_NONTRANSITIONAL_TO_UNICODE,
                           &status);
  }();
  return idna;
}

constexpr std::uint32_t IGNORED_IDNA_ERRORS = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                                              UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_EMPTY_LABEL |
                                              UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

Result<std::string> ascii_host(std::string_view host) {
  const UIDNA* idna = uts46();
  if (idna == nullptr) return fail(BAD_HOST_NAME_TEXT);
  // A ten-byte host gets 104 bytes of room. A longer result makes ICU report an overflow, which
  // counts as failure below, so a host is refused rather than shortened.
  std::vector<char> out(host.size() * 4 + 64);
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t n = uidna_nameToASCII_UTF8(idna, host.data(), static_cast<int32_t>(host.size()), out.data(),
                                           static_cast<int32_t>(out.size()), &info, &status);
  // Processing problems are reported in info.errors, not in status, so both are tested; the masked
  // bits are the hyphen and length checks that are meant to be off.
  if (U_FAILURE(status) || (info.errors & ~IGNORED_IDNA_ERRORS) != 0 || n <= 0) return fail(BAD_HOST_NAME_TEXT);
  return std::string(out.data(), static_cast<std::size_t>(n));
}

}  // namespace

void PreviewUrl::Free::operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }

Result<PreviewUrl> PreviewUrl::canonical(CURLU* raw) {
  // Takes ownership before anything can fail, so each early return frees the handle.
  PreviewUrl url(raw);
  const auto host = get_part(raw, CURLUPART_HOST);
  // A bracketed IPv6 literal is no domain name and must not go through UTS #46.
  if (!host || host->starts_with('[')) return url;
  auto ascii = ascii_host(*host);
  if (!ascii) return ascii.error();
  if (*ascii == *host) return url;
  if (auto set = curl_url_set(raw, CURLUPART_HOST, ascii->c_str(), 0); set != CURLUE_OK) return url_error(set);
  // Parsed once more, so that a host UTS #46 turned into an IPv4 form (from
  // full-width digits, say) is written in dotted form too.
  const auto whole = get_part(raw, CURLUPART_URL);
  if (!whole) return fail(INVALID_LINK_TEXT);
  // The text is absolute, so it replaces the handle's content instead of being resolved against
  // it.
  if (auto set = curl_url_set(raw, CURLUPART_URL, whole->c_str(), PARSE_FLAGS); set != CURLUE_OK) return url_error(set);
  return url;
}

Result<PreviewUrl> PreviewUrl::parse(std::string_view text) {
  CURLU* raw = curl_url();
  if (raw == nullptr) return Error(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
  const std::string copy(text);
  // The copy supplies the terminating NUL that libcurl needs and a string_view does not promise.
  if (auto set = curl_url_set(raw, CURLUPART_URL, copy.c_str(), PARSE_FLAGS); set != CURLUE_OK) {
    // No PreviewUrl owns the handle yet, so it is freed by hand on this path.
    curl_url_cleanup(raw);
    return url_error(set);
  }
  return canonical(raw);
}

Result<PreviewUrl> PreviewUrl::clone() const {
  CURLU* raw = curl_url_dup(url_.get());
  if (raw == nullptr) return Error(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
  return PreviewUrl(raw);
}

Result<PreviewUrl> PreviewUrl::resolve(std::string_view reference) const {
  CURLU* raw = curl_url_dup(url_.get());
  if (raw == nullptr) return Error(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
  const std::string copy(reference);
  // Setting a URL on a handle that already holds one makes libcurl resolve it as a reference. This
  // happens on a duplicate, so the base stays unchanged even on failure.
  if (auto set = curl_url_set(raw, CURLUPART_URL, copy.c_str(), PARSE_FLAGS); set != CURLUE_OK) {
    curl_url_cleanup(raw);
    return url_error(set);
  }
  // The reference may name another host, so the result needs the same host treatment as a freshly
  // parsed URL.
  return canonical(raw);
}

std::string PreviewUrl::text() const { return get_part(url_.get(), CURLUPART_URL).value_or(std::string()); }

std::string PreviewUrl::scheme() const { return get_part(url_.get(), CURLUPART_SCHEME).value_or(std::string()); }

std::optional<std::string> PreviewUrl::host() const {
  auto host = get_part(url_.get(), CURLUPART_HOST);
  if (host && host->empty()) return std::nullopt;
  return host;
}

std::uint16_t PreviewUrl::port() const {
  // With this flag an https URL without a port gives "443"; a scheme without a known default gives
  // nothing, hence 0.
  const auto port = get_part(url_.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  std::uint16_t n = 0;
  if (!port || std::from_chars(port->data(), port->data() + port->size(), n).ec != std::errc()) return 0;
  return n;
}

}  // namespace lumbrio::client::plans
