// The settings window: what opening, the three buttons and the pages'
// controls do to the shared settings table, the settings file, the current
// session and the opener.
#include "session/currentsession.h"
#include "session/lecture.h"
#include "session/polldata.h"
#include "settings/prefsbindings.h"
#include "settings/frmprefs.h"
#include "support/appinfo.h"
#include "support/dialogutils.h"
#include "support/gui/systemopener.h"
#include "support/logfileutils.h"
#include "support/preferences.h"
#include "support/prefshelpers.h"
#include "support/variantconv.h"
#include "testenv.h"
#include "uikit/clickcanvas.h"
#include "uikit/dictionarycontrols.h"
#include "uikit/helpbutton.h"
#include "uikit/popupmenu.h"
#include "webvoting/modgeneralfunctions.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Turns a UTF-8 literal into a QString; every text these tests compare goes through it.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Picks the menu entry with the given text; records what was offered.
class PickingMenu final : public MenuChooser
{
public:
    // Returns the index of the entry whose text equals pick, or -1 when none does. The
    // ControlsFollow test uses an empty pick to dismiss the menu.
    int choose(const QList<MenuEntry> &entries) override
    {
        // Cleared on each call, so offered holds only the most recent menu.
        offered.clear();
        for (const MenuEntry &e : entries)
            offered.append(e.text);
        return int(offered.indexOf(pick));
    }
    QString pick;
    QStringList offered;

private:
    // Installs this object as the menu chooser through the seam for as long as it lives.
    Seam<MenuChooser>::Scoped m_installed{this};
};

class RecordingOpener final : public SystemOpener
{
public:
    // Records only the file name of the local path, so tests compare against page names such as
    // settings-general.html.
    void openUrl(const QUrl &url) override { opened.append(QFileInfo(url.toLocalFile()).fileName()); }
    QStringList opened;

private:
    Seam<SystemOpener>::Scoped m_installed{this};
};

} // namespace

class FrmPrefsTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Files written with writeFile, such as the wizard and voting config files, land in the
        // root folder the window reads.
        AppInfo::setRootFolder(dirPath());
    }
    void TearDown() override
    {
        // The window may already have deleted itself. The QPointer is then null, and deleting null
        // does nothing.
        delete m_window.data();
        TempDirTest::TearDown();
    }

    frmPrefs *open()
    {
        // Kept in a QPointer, so gone() and TearDown can tell whether the window deleted itself
        // after a close.
        m_window = new frmPrefs();
        m_window->show();
        return m_window;
    }
    DictionaryRadioButton *radio(int index) const
    {
        // Radio buttons are found by the object name optPref_ plus their index. A missing one
        // records a failure that names the index.
        auto *b = m_window->findChild<DictionaryRadioButton *>(QStringLiteral("optPref_%1").arg(index));
        EXPECT_NE(b, nullptr) << index;
        return b;
    }
    DictionaryEditField *edit(int index) const
    {
        // Edit fields are found by the object name txtPref_ plus their index, in the same way.
        auto *e = m_window->findChild<DictionaryEditField *>(QStringLiteral("txtPref_%1").arg(index));
        EXPECT_NE(e, nullptr) << index;
        return e;
    }
    template <class W>
    W *control(const char *name) const
    {
        auto *w = m_window->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The window closed and went (it is deleted after the step that closed
    // it).
    bool gone()
    {
        // Deferred deletes run only from the event loop. Sending them here lets a deleteLater from
        // the close take effect, so the QPointer turns null.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_window.isNull();
    }
    // Serves as a restart: the tests rely on it rereading the settings file, so only committed
    // values survive it.
    static void restart() { Preferences::setStoreFile(Preferences::storeFile()); }
    // An absent key reads as an invalid QVariant, so toString gives an empty text.
    static QVariant value(const char *key) { return Preferences::PrefsValue(QString::fromLatin1(key), QVariant()); }
    static void set(const char *key, const QVariant &v) { Preferences::PrefsSetValue(QString::fromLatin1(key), v); }
    // Opens the window with `bar`, away from the top left, as its opener and
    // resets the bar's start: the bar moves to the top left at once.
    void resetFrom(QWidget &bar)
    {
        // Moved away first, so the check after the reset shows the bar really moved.
        bar.move(300, 400);
        open();
        m_window->setOpener(&bar);
        control<QPushButton>("cmdReset")->click();
        // (0, 22) is the start the reset saves, matching CommandBarLeft 0 and CommandBarTop 22 in
        // ResetSavesTheBarsStartAndMovesTheOpener.
        EXPECT_EQ(bar.pos(), QPoint(0, 22));
    }
    QByteArray storeBytes() const
    {
        QFile f(Preferences::storeFile());
        // A missing settings file reads as an empty array, so byte comparisons before and after a
        // Cancel still work.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QPointer<frmPrefs> m_window;
};

TEST_F(FrmPrefsTest, OpeningWritesNothingAndCancelLeavesEverySettingAsItWas)
{
    set("ChartType", 0);
    set("ShowGrid", true);
    set("ParticipationPoints", 2.5);
    set("Timer", s("9:99")); // bad: shown as the default, but not written
    set("CMS", s("Canvas"));
    set("Zentrel", s("2"));
    // Saved first, so the file exists and its bytes can be compared after the Cancel.
    Preferences::PrefsSave();
    const Dictionary before = Preferences::PrefsDictionary();
    const QByteArray stored = storeBytes();

    open();
    // Without an opener its close is the composition root's cue to bring
    // the welcome window back.
    int closings = 0;
    // Connected after open, so the counter sees only the close.
    QObject::connect(m_window, &frmPrefs::closing, [&closings] { ++closings; });
    EXPECT_TRUE(Preferences::PrefsDictionary() == before);
    EXPECT_TRUE(m_window->changedKeys().isEmpty());
    // The bad timer shows as the default 00:30 while the table still holds 9:99, as the check
    // above confirms.
    EXPECT_EQ(edit(1)->text(), s("00:30"));
    EXPECT_FALSE(radio(39)->isChecked()); // no button for the unknown system, which stays
    // Opening logs the Timer value it could not show. It does not log CMS, which has no button but
    // is kept without complaint.
    const QString log = LogFileUtils::RecentActions(s("\n"));
    EXPECT_TRUE(log.contains(s("\"Timer\" holds \"9:99\""))) << qPrintable(log);
    EXPECT_FALSE(log.contains(s("\"CMS\"")));

    // Escape acts as Cancel: the window closes, closing fires once, and neither the table nor the
    // file changes.
    QTest::keyClick(m_window, Qt::Key_Escape);
    EXPECT_TRUE(gone());
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(Preferences::PrefsDictionary() == before);
    EXPECT_EQ(storeBytes(), stored);
}

TEST_F(FrmPrefsTest, EveryBoundSettingIsCommittedForTheCourseAndReadBackAfterARestart)
{
    // Pushing the timer canvas will pick 02:45 from whatever list the menu offers.
    PickingMenu menu;
    menu.pick = s("02:45");
    open();
    struct Row
    {
        const char *key;
        int radio;        // the button to click, or -1
        int field;        // the field to type into, or -1
        const char *typed;
        const char *expected;
    };
    // In an order in which each control is enabled when it is used.
    const Row rows[] = {
        {"CommandBarSize", 11, -1, "", "Large"},
        {"Frequency1", 2, -1, "", "C"},
        {"Frequency2", 8, -1, "", "D"},
        {"FREQUENCYALERT", 44, -1, "", "-1"},
        {"ShowQuestionBox", 27, -1, "", "True"},
        {"TimerMode", 13, -1, "", "Down"},
        {"ShowGrid", 15, -1, "", "True"},
        {"ShowGridVotes", 20, -1, "", "True"},
        {"ChartType", 18, -1, "", "0"},
        {"ParticipationRequirement", 33, -1, "", "4"},
        {"SessionPoints", 25, -1, "", "Max"},
        {"CLASSREGISTRATION", 34, -1, "", "1"},
        {"CMS", 38, -1, "", "Moodle"},
        {"CourseName", -1, 7, "Physics 201", "Physics 201"},
        {"InstructorRemote", -1, 8, "1a2b3c4d", "1a2b3c4d"},
        {"Timer", -1, 1, "", "02:45"},
        {"ParticipationPoints", -1, 2, "2.5", "2.5"},
        {"PerformanceAnyChoice", -1, 3, "0.5", "0.5"},
        {"PerformanceCorrectChoice", -1, 4, "3", "3"},
        {"PerformanceMaxPoints", -1, 5, "10", "10"},
        {"WebCode", -1, 9, "s3cret", "s3cret"},
    };
    // A radio row is set by its click alone. Field 1 is the timer, set through its menu. Every
    // other field is cleared and typed into.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.key);
        if (r.radio >= 0) {
            radio(r.radio)->click();
        } else if (r.field == 1) {
            // TimerMode Down comes earlier in the rows, so the canvas is enabled by the time it is
            // pushed.
            control<ClickCanvas>("ClickCanvas1")->push();
        } else {
            edit(r.field)->clear();
            QTest::keyClicks(edit(r.field), QString::fromLatin1(r.typed));
        }
        // The table holds the change at once.
        EXPECT_EQ(value(r.key).toString(), QString::fromLatin1(r.expected));
    }
    // Set For Course saves the table to the settings file and closes the window.
    control<QPushButton>("cmdSetForCourse")->click();
    EXPECT_TRUE(gone());

    // After the reread every value is a QString, the form the window writes, whatever type the
    // control produced.
    restart();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.key);
        const QVariant v = value(r.key);
        EXPECT_EQ(v.typeId(), QMetaType::QString);
        EXPECT_EQ(v.toString(), QString::fromLatin1(r.expected));
    }
    // Zentrel, which no row sets, reads back as 0 after the commit.
    EXPECT_EQ(value("Zentrel").toString(), s("0"));

    // The next visit shows what was committed.
    open();
    EXPECT_TRUE(radio(11)->isChecked());
    EXPECT_TRUE(radio(38)->isChecked());
    EXPECT_EQ(edit(1)->text(), s("02:45"));
    EXPECT_EQ(edit(9)->text(), s("s3cret"));
    // Field 5 and radio 20 are enabled because the committed SessionPoints Max and ShowGrid True
    // enable them.
    EXPECT_TRUE(edit(5)->isEnabled());
    EXPECT_TRUE(radio(20)->isEnabled());
}

TEST_F(FrmPrefsTest, ValuesTheWindowDidNotEditKeepTheirTypeThroughACommitAndARestart)
{
    set("ParticipationPoints", 2.5);
    set("ShowGrid", true);
    set("ChartType", 0);
    set("FREQUENCYALERT", -1);
    // The typed values are shown by their controls: 2.5 in field 2, with radios 15, 18 and 44
    // checked.
    open();
    EXPECT_EQ(edit(2)->text(), s("2.5"));
    EXPECT_TRUE(radio(15)->isChecked());
    EXPECT_TRUE(radio(18)->isChecked());
    EXPECT_TRUE(radio(44)->isChecked());
    // Runs the course commit without a click. Controls that were never touched must not rewrite
    // their keys as text.
    m_window->HandleButtonAction(frmPrefs::SetForCourse);
    restart();
    // The untouched values keep their types through the file: double, bool and int, not the text
    // the window writes.
    EXPECT_EQ(value("ParticipationPoints").typeId(), QMetaType::Double);
    EXPECT_EQ(value("ShowGrid").typeId(), QMetaType::Bool);
    EXPECT_EQ(value("ChartType").typeId(), QMetaType::Int);
    EXPECT_EQ(value("FREQUENCYALERT").toInt(), -1);
}

TEST_F(FrmPrefsTest, ACommitStoresTheDefaultInPlaceOfABadValue)
{
    set("ChartType", s("7"));
    set("InstructorRemote", s("not hex"));
    set("ParticipationPoints", s("abc"));
    set("ShowGridVotes", s("maybe"));
    // Each bad value shows as its key's default: radio 16 for ChartType, an empty remote id, 1
    // point, and radio 19 for ShowGridVotes.
    open();
    EXPECT_TRUE(radio(16)->isChecked());
    EXPECT_EQ(edit(8)->text(), QString());
    EXPECT_EQ(edit(2)->text(), s("1"));
    EXPECT_TRUE(radio(19)->isChecked());
    // Still as stored until a commit.
    EXPECT_EQ(value("ChartType").toString(), s("7"));
    // Emptied by the instructor: the empty text, read as 0.
    edit(3)->clear();
    // The session commit replaces each bad value with the default that was shown, stored as text.
    m_window->HandleButtonAction(frmPrefs::SetForSession);
    EXPECT_EQ(value("ChartType").toString(), s("1"));
    EXPECT_EQ(value("InstructorRemote").toString(), QString());
    EXPECT_EQ(value("ParticipationPoints").toString(), s("1"));
    EXPECT_EQ(value("ShowGridVotes").toString(), s("False"));
    // The cleared field is stored as an empty text, not as 0 and not as the default.
    EXPECT_EQ(value("PerformanceAnyChoice"), QVariant(s("")));
    // Each replacement is in the action log.
    const QString log = LogFileUtils::RecentActions(s("\n"));
    for (const char *line : {"\"ChartType\" stored as \"1\"", "\"ShowGridVotes\" stored as \"False\""})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;
}

// A new course's settings file holds none of the window's keys. What the
// window shows for them is what a commit leaves in use: counting down from
// the "00:30" shown, one point for the correct answer as shown. A Cancel
// leaves the table and the file as they were.
TEST_F(FrmPrefsTest, AKeyTheTableLacksIsCommittedAsTheWindowShowsIt)
{
    const struct
    {
        const char *name;
        frmPrefs::ButtonAction action;
    } visits[] = {{"Set For This Session", frmPrefs::SetForSession}, {"Set For Course", frmPrefs::SetForCourse}};
    for (const auto &visit : visits) {
        SCOPED_TRACE(visit.name);
        // Each visit starts from an empty table and no settings file.
        TestEnv::resetSettings();
        open();
        EXPECT_EQ(edit(1)->text(), s("00:30"));
        EXPECT_EQ(edit(4)->text(), s("1"));
        radio(13)->click(); // "Count down from"
        m_window->HandleButtonAction(visit.action);
        EXPECT_TRUE(gone());
        // Only Set For Course writes the file, so only that visit is checked after a reread.
        if (visit.action == frmPrefs::SetForCourse)
            restart();
        EXPECT_EQ(value("TimerMode").toString(), s("Down"));
        EXPECT_EQ(value("Timer").toString(), s("00:30"));
        // The count-down time of 30 seconds follows from the committed 00:30. Without a commit it
        // is -1, as the end of the test shows.
        EXPECT_EQ(PrefsHelpers::countDownTime(), 30);
        EXPECT_EQ(value("PerformanceCorrectChoice").toString(), s("1"));
        PollData poll(s("Q1"), s("B"));
        // With 1 point for the correct choice and none for any choice, vote 2 earns 1 and vote 3
        // earns 0.
        EXPECT_EQ(poll.scoreForVote(2), 1.0);
        EXPECT_EQ(poll.scoreForVote(3), 0.0);
        // Every other key the window binds now holds what it showed.
        for (const QString &key : PrefsBindings::boundKeys()) {
            // TimerMode is skipped because the click made it differ from what an empty table
            // shows.
            if (key == s("TimerMode"))
                continue;
            EXPECT_TRUE(Preferences::PrefsDictionary().hasKey(key)) << qPrintable(key);
            // shownValue with an empty Dictionary gives what the window shows for an absent key,
            // so each stored text must equal that default.
            EXPECT_EQ(VariantConv::toText(Preferences::PrefsValue(key, QVariant())),
                      PrefsBindings::shownValue(Dictionary(), key))
                << qPrintable(key);
        }
        // No bad value was met, so nothing about the settings window is logged.
        EXPECT_FALSE(LogFileUtils::RecentActions(s("\n")).contains(s("Settings window: \"")));
    }

    // A Cancel from an empty table must leave it empty and write no file, even after a click.
    TestEnv::resetSettings();
    open();
    radio(13)->click();
    m_window->HandleButtonAction(frmPrefs::Cancel);
    EXPECT_TRUE(gone());
    EXPECT_EQ(Preferences::PrefsDictionary().count(), 0);
    EXPECT_FALSE(QFile::exists(Preferences::storeFile()));
    EXPECT_EQ(PrefsHelpers::countDownTime(), -1);
}

// Before any commit, a course whose settings file never held the Scoring
// page's keys scores with what the page shows: one point for a correct
// response, one participation point for answering at least 75 % of the
// questions, no limit.
TEST_F(FrmPrefsTest, ScoringKeysNeverSetScoreAsTheScoringPageShowsThem)
{
    TestEnv::resetSettings();
    open();
    // Reads a field's text as the number the scoring code would get from it.
    const auto field = [this](int index) { return VariantConv::toDouble(edit(index)->text()); };
    // Finds the checked radio in a key's group and returns its value, or an empty text when none
    // is checked.
    const auto chosen = [this](const char *key) {
        for (const PrefsBindings::Radio &r : PrefsBindings::radiosOf(s(key))) {
            if (radio(r.index)->isChecked())
                return PrefsBindings::radioValue(r);
        }
        return QString();
    };
    const double participation = field(2);
    const double any = field(3);
    const double correct = field(4);
    const double maximum = field(5);
    const QString requirement = chosen("ParticipationRequirement");
    const QString limit = chosen("SessionPoints");
    EXPECT_EQ(edit(4)->text(), s("1"));
    // Cancel keeps the keys absent, so the scoring below runs on defaults that must equal what the
    // page showed.
    m_window->HandleButtonAction(frmPrefs::Cancel);
    EXPECT_TRUE(gone());
    for (const char *key : {"ParticipationPoints", "ParticipationRequirement", "PerformanceAnyChoice",
                            "PerformanceCorrectChoice", "SessionPoints", "PerformanceMaxPoints"})
        ASSERT_FALSE(Preferences::PrefsDictionary().hasKey(s(key))) << key;

    const QString student = s("#4453AABD");
    Lecture session{QString()};
    const auto poll = session.newPoll(s("Q1"), s("B"));
    // The student votes 2, the correct answer, so the poll score is the any-choice points plus the
    // correct-choice points.
    session.recordVote(2, student, 1.0, -1);
    EXPECT_EQ(poll->score(student), any + correct);
    // Votes 3 and 7 are wrong answers and earn only the any-choice points.
    EXPECT_EQ(poll->scoreForVote(3), any);
    EXPECT_EQ(poll->scoreForVote(7), any);
    EXPECT_EQ(poll->maximumPoints(), 1.0);
    EXPECT_EQ(session.participationPoints, participation);
    EXPECT_EQ(session.participationRequirement, requirement.toInt());
    EXPECT_EQ(session.pointLimit(), limit);
    // One answered question out of one meets the requirement, so the participation point is added.
    EXPECT_EQ(session.score(student), any + correct + participation);
    set("SessionPoints", s("Max"));
    EXPECT_EQ(session.maximumPerformancePoints(), maximum);
}

// An entry of the settings file whose value does not fit its declared type
// reads as absent, and the window shows the key's default. A commit keeps
// such an entry as the file holds it while its control is left alone, as it
// keeps other values the window cannot show; a control the instructor sets
// stores what was set.
TEST_F(FrmPrefsTest, AnEntryNotOfItsTypeIsKeptAsStoredUntilItsControlIsSet)
{
    // Timer and TimerMode declare types their values do not fit. CourseName is a well-formed text
    // entry.
    const QByteArray bytes = R"([
        {"key": "Timer", "type": "int", "value": "05:00"},
        {"key": "TimerMode", "type": "bool", "value": "Down"},
        {"key": "CourseName", "type": "text", "value": "Chem"}
    ])";
    // Returns a key's entry as it stands in the saved file, or an empty object when it is not
    // there.
    const auto stored = [this](const char *key) {
        for (const QJsonValue &v : QJsonDocument::fromJson(storeBytes()).array()) {
            if (v.toObject().value(s("key")).toString() == s(key))
                return v.toObject();
        }
        return QJsonObject();
    };
    const QJsonDocument original = QJsonDocument::fromJson(bytes);
    const struct
    {
        const char *name;
        frmPrefs::ButtonAction action;
        bool setTimerMode;
    } visits[] = {
        {"Set For This Session", frmPrefs::SetForSession, false},
        {"Set For Course", frmPrefs::SetForCourse, false},
        {"Set For Course, the timer's mode set", frmPrefs::SetForCourse, true},
    };
    for (const auto &visit : visits) {
        SCOPED_TRACE(visit.name);
        TestEnv::resetSettings();
        // The file is written by hand and then reread, so the table starts from exactly these
        // three entries.
        QFile file(Preferences::storeFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        restart();
        // The log is reset so each visit checks only its own kept-as-stored line.
        LogFileUtils::resetForTesting();
        open();
        EXPECT_EQ(edit(1)->text(), s("00:30"));
        // Radio 12 is checked because TimerMode reads as absent.
        EXPECT_TRUE(radio(12)->isChecked());
        if (visit.setTimerMode)
            radio(13)->click();
        m_window->HandleButtonAction(visit.action);
        EXPECT_TRUE(gone());
        // The flush must succeed, so the file compared below holds the commit even after Set For
        // This Session.
        ASSERT_TRUE(Preferences::flush());
        if (visit.action == frmPrefs::SetForCourse)
            restart();
        // Timer never enters the table, yet its file entry stays identical to the original.
        EXPECT_FALSE(Preferences::PrefsDictionary().hasKey(s("Timer")));
        EXPECT_TRUE(Preferences::PrefsKeptAsStored(s("Timer")));
        EXPECT_EQ(stored("Timer"), original.array().at(0).toObject());
        if (visit.setTimerMode) {
            EXPECT_EQ(value("TimerMode"), QVariant(s("Down")));
            // Once the control is set, the entry is rewritten with the text type.
            EXPECT_EQ(stored("TimerMode").value(s("type")).toString(), s("text"));
        } else {
            EXPECT_TRUE(Preferences::PrefsKeptAsStored(s("TimerMode")));
            EXPECT_EQ(stored("TimerMode"), original.array().at(1).toObject());
        }
        EXPECT_EQ(value("CourseName"), QVariant(s("Chem")));
        EXPECT_TRUE(LogFileUtils::RecentActions(s("\n")).contains(s("\"Timer\" kept as the settings file holds it")));
    }
}

TEST_F(FrmPrefsTest, StoredFormsSomeReaderTakesAreShownAsNearAsTheWindowCanAndKeptByEveryCommit)
{
    struct Row
    {
        const char *key;
        QVariant stored;
        int radio;         // the button shown selected; -1: none of the key's
        const char *field; // what the key's field shows (radio keys: unused)
    };
    // One row for each of the 21 keys, in the forms hand-written files and
    // the program's other writers leave: not the texts the window writes.
    const Row rows[] = {
        {"CommandBarSize", true, 11, ""},      // the bar reads it as big
        {"Frequency1", s("c"), 2, ""},
        {"Frequency2", s("b"), 6, ""},
        {"FREQUENCYALERT", s(" 2 "), 30, ""},
        {"ShowQuestionBox", 1, 27, ""},
        {"TimerMode", s("down"), 13, ""},
        {"ShowGrid", s("yes"), 15, ""},         // anything but "False" shows it
        {"ShowGridVotes", s("0"), 19, ""},
        {"ChartType", 2.0, 17, ""},
        {"ParticipationRequirement", s("4"), 33, ""},
        {"SessionPoints", s("max"), 25, ""},
        {"CLASSREGISTRATION", 0, 36, ""},
        {"CMS", s("BB73"), -1, ""},             // the roster reads it; no button
        {"CourseName", s("Biology 101"), -1, "Biology 101"},
        {"InstructorRemote", s("#4453AABD"), -1, "4453AABD"},
        {"Timer", s("05:00"), -1, "05:00"},     // outside the menu
        {"ParticipationPoints", s(""), -1, ""}, // read as 0
        {"PerformanceAnyChoice", 0.5, -1, "0.5"},
        {"PerformanceCorrectChoice", s("1000"), -1, "1000"},
        {"PerformanceMaxPoints", 12.5, -1, "12.5"},
        {"WebCode", s("s3cret"), -1, "s3cret"},
    };
    // Checks that the rows cover every bound key, so a new binding fails here until it gets a row.
    ASSERT_EQ(std::size(rows), size_t(PrefsBindings::boundKeys().size()));
    for (const Row &r : rows)
        set(r.key, r.stored);
    // Compares both value and type with what was stored, so any rewrite by a commit fails, even to
    // an equal text.
    const auto keptAsStored = [&rows](const char *after) {
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(after) + ": " + r.key);
            EXPECT_EQ(value(r.key), r.stored);
            EXPECT_EQ(value(r.key).typeId(), r.stored.typeId());
        }
    };

    // Each way to commit, one visit each: the values stay as they were.
    const std::function<void()> commits[] = {
        [this] { QTest::keyClick(edit(7), Qt::Key_Return); },
        [this] { control<QPushButton>("cmdSetForSession")->click(); },
        [this] { control<QPushButton>("cmdSetForCourse")->click(); },
    };
    // Each of the three ways to commit gets its own visit: Return in the course name field, then
    // each commit button.
    for (const auto &commit : commits) {
        open();
        for (const Row &r : rows) {
            SCOPED_TRACE(r.key);
            const QString key = QString::fromLatin1(r.key);
            const QList<PrefsBindings::Radio> group = PrefsBindings::radiosOf(key);
            // Exactly the row's radio is checked in its group. For -1, as for CMS, none is
            // checked.
            for (const PrefsBindings::Radio &b : group)
                EXPECT_EQ(radio(b.index)->isChecked(), b.index == r.radio) << b.index;
            for (const PrefsBindings::Field &f : PrefsBindings::fields()) {
                if (key == QString::fromLatin1(f.key)) {
                    EXPECT_EQ(edit(f.index)->text(), QString::fromLatin1(r.field));
                }
            }
        }
        EXPECT_TRUE(edit(1)->isEnabled()); // counting down
        EXPECT_TRUE(edit(5)->isEnabled()); // limited
        EXPECT_TRUE(radio(19)->isEnabled()); // the grid shows
        // The window must close after each commit, so the next open starts fresh.
        commit();
        EXPECT_TRUE(gone());
        keptAsStored("committed");
    }
    restart();
    keptAsStored("read back");
    // None of these forms counts as bad, so nothing about the settings window is logged.
    EXPECT_FALSE(LogFileUtils::RecentActions(s("\n")).contains(s("Settings window:")));
}

// Points in forms the window cannot show as typed, which the points'
// readers take as numbers all the same: shown as those numbers, kept as
// stored by a commit, and never logged as values nothing reads.
TEST_F(FrmPrefsTest, PointsTheReadersTakeAreShownAsTheirNumbersAndKept)
{
    set("PerformanceCorrectChoice", s("1e5"));
    set("PerformanceAnyChoice", false);
    set("ParticipationPoints", s("True"));
    open();
    // 1e5 shows as 100000, false as 0 and True as 1.
    EXPECT_EQ(edit(4)->text(), s("100000"));
    EXPECT_EQ(edit(3)->text(), s("0"));
    EXPECT_EQ(edit(2)->text(), s("1"));
    m_window->HandleButtonAction(frmPrefs::SetForCourse);
    EXPECT_TRUE(gone());
    restart();
    // After the reread the commit has kept each value in its original form and type.
    EXPECT_EQ(value("PerformanceCorrectChoice"), QVariant(s("1e5")));
    EXPECT_EQ(value("PerformanceAnyChoice"), QVariant(false));
    EXPECT_EQ(value("ParticipationPoints"), QVariant(s("True")));
    PollData poll(s("Q1"), s("B"));
    // Vote 2 earns the correct choice's 100000 plus the any choice's 0. Vote 1 earns 0.
    EXPECT_EQ(poll.scoreForVote(2), 100000.0);
    EXPECT_EQ(poll.scoreForVote(1), 0.0);
    EXPECT_DOUBLE_EQ(Lecture(QString()).participationPoints, 1.0);
    EXPECT_FALSE(LogFileUtils::RecentActions(s("\n")).contains(s("Settings window:")));
}

TEST_F(FrmPrefsTest, CancelPutsBackOnlyTheWindowsKeys)
{
    set("CourseName", s("Biology"));
    set("Zentrel", s("1"));
    open();
    edit(7)->setText(s("Chemistry"));
    radio(17)->click(); // "ChartType" was absent
    // Written by others during the visit.
    set("EnableWebVoting", s("TRUE"));
    set("CommandBarLeft", 40);
    // Lists, in order, the window's own edits and the keys others set during the visit. Zentrel
    // was set before the window opened, so it is not listed.
    EXPECT_EQ(m_window->changedKeys(),
              (QStringList{s("CourseName"), s("ChartType"), s("EnableWebVoting"), s("CommandBarLeft")}));
    // Cancel restores only the window's keys: CourseName goes back and ChartType is removed.
    // EnableWebVoting and CommandBarLeft keep what others wrote.
    m_window->HandleButtonAction(frmPrefs::Cancel);
    EXPECT_EQ(value("CourseName").toString(), s("Biology"));
    EXPECT_FALSE(Preferences::PrefsDictionary().hasKey(s("ChartType")));
    EXPECT_EQ(value("Zentrel").toString(), s("1"));
    EXPECT_EQ(value("EnableWebVoting").toString(), s("TRUE"));
    EXPECT_EQ(value("CommandBarLeft").toInt(), 40);
    // Cancel saved nothing.
    EXPECT_FALSE(QFile::exists(Preferences::storeFile()));
}

TEST_F(FrmPrefsTest, SetForThisSessionKeepsTheChangesUnsavedAndGivesTheSessionItsParticipation)
{
    // Installed as the current session, so the commit can hand the new participation values to it.
    auto session = std::make_shared<Lecture>(QString());
    Voting::SetCurrentSession(session);
    open();
    QTest::keyClicks(edit(7), s("Statistics"));
    edit(2)->setText(s("2.5"));
    // Radio 23 sets the participation requirement to 2, as read back below.
    radio(23)->click();
    m_window->HandleButtonAction(frmPrefs::SetForSession);
    EXPECT_TRUE(gone());
    // The running session takes the points as shown, as a session made
    // later reads them: fraction and all.
    EXPECT_DOUBLE_EQ(session->participationPoints, 2.5);
    EXPECT_DOUBLE_EQ(Lecture(QString()).participationPoints, 2.5);
    EXPECT_EQ(session->participationRequirement, 2);
    // The course name reaches the web voting state at once, without a course save.
    EXPECT_EQ(modGeneralFunctions::webState().strCurrentCourseName, s("Statistics"));
    EXPECT_EQ(value("CourseName").toString(), s("Statistics"));
    // Only "Zentrel" reached the file.
    restart();
    EXPECT_FALSE(Preferences::PrefsDictionary().hasKey(s("CourseName")));
    EXPECT_EQ(value("Zentrel").toString(), s("0"));
}

TEST_F(FrmPrefsTest, ACommitWithoutASessionMakesNone)
{
    open();
    m_window->HandleButtonAction(frmPrefs::SetForCourse);
    // The commit must not have created a current session.
    EXPECT_EQ(Voting::CurrentSession(false), nullptr);
}

TEST_F(FrmPrefsTest, SetForCourseThatCannotSaveSaysSoAndKeepsTheChanges)
{
    // A plain file named blocker cannot serve as a folder, so the settings file inside it cannot
    // be written.
    writeFile(s("blocker"), "x");
    Preferences::setStoreFile(path(s("blocker/settings.json")));
    DialogUtils::ScriptedPresenter presenter;
    // One message is expected before the click, and the presenter records what is shown.
    presenter.expectMessage();
    open();
    edit(7)->setText(s("Geology"));
    control<QPushButton>("cmdSetForCourse")->click();
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown().at(0).alert.message, s("Your settings were not saved for the course."));
    EXPECT_TRUE(presenter.shown().at(0).explanation.contains(s("blocker")));
    ASSERT_NE(m_window, nullptr);
    // A failed save keeps the window open, with the typed name both in the field and in the table.
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(edit(7)->text(), s("Geology"));
    EXPECT_EQ(value("CourseName").toString(), s("Geology"));
    // The session is still open to it.
    presenter.expectMessage(); // the store's own word that "Zentrel" was not saved
    m_window->HandleButtonAction(frmPrefs::SetForSession);
    Preferences::flush();
    EXPECT_TRUE(gone());
    EXPECT_EQ(value("CourseName").toString(), s("Geology"));
}

TEST_F(FrmPrefsTest, TheAdvancedRowFollowsTheStoredValueOnlyBesideTheWizard)
{
    set("Zentrel", s("2"));
    open();
    // Without the wizard files the row stays at 0, even though Zentrel holds 2.
    EXPECT_EQ(m_window->advancedSettingsRow(), 0);
    delete m_window.data();

    // With both files in the root folder, the row follows the stored value.
    writeFile(s("Cms Zentrel wizard.app"), "");
    writeFile(s("Cms_Wizard.xml"), "<x/>");
    open();
    EXPECT_EQ(m_window->advancedSettingsRow(), 2);
    EXPECT_EQ(value("Zentrel").toString(), s("2"));
    // The session commit writes Zentrel 2 to the file, so it survives the reread.
    m_window->HandleButtonAction(frmPrefs::SetForSession);
    restart();
    EXPECT_EQ(value("Zentrel").toString(), s("2"));

    // An out-of-range or non-numeric value shows row 0, and Cancel leaves each stored value and
    // its type untouched.
    for (const QVariant &stored : {QVariant(9), QVariant(-2), QVariant(s("two"))}) {
        set("Zentrel", stored);
        open();
        EXPECT_EQ(m_window->advancedSettingsRow(), 0) << qPrintable(stored.toString());
        m_window->HandleButtonAction(frmPrefs::Cancel);
        EXPECT_EQ(value("Zentrel"), stored);
    }
}

TEST_F(FrmPrefsTest, TheRemoteIdTakesHexadecimalDigitsTypedOrPasted)
{
    open();
    DictionaryEditField *id = edit(8);
    id->setFocus();
    // Characters other than hexadecimal digits are dropped: the g and the space go, and the rest
    // stay.
    QTest::keyClicks(id, s("12g4 aB"));
    EXPECT_EQ(id->text(), s("124aB"));
    QTest::keyClick(id, Qt::Key_Backspace);
    EXPECT_EQ(id->text(), s("124a"));
    // The paste appends at the cursor. Eight digits is the limit, so the 1 typed next is refused.
    QApplication::clipboard()->setText(s("CDEF"));
    id->paste();
    EXPECT_EQ(id->text(), s("124aCDEF"));
    QTest::keyClicks(id, s("1"));
    EXPECT_EQ(id->text(), s("124aCDEF"));
    EXPECT_EQ(value("InstructorRemote").toString(), s("124aCDEF"));

    // The points fields take their number form only.
    DictionaryEditField *points = edit(2);
    points->clear();
    // The minus sign and the letter are dropped, and the fraction is cut to two places: 123.45.
    QTest::keyClicks(points, s("-12a3.456"));
    EXPECT_EQ(points->text(), s("123.45"));
    // The security code is never shown.
    EXPECT_EQ(edit(9)->echoMode(), QLineEdit::Password);
}

TEST_F(FrmPrefsTest, APasteTheFieldRefusesLeavesItAsItWas)
{
    struct Row
    {
        int field;
        const char *before;
        bool overAll; // pasted over the whole text, else at its end
        const char *pasted;
        const char *after;
    };
    const Row rows[] = {
        // As the Retrieve Remote ID window shows an ID: its digits are taken.
        {8, "1a2b3c4d", true, "#4453AABD", "4453AABD"},
        {8, "", false, " #4453aabd\n", "4453aabd"},
        {8, "12", false, "#34", "12"},
        {8, "124a", false, "CDEF9", "124a"}, // nine digits: none taken
        {8, "124a", false, "xy 12", "124a"},
        {2, "2", true, "12.5x", "2"},
        {2, "2", true, "12.5", "12.5"},
        {2, "2", false, "-1", "2"},
        {4, "1", true, "1000", "1"},
    };
    // A stored value typing could not make still holds the field to its
    // rule.
    set("PerformanceAnyChoice", s("1000"));
    open();
    DictionaryEditField *thousand = edit(3);
    EXPECT_EQ(thousand->text(), s("1000"));
    // end(false) moves the cursor to the end without selecting, so typed text appends.
    thousand->end(false);
    // 1000 is stored although typing could not make it, and appending x5 is still refused.
    QTest::keyClicks(thousand, s("x5"));
    EXPECT_EQ(thousand->text(), s("1000"));
    thousand->selectAll();
    QApplication::clipboard()->setText(s("12.5x"));
    // Ctrl+V over the whole text is refused as well, because 12.5x is not a number.
    QTest::keyClick(thousand, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(thousand->text(), s("1000"));
    EXPECT_EQ(value("PerformanceAnyChoice").toString(), s("1000"));

    // Each row sets the text, places the cursor and pastes. A refused paste leaves the before text
    // unchanged.
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.pasted) + " into " + std::to_string(r.field));
        DictionaryEditField *field = edit(r.field);
        field->setText(QString::fromLatin1(r.before));
        if (r.overAll)
            field->selectAll();
        else
            field->end(false);
        QApplication::clipboard()->setText(QString::fromLatin1(r.pasted));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text(), QString::fromLatin1(r.after));
    }
    // What the field holds is what the table holds.
    EXPECT_EQ(value("InstructorRemote").toString(), s("124a"));
    EXPECT_EQ(value("ParticipationPoints").toString(), s("2"));
    // Read with a default of 1. The refused paste of 1000 left the field's 1 in the table.
    EXPECT_EQ(Preferences::PrefsText(s("PerformanceCorrectChoice"), s("1")), s("1"));
}

TEST_F(FrmPrefsTest, AnEmptiedPointsFieldIsCommittedEmptyAndCountsNothing)
{
    auto session = std::make_shared<Lecture>(QString());
    Voting::SetCurrentSession(session);
    set("ParticipationPoints", 2);
    set("PerformanceCorrectChoice", s("3"));
    open();
    edit(2)->selectAll();
    // Deleting the selection empties field 2, as clear empties field 4.
    QTest::keyClick(edit(2), Qt::Key_Delete);
    edit(4)->clear();
    control<QPushButton>("cmdSetForCourse")->click();
    EXPECT_TRUE(gone());
    restart();
    EXPECT_EQ(value("ParticipationPoints"), QVariant(s("")));
    EXPECT_EQ(value("PerformanceCorrectChoice"), QVariant(s("")));
    // The running session counts the empty text as 0 participation points.
    EXPECT_EQ(session->participationPoints, 0.0);
    PollData poll(s("Q1"), s("B"));
    // An empty correct-choice value earns nothing, even for the correct vote.
    EXPECT_EQ(poll.scoreForVote(2), 0.0);
}

TEST_F(FrmPrefsTest, ControlsFollowTheKeysTheyDependOn)
{
    PickingMenu menu;
    open();
    // Counting up: the time and its menu are off.
    EXPECT_FALSE(edit(1)->isEnabled());
    EXPECT_FALSE(control<ClickCanvas>("ClickCanvas1")->isEnabled());
    menu.pick = s("01:15");
    // Pushing the disabled canvas does nothing, so Timer stays absent.
    control<ClickCanvas>("ClickCanvas1")->push();
    EXPECT_FALSE(Preferences::PrefsDictionary().hasKey(s("Timer")));
    radio(13)->click();
    EXPECT_TRUE(edit(1)->isEnabled());
    control<ClickCanvas>("ClickCanvas1")->push();
    // The menu offers 16 times, from 00:15 to 04:00 in 15-second steps.
    EXPECT_EQ(menu.offered, (QStringList{s("00:15"), s("00:30"), s("00:45"), s("01:00"), s("01:15"), s("01:30"),
                                         s("01:45"), s("02:00"), s("02:15"), s("02:30"), s("02:45"), s("03:00"),
                                         s("03:15"), s("03:30"), s("03:45"), s("04:00")}));
    EXPECT_EQ(value("Timer").toString(), s("01:15"));
    menu.pick.clear(); // dismissed
    control<ClickCanvas>("ClickCanvas1")->push();
    EXPECT_EQ(value("Timer").toString(), s("01:15"));
    // Going back to counting up disables the field but keeps the chosen time.
    radio(12)->click();
    EXPECT_FALSE(edit(1)->isEnabled());
    EXPECT_EQ(value("Timer").toString(), s("01:15"));

    // Field 5 is enabled only while radio 25 is checked.
    EXPECT_FALSE(edit(5)->isEnabled());
    radio(25)->click();
    EXPECT_TRUE(edit(5)->isEnabled());
    radio(24)->click();
    EXPECT_FALSE(edit(5)->isEnabled());

    // Radios 19 and 20 follow ShowGrid, and radio 15 turns them on.
    EXPECT_FALSE(radio(19)->isEnabled());
    radio(15)->click();
    EXPECT_TRUE(radio(19)->isEnabled() && radio(20)->isEnabled());
    // One key's buttons leave the others alone.
    EXPECT_TRUE(radio(12)->isChecked());
    EXPECT_TRUE(radio(24)->isChecked());
}

TEST_F(FrmPrefsTest, FieldTextShrinksToFit)
{
    open();
    DictionaryEditField *course = edit(7);
    course->setText(s("Bio"));
    // A short text keeps the full 18-pixel size, while 60 W's drop it to the floor of 10.
    EXPECT_EQ(course->font().pixelSize(), 18);
    course->setText(QString(60, QLatin1Char('W')));
    EXPECT_EQ(course->font().pixelSize(), 10);
    course->setText(QString(20, QLatin1Char('W')));
    const int size = course->font().pixelSize();
    // 20 W's need a size in between, and the text must fit within the field's width less 4 pixels.
    EXPECT_GT(size, 10);
    EXPECT_LT(size, 18);
    EXPECT_LE(QFontMetrics(course->font()).horizontalAdvance(course->text()), course->width() - 4);
}

TEST_F(FrmPrefsTest, TabsSwitchPagesAndTheWindowOpensOnGeneral)
{
    open();
    // Pages are numbered from 1 and tabs from 0, so clkTab_i shows page i + 1.
    EXPECT_EQ(m_window->currentPage(), 1);
    EXPECT_EQ(m_window->size(), QSize(729, 701));
    const struct
    {
        const char *tab;
        int page;
    } tabs[] = {{"clkTab_2", 3}, {"clkTab_3", 4}, {"clkTab_1", 2}, {"clkTab_0", 1}};
    for (const auto &t : tabs) {
        control<ClickCanvas>(t.tab)->push();
        EXPECT_EQ(m_window->currentPage(), t.page);
        // Only the tab canvas of the current page holds the value true.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(control<ClickCanvas>(qPrintable(QStringLiteral("clkTab_%1").arg(i)))->value(), i == t.page - 1);
        // The keyboard focus stays in the course name, where the opening
        // put it.
        EXPECT_EQ(m_window->focusWidget(), edit(7)) << t.tab;
    }
}

TEST_F(FrmPrefsTest, SwitchingPagesLeavesTheFocusWhereItWas)
{
    open();
    // The window must be active for mouse clicks to move the keyboard focus.
    QApplication::setActiveWindow(m_window);
    control<ClickCanvas>("clkTab_2")->push();
    DictionaryEditField *points = edit(2);
    QTest::mouseClick(points, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), points);
    for (const char *tab : {"clkTab_0", "clkTab_3", "clkTab_1"}) {
        control<ClickCanvas>(tab)->push();
        EXPECT_EQ(QApplication::focusWidget(), points) << tab;
    }
    // And a click on the background gives it back to the same field.
    QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(700, 40));
    EXPECT_EQ(QApplication::focusWidget(), points);
}

TEST_F(FrmPrefsTest, ResetSavesTheBarsStartAndMovesTheOpener)
{
    DialogUtils::ScriptedPresenter presenter;
    // One message is expected: the reset's success notice.
    presenter.expectMessage();
    QWidget bar;
    resetFrom(bar);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown().at(0).alert.message, s("Reset Successful"));
    EXPECT_EQ(presenter.shown().at(0).explanation, s("Location of Tallix command bar reset successfully"));
    // Saved at once, and kept by Cancel.
    m_window->HandleButtonAction(frmPrefs::Cancel);
    // Cancel shows the opener again and keeps the start position saved by the reset.
    EXPECT_TRUE(bar.isVisible());
    restart();
    EXPECT_EQ(value("CommandBarTop"), QVariant(22));
    EXPECT_EQ(value("CommandBarLeft"), QVariant(0));
}

TEST_F(FrmPrefsTest, AResetThatCouldNotBeSavedSaysSo)
{
    writeFile(s("blocker"), "x");
    Preferences::setStoreFile(path(s("blocker/settings.json")));
    DialogUtils::ScriptedPresenter presenter;
    presenter.expectMessage(); // the store's own word, once per run
    presenter.expectMessage();
    QWidget bar;
    resetFrom(bar);
    // The second message is the reset's own. It names the write failure and says the bar was
    // moved.
    ASSERT_EQ(presenter.shown().size(), 2);
    const auto &said = presenter.shown().at(1);
    EXPECT_EQ(said.alert.message, s("The command bar's start position was not saved."));
    EXPECT_TRUE(said.explanation.contains(s("could not write its settings file"))) << qPrintable(said.explanation);
    EXPECT_TRUE(said.explanation.contains(s("was moved")));

    // Without an opener nothing moved, and the message does not say so.
    m_window->setOpener(nullptr);
    presenter.expectMessage();
    // Only one more message is expected for this reset.
    control<QPushButton>("cmdReset")->click();
    ASSERT_EQ(presenter.shown().size(), 3);
    EXPECT_EQ(presenter.shown().at(2).alert.message, s("The command bar's start position was not saved."));
    EXPECT_FALSE(presenter.shown().at(2).explanation.contains(s("was moved")));
}

TEST_F(FrmPrefsTest, TheSetupAsksForTheRegistrationOfTheCoursesFile)
{
    DialogUtils::ScriptedPresenter presenter;
    open();
    // Setup stays disabled until Web_Voting_Config.Xml exists in the root folder.
    EXPECT_FALSE(m_window->setupEnabled());
    delete m_window.data();
    writeFile(s("Web_Voting_Config.Xml"), "<config/>");
    open();
    EXPECT_TRUE(m_window->setupEnabled());
    QSignalSpy asked(m_window.data(), &frmPrefs::registrationRequested);
    bool hiddenMeanwhile = false;
    QString courseMeanwhile;
    // Records, from inside the signal, whether the window was hidden and which course name the web
    // state held while the request ran.
    QObject::connect(m_window.data(), &frmPrefs::registrationRequested, m_window.data(),
                     [this, &hiddenMeanwhile, &courseMeanwhile] {
                         hiddenMeanwhile = !m_window->isVisible();
                         courseMeanwhile = modGeneralFunctions::webState().strCurrentCourseName;
                     });

    // No course name: the window says what is missing.
    presenter.expectMessage();
    control<QPushButton>("cmdEnableNimbra")->click();
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown().at(0).explanation,
              s("Before enabling your Nimbra please enter your course's name under Course Name"));
    EXPECT_TRUE(asked.isEmpty());

    // A name typed in the window counts before any button committed it.
    QTest::keyClicks(edit(7), s("  Physics "));
    // Typing alone leaves the current course name unchanged.
    EXPECT_TRUE(modGeneralFunctions::webState().strCurrentCourseName.isEmpty());
    presenter.expectMessage();
    control<QPushButton>("cmdEnableNimbra")->click();
    ASSERT_EQ(presenter.shown().size(), 2);
    EXPECT_EQ(presenter.shown().at(1).explanation, s("Before enabling your Nimbra please set the preferences for your course"));
    EXPECT_TRUE(asked.isEmpty());

    // A config.csv with EnableWebVoting True lets openBrowserVotingSetup go ahead without a
    // message.
    writeFile(s("SessionData/config.csv"), "\"EnableWebVoting\",\"True\"\r\n");
    m_window->openBrowserVotingSetup();
    ASSERT_EQ(asked.size(), 1);
    // The signal carries the config file's path and true.
    EXPECT_EQ(asked.at(0).at(0).toString(), path(s("SessionData/config.csv")));
    EXPECT_TRUE(asked.at(0).at(1).toBool());
    EXPECT_TRUE(hiddenMeanwhile);
    // The typed name is used with its leading and trailing spaces trimmed.
    EXPECT_EQ(courseMeanwhile, s("Physics"));
    EXPECT_TRUE(m_window->isVisible());
    // The window's buttons settle the current name: until then it stays.
    EXPECT_TRUE(modGeneralFunctions::webState().strCurrentCourseName.isEmpty());

    // With the field emptied, the current course is set up.
    modGeneralFunctions::webState().strCurrentCourseName = s("Chemistry");
    edit(7)->clear();
    m_window->openBrowserVotingSetup();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(courseMeanwhile, s("Chemistry"));
    EXPECT_EQ(presenter.shown().size(), 2);
}

TEST_F(FrmPrefsTest, HelpButtonsOpenTheirPagesTopic)
{
    RecordingOpener opener;
    open();
    const struct
    {
        const char *button;
        const char *page;
    } buttons[] = {{"Canvas2", "settings-general.html"},     {"Canvas23", "settings-general.html"},
                   {"Canvas231", "settings-questions.html"}, {"Canvas23124", "settings-scoring.html"},
                   {"Canvas23127", "settings-registration.html"}};
    for (const auto &b : buttons) {
        opener.opened.clear();
        // Each help button opens its page's topic, and two buttons share the general page.
        control<HelpButton>(b.button)->push();
        EXPECT_EQ(opener.opened, QStringList{QString::fromLatin1(b.page)}) << b.button;
    }
    // The two product links open on the press, once each.
    const struct
    {
        const char *link;
        const char *page;
    } links[] = {{"lblLearnMore1", "browser-voting.html"}, {"lblLearnMore", "remote-polling.html"}};
    for (const auto &l : links) {
        opener.opened.clear();
        auto *link = control<QLabel>(l.link);
        EXPECT_TRUE(link->font().underline());
        // Press and release are sent separately, and the link must open its page exactly once
        // across the pair.
        QTest::mousePress(link, Qt::LeftButton);
        QTest::mouseRelease(link, Qt::LeftButton);
        EXPECT_EQ(opener.opened, QStringList{QString::fromLatin1(l.page)}) << l.link;
    }
}

TEST_F(FrmPrefsTest, AWindowManagerCloseIsACancelAndTheOpenerComesBack)
{
    QWidget bar;
    open();
    m_window->setOpener(&bar);
    QSignalSpy closing(m_window.data(), &frmPrefs::closing);
    edit(7)->setText(s("Astronomy"));
    // The cancel runs on a later step, so the window still exists right after close().
    m_window->close();
    ASSERT_NE(m_window, nullptr); // the cancel follows in the next step
    // QTRY_VERIFY spins the event loop until the window is gone or hidden.
    QTRY_VERIFY(m_window.isNull() || !m_window->isVisible());
    EXPECT_EQ(closing.size(), 1);
    // The typed course name is removed again, as a Cancel does.
    EXPECT_FALSE(Preferences::PrefsDictionary().hasKey(s("CourseName")));
    EXPECT_TRUE(bar.isVisible());
}

TEST_F(FrmPrefsTest, TheFrequencyCodeChangeIsJudgedAfterTheButton)
{
    open();
    // AA is the code shown at open when no Frequency keys are set.
    EXPECT_EQ(m_window->frequencyCodeAtOpen(), s("AA"));
    radio(1)->click();
    radio(7)->click();
    // The two clicks change the code before any button is pressed, so a change is reported.
    EXPECT_TRUE(m_window->frequencyCodeChanged());
    bool changedAtClose = true;
    QObject::connect(m_window.data(), &frmPrefs::closing, m_window.data(),
            [this, &changedAtClose] { changedAtClose = m_window->frequencyCodeChanged(); });
    m_window->HandleButtonAction(frmPrefs::Cancel);
    // By the time closing fires, Cancel has restored the keys, so no change is reported.
    EXPECT_FALSE(changedAtClose);
}

TEST_F(FrmPrefsTest, ReturnSetsForTheCourseAndAClickOnTheBackgroundGivesTheFieldItsFocusBack)
{
    open();
    QApplication::setActiveWindow(m_window);
    DictionaryEditField *code = edit(9);
    QTest::mouseClick(code, Qt::LeftButton);
    QTest::keyClicks(code, s("abc"));
    control<QPushButton>("CmdCancel")->setFocus();
    // A click on the background returns the focus to the last edited field, not to the button that
    // held it.
    QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(700, 40));
    EXPECT_EQ(QApplication::focusWidget(), code);

    // Return in a field commits for the course, so the typed code survives the reread.
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_TRUE(gone());
    restart();
    EXPECT_EQ(value("WebCode").toString(), s("abc"));
}

