// Each task runs one hook to its end.
#include "apps/desktop/client/session/background_tasks.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_hooks.h"
#include "apps/desktop/client/session/client_log.h"

namespace lumbrio::client {

namespace asio = boost::asio;

namespace {

using Download = asio::awaitable<Result<>> (ClientHooks::*)(Client&, std::string);

// `warning` holds one placeholder for the error's text.
asio::awaitable<void> download(std::shared_ptr<Client> client, Download op, std::string id,
                               fmt::format_string<std::string_view> warning) {
  auto done = co_await ((*client->hooks).*op)(*client, std::move(id));
  // The error ends here as a log line. The task was spawned, so no caller is waiting for its
  // result.
  if (!done) log().warn(warning, std::string_view(done.error().for_log()));
}

// Unlike download(), this drops the hook's result without a log line.
asio::awaitable<void> publish_presence(std::shared_ptr<Client> client) {
  (void)co_await client->hooks->send_presence(*client);
}

// The arguments are taken by value because the coroutine can outlive the function that starts it;
// references to that function's parameters would dangle.
asio::awaitable<void> refuse_call(std::shared_ptr<Client> client, std::string user_id, std::string device_id,
                                  std::string call_id) {
  proto::payload::Call hangup{std::move(call_id), proto::call_signal::Hangup{"privacy"}};
  (void)co_await client->hooks->send_to_peer(*client, std::move(user_id), std::move(hangup), std::move(device_id));
}

// The reference serves only to reach the spawner. The task stays valid through its own copy of the
// shared pointer, held in its frame until it ends.
void start(std::shared_ptr<Client>& client, asio::awaitable<void> task) { spawn(*client, std::move(task)); }

}  // namespace

// Calling download() only builds the coroutine, which copies `client` and takes over the id;
// nothing runs until start() spawns it.
void story_download_task(std::shared_ptr<Client> client, std::string story_id) {
  start(client, download(client, &ClientHooks::download_story_media, std::move(story_id), "hikaye indirilemedi: {}"));
}

void attachment_download_task(std::shared_ptr<Client> client, std::string message_id) {
  start(client,
        download(client, &ClientHooks::download_attachment, std::move(message_id), "fotoğraf indirilemedi: {}"));
}

void avatar_download_task(std::shared_ptr<Client> client, std::string conv_id) {
  start(client, download(client, &ClientHooks::download_contact_avatar, std::move(conv_id),
                         "profil fotoğrafı indirilemedi: {}"));
}

void presence_task(std::shared_ptr<Client> client) { start(client, publish_presence(client)); }

// Sends one fixed thing, a hang-up for `call_id` with the reason "privacy", addressed to the given
// device of that user.
void deliver_task(std::shared_ptr<Client> client, std::string user_id, std::string device_id, std::string call_id) {
  start(client, refuse_call(client, std::move(user_id), std::move(device_id), std::move(call_id)));
}

}  // namespace lumbrio::client
