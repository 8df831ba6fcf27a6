#include "scripting/scriptengine.h"

#include "scripting/eventscript.h"
#include "scripting/scriptcontext.h"
#include "scripting/watchdog.h"
#include "support/programstate.h"

#include <QJSEngine>
#include <QMetaMethod>
#include <QSet>

#include <algorithm>
#include <map>

namespace ScriptEngine {
namespace {

// Member order is the order of destruction in reverse: the compiled scripts
// and the contexts' wrappers go before the watchdog and the engine.
struct Host
{
    explicit Host(Watchdog::Now now)
        : watchdog([this] { engine.setInterrupted(true); }, now ? std::move(now) : Watchdog::Now(&Watchdog::Clock::now))
    {
        // Taken before any script runs, so no script can put its own
        // function in its place.
        functionConstructor = engine.globalObject().property(QStringLiteral("Function"));
    }

    struct Context
    {
        std::unique_ptr<ScriptContext> object;
        QJSValue value; // the object as the scripts see it
    };

    QJSEngine engine;
    QJSValue functionConstructor;
    Watchdog watchdog;
    std::map<QString, Context> contexts;                     // by folded name
    std::map<QString, std::unique_ptr<EventScript>> scripts; // by folded name
};

struct Limits
{
    std::chrono::milliseconds run = DefaultRunLimit;
    std::chrono::milliseconds budget = DefaultRunBudget;
    Watchdog::Now clock; // none: the steady clock
};

// The engine of the run and its limits. The program state ends before the
// application object, so the engine (a QObject) goes while that still
// exists; ending it stops the watchdog's thread first (Host's order).
struct EngineState
{
    std::unique_ptr<Host> host; // made on first use
    Limits limits;
};

EngineState &engineState()
{
    return ProgramState::current().part<EngineState>();
}

std::unique_ptr<Host> &hostSlot()
{
    return engineState().host;
}

Limits &limits()
{
    return engineState().limits;
}

// The global name under which a script is called for the length of its
// run: only a program the engine evaluates reports where a thrown value
// that is not an Error came from.
const QString RunSlot = QStringLiteral("__tallixEventScript");

Host &host()
{
    std::unique_ptr<Host> &slot = hostSlot();
    if (!slot)
        slot = std::make_unique<Host>(limits().clock);
    return *slot;
}

QString folded(const QString &name)
{
    return name.toCaseFolded();
}

// The names the scripts see: every invokable method of the context, bound
// to the event's context; env takes its extra texts as a list.
QString bindings()
{
    static const QString text = [] {
        const QMetaObject &meta = ScriptContext::staticMetaObject;
        QStringList names;
        QSet<QString> seen;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod m = meta.method(i);
            if (m.methodType() != QMetaMethod::Method || m.access() != QMetaMethod::Public)
                continue;
            const QString name = QString::fromLatin1(m.name());
            if (seen.contains(name))
                continue;
            seen.insert(name);
            if (name == QLatin1String("env"))
                names << QStringLiteral("env = (key, ...extra) => context.env(key, extra)");
            else
                names << QStringLiteral("%1 = (...a) => context.%1(...a)").arg(name);
        }
        return QStringLiteral("const ") + names.join(QStringLiteral(", ")) + QStringLiteral(";");
    }();
    return text;
}

// Everything in front of the source stays on its first line, so the lines
// the engine reports are the source's own. The source has been found to be
// a whole function body first, so it cannot end `script` early.
QString program(const QString &source)
{
    return QStringLiteral("(function (context) { \"use strict\"; ") + bindings()
           + QStringLiteral(" const script = function () { ") + source + QStringLiteral("\n}; return script; })");
}

Outcome errorOutcome(const QJSValue &error)
{
    Outcome o;
    o.ok = false;
    o.line = error.property(QStringLiteral("lineNumber")).toInt();
    o.errorNumber = qint32(error.errorType());
    o.message = error.property(QStringLiteral("message")).toString();
    return o;
}

qint32 lineCount(const QString &source)
{
    return qint32(source.count(QLatin1Char('\n'))) + 1;
}

// Where and why a source that is not a whole function body fails. The
// engine's function constructor only says "Parse error", so the source is
// parsed again where nothing can run: in an engine of its own, after a
// `throw` that ends the program before anything else in it.
Outcome syntaxOutcome(const QString &source)
{
    QJSEngine scratch;
    const QJSValue parsed = scratch.evaluate(QStringLiteral("throw 0; (function () { \"use strict\"; ") + source
                                             + QStringLiteral("\n})"));
    Outcome o;
    o.ok = false;
    o.errorNumber = qint32(QJSValue::SyntaxError);
    if (parsed.isError() && parsed.errorType() == QJSValue::SyntaxError) {
        // The end of the source is where an unclosed block is noticed.
        o.line = std::clamp(parsed.property(QStringLiteral("lineNumber")).toInt(), 1, lineCount(source));
        o.message = parsed.property(QStringLiteral("message")).toString();
    } else {
        o.line = 1;
        o.message = QStringLiteral("the script closes more than it opens (a \"}\" or \")\" too many), so it "
                                   "would end before its own end");
    }
    return o;
}

// The line of the script's own code a thrown value came from, from the
// first frame of the stack ("function:line:column:file").
qint32 thrownLine(const QStringList &trace)
{
    return trace.isEmpty() ? 0 : trace.first().section(QLatin1Char(':'), 1, 1).toInt();
}

// A compile step under the watchdog, like a run: should anything of a
// source run there after all, it is stopped. A step found past a bound
// when it returns counts as stopped too, so whether it was does not hang
// on when the watchdog's thread last looked.
template <typename Step>
QJSValue watched(Step step, bool &stopped, bool &overBudget)
{
    Host &h = host();
    const quint64 ticket = h.watchdog.startRun(limits().run, limits().budget);
    const QJSValue result = step();
    h.watchdog.check();
    stopped = h.watchdog.endRun(ticket, &overBudget) || h.engine.isInterrupted();
    if (stopped)
        h.engine.setInterrupted(false);
    return result;
}

Outcome stoppedWhileCompiling(bool overBudget)
{
    Outcome o;
    o.ok = false;
    o.interrupted = true;
    o.errorNumber = qint32(QJSValue::GenericError);
    o.message = overBudget
                    ? QStringLiteral("preparing the script took more than %1 ms, the most a script's whole run may "
                                     "take, and was stopped")
                          .arg(limits().budget.count())
                    : QStringLiteral("preparing the script took more than %1 ms and was stopped").arg(limits().run.count());
    return o;
}

} // namespace

std::chrono::milliseconds runLimit()
{
    return limits().run;
}

void setRunLimit(std::chrono::milliseconds limit)
{
    limits().run = limit;
}

std::chrono::milliseconds runBudget()
{
    return limits().budget;
}

void setRunBudget(std::chrono::milliseconds budget)
{
    limits().budget = budget;
}

void setClock(Watchdog::Now now)
{
    limits().clock = now;
    if (hostSlot())
        hostSlot()->watchdog.setClock(now ? std::move(now) : Watchdog::Now(&Watchdog::Clock::now));
}

QJSEngine &engine()
{
    return host().engine;
}

namespace {

Host::Context &contextEntry(const QString &eventName)
{
    Host &h = host();
    Host::Context &entry = h.contexts[folded(eventName)];
    if (!entry.object) {
        entry.object = std::make_unique<ScriptContext>();
        QJSEngine::setObjectOwnership(entry.object.get(), QJSEngine::CppOwnership);
        entry.value = h.engine.newQObject(entry.object.get());
    }
    return entry;
}

} // namespace

ScriptContext *context(const QString &eventName)
{
    return contextEntry(eventName).object.get();
}

EventScript *cachedScript(const QString &eventName)
{
    Host &h = host();
    const auto it = h.scripts.find(folded(eventName));
    return it == h.scripts.end() ? nullptr : it->second.get();
}

EventScript *cacheScript(std::unique_ptr<EventScript> script)
{
    Host &h = host();
    auto &slot = h.scripts[folded(script->name)];
    slot = std::move(script);
    return slot.get();
}

Outcome compile(const QString &eventName, const QString &source, QJSValue &function)
{
    Host &h = host();
    bool stopped = false;
    bool overBudget = false;
    // The function constructor parses the source alone, as a function's
    // body, and runs none of it: a source that would close the function it
    // is placed in fails here.
    const QJSValue body = watched(
        [&] {
            return QJSValue(h.functionConstructor)
                .callAsConstructor({QJSValue(QStringLiteral("\"use strict\"; ") + source + QLatin1Char('\n'))});
        },
        stopped, overBudget);
    if (stopped)
        return stoppedWhileCompiling(overBudget);
    if (body.isError())
        return syntaxOutcome(source);

    const QJSValue factory
        = watched([&] { return h.engine.evaluate(program(source), eventName, 1); }, stopped, overBudget);
    if (stopped)
        return stoppedWhileCompiling(overBudget);
    if (factory.isError())
        return errorOutcome(factory);
    const Host::Context &context = contextEntry(eventName);
    const QJSValue made = watched([&] { return QJSValue(factory).call({context.value}); }, stopped, overBudget);
    if (stopped)
        return stoppedWhileCompiling(overBudget);
    if (made.isError())
        return errorOutcome(made);
    function = made;
    return {};
}

Outcome run(const QJSValue &function)
{
    Host &h = host();
    QJSValue global = h.engine.globalObject();
    global.setProperty(RunSlot, function);
    QStringList trace;
    const quint64 ticket = h.watchdog.startRun(limits().run, limits().budget);
    const QJSValue result = h.engine.evaluate(RunSlot + QStringLiteral("()"), QString(), 1, &trace);
    bool overBudget = false;
    const bool fired = h.watchdog.endRun(ticket, &overBudget);
    global.deleteProperty(RunSlot);
    const bool interrupted = h.engine.isInterrupted();
    if (fired || interrupted)
        h.engine.setInterrupted(false);
    // An interrupted run leaves no stack behind, only its error.
    const bool thrown = !trace.isEmpty() || result.isError();
    if ((fired || interrupted) && thrown) {
        Outcome o;
        o.ok = false;
        o.interrupted = true;
        o.errorNumber = qint32(QJSValue::GenericError);
        o.message = overBudget ? QStringLiteral("the script took more than %1 ms in all, waiting included, and was stopped")
                                     .arg(limits().budget.count())
                               : QStringLiteral("the script ran for more than %1 ms without waiting and was stopped")
                                     .arg(limits().run.count());
        return o;
    }
    if (!thrown)
        return {};
    if (result.isError())
        return errorOutcome(result);
    // A thrown value that is not an Error (`throw "oops"`) is no result.
    Outcome o;
    o.ok = false;
    o.line = thrownLine(trace);
    o.errorNumber = qint32(QJSValue::GenericError);
    o.message = QStringLiteral("uncaught exception ") + result.toString();
    return o;
}

Waiting::Waiting()
{
    host().watchdog.suspend();
}

Waiting::~Waiting()
{
    if (ProgramState::exists() && hostSlot())
        hostSlot()->watchdog.resume();
}

bool pastBudget()
{
    return hostSlot() && hostSlot()->watchdog.pastBudget();
}

void shutdown()
{
    hostSlot().reset();
}

} // namespace ScriptEngine
