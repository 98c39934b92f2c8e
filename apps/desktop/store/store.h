// A profile's open database with its sub-keys. All SQL of the profile goes
// through its one connection, held behind the connection lock for one
// operation's statements only; sealing and opening happen outside the lock.
// The lock is recursive so that a `Transaction` (transaction.h) can hold it
// while the ordinary operations of its thread run inside it; it is last in the
// rank table (base/lock_ranks.h): no other ranked lock is taken under it.
#pragma once

#include "base/random.h"
#include "base/ranked_mutex.h"
#include "apps/desktop/store/secret.h"
#include "apps/desktop/store/sqlite.h"

#include <memory>
#include <mutex>

namespace lumbrio::store {

class ProfileLock;

class Store {
 public:
  // `lock`: the profile's lock (profile_lock.h), let go after the connection closes.
  Store(SecretKey data_key, SecretKey tag_key, SecretKey pickle_key, sqlite::Connection conn,
        Random& random = system_random(), std::shared_ptr<const ProfileLock> lock = nullptr);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const SecretKey& data_key() const noexcept { return data_key_; }
  const SecretKey& tag_key() const noexcept { return tag_key_; }
  const SecretKey& pickle_key() const noexcept { return pickle_key_; }
  Random& random() const noexcept { return random_; }

  // The connection, for as long as the returned guard lives.
  class Locked {
   public:
    const sqlite::Connection& conn() const noexcept { return conn_; }

   private:
    friend class Store;
    using Mutex = RankedMutex<std::recursive_mutex>;
    Locked(Mutex& mutex, const sqlite::Connection& conn) : lock_(mutex), conn_(conn) {}
    std::unique_lock<Mutex> lock_;
    const sqlite::Connection& conn_;
  };
  Locked lock() const { return Locked(mutex_, conn_); }

 private:
  std::shared_ptr<const ProfileLock> lock_;  // first: it goes last
  SecretKey data_key_;
  SecretKey tag_key_;
  SecretKey pickle_key_;
  mutable Locked::Mutex mutex_{LockName::store_connection};
  sqlite::Connection conn_;
  Random& random_;
};

}  // namespace lumbrio::store
