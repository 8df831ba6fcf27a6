// A window's control found by its object name, for tests that press or read
// it as a user would. The window keeps its controls to itself; a name that
// is gone ends the test program with the name, rather than a null pointer.
#pragma once

#include <QApplication>
#include <QObject>
#include <QString>
#include <QWidget>

template <class T>
T *part(const QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control named %s in %s", name, qPrintable(window->objectName()));
    return found;
}

// The shown top-level window of class T (one the program opened itself, a
// settings window, a warning), or nullptr when none is shown.
template <class T>
T *shownWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<T *>(top); window && window->isVisible())
            return window;
    return nullptr;
}
