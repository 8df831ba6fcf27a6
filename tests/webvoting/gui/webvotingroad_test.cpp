// The browser-voting windows through the program's own wiring: the command
// bar's "Student Login Status" opens the one login status window; the
// settings window's setup opens the registration, which keeps only its own
// setting.
#include "commandbar/frmcommand.h"
#include "registrationform.h"
#include "settings/frmprefs.h"
#include "shell/main/wiring.h"
#include "standin.h"
#include "support/appinfo.h"
#include "support/dialogutils.h"
#include "support/preferences.h"
#include "testenv.h"
#include "uikit/dictionarycontrols.h"
#include "uikit/fadetimer.h"
#include "webvoting/gui/frminstructorregistration.h"
#include "webvoting/gui/winloginstatus.h"
#include "webvoting/modgeneralfunctions.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Collects every visible top-level login status window. A window hidden by closing but not yet
// deleted is left out, so the counts below reflect only what is on screen.
QList<winLoginStatus *> loginStatusWindows()
{
    QList<winLoginStatus *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *status = qobject_cast<winLoginStatus *>(w); status && status->isVisible())
            found.append(status);
    }
    return found;
}

// Returns the first visible top-level widget of type W, or nullptr when none is shown. It reaches
// windows that the wiring created without handing back a pointer.
template <class W>
W *shownWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<W *>(w); window && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

// Gives each test a temporary folder from TempDirTest and the program's wiring, installed in that
// order. TearDown takes both apart so no window, root folder or wiring outlives one test.
class WebVotingRoadTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Wiring::install();
    }
    void TearDown() override
    {
        // Clears the root folder that some tests point into the temporary folder, then deletes the
        // command bar if one exists.
        AppInfo::setRootFolder(QString());
        delete frmCommand::existing();
        FadeWindow::uiTimer()->setMode(FadeTimer::ModeOff);
        // Windows already scheduled with deleteLater are destroyed here, while the wiring they
        // were built with is still installed; that is why uninstalling comes last.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Wiring::uninstall();
    }
};

// The bar's Log action opens one modal status window with seven headings and no rows. A second
// press while it is open adds nothing, and once that window is closed and destroyed a press builds
// a new one, again empty.
TEST_F(WebVotingRoadTest, StudentLoginStatusOpensOneWindowFromTheBar)
{
    Wiring::commandBar();
    frmCommand *bar = frmCommand::existing();
    ASSERT_TRUE(bar);
    // The start windows may ask for the bar again: still one window a press.
    Wiring::commandBar();

    bar->cmmFuncAction(QStringLiteral("Log"));
    ASSERT_EQ(loginStatusWindows().size(), 1);
    // A QPointer turns null when the window is deleted, which the wait after closing relies on.
    QPointer<winLoginStatus> first = loginStatusWindows().constFirst();
    EXPECT_TRUE(first->isModal());
    EXPECT_EQ(first->headings().size(), 7);
    EXPECT_EQ(first->rowCount(), 0);
    bar->cmmFuncAction(QStringLiteral("Log"));
    // The lists are compared by pointer, so this holds only if the same window is still the only
    // one shown.
    EXPECT_EQ(loginStatusWindows(), QList<winLoginStatus *>{first.data()});

    first->close();
    // Closing must lead to deletion within 5000 ms, so the next press can only get a newly built
    // window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
    bar->cmmFuncAction(QStringLiteral("Log"));
    ASSERT_EQ(loginStatusWindows().size(), 1);
    EXPECT_EQ(loginStatusWindows().constFirst()->rowCount(), 0);
}

TEST_F(WebVotingRoadTest, TheSettingsWindowsSetupOpensTheRegistrationAndComesBackWhenItCloses)
{
    // The root folder holds a bare config XML and a SessionData/config.csv whose one row sets
    // EnableWebVoting to True. That row is what the registration's checkbox is expected to show.
    AppInfo::setRootFolder(dirPath());
    writeFile(QStringLiteral("Web_Voting_Config.Xml"), "<config/>");
    ASSERT_TRUE(QDir(dirPath()).mkdir(QStringLiteral("SessionData")));
    writeFile(QStringLiteral("SessionData/config.csv"), "\"EnableWebVoting\",\"True\"\r\n");
    modGeneralFunctions::webState().strCurrentCourseName = QStringLiteral("Physics 101");

    Wiring::openSettingsForWelcome();
    // openSettingsForWelcome returns no handle, so the settings window is found among the shown
    // top-level widgets.
    QPointer<frmPrefs> settings = shownWindow<frmPrefs>();
    ASSERT_TRUE(settings);

    // The registration window is modal: it is looked at and cancelled from
    // inside its own wait.
    bool registrationSeen = false;
    bool settingsHidden = false;
    bool webVotingShownOn = false;
    // The flags above are filled inside the timer callback because openBrowserVotingSetup does not
    // return while the registration is open. The timer polls every 10 ms, and ticks before the
    // registration appears return at once. The first tick that finds it stops the timer, so the
    // checks and the Cancel click happen only once.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *registration = shownWindow<frmInstructorRegistration>();
        if (!registration)
            return;
        watch.stop();
        registrationSeen = true;
        // The QPointer guards against a deleted settings window, which then counts as not hidden.
        settingsHidden = settings && !settings->isVisible();
        webVotingShownOn = registration->findChild<QCheckBox *>(QStringLiteral("chkEnableWebVoting"))->isChecked();
        // Clicking Cancel ends the registration's modal wait, which lets openBrowserVotingSetup
        // return.
        registration->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    });
    watch.start();
    settings->openBrowserVotingSetup();
    // Stopped again in case the registration never appeared, so the timer cannot fire after the
    // call.
    watch.stop();

    EXPECT_TRUE(registrationSeen);
    EXPECT_TRUE(settingsHidden);
    EXPECT_TRUE(webVotingShownOn);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());
    // Once the call returns, no registration window may remain and the settings window must be
    // shown again.
    EXPECT_EQ(shownWindow<frmInstructorRegistration>(), nullptr);
    settings->HandleButtonAction(frmPrefs::Cancel);
    // Any deletions deferred by the settings Cancel are processed now rather than during TearDown.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Combines the road fixture with the RegistrationForm helpers. form() points typePerson, type,
// universities, child and click at the registration window that the timer finds.
class RegistrationFromSettingsTest : public WebVotingRoadTest, public RegistrationForm
{
protected:
    frmInstructorRegistration *form() const override { return m_registration; }
    // Stays null until the timer finds the registration window, and becomes null again once that
    // window is deleted.
    QPointer<frmInstructorRegistration> m_registration;
};

// A registration from the settings window keeps only the setting it sets
// itself: what the instructor typed into the settings window and did not
// commit stays out of the settings file, and Cancel still takes it back.
TEST_F(RegistrationFromSettingsTest, ARegistrationSavesOnlyItsOwnSetting)
{
    if (!StandIn::nodeAvailable())
        GTEST_SKIP() << "node is not installed";
    StandIn standIn;
    ASSERT_TRUE(standIn.start()) << standIn.error().toStdString();
    AppInfo::setRootFolder(dirPath());
    ASSERT_FALSE(standIn.writeConfig(dirPath()).isEmpty());
    ASSERT_TRUE(QDir(dirPath()).mkdir(QStringLiteral("SessionData")));
    // This config.csv has no EnableWebVoting row, so a TRUE found later in the settings file can
    // only come from the registration.
    writeFile(QStringLiteral("SessionData/config.csv"), "\"Scoring\",\"1\"\r\n");
    modGeneralFunctions::webState().strCurrentCourseName = QStringLiteral("Physics 101");
    const QString points = QStringLiteral("ParticipationPoints");
    // ParticipationPoints is committed as 2 and saved, and the settings file must still hold 2
    // after the registration.
    Preferences::PrefsSetValue(points, QStringLiteral("2"));
    ASSERT_TRUE(Preferences::PrefsSave());

    Wiring::openSettingsForWelcome();
    QPointer<frmPrefs> settings = shownWindow<frmPrefs>();
    ASSERT_TRUE(settings);
    // Typed, not committed.
    auto *field = settings->findChild<DictionaryEditField *>(QStringLiteral("txtPref_2"));
    ASSERT_TRUE(field);
    field->clear();
    QTest::keyClicks(field, QStringLiteral("7"));
    // Typing updates the in-memory preference to 7 at once, although nothing has been saved.
    ASSERT_EQ(Preferences::PrefsText(points, QString()), QStringLiteral("7"));

    // The registration window is modal: it is filled and submitted from
    // inside its own wait, and closes when the service has registered.
    DialogUtils::ScriptedPresenter presenter;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        m_registration = shownWindow<frmInstructorRegistration>();
        if (!m_registration)
            return;
        watch.stop();
        typePerson(QStringLiteral("ada@example.edu"), QStringLiteral("Secret1"));
        type("txtZipCode", QStringLiteral("12345"));
        // No zip look-up is made here, so a university row is added by hand and selected.
        universities()->addItem(QStringLiteral("Stand-in University"));
        universities()->setCurrentIndex(0);
        child<QCheckBox>("chkEnableWebVoting")->setChecked(true);
        presenter.expectMessage();
        click("cmdSyncData");
    });
    watch.start();
    settings->openBrowserVotingSetup();
    watch.stop();
    // Exactly one message, the success message, was shown.
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown().first().alert.message, QStringLiteral("Registration Successful."));
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());

    // The file holds the registration's switch and not the typed value; the
    // window still shows and uses it until its Cancel.
    const auto stored = [](const QString &key) {
        // Reads a key's value straight from the settings file. It flushes pending writes, parses
        // the file as a JSON array of objects with key and value, and returns the first match as
        // text. An unreadable file or a missing key gives an empty string.
        Preferences::flush();
        QFile file(Preferences::storeFile());
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        for (const QJsonValue &entry : QJsonDocument::fromJson(file.readAll()).array()) {
            if (entry.toObject().value(QStringLiteral("key")).toString() == key)
                return entry.toObject().value(QStringLiteral("value")).toVariant().toString();
        }
        return QString();
    };
    // The checkbox set EnableWebVoting, and it reads back from the file as TRUE; points in the
    // file stay at the committed 2, while memory and the field keep the typed 7.
    EXPECT_EQ(stored(QStringLiteral("EnableWebVoting")), QStringLiteral("TRUE"));
    EXPECT_EQ(stored(points), QStringLiteral("2"));
    EXPECT_EQ(Preferences::PrefsText(points, QString()), QStringLiteral("7"));
    EXPECT_EQ(field->text(), QStringLiteral("7"));

    // Cancel rolls the in-memory points back from 7 to 2 and leaves the file at 2. It does not
    // undo the EnableWebVoting that the registration already saved.
    settings->HandleButtonAction(frmPrefs::Cancel);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Preferences::PrefsText(points, QString()), QStringLiteral("2"));
    EXPECT_EQ(stored(points), QStringLiteral("2"));
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("EnableWebVoting"), QString()), QStringLiteral("TRUE"));
}
