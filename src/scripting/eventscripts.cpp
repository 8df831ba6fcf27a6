#include "scripting/eventscripts.h"

#include "scripting/eventscript.h"
#include "scripting/scriptcontext.h"
#include "scripting/scriptengine.h"
#include "scripting/shellcommands.h"
#include "session/currentsession.h"
#include "support/appinfo.h"
#include "support/logfileutils.h"
#include "support/programstate.h"
#include "support/plistutils.h"
#include "support/ticks.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <map>

namespace EventScripts {
namespace {

// The file's date is looked at no more than once a second: the heartbeat
// raises its periodic events 50 times a second, and an edit of the file
// being seen a second later costs nobody anything.
constexpr qint64 kDateCheckTicks = 60;

struct State
{
    bool loaded = false;        // the file has been read at least once
    double lastModDate = 0;
    qint64 dateCheckedAt = 0;   // ticks
    std::map<QString, Dictionary> records; // folded event name -> record
    QSet<QString> running;      // folded names of the events whose script runs now
    // Triggers (their arguments) that came while their event's script ran,
    // by folded name, oldest first.
    std::map<QString, QList<QStringList>> waiting;
};

State &state()
{
    return ProgramState::current().part<State>();
}

const QString EnabledKey = QStringLiteral("enabled");
const QString LinkedToKey = QStringLiteral("LinkedTo");
const QString SourceKey = QStringLiteral("Source");

void logProblem(const QString &text)
{
    LogFileUtils::LogAction(QStringLiteral("Scripts.plist: ") + text);
}

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

// A record as the trigger may rely on it: "enabled" a Boolean, "LinkedTo"
// and "Source" texts. Whatever does not fit is logged and leaves the event
// without a script.
Dictionary checkedRecord(const QString &name, const Dictionary &raw)
{
    Dictionary record = raw;
    bool enabled = false;
    bool broken = false;
    if (!raw.hasKey(EnabledKey)) {
        logProblem(QStringLiteral("the event \"%1\" has no \"enabled\" key, so its script is off").arg(name));
    } else {
        const QVariant v = raw.value(EnabledKey);
        const QString text = v.toString().trimmed();
        if (v.typeId() == QMetaType::Bool) {
            enabled = v.toBool();
        } else if (isText(v) && (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                                 || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)) {
            enabled = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        } else {
            logProblem(QStringLiteral("\"enabled\" of the event \"%1\" is not true or false; the event has no script")
                           .arg(name));
            broken = true;
        }
    }
    for (const QString &key : {LinkedToKey, SourceKey}) {
        if (raw.hasKey(key) && !isText(raw.value(key))) {
            logProblem(QStringLiteral("\"%1\" of the event \"%2\" is not a text; the event has no script").arg(key, name));
            broken = true;
            record.remove(key);
        }
    }
    if (broken)
        enabled = false;
    record.setValue(EnabledKey, enabled);
    if (enabled && record.value(LinkedToKey).toString().isEmpty()
        && record.value(SourceKey).toString().trimmed().isEmpty())
        logProblem(QStringLiteral("the event \"%1\" is enabled but has no \"Source\"").arg(name));
    return record;
}

// Links are checked once the whole file is in: a link to an event the file
// lacks, or a chain that comes back on itself, is logged here, not at every
// trigger.
void checkLinks(const std::map<QString, Dictionary> &records, const QStringList &names)
{
    for (const QString &name : names) {
        const Dictionary &record = records.at(name.toCaseFolded());
        if (!record.value(EnabledKey).toBool())
            continue;
        QString link = record.value(LinkedToKey).toString();
        QSet<QString> seen{name.toCaseFolded()};
        while (!link.isEmpty()) {
            if (seen.contains(link.toCaseFolded())) {
                logProblem(QStringLiteral("the links of the event \"%1\" come back to \"%2\"; the event has no script")
                               .arg(name, link));
                break;
            }
            seen.insert(link.toCaseFolded());
            const auto next = records.find(link.toCaseFolded());
            if (next == records.end()) {
                logProblem(QStringLiteral("the event \"%1\" is linked to \"%2\", which the file does not have")
                               .arg(name, link));
                break;
            }
            link = next->second.value(LinkedToKey).toString();
        }
    }
}

QString sourceFollowingLinks(const QString &name, QSet<QString> &seen)
{
    if (seen.contains(name.toCaseFolded()))
        return {};
    seen.insert(name.toCaseFolded());
    const Dictionary *record = eventDict(name, true);
    if (!record)
        return {};
    const QString link = record->value(LinkedToKey).toString();
    if (!link.isEmpty())
        return sourceFollowingLinks(link, seen);
    return record->value(SourceKey).toString();
}

} // namespace

QString scriptsFile()
{
    const QString root = AppInfo::rootFolder();
    if (root.isEmpty())
        return {};
    // Only read here: a missing course folder simply has no scripts.
    return QDir(root).filePath(QStringLiteral("Scripts.plist"));
}

double scriptModDate()
{
    const QString file = scriptsFile();
    const QFileInfo info(file);
    if (file.isEmpty() || !info.exists())
        return 0;
    return double(info.lastModified().toMSecsSinceEpoch()) / 1000.0;
}

void revertChanges()
{
    State &s = state();
    s.loaded = true;
    s.dateCheckedAt = Ticks::now();
    s.records.clear();
    const QString file = scriptsFile();
    s.lastModDate = scriptModDate();
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;

    QVariant item;
    if (!PlistUtils::readItemFromFile(file, item, FolderItemExtensions::Links::InsideFolder, MaxScriptsFileBytes)) {
        logProblem(QStringLiteral("the file could not be read as a property list; no event scripts run"));
        return;
    }
    if (item.typeId() != QMetaType::fromType<Dictionary>().id()) {
        logProblem(QStringLiteral("the file does not hold a dictionary of events; no event scripts run"));
        return;
    }
    const Dictionary top = item.value<Dictionary>();
    QStringList names;
    for (const Dictionary::Entry &e : top.entries()) {
        if (e.value.typeId() != QMetaType::fromType<Dictionary>().id()) {
            logProblem(QStringLiteral("the entry \"%1\" is not a dictionary; the event has no script").arg(e.key));
            continue;
        }
        s.records[e.key.toCaseFolded()] = checkedRecord(e.key, e.value.value<Dictionary>());
        names << e.key;
    }
    checkLinks(s.records, names);
}

const Dictionary *eventDict(const QString &name, bool create)
{
    if (name.isEmpty())
        return nullptr;
    State &s = state();
    if (!s.loaded)
        revertChanges();
    const QString key = name.toCaseFolded();
    auto it = s.records.find(key);
    if (it == s.records.end()) {
        if (!create)
            return nullptr;
        Dictionary placeholder;
        placeholder.setValue(QStringLiteral("name"), name);
        placeholder.setValue(QStringLiteral("source"), QString());
        placeholder.setValue(EnabledKey, false);
        it = s.records.emplace(key, placeholder).first;
    }
    // Good until the file is read again.
    return &it->second;
}

namespace {

// Reads the file again when it changed, looking at its date at most once a
// second (and again whenever the clock went back).
void refreshIfChanged()
{
    State &s = state();
    if (!s.loaded) {
        revertChanges();
        return;
    }
    const qint64 now = Ticks::now();
    if (now >= s.dateCheckedAt && now - s.dateCheckedAt < kDateCheckTicks)
        return;
    s.dateCheckedAt = now;
    if (scriptModDate() != s.lastModDate)
        revertChanges();
}

} // namespace

QVariant eventProp(const QString &name, const QString &key, const QVariant &fallback)
{
    refreshIfChanged();
    const Dictionary *record = eventDict(name, true);
    return record ? record->value(key, fallback) : fallback;
}

QString debugPrefix()
{
    return {};
}

QString eventSource(const QString &name, bool withPrefix)
{
    QSet<QString> seen;
    return (withPrefix ? debugPrefix() : QString()) + sourceFollowingLinks(name, seen);
}

EventScript *eventInstance(const QString &name, const Dictionary *props)
{
    EventScript *script = ScriptEngine::cachedScript(name);
    if (!script) {
        if (!eventProp(name, EnabledKey, false).toBool())
            return nullptr;
        const QString source = eventSource(name, true).trimmed();
        if (source.isEmpty())
            return nullptr;
        auto made = std::make_unique<EventScript>(name);
        made->source = source;
        made->context = ScriptContext::instance(name);
        // Kept before it is compiled: a compile error's box waits in an
        // event loop, where the heartbeat raises the periodic events again,
        // and each must find this script rather than compile (and show its
        // error) once more.
        script = ScriptEngine::cacheScript(std::move(made));
        script->Precompile();
    }
    script->context->setProps(props);
    script->context->scriptProps.setValue(QStringLiteral("sessionID"), Voting::CurrentSession(true)->lectureID());
    script->context->scriptProps.setValue(QStringLiteral("scriptName"), name);
    return script;
}

EventScript *eventInstance(const QString &name, const QStringList &args)
{
    if (args.size() < 2)
        return eventInstance(name, static_cast<const Dictionary *>(nullptr));
    Dictionary props;
    for (qsizetype i = 0; i + 1 < args.size(); i += 2)
        props.setValue(args.at(i), args.at(i + 1));
    return eventInstance(name, &props);
}

bool runTriggeredEvent(const QString &name, const QStringList &args, qint32 minimumTicks)
{
    State &s = state();
    const QString key = name.toCaseFolded();
    // While an event's script waits (a web request, a command, a message)
    // the event loop runs and the same event can come again; it is not run
    // inside itself. A periodic trigger is simply skipped. Any other (the
    // instructor's second press among them) is the script's to handle: it
    // runs after the running one, in order, with its own properties, and is
    // reported as handled, so the remote's own action never runs for it.
    if (s.running.contains(key)) {
        if (minimumTicks > 0)
            return false;
        QList<QStringList> &queue = s.waiting[key];
        if (queue.size() >= MaxWaitingTriggers) {
            LogFileUtils::LogAction(name + QStringLiteral(" script: a trigger that came while %1 others waited for the "
                                                          "running script was dropped")
                                               .arg(queue.size()));
            return true;
        }
        queue.append(args);
        return true;
    }

    EventScript *script = eventInstance(name, args);
    if (!script)
        return false;
    // A script that did not compile runs nothing, so it must not tell the
    // caller that it handled the event: the instructor's remote would lose
    // its own actions to a typo. The same holds for one switched off.
    if (!script->compiled() || script->switchedOff())
        return false;
    if (minimumTicks > 0 && Ticks::now() < std::max(script->lastStartTime, script->lastEndTime) + minimumTicks)
        return false;

    s.running.insert(key);
    for (;;) {
        script->lastStartTime = Ticks::now();
        script->Run();
        script->lastEndTime = Ticks::now();
        QList<QStringList> &queue = state().waiting[key];
        if (queue.isEmpty())
            break;
        const QStringList next = queue.takeFirst();
        if (script->switchedOff()) {
            LogFileUtils::LogAction(name + QStringLiteral(" script: %1 waiting trigger(s) dropped, the script is "
                                                          "switched off")
                                               .arg(queue.size() + 1));
            queue.clear();
            break;
        }
        script = eventInstance(name, next);
        if (!script)
            break;
    }
    state().waiting.erase(key);
    state().running.remove(key);
    return true;
}

namespace {

class Runner final : public ScriptEventRunner
{
public:
    bool runEvent(const QString &name, const QStringList &arguments, qint32 minimumTicks) override
    {
        return runTriggeredEvent(name, arguments, minimumTicks);
    }
    bool mayHaveScript(const QString &name) override
    {
        // As runTriggeredEvent decides, without compiling or running.
        return ScriptEngine::cachedScript(name) || eventProp(name, EnabledKey, false).toBool();
    }
};

} // namespace

ScriptEventRunner &runner()
{
    return ProgramState::current().part<Runner>();
}

void shutdown()
{
    ScriptShells::finishQueues(ScriptShells::QueueGraceAtExit);
    ScriptEngine::shutdown();
}

} // namespace EventScripts
