// The rules of roll call: the lanes and their letters, the roster cycle, a
// student's two presses, the refusal of a second remote, the double D, and
// how students are shown.
#include "roster/rollcall.h"
#include "roster/studentroster.h"
#include "rostertestenv.h"

#include "session/remotetranslation.h"
#include "support/ticks.h"
#include "support/zizozevchecksum.h"

#include <gtest/gtest.h>

namespace {

const QString kR1 = ZizozevChecksum::normalisedRemoteID(0x010101);
const QString kR2 = ZizozevChecksum::normalisedRemoteID(0x020202);
const QString kR3 = ZizozevChecksum::normalisedRemoteID(0x030303);

} // namespace

class RollCallTest : public CourseTest
{
protected:
    // General roster lines; the roster sorts them by name.
    void roster(const char *lines) { writeFile(QStringLiteral("Roster.txt"), lines); }
    void advance(int times)
    {
        for (int i = 0; i < times; ++i)
            m_call.moveDownOne();
    }
    // The student IDs of a lane from its bottom row up.
    static QStringList ids(const QStringList &lane)
    {
        QStringList out;
        for (qsizetype i = 1; i < lane.size(); ++i)
            out << RollCall::rowField(lane.at(i), 1);
        return out;
    }
    static void press(RollCall &call, const QString &remote, const char *letter)
    {
        call.processVote(QChar::fromLatin1(*letter).unicode() - 64, remote);
    }

    // Adams Carl (S3), Jones Bob (S2), Smith Anne (S1).
    void threeStudents() { roster("Smith,Anne,S1\nJones,Bob,S2\nAdams,Carl,S3\n"); }

    Ticks::FakeTicks m_ticks{1000};
    RollCall m_call;
};

TEST_F(RollCallTest, RowsHoldTheirFieldsApartByNul)
{
    const QString row = s("S1") + QChar(0) + s("Smith Anne") + QChar(0) + s("A") + QChar(0) + s("B");
    EXPECT_EQ(RollCall::rowField(row, 1), s("S1"));
    EXPECT_EQ(RollCall::rowField(row, 2), s("Smith Anne"));
    EXPECT_EQ(RollCall::rowField(row, 3), s("A"));
    EXPECT_EQ(RollCall::rowField(row, 4), s("B"));
    EXPECT_EQ(RollCall::rowField(row, 5), QString());
    EXPECT_EQ(RollCall::rowField(QString(), 1), QString());
}

TEST_F(RollCallTest, StudentsPassTheLanesInRosterOrderTakingTheirLetters)
{
    threeStudents();
    EXPECT_EQ(m_call.listOne.size(), 10);
    EXPECT_EQ(m_call.listTwo.size(), 6);
    EXPECT_EQ(m_call.listThree.size(), 6);

    advance(3);
    EXPECT_EQ(ids(m_call.listOne), (QStringList{{}, {}, {}, {}, {}, {}, s("S3"), s("S2"), s("S1")}));
    EXPECT_EQ(RollCall::rowField(m_call.listOne.at(9), 2), s("Smith Anne"));

    advance(9); // each has moved into lane two with a first letter
    EXPECT_EQ(ids(m_call.listTwo), (QStringList{{}, {}, s("S3"), s("S2"), s("S1")}));
    EXPECT_EQ(m_call.studentIDForFirstVote(s("A")), s("S3"));
    EXPECT_EQ(m_call.studentIDForFirstVote(s("b")), s("S2"));
    EXPECT_EQ(m_call.studentIDForFirstVote(s("C")), s("S1"));
    EXPECT_EQ(m_call.studentIDForFirstVote(s("D")), QString());
    EXPECT_FALSE(m_call.needsSecondVote(s("S3")));

    advance(5); // and into lane three with the letter after it
    EXPECT_EQ(ids(m_call.listThree), (QStringList{{}, {}, s("S3"), s("S2"), s("S1")}));
    EXPECT_TRUE(m_call.needsSecondVote(s("s3")));
    EXPECT_EQ(m_call.secondVoteForStudentID(s("S3")), s("B"));
    EXPECT_EQ(m_call.secondVoteForStudentID(s("S2")), s("C"));
    EXPECT_EQ(m_call.secondVoteForStudentID(s("S1")), s("D"));
    EXPECT_EQ(m_call.secondVoteForStudentID(s("S9")), QString());

    advance(5); // and out at the bottom
    EXPECT_EQ(ids(m_call.listThree), (QStringList{{}, {}, {}, {}, {}}));
    EXPECT_EQ(m_call.listOne.size(), 10);
    EXPECT_EQ(m_call.listTwo.size(), 6);
    EXPECT_EQ(m_call.listThree.size(), 6);
}

TEST_F(RollCallTest, AfterTheLastStudentTwentyOneBlankRowsThenTheRosterAgain)
{
    threeStudents();
    advance(3);
    EXPECT_EQ(m_call.studentIndex, 2);
    m_call.preregister.setValue(kR1, s("S1"));
    advance(20);
    EXPECT_EQ(m_call.studentIndex, 22);
    EXPECT_EQ(m_call.preregister.count(), 1);
    advance(1); // the 21st blank row
    EXPECT_EQ(m_call.studentIndex, -1);
    EXPECT_EQ(m_call.preregister.count(), 0);
    advance(1);
    EXPECT_EQ(RollCall::rowField(m_call.listOne.at(9), 1), s("S3"));
    // Its first letter this time: three rows went into lane two before.
    advance(9);
    EXPECT_EQ(m_call.studentIDForFirstVote(s("D")), s("S3"));
}

TEST_F(RollCallTest, AnEmptyRosterCyclesEveryTwentyOneAdvances)
{
    QList<qint32> seen;
    for (int i = 0; i < 22; ++i) {
        if (i == 0)
            m_call.preregister.setValue(kR1, s("S1"));
        m_call.moveDownOne();
        seen << m_call.studentIndex;
        if (i < 20) {
            EXPECT_EQ(m_call.preregister.count(), 1);
        }
    }
    QList<qint32> expected;
    for (qint32 k = 0; k <= 20; ++k)
        expected << k;
    expected[20] = -1; // the 21st advance restarts
    expected << 0;
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(m_call.preregister.count(), 0);
    EXPECT_EQ(ids(m_call.listTwo), (QStringList{{}, {}, {}, {}, {}}));
}

TEST_F(RollCallTest, StudentsWithARemoteArePassedOver)
{
    threeStudents();
    RemoteTranslation::updateRemote(kR1, s("s2")); // Jones
    advance(3);
    EXPECT_EQ(ids(m_call.listOne).mid(6), (QStringList{s("S3"), s("S1"), QString()}));
    // Everyone bound: the lanes stay blank, as with an empty roster.
    RemoteTranslation::updateRemote(kR2, s("S1"));
    RemoteTranslation::updateRemote(kR3, s("S3"));
    advance(30);
    EXPECT_EQ(ids(m_call.listOne), QStringList(9));
}

TEST_F(RollCallTest, TwoPressesBindARemote)
{
    threeStudents();
    advance(12); // lane two: S3 A, S2 B, S1 C
    press(m_call, kR1, "B");
    EXPECT_EQ(m_call.preregister.value(kR1), s("S2"));
    EXPECT_EQ(m_call.preregisteredRemoteID(s("S2")), kR1);
    // Another letter while Jones is still in lane two: a new first press.
    press(m_call, kR1, "C");
    EXPECT_EQ(m_call.preregister.value(kR1), s("S1"));
    EXPECT_EQ(m_call.preregisteredRemoteID(s("S2")), QString());

    press(m_call, kR2, "B");
    advance(4); // Jones in lane three with C
    ASSERT_TRUE(m_call.needsSecondVote(s("S2")));
    press(m_call, kR2, "A");
    press(m_call, kR2, "E");
    EXPECT_EQ(RemoteTranslation::studentForRemote(kR2), QString());
    EXPECT_EQ(m_call.preregister.value(kR2), s("S2")); // still accepted
    press(m_call, kR2, "C");
    EXPECT_EQ(RemoteTranslation::studentForRemote(kR2), s("S2"));
    EXPECT_EQ(RemoteTranslation::remoteForStudent(s("s2")), kR2);
}

// Roll call tells students apart as the session does, letter by letter on
// whole characters without regard to case: a roster student bound to a
// remote under another spelling of the ID is that student, passed over and
// never offered a second remote, in the Basic Multilingual Plane and beyond
// it; an ID that differs in a letter is another student's.
TEST_F(RollCallTest, AStudentBoundUnderAnotherSpellingIsThatStudent)
{
    const struct
    {
        const char *roster;
        const char *bound;
        bool one;
    } cases[] = {
        {"kim.lee", "KIM.LEE", true},
        {"yilmaz.e", "y\u0131lmaz.e", false},
        {"weiss.anna", "wei\u00df.anna", false},
        {"\u0130pek", "ipek", false},
        {"stra\u00dfe", "STRA\u1e9eE", true},
        {"\u039f\u0394\u03a5\u03a3\u03a3\u0395\u03a5\u03a3", "\u03bf\u03b4\u03c5\u03c3\u03c3\u03b5\u03c5\u03c2", true},
        {"\u01c4ura", "\u01c6ura", true},
        {"\uff2b\uff29\uff2d", "\uff4b\uff49\uff4d", true},
        {"\U00010400\U00010401.x", "\U00010428\U00010429.x", true},
        {"\U000104b0\U000104b1", "\U000104d8\U000104d9", true},
        {"\U000118a0\U000118a1", "\U000118c0\U000118c1", true},
        {"\U0001e900\U0001e901", "\U0001e922\U0001e923", true},
        {"\U00010400.x", "\U00010401.x", false},
    };
    // One roster of them all (it is read once a run), each bound under the
    // other spelling to a remote of its own.
    QByteArray lines;
    for (size_t i = 0; i < std::size(cases); ++i)
        lines += "Doe,N" + QByteArray::number(10 + i) + "," + cases[i].roster + "\n";
    roster(lines.constData());
    const auto remote = [](size_t i) { return ZizozevChecksum::normalisedRemoteID(0x100 + qint32(i)); };
    for (size_t i = 0; i < std::size(cases); ++i)
        RemoteTranslation::updateRemote(remote(i), s(cases[i].bound));
    // Once through the roster: the students lane one shows.
    QStringList shown;
    for (size_t i = 0; i < std::size(cases); ++i) {
        m_call.moveDownOne();
        shown << RollCall::rowField(m_call.listOne.at(9), 1);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        const QString id = s(c.roster);
        const QString bound = s(c.bound);
        SCOPED_TRACE((id + u'/' + bound).toStdString());
        EXPECT_EQ(StudentRoster::indexOfStudent(bound), c.one ? qint32(i) : -1);
        EXPECT_EQ(RemoteTranslation::remoteForStudent(id), c.one ? remote(i) : QString());
        // Passed over when bound, else shown.
        EXPECT_EQ(shown.contains(id), !c.one);
        RollCall::Preregistrations p;
        p.setValue(kR1, id);
        EXPECT_EQ(p.remoteFor(bound), c.one ? kR1 : QString());
    }
}

TEST_F(RollCallTest, LettersNoRowShowsDoNothing)
{
    threeStudents();
    advance(12);
    for (qint32 button : {6, 7, 0, 4, 5}) // F, G, @, D, E: lane two shows A to C
        m_call.processVote(button, kR1);
    EXPECT_EQ(m_call.preregister.count(), 0);
    EXPECT_TRUE(RemoteTranslation::remotes().isEmpty());
}

TEST_F(RollCallTest, AStudentWithARemoteIsRefusedASecondOne)
{
    threeStudents();
    advance(12);
    press(m_call, kR1, "B"); // both to Jones
    press(m_call, kR2, "B");
    advance(4);
    press(m_call, kR1, "C");
    ASSERT_EQ(RemoteTranslation::studentForRemote(kR1), s("S2"));

    const std::optional<QString> told = m_call.processVote(3, kR2);
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(*told, s("S2 already registered!"));
    EXPECT_EQ(RemoteTranslation::studentForRemote(kR2), QString());
    EXPECT_EQ(RemoteTranslation::remotes().count(), 1);
    EXPECT_FALSE(m_call.preregister.contains(kR2));
    // The label is emptied in due course; no D confirmation was started.
    EXPECT_EQ(m_call.clearTimeout, 1000 + RollCall::kConfirmTicks);
    EXPECT_TRUE(m_call.clearID.isEmpty());
}

TEST_F(RollCallTest, TwoPressesOfDFreeABoundRemote)
{
    threeStudents();
    RemoteTranslation::updateRemote(kR1, s("S1"));
    RemoteTranslation::updateRemote(kR2, s("S2"));
    m_call.preregister.setValue(kR1, s("S3"));

    EXPECT_EQ(m_call.processVote(4, kR1), std::optional<QString>(s("S1")));
    EXPECT_EQ(m_call.clearID, kR1);
    EXPECT_EQ(m_call.clearTimeout, 1300);
    m_ticks.set(1020);
    EXPECT_EQ(m_call.processVote(4, kR1), std::nullopt); // too soon
    m_ticks.set(1030);
    EXPECT_EQ(m_call.processVote(4, kR1), std::nullopt); // 30 ticks are not more than 30
    m_ticks.set(1031);
    EXPECT_EQ(m_call.processVote(4, kR1), std::optional<QString>(s("S1 cleared!")));
    EXPECT_EQ(RemoteTranslation::studentForRemote(kR1), QString());
    EXPECT_FALSE(m_call.preregister.contains(kR1));
    EXPECT_TRUE(m_call.clearID.isEmpty());
    EXPECT_EQ(m_call.clearTimeout, 1300); // the label stays until then

    // Another remote's D while a confirmation runs is passed over.
    m_ticks.set(1100);
    EXPECT_EQ(m_call.processVote(4, kR2), std::optional<QString>(s("S2")));
    m_ticks.set(1150);
    RemoteTranslation::updateRemote(kR1, s("S1"));
    EXPECT_EQ(m_call.processVote(4, kR1), std::nullopt);
    EXPECT_EQ(m_call.clearID, kR2);
    // A D after the confirmation ran out starts a new one.
    m_ticks.set(1401);
    EXPECT_EQ(m_call.processVote(4, kR2), std::optional<QString>(s("S2")));
    EXPECT_EQ(m_call.clearTimeout, 1701);
    EXPECT_EQ(RemoteTranslation::studentForRemote(kR2), s("S2"));
    // Other letters of a bound remote do nothing.
    EXPECT_EQ(m_call.processVote(1, kR2), std::nullopt);
}

TEST_F(RollCallTest, DOfAnUnboundRemoteIsALetter)
{
    roster("A,a,1\nB,b,2\nC,c,3\nD,d,4\nE,e,5\n");
    advance(14); // lane two shows A to E
    press(m_call, kR1, "D");
    EXPECT_EQ(m_call.preregister.value(kR1), s("4"));
    EXPECT_TRUE(m_call.clearID.isEmpty());
}

TEST_F(RollCallTest, HowAStudentIsShown)
{
    roster("Smith,John,S17\nSolo,,S18\n");
    const struct
    {
        int setting; // -1: absent
        const char *id;
        const char *text;
    } cases[] = {
        {0, "S17", "Smith, John"},
        {1, "S17", "S17"},
        {2, "S17", "Smith, J. S17"},
        {-1, "S17", "Smith, J. S17"},
        {5, "S17", "S17"},
        {0, "S18", "Solo, Solo"}, // a one-word name is its own given name
        {2, "S18", "Solo, S. S18"},
        {2, "S99", ", S99"}, // no name at all: no initial
        {0, "", ""},
        {2, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + " " + c.id);
        Preferences::PrefsDictionary().clear();
        if (c.setting >= 0)
            Preferences::PrefsSetValue(QStringLiteral("CLASSREGISTRATION"), c.setting);
        EXPECT_EQ(m_call.listDisplayStr(s(c.id), false), s(c.text));
    }
}

TEST_F(RollCallTest, CollidingDisplayTextsGetTheirIds)
{
    roster("Smith,John,S17\nsmith,john,S20\nSmith,Jane,S21\nJones,Bob,S22\nJones,Bob,S22\n");
    Preferences::PrefsSetValue(QStringLiteral("CLASSREGISTRATION"), 0);
    m_call.findDuplicateDisplayNames();
    QStringList found = m_call.dupeList;
    std::sort(found.begin(), found.end());
    // An ID listed twice collides with itself and is listed for each.
    EXPECT_EQ(found, (QStringList{s("S17"), s("S20"), s("S22"), s("S22")}));
    EXPECT_EQ(m_call.listDisplayStr(s("S17"), false), s("Smith, John. S17"));
    EXPECT_EQ(m_call.listDisplayStr(s("S20"), false), s("smith, john. S20"));
    EXPECT_EQ(m_call.listDisplayStr(s("s20"), true), s("smith, john"));
    EXPECT_EQ(m_call.listDisplayStr(s("S21"), false), s("Smith, Jane"));

    // With the setting that shows IDs nothing collides.
    Preferences::PrefsSetValue(QStringLiteral("CLASSREGISTRATION"), 2);
    m_call.findDuplicateDisplayNames();
    EXPECT_EQ(m_call.dupeList, (QStringList{s("S22"), s("S22")}));
}

TEST_F(RollCallTest, PreregistrationsRememberEachStudentsFirstRemote)
{
    RollCall::Preregistrations p;
    p.setValue(kR1, s("S1"));
    p.setValue(kR2, s("s1"));
    EXPECT_EQ(p.remoteFor(s("S1")), kR1);
    p.setValue(kR1, s("S2")); // R1 changes its mind
    EXPECT_EQ(p.remoteFor(s("S1")), kR2);
    EXPECT_EQ(p.remoteFor(s("S2")), kR1);
    p.remove(kR2.toLower());
    EXPECT_EQ(p.remoteFor(s("S1")), QString());
    EXPECT_EQ(p.value(kR1.toLower()), s("S2"));
    EXPECT_EQ(p.count(), 1);
    p.clear();
    EXPECT_EQ(p.remoteFor(s("S2")), QString());
}
