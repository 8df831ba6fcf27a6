/*
 * Hands work to the event loop as a queued call on the application object.
 */
#include "support/afterstep.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace AfterStep {

void post(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        work();
        return;
    }
    // Queued calls run in the order they were posted.
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

} // namespace AfterStep
