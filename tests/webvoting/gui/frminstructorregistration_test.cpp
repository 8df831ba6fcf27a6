// The registration window driven as the instructor drives it: the opening
// with a saved login, the look-up, the submit with its success, refusal and
// failure roads, and the keys. The service's answers are scripted.
#include "webvoting/gui/frminstructorregistration.h"

#include "fakecalls.h"
#include "support/dialogutils.h"
#include "support/preferences.h"
#include "registrationform.h"
#include "testenv.h"
#include "webvoting/courseconfig.h"
#include "webvoting/modgeneralfunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Registration::Answer;

namespace {

// Every literal in these tests goes through this helper, so it is read as UTF-8 and not as
// Latin-1.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A universities reply. The second name has outer spaces and an ampersand escaped twice. The XML
// reader turns "&amp;amp;" into "&amp;", and the window's list shows it decoded again and trimmed,
// as "Smith & Sons" (see the row checks below).
const char *const kUniversities = "<Univs><U UnivName=\"North College\"/><U UnivName=\" Smith &amp;amp; Sons \"/></Univs>";

} // namespace

// TempDirTest supplies the temporary folder with writeFile and readFile. RegistrationForm finds
// the window's controls by name through form(), which here returns m_window.
class RegistrationWindowTest : public TempDirTest, public RegistrationForm
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The course file starts with web voting off. Later tests read it back to show that Submit
        // turns the switch on while the "Scoring" row before it stays where it was.
        m_config = writeFile(QStringLiteral("config.csv"), "\"Scoring\",\"1\"\r\n\"EnableWebVoting\",\"False\"\r\n");
        // The window opens for the current course. The course-details test relies on this name
        // matching the reply's "physics 101 " without regard to case or outer spaces.
        modGeneralFunctions::webState().strCurrentCourseName = s("Physics 101");
    }

    // A window opened as the settings window opens it.
    frmInstructorRegistration *open()
    {
        // The fake's answers must be queued before this call. With a saved password, opening asks
        // for course details at once, and FakeCalls fails the test if no answer waits.
        m_window = frmInstructorRegistration::openForCourse(m_calls, m_config);
        return m_window;
    }
    // Used by RegistrationForm; it is null once the window has closed and deleted itself, because
    // m_window is a QPointer.
    frmInstructorRegistration *form() const override { return m_window; }
    QStringList messages() const { return m_presenter.messages(); }
    // constLast needs at least one shown message, so callers first assert that one was shown.
    QString lastExplanation() const { return m_presenter.shown().constLast().explanation; }

    // A form that passes every check, after a look-up.
    void fillGoodForm()
    {
        typePerson(s(" Ada@Example.edu "), s(" Secret1"));
        type("txtZipCode", s("12345"));
        // Queued before the click, because the look-up's call takes the next answer at once.
        m_calls.answerDocument(s(kUniversities));
        click("cmdGetUniv");
        // The answer arrives on a later turn of the event loop, so the wait lasts until the window
        // is no longer busy.
        settle();
        // A look-up puts "<Select University Name>" at row 0, so row 2 is "Smith & Sons".
        universities()->setCurrentIndex(2);
    }

    // Shared by the window and the test: the test queues answers here and reads back what was
    // asked and saved.
    FakeCalls m_calls;
    // Each test calls expectMessage before any action that should show a message box, then reads
    // what was shown.
    DialogUtils::ScriptedPresenter m_presenter;
    QString m_config;
    QPointer<frmInstructorRegistration> m_window;

    // If the window already closed itself, m_window is null and deleting it does nothing.
    void TearDown() override { delete m_window.data(); }
};

TEST_F(RegistrationWindowTest, OpensWithTheSavedLoginAndFillsTheCourseFromTheService)
{
    m_calls.email = s("ada@example.edu");
    m_calls.password = s(" Secret1 ");
    m_calls.remoteBases = true;
    // Answers are handed out in queue order, whatever the method. This course-details reply must
    // come before the universities reply, because the window asks for course details first.
    m_calls.answerDocument(s("<R><InstHdr FirstName=\" Ada \" MiddleName=\"B\" LastName=\"Lovelace\">"
                             "<Cd CourseName=\"Chemistry\" Zip=\"99999\" UnivName=\"Elsewhere\"/>"
                             "<Cd CourseName=\"physics 101 \" Zip=\" 12345 \" UnivName=\"SMITH &amp;amp; SONS\"/>"
                             "</InstHdr></R>"));
    m_calls.answerDocument(s(kUniversities));
    // The window is visible and modal at once, before either answer arrives.
    open();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_window->isModal());
    EXPECT_FALSE(child<QCheckBox>("chkEnableWebVoting")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("chkRemoteVotes")->isHidden());
    // The saved password fills both fields, masked.
    EXPECT_EQ(child("txtPwd")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child("txtConfirmPwd")->echoMode(), QLineEdit::Password);
    // The password fields are filled synchronously and untrimmed; only the value sent to the
    // service is trimmed.
    EXPECT_EQ(text("txtConfirmPwd"), s(" Secret1 "));
    settle();
    ASSERT_EQ(m_calls.asked.size(), 2);
    // The saved login is sent trimmed: " Secret1 " becomes "Secret1".
    EXPECT_EQ(m_calls.asked.at(0).arguments, (QStringList{s("ada@example.edu"), s("Secret1")}));
    // The look-up uses the matching course's zip code " 12345 ", trimmed, not that of the
    // "Chemistry" course.
    EXPECT_EQ(m_calls.asked.at(1).arguments, QStringList{s("12345")});
    EXPECT_EQ(text("txtFirstName"), s("Ada"));
    EXPECT_EQ(text("txtMiddleName"), s("B"));
    EXPECT_EQ(text("txtLastName"), s("Lovelace"));
    EXPECT_EQ(text("txtZipCode"), s("12345"));
    // The confirmation field takes the saved e-mail address, which is why the indicator below
    // shows a match.
    EXPECT_EQ(text("txtConfirmEmail"), s("ada@example.edu"));
    // No select row here; the course's university is selected.
    EXPECT_EQ(rows(), (QStringList{s("North College"), s("Smith & Sons")}));
    // Row 1 matches the course's "SMITH &amp;amp; SONS" once it is decoded, ignoring case.
    EXPECT_EQ(universities()->currentIndex(), 1);
    EXPECT_EQ(m_window->emailIndicator(), QString(QChar(Registration::kGlyphMatch)));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(RegistrationWindowTest, OpensWithoutAskingWhenNoPasswordIsSaved)
{
    m_calls.email = s("ada@example.edu");
    open();
    EXPECT_FALSE(m_window->busy());
    // No answer is queued here, so any call from opening would also fail inside FakeCalls.
    EXPECT_TRUE(m_calls.asked.isEmpty());
    EXPECT_EQ(text("txtEmailID"), s("ada@example.edu"));
    EXPECT_EQ(text("txtConfirmEmail"), QString());
    EXPECT_EQ(text("txtPwd"), QString());
    EXPECT_EQ(text("txtConfirmPwd"), QString());
    EXPECT_TRUE(child<QCheckBox>("chkRemoteVotes")->isHidden());
    EXPECT_EQ(m_window->emailIndicator(), QString(QChar(Registration::kGlyphNeutral)));
}

TEST_F(RegistrationWindowTest, FailedCourseDetailsAreToldAndLeaveTheFormEmptyAndUsable)
{
    const struct
    {
        const char *what;
        Answer::Outcome outcome;
        const char *document;
        // A refusal's Message is trimmed before it is shown as the explanation, as in the last
        // row.
        const char *message; // nullptr: nothing is shown
        const char *explanation;
    } cases[] = {
        {"not configured", Answer::NotConfigured, "", nullptr, nullptr},
        {"no reply", Answer::NoReply, "", "Unable to communicate to server",
         "Please check your internet connection connection and then try again"},
        {"empty reply", Answer::Empty, "", "Error fetching data from server the below error message was returned", ""},
        {"unreadable reply", Answer::Malformed, "",
         "Error fetching data from server the below error message was returned", "The service's reply could not be read."},
        {"not XML inside", Answer::Document, "<R><InstHdr",
         "Error fetching data from server the below error message was returned", "The service's reply could not be read."},
        {"refused", Answer::Document, "<R Status=\"\" Message=\" Wrong password \"><InstHdr FirstName=\"X\"/></R>",
         "Error fetching data from server the below error message was returned", "Wrong password"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The presenter is cleared for each case, so every case counts only its own messages.
        m_presenter.clear();
        m_calls.email = s("ada@example.edu");
        m_calls.password = s("Secret1");
        // One answer per opening, taken by the course-details call.
        m_calls.answer(c.outcome, s(c.document));
        if (c.message)
            m_presenter.expectMessage();
        open();
        settle();
        if (c.message) {
            ASSERT_EQ(messages().size(), 1);
            EXPECT_EQ(m_presenter.shown().at(0).alert.message, s(c.message));
            EXPECT_EQ(m_presenter.shown().at(0).alert.title, s("Tallix"));
            EXPECT_EQ(lastExplanation(), s(c.explanation));
        } else {
            EXPECT_TRUE(messages().isEmpty());
        }
        for (const char *name : {"txtZipCode", "txtFirstName", "txtLastName", "txtMiddleName", "txtConfirmEmail"})
            EXPECT_EQ(text(name), QString()) << name;
        EXPECT_TRUE(child<QWidget>("txtFirstName")->isEnabled());
        EXPECT_TRUE(child<QPushButton>("cmdSyncData")->isEnabled());
        // Each case opens a fresh window; deleting this one nulls m_window.
        delete m_window.data();
    }
}

TEST_F(RegistrationWindowTest, LookupFillsTheListAfterItsSelectRow)
{
    open();
    type("txtZipCode", s(" 123 "));
    m_calls.answerDocument(s(kUniversities));
    click("cmdGetUniv");
    // The window goes busy and disables the look-up button as soon as the call is made, before the
    // answer arrives.
    EXPECT_TRUE(m_window->busy());
    EXPECT_FALSE(child<QPushButton>("cmdGetUniv")->isEnabled());
    settle();
    // The zip code is sent untrimmed, exactly as typed.
    EXPECT_EQ(m_calls.asked.at(0).arguments, QStringList{s(" 123 ")}); // as typed
    EXPECT_EQ(rows(), (QStringList{s("<Select University Name>"), s("North College"), s("Smith & Sons")}));
    // After a look-up the select row is current, unlike at opening, where the course's university
    // is selected.
    EXPECT_EQ(universities()->currentIndex(), 0);

    // A second look-up replaces the list; one that fails leaves it empty.
    m_calls.answerDocument(s("<Univs/>"));
    click("cmdGetUniv");
    settle();
    EXPECT_EQ(rows(), QStringList{s("<Select University Name>")});
}

TEST_F(RegistrationWindowTest, FailedLookupsAreToldAndEmptyTheList)
{
    const char *const invalid = "Invalid Zip Code";
    const char *const error = "Error fetching data from server the below error message was returned";
    const struct
    {
        const char *what;
        const char *zip;
        Answer::Outcome outcome;
        const char *document;
        const char *message;
        const char *explanation;
        // A blank zip code (spaces only) is refused before any call is made. Queuing an answer for
        // it would leave that answer in the queue for the next case.
        bool asks;
    } cases[] = {
        {"blank zip code", "   ", Answer::Document, "", "Zip code cannot be blank",
         "Please enter your zip code to select the university name", false},
        {"empty reply", "12345", Answer::Empty, "", invalid,
         "Please check the zip code entered; or contact support if you feel the information is correct but does not "
         "exist in the database.",
         true},
        {"not configured", "12345", Answer::NotConfigured, "", invalid,
         "Please check the zip code entered; or contact support if you feel the information is correct but does not "
         "exist in the database.",
         true},
        {"no reply", "12345", Answer::NoReply, "", "Unable to communicate to server",
         "Please check your internet connection connection and then try again", true},
        {"unreadable", "12345", Answer::Malformed, "", error, "The service's reply could not be read.", true},
        {"not XML inside", "12345", Answer::Document, "<Univs>", error, "The service's reply could not be read.", true},
        {"refused, with children", "12345", Answer::Document,
         "<R Status=\"FAIL\" Message=\" Unknown zip \"><U UnivName=\"X\"/></R>", error, "Unknown zip", true},
    };
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_presenter.clear();
        m_calls.asked.clear();
        // This leftover row lets the count check show that a failed look-up empties the whole
        // list.
        universities()->addItems({s("left over")});
        type("txtZipCode", s(c.zip));
        if (c.asks)
            m_calls.answer(c.outcome, s(c.document));
        m_presenter.expectMessage();
        click("cmdGetUniv");
        settle();
        EXPECT_EQ(m_calls.asked.size(), c.asks ? 1 : 0);
        ASSERT_EQ(messages().size(), 1);
        EXPECT_EQ(m_presenter.shown().at(0).alert.message, s(c.message));
        EXPECT_EQ(lastExplanation(), s(c.explanation));
        EXPECT_EQ(universities()->count(), 0);
        // A failed look-up leaves the zip code as it was typed.
        EXPECT_EQ(text("txtZipCode"), s(c.zip));
        EXPECT_TRUE(child<QPushButton>("cmdGetUniv")->isEnabled());
    }
}

TEST_F(RegistrationWindowTest, ZipCodeTakesFiveCharacters)
{
    open();
    // Seven characters typed; the field keeps only the first five.
    QTest::keyClicks(child("txtZipCode"), QStringLiteral("1234567"));
    EXPECT_EQ(text("txtZipCode"), s("12345"));
}

TEST_F(RegistrationWindowTest, AFailedCheckShowsItsMessageFocusesItsFieldAndSendsNothing)
{
    open();
    m_window->activateWindow();
    // hasFocus is true only in the active window, so the focus checks below need this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.data()));
    fillGoodForm();
    // Cleared so the check below shows that the failed checks sent nothing at all.
    m_calls.asked.clear();
    const QByteArray before = readFile(QStringLiteral("config.csv"));
    // The confirmation differs from "Secret1" only in case, and that is treated as a mismatch.
    type("txtConfirmPwd", s(" secret1"));
    m_presenter.expectMessage();
    click("cmdSyncData");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(m_presenter.shown().at(0).alert.message, s("Invalid Password"));
    EXPECT_EQ(lastExplanation(), s("Your password confirmation does not match; Please check your password"));
    // The password field gets the focus, not the confirmation field.
    EXPECT_TRUE(child("txtPwd")->hasFocus());
    // A check further down focuses its own field.
    type("txtConfirmPwd", s(" Secret1"));
    type("txtZipCode", QString());
    m_presenter.expectMessage();
    click("cmdSyncData");
    EXPECT_TRUE(child("txtZipCode")->hasFocus());
    EXPECT_TRUE(m_calls.asked.isEmpty());
    // A failed check writes nothing to the course file.
    EXPECT_EQ(readFile(QStringLiteral("config.csv")), before);
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(RegistrationWindowTest, SubmitRegistersStoresTheLoginAndSwitchesWebVotingOn)
{
    open();
    fillGoodForm();
    child<QCheckBox>("chkEnableWebVoting")->setChecked(true);
    // "B&C" must reach the payload escaped as "B&amp;C".
    type("txtMiddleName", s("B&C"));
    QSignalSpy registered(m_window.data(), &frmInstructorRegistration::registered);
    QSignalSpy finished(m_window.data(), &QDialog::finished);
    m_calls.answerDocument(s("<R Message=\" Welcome \"/>"));
    m_presenter.expectMessage();
    click("cmdSyncData");
    // The course's switch is written before the service answers.
    EXPECT_TRUE(modGeneralFunctions::CheckConfigFile(m_config));
    EXPECT_TRUE(readFile(QStringLiteral("config.csv")).startsWith("\"Scoring\",\"1\""));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
    EXPECT_EQ(registered.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    // The look-up from fillGoodForm plus the registration.
    ASSERT_EQ(m_calls.asked.size(), 2);
    const FakeCalls::Asked &call = m_calls.asked.at(1);
    EXPECT_EQ(call.method, s("RegisterInstructorMAC"));
    // The names are trimmed, the course name comes from the current course, and Enabled follows
    // the check box. The ampersands in the middle name and in "Smith & Sons" are escaped.
    EXPECT_EQ(call.arguments.at(0),
              s("<?xml version=\"1.0\" encoding=\"utf-8\"?><InstCourseDetails>"
                "<InstHdr FirstName=\"Ada\" LastName =\"Lovelace\" MiddleName =\"B&amp;C\">"
                "<Cd CourseName=\"Physics 101\" StartTime=\"000000\" EndTime=\"000000\" UnivName =\"Smith &amp; Sons\""
                " Zip=\"12345\" Enabled=\"True\"/></InstHdr></InstCourseDetails>"));
    EXPECT_EQ(call.arguments.at(1), s("Ada@Example.edu"));
    EXPECT_EQ(call.arguments.at(2), s("Secret1"));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(m_presenter.shown().at(0).alert.message, s("Registration Successful."));
    EXPECT_EQ(lastExplanation(), s("Welcome"));
    // saveLogin receives the same trimmed values that were sent to the service.
    EXPECT_EQ(m_calls.saved, (QStringList{s("Ada@Example.edu"), s("Secret1")}));
    // The preference is written only after the service accepted the registration.
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("EnableWebVoting"), QString()), s("TRUE"));
    // Deleted on close.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.isNull(); }, 5000));
}

TEST_F(RegistrationWindowTest, ALoginTheConfigurationFileCouldNotTakeIsToldWithTheSuccess)
{
    open();
    fillGoodForm();
    // With this set, saveLogin fails with the reason given.
    m_calls.saveRefusal = s("it is not well-formed XML: unexpected end of file");
    QSignalSpy registered(m_window.data(), &frmInstructorRegistration::registered);
    m_calls.answerDocument(s("<R Message=\" Welcome \"/>"));
    m_presenter.expectMessage();
    click("cmdSyncData");
    ASSERT_TRUE(QTest::qWaitFor([&] { return registered.count() == 1; }, 5000));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(m_presenter.shown().at(0).alert.message, s("Registration Successful."));
    // The success message stays, and the save's refusal is appended to the service's own message.
    EXPECT_EQ(lastExplanation(),
              s("Welcome\n\nYour login could not be stored in the browser-voting configuration file: it is not "
                "well-formed XML: unexpected end of file. Until the file holds it, browser voting in this course "
                "cannot sign in with it."));
    EXPECT_TRUE(m_calls.saved.isEmpty());
}

TEST_F(RegistrationWindowTest, ARefusalOrAFailureIsToldAndTheWindowStaysUsable)
{
    const char *const error = "Error fetching data from server the below error message was returned";
    const struct
    {
        const char *what;
        Answer::Outcome outcome;
        const char *document;
        const char *message;
        const char *explanation;
    } cases[] = {
        {"refused", Answer::Document, "<R Status=\" fail \" Message=\" Already registered \"/>", error,
         "Already registered"},
        {"time-out", Answer::NoReply, "", "Unable to communicate to server",
         "Please check your internet connection connection and then try again"},
        {"unreadable", Answer::Malformed, "", error, "The service's reply could not be read."},
        {"empty", Answer::Empty, "", error, "The service's reply could not be read."},
        {"not XML inside", Answer::Document, "<R Status=", error, "The service's reply could not be read."},
        {"not configured", Answer::NotConfigured, "", "Unable to communicate to server",
         "The browser-voting configuration names no service address or namespace."},
    };
    open();
    fillGoodForm();
    // The form is filled once; every case submits the same window, which stays open.
    child<QCheckBox>("chkEnableWebVoting")->setChecked(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_presenter.clear();
        // The look-up's answer was already used by fillGoodForm, so each submit takes this one.
        m_calls.answer(c.outcome, s(c.document));
        m_presenter.expectMessage();
        click("cmdSyncData");
        settle();
        ASSERT_EQ(messages().size(), 1);
        EXPECT_EQ(m_presenter.shown().at(0).alert.message, s(c.message));
        EXPECT_EQ(lastExplanation(), s(c.explanation));
        ASSERT_FALSE(m_window.isNull());
        EXPECT_TRUE(m_window->isVisible());
        EXPECT_TRUE(child<QPushButton>("cmdSyncData")->isEnabled());
        EXPECT_TRUE(child<QWidget>("txtFirstName")->isEnabled());
        EXPECT_EQ(text("txtFirstName"), s("Ada"));
        EXPECT_TRUE(m_calls.saved.isEmpty());
        // A refused or failed registration stores no preference.
        EXPECT_EQ(Preferences::PrefsText(QStringLiteral("EnableWebVoting"), s("unset")), s("unset"));
        // The course's own switch follows the check box all the same.
        EXPECT_TRUE(modGeneralFunctions::CheckConfigFile(m_config));
    }
}

TEST_F(RegistrationWindowTest, SubmitWaitsForItsAnswerAndCancelDropsIt)
{
    open();
    fillGoodForm();
    // Held: the answer stays queued until release(), so the window remains busy.
    m_calls.hold(true);
    m_calls.answerDocument(s("<R/>"));
    click("cmdSyncData");
    EXPECT_TRUE(m_window->busy());
    EXPECT_FALSE(child<QWidget>("txtFirstName")->isEnabled());
    // A second press sends nothing more.
    click("cmdSyncData");
    // Still the look-up plus one registration. A second call would also have found no queued
    // answer.
    EXPECT_EQ(m_calls.asked.size(), 2);
    // Cancel still works; the late answer reaches no window.
    click("cmdCancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.isNull(); }, 5000));
    // Released after the window is gone. FakeCalls delivers only while the call's context object
    // still lives, so nothing is shown, saved or switched.
    m_calls.release();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(m_calls.saved.isEmpty());
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("EnableWebVoting"), s("unset")), s("unset"));
}

TEST_F(RegistrationWindowTest, ReturnPressesSubmitAndEscapeCancels)
{
    open();
    m_presenter.expectMessage();
    // Return triggers Submit. On an empty form, the first-name check is the first to fail.
    QTest::keyClick(child("txtFirstName"), Qt::Key_Return);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(m_presenter.shown().at(0).alert.message, s("Instructor's first name cannot be blank"));
    QSignalSpy finished(m_window.data(), &QDialog::finished);
    QTest::keyClick(child("txtFirstName"), Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 1);
    // Escape closes the dialog as rejected.
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
}

TEST_F(RegistrationWindowTest, EmailIndicatorFollowsBothFields)
{
    open();
    type("txtEmailID", s("ada@example.edu"));
    // While the confirmation is empty, the indicator is neutral.
    EXPECT_EQ(m_window->emailIndicator(), QString(QChar(Registration::kGlyphNeutral)));
    type("txtConfirmEmail", s(" ADA@example.edu"));
    // The match ignores case and outer spaces.
    EXPECT_EQ(m_window->emailIndicator(), QString(QChar(Registration::kGlyphMatch)));
    type("txtConfirmEmail", s("ada@example.com"));
    EXPECT_EQ(m_window->emailIndicator(), QString(QChar(Registration::kGlyphMismatch)));
}
