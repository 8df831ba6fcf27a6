// Whether the program can open its windows: without a graphical session it
// says so plainly (and how to run it under a virtual X server) instead of
// letting the toolkit abort with a core dump.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace DisplayCheck {

// A display to open windows on is named: DISPLAY or WAYLAND_DISPLAY, or a
// platform that needs none (QT_QPA_PLATFORM other than xcb or wayland).
bool sessionNamed(const QProcessEnvironment &environment);

// What the program prints when it has no graphical session; `command` is
// the command line it was started with (its name first), which the message
// suggests running again under a virtual X server, as given.
QString noDisplayMessage(const QStringList &command);

// For as long as it lives: a fatal error of the toolkit (its window-system
// connection failing as the application object is made) prints
// noDisplayMessage and ends the process with exit status 1, without the
// abort and its core dump.
class FatalGuard
{
public:
    explicit FatalGuard(const QStringList &command);
    ~FatalGuard();
    FatalGuard(const FatalGuard &) = delete;
    FatalGuard &operator=(const FatalGuard &) = delete;
};

} // namespace DisplayCheck
