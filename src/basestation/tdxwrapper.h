// The program's handles on the device layer: TdxMgrWrapper owns the device
// manager and hands out one TdxWrapper per connected base, the same handle for
// as long as the manager gives the same device object.
#pragma once

#include "basestation/transport.h"

#include <memory>

class TdxWrapper
{
public:
    explicit TdxWrapper(std::shared_ptr<BaseStation::Transport> obj);

    BaseStation::OptionalBlock waitForMessage(int timeMs);
    qint32 messagesWaiting();
    bool sendMessage(const BaseStation::Block &block);

    const std::shared_ptr<BaseStation::Transport> &obj() const { return m_obj; }

private:
    std::shared_ptr<BaseStation::Transport> m_obj;
};

// Handles are shared: the manager's cache, the link's last base and the
// acceptance marks may hold the same one. Holding it keeps its device object
// alive, so a new device can never be mistaken for an old one by address.
using TdxPtr = std::shared_ptr<TdxWrapper>;

class TdxMgrWrapper
{
public:
    // Takes the registered backend (Seam<DeviceManager>; none registered: a
    // manager that finds none), which must outlive the wrapper.
    TdxMgrWrapper();
    explicit TdxMgrWrapper(BaseStation::DeviceManager &obj);

    qint32 deviceCount();
    // nullptr when the manager has no device at that index.
    TdxPtr device(qint32 index);
    QString whyNone();

private:
    TdxPtr m_wrapper;
    BaseStation::DeviceManager *m_obj;
};
