#include "scripting/scripttables.h"

#include "scripting/sandbox.h"
#include "support/csv.h"
#include "support/folderitemextensions.h"
#include "support/logfileutils.h"
#include "support/programstate.h"
#include "support/variantconv.h"

#include <QHash>

#include <algorithm>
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

// The character (a UTF-16 unit, or a surrogate pair) at `p`, case-folded;
// `width` is the number of units it takes.
char32_t foldedAt(const char16_t *p, const char16_t *end, qsizetype &width)
{
    const char16_t c = *p;
    width = 1;
    // Names are mostly plain letters and digits: folded here, not looked up.
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char32_t(c + 0x20) : char32_t(c);
    if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1])) {
        width = 2;
        return QChar::toCaseFolded(QChar::surrogateToUcs4(c, p[1]));
    }
    return QChar::toCaseFolded(char32_t(c));
}

using Span = std::pair<qsizetype, qsizetype>;

// What following one character of a reference costs against looking at one
// character of a value or copying it: a search in a node's children and
// the character's folding.
constexpr qint64 FollowSteps = 4;

// The references each value holds, kept up to date as values change, so a
// key's turn goes only to the values that refer to it and a pass only to
// the keys someone refers to: resolving costs in proportion to the
// references, not to the number of keys times the number of values.
class References
{
public:
    explicit References(const QStringList &keys)
    {
        m_nodes.emplace_back();
        m_folded.resize(keys.size());
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const char16_t *p = QStringView(keys.at(k)).utf16();
            const char16_t *end = p + keys.at(k).size();
            for (qsizetype width = 0; p < end; p += width)
                m_folded[k].push_back(foldedAt(p, end, width));
            if (!m_folded[k].empty())
                m_nodes[nodeFor(m_folded[k])].key = k;
        }
        m_holders.resize(keys.size());
        m_found.resize(keys.size());
        m_seen.resize(keys.size(), 0);
    }

    // Every key whose "$" + key the value holds (without regard to case),
    // the value's index noted as one of the key's holders. Each "$" is
    // followed through the tree of the folded keys for as long as some key
    // goes on, so a value costs about one look at each of its characters.
    // Returns the steps it took: one for each of the value's characters
    // and FollowSteps for each character followed through the tree.
    qint64 add(qsizetype valueIndex, const QString &value)
    {
        std::vector<qsizetype> &found = m_found[valueIndex];
        found.clear();
        ++m_stamp;
        qint64 steps = value.size();
        const char16_t *const begin = QStringView(value).utf16();
        const char16_t *const end = begin + value.size();
        for (const char16_t *at = std::find(begin, end, u'$'); at != end; at = std::find(at + 1, end, u'$')) {
            qint32 node = 0;
            qsizetype width = 0;
            for (const char16_t *p = at + 1; p < end; p += width) {
                steps += FollowSteps;
                node = child(node, foldedAt(p, end, width));
                if (node < 0)
                    break;
                const qsizetype k = m_nodes[node].key;
                if (k < 0 || m_seen[k] == m_stamp)
                    continue;
                m_seen[k] = m_stamp;
                found.push_back(k);
                m_holders[k].insert(valueIndex);
                m_referred.insert(k);
            }
        }
        return steps;
    }

    // Whether the value still refers to some key.
    bool refersToAny(qsizetype valueIndex) const { return !m_found[valueIndex].empty(); }

    void remove(qsizetype valueIndex)
    {
        for (const qsizetype k : m_found[valueIndex]) {
            m_holders[k].erase(valueIndex);
            if (m_holders[k].empty())
                m_referred.erase(k);
        }
        m_found[valueIndex].clear();
    }

    // Where "$" + the key stands in the value, from the left and without
    // overlaps, as a search and replace without regard to case finds it.
    // Returns the steps it took, as add() counts them.
    qint64 spans(const QString &value, qsizetype key, std::vector<Span> &out) const
    {
        out.clear();
        qint64 steps = value.size();
        const std::vector<char32_t> &folded = m_folded.at(key);
        const char16_t *const begin = QStringView(value).utf16();
        const char16_t *const end = begin + value.size();
        for (const char16_t *at = std::find(begin, end, u'$'); at != end;) {
            const char16_t *p = at + 1;
            size_t j = 0;
            for (qsizetype width = 0; j < folded.size() && p < end && foldedAt(p, end, width) == folded[j]; p += width)
                ++j;
            steps += (qint64(j) + 1) * FollowSteps;
            if (j == folded.size()) {
                out.emplace_back(at - begin, p - begin);
                at = std::find(p, end, u'$');
            } else {
                at = std::find(at + 1, end, u'$');
            }
        }
        return steps;
    }

    const std::set<qsizetype> &holders(qsizetype key) const { return m_holders.at(key); }
    // The first key at or after `from` that some value refers to, or -1.
    qsizetype nextReferred(qsizetype from) const
    {
        const auto it = m_referred.lower_bound(from);
        return it == m_referred.end() ? -1 : *it;
    }

private:
    // A tree of the folded keys, one character per step.
    struct Node
    {
        qsizetype key = -1;                             // the key ending here
        std::vector<std::pair<char32_t, qint32>> next; // sorted by character
    };

    static auto firstAtLeast(const std::vector<std::pair<char32_t, qint32>> &next, char32_t c)
    {
        return std::lower_bound(next.begin(), next.end(), c,
                                [](const std::pair<char32_t, qint32> &e, char32_t x) { return e.first < x; });
    }

    qint32 child(qint32 node, char32_t c) const
    {
        const auto &next = m_nodes[node].next;
        const auto it = firstAtLeast(next, c);
        return it != next.end() && it->first == c ? it->second : -1;
    }

    qint32 nodeFor(const std::vector<char32_t> &folded)
    {
        qint32 node = 0;
        for (const char32_t c : folded) {
            qint32 found = child(node, c);
            if (found < 0) {
                found = qint32(m_nodes.size());
                auto &next = m_nodes[node].next;
                next.insert(firstAtLeast(next, c), {c, found});
                m_nodes.emplace_back();
            }
            node = found;
        }
        return node;
    }

    std::vector<Node> m_nodes;                  // m_nodes[0] is the root
    std::vector<std::vector<char32_t>> m_folded; // by key: its folded characters
    std::vector<std::set<qsizetype>> m_holders;
    std::set<qsizetype> m_referred; // keys with at least one holder
    std::vector<quint64> m_seen;    // by key: the add that last found it
    quint64 m_stamp = 0;
    std::vector<std::vector<qsizetype>> m_found; // by value: the keys it refers to
};

// A few of the keys, for a log line: "A, B, C and 12 more".
QString someOf(const QStringList &keys, const std::set<qsizetype> &which)
{
    constexpr int Shown = 5;
    QStringList names;
    for (const qsizetype k : which) {
        if (names.size() == Shown)
            break;
        names << keys.at(k);
    }
    const qsizetype more = qsizetype(which.size()) - names.size();
    return more > 0 ? QStringLiteral("%1 and %2 more").arg(names.join(QStringLiteral(", "))).arg(more)
                    : names.join(QStringLiteral(", "));
}

} // namespace

void substituteVariables(Dictionary &table)
{
    QStringList keys;
    QStringList values;
    for (const Dictionary::Entry &e : table.entries()) {
        keys << e.key;
        values << VariantConv::toText(e.value);
    }

    // No "$" anywhere: nothing refers to anything.
    if (std::none_of(values.cbegin(), values.cend(), [](const QString &v) { return v.contains(u'$'); })) {
        for (qsizetype k = 0; k < keys.size(); ++k)
            table.setValue(keys.at(k), values.at(k));
        return;
    }
    References refs(keys);
    qint64 total = 0; // the table's characters
    qint64 keyCharacters = 0;
    for (qsizetype v = 0; v < values.size(); ++v) {
        refs.add(v, values.at(v));
        total += values.at(v).size();
        keyCharacters += keys.at(v).size();
    }

    QStringList selfReferring;
    // Holders whose references were left for their value's length, for the
    // table's, or when the work ran out.
    std::set<qsizetype> valueCut;
    std::set<qsizetype> tableCut;
    bool spent = false;
    // What the resolving has looked at and written so far, against what it
    // may; a holder's turn costs a few steps even when it changes nothing.
    constexpr qint64 TurnSteps = 16;
    const qint64 workLimit = ResolveWorkFloor + ResolveWorkPerCharacter * (keyCharacters + total);
    qint64 work = 0;
    // A value changes version each time it is replaced. A replacement that
    // would pass a bound is cut, and stays cut until the holder or the value
    // it refers to changes: trying it again on every pass would cost a long
    // value's copy per pass.
    std::vector<quint64> versions(values.size(), 0);
    QHash<std::pair<qsizetype, qsizetype>, std::pair<quint64, quint64>> cuts; // (holder, key) -> versions
    // A chain of references resolves by one link at least in each pass, so
    // one pass per key (and one to see nothing change) is always enough;
    // more passes could only feed on references that come back on
    // themselves.
    const qsizetype maxPasses = keys.size() + 1;
    std::vector<Span> spans;
    std::vector<qsizetype> holders;
    QString spare;
    bool changed = true;
    for (qsizetype pass = 0; changed && !spent && pass < maxPasses; ++pass) {
        changed = false;
        // The keys in order, each with its value as it is when its turn
        // comes; a key nobody refers to has nothing to do.
        for (qsizetype k = refs.nextReferred(0); k >= 0 && !spent; k = refs.nextReferred(k + 1)) {
            const QString v = values.at(k);
            // A value that holds its own reference would only grow.
            if (refs.holders(k).count(k) > 0) {
                if (!selfReferring.contains(keys.at(k)))
                    selfReferring << keys.at(k);
                continue;
            }
            // A copy: the holders change as their values are replaced.
            holders.assign(refs.holders(k).begin(), refs.holders(k).end());
            for (const qsizetype h : holders) {
                work += TurnSteps;
                if (work > workLimit) {
                    spent = true;
                    break;
                }
                const auto memo = cuts.constFind({h, k});
                if (memo != cuts.cend() && *memo == std::pair(versions[h], versions[k]))
                    continue;
                const QString &held = values.at(h);
                work += refs.spans(held, k, spans);
                qsizetype grown = held.size();
                for (const auto &[from, to] : spans)
                    grown += v.size() - (to - from);
                const bool valueTooLong = grown > MaxValueLength;
                if (valueTooLong || total + grown - held.size() > MaxTableLength) {
                    (valueTooLong ? valueCut : tableCut).insert(h);
                    cuts[{h, k}] = {versions[h], versions[k]};
                    continue;
                }
                // Made at its size in one piece: grown step by step, or in
                // a buffer grown to fit, it would be copied on the way. The
                // buffer is the one a value let go of last, when it is large
                // enough, so that long values are not allocated again and
                // again.
                if (spare.isDetached() && spare.capacity() >= grown)
                    spare.resize(grown);
                else
                    spare = QString(grown, Qt::Uninitialized);
                QChar *out = spare.data();
                const auto put = [&out](QStringView piece) {
                    std::copy(piece.begin(), piece.end(), out);
                    out += piece.size();
                };
                qsizetype done = 0;
                for (const auto &[from, to] : spans) {
                    put(QStringView(held).mid(done, from - done));
                    put(v);
                    done = to;
                }
                put(QStringView(held).mid(done));
                total += grown - held.size();
                work += grown;
                refs.remove(h);
                values[h].swap(spare);
                ++versions[h];
                work += refs.add(h, values.at(h));
                changed = true;
            }
        }
    }
    if (!selfReferring.isEmpty())
        LogFileUtils::LogAction(QStringLiteral("Environment: references that come back to themselves are left as they "
                                               "are (%1)")
                                    .arg(selfReferring.join(QStringLiteral(", "))));
    if (!valueCut.empty())
        LogFileUtils::LogAction(QStringLiteral("Environment: references that would make a value longer than %1 "
                                               "characters are left as they are (in %2)")
                                    .arg(MaxValueLength)
                                    .arg(someOf(keys, valueCut)));
    if (!tableCut.empty())
        LogFileUtils::LogAction(QStringLiteral("Environment: references that would make the table longer than %1 "
                                               "characters in all are left as they are (in %2)")
                                    .arg(MaxTableLength)
                                    .arg(someOf(keys, tableCut)));
    if (spent) {
        std::set<qsizetype> unresolved;
        for (qsizetype h = 0; h < values.size(); ++h) {
            if (refs.refersToAny(h))
                unresolved.insert(h);
        }
        LogFileUtils::LogAction(QStringLiteral("Environment: resolving the references was stopped after %1 steps, "
                                               "the most this table may take; references are left as they are (in %2)")
                                    .arg(workLimit)
                                    .arg(someOf(keys, unresolved)));
    }

    for (qsizetype k = 0; k < keys.size(); ++k)
        table.setValue(keys.at(k), values.at(k));
}

} // namespace ScriptTables
