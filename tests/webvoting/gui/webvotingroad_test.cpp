// The browser-voting windows through the program's own wiring: the command
// bar's "Student Login Status" opens the one login status window.
#include "commandbar/frmcommand.h"
#include "settings/frmprefs.h"
#include "shell/main/wiring.h"
#include "support/appinfo.h"
#include "testenv.h"
#include "uikit/fadetimer.h"
#include "webvoting/gui/frminstructorregistration.h"
#include "webvoting/gui/winloginstatus.h"
#include "webvoting/modgeneralfunctions.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

QList<winLoginStatus *> loginStatusWindows()
{
    QList<winLoginStatus *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *status = qobject_cast<winLoginStatus *>(w); status && status->isVisible())
            found.append(status);
    }
    return found;
}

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
        AppInfo::setRootFolder(QString());
        delete frmCommand::existing();
        FadeWindow::uiTimer()->setMode(FadeTimer::ModeOff);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Wiring::uninstall();
    }
};

TEST_F(WebVotingRoadTest, StudentLoginStatusOpensOneWindowFromTheBar)
{
    Wiring::commandBar();
    frmCommand *bar = frmCommand::existing();
    ASSERT_TRUE(bar);
    // The start windows may ask for the bar again: still one window a press.
    Wiring::commandBar();

    bar->cmmFuncAction(QStringLiteral("Log"));
    ASSERT_EQ(loginStatusWindows().size(), 1);
    QPointer<winLoginStatus> first = loginStatusWindows().constFirst();
    EXPECT_TRUE(first->isModal());
    EXPECT_EQ(first->headings().size(), 7);
    EXPECT_EQ(first->rowCount(), 0);
    bar->cmmFuncAction(QStringLiteral("Log"));
    EXPECT_EQ(loginStatusWindows(), QList<winLoginStatus *>{first.data()});

    first->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
    bar->cmmFuncAction(QStringLiteral("Log"));
    ASSERT_EQ(loginStatusWindows().size(), 1);
    EXPECT_EQ(loginStatusWindows().constFirst()->rowCount(), 0);
}

TEST_F(WebVotingRoadTest, TheSettingsWindowsSetupOpensTheRegistrationAndComesBackWhenItCloses)
{
    AppInfo::setRootFolder(dirPath());
    writeFile(QStringLiteral("Web_Voting_Config.Xml"), "<config/>");
    ASSERT_TRUE(QDir(dirPath()).mkdir(QStringLiteral("SessionData")));
    writeFile(QStringLiteral("SessionData/config.csv"), "\"EnableWebVoting\",\"True\"\r\n");
    modGeneralFunctions::webState().strCurrentCourseName = QStringLiteral("Physics 101");

    Wiring::openSettingsForWelcome();
    QPointer<frmPrefs> settings = shownWindow<frmPrefs>();
    ASSERT_TRUE(settings);

    // The registration window is modal: it is looked at and cancelled from
    // inside its own wait.
    bool registrationSeen = false;
    bool settingsHidden = false;
    bool webVotingShownOn = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *registration = shownWindow<frmInstructorRegistration>();
        if (!registration)
            return;
        watch.stop();
        registrationSeen = true;
        settingsHidden = settings && !settings->isVisible();
        webVotingShownOn = registration->findChild<QCheckBox *>(QStringLiteral("chkEnableWebVoting"))->isChecked();
        registration->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    });
    watch.start();
    settings->openBrowserVotingSetup();
    watch.stop();

    EXPECT_TRUE(registrationSeen);
    EXPECT_TRUE(settingsHidden);
    EXPECT_TRUE(webVotingShownOn);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(shownWindow<frmInstructorRegistration>(), nullptr);
    settings->HandleButtonAction(frmPrefs::Cancel);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
