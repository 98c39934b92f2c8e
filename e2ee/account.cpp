// libolm account calls with their buffers sized by libolm itself. libolm
// reports keys as small JSON objects; they are read with a SAX pass.
#include "e2ee/account.h"

#include "e2ee/base64.h"
#include "e2ee/secret_bytes.h"
#include "e2ee/session.h"

#include <olm/olm.h>
#include <rapidjson/reader.h>

#include <new>
#include <stdexcept>
#include <utility>

namespace lumbrio::e2ee {
namespace {

// The only failures left once the buffers are sized right are programming errors.
void check(std::size_t result, OlmAccount* account) {
  if (result == olm_error()) throw std::logic_error(std::string("olm account: ") + olm_account_last_error(account));
}

// Collects every (key, string value) pair of a libolm key object, at any depth:
// {"curve25519":"…","ed25519":"…"} and {"curve25519":{"AAAAAQ":"…",…}} alike.
class KeyPairs : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, KeyPairs> {
 public:
  std::vector<std::pair<std::string, std::string>> pairs;

  bool Key(const char* text, rapidjson::SizeType length, bool) {
    key_.assign(text, length);
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    pairs.emplace_back(key_, std::string(text, length));
    return true;
  }

 private:
  std::string key_;
};

std::vector<std::pair<std::string, std::string>> read_key_pairs(std::string_view json) {
  KeyPairs handler;
  rapidjson::Reader reader;
  rapidjson::MemoryStream stream(json.data(), json.size());
  if (!reader.Parse(stream, handler)) throw std::logic_error("olm account: unreadable key list");
  return std::move(handler.pairs);
}

// libolm names a key by the base64 of its 32-bit id, most significant byte first.
std::uint32_t read_key_id(const std::string& text) {
  const auto bytes = base64_decode(text);
  if (!bytes || bytes->size() != 4) throw std::logic_error("olm account: unexpected key id " + text);
  return std::uint32_t{(*bytes)[0]} << 24 | std::uint32_t{(*bytes)[1]} << 16 | std::uint32_t{(*bytes)[2]} << 8 |
         std::uint32_t{(*bytes)[3]};
}

std::vector<Account::PublicKey> read_public_keys(std::string_view json) {
  std::vector<Account::PublicKey> keys;
  for (auto& [id, key] : read_key_pairs(json)) keys.push_back({read_key_id(id), std::move(key)});
  return keys;
}

SecretBytes random_bytes(Random& random, std::size_t length) {
  SecretBytes bytes(length);
  random.fill(bytes.span());
  return bytes;
}

}  // namespace

void Account::Free::operator()(OlmAccount* account) const noexcept {
  olm_clear_account(account);
  ::operator delete(static_cast<void*>(account));
}

Account::Handle Account::allocate() { return Handle(olm_account(::operator new(olm_account_size()))); }

Account::Account(Handle account) : account_(std::move(account)) {
  std::string json(olm_account_identity_keys_length(account_.get()), '\0');
  const auto length = olm_account_identity_keys(account_.get(), json.data(), json.size());
  check(length, account_.get());
  json.resize(length);
  for (auto& [name, key] : read_key_pairs(json)) {
    if (name == "curve25519") identity_key_ = std::move(key);
    if (name == "ed25519") signing_key_ = std::move(key);
  }
}

Account Account::create(Random& random) {
  auto account = allocate();
  auto seed = random_bytes(random, olm_create_account_random_length(account.get()));
  check(olm_create_account(account.get(), seed.data(), seed.size()), account.get());
  return Account(std::move(account));
}

Result<Account, E2eeError> Account::unpickle(std::string_view pickle, PickleKey key) {
  auto account = allocate();
  auto buffer = SecretBytes::copy_of(pickle);  // libolm decodes in place
  if (olm_unpickle_account(account.get(), key.data(), key.size(), buffer.data(), buffer.size()) == olm_error()) {
    return E2eeError::pickle(olm_account_last_error(account.get()));
  }
  return Account(std::move(account));
}

std::string Account::pickle(PickleKey key) const {
  std::string out(olm_pickle_account_length(account_.get()), '\0');
  const auto length = olm_pickle_account(account_.get(), key.data(), key.size(), out.data(), out.size());
  check(length, account_.get());
  out.resize(length);
  return out;
}

std::string Account::sign(std::span<const std::uint8_t> message) const {
  std::string out(olm_account_signature_length(account_.get()), '\0');
  const auto length = olm_account_sign(account_.get(), message.data(), message.size(), out.data(), out.size());
  check(length, account_.get());
  out.resize(length);
  return out;
}

std::string Account::sign(std::string_view message) const {
  return sign(std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
}

std::size_t Account::max_one_time_keys() const { return olm_account_max_number_of_one_time_keys(account_.get()); }

void Account::generate_one_time_keys(std::size_t count, Random& random) {
  if (count == 0) return;
  auto seed = random_bytes(random, olm_account_generate_one_time_keys_random_length(account_.get(), count));
  check(olm_account_generate_one_time_keys(account_.get(), count, seed.data(), seed.size()), account_.get());
}

void Account::generate_fallback_key(Random& random) {
  auto seed = random_bytes(random, olm_account_generate_fallback_key_random_length(account_.get()));
  check(olm_account_generate_fallback_key(account_.get(), seed.data(), seed.size()), account_.get());
}

std::vector<Account::PublicKey> Account::unpublished_one_time_keys() const {
  std::string json(olm_account_one_time_keys_length(account_.get()), '\0');
  const auto length = olm_account_one_time_keys(account_.get(), json.data(), json.size());
  check(length, account_.get());
  json.resize(length);
  return read_public_keys(json);
}

std::optional<Account::PublicKey> Account::unpublished_fallback_key() const {
  std::string json(olm_account_unpublished_fallback_key_length(account_.get()), '\0');
  const auto length = olm_account_unpublished_fallback_key(account_.get(), json.data(), json.size());
  check(length, account_.get());
  json.resize(length);
  auto keys = read_public_keys(json);
  if (keys.empty()) return std::nullopt;
  return std::move(keys.front());
}

void Account::mark_keys_published() { check(olm_account_mark_keys_as_published(account_.get()), account_.get()); }

bool Account::remove_one_time_keys(const Session& session) {
  return olm_remove_one_time_keys(account_.get(), session.olm()) != olm_error();
}

}  // namespace lumbrio::e2ee
