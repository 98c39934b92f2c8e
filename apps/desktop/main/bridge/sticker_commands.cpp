// Each body decodes its arguments (or its raw body's headers), calls one
// function of the stickers feature and encodes what it returns.
#include "apps/desktop/main/bridge/sticker_commands.h"

#include "apps/desktop/client/messaging/message_view.h"
#include "apps/desktop/client/stickers/add_sticker.h"
#include "apps/desktop/client/stickers/library.h"
#include "apps/desktop/client/stickers/library_changes.h"
#include "apps/desktop/client/stickers/send_sticker.h"
#include "apps/desktop/client/stickers/sticker_packs.h"
#include "apps/desktop/main/bridge/raw_headers.h"

#include <optional>
#include <string>
#include <utility>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;
namespace stickers = client::stickers;

// Dereferences the account and both of its services without a check, so it is for commands whose
// call carries an account. sticker_lib and sticker_data go by call.client and never come here.
stickers::StickerStates states_of(Call& call) { return {*call.account->messaging, *call.account->stickers}; }

// The type of the awaited result picks between this overload and the next, so a command body need
// not know whether its feature function gave a finished view or the library itself.
Answer view_answer(const Result<store::StickerLibraryView>& view) {
  if (!view) return error_of(view);
  return Answer::json(view->serialize());
}

// The library is turned into its view first, so a page gets the same JSON shape from both
// overloads.
Answer view_answer(const Result<store::Lib>& library) {
  if (!library) return error_of(library);
  return Answer::json(store::sticker_library_view(*library).serialize());
}

Answer message_answer(const Result<store::ChatMessage>& message) {
  if (!message) return error_of(message);
  return Answer::json(client::messaging::message_view_json(client::messaging::message_view(*message)));
}

// Copies the header into a string of its own, which the caller can then move into the feature
// call. A header that plain_header does not yield becomes nullopt, not an empty string.
std::optional<std::string> plain(const Invoke& invoke, std::string_view name) {
  auto value = plain_header(invoke, name);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

}  // namespace

asio::awaitable<Answer> sticker_lib(Call& call) {
  co_return view_answer(co_await stickers::read_library(*call.client));
}

asio::awaitable<Answer> sticker_remove(Call& call) {
  co_return view_answer(co_await stickers::remove_stored_sticker(states_of(call), call.args.get<std::string>(0)));
}

asio::awaitable<Answer> sticker_favorite(Call& call) {
  co_return view_answer(
      co_await stickers::favorite_sticker(states_of(call), call.args.get<std::string>(0), call.args.get<bool>(1)));
}

asio::awaitable<Answer> sticker_rename(Call& call) {
  co_return view_answer(co_await stickers::rename_sticker(states_of(call), call.args.get<std::string>(0),
                                                          call.args.get<std::string>(1)));
}

asio::awaitable<Answer> pack_delete(Call& call) {
  co_return view_answer(co_await stickers::delete_pack(states_of(call), call.args.get<std::string>(0)));
}

asio::awaitable<Answer> sticker_save_from_message(Call& call) {
  co_return view_answer(co_await stickers::save_from_message(states_of(call), call.args.get<std::string>(0),
                                                             call.args.get<std::string>(1)));
}

// Success leaves as raw bytes without a JSON wrapping, while a failure still goes out as an
// ordinary error answer.
asio::awaitable<Answer> sticker_data(Call& call) {
  auto bytes = co_await stickers::sticker_data(*call.client, call.args.get<std::string>(0));
  if (!bytes) co_return error_of(bytes);
  co_return Answer::raw(std::move(*bytes));
}

asio::awaitable<Answer> sticker_add(Call& call) {
  // std::get throws std::bad_variant_access for a payload of another kind, so this command has to
  // be invoked with a raw body. The span handed on below points into the call's own payload, which
  // must stay in place until the await ends.
  const auto& body = std::get<SecretBytes>(call.invoke.payload);
  auto target = header_text(call.invoke, "x-target");
  auto name = header_text(call.invoke, "x-name");
  co_return view_answer(
      co_await stickers::sticker_add(states_of(call), body.span(), std::move(target), std::move(name)));
}

asio::awaitable<Answer> sticker_send(Call& call) {
  // The third argument may be left out; the first two are read with get and are required.
  auto channel = call.args.optional<std::string>(2);
  co_return message_answer(co_await stickers::send_sticker(states_of(call), call.args.get<std::string>(0),
                                                           call.args.get<std::string>(1), std::move(channel)));
}

asio::awaitable<Answer> sticker_builtin(Call& call) {
  const auto& body = std::get<SecretBytes>(call.invoke.payload);
  // The three headers are read independently, and a missing one reaches the feature as nullopt
  // instead of ending the call here.
  auto conv = plain(call.invoke, "x-conv");
  auto key = plain(call.invoke, "x-key");
  auto ch = plain(call.invoke, "x-ch");
  co_return message_answer(co_await stickers::sticker_builtin(states_of(call), body.span(), std::move(conv),
                                                              std::move(key), std::move(ch)));
}

// Does not go through message_answer: the feature already returns a message view, so it is encoded
// directly.
asio::awaitable<Answer> pack_share(Call& call) {
  auto view = co_await stickers::pack_share(states_of(call), call.args.get<std::string>(0),
                                            call.args.get<std::string>(1));
  if (!view) co_return error_of(view);
  co_return Answer::json(client::messaging::message_view_json(*view));
}

asio::awaitable<Answer> pack_install(Call& call) {
  co_return view_answer(co_await stickers::pack_install(states_of(call), call.args.get<std::string>(0)));
}

}  // namespace lumbrio::bridge
