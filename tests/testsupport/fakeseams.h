// Small fakes of seams that several test programs register: each is
// registered for as long as it lives and puts back what was there before.
#pragma once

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
