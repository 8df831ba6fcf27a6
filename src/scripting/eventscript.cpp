/*
 * Compiles and runs one event's script through ScriptEngine and keeps what its last compile or run
 * reported. Precompile keeps the compiled function only when the compile succeeds, so after a
 * compile error compiled() stays false and Run does nothing. Run counts the runs the watchdog
 * interrupted, and the stop that reaches StopsBeforeSwitchOff switches the script off for good. A
 * compile error is logged and shown in a message box; a run-time error is only logged.
 */
#include "scripting/eventscript.h"

#include "scripting/scriptengine.h"
#include "support/dialogutils.h"
#include "support/logfileutils.h"

EventScript::EventScript(const QString &eventName)
    : name(eventName)
{
}

bool EventScript::Precompile()
{
    QJSValue function;
    const ScriptEngine::Outcome o = ScriptEngine::compile(name, source, function);
    if (!o.ok) {
        Event_CompilerError(o.line, o.errorNumber, o.message);
        return false;
    }
    // Stored only after success, so a failed first compile leaves the function undefined and
    // compiled() false.
    m_function = function;
    return true;
}

void EventScript::Run()
{
    if (!compiled() || switchedOff())
        return;
    const ScriptEngine::Outcome o = ScriptEngine::run(m_function);
    if (!o.ok)
        Event_RuntimeError(o.line, o.message);
    // Equality rather than >=, so SwitchOff runs once, on exactly the third stop; a run that both
    // errs and is interrupted is logged first, then counted.
    if (o.interrupted && ++m_stops == StopsBeforeSwitchOff)
        SwitchOff();
}

void EventScript::SwitchOff()
{
    // Turns a duration into seconds as text, e.g. 2500 ms gives "2.5".
    const auto seconds = [](std::chrono::milliseconds ms) { return QString::number(double(ms.count()) / 1000.0); };
    LogFileUtils::LogAction(name + QStringLiteral(" script: switched off for the rest of the run after %1 stops")
                                       .arg(StopsBeforeSwitchOff));
    DialogUtils::PlainMessage(
        QStringLiteral("The script of the event \"%1\" had to be stopped %2 times: it ran for more than %3 seconds "
                       "without waiting, or took more than %4 seconds in all. So that it cannot hold Tallix up again, "
                       "Tallix has switched it off until Tallix is started again; the event's usual actions go on "
                       "without it.\n\nCorrect the script in the file Scripts.plist in your course folder.")
            .arg(name, QString::number(StopsBeforeSwitchOff), seconds(ScriptEngine::runLimit()),
                 seconds(ScriptEngine::runBudget())));
}

void EventScript::ScriptError(const QString &message)
{
    // Only records the error: unlike the two handlers below, nothing is logged or shown.
    runtimeError = true;
    resultMessage = message;
}

void EventScript::Event_CompilerError(qint32 line, qint32 errorNumber, const QString &errorText)
{
    compileError = true;
    resultMessage = QStringLiteral("Compile error ") + QString::number(errorNumber) + QStringLiteral(" on line ")
                    + QString::number(line) + QStringLiteral(" message : ") + errorText;
    LogFileUtils::LogAction(name + QStringLiteral(" script: ") + resultMessage);
    DialogUtils::PlainMessage(name + QStringLiteral("compile error") + QStringLiteral("\n\n") + resultMessage
                              + QStringLiteral("\n\n") + QStringLiteral("This application may not function as expected quit"));
}

void EventScript::Event_RuntimeError(qint32 line, const QString &message)
{
    runtimeError = true;
    resultMessage = QStringLiteral("Runtime error on line ") + QString::number(line)
                    + QStringLiteral(" exception message : ") + message;
    // Nothing is shown while the class watches; the action log is where a
    // typo in a script can be found afterwards.
    LogFileUtils::LogAction(name + QStringLiteral(" script: ") + resultMessage);
}
