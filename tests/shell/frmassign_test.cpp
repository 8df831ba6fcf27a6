#include "shellfixture.h"
#include "widgetpart.h"

#include "shell/frmassign.h"
#include "shell/main/wiring.h"
#include "commandbar/frmcommand.h"
#include "basestation/baselink.h"
#include "basestation/zizozevextensions.h"
#include "session/appstate.h"
#include "settings/frmprefs.h"
#include "support/dialogutils.h"
#include "support/gui/resources.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"
#include "uikit/clickcanvas.h"
#include "uikit/fadetimer.h"
#include "waitfor.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

constexpr qint32 kRemote = 0x12ABCD;
constexpr qint32 kOtherRemote = 0x3F0011;

QStringList prompt()
{
    return {QStringLiteral("1:Vote w/ Zizozev"), QStringLiteral("2:to show ID")};
}

} // namespace

class FrmAssignTest : public ShellTest
{
};

TEST_F(FrmAssignTest, OpensCentredWithThePromptOnTheBase)
{
    m_sim->clearReceived();
    frmAssign *w = Wiring::assignWindow();

    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Retrieve Remote ID"));
    EXPECT_EQ(w->size(), QSize(297, 195));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(w->geometry().topLeft(),
              QPoint(int(screen.width() / 2.0 - w->width() / 2.0), int(screen.height() / 2.0 - w->height() / 2.0)));
    EXPECT_EQ(w->focusWidget(), part<QPushButton>(w, "btnClear"));
    EXPECT_TRUE(part<QLabel>(w, "textInstruction")->isVisibleTo(w));
    EXPECT_TRUE(part<QLineEdit>(w, "txtRemote")->text().isEmpty());
    EXPECT_TRUE(part<QLineEdit>(w, "txtButton")->text().isEmpty());
    EXPECT_TRUE(part<QCheckBox>(w, "chkDisplayOnBase")->isChecked());
    EXPECT_FALSE(part<QTimer>(w, "tmr10")->isActive());
    EXPECT_EQ(part<QTimer>(w, "tmr10")->interval(), 10000);
    EXPECT_FALSE(part<QTimer>(w, "tmr10")->isSingleShot());
    EXPECT_TRUE(AppState::state().AssigningRemote);
    // The hidden controls lie outside the window; the labels still take the
    // theme's label colour.
    for (QWidget *hidden : {part<QWidget>(w, "chkLoan"), part<QWidget>(w, "label0"), part<QWidget>(w, "label1")}) {
        SCOPED_TRACE(hidden->objectName().toStdString());
        EXPECT_FALSE(w->rect().intersects(hidden->geometry()));
    }
    for (QLabel *label : {part<QLabel>(w, "label0"), part<QLabel>(w, "label1")})
        EXPECT_EQ(label->palette().color(QPalette::WindowText),
                  Resources::ThemeColour(QString(), QStringLiteral("LabelText")));

    // The prompt is the first thing written to the display, line 1 first.
    const QStringList writes = displayWrites();
    ASSERT_GE(writes.size(), 2);
    EXPECT_EQ(writes.mid(0, 2), prompt());
    EXPECT_EQ(line(1), QStringLiteral("Vote w/ Zizozev"));
    EXPECT_EQ(line(2), QStringLiteral("to show ID"));

    // The bar exists, hidden, with its register button pressed, and its
    // pump runs for this window: the base accepts votes and the bar is on
    // the heartbeat.
    frmCommand *bar = frmCommand::existing();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(part<ClickCanvas>(bar, "clkRegister0")->value() && part<ClickCanvas>(bar, "clkRegister1")->value());
    EXPECT_TRUE(m_sim->acceptingVotes());
    EXPECT_TRUE(FadeWindow::uiTimer()->isRegistered(bar));
    EXPECT_EQ(m_quits, 0);
    EXPECT_TRUE(m_presenter->shown().isEmpty());
}

// As the program runs it, the base is found on the link's own thread: the
// window is up at once and says the base is being looked for.
TEST_F(FrmAssignTest, AMessageWhileOpeningFindsTheWindowAlreadyCentred)
{
    // A damaged settings file is found at the first reading of a setting,
    // which the window's opening does: its message must not leave the
    // window waiting in a corner.
    struct WatchingPresenter final : DialogUtils::ScriptedPresenter
    {
        int runAlert(const DialogUtils::AlertRequest &request) override
        {
            if (const frmAssign *w = frmAssign::existing()) {
                visible = w->isVisible();
                place = w->geometry().topLeft();
            }
            return ScriptedPresenter::runAlert(request);
        }
        bool visible = false;
        QPoint place;
    } presenter;
    presenter.expectMessage();
    Preferences::setStoreFile(writeFile(QStringLiteral("damaged/settings.json"), QByteArray("[{\"key\": \"Cour")));

    frmAssign *w = Wiring::assignWindow();
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_TRUE(presenter.messages().constFirst().startsWith(QStringLiteral("Tallix could not read its settings")));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint centred(int(screen.width() / 2.0 - w->width() / 2.0), int(screen.height() / 2.0 - w->height() / 2.0));
    EXPECT_TRUE(presenter.visible);
    EXPECT_EQ(presenter.place, centred);
    EXPECT_EQ(w->geometry().topLeft(), centred);
}

TEST_F(FrmAssignTest, OpensAtOnceAndSaysTheBaseIsBeingLookedFor)
{
    for (const bool plugged : {true, false}) {
        SCOPED_TRACE(plugged ? "base found" : "no base");
        ZizozevExtensions::resetLink();
        delete frmAssign::existing();
        if (!plugged) {
            m_sim->unplug();
            m_presenter->expectMessage();
        }
        BaseStation::Link::inUse().startThread();
        m_sim->clearReceived();
        frmAssign *w = Wiring::assignWindow();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(part<QLabel>(w, "textInstruction")->text(), frmAssign::lookingText());
        EXPECT_TRUE(m_presenter->shown().isEmpty());

        ASSERT_TRUE(BaseStation::Link::inUse().waitIdle());
        waitFor(
            [&] {
                return part<QLabel>(w, "textInstruction")->text() != frmAssign::lookingText()
                       || !m_presenter->shown().isEmpty();
            },
            10000);
        ASSERT_TRUE(BaseStation::Link::inUse().waitIdle());
        if (plugged) {
            EXPECT_EQ(part<QLabel>(w, "textInstruction")->text(), frmAssign::instructionText());
            EXPECT_EQ(displayWrites().mid(0, 2), prompt());
            EXPECT_TRUE(m_sim->acceptingVotes());
            EXPECT_EQ(m_quits, 0);
        } else {
            ASSERT_EQ(m_presenter->shown().size(), 1);
            EXPECT_EQ(m_presenter->shown().constFirst().alert.message, frmAssign::noBaseMessage());
            EXPECT_EQ(m_quits, 1);
        }
    }
}

TEST_F(FrmAssignTest, APressShowsItsIdAndLetterUntilTheClearTimer)
{
    frmAssign *w = Wiring::assignWindow();
    const QString id = ZizozevChecksum::normalisedRemoteID(kRemote);

    m_sim->press(kRemote, 2);
    pump();
    EXPECT_EQ(part<QLineEdit>(w, "txtRemote")->text(), id);
    EXPECT_EQ(part<QLineEdit>(w, "txtButton")->text(), QStringLiteral("B"));
    EXPECT_FALSE(part<QLabel>(w, "textInstruction")->isVisibleTo(w));
    EXPECT_TRUE(part<QTimer>(w, "tmr10")->isActive());
    EXPECT_EQ(line(1), id);
    EXPECT_EQ(line(2), QStringLiteral("B"));

    // A second press within the 10 s leaves the window and the display alone.
    m_sim->clearReceived();
    m_sim->press(kOtherRemote, 4);
    pump();
    EXPECT_EQ(part<QLineEdit>(w, "txtRemote")->text(), id);
    EXPECT_EQ(part<QLineEdit>(w, "txtButton")->text(), QStringLiteral("B"));
    EXPECT_TRUE(displayWrites().isEmpty());

    // The timer's period ends: back to the prompt, the timer off.
    m_sim->clearReceived();
    w->tmr10_Action();
    EXPECT_EQ(displayWrites(), prompt());
    EXPECT_TRUE(part<QLineEdit>(w, "txtRemote")->text().isEmpty());
    EXPECT_TRUE(part<QLineEdit>(w, "txtButton")->text().isEmpty());
    EXPECT_TRUE(part<QLabel>(w, "textInstruction")->isVisibleTo(w));
    EXPECT_FALSE(part<QTimer>(w, "tmr10")->isActive());

    // And the next press shows again.
    m_sim->press(kOtherRemote, 5);
    pump();
    EXPECT_EQ(part<QLineEdit>(w, "txtRemote")->text(), ZizozevChecksum::normalisedRemoteID(kOtherRemote));
    EXPECT_EQ(part<QLineEdit>(w, "txtButton")->text(), QStringLiteral("E"));
}

// The bar's settings window resets the base as it closes, whichever button
// closes it; the base is set up anew, which ends its acceptance of votes.
// The window still shows every press afterwards: the idle bar makes the base
// take them again.
TEST_F(FrmAssignTest, PressesStillShowAfterAVisitToTheBarsSettings)
{
    frmAssign *w = Wiring::assignWindow();
    frmCommand *bar = frmCommand::existing();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(m_sim->acceptingVotes());
    const struct
    {
        const char *name;
        frmPrefs::ButtonAction action;
    } visits[] = {{"Cancel", frmPrefs::Cancel},
                  {"Set For This Session", frmPrefs::SetForSession},
                  {"Set For Course", frmPrefs::SetForCourse}};
    qint32 remote = kRemote;
    for (const auto &visit : visits) {
        SCOPED_TRACE(visit.name);
        bar->cmdPrefs_Action();
        frmPrefs *prefs = shownWindow<frmPrefs>();
        ASSERT_NE(prefs, nullptr);
        prefs->HandleButtonAction(visit.action);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pump();
        EXPECT_TRUE(m_sim->acceptingVotes());

        w->tmr10_Action(); // the last press's time is over
        ++remote;
        m_sim->press(remote, 3);
        pump();
        pump();
        EXPECT_EQ(part<QLineEdit>(w, "txtRemote")->text(), ZizozevChecksum::normalisedRemoteID(remote));
        EXPECT_EQ(part<QLineEdit>(w, "txtButton")->text(), QStringLiteral("C"));
    }
}

// The base unplugged and plugged back in while the window waits for
// presses, before any session: "Retry" finds it set up anew, which ended its
// acceptance and blanked its display, and the idle bar makes it take the
// presses again and the prompt is back on the display, loss after loss. An
// ID on show at the loss leaves the display to its timer.
TEST_F(FrmAssignTest, PressesStillShowOnceALostBaseIsBack)
{
    frmAssign *w = Wiring::assignWindow();
    ASSERT_TRUE(m_sim->acceptingVotes());
    AlertScript alerts;
    alerts.onAlert = [this](int) { m_sim->replug(); };
    qint32 remote = kRemote;
    for (int loss = 1; loss <= 3; ++loss) {
        SCOPED_TRACE(loss);
        const bool idOnShow = loss == 2;
        if (!idOnShow)
            w->tmr10_Action(); // the last press's time is over
        m_sim->unplug();
        alerts.queueAnswer(1); // "Retry"
        pump();
        ASSERT_EQ(alerts.shown().size(), loss);
        EXPECT_TRUE(alerts.shown().constLast().alert.message.startsWith(QStringLiteral("Lost connection to base!")));
        EXPECT_TRUE(m_sim->acceptingVotes());
        EXPECT_EQ(line(1), idOnShow ? QString() : QStringLiteral("Vote w/ Zizozev"));
        EXPECT_EQ(line(2), idOnShow ? QString() : QStringLiteral("to show ID"));

        if (idOnShow) {
            w->tmr10_Action();
            EXPECT_EQ(line(1), QStringLiteral("Vote w/ Zizozev"));
        }
        ++remote;
        m_sim->press(remote, 4);
        pump();
        EXPECT_EQ(part<QLineEdit>(w, "txtRemote")->text(), ZizozevChecksum::normalisedRemoteID(remote));
        EXPECT_EQ(part<QLineEdit>(w, "txtButton")->text(), QStringLiteral("D"));
    }
}

TEST_F(FrmAssignTest, DisplayOnBaseUntickedAndOtherAnswers)
{
    frmAssign *w = Wiring::assignWindow();
    part<QCheckBox>(w, "chkDisplayOnBase")->setChecked(false);
    m_sim->press(kRemote, 6); // "L": no letter to show
    pump();
    EXPECT_EQ(part<QLineEdit>(w, "txtRemote")->text(), ZizozevChecksum::normalisedRemoteID(kRemote));
    EXPECT_TRUE(part<QLineEdit>(w, "txtButton")->text().isEmpty());
    EXPECT_EQ(line(1), QString());
    EXPECT_EQ(line(2), QString());

    // Clear brings the prompt back at once; the next press shows at once.
    m_sim->clearReceived();
    part<QPushButton>(w, "btnClear")->click();
    EXPECT_EQ(displayWrites(), prompt());
    EXPECT_TRUE(part<QLabel>(w, "textInstruction")->isVisibleTo(w));
    EXPECT_FALSE(part<QTimer>(w, "tmr10")->isActive());
    m_sim->press(kOtherRemote, 1);
    pump();
    EXPECT_EQ(part<QLineEdit>(w, "txtButton")->text(), QStringLiteral("A"));
    EXPECT_EQ(line(1), QString());

    // The timer itself brings the prompt back (its period shortened so the
    // test need not wait ten seconds).
    part<QTimer>(w, "tmr10")->setInterval(5);
    part<QTimer>(w, "tmr10")->start();
    waitFor([&] { return !part<QTimer>(w, "tmr10")->isActive(); }, 2000);
    EXPECT_FALSE(part<QTimer>(w, "tmr10")->isActive());
    EXPECT_EQ(line(1), QStringLiteral("Vote w/ Zizozev"));
    EXPECT_EQ(line(2), QStringLiteral("to show ID"));
    EXPECT_TRUE(part<QLineEdit>(w, "txtRemote")->text().isEmpty());
    EXPECT_TRUE(part<QLabel>(w, "textInstruction")->isVisibleTo(w));
}

TEST_F(FrmAssignTest, TheInstructorsRemoteNeverShows)
{
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), ZizozevChecksum::normalisedRemoteID(kRemote));
    frmAssign *w = Wiring::assignWindow();
    m_sim->press(kRemote, 3);
    pump();
    EXPECT_TRUE(part<QLineEdit>(w, "txtRemote")->text().isEmpty());
    EXPECT_FALSE(part<QTimer>(w, "tmr10")->isActive());
}

TEST_F(FrmAssignTest, WithoutABaseThePlainMessageThenQuit)
{
    m_sim->unplug();
    m_presenter->expectMessage();
    frmAssign *w = Wiring::assignWindow();
    ASSERT_EQ(m_presenter->shown().size(), 1);
    EXPECT_EQ(m_presenter->shown().constFirst().kind, DialogUtils::ScriptedPresenter::Shown::Plain);
    EXPECT_EQ(m_presenter->shown().constFirst().alert.message,
              QStringLiteral("In order to use the Remote ID look up tool, your Tallix base (receiver) must be "
                             "connected to your computer"));
    EXPECT_EQ(m_quits, 1);
    EXPECT_TRUE(m_app->quitRequested());
    // The rest of the opening still ran.
    EXPECT_TRUE(AppState::state().AssigningRemote);
    EXPECT_FALSE(part<QTimer>(w, "tmr10")->isActive());
    EXPECT_FALSE(m_sim->acceptingVotes());
}

TEST_F(FrmAssignTest, WithoutABaseTheMessageSaysWhyWhenTheDeviceLayerKnows)
{
    struct Explaining final : BaseStation::DeviceManager
    {
        QString whyNone() override { return QStringLiteral("Tallix may not open the base station (Permission denied)."); }
    } devices;
    const Seam<BaseStation::DeviceManager>::Scoped installed(&devices);
    ZizozevExtensions::resetLink();
    m_presenter->expectMessage();
    Wiring::assignWindow();
    ASSERT_EQ(m_presenter->shown().size(), 1);
    EXPECT_EQ(m_presenter->shown().constFirst().alert.message,
              frmAssign::noBaseMessage() + QStringLiteral("\n\nTallix may not open the base station (Permission denied)."));
    EXPECT_EQ(m_quits, 1);
}

TEST_F(FrmAssignTest, EveryRoadOutQuitsOnce)
{
    frmAssign *w = Wiring::assignWindow();
    part<QPushButton>(w, "btnExit")->click();
    EXPECT_EQ(m_quits, 1);
    w->close();
    EXPECT_EQ(m_quits, 1);
    EXPECT_TRUE(m_app->quitRequested());
}

TEST_F(FrmAssignTest, StartSessionOpensTheWelcomeWindow)
{
    frmAssign *w = Wiring::assignWindow();
    part<QPushButton>(w, "btnStartSession")->click();
    QWidget *welcome = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("frmWelcome"))
            welcome = top;
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_EQ(m_quits, 0);
}

// The composition root hands the window the course's roster.
TEST_F(FrmAssignTest, TheStudentMenuListsTheCoursesRoster)
{
    writeFile(QStringLiteral("Roster.txt"), QByteArray("Smith,Anne,S1\nAdams,Carl,S3\nLee,Dan,S4\n"));
    EXPECT_EQ(Wiring::assignWindow()->studentMenuEntries(),
              (QStringList{QStringLiteral("S3 (Adams, Carl)"), QStringLiteral("S4 (Lee, Dan)"),
                           QStringLiteral("S1 (Smith, Anne)")}));
}

TEST(FrmAssignStudentMenuTest, LabelsSortByNameThenId)
{
    using S = frmAssign::Student;
    const struct
    {
        const char *what;
        QList<S> students;
        QStringList labels;
    } rows[] = {
        {"empty roster", {}, {}},
        {"by name, not by ID or roster order",
         {{QStringLiteral("s3"), QStringLiteral("Zoe"), QStringLiteral("Adams")},
          {QStringLiteral("s1"), QStringLiteral("ann"), QStringLiteral("Berg")},
          {QStringLiteral("s2"), QStringLiteral("Ann"), QStringLiteral("Adams")}},
         {QStringLiteral("s2 (Ann, Adams)"), QStringLiteral("s1 (ann, Berg)"), QStringLiteral("s3 (Zoe, Adams)")}},
        {"same name: by ID",
         {{QStringLiteral("b7"), QStringLiteral("Kim"), QStringLiteral("Lee")},
          {QStringLiteral("a9"), QStringLiteral("Kim"), QStringLiteral("Lee")}},
         {QStringLiteral("a9 (Kim, Lee)"), QStringLiteral("b7 (Kim, Lee)")}},
        // No names at all: the bare ID, sorted as "," + ID ahead of names.
        {"no names",
         {{QStringLiteral("s5"), QStringLiteral("Bo"), QString()}, {QStringLiteral("s4"), QString(), QString()}},
         {QStringLiteral("s4"), QStringLiteral("s5 (Bo,)")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(frmAssign::studentMenuLabels(row.students), row.labels);
    }
}
