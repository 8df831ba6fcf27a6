#include "scripting/scriptengine.h"

#include "scripting/eventscript.h"
#include "scripting/scriptcontext.h"
#include "scripting/watchdog.h"
#include "support/modulestate.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QMetaMethod>
#include <QSet>

#include <map>

namespace ScriptEngine {
namespace {

// Member order is the order of destruction in reverse: the compiled scripts
// and the contexts' wrappers go before the watchdog and the engine.
struct Host
{
    Host()
        : watchdog([this] { engine.setInterrupted(true); })
    {
    }

    struct Context
    {
        std::unique_ptr<ScriptContext> object;
        QJSValue value; // the object as the scripts see it
    };

    QJSEngine engine;
    Watchdog watchdog;
    std::map<QString, Context> contexts;                     // by folded name
    std::map<QString, std::unique_ptr<EventScript>> scripts; // by folded name
};

std::unique_ptr<Host> &hostSlot()
{
    static std::unique_ptr<Host> host;
    return host;
}

std::chrono::milliseconds &limitSlot()
{
    static std::chrono::milliseconds limit = DefaultRunLimit;
    return limit;
}

const ModuleState::Reset reset([] {
    hostSlot().reset();
    limitSlot() = DefaultRunLimit;
});

Host &host()
{
    std::unique_ptr<Host> &slot = hostSlot();
    if (!slot) {
        slot = std::make_unique<Host>();
        // The engine must go while the application object still exists.
        static bool routineAdded = false;
        if (!routineAdded) {
            routineAdded = true;
            qAddPostRoutine([] { hostSlot().reset(); });
        }
    }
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
// the engine reports are the source's own. A thrown value that is not an
// Error (`throw "oops"`) is turned into one, so it cannot pass for a result.
QString program(const QString &source)
{
    return QStringLiteral("(function (context) { \"use strict\"; ") + bindings()
           + QStringLiteral(" const script = function () { ") + source
           + QStringLiteral("\n}; return function () { try { script(); } catch (e) { if (e instanceof Error) throw e; "
                            "throw new Error(\"uncaught exception \" + String(e)); } }; })");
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

} // namespace

std::chrono::milliseconds runLimit()
{
    return limitSlot();
}

void setRunLimit(std::chrono::milliseconds limit)
{
    limitSlot() = limit;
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
    const QJSValue factory = h.engine.evaluate(program(source), eventName, 1);
    if (factory.isError())
        return errorOutcome(factory);
    const QJSValue made = QJSValue(factory).call({contextEntry(eventName).value});
    if (made.isError())
        return errorOutcome(made);
    function = made;
    return {};
}

Outcome run(const QJSValue &function)
{
    Host &h = host();
    const quint64 ticket = h.watchdog.startRun(limitSlot());
    const QJSValue result = QJSValue(function).call();
    const bool fired = h.watchdog.endRun(ticket);
    const bool interrupted = h.engine.isInterrupted();
    if (fired || interrupted)
        h.engine.setInterrupted(false);
    if ((fired || interrupted) && result.isError()) {
        Outcome o;
        o.ok = false;
        o.interrupted = true;
        o.errorNumber = qint32(QJSValue::GenericError);
        o.message = QStringLiteral("the script ran for more than %1 ms without waiting and was stopped")
                        .arg(limitSlot().count());
        return o;
    }
    if (result.isError())
        return errorOutcome(result);
    return {};
}

Waiting::Waiting()
{
    host().watchdog.suspend();
}

Waiting::~Waiting()
{
    if (hostSlot())
        hostSlot()->watchdog.resume();
}

void shutdown()
{
    hostSlot().reset();
}

} // namespace ScriptEngine
