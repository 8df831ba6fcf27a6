#include "basestation/baseconnection.h"

#include "basestation/zizozevextensions.h"

namespace BaseConnection {

bool connected()
{
    return ZizozevExtensions::ZizozevBase(true) != nullptr;
}

QString notConnectedMessage()
{
    return QStringLiteral("Not connected to Tallix\n\nCheck your USB connection to the base unit");
}

void writeDisplay(const QString &text, int line)
{
    if (const TdxPtr base = ZizozevExtensions::ZizozevBase(true))
        ZizozevExtensions::LCDWrite(base, text, line);
}

} // namespace BaseConnection
