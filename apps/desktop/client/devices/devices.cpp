// The devices' state starts from the cache the account's open loaded.
#include "apps/desktop/client/devices/devices.h"

#include <utility>

namespace lumbrio::client {

Devices::Devices(std::shared_ptr<Client> client, DeviceCache cache)
    : client(std::move(client)), cache(std::move(cache)) {}

}  // namespace lumbrio::client
