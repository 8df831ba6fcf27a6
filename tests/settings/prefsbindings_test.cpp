// The rules by which the settings window shows a stored value or, for one it
// cannot take, the key's default.
#include "settings/prefsbindings.h"

#include <gtest/gtest.h>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(PrefsBindings, EveryKeyHasOneDefaultAndEveryIndexOneControl)
{
    QList<int> radioIndexes;
    for (const PrefsBindings::Radio &r : PrefsBindings::radios()) {
        EXPECT_FALSE(radioIndexes.contains(r.index)) << r.index;
        radioIndexes.append(r.index);
        EXPECT_EQ(QString::fromLatin1(r.fallback), PrefsBindings::defaultOf(QString::fromLatin1(r.key))) << r.key;
    }
    EXPECT_EQ(radioIndexes.size(), 48);
    EXPECT_EQ(PrefsBindings::fields().size(), 8);
    EXPECT_EQ(PrefsBindings::boundKeys().size(), 21);
    // Every radio key's default is the value of one of its buttons.
    for (const QString &key : PrefsBindings::boundKeys()) {
        const QList<PrefsBindings::Radio> group = PrefsBindings::radiosOf(key);
        if (group.isEmpty())
            continue;
        bool found = false;
        for (const PrefsBindings::Radio &r : group)
            found = found || PrefsBindings::radioValue(r) == PrefsBindings::defaultOf(key);
        EXPECT_TRUE(found) << qPrintable(key);
    }
}

TEST(PrefsBindings, ShownValuesAndWhatCountsAsBad)
{
    struct Case
    {
        const char *key;
        QVariant stored; // invalid: absent
        const char *shown;
        bool bad;
    };
    const Case cases[] = {
        {"ChartType", QVariant(), "1", false},
        {"ChartType", s("0"), "0", false},
        {"ChartType", 2, "2", false},
        {"ChartType", s("7"), "1", true},
        {"ChartType", s(""), "1", true},
        {"Frequency1", s("c"), "C", false},
        {"Frequency1", s("E"), "E", false}, // a hidden button's value
        {"Frequency1", s("Z"), "A", true},
        {"ShowGrid", true, "True", false},
        {"ShowGrid", s("maybe"), "False", true},
        {"CMS", s(" moodle "), "Moodle", false},
        {"CMS", s("Web CT CE 6.1"), "Web CT CE 6.1", false},
        {"CMS", s("Canvas"), "General", true},
        {"FREQUENCYALERT", -1, "-1", false},
        {"Timer", s("01:15"), "01:15", false},
        {"Timer", s("04:00"), "04:00", false},
        {"Timer", s("04:15"), "00:30", true},
        {"Timer", s("00:10"), "00:30", true},
        {"Timer", s("1:75"), "00:30", true},
        {"Timer", 90, "00:30", true},
        {"ParticipationPoints", 2.5, "2.5", false},
        {"ParticipationPoints", s("100.25"), "100.25", false},
        {"ParticipationPoints", s(""), "1", true},
        {"ParticipationPoints", s("abc"), "1", true},
        {"ParticipationPoints", -1, "1", true},
        {"ParticipationPoints", s("1000"), "1", true},
        {"ParticipationPoints", true, "1", true},
        {"PerformanceMaxPoints", s(""), "", false},
        {"PerformanceMaxPoints", s("1.234"), "", true},
        {"InstructorRemote", s("1a2B3c4D"), "1a2B3c4D", false},
        {"InstructorRemote", s(""), "", false},
        {"InstructorRemote", s("12 34"), "", true},
        {"InstructorRemote", s("123456789"), "", true},
        {"CourseName", 42, "42", false},
        {"WebCode", s("anything at all"), "anything at all", false},
    };
    for (const Case &c : cases) {
        Dictionary table;
        if (c.stored.isValid())
            table.setValue(QString::fromLatin1(c.key), c.stored);
        bool bad = !c.bad;
        const QString shown = PrefsBindings::shownValue(table, QString::fromLatin1(c.key), &bad);
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        EXPECT_EQ(bad, c.bad);
    }
}

TEST(PrefsBindings, TheLogNeverHoldsTheWebCode)
{
    const QString line = PrefsBindings::badValueLog(s("WebCode"), s("hunter2"), QString());
    EXPECT_FALSE(line.contains(s("hunter2")));
    EXPECT_TRUE(PrefsBindings::badValueLog(s("Timer"), s("9:99"), s("00:30")).contains(s("\"9:99\"")));
}

TEST(PrefsBindings, TypingRulesAndTheAdvancedRow)
{
    using PrefsBindings::FieldRule;
    EXPECT_TRUE(PrefsBindings::fieldAccepts(FieldRule::Points, s("")));
    EXPECT_TRUE(PrefsBindings::fieldAccepts(FieldRule::Points, s("12.")));
    EXPECT_TRUE(PrefsBindings::fieldAccepts(FieldRule::Points, s("999.99")));
    EXPECT_FALSE(PrefsBindings::fieldAccepts(FieldRule::Points, s("1000")));
    EXPECT_FALSE(PrefsBindings::fieldAccepts(FieldRule::Points, s("-1")));
    EXPECT_FALSE(PrefsBindings::fieldAccepts(FieldRule::Points, s("1.234")));
    EXPECT_TRUE(PrefsBindings::fieldAccepts(FieldRule::RemoteId, s("abcDEF12")));
    EXPECT_FALSE(PrefsBindings::fieldAccepts(FieldRule::RemoteId, s("abcDEF123")));
    EXPECT_FALSE(PrefsBindings::fieldAccepts(FieldRule::RemoteId, s("G")));

    bool bad = false;
    EXPECT_EQ(PrefsBindings::zentrelRow(QVariant(), &bad), 0);
    EXPECT_FALSE(bad);
    EXPECT_EQ(PrefsBindings::zentrelRow(s("3"), &bad), 3);
    EXPECT_FALSE(bad);
    EXPECT_EQ(PrefsBindings::zentrelRow(4, &bad), 0);
    EXPECT_TRUE(bad);
    EXPECT_EQ(PrefsBindings::zentrelRow(-1, &bad), 0);
    EXPECT_TRUE(bad);
    EXPECT_EQ(PrefsBindings::zentrelRow(s("two"), &bad), 0);
    EXPECT_TRUE(bad);

    const QStringList timer = PrefsBindings::timerChoices();
    ASSERT_EQ(timer.size(), 16);
    EXPECT_EQ(timer.first(), s("00:15"));
    EXPECT_EQ(timer.at(4), s("01:15"));
    EXPECT_EQ(timer.last(), s("04:00"));
}
