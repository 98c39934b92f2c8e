// Picked files are read on the blocking pool under their command's limit;
// decrypted attachments live in buffers that zero themselves, and the only
// plain copies left behind are the one the user saved and the one an opened
// program reads from the private folder of opened files.
#include "apps/desktop/main/bridge/file_commands.h"

#include "apps/desktop/client/media/attachments/attachments.h"
#include "apps/desktop/client/media/attachments/plain_copy.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/media/texts.h"
#include "apps/desktop/client/messaging/message_view.h"
#include "apps/desktop/client/once/open_once.h"
#include "apps/desktop/main/bridge/chosen_file.h"
#include "apps/desktop/main/bridge/openable_file.h"
#include "apps/desktop/main/bridge/raw_headers.h"
#include "apps/desktop/main/bridge/texts.h"
#include "apps/desktop/net/blocking.h"
#include "base/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace media = client::media;
namespace messaging = client::messaging;

// Follows `call.account` without a check, so it is only for commands bound to an account.
messaging::SendStates send_states(const Call& call) {
  return {*call.account->messaging, *call.account->people, *call.account->media};
}

// Digits with at most one leading "+", up to the largest u32; anything else is none.
std::optional<std::uint32_t> voice_length(std::string_view text) {
  // from_chars takes no "+", so one is removed here: "+1500" gives 1500, while "++5" stops at the
  // second sign and gives none.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::uint32_t ms = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  // The end must be reached, or "12a" would pass as 12. 4294967296, one above the largest u32,
  // fails by its error code.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return ms;
}

}  // namespace

asio::awaitable<Answer> send_files(Call& call) {
  const auto& conv = call.args.get<std::string>(0);
  const auto& paths = call.args.get<std::vector<std::string>>(1);
  const auto* once = call.args.find<bool>(2);
  const auto caption = call.args.optional<std::string>(3);
  const auto ch = call.args.optional<std::string>(4);
  auto& client = *call.client;
  const std::string too_big = fmt::format(fmt::runtime(TOO_BIG_TEXT), media::FILE_MAX_BYTES / 1'048'576);
  const FileLimits limits{media::FILE_MAX_BYTES, too_big, FOLDER_NOT_SENT_TEXT};

  std::string views = "[";
  // With 35 paths the first 30 are sent and the other five are left out without an error.
  const std::size_t count = std::min(paths.size(), SEND_FILES_MAX_PATHS);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& path = paths[i];
    auto bytes = co_await net::run_blocking(client.blocking,
                                            [&] { return read_chosen_file(*call.services.handed, path, limits); });
    if (!bytes) co_return error_of(bytes);
    // `bytes` in the draft is a view of the buffer read above, which has to live until
    // `prepare_files` is done. The name is only the last part of the path: "/home/x/photo.png" is
    // sent as "photo.png", without the user's folders.
    media::FileDraft draft{.conv = conv,
                           .name = fs::path(path).filename().string(),
                           .bytes = bytes->span(),
                           .caption = caption,
                           .ch = ch,
                           .once = once && *once};
    // Awaited file by file, so the messages follow the order of the paths and one file's bytes are
    // released before the next is read.
    auto view = co_await media::prepare_files(send_states(call), std::move(draft));
    if (!view) co_return error_of(view);
    // The array is joined by hand: two views give "[v1,v2]", no paths give "[]".
    if (i > 0) views += ',';
    views += messaging::message_view_json(*view);
  }
  views += ']';
  co_return Answer::json(std::move(views));
}

asio::awaitable<Answer> send_file_bytes(Call& call) {
  const Invoke& invoke = call.invoke;
  const auto conv = plain_header(invoke, "x-conv");
  if (!conv) co_return Answer::error(std::string(NO_CONVERSATION_TEXT));
  const auto name = plain_header(invoke, "x-name");
  std::optional<media::VoiceNote> voice;
  if (const auto ms = plain_header(invoke, "x-voice-ms")) {
    // A length that can't be read is no failure: the bytes go out as an ordinary file, and the
    // wave header is not looked at.
    if (const auto length = voice_length(*ms)) {
      const auto wave = plain_header(invoke, "x-wave");
      voice = media::VoiceNote{*length, wave ? std::optional<std::string>(*wave) : std::nullopt};
    }
  }
  std::optional<std::string> caption = header_text(invoke, "x-caption");
  // Trimmed only for the test: a caption of blanks counts as none, any other keeps its own spaces.
  if (caption && trim(*caption).empty()) caption.reset();
  const auto ch = plain_header(invoke, "x-ch");
  // std::get throws if the payload holds anything else, so this body relies on the dispatcher's
  // raw check and on being listed as a raw command.
  const auto& body = std::get<SecretBytes>(invoke.payload);

  // An empty "x-ch" counts as missing, and "x-once" must be exactly "1": "true" or no header sends
  // an ordinary message.
  media::FileDraft draft{.conv = std::string(*conv),
                         .name = name ? percent_decode_header(*name) : std::string(SENT_BYTES_DEFAULT_NAME),
                         .bytes = body.span(),
                         .caption = std::move(caption),
                         .ch = ch && !ch->empty() ? std::optional<std::string>(*ch) : std::nullopt,
                         .voice = std::move(voice),
                         .once = plain_header(invoke, "x-once") == "1"};
  auto view = co_await media::prepare_files(send_states(call), std::move(draft));
  if (!view) co_return error_of(view);
  co_return Answer::json(messaging::message_view_json(*view));
}

asio::awaitable<Answer> read_local_file(Call& call) {
  const auto& path = call.args.get<std::string>(0);
  // The same text stands in both places, so a file over the limit and a folder read alike to the
  // page. The limit is 100 MiB.
  const FileLimits limits{READ_LOCAL_FILE_MAX_BYTES, LOCAL_FILE_UNREADABLE_TEXT, LOCAL_FILE_UNREADABLE_TEXT};
  // Uses the dispatcher's pool, not a client's, because no account is bound here.
  auto bytes = co_await net::run_blocking(*call.blocking,
                                          [&] { return read_chosen_file(*call.services.handed, path, limits); });
  if (!bytes) co_return error_of(bytes);
  co_return Answer::raw(std::move(*bytes));
}

asio::awaitable<Answer> download_file(Call& call) {
  auto downloaded = co_await media::download_attachment(send_states(call), call.args.get<std::string>(0));
  if (!downloaded) co_return error_of(downloaded);
  co_return Answer::null();
}

asio::awaitable<Answer> file_data(Call& call) {
  auto bytes = co_await media::read_attachment(*call.client, call.args.get<std::string>(0));
  if (!bytes) co_return error_of(bytes);
  co_return Answer::raw(std::move(*bytes));
}

asio::awaitable<Answer> save_file(Call& call) {
  auto& client = *call.client;
  auto bytes = co_await media::read_attachment(client, call.args.get<std::string>(0));
  if (!bytes) co_return error_of(bytes);
  const auto& dest = call.args.get<std::string>(1);
  auto written = co_await net::run_blocking(
      client.blocking, [&] { return write_chosen_file(*call.services.handed, dest, bytes->span()); });
  // Wiped whether or not the write succeeded, so the plain bytes don't stay until the frame ends.
  // It must follow the wait, as the write reads from this buffer.
  bytes->wipe();
  if (!written) co_return error_of(written);
  co_return Answer::null();
}

asio::awaitable<Answer> open_file(Call& call) {
  // The judge goes into the copy step, so a refused kind comes back as its error and the opener is
  // never called.
  auto file = co_await media::plain_copy(*call.client, call.args.get<std::string>(0),
                                         media::OpenJudge{&refused_by_name, &may_open});
  if (!file) co_return error_of(file);
  // The opener's own error text is placed inside OPEN_FAILED_TEXT.
  if (auto opened = call.services.open_file(*file); !opened) {
    const Error error = opened.error();
    co_return Answer::error(fmt::format(fmt::runtime(OPEN_FAILED_TEXT), error.text()));
  }
  co_return Answer::null();
}

asio::awaitable<Answer> open_once(Call& call) {
  auto bytes = co_await client::once::open_once(send_states(call), call.args.get<std::string>(0));
  if (!bytes) co_return error_of(bytes);
  co_return Answer::raw(std::move(*bytes));
}

}  // namespace lumbrio::bridge
