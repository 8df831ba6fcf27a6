#include "scripting/scripttables.h"

#include "scripting/sandbox.h"
#include "support/csv.h"
#include "support/folderitemextensions.h"
#include "support/logfileutils.h"
#include "support/programstate.h"
#include "support/variantconv.h"

#include <QHash>

#include <map>
#include <set>
#include <vector>

namespace ScriptTables {
namespace {

// The tables read in this run, by folded name.
struct Cache
{
    std::map<QString, Dictionary> tables;
};

std::map<QString, Dictionary> &tables()
{
    return ProgramState::current().part<Cache>().tables;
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

namespace {

// The references each value holds, kept up to date as values change, so a
// key's turn goes only to the values that refer to it and a pass only to
// the keys someone refers to: resolving costs in proportion to the
// references, not to the number of keys times the number of values.
class References
{
public:
    explicit References(const QStringList &keys)
    {
        for (qsizetype k = 0; k < keys.size(); ++k) {
            if (keys.at(k).isEmpty())
                continue;
            m_byFolded.insert(keys.at(k).toCaseFolded(), k);
            m_lengths.insert(keys.at(k).size());
        }
        m_holders.resize(keys.size());
    }

    // Every key whose "$" + key the value holds (without regard to case),
    // the value's index noted as one of the key's holders.
    void add(qsizetype valueIndex, const QString &value)
    {
        QList<qsizetype> &found = m_found[valueIndex];
        found.clear();
        for (qsizetype at = value.indexOf(QLatin1Char('$')); at >= 0; at = value.indexOf(QLatin1Char('$'), at + 1)) {
            for (const qsizetype length : m_lengths) {
                if (at + 1 + length > value.size())
                    break;
                const auto it = m_byFolded.constFind(value.mid(at + 1, length).toCaseFolded());
                if (it == m_byFolded.cend() || found.contains(it.value()))
                    continue;
                found << it.value();
                m_holders[it.value()].insert(valueIndex);
                m_referred.insert(it.value());
            }
        }
    }

    void remove(qsizetype valueIndex)
    {
        for (const qsizetype k : m_found.value(valueIndex)) {
            m_holders[k].erase(valueIndex);
            if (m_holders[k].empty())
                m_referred.erase(k);
        }
        m_found.remove(valueIndex);
    }

    const std::set<qsizetype> &holders(qsizetype key) const { return m_holders.at(key); }
    // The first key at or after `from` that some value refers to, or -1.
    qsizetype nextReferred(qsizetype from) const
    {
        const auto it = m_referred.lower_bound(from);
        return it == m_referred.end() ? -1 : *it;
    }

private:
    QHash<QString, qsizetype> m_byFolded; // folded key -> its index
    std::set<qsizetype> m_lengths;         // the keys' lengths
    std::vector<std::set<qsizetype>> m_holders;
    std::set<qsizetype> m_referred; // keys with at least one holder
    QHash<qsizetype, QList<qsizetype>> m_found;
};

} // namespace

void substituteVariables(Dictionary &table)
{
    QStringList keys;
    QStringList values;
    for (const Dictionary::Entry &e : table.entries()) {
        keys << e.key;
        values << VariantConv::toText(e.value);
    }

    References refs(keys);
    for (qsizetype v = 0; v < values.size(); ++v)
        refs.add(v, values.at(v));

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
        // The keys in order, each with its value as it is when its turn
        // comes; a key nobody refers to has nothing to do.
        for (qsizetype k = refs.nextReferred(0); k >= 0; k = refs.nextReferred(k + 1)) {
            const QString reference = QLatin1Char('$') + keys.at(k);
            const QString v = values.at(k);
            // A value that holds its own reference would only grow.
            if (refs.holders(k).count(k) > 0) {
                if (!selfReferring.contains(keys.at(k)))
                    selfReferring << keys.at(k);
                continue;
            }
            const std::set<qsizetype> holders = refs.holders(k);
            for (const qsizetype h : holders) {
                QString replaced = values.at(h);
                replaced.replace(reference, v, Qt::CaseInsensitive);
                if (replaced.size() > MaxValueLength) {
                    cut = true;
                    continue;
                }
                refs.remove(h);
                values[h] = replaced;
                refs.add(h, values.at(h));
                changed = true;
            }
        }
    }
    if (!selfReferring.isEmpty() || cut)
        LogFileUtils::LogAction(QStringLiteral("Environment: references that come back to themselves are left as they "
                                               "are (%1)")
                                    .arg(selfReferring.join(QStringLiteral(", "))));

    for (qsizetype k = 0; k < keys.size(); ++k)
        table.setValue(keys.at(k), values.at(k));
}

} // namespace ScriptTables
