// Scaffolding shared by the kit's tests: a window-system backend that records
// what the floating windows ask of it, and a fading window whose update
// answers are scripted.
#pragma once

#include "support/gui/uideclares.h"
#include "uikit/fadetimer.h"
#include "uikit/fadewindow.h"

#include <QCoreApplication>
#include <QList>
#include <QMouseEvent>
#include <functional>
#include <gtest/gtest.h>

// A drag step with the left button held, delivered at once (QTest's moves
// reach widgets only at the next event-loop turn).
inline void dragTo(QWidget *w, QPoint local)
{
    QMouseEvent e(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

class RecordingBackend : public UIDeclares::WindowBackend
{
public:
    int setGroupLevel(QWidget *window, int level) override
    {
        levels.append({window, level});
        return 0;
    }
    void setAlpha(QWidget *window, double alpha) override { alphas.append({window, alpha}); }
    int changeAttributes(QWidget *window, quint32 setBits, quint32) override
    {
        attributes.append({window, setBits});
        return 0;
    }
    QRect structureBounds(QWidget *window) override { return window->frameGeometry(); }
    void transition(QWidget *, const QRect &) override {}

    qsizetype alphaCallsFor(const QWidget *w) const
    {
        return std::count_if(alphas.begin(), alphas.end(), [w](const auto &a) { return a.first == w; });
    }

    QList<QPair<QWidget *, int>> levels;
    QList<QPair<QWidget *, double>> alphas;
    QList<QPair<QWidget *, quint32>> attributes;

private:
    Seam<UIDeclares::WindowBackend>::Scoped m_installed{this};
};

class ScriptedWindow : public FadeWindow
{
public:
    explicit ScriptedWindow(bool answer = false)
        : answerDefault(answer)
    {
        resize(120, 80);
    }

    bool Event_UIUpdate() override
    {
        ++updates;
        if (onUpdate)
            onUpdate();
        return answers.isEmpty() ? answerDefault : answers.takeFirst();
    }
    void Event_Close() override { ++closes; }
    bool Event_CancelClose() override { return refuseClose; }

    // The window classes' own settings, which the tests vary on this window.
    using FadeWindow::closeBoxType;
    using FadeWindow::fadeOut;
    using FadeWindow::fadeUp;
    using FadeWindow::floater;
    using FadeWindow::minBoxType;
    using FadeWindow::sideBar;
    using FadeWindow::visibleAtOpen;

    QList<bool> answers;
    bool answerDefault;
    bool refuseClose = false;
    int updates = 0;
    int closes = 0;
    std::function<void()> onUpdate;
};

// Every kit test starts with the heartbeat off, the shared target at 1.0 and
// the window-system calls recorded.
class KitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FadeWindow::uiTimer()->setMode(FadeTimer::ModeOff);
        ScriptedWindow reset;
        reset.setDesirredAlpha(1.0f);
        FadeWindow::uiTimer()->removeFromUpdateList(&reset);
    }
    void TearDown() override { FadeWindow::uiTimer()->setMode(FadeTimer::ModeOff); }

    static FadeTimer *timer() { return FadeWindow::uiTimer(); }

    RecordingBackend backend;
};
