// The order in which the program's windows stand on the screen, as a window
// system without a window manager stacks them: a window that is shown, or
// raised, goes on top of the others. Qt's offscreen platform keeps no such
// order, so tests that ask which window covers which watch it here. The
// program lowers no window: every change of a window's place in the stack
// counts as a raise.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

class WindowStack : public QObject
{
public:
    WindowStack() { QCoreApplication::instance()->installEventFilter(this); }
    ~WindowStack() override { QCoreApplication::instance()->removeEventFilter(this); }
    WindowStack(const WindowStack &) = delete;
    WindowStack &operator=(const WindowStack &) = delete;

    // Whether `upper` stands above `lower`: both were shown while the stack
    // watched, and `upper` came to the top after `lower` last did.
    bool above(const QWidget *upper, const QWidget *lower) const
    {
        const qsizetype u = indexOf(upper);
        const qsizetype l = indexOf(lower);
        return u >= 0 && l >= 0 && u > l;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::ZOrderChange) && watched->isWidgetType()) {
            auto *window = static_cast<QWidget *>(watched);
            if (window->isWindow()) {
                m_stack.removeIf([window](const QPointer<QWidget> &w) { return !w || w == window; });
                m_stack.append(window);
            }
        }
        return false;
    }

private:
    qsizetype indexOf(const QWidget *window) const
    {
        for (qsizetype i = 0; i < m_stack.size(); ++i)
            if (m_stack.at(i) == window)
                return i;
        return -1;
    }

    // Bottom first.
    QList<QPointer<QWidget>> m_stack;
};
