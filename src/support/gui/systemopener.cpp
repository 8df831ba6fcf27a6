#include "support/gui/systemopener.h"

#include <QDesktopServices>

void SystemOpener::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}
