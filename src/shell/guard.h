// The one guard around the program's entry points: an exception that leaves
// an event or slot handler ends here and goes to the application object's
// unhandled-error report. GuardedApplication puts the guard around every event
// the framework delivers; Guard::run covers the few entry points that run
// outside the event loop (the start-up before it).
#pragma once

#include <QApplication>

#include <exception>
#include <utility>

namespace Guard {

// Hands an error to App::Event_UnhandledException (logged when there is no
// application object).
void reportUnhandled(const std::exception *error) noexcept;

template <class F>
void run(F &&fn) noexcept
{
    try {
        std::forward<F>(fn)();
    } catch (const std::exception &e) {
        reportUnhandled(&e);
    } catch (...) {
        reportUnhandled(nullptr);
    }
}

} // namespace Guard

class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
