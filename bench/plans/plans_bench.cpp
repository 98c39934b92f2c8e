// Preview extraction over a 600,000-byte page (meta tags, a title and deeply
// nested <div>s) against a bare libxml2 SAX pass over the same bytes that
// does nothing with what it reads.
#include "apps/desktop/client/plans/html_scan.h"
#include "apps/desktop/client/plans/link_preview.h"
#include "apps/desktop/client/plans/page_text.h"

#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <string>

namespace lumbrio::client::plans {
namespace {

// Built on the first call and kept for the whole process, so both benchmarks read the very same
// bytes and the returned reference stays valid.
const std::string& page() {
  static const std::string html = [] {
    std::string s = "<html><head><title>Bir sayfa</title>";
    for (int i = 0; i < 50; ++i) s += "<meta name=\"k" + std::to_string(i) + "\" content=\"değer &amp; daha\">";
    s += "<meta property=\"og:title\" content=\"Başlık\"></head><body>";
    while (s.size() < EXAMINED_BYTES - 16) s += "<div>a";
    // The filler is 6 bytes long, so the loop can pass its limit by up to 5 bytes. The cut brings
    // the page to the exact size, even if it splits a tag.
    s.resize(EXAMINED_BYTES - 16);
    return s;
  }();
  return html;
}

void BM_Extraction(benchmark::State& state) {
  auto url = PreviewUrl::parse("https://example.com/");
  for (auto _ : state) {
    // The callback answers nullopt for every URL it is given, so no other resource adds to the
    // time.
    auto preview = preview_from_page("https://example.com/", page_text(page()), *url,
                                     [](const PreviewUrl&) { return std::nullopt; });
    benchmark::DoNotOptimize(preview);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page().size()));
}

void BM_BareSaxPass(benchmark::State& state) {
  xmlInitParser();
  for (auto _ : state) {
    // Zeroed, so every callback is null: libxml2 walks the markup and reports none of it.
    htmlSAXHandler sax{};
    htmlParserCtxtPtr ctxt = htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    htmlCtxtUseOptions(ctxt, HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_IGNORE_ENC);
    // The final 1 marks the end of input: the whole page goes in as one chunk.
    htmlParseChunk(ctxt, page().data(), static_cast<int>(page().size()), 1);
    htmlFreeParserCtxt(ctxt);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page().size()));
}

BENCHMARK(BM_Extraction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSaxPass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumbrio::client::plans
