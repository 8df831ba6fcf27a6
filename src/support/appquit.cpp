/*
 * By default, quitting asks Qt's event loop to end.
 */
#include "support/appquit.h"

#include <QCoreApplication>

void AppQuit::quit()
{
    QCoreApplication::quit();
}
