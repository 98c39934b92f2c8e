// The hooks' defaults: nothing to do, nothing failed.
#include "apps/desktop/client/session/client_hooks.h"

namespace lumbrio::client {

namespace asio = boost::asio;

// An override replaces this whole body; the default finishes when first awaited, without
// suspending.
asio::awaitable<void> ClientHooks::top_up_keys(Client&, std::uint32_t) { co_return; }

asio::awaitable<void> ClientHooks::flush_outbox(Client&) { co_return; }

asio::awaitable<void> ClientHooks::finish_send(Client&, std::string) { co_return; }

// Unlike an override that loops, this returns at once, so a task awaiting it simply ends.
asio::awaitable<void> ClientHooks::run_housekeeping(std::shared_ptr<Client>) { co_return; }

asio::awaitable<Result<>> ClientHooks::send_presence(Client&) { co_return Result<>{}; }

void ClientHooks::on_presence(Client&, const proto::PresenceInfo&) {}

asio::awaitable<Result<std::uint32_t>> ClientHooks::send_to_peer(Client&, std::string, std::optional<std::string>,
                                                                 std::string, proto::CallSignal) {
  // Zero is a success value meaning that no device was reached, so a caller that needs a reachable
  // peer must look at the number and not just at the Result.
  co_return std::uint32_t{0};
}

asio::awaitable<Result<>> ClientHooks::download_contact_avatar(Client&, std::string) { co_return Result<>{}; }

void ClientHooks::emit_contact(Client&, const store::Contact&) {}

void ClientHooks::scan_missing_files(Client&) {}

// Success here does not mean that a file now exists.
asio::awaitable<Result<>> ClientHooks::download_attachment(Client&, std::string) { co_return Result<>{}; }

asio::awaitable<Result<>> ClientHooks::download_story_media(Client&, std::string) { co_return Result<>{}; }

}  // namespace lumbrio::client
