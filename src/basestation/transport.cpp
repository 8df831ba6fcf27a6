/*
 * One process-wide device manager lives in a function-local static, and it is set and read only
 * through the two functions below.
 */
#include "basestation/transport.h"

namespace BaseStation {
namespace {

std::shared_ptr<DeviceManager> &backend()
{
    static std::shared_ptr<DeviceManager> b;
    return b;
}

} // namespace

void installBackend(std::shared_ptr<DeviceManager> manager)
{
    backend() = std::move(manager);
}

std::shared_ptr<DeviceManager> installedBackend()
{
    return backend();
}

} // namespace BaseStation
