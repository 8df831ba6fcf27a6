// The rules by which the settings window shows a stored value or, for one it
// cannot take, the key's default.
#include "settings/prefsbindings.h"

#include "roster/studentroster.h"
#include "support/preferences.h"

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
        {"ChartType", s(" 2.0 "), "2", false}, // the chart reads it as 2
        {"ChartType", 2.0, "2", false},
        {"ChartType", s("7"), "1", true},
        {"ChartType", s("2.5"), "1", true},
        {"ChartType", s(""), "1", true},
        {"ChartType", true, "1", true},
        {"Frequency1", s("c"), "C", false},
        {"Frequency1", s("E"), "E", false}, // a hidden button's value
        {"Frequency1", s("Z"), "A", true},
        {"Frequency2", s(" b"), "A", true}, // the base reads the blank
        {"SessionPoints", s("max"), "Max", false},
        {"SessionPoints", s(" Max"), "Sum", true}, // no limit the scoring knows
        // Read as one value against all others: every value means one of
        // the two, and the window shows which.
        {"CommandBarSize", s("small"), "Small", false},
        {"CommandBarSize", true, "Large", false},
        {"CommandBarSize", s("Medium"), "Large", false},
        {"TimerMode", s("down"), "Down", false},
        {"TimerMode", s("Sideways"), "Down", false},
        {"ShowGrid", true, "True", false},
        {"ShowGrid", false, "False", false},
        {"ShowGrid", s("maybe"), "True", false},
        // Read as Booleans.
        {"ShowQuestionBox", true, "True", false},
        {"ShowQuestionBox", s(" false "), "False", false},
        {"ShowQuestionBox", s("1"), "True", false},
        {"ShowGridVotes", 0, "False", false},
        {"ShowGridVotes", s("yes"), "False", true},
        // Course systems: the buttons' values, and older names the roster
        // reads, which no button shows.
        {"CMS", s(" moodle "), "Moodle", false},
        {"CMS", s("Web CT CE 6.1"), "Web CT CE 6.1", false},
        {"CMS", s("BB73"), "BB73", false},
        {"CMS", s(" blackboard "), "blackboard", false},
        {"CMS", s("Canvas"), "Canvas", false},
        {"FREQUENCYALERT", -1, "-1", false},
        {"FREQUENCYALERT", s("4"), "0", true},
        {"Timer", s("01:15"), "01:15", false},
        {"Timer", s("04:00"), "04:00", false},
        // Times the menu does not offer, which the clock runs all the same.
        {"Timer", s("05:00"), "05:00", false},
        {"Timer", s(" 04:15"), "04:15", false},
        {"Timer", s("00:10"), "00:10", false},
        {"Timer", 90, "90", false}, // whole seconds
        {"Timer", s("00:00"), "00:30", true},
        {"Timer", s("1:75"), "00:30", true},
        {"Timer", s("9:99"), "00:30", true},
        {"Timer", s("soon"), "00:30", true},
        {"ParticipationPoints", 2.5, "2.5", false},
        {"ParticipationPoints", s("100.25"), "100.25", false},
        {"ParticipationPoints", s(""), "", false}, // read as 0
        {"ParticipationPoints", s("1000"), "1000", false},
        {"ParticipationPoints", -1, "-1", false},
        {"ParticipationPoints", s("abc"), "1", true},
        {"ParticipationPoints", s("12abc"), "1", true},
        // Forms no one types, which the points' readers take as numbers:
        // shown as those numbers.
        {"PerformanceCorrectChoice", s("1e5"), "100000", false},
        {"PerformanceCorrectChoice", s(" 2.5E1 "), "25", false},
        {"PerformanceMaxPoints", s("-1e-1"), "-0.1", false},
        {"ParticipationPoints", true, "1", false},
        {"ParticipationPoints", s("True"), "1", false},
        {"PerformanceAnyChoice", s(" false "), "0", false},
        {"PerformanceAnyChoice", false, "0", false},
        {"ParticipationPoints", s("1e"), "1", true},     // read as 1 only by ignoring the "e"
        {"ParticipationPoints", s("1e999"), "1", true},  // no number a reader can hold
        {"ParticipationPoints", s("yes"), "1", true},
        {"PerformanceCorrectChoice", s(""), "", false},
        {"PerformanceMaxPoints", s(""), "", false},
        {"PerformanceMaxPoints", s("1.234"), "1.234", false},
        {"InstructorRemote", s("1a2B3c4D"), "1a2B3c4D", false},
        {"InstructorRemote", s(""), "", false},
        {"InstructorRemote", s("#4453AABD"), "4453AABD", false},
        {"InstructorRemote", s(" #4453aabd "), "4453aabd", false},
        {"InstructorRemote", s("12 34"), "", true},
        {"InstructorRemote", s("123456789"), "", true},
        {"InstructorRemote", s("##4453AABD"), "", true},
        {"CourseName", 42, "42", false},
        {"CourseName", true, "True", false},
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

TEST(PrefsBindings, ACourseSystemWithoutAButtonIsKeptAndTheRosterStillReadsIt)
{
    // No button stands for these; the window keeps them as they are, and the
    // roster goes on reading each as it did.
    const struct {
        const char *name;
        qint32 reads;
    } rows[] = {
        {"BB73", StudentRoster::TypeBlackboard73},
        {"Blackboard", StudentRoster::TypeBlackboard6},
        {"Canvas", StudentRoster::TypeGeneral},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        Preferences::PrefsSetValue(s("CMS"), s(r.name));
        bool bad = true;
        EXPECT_EQ(PrefsBindings::shownValue(Preferences::PrefsDictionary(), s("CMS"), &bad), s(r.name));
        EXPECT_FALSE(bad);
        EXPECT_EQ(StudentRoster::type(), r.reads);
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
    // What a field takes of a text typed or pasted: the remote ID's digits
    // without a "#" and blanks in front; nothing else is changed.
    const struct
    {
        FieldRule rule;
        const char *text;
        const char *taken; // null: refused
    } takes[] = {
        {FieldRule::RemoteId, "#4453AABD", "4453AABD"},
        {FieldRule::RemoteId, " #4453aabd ", "4453aabd"},
        {FieldRule::RemoteId, "#", ""},
        {FieldRule::RemoteId, "12#34", nullptr},
        {FieldRule::RemoteId, "#4453AABD1", nullptr},
        {FieldRule::Points, " 12", nullptr},
        {FieldRule::Points, "12.5", "12.5"},
        {FieldRule::AnyText, " #x ", " #x "},
    };
    for (const auto &t : takes) {
        bool ok = false;
        const QString taken = PrefsBindings::fieldTakes(t.rule, s(t.text), &ok);
        EXPECT_EQ(ok, t.taken != nullptr) << t.text;
        if (t.taken) {
            EXPECT_EQ(taken, s(t.taken)) << t.text;
        }
    }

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
