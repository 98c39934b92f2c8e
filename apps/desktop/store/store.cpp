// The Store record.
#include "apps/desktop/store/store.h"

#include <utility>

namespace lumbrio::store {

// The connection is moved in and owned from here on, while `random` is kept by reference and must
// outlive the Store.
Store::Store(SecretKey data_key, SecretKey tag_key, SecretKey pickle_key, sqlite::Connection conn,
             Random& random, std::shared_ptr<const ProfileLock> lock)
    : lock_(std::move(lock)),
      data_key_(data_key), tag_key_(tag_key), pickle_key_(pickle_key), conn_(std::move(conn)), random_(random) {}

}  // namespace lumbrio::store
