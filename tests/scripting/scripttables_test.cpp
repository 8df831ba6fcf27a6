// Script tables: read once from the sandbox, saved only when asked, the
// "Settings" name, and the Environment table's references between entries,
// which always come to an end.
#include "scriptingfixture.h"

#include "scripting/scripttables.h"
#include "support/preferences.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

Dictionary tableOf(const QList<QPair<QString, QString>> &entries)
{
    Dictionary t;
    for (const auto &e : entries)
        t.setValue(e.first, e.second);
    return t;
}

// The rule as it reads, pass by pass, key by key, value by value, with the
// bounds on a value's and the table's length: slow, but plainly right, for
// comparison (on tables that the resolving's limit of work does not reach).
QStringList resolvedByTheRule(const QList<QPair<QString, QString>> &entries)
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
    bool changed = true;
    for (qsizetype pass = 0; changed && pass <= keys.size(); ++pass) {
        changed = false;
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const QString reference = u'$' + keys.at(k);
            const QString v = values.at(k);
            if (keys.at(k).isEmpty() || v.contains(reference, Qt::CaseInsensitive))
                continue;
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

} // namespace

class ScriptTablesTest : public ScriptingTest
{
};

TEST_F(ScriptTablesTest, EnvironmentReferences)
{
    using Entries = QList<QPair<QString, QString>>;
    const struct
    {
        const char *what;
        Entries entries;
        QStringList expected;
    } cases[] = {
        {"one level", {{"ROOT", "/opt/app"}, {"BIN", "$ROOT/bin"}}, {"ROOT=/opt/app", "BIN=/opt/app/bin"}},
        {"a chain, in any order", {{"A", "$B"}, {"B", "$C"}, {"C", "x"}}, {"A=x", "B=x", "C=x"}},
        {"names match without regard to case", {{"Home", "/h"}, {"P", "$HOME/p"}}, {"Home=/h", "P=/h/p"}},
        // A reference has no end marker: HOME comes first and takes the
        // front of $HOMEDIR.
        {"the first key takes a longer name's front", {{"HOME", "/h"}, {"HOMEDIR", "/d"}, {"X", "$HOMEDIR"}},
         {"HOME=/h", "HOMEDIR=/d", "X=/hDIR"}},
        // References that come back on themselves stay as they are, and the
        // resolving ends.
        {"itself", {{"A", "$A"}}, {"A=$A"}},
        {"itself and more", {{"PATH", "$PATH:/bin"}}, {"PATH=$PATH:/bin"}},
        {"doubling", {{"A", "$A$A"}, {"B", "$A"}}, {"A=$A$A", "B=$A"}},
        {"through each other", {{"A", "x$B"}, {"B", "y$A"}}, {"A=x$B", "B=yx$B"}},
        {"a longer name's front", {{"HOME", "$HOMEDIR"}}, {"HOME=$HOMEDIR"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Dictionary t = tableOf(c.entries);
        ScriptTables::substituteVariables(t);
        EXPECT_EQ(valuesOf(t), c.expected);
    }
}

TEST_F(ScriptTablesTest, ResolvingFollowsTheRuleOnAnyTable)
{
    // Small random tables of keys that are fronts of each other, values
    // made of references and text, in every case.
    const QStringList names{QStringLiteral("A"), QStringLiteral("AB"), QStringLiteral("b"), QStringLiteral("ABC"),
                            QStringLiteral("c"), QStringLiteral("Bc")};
    const QStringList pieces{QStringLiteral("$a"), QStringLiteral("$AB"), QStringLiteral("$B"), QStringLiteral("$abc"),
                             QStringLiteral("$C"), QStringLiteral("$bC"), QStringLiteral("x"), QStringLiteral("$"),
                             QStringLiteral("$$"), QStringLiteral("/")};
    quint32 seed = 7;
    const auto next = [&seed](qsizetype n) {
        seed = seed * 1664525u + 1013904223u;
        return qsizetype((seed >> 8) % quint32(n));
    };
    for (int round = 0; round < 2000; ++round) {
        QList<QPair<QString, QString>> entries;
        QStringList left = names;
        const qsizetype count = 1 + next(names.size());
        for (qsizetype i = 0; i < count; ++i) {
            const QString key = left.takeAt(next(left.size()));
            QString value;
            for (qsizetype p = next(4); p > 0; --p)
                value += pieces.at(next(pieces.size()));
            entries.append({key, value});
        }
        Dictionary t = tableOf(entries);
        ScriptTables::substituteVariables(t);
        QStringList described;
        for (const auto &e : entries)
            described << e.first + u'=' + e.second;
        ASSERT_EQ(valuesOf(t), resolvedByTheRule(entries)) << described.join(u' ').toStdString();
    }
}

TEST_F(ScriptTablesTest, NoValueGrowsWithoutBound)
{
    // Many entries that each double the one before: resolving could make the
    // last one 2^40 characters long.
    Dictionary t;
    t.setValue(QStringLiteral("V0"), QStringLiteral("xx"));
    for (int i = 1; i <= 40; ++i)
        t.setValue(QStringLiteral("V%1").arg(i), QStringLiteral("$V%1$V%1").arg(i - 1));
    ScriptTables::substituteVariables(t);
    for (const Dictionary::Entry &e : t.entries())
        EXPECT_LE(e.value.toString().size(), ScriptTables::MaxValueLength) << e.key.toStdString();
    EXPECT_EQ(t.value(QStringLiteral("V3")).toString(), QString(16, u'x'));
}

// A replacement cut for its length is not tried again while neither value
// changed, but is once one did: the result is the rule's in both cases.
TEST_F(ScriptTablesTest, ACutReplacementIsTriedAgainOnceItsValuesChange)
{
    using Entries = QList<QPair<QString, QString>>;
    Entries doubling;
    for (int i = 0; i < 40; ++i)
        doubling.append({QStringLiteral("D%1").arg(i), i == 39 ? QStringLiteral("v") : QStringLiteral("$D%1$D%1/x").arg(i + 1)});
    const struct
    {
        const char *what;
        Entries entries;
    } cases[] = {
        // B is too long to go twice into A until Z, later in the pass,
        // empties it.
        {"a value that shrinks", {{"A", "$B$B"}, {"B", QStringLiteral("$Z").repeated(20000)}, {"Z", ""}}},
        {"doubling met backwards", doubling},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Dictionary t = tableOf(c.entries);
        ScriptTables::substituteVariables(t);
        EXPECT_EQ(valuesOf(t), resolvedByTheRule(c.entries));
    }
    Dictionary shrinking = tableOf(cases[0].entries);
    ScriptTables::substituteVariables(shrinking);
    EXPECT_EQ(shrinking.value(QStringLiteral("A")).toString(), QString());
}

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

// A head resolved to the longest value first, then 60 entries that each
// refer to it: 3.9 M characters resolved. The table stops at its bound, the
// same as the rule with that bound, and the action log names where
// references were left.
TEST_F(ScriptTablesTest, TheWholeTableIsBoundedAndTheLogSaysWhatWasLeft)
{
    QList<QPair<QString, QString>> entries{{QStringLiteral("L14"), QStringLiteral("vvvv")}};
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

// A chain of 400 entries, each referring to the next, meets the resolving
// backwards: by the rule, each link is copied into every entry before it.
// The resolving stops at the work its table may take, leaves the rest as it
// is, and says so.
TEST_F(ScriptTablesTest, ResolvingStopsAtTheWorkItsTableMayTake)
{
    Dictionary t;
    for (int i = 0; i < 400; ++i)
        t.setValue(oneWidth(i), i + 1 < 400 ? QStringLiteral("$%1/x").arg(oneWidth(i + 1)) : QStringLiteral("end"));
    ScriptTables::substituteVariables(t);

    // Resolved in full, the first entry would be "end" and 399 "/x".
    EXPECT_TRUE(t.value(oneWidth(0)).toString().startsWith(QStringLiteral("$K"))) << t.value(oneWidth(0)).toString().left(20).toStdString();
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
