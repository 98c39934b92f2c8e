// The protocol of one connection. Identities come only from the handshake:
// envelopes are stamped with the signed-in user and device, never with what a
// request claims.
#include "tests/server/session.h"

#include "tests/server/overloaded.h"
#include "tests/server/random_text.h"
#include "tests/server/signatures.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <span>

namespace lumbrio::testserver {
namespace {

namespace asio = boost::asio;

// keys_low goes to an online owner whose pool is at or below this after a claim.
constexpr std::uint32_t KEYS_LOW_AT = 25;
constexpr std::size_t NONCE_CHARS = 32;
// Pieces of a parked box smaller than the blob pieces, so a box takes several.
constexpr std::uint64_t RESTORE_PIECE_BYTES = 65'536;

std::optional<std::vector<std::uint8_t>> base64_bytes(const std::string& text) {
  // Four characters give up to 3 bytes, and the extra 3 cover an incomplete last group: eight
  // characters get room for 9 bytes and fill at most 6. `resize` then cuts to the real length.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  // Without an end pointer sodium fails on text it cannot read to the end, so trailing garbage
  // gives nullopt. Empty text succeeds with an empty vector, which callers can tell from a
  // failure.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(length);
  return out;
}

std::string base64_text(std::span<const std::uint8_t> bytes) {
  // The encoded length counts a terminating zero: 3 bytes need 5 characters here and leave a text
  // of 4.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

}  // namespace

void SessionTable::add(std::shared_ptr<Session> session) { open_.insert(std::move(session)); }

void SessionTable::remove(Session* session) {
  std::vector<TokenPresence> reports;
  // The search goes by session, not by device id. Once attach() has given the device to a newer
  // connection, the old session is no longer in `by_device_`, and its late removal leaves the
  // device online.
  for (auto it = by_device_.begin(); it != by_device_.end(); ++it) {
    if (it->second == session) {
      reports = state_.set_online(it->first, false);
      by_device_.erase(it);
      break;
    }
  }
  // Erased before the watchers are told, so the closing session gets no reports. This may release
  // the last reference, so `session` must not be used afterwards.
  std::erase_if(open_, [&](const auto& s) { return s.get() == session; });
  tell_watchers(reports);
}

void SessionTable::attach(const std::string& device_id, Session* session) {
  auto [it, inserted] = by_device_.try_emplace(device_id, session);
  // A second sign-in of the same device takes over. The old connection is dropped but the device
  // stays online throughout, so set_online below finds no change and reports nothing.
  if (!inserted) {
    it->second->drop();
    it->second = session;
  }
  tell_watchers(state_.set_online(device_id, true));
}

Session* SessionTable::find(const std::string& device_id) const {
  auto it = by_device_.find(device_id);
  return it == by_device_.end() ? nullptr : it->second;
}

void SessionTable::drop(const std::string& device_id) {
  if (device_id.empty()) {
    for (const auto& s : open_) s->drop();
  } else if (Session* s = find(device_id)) {
    s->drop();
  }
}

void SessionTable::tell_watchers(const std::vector<TokenPresence>& reports) const {
  for (const auto& report : reports) {
    for (const auto& s : open_) s->tell(report);
  }
}

void SessionTable::release_held() const {
  for (const auto& s : open_) s->release_held();
}

void SessionTable::clear() {
  for (const auto& [device_id, session] : by_device_) state_.set_online(device_id, false);
  by_device_.clear();
  open_.clear();
}

Session::Session(std::unique_ptr<Socket> socket, Services services, asio::any_io_executor executor)
    : socket_(std::move(socket)), services_(services), executor_(std::move(executor)) {}

asio::awaitable<void> Session::run() {
  // Silent and refused connections keep reading and throw the frames away uncounted, so the loop
  // still notices when the connection ends.
  while (auto text = co_await socket_->read_text()) {
    if (services_.faults.silent() || phase_ == Phase::refused) continue;
    const auto delay = phase_ == Phase::ready ? services_.faults.uplink_delay(device_id_) : std::chrono::milliseconds(0);
    // Handling at once is right only while nothing waits. If frame A is due in 200 ms and B
    // arrives 50 ms later with no delay, B joins the queue and is handled right after A, about 150
    // ms after it came.
    if (delay.count() == 0 && delayed_.empty()) {
      handle(*text);
      continue;
    }
    // Frames keep their order: once one waits, those after it wait behind it.
    delayed_.emplace_back(std::chrono::steady_clock::now() + delay, std::move(*text));
    // One coroutine serves the whole queue; a second would compete with it for the front entry.
    // The captured shared pointer keeps the session alive while it runs.
    if (!handling_delayed_) {
      handling_delayed_ = true;
      asio::co_spawn(executor_, [self = shared_from_this()] { return self->handle_delayed(); }, asio::detached);
    }
  }
  ended_ = true;
}

asio::awaitable<void> Session::handle_delayed() {
  asio::steady_timer timer(executor_);
  while (!delayed_.empty() && !ended_) {
    timer.expires_at(delayed_.front().first);
    boost::system::error_code ignored;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    // The connection may have ended during the wait, and its remaining frames must then not be
    // handled.
    if (ended_) break;
    std::string text = std::move(delayed_.front().second);
    delayed_.pop_front();
    handle(text);
  }
  delayed_.clear();  // frames in flight when the connection ended are lost with it
  handling_delayed_ = false;
}

void Session::push(std::string frame) {
  outbox_.push_back(std::move(frame));
  // One writer at a time drains the outbox, so frames leave in the order pushed and writes on the
  // socket do not overlap. A push during a write just queues; the running loop picks it up.
  if (writing_) return;
  writing_ = true;
  asio::co_spawn(executor_, [self = shared_from_this()] { return self->write_queued(); }, asio::detached);
}

asio::awaitable<void> Session::write_queued() {
  while (!outbox_.empty()) {
    std::string frame = std::move(outbox_.front());
    outbox_.pop_front();
    if (!co_await socket_->write_text(frame)) outbox_.clear();
  }
  writing_ = false;
  // The close waits until the outbox is empty, so a refusal or a last answer is written first.
  // Callers set `close_after_flush_` before their push() for that reason.
  if (close_after_flush_) co_await socket_->close();
}

void Session::handle(std::string_view text) {
  const ClientMsg msg = read_client_msg(text);
  // Counted before the phase check, so received() includes frames that are then rejected.
  if (const std::string name = frame_name(msg); !name.empty()) services_.state.count_received(name);
  std::visit(Overloaded{
                 [&](const Register& m) { on_register(m); },
                 [&](const Login& m) { on_login(m); },
                 [&](const Prove& m) { on_prove(m); },
                 [&](const Req& m) { on_req(m); },
                 [&](const Ack& m) { on_ack(m); },
                 [&](const RestoreBegin& m) { on_restore_begin(m); },
                 [&](const RestoreProve& m) { on_restore_prove(m); },
                 [&](const RestoreGet& m) { on_restore_get(m); },
                 [&](const Invalid& m) { on_invalid(m); },
             },
             msg);
}

// A frame out of its place is the client's fault: it is recorded, and before
// sign-in it also ends the connection.
bool Session::in_phase(Phase phase, std::string_view frame) {
  if (phase_ == phase) return true;
  const std::string error = std::string(frame) + " frame out of place";
  services_.state.record_protocol_error(error);
  if (phase_ != Phase::ready) refuse(error);
  return false;
}

void Session::on_register(const Register& msg) {
  if (!in_phase(Phase::fresh, "register")) return;
  // The signature over both public keys is checked with the very signing key being registered,
  // which shows that the client holds its private half.
  if (!signature_valid(msg.signing_key, registration_text(msg.identity_key, msg.signing_key), msg.signature)) {
    refuse("bad registration signature");
    return;
  }
  if (auto answer = services_.faults.registration_answer()) {
    phase_ = Phase::refused;
    close_after_flush_ = true;
    push(std::move(*answer));
    return;
  }
  const auto identity = services_.state.register_device(msg);
  // The device exists afterwards and the client learns its ids, but become_ready is skipped: it
  // does not go online and gets no ready frame. A later login can use it.
  if (services_.faults.close_after_registration()) {
    phase_ = Phase::refused;
    close_after_flush_ = true;
    push(services_.frames.registered(identity.user_id, identity.device_id));
    return;
  }
  push(services_.frames.registered(identity.user_id, identity.device_id));
  become_ready(identity.user_id, identity.device_id);
}

void Session::on_login(const Login& msg) {
  if (!in_phase(Phase::fresh, "login")) return;
  if (!services_.state.device(msg.device_id)) {
    refuse("unknown device");
    return;
  }
  phase_ = Phase::challenged;
  // The id is as yet a mere claim: on_prove checks it against the registered key, and requests
  // that use it need Phase::ready. The fresh nonce ties the proof to this login, so a signature
  // from an earlier one does not fit.
  device_id_ = msg.device_id;
  nonce_ = random_alnum(NONCE_CHARS);
  push(services_.frames.challenge(nonce_));
}

void Session::on_prove(const Prove& msg) {
  if (!in_phase(Phase::challenged, "prove")) return;
  const auto device = services_.state.device(device_id_);
  if (!device || !signature_valid(device->signing_key, login_text(nonce_, device_id_), msg.signature)) {
    refuse("bad signature");
    return;
  }
  if (auto early = services_.faults.before_ready()) push(std::move(*early));
  become_ready(device->user_id, device_id_);
}

void Session::become_ready(std::string user_id, std::string device_id) {
  phase_ = Phase::ready;
  user_id_ = std::move(user_id);
  device_id_ = std::move(device_id);
  // Order matters: attach() puts the device online and drops an older connection, then ready goes
  // out, then the stored mail. Nothing here suspends, so no other coroutine of the server's thread
  // can slip a send in between and have its envelope delivered twice.
  services_.sessions.attach(device_id_, this);
  const auto device = services_.state.device(device_id_);
  push(services_.frames.ready(user_id_, device_id_, static_cast<std::uint32_t>(device->one_time_keys.size())));
  for (const auto& envelope : services_.state.stored_envelopes(device_id_)) deliver(*this, envelope);
}

void Session::refuse(std::string_view reason) {
  phase_ = Phase::refused;
  close_after_flush_ = true;
  push(services_.frames.auth_failed(reason));
}

void Session::on_req(const Req& msg) {
  if (!in_phase(Phase::ready, "req")) return;
  const std::string op = request_op(msg.request);
  // The type test comes first so that next_send_cut is asked for sends alone. The connection drops
  // before accept_send runs, so nothing of the request is stored.
  if (std::holds_alternative<Send>(msg.request) && services_.faults.next_send_cut()) {
    drop();
    return;
  }
  switch (services_.faults.request_fault(op, device_id_)) {
    case RequestFault::silent:
      return;
    case RequestFault::empty_res:
      push(services_.frames.res_empty(msg.id));
      return;
    case RequestFault::unreadable:
      push(ServerFrames::unreadable());
      return;
    case RequestFault::drop_connection:
      drop();
      return;
    case RequestFault::held:
      // The request is kept with its id and not yet carried out: a held send stores nothing until
      // release_held() answers it.
      held_.emplace_back(msg.id, msg.request);
      return;
    case RequestFault::none:
      push(answer(msg.id, msg.request));
      return;
  }
}

void Session::release_held() {
  // answer() goes around the fault check in on_req, so a released request cannot be held again and
  // the loop ends.
  while (!held_.empty()) {
    auto [id, request] = std::move(held_.front());
    held_.pop_front();
    push(answer(id, request));
  }
}

void Session::tell(const TokenPresence& report) {
  if (phase_ == Phase::ready && watched_.contains(report.token)) push(services_.frames.presence(report));
}

// Carries out the request and returns its res frame, which on_req or release_held then pushes.
// Frames caused along the way, such as envelopes or presence reports to this same session, are
// pushed during the call and so precede the answer.
std::string Session::answer(std::uint64_t id, const Request& request) {
  const ServerFrames& frames = services_.frames;
  return std::visit(
      Overloaded{
          [&](const UploadKeys& r) {
            services_.state.upload_keys(device_id_, r);
            return frames.res(id, OkResponse{});
          },
          [&](const GetDevices& r) {
            return frames.res(id, DevicesResponse{r.user_id, services_.state.listed_devices(r.user_id)});
          },
          [&](const ClaimKey& r) { return answer_claim(id, r); },
          [&](const Send& r) { return answer_send(id, r); },
          [&](const BlobPut& r) { return answer_blob_put(id, r); },
          [&](const BlobGet& r) { return answer_blob_get(id, r); },
          [&](const Lookup& r) { return answer_lookup(id, r); },
          [&](const SetUsername& r) {
            auto set = services_.state.set_username(user_id_, r.username);
            return set ? frames.res(id, OkResponse{}) : frames.res_error(id, set.error().text());
          },
          [&](const SetPresenceToken&) { return answer_presence(id, request); },
          [&](const SetActive&) { return answer_presence(id, request); },
          [&](const WatchPresence&) { return answer_presence(id, request); },
          [&](const IceServers&) { return frames.res(id, IceServersResponse{services_.state.ice_servers()}); },
          [&](const Park& r) { return answer_park(id, r); },
          [&](const Unpark&) {
            return services_.state.unpark(user_id_) ? frames.res(id, OkResponse{}) : frames.res_error(id, "nothing parked");
          },
          [&](const OtherRequest& r) { return frames.res_error(id, "unsupported request " + r.op); },
          [&](const UpdateInfo&) {
            const auto offer = services_.state.update_offer();
            return frames.res(id, UpdateResponse{offer ? offer->info_json : "null"});
          },
          [&](const UpdateChunk& r) { return answer_update_chunk(id, r); },
      },
      request);
}

std::string Session::answer_presence(std::uint64_t id, const Request& request) {
  const ServerFrames& frames = services_.frames;
  if (const auto* watch = std::get_if<WatchPresence>(&request)) {
    // A new watch replaces the old set instead of adding to it. The answer gives the present
    // state; later changes come as pushes through tell().
    watched_ = {watch->tokens.begin(), watch->tokens.end()};
    return frames.res(id, PresenceResponse{services_.state.token_presence(watch->tokens)});
  }
  std::vector<TokenPresence> reports;
  if (const auto* bind = std::get_if<SetPresenceToken>(&request)) {
    reports = services_.state.set_presence_token(device_id_, bind->token);
  } else if (const auto* active = std::get_if<SetActive>(&request)) {
    reports = services_.state.set_active(device_id_, active->active);
  }
  services_.sessions.tell_watchers(reports);
  return frames.res(id, OkResponse{});
}

std::string Session::answer_lookup(std::uint64_t id, const Lookup& lookup) {
  const auto found = services_.state.lookup(lookup.query);
  if (!found) return services_.frames.res_error(id, "kullanıcı bulunamadı");
  return services_.frames.res(id, UserResponse{found->user_id, found->username});
}

std::string Session::answer_claim(std::uint64_t id, const ClaimKey& claim) {
  const auto claimed = services_.state.claim_key(claim.device_id);
  if (!claimed) return services_.frames.res_error(id, "unknown device " + claim.device_id);
  // A claim that leaves 25 keys warns the owner and one that leaves 26 does not. Further claims
  // warn again until the pool is refilled, even when the fallback key serves. An offline owner
  // learns the count from its next ready frame.
  if (claimed->remaining <= KEYS_LOW_AT) {
    if (Session* owner = services_.sessions.find(claim.device_id)) owner->push(services_.frames.keys_low(claimed->remaining));
  }
  return services_.frames.res(id, ClaimedKeyResponse{claim.device_id, claimed->key});
}

std::string Session::answer_send(std::uint64_t id, const Send& send) {
  const auto accepted = services_.state.accept_send(user_id_, device_id_, send);
  if (!accepted) return services_.frames.res_error(id, accepted.error().text());
  std::uint32_t reached = 0;
  for (const auto& envelope : accepted->envelopes) {
    // Envelopes for offline devices are not counted; unless ephemeral, they wait in the mailbox
    // for the next sign-in. With three envelopes for three devices, two of them connected, the
    // answer says 2.
    if (Session* to = services_.sessions.find(envelope.to_device)) {
      deliver(*to, envelope);
      ++reached;
    }
  }
  return services_.frames.res(id, SentResponse{accepted->ts, reached});
}

std::string Session::answer_blob_put(std::uint64_t id, const BlobPut& put) {
  if (services_.faults.next_blob_request_wrong()) return services_.frames.res(id, OkResponse{});
  auto data = base64_bytes(put.data);
  if (!data) return services_.frames.res_error(id, "blob data is no base64");
  auto blob = services_.blobs.put(user_id_, put.blob, std::move(*data), put.last);
  if (!blob) return services_.frames.res_error(id, blob.error().text());
  return services_.frames.res(id, BlobPutResponse{*blob});
}

std::string Session::answer_blob_get(std::uint64_t id, const BlobGet& get) {
  if (services_.faults.next_blob_request_wrong()) return services_.frames.res(id, OkResponse{});
  const BlobFaults faults = services_.faults.blob_faults();
  auto piece = services_.blobs.get(get.blob, get.offset, std::uint64_t{get.len} + faults.piece_extra);
  if (!piece) return services_.frames.res_error(id, piece.error().text());
  return services_.frames.res(id, BlobChunkResponse{base64_text(piece->data), piece->total + faults.total_extra});
}

std::string Session::answer_update_chunk(std::uint64_t id, const UpdateChunk& chunk) {
  const auto offer = services_.state.update_offer();
  if (!offer) return services_.frames.res_error(id, "no update offered");
  const std::vector<std::uint8_t>& file = offer->file;
  // Clamping the offset first keeps `file.size() - from` from wrapping below zero. For a file of
  // 10 bytes, offset 8 and length 5 give the last 2 bytes; offset 12 gives an empty piece, not an
  // error.
  const std::uint64_t from = std::min<std::uint64_t>(chunk.offset, file.size());
  std::uint64_t len = std::min<std::uint64_t>(chunk.len, file.size() - from);
  // A max_piece of 0 means no limit; otherwise the client may get less than it asked for and has
  // to go on from where the piece ended.
  if (offer->max_piece != 0) len = std::min<std::uint64_t>(len, offer->max_piece);
  const std::span<const std::uint8_t> piece(file.data() + from, static_cast<std::size_t>(len));
  return services_.frames.res(id, BlobChunkResponse{base64_text(piece), offer->total.value_or(file.size())});
}

void Session::deliver(Session& to, const Envelope& envelope) {
  std::string frame = services_.frames.envelope(envelope);
  // The first push takes a copy, as the frame is needed again. Both carry the same envelope id, so
  // the receiver can recognise the second.
  if (services_.faults.deliver_twice()) to.push(frame);
  to.push(std::move(frame));
}

void Session::on_ack(const Ack& msg) {
  // The phase is checked first, so an ack out of place is recorded even while acks are being
  // dropped. A dropped ack leaves the envelopes stored, and they are delivered again at the next
  // sign-in.
  if (in_phase(Phase::ready, "ack") && !services_.faults.drop_acks()) services_.state.ack(device_id_, msg.envelope_ids);
}

void Session::on_invalid(const Invalid& msg) {
  services_.state.record_protocol_error(msg.error);
  // Before sign-in a malformed frame ends the connection. Afterwards it is answered if its request
  // id is known, and otherwise merely recorded.
  if (phase_ != Phase::ready) {
    refuse(msg.error);
  } else if (msg.req_id) {
    push(services_.frames.res_error(*msg.req_id, msg.error));
  }
}

std::string Session::answer_park(std::uint64_t id, const Park& park) {
  if (!services_.blobs.bytes(park.blob)) return services_.frames.res_error(id, "unknown blob " + park.blob);
  services_.state.park(user_id_, ParkRecord{park.blob, park.salt, park.verifier});
  return services_.frames.res(id, OkResponse{});
}

void Session::on_restore_begin(const RestoreBegin& msg) {
  if (!in_phase(Phase::fresh, "restore_begin")) return;
  const auto user = services_.state.lookup(msg.query);
  // The record is copied for the whole restore, so a park or unpark by another connection does not
  // change salt, verifier or blob id between steps. An unknown user and one without a parked box
  // get the same refusal.
  restoring_ = user ? services_.state.parked(user->user_id) : std::nullopt;
  if (!restoring_) {
    refuse("parked account not found");
    return;
  }
  phase_ = Phase::salt_sent;
  user_id_ = user->user_id;
  push(services_.frames.restore_salt(restoring_->salt, user_id_));
}

void Session::on_restore_prove(const RestoreProve& msg) {
  if (!in_phase(Phase::salt_sent, "restore_prove")) return;
  const auto proof = base64_bytes(msg.auth);
  std::string verifier;
  if (proof) {
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), proof->data(), proof->size());
    static constexpr char HEX[] = "0123456789abcdef";
    // The digest becomes lower-case hex, high half first: byte 0x3f adds "3f". The comparison
    // below is by text, so the stored verifier has to be in that form, 64 characters long.
    for (const auto b : digest) {
      verifier += HEX[b >> 4];
      verifier += HEX[b & 0xf];
    }
  }
  const RestoreFaults faults = services_.faults.restore_faults();
  if (!faults.any_proof && verifier != restoring_->verifier) {
    refuse("wrong password");
    return;
  }
  const auto box = services_.blobs.bytes(restoring_->blob);
  phase_ = Phase::box_open;
  push(services_.frames.restore_ready(faults.size.value_or(box ? box->size() : 0)));
}

void Session::on_restore_get(const RestoreGet& msg) {
  if (!in_phase(Phase::box_open, "restore_get")) return;
  // The client picks the offset and the server the piece size. The phase stays box_open, so pieces
  // can be fetched repeatedly and in any order; a failed read ends the connection.
  auto piece = services_.blobs.get(restoring_->blob, msg.offset, RESTORE_PIECE_BYTES);
  if (!piece) {
    refuse(piece.error().text());
    return;
  }
  push(services_.frames.restore_chunk(base64_text(piece->data), piece->total));
}

}  // namespace lumbrio::testserver
