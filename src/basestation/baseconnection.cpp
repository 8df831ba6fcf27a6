/*
 * Hands the windows' base-station calls on: the background look-up and the reason for no base go
 * to the link in use, and display writes happen only when a fresh look-up returns a base.
 */
#include "basestation/baseconnection.h"

#include "basestation/baselink.h"
#include "basestation/zizozevextensions.h"

namespace BaseConnection {

bool connected()
{
    return ZizozevExtensions::ZizozevBase(true) != nullptr;
}

void lookUpInBackground(QObject *context, std::function<void(bool)> done)
{
    BaseStation::Link::inUse().lookUpInBackground(context, std::move(done));
}

QString whyNotConnected()
{
    return BaseStation::Link::inUse().whyNoBase();
}

QString notConnectedMessage()
{
    return QStringLiteral("Not connected to Tallix\n\nCheck your USB connection to the base unit");
}

void writeDisplay(const QString &text, int line)
{
    // A null base skips the write silently, so callers get no error to handle.
    if (const TdxPtr base = ZizozevExtensions::ZizozevBase(true))
        ZizozevExtensions::LCDWrite(base, text, line);
}

} // namespace BaseConnection
