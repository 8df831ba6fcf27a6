#include "shell/guard.h"

#include "shell/app.h"
#include "support/logfileutils.h"

namespace Guard {

void reportUnhandled(const std::exception *error) noexcept
{
    // The report itself must not throw back into the framework: an error
    // inside it is the case the report passes over.
    try {
        if (App *app = App::instance()) {
            app->Event_UnhandledException(error);
            return;
        }
        LogFileUtils::LogAction(QStringLiteral("Unhandled error without an application object: ")
                                + (error ? QString::fromLocal8Bit(error->what()) : QStringLiteral("unknown")));
    } catch (...) {
    }
}

} // namespace Guard

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    Guard::run([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
