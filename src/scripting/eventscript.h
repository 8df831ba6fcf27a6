// One event's script: its source compiled once against the event's context,
// what its last compile or run reported, and when it last ran (for the
// event's minimum interval).
#pragma once

#include <QJSValue>
#include <QString>

class ScriptContext;

class EventScript
{
public:
    // The error number of a compile error is the JavaScript error's type as
    // QJSValue::ErrorType counts it; a syntax error, the usual one, is 5.
    static constexpr qint32 SyntaxErrorNumber = 5;
    // A script the watchdog has stopped this many times is switched off for
    // the rest of the run: one that always runs away would otherwise hold
    // the window up at every trigger.
    static constexpr int StopsBeforeSwitchOff = 3;

    explicit EventScript(const QString &eventName);

    QString source;
    ScriptContext *context = nullptr;

    bool compileError = false;
    QString resultMessage;
    bool runtimeError = false;
    QString name;
    qint64 lastStartTime = 0; // ticks
    qint64 lastEndTime = 0;

    // Compiles the source now; a compile error is reported (and shown) and
    // leaves the script unable to run. True when it compiled.
    bool Precompile();
    // Runs the compiled script to its end. A run-time error (a runaway
    // script stopped by the run limit among them) is reported, never passed
    // on. Nothing runs when the script did not compile or is switched off;
    // the stop that switches it off is logged and shown once.
    void Run();
    bool compiled() const { return !m_function.isUndefined(); }
    bool switchedOff() const { return m_stops >= StopsBeforeSwitchOff; }

    void ScriptError(const QString &message);
    bool hadError() const { return compileError || runtimeError; }

private:
    void Event_CompilerError(qint32 line, qint32 errorNumber, const QString &errorText);
    void Event_RuntimeError(qint32 line, const QString &message);
    void SwitchOff();

    QJSValue m_function;
    int m_stops = 0; // by the watchdog
};
