// The roll-call window: opening and closing, the frequency-code warning, the
// scrolling timer and its speeds, the look-for text, the close button, what
// a press shows, and the drawing of the lanes.
#include "registerfixture.h"
#include "widgetpart.h"

#include "voting/votedispatcher.h"
#include "roster/studentroster.h"
#include "session/appstate.h"
#include "session/remotetranslation.h"
#include "session/sessionfolder.h"
#include "support/gui/modgraphics.h"
#include "support/logfileutils.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"
#include "uikit/clickcanvas.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString kCouldNotStart = QStringLiteral(
    "Couldn't start registration\n\nThere was an error comunicating with the Tallix base.");
const QString kCouldNotStop = QStringLiteral(
    "Couldn't stop registration\n\nThere was an error comunicating with the Tallix base.");

} // namespace

TEST_F(RegisterTest, OpeningStartsRollCall)
{
    RecordingBar bar{m_recorders};
    connectBase();
    const qint32 logged = LogFileUtils::actionCount();
    frmRegister *w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(openWindow(), w); // one shared window

    EXPECT_TRUE(AppState::state().Registering);
    EXPECT_TRUE(w->isRunning());
    EXPECT_TRUE(w->fastScrolling());
    EXPECT_EQ(w->closeBoxKind(), 2);
    EXPECT_FALSE(w->hasSideBar());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(780, 620));
    EXPECT_EQ(part<QWidget>(w, "Canvas1")->geometry(), QRect(25, 15, 729, 590)); // centred
    // The lanes at 325, 87 of the design's window, whose backdrop is at 20, 10.
    EXPECT_EQ(part<QWidget>(w, "cvsReg")->geometry(), QRect(305, 77, 415, 456));
    EXPECT_TRUE(m_sim->acceptingVotes());
    EXPECT_EQ(bar.calls, (QStringList{s("pressed 1"), s("pump")}));
    EXPECT_TRUE(part<QTimer>(w, "Timer1")->isActive());
    EXPECT_EQ(part<QTimer>(w, "Timer1")->interval(), 35);
    EXPECT_TRUE(part<QRadioButton>(w, "optSpeed1")->isChecked());
    EXPECT_TRUE(part<QLabel>(w, "lblClear")->text().isEmpty());
    EXPECT_EQ(part<QLabel>(w, "txtLookFor")->text(), s("Look for your Last Name, First Initial & Student ID"));
    EXPECT_EQ(LogFileUtils::actionCount(), logged + 1);
    EXPECT_TRUE(LogFileUtils::RecentActions(s("\n")).endsWith(s("frmRegister.open")));
    EXPECT_TRUE(shownMessages().isEmpty());
}

TEST_F(RegisterTest, TheBackdropHoldsTheLanesAndItsControlsWithinItsEdges)
{
    connectBase();
    frmRegister *w = openWindow();
    auto *backdrop = part<QWidget>(w, "Canvas1");
    for (const char *name : {"cvsReg", "optSpeed0", "optSpeed1", "optSpeed2", "txtLookFor", "lblNoStudent"}) {
        SCOPED_TRACE(name);
        auto *child = part<QWidget>(w, name);
        // A child of the backdrop is clipped at its edges, as the design's
        // parent canvas clips its children, and moves with it.
        EXPECT_EQ(child->parentWidget(), backdrop);
        EXPECT_TRUE(backdrop->rect().contains(child->geometry()));
    }
}

TEST_F(RegisterTest, TheFrequencyWarningHoldsTheStartBack)
{
    RecordingBar bar{m_recorders};
    RecordingWarning warning{m_recorders};
    connectBase();
    Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QStringLiteral("B"));
    bool runningWhileShown = true;
    bool visibleWhileShown = false;
    QPoint placeWhileShown;
    warning.whileShown = [&] {
        frmRegister *w = frmRegister::existing();
        runningWhileShown = w->isRunning();
        // The warning stands above the window it is about, not alone.
        visibleWhileShown = w->isVisible();
        placeWhileShown = w->pos();
    };

    frmRegister *w = openWindow();
    EXPECT_EQ(warning.shown, 1);
    EXPECT_FALSE(runningWhileShown);
    EXPECT_TRUE(visibleWhileShown);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(placeWhileShown, screen.topLeft() + modGraphics::centredTopLeft(screen.size(), w->size()));
    // Closed other than by its Close button: roll call has not started, and
    // its timer moves nothing.
    EXPECT_FALSE(w->isRunning());
    EXPECT_TRUE(AppState::state().Registering);
    EXPECT_FALSE(m_sim->acceptingVotes());
    w->Timer1_Action();
    EXPECT_EQ(w->scrollTicks(), 0);
    EXPECT_EQ(warning.broughtToFront, 0);
    EXPECT_TRUE(bar.calls.isEmpty());

    // The warning's Close button goes on with the start.
    w->finishStartingRegistration();
    EXPECT_TRUE(w->isRunning());
    EXPECT_TRUE(m_sim->acceptingVotes());
    w->Timer1_Action();
    EXPECT_EQ(w->scrollTicks(), 1);
    EXPECT_EQ(warning.broughtToFront, 1);
}

TEST_F(RegisterTest, NoWarningDueOrNoWarningWindowStartsAtOnce)
{
    RecordingWarning warning{m_recorders};
    connectBase();
    frmRegister *w = openWindow(); // code "AA": no warning due
    EXPECT_EQ(warning.shown, 0);
    EXPECT_TRUE(w->isRunning());
    closeWindow();

    // The warning is due but nothing can show it.
    Voting::state().ShouldWarn = true;
    Preferences::PrefsSetValue(QStringLiteral("Frequency2"), QStringLiteral("C"));
    EXPECT_TRUE(frmRegister::instance()->isRunning());
}

TEST_F(RegisterTest, ABaseThatWillNotAcceptVotesIsReportedAndRollCallRunsAnyway)
{
    RecordingBar bar{m_recorders};
    connectBase();
    m_sim->faults().refusedSends = 1000;
    m_presenter->expectMessage();
    frmRegister *w = openWindow();
    EXPECT_EQ(shownMessages(), QStringList{kCouldNotStart});
    EXPECT_TRUE(w->isRunning());
    EXPECT_EQ(bar.calls, (QStringList{s("pressed 1"), s("pump")}));
}

TEST_F(RegisterTest, WithoutABaseRollCallStillRuns)
{
    m_sim->unplug();
    m_presenter->expectMessage();
    frmRegister *w = openWindow();
    EXPECT_EQ(shownMessages(), QStringList{kCouldNotStart});
    EXPECT_TRUE(w->isRunning());
    // Closing without a base skips the base and closes.
    closeWindow();
    EXPECT_EQ(frmRegister::existing(), nullptr);
    EXPECT_FALSE(AppState::state().Registering);
    EXPECT_EQ(shownMessages().size(), 1);
}

TEST_F(RegisterTest, ClosingStopsTheBaseAndSavesTheRegisteredRemotes)
{
    RecordingBar bar{m_recorders};
    connectBase();
    openWindow();
    bar.calls.clear();
    RemoteTranslation::updateRemote(ZizozevChecksum::normalisedRemoteID(0x123456), s("S1"));

    closeWindow();
    EXPECT_EQ(frmRegister::existing(), nullptr);
    EXPECT_FALSE(AppState::state().Registering);
    EXPECT_FALSE(m_sim->acceptingVotes());
    EXPECT_EQ(bar.calls, QStringList{s("pressed 0")});
    EXPECT_TRUE(shownMessages().isEmpty());
    RemoteTranslation::resetForTests();
    EXPECT_EQ(RemoteTranslation::studentForRemote(ZizozevChecksum::normalisedRemoteID(0x123456)), s("S1"));

    // The next roll call is a new window with blank lanes.
    frmRegister *again = openWindow();
    EXPECT_EQ(again->scrollTicks(), 0);
    EXPECT_EQ(again->rollCall().studentIndex, -1);
}

TEST_F(RegisterTest, ClosingWhileTheCourseFolderRefusesTheTableKeepsItAndSaysWhere)
{
    connectBase();
    openWindow();
    // The course's SessionData folder refuses writes, for root too: a file
    // stands in its place.
    ASSERT_TRUE(QDir().mkpath(SessionFolder::path()));
    ASSERT_TRUE(QDir(SessionFolder::path()).removeRecursively());
    {
        QFile blocker(SessionFolder::path());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    RemoteTranslation::updateRemote(ZizozevChecksum::normalisedRemoteID(0x123456), s("S1"));
    m_presenter->expectMessage();
    closeWindow();
    const QString kept = QDir(SessionFolder::fallbackPath()).filePath(s("RemoteTranslation.csv"));
    ASSERT_EQ(shownMessages().size(), 1);
    EXPECT_TRUE(shownMessages().first().startsWith(s("Roll call's bindings not saved in the course folder")))
        << shownMessages().first().toStdString();
    EXPECT_TRUE(shownMessages().first().contains(s("The remotes bound to students are kept in ")
                                                 + QDir::toNativeSeparators(kept)))
        << shownMessages().first().toStdString();
    // The program's close has nothing new to tell.
    EXPECT_FALSE(RemoteTranslation::saveRemotes());
    EXPECT_EQ(shownMessages().size(), 1);

    // The next class, the folder still refusing: the binding is there.
    RemoteTranslation::resetForTests();
    EXPECT_EQ(RemoteTranslation::studentForRemote(ZizozevChecksum::normalisedRemoteID(0x123456)), s("S1"));
    ASSERT_TRUE(QFile::remove(SessionFolder::path()));
}

TEST_F(RegisterTest, ABaseThatWillNotStopIsReportedAndTheWindowClosesAnyway)
{
    RecordingBar bar{m_recorders};
    connectBase();
    openWindow();
    bar.calls.clear();
    m_sim->faults().refusedSends = 1000;
    m_presenter->expectMessage();
    closeWindow();
    EXPECT_EQ(shownMessages(), QStringList{kCouldNotStop});
    EXPECT_EQ(frmRegister::existing(), nullptr);
    EXPECT_FALSE(AppState::state().Registering);
    EXPECT_EQ(bar.calls, QStringList{s("pressed 0")});
}

TEST_F(RegisterTest, TheCloseButtonClosesAndReleasesTheBarsButtons)
{
    RecordingBar bar{m_recorders};
    connectBase();
    frmRegister *w = openWindow();
    bar.calls.clear();
    part<ClickCanvas>(w, "clkClose")->push();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmRegister::existing(), nullptr);
    EXPECT_FALSE(AppState::state().Registering);
    EXPECT_EQ(bar.calls, QStringList{s("pressed 0")});
}

TEST_F(RegisterTest, TheCloseButtonAndTheKitsBoxBothClose)
{
    connectBase();
    frmRegister *w = openWindow();
    const QRect button = part<ClickCanvas>(w, "clkClose")->geometry();
    EXPECT_EQ(button, QRect(727, 603, 34, 12));
    EXPECT_TRUE(w->triggersCloseBox(727, 603));
    EXPECT_TRUE(w->triggersCloseBox(760, 614));
    EXPECT_FALSE(w->triggersCloseBox(761, 614));
    EXPECT_FALSE(w->triggersCloseBox(726, 603));
    // The kit's box at the bottom of the strip.
    EXPECT_TRUE(w->triggersCloseBox(780 - 15 + 4, 620 - 12));
    EXPECT_FALSE(w->triggersCloseBox(100, 100));
}

TEST_F(RegisterTest, SpeedButtonsSetTheTimersPeriod)
{
    connectBase();
    frmRegister *w = openWindow();
    const int periods[] = {55, 35, 15};
    for (int i : {2, 0, 1, 2}) {
        part<QRadioButton>(w, qPrintable(QStringLiteral("optSpeed%1").arg(i)))->click();
        EXPECT_EQ(part<QTimer>(w, "Timer1")->interval(), periods[i]);
        EXPECT_TRUE(part<QTimer>(w, "Timer1")->isActive());
    }
}

TEST_F(RegisterTest, TheTimerScrollsAndEmptiesTheClearLabelInDueTime)
{
    RecordingWarning warning{m_recorders};
    connectBase();
    frmRegister *w = openWindow();
    part<QLabel>(w, "lblClear")->setText(s("S1"));
    RollCall call = w->rollCall();
    call.clearTimeout = 1300;
    w->resumeRollCall(call);
    for (int i = 0; i < 5; ++i)
        w->Timer1_Action();
    EXPECT_EQ(w->scrollTicks(), 5);
    EXPECT_EQ(warning.broughtToFront, 1); // only the very first tick
    EXPECT_EQ(part<QLabel>(w, "lblClear")->text(), s("S1"));
    m_ticks->set(1301);
    w->Timer1_Action();
    EXPECT_TRUE(part<QLabel>(w, "lblClear")->text().isEmpty());

    // Slow: every second tick only.
    w->setFastScrolling(false);
    w->Timer1_Action();
    w->Timer1_Action();
    EXPECT_EQ(w->scrollTicks(), 7);
}

TEST_F(RegisterTest, LookForTextFollowsTheSetting)
{
    const struct
    {
        int setting; // -1: absent
        const char *text;
    } cases[] = {
        {-1, "Look for your Last Name, First Initial & Student ID"},
        {0, "Look for your Last Name, First Name"},
        {1, "Look for your Student ID"},
        {2, "Look for your Last Name, First Initial & Student ID"},
        {5, "Look for your Student ID"},
    };
    for (const auto &c : cases) {
        Preferences::PrefsDictionary().clear();
        if (c.setting >= 0)
            Preferences::PrefsSetValue(QStringLiteral("CLASSREGISTRATION"), c.setting);
        EXPECT_EQ(frmRegister::lookForText(), s(c.text)) << c.setting;
    }
}

TEST_F(RegisterTest, APressShowsWhatItChangedInTheClearLabel)
{
    roster("Smith,Anne,S1\nJones,Bob,S2\nAdams,Carl,S3\n");
    connectBase();
    frmRegister *w = openWindow();
    const QString r1 = ZizozevChecksum::normalisedRemoteID(0x111111);
    RemoteTranslation::updateRemote(r1, s("S1"));
    w->processVote(4, r1);
    EXPECT_EQ(part<QLabel>(w, "lblClear")->text(), s("S1"));
    m_ticks->advance(31);
    w->processVote(4, r1);
    EXPECT_EQ(part<QLabel>(w, "lblClear")->text(), s("S1 cleared!"));
    EXPECT_EQ(RemoteTranslation::studentForRemote(r1), QString());
    // Presses that change nothing leave the label alone.
    w->processVote(2, r1);
    EXPECT_EQ(part<QLabel>(w, "lblClear")->text(), s("S1 cleared!"));
    // A long text is fitted into the label.
    part<QLabel>(w, "lblClear")->setText(QString(60, QLatin1Char('W')));
    RemoteTranslation::updateRemote(r1, QString(60, QLatin1Char('W')));
    m_ticks->advance(400);
    w->processVote(4, r1);
    EXPECT_LT(part<QLabel>(w, "lblClear")->font().pixelSize(), 31);
    EXPECT_GE(part<QLabel>(w, "lblClear")->font().pixelSize(), 10);
}

TEST_F(RegisterTest, ARosterThatGivesNoStudentIsToldOverTheLanesUntilItDoes)
{
    // One line of 5 MB and no line end: no row a class has.
    roster(QByteArray(5 << 20, 'x'));
    connectBase();
    frmRegister *w = openWindow();
    auto *notice = part<QLabel>(w, "lblNoStudent");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), s("No students to call\n\nThe roster \"Roster.txt\" gives no student: line 1 was left "
                                "out as it is longer than 100,000 characters."));
    EXPECT_TRUE(part<QWidget>(w, "cvsReg")->geometry().contains(notice->geometry()));
    EXPECT_TRUE(shownMessages().isEmpty());

    // The lanes scroll blank past many advances; the export is not read again.
    for (int i = 0; i < 200; ++i) {
        w->Timer1_Action();
        paintLanes(w);
    }
    const QString leftOut = path(s("Roster.txt")) + s(": line 1 was left out");
    EXPECT_EQ(LogFileUtils::RecentActions(s("\n")).split(QLatin1Char('\n')).filter(leftOut).size(), 1);
    EXPECT_EQ(RollCall::rowField(w->rollCall().listOne.last(), 1), QString());

    // The roster put right while roll call runs: the notice goes and its
    // student enters the lanes.
    roster("Smith,Anne,S1\n");
    w->Timer1_Action();
    EXPECT_FALSE(notice->isVisible());
    // Within a roster cycle of blank rows: each paint at a whole row
    // advances the lanes.
    for (int i = 0; i < 50 && RollCall::rowField(w->rollCall().listOne.last(), 1).isEmpty(); ++i) {
        w->scrollTo(0);
        paintLanes(w);
    }
    EXPECT_EQ(RollCall::rowField(w->rollCall().listOne.last(), 1), s("S1"));
}

class LaneDrawingTest : public RegisterTest
{
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        roster("Smith,Anne,S1\nJones,Bob,S2\nAdams,Carl,S3\nLee,Dan,S4\n"
               "Wolfeschlegelsteinhausenbergerdorff,Hubert Blaine Wolfeschlegel,S9\n");
        connectBase();
        m_window = openWindow();
        QFont f(QStringLiteral("Trebuchet MS"));
        f.setPixelSize(23);
        QImage probe(1, 1, QImage::Format_RGB32);
        const QFontMetrics metrics(f, &probe);
        m_th = metrics.height();
        m_ascent = metrics.ascent();
    }
    // The centre of the box `right` pixels from the canvas's right edge in
    // row `k` (0 the bottom row of lane three) at scroll offset 1, away from
    // its letter.
    QPoint boxPoint(int right, int k) const
    {
        const int y = 456 + 1 - k * m_th;
        return {415 - right + 3, y - m_ascent + m_th / 2};
    }
    // Paints once at the given tick count; a count that is a whole row
    // advances the lanes first.
    QImage paintAt(qint32 iter)
    {
        m_window->scrollTo(iter);
        return paintLanes(m_window);
    }
    static bool green(QRgb c) { return qGreen(c) > 200 && qRed(c) < 80 && qBlue(c) < 80; }
    // The gray outline of a box on its left edge, half way down.
    bool outlined(const QImage &image, int right, int k) const
    {
        const QPoint inside = boxPoint(right, k);
        for (int x = inside.x() - 5; x <= inside.x() - 1; ++x)
            if (qGray(image.pixel(x, inside.y())) < 200 && !green(image.pixel(x, inside.y())))
                return true;
        return false;
    }

    frmRegister *m_window = nullptr;
    int m_th = 0;
    int m_ascent = 0;
};

TEST_F(LaneDrawingTest, BoxesShowHowFarEachStudentGot)
{
    // After 16 advances the roster order S3, S2, S4, S1 stands at rows 3, 4
    // (lane three) and 5, 6 (lane two), counted from the bottom row 0.
    RollCall call = m_window->rollCall();
    for (int i = 0; i < 15; ++i)
        call.moveDownOne();
    const QString r1 = ZizozevChecksum::normalisedRemoteID(0x111111);
    const QString r2 = ZizozevChecksum::normalisedRemoteID(0x222222);
    const QString r3 = ZizozevChecksum::normalisedRemoteID(0x333333);
    call.preregister.setValue(r1, s("S3"));       // first letter taken, now in lane three
    RemoteTranslation::updateRemote(r2, s("S2")); // bound
    call.preregister.setValue(r3, s("S1"));       // first letter taken, in lane two
    m_window->resumeRollCall(call);
    paintAt(0);                                           // the 16th advance
    ASSERT_EQ(RollCall::rowField(m_window->rollCall().listThree.at(4), 1), s("S3"));
    ASSERT_EQ(RollCall::rowField(m_window->rollCall().listTwo.at(2), 1), s("S1"));
    const QImage drawn = paintAt(1);

    // S3: a green first box and an open second box.
    EXPECT_TRUE(green(drawn.pixel(boxPoint(65, 3))));
    EXPECT_TRUE(outlined(drawn, 30, 3));
    EXPECT_FALSE(green(drawn.pixel(boxPoint(30, 3))));
    // S2, bound: no first box, a green second box.
    EXPECT_FALSE(outlined(drawn, 65, 4));
    EXPECT_TRUE(green(drawn.pixel(boxPoint(30, 4))));
    // Lane two: S4 still open, S1 green; neither has a second box.
    EXPECT_TRUE(outlined(drawn, 65, 5));
    EXPECT_FALSE(green(drawn.pixel(boxPoint(65, 5))));
    EXPECT_TRUE(green(drawn.pixel(boxPoint(65, 6))));
    EXPECT_FALSE(outlined(drawn, 30, 5));
    EXPECT_FALSE(outlined(drawn, 30, 6));
    // Lane one: no boxes.
    for (int k = 10; k < 16; ++k)
        EXPECT_FALSE(outlined(drawn, 65, k)) << k;
}

TEST_F(LaneDrawingTest, EveryBoxKeepsItsWholeBorderAndItsLetterReadsOnItsFill)
{
    // The rows of BoxesShowHowFarEachStudentGot: S3 half-way (lane three),
    // S2 bound, S4 open and S1 half-way (lane two).
    RollCall call = m_window->rollCall();
    for (int i = 0; i < 15; ++i)
        call.moveDownOne();
    call.preregister.setValue(ZizozevChecksum::normalisedRemoteID(0x111111), s("S3"));
    RemoteTranslation::updateRemote(ZizozevChecksum::normalisedRemoteID(0x222222), s("S2"));
    call.preregister.setValue(ZizozevChecksum::normalisedRemoteID(0x333333), s("S1"));
    m_window->resumeRollCall(call);
    paintAt(0);
    const QImage drawn = paintAt(1);

    // Contrast of two colours as the readability of text is judged: 4.5 is
    // the least for ordinary text.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](int v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const auto contrast = [&](const QColor &a, const QColor &b) {
        const double la = luminance(a);
        const double lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const QColor green(0, 255, 0);
    const QColor white(255, 255, 255);
    const struct
    {
        const char *what;
        int right;
        int row;
        QColor fill;
    } boxes[] = {
        {"S3's second letter, open", 30, 3, white},
        {"S2's check mark, bound", 30, 4, green},
        {"S4's first letter, open", 65, 5, white},
        {"S1's first letter, taken", 65, 6, green},
    };
    for (const auto &box : boxes) {
        SCOPED_TRACE(box.what);
        const int top = 456 + 1 - box.row * m_th - m_ascent;
        const int left = 415 - box.right;
        double best = 1.0;
        for (int y = top + 3; y < top + m_th - 3; ++y)
            for (int x = left + 3; x < left + 27; ++x)
                best = std::max(best, contrast(QColor(drawn.pixel(x, y)), box.fill));
        EXPECT_GE(best, 4.5);
    }

    // The second box ends at the canvas's right edge: its right border is
    // there, the border's gray and not a blend of it with the fill.
    const QColor edge(drawn.pixel(414, 456 + 1 - 4 * m_th - m_ascent + m_th / 2));
    EXPECT_LE(std::abs(edge.red() - 130) + std::abs(edge.green() - 131) + std::abs(edge.blue() - 130), 30)
        << edge.red() << ',' << edge.green() << ',' << edge.blue();
}

TEST_F(LaneDrawingTest, APaintAtAWholeRowAdvancesTheLanesOnce)
{
    const qint32 before = m_window->rollCall().studentIndex;
    paintAt(m_th);
    EXPECT_EQ(m_window->rollCall().studentIndex, before + 1);
    paintAt(m_th + 1);
    paintAt(2 * m_th - 1);
    EXPECT_EQ(m_window->rollCall().studentIndex, before + 1);
    paintAt(2 * m_th);
    EXPECT_EQ(m_window->rollCall().studentIndex, before + 2);
}

TEST_F(LaneDrawingTest, TextsEndBeforeTheBoxesAndTooLongOnesStartAtTheLeft)
{
    Preferences::PrefsSetValue(QStringLiteral("CLASSREGISTRATION"), 1); // the ID alone
    RollCall call = m_window->rollCall();
    for (int i = 0; i < 4; ++i)
        call.moveDownOne();
    m_window->resumeRollCall(call);
    const QImage image = paintAt(1);
    const auto inkIn = [](const QImage &picture, int left, int right, int top, int bottom) {
        int n = 0;
        for (int y = std::max(0, top); y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (qGray(picture.pixel(x, y)) < 200)
                    ++n;
        return n;
    };
    // The first student, S3, is at row 15: its short ID ends at x = 345.
    const int rowTop = 456 + 1 - 15 * m_th - m_ascent;
    ASSERT_GE(rowTop, 0);
    EXPECT_GT(inkIn(image, 290, 345, rowTop, rowTop + m_th), 0);
    EXPECT_EQ(inkIn(image, 345, 415, rowTop, rowTop + m_th), 0);
    EXPECT_EQ(inkIn(image, 0, 200, rowTop, rowTop + m_th), 0);

    // A name far wider than the room starts at the left edge.
    Preferences::PrefsSetValue(QStringLiteral("CLASSREGISTRATION"), 0);
    call = m_window->rollCall();
    call.listOne[5] = s("S9") + QChar(0) + StudentRoster::studentName(s("S9"));
    m_window->resumeRollCall(call);
    const QImage wide = paintAt(1);
    const int wideTop = 456 + 1 - 14 * m_th - m_ascent; // listOne[5] is row 14
    EXPECT_GT(inkIn(wide, 0, 12, wideTop, wideTop + m_th), 0);
    EXPECT_EQ(inkIn(wide, 346, 415, wideTop, wideTop + m_th), 0);
}
