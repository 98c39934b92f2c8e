// The sticker library as commands: the at-once edits of the library, and the
// tasks that open, add, send, share and install stickers.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

// Each of these answers the library's view after its change.
boost::asio::awaitable<Answer> sticker_lib(Call& call);
// Its file goes whether or not the id was found.
boost::asio::awaitable<Answer> sticker_remove(Call& call);
boost::asio::awaitable<Answer> sticker_favorite(Call& call);
boost::asio::awaitable<Answer> sticker_rename(Call& call);
boost::asio::awaitable<Answer> pack_delete(Call& call);
boost::asio::awaitable<Answer> sticker_save_from_message(Call& call);

// Tasks.
boost::asio::awaitable<Answer> sticker_data(Call& call);
boost::asio::awaitable<Answer> sticker_add(Call& call);
boost::asio::awaitable<Answer> sticker_send(Call& call);
boost::asio::awaitable<Answer> sticker_builtin(Call& call);
boost::asio::awaitable<Answer> pack_share(Call& call);
boost::asio::awaitable<Answer> pack_install(Call& call);

}  // namespace lumbrio::bridge
