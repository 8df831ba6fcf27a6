// Script tables: read once from the sandbox, saved only when asked, the
// "Settings" name, and the Environment table's references between entries,
// which come to the rule's values at a cost set by the resolved table, and
// always come to an end.
#include "scriptingfixture.h"

#include "scripting/scripttables.h"
#include "support/preferences.h"

#include <QFileInfo>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using Entries = QList<QPair<QString, QString>>;

Dictionary tableOf(const Entries &entries)
{
    Dictionary t;
    for (const auto &e : entries)
        t.setValue(e.first, e.second);
    return t;
}

// The rule as it reads, pass by pass, key by key, value by value, with the
// bounds on a value's and the table's length: slow, but plainly right, for
// comparison. A key whose value holds its own reference at its turn would
// make the rule go on for ever: that turn is skipped, and `cameBack` set.
QStringList resolvedByTheRule(const Entries &entries, bool *cameBack = nullptr)
{
    QStringList keys;
    QStringList values;
    for (const auto &e : entries) {
        keys << e.first;
        values << e.second;
    }
    qsizetype total = 0;
    for (const QString &value : values)
        total += value.size();
    if (cameBack)
        *cameBack = false;
    bool changed = true;
    for (qsizetype pass = 0; changed && pass <= keys.size(); ++pass) {
        changed = false;
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const QString reference = u'$' + keys.at(k);
            const QString v = values.at(k);
            if (keys.at(k).isEmpty())
                continue;
            if (v.contains(reference, Qt::CaseInsensitive)) {
                if (cameBack)
                    *cameBack = true;
                continue;
            }
            for (QString &value : values) {
                if (!value.contains(reference, Qt::CaseInsensitive))
                    continue;
                const QString replaced = QString(value).replace(reference, v, Qt::CaseInsensitive);
                if (replaced.size() > ScriptTables::MaxValueLength
                    || total + replaced.size() - value.size() > ScriptTables::MaxTableLength)
                    continue;
                total += replaced.size() - value.size();
                value = replaced;
                changed = true;
            }
        }
    }
    QStringList out;
    for (qsizetype k = 0; k < keys.size(); ++k)
        out << keys.at(k) + u'=' + values.at(k);
    return out;
}

QStringList valuesOf(const Dictionary &t)
{
    QStringList out;
    for (const Dictionary::Entry &e : t.entries())
        out << e.key + u'=' + e.value.toString();
    return out;
}

QString described(const Entries &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out << e.first + u'=' + e.second;
    return out.join(u' ');
}

// A stand-in for a random number generator: the same numbers each run.
class Draw
{
public:
    explicit Draw(quint32 seed)
        : m_seed(seed)
    {
    }
    qsizetype operator()(qsizetype n)
    {
        m_seed = m_seed * 1664525u + 1013904223u;
        return qsizetype((m_seed >> 8) % quint32(n));
    }

private:
    quint32 m_seed;
};

// Keys all of one width, none the front of another, so every reference
// runs its whole length.
QString oneWidth(int i)
{
    return QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0'));
}

qint64 tableLength(const Dictionary &t)
{
    qint64 n = 0;
    for (const Dictionary::Entry &e : t.entries())
        n += e.value.toString().size();
    return n;
}

// A table whose entries form `levels` levels, each entry referring to a few
// of the level below it, as "$" + name + "/" + text; the lowest level is
// plain text. Written from the top level down: every reference is used
// before its entry comes.
Entries levelled(int levels, int perLevel, int seed)
{
    Draw draw{quint32(seed)};
    Entries entries;
    for (int level = levels - 1; level >= 0; --level) {
        for (int i = 0; i < perLevel; ++i) {
            QString value;
            if (level == 0) {
                value = QStringLiteral("/srv/course-%1").arg(i);
            } else {
                for (qsizetype r = 3 + draw(3); r > 0; --r)
                    value += QStringLiteral("$L%1_%2/part%3:").arg(level - 1).arg(draw(perLevel)).arg(r);
            }
            entries.append({QStringLiteral("L%1_%2").arg(level).arg(i), value});
        }
    }
    return entries;
}

} // namespace

class ScriptTablesTest : public ScriptingTest
{
protected:
    QStringList resolved(const Entries &entries)
    {
        Dictionary t = tableOf(entries);
        ScriptTables::substituteVariables(t);
        return valuesOf(t);
    }
};

TEST_F(ScriptTablesTest, EnvironmentReferences)
{
    const struct
    {
        const char *what;
        Entries entries;
        QStringList expected;
    } cases[] = {
        {"one level", {{"ROOT", "/opt/app"}, {"BIN", "$ROOT/bin"}}, {"ROOT=/opt/app", "BIN=/opt/app/bin"}},
        {"a chain, in any order", {{"A", "$B"}, {"B", "$C"}, {"C", "x"}}, {"A=x", "B=x", "C=x"}},
        {"a chain written from its top down", {{"A", "$B/a"}, {"B", "$C/b"}, {"C", "/c"}},
         {"A=/c/b/a", "B=/c/b", "C=/c"}},
        {"names match without regard to case", {{"Home", "/h"}, {"P", "$HOME/p"}}, {"Home=/h", "P=/h/p"}},
        // A reference has no end marker: of the names that fit it, the one
        // first in the file takes it.
        {"the first key takes a longer name's front", {{"HOME", "/h"}, {"HOMEDIR", "/d"}, {"X", "$HOMEDIR"}},
         {"HOME=/h", "HOMEDIR=/d", "X=/hDIR"}},
        {"the first key takes its whole name", {{"HOMEDIR", "/d"}, {"HOME", "/h"}, {"X", "$HOMEDIR"}},
         {"HOMEDIR=/d", "HOME=/h", "X=/d"}},
        {"the first key, through other values", {{"X", "$Y"}, {"Y", "$HOMEDIR"}, {"HOME", "$Z"}, {"HOMEDIR", "/d"}, {"Z", "/h"}},
         {"X=/hDIR", "Y=/hDIR", "HOME=/h", "HOMEDIR=/d", "Z=/h"}},
        {"a dollar that is no reference", {{"P", "5$ and $$"}, {"Q", "$P/$5"}}, {"P=5$ and $$", "Q=5$ and $$/$5"}},
        // Where a "$" meets the text put in after it, that text can make a
        // reference of it, or a longer one: what the rule's order of turns
        // makes of it.
        {"a dollar that the value after it makes a reference", {{"A", "$$B"}, {"B", "C"}, {"C", "x"}},
         {"A=x", "B=C", "C=x"}},
        {"a name run on by the text after a reference", {{"X", "$HOME"}, {"Y", "$XDIR"}, {"HOMEDIR", "/d"}, {"HOME", "/h"}},
         {"X=/h", "Y=/d", "HOMEDIR=/d", "HOME=/h"}},
        {"a name run on by the value after it", {{"A", "$K1$B"}, {"B", "0"}, {"K10", "ten"}, {"K1", "one"}},
         {"A=ten", "B=0", "K10=ten", "K1=one"}},
        // References that come back on themselves stay as they are, and so
        // does every reference to a key among them; the resolving ends.
        {"itself", {{"A", "$A"}}, {"A=$A"}},
        {"itself and more", {{"PATH", "$PATH:/bin"}}, {"PATH=$PATH:/bin"}},
        {"doubling", {{"A", "$A$A"}, {"B", "$A"}}, {"A=$A$A", "B=$A"}},
        {"through each other", {{"A", "x$B"}, {"B", "y$A"}}, {"A=x$B", "B=y$A"}},
        {"a cycle and what refers to it", {{"C", "$A/x"}, {"A", "$B$R"}, {"B", "$A"}, {"R", "/r"}, {"D", "$C"}},
         {"C=$A/x", "A=$B/r", "B=$A", "R=/r", "D=$A/x"}},
        {"a longer name's front", {{"HOME", "$HOMEDIR"}}, {"HOME=$HOMEDIR"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(resolved(c.entries), c.expected);
    }
}

// Random tables of keys that are fronts of each other, values made of
// references, text and loose "$" characters, in every order: wherever the
// rule comes to an end, the resolving comes to its values.
TEST_F(ScriptTablesTest, ResolvingFollowsTheRuleOnAnyTable)
{
    const QStringList names{QStringLiteral("A"),  QStringLiteral("AB"), QStringLiteral("b"),  QStringLiteral("ABC"),
                            QStringLiteral("c"),  QStringLiteral("Bc"), QStringLiteral("K"),  QStringLiteral("K1"),
                            QStringLiteral("K10"), QStringLiteral("K2"), QStringLiteral("D"),  QStringLiteral("DIR"),
                            QStringLiteral("di")};
    const QStringList pieces{QStringLiteral("$a"),  QStringLiteral("$AB"), QStringLiteral("$B"),  QStringLiteral("$abc"),
                             QStringLiteral("$C"),  QStringLiteral("$bC"), QStringLiteral("$K"),  QStringLiteral("$K1"),
                             QStringLiteral("$k10"), QStringLiteral("$K2"), QStringLiteral("$D"),  QStringLiteral("$dir"),
                             QStringLiteral("$Di"), QStringLiteral("x"),   QStringLiteral("0"),   QStringLiteral("c"),
                             QStringLiteral("R"),   QStringLiteral("$"),   QStringLiteral("$$"),  QStringLiteral("/"),
                             QStringLiteral("/")};
    Draw draw(7);
    int compared = 0;
    for (int round = 0; round < 5000; ++round) {
        Entries entries;
        QStringList left = names;
        const qsizetype count = 1 + draw(names.size());
        for (qsizetype i = 0; i < count; ++i) {
            const QString key = left.takeAt(draw(left.size()));
            QString value;
            for (qsizetype p = draw(6); p > 0; --p)
                value += pieces.at(draw(pieces.size()));
            entries.append({key, value});
        }
        bool cameBack = false;
        const QStringList expected = resolvedByTheRule(entries, &cameBack);
        if (cameBack)
            continue;
        ++compared;
        ASSERT_EQ(resolved(entries), expected) << described(entries).toStdString();
    }
    EXPECT_GT(compared, 1000) << compared;
}

// The shapes a file meets the rule's order of turns in worst: chains and
// levels written from the top down, and sorted by name. Every reference is
// resolved, to the rule's values, and nothing is logged.
TEST_F(ScriptTablesTest, EveryTableWithoutCyclesWithinItsBoundsIsResolvedWhole)
{
    Entries backward80;
    for (int i = 1; i <= 80; ++i)
        backward80.append({QStringLiteral("DIR%1").arg(i, 2, 10, QLatin1Char('0')),
                           i < 80 ? QStringLiteral("$DIR%1/segment-%2").arg(i + 1, 2, 10, QLatin1Char('0')).arg(i)
                                  : QStringLiteral("/root")});
    Entries sorted = levelled(5, 12, 3);
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const struct
    {
        const char *what;
        Entries entries;
    } cases[] = {
        {"a chain of 80 keys written from its top down", backward80},
        {"60 keys in 5 levels written from the top down", levelled(5, 12, 1)},
        {"the same sorted by name", sorted},
        {"another", levelled(5, 12, 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList got = resolved(c.entries);
        EXPECT_EQ(got, resolvedByTheRule(c.entries));
        EXPECT_EQ(got.filter(QStringLiteral("$")), QStringList());
    }
    // Too slow for the rule as it reads, by the copies it makes (each link
    // into every entry above it); each value is its own path.
    Entries chain;
    QStringList paths;
    for (int i = 0; i < 500; ++i) {
        chain.append({oneWidth(i), i + 1 < 500 ? QStringLiteral("$%1/x").arg(oneWidth(i + 1)) : QStringLiteral("end")});
        paths << oneWidth(i) + QStringLiteral("=end") + QStringLiteral("/x").repeated(499 - i);
    }
    EXPECT_EQ(resolved(chain), paths);
    Entries wide = levelled(4, 75, 4);
    std::sort(wide.begin(), wide.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const QStringList wideResolved = resolved(wide);
    EXPECT_EQ(wideResolved.filter(QStringLiteral("$")), QStringList());
    EXPECT_GT(wideResolved.join(QString()).size(), 100000);
    EXPECT_EQ(actions().filter(QStringLiteral("Environment")), QStringList());
}

TEST_F(ScriptTablesTest, NoValueGrowsWithoutBound)
{
    // Many entries that each double the one before: resolving could make the
    // last one 2^40 characters long.
    Dictionary t;
    t.setValue(QStringLiteral("V00"), QStringLiteral("xx"));
    for (int i = 1; i <= 40; ++i)
        t.setValue(QStringLiteral("V%1").arg(i, 2, 10, QLatin1Char('0')),
                   QStringLiteral("$V%1$V%1").arg(i - 1, 2, 10, QLatin1Char('0')));
    ScriptTables::substituteVariables(t);
    for (const Dictionary::Entry &e : t.entries())
        EXPECT_LE(e.value.toString().size(), ScriptTables::MaxValueLength) << e.key.toStdString();
    EXPECT_EQ(t.value(QStringLiteral("V03")).toString(), QString(16, u'x'));
    // The longest value resolved, and the first one that would pass it.
    EXPECT_EQ(t.value(QStringLiteral("V15")).toString(), QString(ScriptTables::MaxValueLength, u'x'));
    EXPECT_EQ(t.value(QStringLiteral("V16")).toString(), QStringLiteral("$V15$V15"));
    const QStringList log = actions().filter(QStringLiteral("make a value longer"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.at(0).contains(QStringLiteral("(in V16"))) << log.at(0).toStdString();
}

// Tables in which a "$" meets text put in after it are resolved by the
// rule's passes (here the first entry's "$" meets Q's value). A replacement
// cut for its length is not tried again while neither value changed, but is
// once one did: the result is the rule's in both cases.
TEST_F(ScriptTablesTest, ACutReplacementIsTriedAgainOnceItsValuesChange)
{
    const Entries meeting{{QStringLiteral("P"), QStringLiteral("$$Q")}, {QStringLiteral("Q"), QStringLiteral("Q")}};
    Entries doubling = meeting;
    for (int i = 0; i < 40; ++i)
        doubling.append({QStringLiteral("D%1").arg(i), i == 39 ? QStringLiteral("v") : QStringLiteral("$D%1$D%1/x").arg(i + 1)});
    const struct
    {
        const char *what;
        Entries entries;
    } cases[] = {
        // B is too long to go twice into A until Z, later in the pass,
        // empties it.
        {"a value that shrinks", meeting + Entries{{"A", "$B$B"}, {"B", QStringLiteral("$Z").repeated(20000)}, {"Z", ""}}},
        {"doubling met backwards", doubling},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList got = resolved(c.entries);
        EXPECT_EQ(got, resolvedByTheRule(c.entries));
        EXPECT_EQ(got.at(0), QStringLiteral("P=Q"));
    }
    EXPECT_EQ(resolved(cases[0].entries).at(2), QStringLiteral("A="));
}

// A head resolved to the longest value first, then 60 entries that each
// refer to it: 3.9 M characters resolved. The table stops at its bound, and
// the action log names where references were left.
TEST_F(ScriptTablesTest, TheWholeTableIsBoundedAndTheLogSaysWhatWasLeft)
{
    Entries entries{{QStringLiteral("L14"), QStringLiteral("vvvv")}};
    for (int i = 13; i >= 0; --i)
        entries.append({QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0')),
                        QStringLiteral("$L%1$L%1").arg(i + 1, 2, 10, QLatin1Char('0'))});
    for (int i = 1; i <= 60; ++i)
        entries.append({QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("$L00")});
    Dictionary t = tableOf(entries);
    ScriptTables::substituteVariables(t);

    EXPECT_EQ(valuesOf(t), resolvedByTheRule(entries));
    EXPECT_LE(tableLength(t), ScriptTables::MaxTableLength);
    EXPECT_EQ(t.value(QStringLiteral("L00")).toString(), QString(ScriptTables::MaxValueLength, u'v'));
    QStringList left;
    for (int i = 1; i <= 60; ++i) {
        const QString key = QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0'));
        if (t.value(key).toString() == QStringLiteral("$L00"))
            left << key;
    }
    ASSERT_GT(left.size(), 5);
    const QStringList log = actions().filter(QStringLiteral("characters in all"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.at(0), QStringLiteral("Environment: references that would make the table longer than 524288 "
                                        "characters in all are left as they are (in %1 and %2 more)")
                             .arg(left.mid(0, 5).join(QStringLiteral(", ")))
                             .arg(left.size() - 5));
}

// A chain of 400 entries, each referring to the next, where a "$K" meets
// the value put in after it, which could go on with a name (so the rule's
// passes resolve it): by the rule, each link is copied into every entry
// before it. The resolving stops at the work its table may take, leaves the
// rest as it is, and says so.
TEST_F(ScriptTablesTest, ResolvingByTheRuleStopsAtTheWorkItsTableMayTake)
{
    Dictionary t;
    for (int i = 0; i < 400; ++i)
        t.setValue(oneWidth(i), i + 1 < 400 ? QStringLiteral("0$K$%1/x").arg(oneWidth(i + 1)) : QStringLiteral("end"));
    ScriptTables::substituteVariables(t);

    const QString whole = QStringLiteral("0$K").repeated(399) + QStringLiteral("end") + QStringLiteral("/x").repeated(399);
    EXPECT_NE(t.value(oneWidth(0)).toString(), whole);
    const QStringList log = actions().filter(QStringLiteral("resolving the references was stopped after"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.at(0).contains(QStringLiteral("the most this table may take; references are left as they are (in "
                                                   "K0000, K0001, K0002, K0003, K0004 and ")))
        << log.at(0).toStdString();
}

TEST_F(ScriptTablesTest, SaveEnvWritesTheResolvedValues)
{
    writeSandbox(QStringLiteral("Environment.csv"), "\"ROOT\",\"/opt/app\"\r\n\"BIN\",\"$ROOT/bin\"\r\n");
    run(QStringLiteral("saveEnv()"));
    EXPECT_EQ(sandboxBytes(QStringLiteral("Environment.csv")), QByteArray("\"ROOT\",\"/opt/app\"\r\n\"BIN\",\"/opt/app/bin\"\r\n"));
    run(QStringLiteral("setTableValue('', 'X', 1); saveTable('')"));
    EXPECT_TRUE(sandboxBytes(QStringLiteral("Environment.csv")).endsWith("\"X\",1\r\n"));
}

TEST_F(ScriptTablesTest, SettingsIsTheSettingsOnlyForValues)
{
    run(QStringLiteral("setTableValue('Settings', 'CourseName', 'Chemistry'); saveTable('Settings')"));
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("CourseName"), {}), QStringLiteral("Chemistry"));
    // The ordinary table of that name is empty, and that is what was saved.
    EXPECT_EQ(sandboxBytes(QStringLiteral("Settings.csv")), QByteArray());
    EXPECT_TRUE(QFileInfo::exists(sandbox(QStringLiteral("Settings.csv"))));
}

TEST_F(ScriptTablesTest, ATableIsReadOnceAndSavedOnlyWhenAsked)
{
    writeSandbox(QStringLiteral("T.csv"), "\"k\",\"file\"\r\n");
    EXPECT_EQ(eval(QStringLiteral("tableValue('T', 'k')")), QStringLiteral("\"file\""));
    // Edited on disk after it was read: not seen.
    writeSandbox(QStringLiteral("T.csv"), "\"k\",\"edited\"\r\n");
    EXPECT_EQ(eval(QStringLiteral("tableValue('T', 'k')")), QStringLiteral("\"file\""));
    // Set in memory, not saved: the file keeps its own.
    run(QStringLiteral("setTableValue('T', 'k', 'memory')"));
    EXPECT_EQ(sandboxBytes(QStringLiteral("T.csv")), QByteArray("\"k\",\"edited\"\r\n"));
    // Reverting drops the memory's changes for the file's.
    EXPECT_EQ(eval(QStringLiteral("(revertTableData('T'), tableValue('T', 'k'))")), QStringLiteral("\"edited\""));
}

TEST_F(ScriptTablesTest, NamesThatShareAFileStayTwoTables)
{
    run(QStringLiteral("setTableValue('a/b', 'k', 'one'); setTableValue('c/b', 'k', 'two');"
                       "globalThis.result = [tableValue('a/b', 'k'), tableValue('c/b', 'k')]; saveTable('c/b')"));
    EXPECT_EQ(sandboxBytes(QStringLiteral("b.csv")), QByteArray("\"k\",\"two\"\r\n"));
}

TEST_F(ScriptTablesTest, LinesWithoutTwoFieldsAreSkipped)
{
    writeSandbox(QStringLiteral("T.csv"), "\"only\"\r\n\r\n\"k\",\"v\",\"extra\"\r\ngarbage\r\n");
    EXPECT_EQ(eval(QStringLiteral("tableString('T')")), QStringLiteral(R"("\"k\",\"v\"\t")"));
}
