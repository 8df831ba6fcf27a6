// The device layer under the base-station link: a transport moves 64-byte
// blocks to and from one base station, and a device manager finds the
// connected bases. The hidapi backend (hid/) and the simulated base (sim/)
// implement both; the program registers one of them (Seam<DeviceManager>)
// before the first access. Only the link's own thread calls them.
#pragma once

#include "basestation/block.h"
#include "support/seam.h"

#include <QString>

#include <memory>

namespace BaseStation {

// One connected base station. Timeouts are in milliseconds: waitForReport
// returns the oldest block received and not yet taken at once when there is
// one, otherwise waits at most `timeoutMs` for the next one (0: do not wait)
// and returns std::nullopt when none came. A base that has gone away refuses
// every send and returns nothing, without waiting.
class Transport
{
public:
    virtual ~Transport() = default;
    // True when the block was handed to the base.
    virtual bool sendReport(const Block &block) = 0;
    virtual OptionalBlock waitForReport(int timeoutMs) = 0;
    // Blocks received and not yet taken.
    virtual int reportsWaiting() = 0;
    virtual QString name() const = 0;
};

// Finds the connected bases. device(index) returns the same object for as
// long as the same base stays connected; a base that is unplugged and plugged
// in again is a new object, and object identity is how the link tells a new
// base from the known one. The link takes the one registered when it first
// needs a device manager; with none registered this default finds no base.
class DeviceManager
{
public:
    virtual ~DeviceManager() = default;
    virtual int deviceCount() { return 0; }
    // nullptr when there is no device at that index.
    virtual std::shared_ptr<Transport> device(int index)
    {
        Q_UNUSED(index);
        return nullptr;
    }
    // Why the last deviceCount found no base, in words for the instructor
    // (what is missing and what to do); empty when there is nothing more to
    // say than that no base is there.
    virtual QString whyNone() { return {}; }
};

} // namespace BaseStation
