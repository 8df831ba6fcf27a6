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
    // The folded names of the tables whose file is there but was not read
    // (too large, a pipe, ...), and why: what stands there is kept.
    std::map<QString, QString> unread;
};

Cache &cache()
{
    return ProgramState::current().part<Cache>();
}

std::map<QString, Dictionary> &tables()
{
    return cache().tables;
}

void load(const QString &name, Dictionary &t)
{
    const QString file = tableFile(name);
    QString why;
    CSV::setCSVString(t, file.isEmpty() ? QByteArray()
                                        : FolderItemExtensions::stringData(file, FolderItemExtensions::Links::InsideFolder,
                                                                           &why, MaxFileBytes));
    if (!why.isEmpty() && FolderItemExtensions::entryExists(file))
        LogFileUtils::LogAction(QStringLiteral("Script table \"%1\" could not be read from %2: %3").arg(name, file, why));
    if (!why.isEmpty() && FolderItemExtensions::entryExists(file))
        cache().unread[name.toCaseFolded()] = why;
    else
        cache().unread.erase(name.toCaseFolded());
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
    if (const auto unread = cache().unread.find(n.toCaseFolded()); unread != cache().unread.end()) {
        LogFileUtils::LogAction(QStringLiteral("Script table \"%1\" not saved: %2 was not read, as %3, so it is not "
                                               "replaced")
                                    .arg(n, file, unread->second));
        return;
    }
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

// The keys as a tree of their folded characters, one character per step, so
// that a "$" is followed through every name it may begin in one walk.
class KeyTree
{
    using Children = std::vector<std::pair<char32_t, qint32>>; // sorted by character

public:
    static constexpr qint32 Root = 0;

    explicit KeyTree(const QStringList &keys)
    {
        m_nodes.emplace_back();
        m_folded.resize(keys.size());
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const char16_t *p = QStringView(keys.at(k)).utf16();
            const char16_t *end = p + keys.at(k).size();
            for (qsizetype width = 0; p < end; p += width)
                m_folded[k].push_back(foldedAt(p, end, width));
            // Of two keys alike but for case, the first has its turn first
            // and takes every reference.
            if (!m_folded[k].empty()) {
                Node &node = m_nodes[nodeFor(m_folded[k])];
                if (node.key < 0)
                    node.key = k;
            }
        }
    }

    qint32 child(qint32 node, char32_t c) const
    {
        const auto &next = m_nodes[node].next;
        const auto it = firstAtLeast(next, c);
        return it != next.end() && it->first == c ? it->second : -1;
    }
    // The key whose name ends at `node`, or -1.
    qsizetype keyAt(qint32 node) const { return m_nodes[node].key; }
    // Whether some name is longer than the text that led to `node`.
    bool goesOn(qint32 node) const { return !m_nodes[node].next.empty(); }
    const std::vector<char32_t> &folded(qsizetype key) const { return m_folded.at(key); }

private:
    struct Node
    {
        qsizetype key = -1; // the key ending here
        Children next;
    };

    static Children::const_iterator firstAtLeast(const Children &next, char32_t c)
    {
        return std::lower_bound(next.begin(), next.end(), c,
                                [](const std::pair<char32_t, qint32> &e, char32_t x) { return e.first < x; });
    }

    qint32 nodeFor(const std::vector<char32_t> &folded)
    {
        qint32 node = Root;
        for (const char32_t c : folded) {
            qint32 found = child(node, c);
            if (found < 0) {
                found = qint32(m_nodes.size());
                Children &next = m_nodes[node].next;
                next.insert(firstAtLeast(next, c), {c, found});
                m_nodes.emplace_back();
            }
            node = found;
        }
        return node;
    }

    std::vector<Node> m_nodes;                  // m_nodes[0] is the root
    std::vector<std::vector<char32_t>> m_folded; // by key: its folded characters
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

// What resolving left as it was, and why, for the action log.
struct Left
{
    std::set<qsizetype> cycles;     // keys whose references come back to them
    std::set<qsizetype> valueCut;   // holders left for their value's length
    std::set<qsizetype> tableCut;   // for the table's
    std::set<qsizetype> unresolved; // holders left when the work ran out
    qint64 workLimit = 0;

    void log(const QStringList &keys) const
    {
        if (!cycles.empty())
            LogFileUtils::LogAction(QStringLiteral("Environment: references that come back to themselves are left as "
                                                   "they are (%1)")
                                        .arg(someOf(keys, cycles)));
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
        if (!unresolved.empty())
            LogFileUtils::LogAction(QStringLiteral("Environment: resolving the references was stopped after %1 "
                                                   "steps, the most this table may take; references are left as "
                                                   "they are (in %2)")
                                        .arg(workLimit)
                                        .arg(someOf(keys, unresolved)));
    }
};

// ---- Each value worked out once --------------------------------------------
//
// The rule goes through the keys in the file's order, pass after pass, each
// key's value at its turn put into every value that holds "$" + key. Followed
// to the letter that copies a value once for every key on its way down: a
// chain written from its top down copies each link into every value above
// it. Yet where no "$" can meet new text after it, the rule comes to what
// working each value out once gives:
//
// - The names that fit after a "$" (HOME and HOMEDIR both fit $HOMEDIR) are
//   set by the text up to the next "$" or the value's end, and the first of
//   them in the file takes the reference: its turn in the first pass comes
//   first, and every copy made of the reference before then goes with it.
// - So a value is its text with each reference replaced by the value,
//   worked out the same way, of the key that takes it; and all is done in
//   one pass, unless references come back to themselves, when the rule
//   never ends.
//
// A "$" meets new text after it when the text up to the next "$" or the
// value's end is the front of a longer name, and what is put in after it
// could go on with that name: the value of a reference right behind it (as
// in $K1$B, with the keys K1, K12 and B = 2), or the text after a reference
// to its value when it ends the value. Then which name it takes depends on the order of the turns;
// such a table is resolved by the rule itself, below.

// One "$" of a value as the file has it.
struct Dollar
{
    qsizetype at = 0;   // where it stands in the value
    qsizetype end = 0;  // the end of its reference
    qsizetype key = -1; // the key that takes it, -1 for none: it is text
    // The key tree's node where the text after it, up to the next "$" or
    // the value's end, leaves off while longer names go on; -1 when the
    // text is no name's front.
    qint32 open = -1;
};

std::vector<Dollar> dollarsOf(const QString &value, const KeyTree &tree, qint64 &steps)
{
    std::vector<Dollar> out;
    const char16_t *const begin = QStringView(value).utf16();
    const char16_t *const end = begin + value.size();
    steps += value.size();
    for (const char16_t *at = std::find(begin, end, u'$'); at != end;) {
        const char16_t *const next = std::find(at + 1, end, u'$');
        Dollar d;
        d.at = at - begin;
        d.end = d.at;
        qint32 node = KeyTree::Root;
        const char16_t *p = at + 1;
        for (qsizetype width = 0; p < next; p += width) {
            steps += FollowSteps;
            node = tree.child(node, foldedAt(p, next, width));
            if (node < 0)
                break;
            if (const qsizetype k = tree.keyAt(node); k >= 0 && (d.key < 0 || k < d.key)) {
                d.key = k;
                d.end = p + width - begin;
            }
        }
        if (p >= next && node >= 0 && tree.goesOn(node))
            d.open = node;
        out.push_back(d);
        at = next;
    }
    return out;
}

class OnceEach
{
public:
    OnceEach(QStringList &values, const KeyTree &tree)
        : m_values(values)
        , m_tree(tree)
        , m_dollars(values.size())
        , m_holders(values.size())
        , m_first(values.size())
    {
    }

    // Resolves the values in place and notes what was left in `left`. False,
    // with nothing changed, when the table is one that must be resolved by
    // the rule's passes, or when finding that out would take more than
    // `workLimit` steps.
    bool resolve(Left &left, qint64 workLimit)
    {
        for (qsizetype v = 0; v < m_values.size(); ++v) {
            m_dollars[v] = dollarsOf(m_values.at(v), m_tree, m_steps);
            for (qsizetype i = 0; i < qsizetype(m_dollars[v].size()); ++i) {
                if (const qsizetype k = m_dollars[v][i].key; k >= 0)
                    m_holders[k].push_back({v, i});
            }
            if (m_steps > workLimit)
                return false;
        }
        if (!nothingMeetsNewText(workLimit))
            return false;
        findCycles();
        for (qsizetype k = 0; k < m_values.size(); ++k) {
            if (m_cyclic[k] && !m_holders[k].empty())
                left.cycles.insert(k);
        }
        qint64 total = 0;
        for (const QString &v : std::as_const(m_values))
            total += v.size();
        workOut(total, left);
        return true;
    }

private:
    struct Holder
    {
        qsizetype value;  // the holding value
        qsizetype dollar; // its reference's index among the value's dollars
    };

    // What a key's value begins with for as long as it is being resolved,
    // so what it puts after the text it is put behind: a "$" that stays,
    // one character, or (a value that is or may become empty) not known.
    enum class Lead : quint8 { NotYet, Looking, Dollar, Character, Unknown };
    struct First
    {
        Lead lead = Lead::NotYet;
        char32_t c = 0;
    };

    const First &firstOf(qsizetype key)
    {
        // A value that begins with a reference begins with what its key's
        // value begins with: followed along the chain without recursion.
        std::vector<qsizetype> chain;
        qsizetype k = key;
        First found;
        for (;;) {
            if (m_first[k].lead == Lead::Looking) {
                found.lead = Lead::Unknown; // a chain that comes back
                break;
            }
            if (m_first[k].lead != Lead::NotYet) {
                found = m_first[k];
                break;
            }
            const QString &v = m_values.at(k);
            ++m_steps;
            if (v.isEmpty()) {
                found.lead = Lead::Unknown;
                break;
            }
            if (v.at(0) != u'$') {
                qsizetype width = 0;
                const char16_t *p = QStringView(v).utf16();
                found = {Lead::Character, foldedAt(p, p + v.size(), width)};
                break;
            }
            const qsizetype next = m_dollars[k].front().key;
            if (next < 0) {
                found.lead = Lead::Dollar;
                break;
            }
            m_first[k].lead = Lead::Looking;
            chain.push_back(k);
            k = next;
        }
        for (const qsizetype c : chain)
            m_first[c] = found;
        if (m_first[k].lead == Lead::NotYet || m_first[k].lead == Lead::Looking)
            m_first[k] = found;
        return m_first[key];
    }

    // Whether text put in right after a name's front at `node` could go on
    // with a longer name.
    bool goesOn(qint32 node, qsizetype key)
    {
        const First &first = firstOf(key);
        switch (first.lead) {
        case Lead::Dollar:
            return false;
        case Lead::Character:
            return m_tree.child(node, first.c) >= 0;
        default:
            return true;
        }
    }

    // What follows a reference where it stands in its holder, against a
    // name's front at `node` that the referred value ends with. Sets
    // `atEnd` when the reference ends its holder.
    bool followerGoesOn(const Holder &h, qint32 node, bool &atEnd)
    {
        const QString &value = m_values.at(h.value);
        const qsizetype after = m_dollars[h.value][h.dollar].end;
        atEnd = after == value.size();
        if (atEnd)
            return false;
        if (value.at(after) == u'$') {
            const Dollar &next = m_dollars[h.value][h.dollar + 1];
            return next.key >= 0 && goesOn(node, next.key);
        }
        qsizetype width = 0;
        const char16_t *p = QStringView(value).utf16() + after;
        return m_tree.child(node, foldedAt(p, QStringView(value).utf16() + value.size(), width)) >= 0;
    }

    bool nothingMeetsNewText(qint64 workLimit)
    {
        // Fronts of names that end a value, by the value and the node: they
        // meet what follows each reference to that value.
        std::vector<std::pair<qsizetype, qint32>> tails;
        std::set<std::pair<qsizetype, qint32>> seen;
        for (qsizetype v = 0; v < m_values.size(); ++v) {
            const std::vector<Dollar> &dollars = m_dollars[v];
            for (size_t i = 0; i < dollars.size(); ++i) {
                if (dollars[i].open < 0)
                    continue;
                if (i + 1 < dollars.size()) {
                    if (dollars[i + 1].key >= 0 && goesOn(dollars[i].open, dollars[i + 1].key))
                        return false;
                } else if (seen.insert({v, dollars[i].open}).second) {
                    tails.push_back({v, dollars[i].open});
                }
            }
        }
        while (!tails.empty()) {
            const auto [v, node] = tails.back();
            tails.pop_back();
            for (const Holder &h : m_holders[v]) {
                if (++m_steps > workLimit)
                    return false;
                bool atEnd = false;
                if (followerGoesOn(h, node, atEnd))
                    return false;
                if (atEnd && seen.insert({h.value, node}).second)
                    tails.push_back({h.value, node});
            }
        }
        return m_steps <= workLimit;
    }

    // The keys on a cycle of references (Tarjan's strongly connected
    // components, without recursion): a key that refers to itself, or is
    // one of several that refer to each other round.
    void findCycles()
    {
        const qsizetype n = m_values.size();
        m_cyclic.assign(n, false);
        std::vector<qsizetype> index(n, -1);
        std::vector<qsizetype> low(n, 0);
        std::vector<bool> onStack(n, false);
        std::vector<qsizetype> stack;
        std::vector<std::pair<qsizetype, size_t>> walk; // key, next dollar
        qsizetype counter = 0;
        for (qsizetype root = 0; root < n; ++root) {
            if (index[root] >= 0)
                continue;
            walk.push_back({root, 0});
            index[root] = low[root] = counter++;
            stack.push_back(root);
            onStack[root] = true;
            while (!walk.empty()) {
                auto &[k, i] = walk.back();
                const std::vector<Dollar> &dollars = m_dollars[k];
                if (i < dollars.size()) {
                    const qsizetype to = dollars[i++].key;
                    if (to < 0)
                        continue;
                    if (to == k)
                        m_cyclic[k] = true;
                    if (index[to] < 0) {
                        index[to] = low[to] = counter++;
                        stack.push_back(to);
                        onStack[to] = true;
                        walk.push_back({to, 0});
                    } else if (onStack[to]) {
                        low[k] = std::min(low[k], index[to]);
                    }
                    continue;
                }
                const qsizetype done = k;
                walk.pop_back();
                if (!walk.empty())
                    low[walk.back().first] = std::min(low[walk.back().first], low[done]);
                if (low[done] != index[done])
                    continue;
                const bool several = stack.back() != done;
                for (;;) {
                    const qsizetype top = stack.back();
                    stack.pop_back();
                    onStack[top] = false;
                    if (several)
                        m_cyclic[top] = true;
                    if (top == done)
                        break;
                }
            }
        }
    }

    // Each value worked out after the values it refers to, in the file's
    // order otherwise; a reference to a key on a cycle stays as it is.
    void workOut(qint64 total, Left &left)
    {
        const qsizetype n = m_values.size();
        std::vector<bool> done(n, false);
        std::vector<std::pair<qsizetype, size_t>> walk;
        for (qsizetype root = 0; root < n; ++root) {
            if (done[root])
                continue;
            walk.push_back({root, 0});
            while (!walk.empty()) {
                auto &[k, i] = walk.back();
                const std::vector<Dollar> &dollars = m_dollars[k];
                if (i < dollars.size()) {
                    const qsizetype to = dollars[i++].key;
                    if (to >= 0 && !m_cyclic[to] && !done[to])
                        walk.push_back({to, 0});
                    continue;
                }
                const qsizetype key = k;
                walk.pop_back();
                build(key, total, left);
                done[key] = true;
            }
        }
    }

    // The value of `key` with its references replaced by the values (already
    // worked out) they refer to, but for those that would pass a bound.
    void build(qsizetype key, qint64 &total, Left &left)
    {
        const QString &held = m_values.at(key);
        const std::vector<Dollar> &dollars = m_dollars[key];
        std::vector<bool> take(dollars.size(), false);
        qsizetype grown = held.size();
        bool any = false;
        for (size_t i = 0; i < dollars.size(); ++i) {
            const Dollar &d = dollars[i];
            if (d.key < 0 || m_cyclic[d.key])
                continue;
            const qsizetype change = m_values.at(d.key).size() - (d.end - d.at);
            if (grown + change > MaxValueLength) {
                left.valueCut.insert(key);
                continue;
            }
            if (total + change > MaxTableLength) {
                left.tableCut.insert(key);
                continue;
            }
            grown += change;
            total += change;
            take[i] = true;
            any = true;
        }
        if (!any)
            return;
        QString out(grown, Qt::Uninitialized);
        QChar *to = out.data();
        const auto put = [&to](QStringView piece) {
            std::copy(piece.begin(), piece.end(), to);
            to += piece.size();
        };
        qsizetype from = 0;
        for (size_t i = 0; i < dollars.size(); ++i) {
            if (!take[i])
                continue;
            put(QStringView(held).mid(from, dollars[i].at - from));
            put(m_values.at(dollars[i].key));
            from = dollars[i].end;
        }
        put(QStringView(held).mid(from));
        m_values[key] = std::move(out);
    }

    QStringList &m_values;
    const KeyTree &m_tree;
    std::vector<std::vector<Dollar>> m_dollars; // by value, as the file has it
    std::vector<std::vector<Holder>> m_holders; // by key: the references to it
    std::vector<First> m_first;                 // by key
    std::vector<bool> m_cyclic;                 // by key
    qint64 m_steps = 0;
};

// ---- The rule's passes -------------------------------------------------------

// The references each value holds, kept up to date as values change, so a
// key's turn goes only to the values that refer to it and a pass only to
// the keys someone refers to: resolving costs in proportion to the
// references, not to the number of keys times the number of values.
class References
{
public:
    explicit References(const KeyTree &tree, qsizetype count)
        : m_tree(tree)
    {
        m_holders.resize(count);
        m_found.resize(count);
        m_seen.resize(count, 0);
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
            qint32 node = KeyTree::Root;
            qsizetype width = 0;
            for (const char16_t *p = at + 1; p < end; p += width) {
                steps += FollowSteps;
                node = m_tree.child(node, foldedAt(p, end, width));
                if (node < 0)
                    break;
                const qsizetype k = m_tree.keyAt(node);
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
        const std::vector<char32_t> &folded = m_tree.folded(key);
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
    const KeyTree &m_tree;
    std::vector<std::set<qsizetype>> m_holders;
    std::set<qsizetype> m_referred; // keys with at least one holder
    std::vector<quint64> m_seen;    // by key: the add that last found it
    quint64 m_stamp = 0;
    std::vector<std::vector<qsizetype>> m_found; // by value: the keys it refers to
};

// The rule itself, pass by pass, for a table in which a "$" may meet new
// text: bounded by the values' and the table's lengths, by skipping the
// turn of a key whose value holds its own reference (it would only grow),
// and by `workLimit` steps, a step being a character looked at or written.
void resolveByPasses(const QStringList &keys, QStringList &values, const KeyTree &tree, qint64 workLimit, Left &left)
{
    References refs(tree, values.size());
    qint64 total = 0; // the table's characters
    for (qsizetype v = 0; v < values.size(); ++v) {
        refs.add(v, values.at(v));
        total += values.at(v).size();
    }

    bool spent = false;
    // What the resolving has looked at and written so far, against what it
    // may; a holder's turn costs a few steps even when it changes nothing.
    constexpr qint64 TurnSteps = 16;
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
                left.cycles.insert(k);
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
                    (valueTooLong ? left.valueCut : left.tableCut).insert(h);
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
    if (spent) {
        left.workLimit = workLimit;
        for (qsizetype h = 0; h < values.size(); ++h) {
            if (refs.refersToAny(h))
                left.unresolved.insert(h);
        }
    }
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
    if (std::any_of(values.cbegin(), values.cend(), [](const QString &v) { return v.contains(u'$'); })) {
        qint64 characters = 0;
        for (qsizetype k = 0; k < keys.size(); ++k)
            characters += keys.at(k).size() + values.at(k).size();
        const qint64 workLimit = ResolveWorkFloor + ResolveWorkPerCharacter * characters;
        const KeyTree tree(keys);
        Left left;
        // A "$" inside a name lets references overlap: the rule's passes.
        const bool dollarInAName
            = std::any_of(keys.cbegin(), keys.cend(), [](const QString &k) { return k.contains(u'$'); });
        if (dollarInAName || !OnceEach(values, tree).resolve(left, workLimit))
            resolveByPasses(keys, values, tree, workLimit, left);
        left.log(keys);
    }

    for (qsizetype k = 0; k < keys.size(); ++k)
        table.setValue(keys.at(k), values.at(k));
}

} // namespace ScriptTables
