// The address rule of the page's one link finder (web/src/text/web_address.js),
// for the preview request: a preview is only ever made for a text that is
// one whole link as a message row shows it.
#pragma once

#include <string_view>

namespace lumbrio::client::plans {

// "http://" or "https://" in any letter case and at least one character
// after it, none of them white space, "<", ">", a double quote, a
// bidirectional embedding, override or isolate, or U+FEFF; the last one no
// trailing punctuation (".", ",", ":", ";", "'", '"', ")", "]", "!", "?").
bool is_whole_web_link(std::string_view text);

}  // namespace lumbrio::client::plans
