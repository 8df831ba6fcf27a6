// The scripts file on any bytes, through the scripting library's own reading
// and checking of its records: every record the file names is looked up
// and its links followed, a record the library keeps has a Boolean
// "enabled", and every enabled source is compiled. Compiling runs nothing
// of a source, so the watchdog never has to stop a compile.
#include "fuzzsupport.h"
#include "scripting/eventscripts.h"
#include "scripting/scriptengine.h"
#include "support/appinfo.h"
#include "support/dictionary.h"
#include "support/plistutils.h"
#include "support/programstate.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSValue>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    static ProgramState state;
    AppInfo::setRootFolder(Fuzz::folder().path());
    // Generous for a compile, short for a fuzzer's patience.
    ScriptEngine::setRunLimit(std::chrono::milliseconds(3000));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString file = EventScripts::scriptsFile();
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        out.write(bytes);
    }
    EventScripts::revertChanges();

    QVariant item;
    if (!PlistUtils::readItemFromFile(file, item) || item.typeId() != QMetaType::fromType<Dictionary>().id())
        return 0;
    const Dictionary top = item.value<Dictionary>();
    for (const Dictionary::Entry &e : top.entries()) {
        // No event has the empty name, so the library looks none up.
        if (e.key.isEmpty())
            continue;
        const Dictionary *record = EventScripts::eventDict(e.key, false);
        if (e.value.typeId() == QMetaType::fromType<Dictionary>().id() && !record)
            Fuzz::fail("the record of a dictionary entry was lost");
        if (!record)
            continue;
        if (record->value(QStringLiteral("enabled")).typeId() != QMetaType::Bool)
            Fuzz::fail("a kept record's \"enabled\" is not a Boolean");
        const QString source = EventScripts::eventSource(e.key, false);
        if (!record->value(QStringLiteral("enabled")).toBool() || source.trimmed().isEmpty())
            continue;
        QJSValue function;
        const ScriptEngine::Outcome o = ScriptEngine::compile(QStringLiteral("Fuzz"), source.trimmed(), function);
        if (o.interrupted)
            Fuzz::fail("something of a source ran while it was compiled");
        if (o.ok == function.isUndefined())
            Fuzz::fail("a compile's outcome and its function disagree");
    }
    return 0;
}
