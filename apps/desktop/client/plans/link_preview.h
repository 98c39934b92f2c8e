// The link_preview command's work: a URL becomes a LinkPreview (title,
// description, site and a small JPEG) from the page's meta tags, with the
// title element as the title's fall-back. Uses nothing of an account.
#pragma once

#include "apps/desktop/client/plans/fetch.h"
#include "base/result.h"
#include "proto/text_extra.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace lumbrio::client::plans {

inline constexpr std::size_t PAGE_LIMIT_BYTES = 1'500'000;
inline constexpr std::size_t IMAGE_LIMIT_BYTES = 4'000'000;
inline constexpr std::size_t TITLE_MAX_CHARS = 200;
inline constexpr std::size_t DESC_MAX_CHARS = 300;
inline constexpr std::size_t SITE_MAX_CHARS = 80;
inline constexpr std::string_view PAGE_ACCEPT = "text/html,application/xhtml+xml";
inline constexpr std::string_view IMAGE_ACCEPT = "image/*";

std::string_view accept_language(bool english);

// The record from an examined page (page_text's result) fetched from
// `final_url`; the image, when the page names one, through `fetch_image`.
// Fails with "önizleme bulunamadı" without title, description and image.
Result<proto::LinkPreview> preview_from_page(
    std::string_view url, std::string_view html, const PreviewUrl& final_url,
    const std::function<std::optional<std::string>(const PreviewUrl&)>& fetch_image);

// Blocking: fetches the page and its image and builds the record.
Result<proto::LinkPreview> build_link_preview(const PreviewClient& client, std::string_view url, bool english);

// Every preview runs on this pool of its own, so a slow resolver or server
// never holds the threads every account's store work needs.
class LinkPreviews {
 public:
  explicit LinkPreviews(PreviewClient client = {}) : client_(std::move(client)) {}
  LinkPreviews(const LinkPreviews&) = delete;
  LinkPreviews& operator=(const LinkPreviews&) = delete;
  ~LinkPreviews() { pool_.join(); }

  // `english`: the interface language when the command starts.
  boost::asio::awaitable<Result<proto::LinkPreview>> link_preview(std::string url, bool english);

 private:
  const PreviewClient client_;
  boost::asio::thread_pool pool_{2};
};

}  // namespace lumbrio::client::plans
