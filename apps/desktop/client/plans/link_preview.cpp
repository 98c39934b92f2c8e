/*
 * Makes a link's preview card: the link is checked, its page downloaded and scanned, the fields
 * chosen and cut to length. build_link_preview does the network work and passes the image download
 * to preview_from_page as a callback, so the choice of fields itself touches no network. A failed
 * page download ends the preview with that error, while a failed image only leaves the card
 * without one. LinkPreviews moves the whole blocking job onto its own pool.
 */
#include "apps/desktop/client/plans/link_preview.h"

#include "apps/desktop/client/plans/html_scan.h"
#include "apps/desktop/client/plans/page_text.h"
#include "apps/desktop/client/plans/preview_image.h"
#include "apps/desktop/client/plans/texts.h"
#include "apps/desktop/client/plans/web_link.h"
#include "apps/desktop/net/blocking.h"
#include "base/text.h"

namespace lumbrio::client::plans {

namespace {

std::string cut(const std::string& text, std::size_t max_chars) { return std::string(cut_chars(text, max_chars)); }

// Turns an empty value into an absent one, so that the test for a card with nothing to show counts
// it as missing.
std::optional<std::string> non_empty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

// The host without every leading "www.".
std::optional<std::string> site_of(const PreviewUrl& url) {
  auto host = url.host();
  if (!host) return std::nullopt;
  std::string_view h = *host;
  while (h.starts_with("www.")) h.remove_prefix(4);
  return std::string(h);
}

}  // namespace

std::string_view accept_language(bool english) { return english ? "en-US,en;q=0.9" : "tr-TR,tr;q=0.9,en;q=0.6"; }

Result<proto::LinkPreview> preview_from_page(
    std::string_view url, std::string_view html, const PreviewUrl& final_url,
    const std::function<std::optional<std::string>(const PreviewUrl&)>& fetch_image) {
  const PageScan page = scan_html(html);
  proto::LinkPreview preview;
  preview.url = std::string(url);
  // A meta title that is present but empty still takes this branch, so the title stays unset and
  // the title element is not consulted.
  if (auto title = find_meta_value(page.metas, {"og:title", "twitter:title"})) {
    preview.title = non_empty(std::move(title));
  } else if (page.title) {
    preview.title = non_empty(collapse_white_space(*page.title));
  }
  preview.desc = non_empty(find_meta_value(page.metas, {"og:description", "twitter:description", "description"}));
  preview.site = find_meta_value(page.metas, {"og:site_name"});
  // Only a missing site name falls back to the host, which is that of the page finally reached
  // after redirects; an empty name stays empty.
  if (!preview.site) preview.site = site_of(final_url);
  if (auto image = find_meta_value(page.metas, {"og:image", "og:image:url", "twitter:image", "twitter:image:src"})) {
    // Image references may be relative: "a.png" on a page with path "/x/y" becomes "/x/a.png". One
    // that does not resolve leaves the image unset without failing the preview.
    if (auto target = final_url.resolve(*image)) preview.image = fetch_image(*target);
  }
  // A site name alone makes no card, since the host would nearly always supply one.
  if (!preview.title && !preview.desc && !preview.image) return fail(NO_PREVIEW_TEXT);
  if (preview.title) preview.title = cut(*preview.title, TITLE_MAX_CHARS);
  if (preview.desc) preview.desc = cut(*preview.desc, DESC_MAX_CHARS);
  if (preview.site) preview.site = cut(*preview.site, SITE_MAX_CHARS);
  return preview;
}

Result<proto::LinkPreview> build_link_preview(const PreviewClient& client, std::string_view url, bool english) {
  const std::string_view trimmed = trim(url);
  // Only what a row shows as one link, so a card never names another address.
  if (!is_whole_web_link(trimmed)) return fail(INVALID_LINK_TEXT);
  auto parsed = PreviewUrl::parse(trimmed);
  if (!parsed) return fail(INVALID_LINK_TEXT);
  const std::string_view language = accept_language(english);
  auto page = fetch_preview_url(client, *parsed, PAGE_ACCEPT, language, PAGE_LIMIT_BYTES);
  if (!page) return page.error();
  // Up to 1,500,000 bytes may be downloaded, but only the first 600,000 bytes of repaired text are
  // scanned.
  const std::string html = page_text(page->body);
  // The card keeps the trimmed link as given, while page->url, the address after redirects, serves
  // as base for the image and the site. The callback's references stay valid because it is called
  // only before preview_from_page returns.
  return preview_from_page(trimmed, html, page->url, [&](const PreviewUrl& target) -> std::optional<std::string> {
    auto image = fetch_preview_url(client, target, IMAGE_ACCEPT, language, IMAGE_LIMIT_BYTES);
    if (!image) return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image->body.data());
    return encode_preview_image({bytes, image->body.size()});
  });
}

boost::asio::awaitable<Result<proto::LinkPreview>> LinkPreviews::link_preview(std::string url, bool english) {
  // The url parameter is taken by value so that it lives in the coroutine frame, which the lambda
  // refers to from the pool's thread.
  co_return co_await net::run_blocking(pool_, [&] { return build_link_preview(client_, url, english); });
}

}  // namespace lumbrio::client::plans
