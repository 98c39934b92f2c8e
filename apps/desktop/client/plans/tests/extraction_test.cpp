// From a page to the preview record: meta tags and the title through the
// HTML parser, the texts' limits, the site, the image, and a whole preview
// against a real server.
#include "apps/desktop/client/plans/html_scan.h"
#include "apps/desktop/client/plans/link_preview.h"
#include "apps/desktop/client/plans/page_text.h"
#include "apps/desktop/client/plans/preview_image.h"
#include "apps/desktop/client/plans/private_address.h"

#include "apps/desktop/client/media/image.h"
#include "apps/desktop/client/media/tests/test_images.h"
#include "apps/desktop/store/base64.h"
#include "tests/http/http_server.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

namespace lumbrio::client::plans::extraction_test {
namespace {

namespace ip = boost::asio::ip;

struct Expect {
  std::optional<std::string> title;
  std::optional<std::string> desc;
  std::optional<std::string> site = "example.com";
};

// Takes a page through page_text and preview_from_page without any network: the image callback
// answers nullopt, so no picture is involved. page_url must parse, because the result is
// dereferenced even after a failed expectation.
Result<proto::LinkPreview> preview_of(const std::string& html, const std::string& page_url = "https://www.example.com/a") {
  auto final_url = PreviewUrl::parse(page_url);
  EXPECT_TRUE(final_url);
  return preview_from_page("u", page_text(html), *final_url, [](const PreviewUrl&) { return std::nullopt; });
}

TEST(Extraction, MetaTagsAndTitles) {
  struct Case {
    std::string what;
    std::string html;
    Expect expect;
  };
  // Fifty characters over the 200 that the row using it expects to remain.
  const std::string long_title(250, 't');
  const std::vector<Case> cases = {
      {"capitals and a decoded ampersand", R"(<META PROPERTY="og:title" content="A &amp; B">)", {"A & B", {}}},
      {"content before an unquoted name", "<meta content=x name=description>", {{}, "x"}},
      {"a name without content adds no pair",
       "<meta name=og:title><title>T</title>", {"T", {}}},
      {"an empty meta title hides the title element",
       R"(<meta property="og:title" content=""><meta name="description" content="d"><title>T</title>)",
       {{}, "d"}},
      {"the title element alone", "<title>  Bir \n  sayfa </title>", {"Bir sayfa", {}}},
      {"a quoted > does not end the tag", R"(<meta property="og:title" content="a>b">)", {"a>b", {}}},
      {"a long title is cut", "<title>" + long_title + "</title>", {std::string(200, 't'), {}}},
      {"a meta in a comment does not count",
       "<!-- <meta property=og:title content=C> --><title>T</title>", {"T", {}}},
      {"a meta in a script does not count",
       "<script>var s = '<meta property=og:title content=S>';</script><title>T</title>", {"T", {}}},
      {"a tag merely starting with meta does not count",
       "<metadata property=og:title content=M><title>T</title>", {"T", {}}},
      {"the first key of the list wins",
       R"(<meta name="twitter:title" content="tw"><meta property="og:title" content="og">)", {"og", {}}},
      {"description keys in order",
       R"(<meta name="description" content="plain"><meta name="twitter:description" content="tw">)", {{}, "tw"}},
      {"the site meta is kept even empty", R"(<meta property="og:site_name" content=""><title>T</title>)",
       {"T", {}, ""}},
      {"references of the parser",
       R"(<meta property="og:title" content="&#x41;&#65;&#X42; &hellip;">)", {"AAB \u2026", {}}},
      {"no-break spaces collapse", R"(<meta property="og:title" content="&nbsp; a &nbsp;&nbsp;b&nbsp;">)",
       {"a b", {}}},
      {"an unknown name stays", R"(<meta property="og:title" content="&bogus; &AMP;">)", {"&bogus; &AMP;", {}}},
      {"an encoded ampersand is decoded once", R"(<meta property="og:title" content="&amp;lt;">)", {"&lt;", {}}},
  };
  for (const auto& c : cases) {
    auto preview = preview_of(c.html);
    // A row without a preview ends the test, since the lines below dereference it. A wrong field
    // only marks its row, and the later rows still run.
    ASSERT_TRUE(preview) << c.what << ": " << preview.error().text();
    EXPECT_EQ(preview->title, c.expect.title) << c.what;
    EXPECT_EQ(preview->desc, c.expect.desc) << c.what;
    EXPECT_EQ(preview->site, c.expect.site) << c.what;
  }
}

// The six references have a sign, a surrogate, zero, no digits, a number past U+10FFFF and one too
// large for 32 bits. Each must stay as written without costing the text around it: "a&#0;b c"
// comes out whole.
TEST(Extraction, ReferencesTheParserDoesNotTakeStayAndKeepTheRest) {
  for (const std::string reference : {"&#+65;", "&#xD800;", "&#0;", "&#;", "&#x110000;", "&#99999999999;"}) {
    auto preview =
        preview_of(R"(<meta property="og:title" content="a)" + reference + R"(b c"><title>x)" + reference + "y</title>");
    ASSERT_TRUE(preview) << reference;
    EXPECT_EQ(preview->title, "a" + reference + "b c") << reference;
    // The meta title hides the title element on the page above, so the element gets a page of its
    // own here.
    auto titled = preview_of("<title>x" + reference + "y</title>");
    ASSERT_TRUE(titled) << reference;
    EXPECT_EQ(titled->title, "x" + reference + "y") << reference;
  }
  // The digits of "&#65x;" end at the x, so it gives "A" and leaves "x;" behind. "&amp;#+65;"
  // becomes "&#+65;" and is not decoded a second time.
  auto good = preview_of(R"(<meta property="og:title" content="&#65x; &#x42; &amp;#+65;">)");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->title, "Ax; B &#+65;") << "references it takes are decoded as before";
}

TEST(Extraction, NothingToShowFailsEvenWithASite) {
  // A title of white space counts as none, and a site name cannot carry a preview without a title
  // or a description.
  for (const std::string html : {"<p>merhaba</p>", "<title> </title>", R"(<meta property="og:site_name" content="S">)"}) {
    auto preview = preview_of(html);
    ASSERT_FALSE(preview) << html;
    EXPECT_EQ(preview.error().text(), "önizleme bulunamadı");
  }
}

TEST(Extraction, TheScanStopsAfterTwoHundredAndOnePairs) {
  std::string metas;
  // With these 200 pairs the description becomes number 201 and is still found, while the og:title
  // after it is not collected.
  for (int i = 0; i < 200; ++i) metas += "<meta name=k content=v>";
  const auto reached = scan_html(metas + "<meta name=description content=last><meta name=og:title content=late>");
  EXPECT_EQ(reached.metas.size(), 201u);
  EXPECT_EQ(find_meta_value(reached.metas, {"description"}), "last");
  EXPECT_EQ(find_meta_value(reached.metas, {"og:title"}), std::nullopt);
}

TEST(Extraction, SiteFromTheFinalHost) {
  struct Case {
    std::string url;
    std::optional<std::string> site;
  };
  for (const Case& c : std::vector<Case>{{"https://www.www.example.com/", "example.com"},
                                         {"https://blog.example.com/", "blog.example.com"},
                                         {"https://" + std::string(90, 'a') + ".com/", std::string(80, 'a')}}) {
    auto preview = preview_of("<title>T</title>", c.url);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->site, c.site) << c.url;
  }
}

TEST(PageText, InvalidBytesBecomeReplacementsAndTheCutKeepsCharacters) {
  // 0xFF cannot occur in UTF-8 and the final 0xC3 lacks its second byte, so each becomes U+FFFD,
  // the bytes EF BF BD. The literals are split before the "b" because it is a hex digit and would
  // be read as part of the escape.
  EXPECT_EQ(page_text("a\xff" "b\xc3"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  // The text has four bytes and the limit of three falls inside the two-byte "ç", so the whole
  // character is dropped.
  EXPECT_EQ(page_text("ab\xc3\xa7", 3), "ab");
  EXPECT_EQ(page_text(std::string(700'000, 'x')).size(), EXAMINED_BYTES);
  // The ideographic space, the no-break space and the line separator count as white space: runs
  // shrink to one space and the ends are trimmed.
  EXPECT_EQ(collapse_white_space("\u3000 a\t\u00a0b \u2028"), "a b");
}

// A noisy picture: its JPEGs are large.
std::vector<std::uint8_t> noisy_png(int side) {
  (void)media::decode_image({});  // starts libvips
  VipsImage* noise = nullptr;
  EXPECT_EQ(vips_gaussnoise(&noise, side, side, "sigma", 60.0, "mean", 128.0, nullptr), 0);
  // One noise band used three times gives a grey picture with three bands.
  VipsImage* copies[3] = {noise, noise, noise};
  VipsImage* joined = nullptr;
  EXPECT_EQ(vips_bandjoin(copies, &joined, 3, nullptr), 0);
  // The noise is made of floating-point values around 128; the cast brings them to 8 bits and
  // clips what falls outside 0 to 255.
  VipsImage* bytes = nullptr;
  EXPECT_EQ(vips_cast_uchar(joined, &bytes, nullptr), 0);
  void* buffer = nullptr;
  std::size_t size = 0;
  EXPECT_EQ(vips_pngsave_buffer(bytes, &buffer, &size, "compression", 1, nullptr), 0);
  // The bytes are copied before g_free releases the buffer that libvips allocated. The three
  // images are references owned here, and each needs its own unref.
  std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
  g_free(buffer);
  g_object_unref(bytes);
  g_object_unref(joined);
  g_object_unref(noise);
  return out;
}

// Measures the picture by decoding it, so the tests see the real pixels and not a size reported by
// the encoder. The text must hold a decodable image, as both results are dereferenced.
media::FittedSize decoded_size(const std::string& base64) {
  auto bytes = store::decode_base64(base64);
  EXPECT_TRUE(bytes);
  auto image = media::decode_image(bytes->span());
  EXPECT_TRUE(image);
  return {image->width(), image->height()};
}

TEST(PreviewImage, FitsTheBoxOrFallsBackToTheSmallerOne) {
  // A small picture is enlarged: 40 by 20 grows tenfold to 400 by 200 and keeps its shape.
  auto small = encode_preview_image(media::testing::png_image(40, 20));
  ASSERT_TRUE(small);
  EXPECT_EQ(decoded_size(*small), (media::FittedSize{400, 200}));

  // Noise compresses badly, so this picture does not fit the base64 limit at 400 pixels and comes
  // out at 260.
  auto noisy = encode_preview_image(noisy_png(400));
  ASSERT_TRUE(noisy);
  EXPECT_LE(noisy->size(), PREVIEW_IMAGE_MAX_BASE64);
  EXPECT_EQ(decoded_size(*noisy), (media::FittedSize{260, 260}));

  const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  EXPECT_FALSE(encode_preview_image(text));
}

// A whole preview: a page reached through a redirect to another host, its
// image named by a path, and an image on a private address.
TEST(LinkPreview, AgainstAServer) {
  // The servers share a port and differ only in address, so one port text serves every URL below.
  auto servers = testhttp::same_port_servers("127.0.0.2", "127.0.0.1");
  testhttp::HttpServer& public_server = *servers.first;
  testhttp::HttpServer& private_server = *servers.second;
  const std::string port = std::to_string(public_server.port());
  PreviewClient client;
  client.addresses.refused = [](const ip::address& a) { return a != ip::make_address("127.0.0.2") && is_private_address(a); };
  client.addresses.resolve = [](const std::string& host, std::uint16_t) -> Result<std::vector<ip::address>> {
    if (host == "first.test" || host == "www.second.test") return std::vector{ip::make_address("127.0.0.2")};
    return Error("isim çözülemedi");
  };
  public_server.route("/start", testhttp::redirect_to("http://www.second.test:" + port + "/page", 301));
  public_server.route("/page", testhttp::page(R"(<meta property="og:title" content="Başlık"><meta property="og:image" content="/img.png">)"));
  const auto png = media::testing::png_image(40, 20);
  public_server.route("/img.png", testhttp::page(std::string(png.begin(), png.end())));
  // The page itself is on the permitted host, but its image is on the refused address.
  public_server.route("/private", testhttp::page(R"(<meta name="description" content="d"><meta property="og:image" content="http://127.0.0.1:)" + port + R"(/img.png">)"));
  private_server.route("/img.png", testhttp::page("x"));

  // The spaces around the link must be trimmed. The preview keeps the link that was asked for,
  // while its site comes from the page reached after the redirect.
  auto preview = build_link_preview(client, "  http://first.test:" + port + "/start  ", true);
  ASSERT_TRUE(preview) << preview.error().text();
  EXPECT_EQ(preview->url, "http://first.test:" + port + "/start");
  EXPECT_EQ(preview->title, "Başlık");
  EXPECT_EQ(preview->site, "second.test");
  ASSERT_TRUE(preview->image);
  EXPECT_EQ(decoded_size(*preview->image), (media::FittedSize{400, 200}));
  const auto requests = public_server.requests();
  // The three requests are /start, /page and /img.png, in that order.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].headers.at("accept-language"), "en-US,en;q=0.9");
  EXPECT_EQ(requests[2].target, "/img.png");
  EXPECT_EQ(requests[2].headers.at("accept"), "image/*");
  // The page names its image by path alone, so this host proves that the path was joined to the
  // redirected URL and not to the first one.
  EXPECT_EQ(requests[2].headers.at("host"), "www.second.test:" + port);

  auto without_image = build_link_preview(client, "http://first.test:" + port + "/private", false);
  ASSERT_TRUE(without_image) << without_image.error().text();
  EXPECT_EQ(without_image->desc, "d");
  // A refused image costs only the picture; the description still makes a preview, and the private
  // server is not contacted.
  EXPECT_FALSE(without_image->image);
  EXPECT_EQ(private_server.request_count(), 0u);

  // Here the page's own address is refused, which fails the whole preview.
  auto refused = build_link_preview(client, "http://127.0.0.1:" + port + "/img.png", false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "bu adres için önizleme yapılmaz");
  auto not_a_url = build_link_preview(client, "bir metin", false);
  ASSERT_FALSE(not_a_url);
  EXPECT_EQ(not_a_url.error().text(), "geçersiz bağlantı");
}

}  // namespace
}  // namespace lumbrio::client::plans::extraction_test
