/*
 * Thin forwarding wrappers. TdxWrapper passes each call straight to its transport. TdxMgrWrapper
 * forwards to the device manager and caches one TdxWrapper, replacing it only when the manager
 * hands out a different transport object.
 */
#include "basestation/tdxwrapper.h"

TdxWrapper::TdxWrapper(std::shared_ptr<BaseStation::Transport> obj)
    : m_obj(std::move(obj))
{
}

BaseStation::OptionalBlock TdxWrapper::waitForMessage(int timeMs)
{
    return m_obj->waitForReport(timeMs);
}

qint32 TdxWrapper::messagesWaiting()
{
    return m_obj->reportsWaiting();
}

bool TdxWrapper::sendMessage(const BaseStation::Block &block)
{
    return m_obj->sendReport(block);
}

TdxMgrWrapper::TdxMgrWrapper()
    : TdxMgrWrapper(Seam<BaseStation::DeviceManager>::get())
{
}

TdxMgrWrapper::TdxMgrWrapper(BaseStation::DeviceManager &obj)
    : m_obj(&obj)
{
}

qint32 TdxMgrWrapper::deviceCount()
{
    return m_obj->deviceCount();
}

QString TdxMgrWrapper::whyNone()
{
    return m_obj->whyNone();
}

TdxPtr TdxMgrWrapper::device(qint32 index)
{
    auto dev = m_obj->device(index);
    if (!dev)
        return nullptr;
    // The comparison is by pointer identity. After a replug the transport differs, so a new handle
    // is made, while anyone still holding the old handle keeps the old transport alive.
    if (!m_wrapper || m_wrapper->obj() != dev)
        m_wrapper = std::make_shared<TdxWrapper>(std::move(dev));
    return m_wrapper;
}
