// Small fakes of seams that several test programs register: each is
// registered for as long as it lives and puts back what was there before.
#pragma once

#include "support/dialogutils.h"
#include "support/eventscripts.h"
#include "support/systembeep.h"

#include <functional>

// Script events answered by a test's function (none: no script runs).
class FakeScriptEvents final : public ScriptEventRunner
{
public:
    using Handler = std::function<bool(const QString &name, const QStringList &arguments, qint32 minimumTicks)>;

    explicit FakeScriptEvents(Handler handler = {})
        : m_handler(std::move(handler))
    {
    }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    bool runEvent(const QString &name, const QStringList &arguments, qint32 minimumTicks) override
    {
        return m_handler ? m_handler(name, arguments, minimumTicks) : false;
    }

private:
    Handler m_handler;
    Seam<ScriptEventRunner>::Scoped m_installed{this};
};

// Counts the system beeps (a refused key, a refused vote).
class CountingBeep final : public SystemBeep
{
public:
    void beep() override { ++beeps; }
    int beeps = 0;

private:
    Seam<SystemBeep>::Scoped m_installed{this};
};

// Answers alerts from its queue like the scripted presenter, after running a
// test's callback with the alert's number (0 for the first): the base
// plugged back in while "Lost connection to base!" waits for "Retry".
class AlertScript : public DialogUtils::ScriptedPresenter
{
public:
    int runAlert(const DialogUtils::AlertRequest &request) override
    {
        if (onAlert)
            onAlert(m_count);
        ++m_count;
        return ScriptedPresenter::runAlert(request);
    }
    std::function<void(int)> onAlert;

private:
    int m_count = 0;
};
