#include "scripting/scripttables.h"

#include "scripting/sandbox.h"
#include "support/csv.h"
#include "support/folderitemextensions.h"
#include "support/logfileutils.h"
#include "support/modulestate.h"
#include "support/variantconv.h"

#include <map>

namespace ScriptTables {
namespace {

std::map<QString, Dictionary> &tables()
{
    static std::map<QString, Dictionary> cache; // by folded name
    static const ModuleState::Reset reset([] { cache.clear(); });
    return cache;
}

void load(const QString &name, Dictionary &t)
{
    const QString file = tableFile(name);
    QString why;
    CSV::setCSVString(t, file.isEmpty() ? QByteArray()
                                        : FolderItemExtensions::stringData(file, FolderItemExtensions::Links::InsideFolder, &why));
    if (!why.isEmpty() && FolderItemExtensions::entryExists(file))
        LogFileUtils::LogAction(QStringLiteral("Script table \"%1\" could not be read: %2").arg(name, why));
    if (name.compare(EnvironmentName, Qt::CaseInsensitive) == 0)
        substituteVariables(t);
}

} // namespace

QString tableName(const QString &name)
{
    const QString n = name.trimmed();
    return n.isEmpty() ? EnvironmentName : n;
}

QString tableFile(const QString &name)
{
    return Sandbox::file(tableName(name) + QStringLiteral(".csv"), QStringLiteral("table"));
}

Dictionary &table(const QString &name)
{
    const QString n = tableName(name);
    auto &cache = tables();
    auto it = cache.find(n.toCaseFolded());
    if (it == cache.end()) {
        it = cache.emplace(n.toCaseFolded(), Dictionary()).first;
        load(n, it->second);
    }
    return it->second;
}

void saveTable(const QString &name)
{
    const QString n = tableName(name);
    const QString text = CSV::CSVString(table(n));
    const QString file = tableFile(n);
    if (!file.isEmpty() && !FolderItemExtensions::setStringData(file, text))
        LogFileUtils::LogAction(QStringLiteral("Script table \"%1\" could not be saved").arg(n));
}

void revertTableData(const QString &name)
{
    const QString n = tableName(name);
    load(n, table(n));
}

void substituteVariables(Dictionary &table)
{
    QStringList keys;
    QStringList values;
    for (const Dictionary::Entry &e : table.entries()) {
        keys << e.key;
        values << VariantConv::toText(e.value);
    }

    QStringList selfReferring;
    bool cut = false;
    // A chain of references resolves by one link at least in each pass, so
    // one pass per key (and one to see nothing change) is always enough;
    // more passes could only feed on references that come back on
    // themselves.
    const qsizetype maxPasses = keys.size() + 1;
    bool changed = true;
    for (qsizetype pass = 0; changed && pass < maxPasses; ++pass) {
        changed = false;
        for (qsizetype k = 0; k < keys.size(); ++k) {
            if (keys.at(k).isEmpty())
                continue;
            const QString reference = QLatin1Char('$') + keys.at(k);
            const QString v = values.at(k);
            // A value that holds its own reference would only grow.
            if (v.contains(reference, Qt::CaseInsensitive)) {
                if (!selfReferring.contains(keys.at(k)))
                    selfReferring << keys.at(k);
                continue;
            }
            for (QString &value : values) {
                if (!value.contains(reference, Qt::CaseInsensitive))
                    continue;
                QString replaced = value;
                replaced.replace(reference, v, Qt::CaseInsensitive);
                if (replaced.size() > MaxValueLength) {
                    cut = true;
                    continue;
                }
                value = replaced;
                changed = true;
            }
        }
    }
    if (!selfReferring.isEmpty() || cut || changed)
        LogFileUtils::LogAction(QStringLiteral("Environment: references that come back to themselves are left as they "
                                               "are (%1)")
                                    .arg(selfReferring.join(QStringLiteral(", "))));

    for (qsizetype k = 0; k < keys.size(); ++k)
        table.setValue(keys.at(k), values.at(k));
}

} // namespace ScriptTables
