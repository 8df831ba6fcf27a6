// The results windows on the program's own roads, through its wiring and a
// simulated base: students' presses during a question reach the grid, and a
// stopped question's chart is stored with its poll, one picture per poll.
#include "resultstest.h"
#include "waitfor.h"
#include "widgetpart.h"
#include "windowstack.h"

#include "basestation/baseclock.h"
#include "basestation/baselink.h"
#include "voting/gridvotes.h"
#include "voting/resultschart.h"
#include "basestation/sim/simulatedbase.h"
#include "basestation/transport.h"
#include "basestation/zizozevextensions.h"
#include "commandbar/frmcommand.h"
#include "results/frmgrid.h"
#include "results/eventcanvas.h"
#include "results/chartingpicture.h"
#include "results/frmhistogram.h"
#include "session/appstate.h"
#include "session/modgeneralfunctions.h"
#include "settings/frmprefs.h"
#include "shell/frmwarnbasecode.h"
#include "shell/main/wiring.h"
#include "support/gui/resources.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"
#include "uikit/clickcanvas.h"
#include "uikit/fadetimer.h"
#include "uikit/fadewindow.h"
#include "voting/votedispatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <type_traits>

namespace {

// The grid built ahead and not yet opened.
frmGrid *hiddenGrid()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *grid = qobject_cast<frmGrid *>(top); grid && !grid->isVisible() && grid != frmGrid::existing())
            return grid;
    }
    return nullptr;
}

class ResultsRoadTest : public ResultsTest
{
protected:
    void SetUp() override
    {
        ResultsTest::SetUp();
        m_sim.install();
        m_link = std::make_unique<BaseStation::Link>();
        Wiring::install();
        setSetting(QStringLiteral("ShowGrid"), QStringLiteral("True"));
        setSetting(QStringLiteral("ShowGridVotes"), true);
        m_base = ZizozevExtensions::ZizozevBase(true);
    }
    void TearDown() override
    {
        m_base.reset();
        delete frmCommand::existing();
        dropWindows();
        Wiring::uninstall();
        m_link.reset();
        ResultsTest::TearDown();
    }

    // A question as the command bar runs it: the chart and the grid pointed
    // at the new poll, the poll started, the base accepting; the presses
    // read out; then stopped.
    std::shared_ptr<PollData> question(const QString &title, const QList<QPair<qint32, int>> &presses)
    {
        auto poll = session()->newPoll(title, QString());
        frmCommand *bar = Wiring::commandBar();
        emit bar->chartPollChosen(session()->pollIndex());
        emit bar->gridClearRequested();
        poll->start();
        EXPECT_TRUE(ZizozevExtensions::startedAcceptingVotes(m_base));
        for (const auto &[remote, answer] : presses)
            m_sim.press(remote, answer);
        for (int k = 0; k < 3; ++k) {
            ZizozevExtensions::RequestVotes(m_base, 5);
            ZizozevExtensions::ReadVotes(m_base);
        }
        EXPECT_TRUE(ZizozevExtensions::stoppedAcceptingVotes(m_base));
        return poll;
    }

    // Runs the event loop until a timer of one heartbeat period started now
    // has fired: the grid's deferred opening, started before, has run.
    static void passAHeartbeat()
    {
        bool passed = false;
        QTimer::singleShot(FadeWindow::uiTimer()->period(), [&passed] { passed = true; });
        ASSERT_TRUE(waitFor([&] { return passed; }));
    }

    BaseStation::VirtualClock m_clock;
    BaseSim::SimulatedBase m_sim;
    std::unique_ptr<BaseStation::Link> m_link;
    TdxPtr m_base;
};

TEST_F(ResultsRoadTest, PressesDuringAQuestionFillTheGrid)
{
    ASSERT_TRUE(m_base);
    question(QStringLiteral("Q1"), {{0x12ABCD, 1}, {0x3F0011, 3}, {0x12ABCD, 2}});
    frmGrid *grid = frmGrid::existing();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->ids().mid(1), (QStringList{ZizozevChecksum::normalisedRemoteID(0x12ABCD),
                                             ZizozevChecksum::normalisedRemoteID(0x3F0011)}));
    EXPECT_EQ(grid->votes().mid(1), (QStringList{"B", "C"}));
    EXPECT_EQ(grid->counts().mid(1), (QList<qint32>{2, 1}));

    // The next question's clearing keeps the cells and drops their votes.
    question(QStringLiteral("Q2"), {});
    EXPECT_EQ(grid->voteCount(), 2);
    EXPECT_EQ(grid->votes().mid(1), (QStringList{"", ""}));
}

// Before the first question the idle bar has the results windows built,
// hidden, in steps of their own; the question's start only opens them.
TEST_F(ResultsRoadTest, TheFirstQuestionOpensResultsWindowsBuiltBeforeIt)
{
    const auto hidden = [](auto *none) {
        using W = std::remove_pointer_t<decltype(none)>;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *w = qobject_cast<W *>(top); w && !w->isVisible())
                return w;
        }
        return static_cast<W *>(nullptr);
    };
    frmCommand *bar = Wiring::commandBar();
    bar->pumpOnce();
    ASSERT_TRUE(waitFor([&] { return hidden(static_cast<frmHistogram *>(nullptr)) && hidden(static_cast<frmGrid *>(nullptr)); }));
    QPointer<frmHistogram> chart = hidden(static_cast<frmHistogram *>(nullptr));
    QPointer<frmGrid> grid = hidden(static_cast<frmGrid *>(nullptr));
    EXPECT_EQ(frmHistogram::existing(), nullptr);
    EXPECT_EQ(frmGrid::existing(), nullptr);

    // Once per bar: later idle steps build nothing more.
    bar->pumpOnce();
    QApplication::processEvents();
    int charts = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        charts += qobject_cast<frmHistogram *>(top) != nullptr;
    EXPECT_EQ(charts, 1);

    question(QStringLiteral("Q1"), {{0x000101, 1}});
    EXPECT_EQ(frmHistogram::existing(), chart.data());
    EXPECT_EQ(frmGrid::existing(), grid.data());
    ASSERT_TRUE(chart && grid);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->ids().mid(1), QStringList{ZizozevChecksum::normalisedRemoteID(0x000101)});
}

// The first question opens the chart at its start and the grid one
// heartbeat period later, so the two windows' first showing and drawing do
// not fall into one step of the window thread.
TEST_F(ResultsRoadTest, TheFirstQuestionOpensTheGridAHeartbeatAfterTheChart)
{
    frmCommand *bar = Wiring::commandBar();
    bar->pumpOnce();
    ASSERT_TRUE(waitFor([] { return hiddenGrid() != nullptr; }));
    const QPointer<frmGrid> prepared = hiddenGrid();

    session()->newPoll(QStringLiteral("Q1"), QString());
    emit bar->chartPollChosen(session()->pollIndex());
    emit bar->gridClearRequested();
    ASSERT_TRUE(frmHistogram::existing());
    EXPECT_TRUE(frmHistogram::existing()->isVisible());
    EXPECT_EQ(frmGrid::existing(), nullptr);
    EXPECT_FALSE(prepared && prepared->isVisible());

    ASSERT_TRUE(waitFor([] { return frmGrid::existing() && frmGrid::existing()->isVisible(); }));
    EXPECT_EQ(frmGrid::existing(), prepared.data());

    // The next question finds both open: the grid is cleared at once.
    frmGrid::existing()->recordVote(QStringLiteral("A"), QStringLiteral("S1"));
    session()->newPoll(QStringLiteral("Q2"), QString());
    emit bar->chartPollChosen(session()->pollIndex());
    emit bar->gridClearRequested();
    EXPECT_EQ(frmGrid::existing()->votes().mid(1), QStringList{QString()});
}

// Within that period a vote opens the grid at once and keeps it; the bar's
// closing of the results keeps it closed.
TEST_F(ResultsRoadTest, AVoteOrTheBarsCloseWithinThatPeriodHoldsAfterIt)
{
    for (const bool vote : {true, false}) {
        SCOPED_TRACE(vote ? "vote" : "close");
        frmCommand *bar = Wiring::commandBar();
        session()->newPoll(QStringLiteral("Q"), QString());
        emit bar->chartPollChosen(session()->pollIndex());
        emit bar->gridClearRequested();
        ASSERT_EQ(frmGrid::existing(), nullptr);
        if (vote)
            Seam<GridVotes>::get().recordVote(QStringLiteral("B"), QStringLiteral("S1"));
        else
            emit bar->resultsCloseRequested();

        // A timer of the same period started after the grid's fires after it.
        bool passed = false;
        QTimer::singleShot(FadeWindow::uiTimer()->period(), bar, [&passed] { passed = true; });
        ASSERT_TRUE(waitFor([&] { return passed; }));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (vote) {
            ASSERT_TRUE(frmGrid::existing());
            EXPECT_EQ(frmGrid::existing()->votes().mid(1), QStringList{QStringLiteral("B")});
        } else {
            EXPECT_EQ(frmGrid::existing(), nullptr);
            EXPECT_EQ(frmHistogram::existing(), nullptr);
        }
        emit bar->resultsCloseRequested();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// However the grid is first opened (by the first question's clearing, a
// heartbeat after the chart, or by a vote that comes first), it shows exactly
// while "ShowGrid" asks for it, and is never shown for a moment against it.
TEST_F(ResultsRoadTest, TheFirstQuestionsGridFollowsShowGridFromItsFirstOpening)
{
    struct GridShows : QObject
    {
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<frmGrid *>(watched))
                ++count;
            return false;
        }
        int count = 0;
    } shows;
    QApplication::instance()->installEventFilter(&shows);

    const struct
    {
        const char *showGrid; // nullptr: no such setting (read as False)
        bool byVote;
        bool shown;
    } rows[] = {
        {nullptr, false, false}, {"False", false, false}, {"True", false, true},
        {nullptr, true, false},  {"false", true, false},  {"True", true, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << (row.showGrid ? row.showGrid : "no setting") << (row.byVote ? ", a vote first" : ""));
        TestEnv::resetSettings();
        if (row.showGrid)
            setSetting(QStringLiteral("ShowGrid"), QString::fromLatin1(row.showGrid));
        frmCommand *bar = Wiring::commandBar();
        bar->pumpOnce(); // builds the results windows ahead, hidden
        ASSERT_TRUE(waitFor([] { return hiddenGrid() != nullptr; }));
        shows.count = 0;

        session()->newPoll(QStringLiteral("Q1"), QString());
        emit bar->chartPollChosen(session()->pollIndex());
        emit bar->gridClearRequested();
        if (row.byVote)
            Seam<GridVotes>::get().recordVote(QStringLiteral("B"), QStringLiteral("S1"));
        passAHeartbeat();
        frmGrid *grid = frmGrid::existing();
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->isVisible(), row.shown);
        EXPECT_EQ(shows.count, row.shown ? 1 : 0);
        EXPECT_EQ(grid->voteCount(), row.byVote ? 1 : 0);

        // Switched on later, the next clearing shows it.
        setSetting(QStringLiteral("ShowGrid"), QStringLiteral("True"));
        grid->clearVotes();
        EXPECT_TRUE(grid->isVisible());

        delete bar;
        dropWindows();
        Voting::SetCurrentSession(std::make_shared<Lecture>(QString()));
    }
    QApplication::instance()->removeEventFilter(&shows);
}

// The first question's frequency-code warning stays above the results
// windows that its question opens after it (the grid a heartbeat later), so
// its Close button can be pressed and the question starts.
TEST_F(ResultsRoadTest, TheFirstQuestionsWarningStaysAboveTheResultsWindows)
{
    setSetting(QStringLiteral("Frequency1"), QStringLiteral("B"));
    setSetting(QStringLiteral("Frequency2"), QStringLiteral("C"));
    AppState::state().ShowingGraph = true;
    WindowStack stack;
    frmCommand *bar = Wiring::commandBar();
    bar->pumpOnce();
    ASSERT_TRUE(waitFor([] { return hiddenGrid() != nullptr; }));

    bar->pressPlay(bar->visiblePage());
    QPointer<frmWarnBasecode> warning;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *w = qobject_cast<frmWarnBasecode *>(top); w && w->isVisible())
            warning = w;
    ASSERT_TRUE(warning);
    ASSERT_TRUE(waitFor([] { return frmGrid::existing() && frmGrid::existing()->isVisible(); }));
    QApplication::sendPostedEvents();
    ASSERT_TRUE(frmHistogram::existing() && frmHistogram::existing()->isVisible());
    EXPECT_TRUE(stack.above(warning, frmGrid::existing()));
    EXPECT_TRUE(stack.above(warning, frmHistogram::existing()));

    part<ClickCanvas>(warning, "clkClose")->push();
    EXPECT_TRUE(AppState::InQuestion());
    ASSERT_TRUE(waitFor([] { return !ZizozevExtensions::changingAcceptance(); }));
    bar->pressPlay(bar->visiblePage());
    ASSERT_TRUE(waitFor([] { return !AppState::InQuestion(); }));
    delete bar;
}

TEST_F(ResultsRoadTest, EveryStoppedPollKeepsItsOwnChartOnDisk)
{
    question(QStringLiteral("Colours"), {{0x000101, 1}, {0x000202, 1}, {0x000303, 2}});
    question(QStringLiteral("Shapes"), {{0x000101, 5}, {0x000202, 4}});
    question(QStringLiteral("Nobody"), {});
    const auto s = session();
    ASSERT_EQ(s->pollCount(), 3);
    // Drawn and written on the pictures' worker.
    ASSERT_TRUE(waitFor([&] { return s->hasChart(0) && s->hasChart(1) && s->hasChart(2); }));
    QList<QByteArray> files;
    QList<QImage> pictures;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(s->hasChart(i));
        QFile f(s->pollPicFile(QStringLiteral("C"), i));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        files << f.readAll();
        QImage picture;
        ASSERT_TRUE(picture.loadFromData(files.last(), "JPG"));
        EXPECT_EQ(picture.size(), QSize(400, 300));
        pictures << picture;
    }
    EXPECT_NE(files.at(0), files.at(1));
    EXPECT_NE(files.at(1), files.at(2));
    // The first shows A and B's bars, the second D and E's; the third only
    // the message, nothing of the second's chart.
    EXPECT_TRUE(hasColour(pictures.at(0), pictures.at(0).rect(), QColor(36, 152, 218), 12));
    EXPECT_TRUE(hasColour(pictures.at(1), pictures.at(1).rect(), QColor(231, 140, 22), 12));
    EXPECT_FALSE(hasColour(pictures.at(1), pictures.at(1).rect(), QColor(36, 152, 218), 12));
    EXPECT_FALSE(hasColour(pictures.at(2), pictures.at(2).rect(), QColor(231, 140, 22), 25));
    EXPECT_FALSE(hasColour(pictures.at(2), pictures.at(2).rect(), QColor(131, 77, 211), 25));
    // The chart window shows the poll that stopped last.
    EXPECT_EQ(frmHistogram::existing()->pollIndex(), 2);
}

TEST_F(ResultsRoadTest, TheBarsRequestsShowHideAndCloseTheWindows)
{
    question(QStringLiteral("Q1"), {{0x000101, 1}});
    question(QStringLiteral("Q2"), {{0x000101, 2}});
    frmCommand *bar = Wiring::commandBar();
    emit bar->chartPollChosen(0);
    frmHistogram *chart = frmHistogram::existing();
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->pollIndex(), 0);
    AppState::state().ShowingGraph = false;
    emit bar->chartUpdateRequested();
    EXPECT_FALSE(chart->isVisible());
    AppState::state().ShowingGraph = true;
    emit bar->chartUpdateRequested();
    EXPECT_TRUE(chart->isVisible());
    EXPECT_TRUE(part<ClickCanvas>(chart, "clkNext")->isVisible());

    emit bar->resultsCloseRequested();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmGrid::existing());
    EXPECT_FALSE(frmHistogram::existing());
    // Closing what is not open does nothing.
    emit bar->resultsCloseRequested();
    EXPECT_FALSE(frmHistogram::existing());
}

TEST_F(ResultsRoadTest, TheInstructorsAnswerButtonRefreshesTheChart)
{
    question(QStringLiteral("Q1"), {{0x000101, 1}});
    frmHistogram *chart = frmHistogram::existing();
    ASSERT_TRUE(chart);
    AppState::state().ShowingGraph = true;
    Seam<ResultsChart>::get().update();
    EXPECT_TRUE(chart->isVisible());
}

TEST_F(ResultsRoadTest, TheShownChartTakesTheChartTypeChosenInTheSettingsAsTheWindowCloses)
{
    question(QStringLiteral("Q1"), {{0x000101, 1}, {0x000102, 2}});
    AppState::state().ShowingGraph = true;
    frmHistogram *chart = frmHistogram::instance();
    chart->UpdateSelf();
    const auto drawnAs = [chart](int chartType) {
        return waitFor([=] { return chart->chartPicture() && chart->chartPicture()->chartType == chartType; });
    };
    ASSERT_TRUE(drawnAs(1)); // bars

    const struct
    {
        const char *what;
        const char *radio;
        bool redrawnWhileOpen; // as a vote arriving meanwhile redraws it
        int button;
        int drawnAfter; // 1 bars, 2 pie
    } rows[] = {
        {"pie, kept for the session", "optPref_18", false, frmPrefs::SetForSession, 2},
        {"colour bars again", "optPref_16", false, frmPrefs::SetForSession, 1},
        {"pie, drawn meanwhile, then cancelled", "optPref_18", true, frmPrefs::Cancel, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        emit Wiring::commandBar()->settingsRequested();
        frmPrefs *prefs = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<frmPrefs *>(w); p && p->isVisible())
                prefs = p;
        ASSERT_TRUE(prefs);
        prefs->selectPage(2);
        prefs->findChild<QAbstractButton *>(QLatin1String(row.radio))->click();
        if (row.redrawnWhileOpen) {
            chart->UpdateSelf();
            ASSERT_TRUE(drawnAs(2));
        }
        prefs->HandleButtonAction(row.button);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed window goes
        EXPECT_TRUE(drawnAs(row.drawnAfter));
    }
}

TEST_F(ResultsRoadTest, TheBarsAnonymousQuestionKeepsWhoVotedWhatOutOfTheGrid)
{
    // The command bar itself runs the question: it switches the votes off
    // while the anonymous question runs and back on when it stops.
    frmCommand *bar = Wiring::commandBar();
    const auto play = [bar] { bar->pressPlay(bar->visiblePage()); };
    bar->cmmFuncAction(QStringLiteral("Anonymous"));
    play();
    ASSERT_TRUE(AppState::InQuestion());
    m_sim.press(0x000101, 3);
    m_sim.press(0x000202, 4);
    m_sim.press(0x000202, 5);
    for (int k = 0; k < 6; ++k)
        bar->pumpOnce();
    play();
    ASSERT_FALSE(AppState::InQuestion());
    ASSERT_TRUE(Preferences::PrefsBool(QStringLiteral("ShowGridVotes"), false));

    frmGrid *grid = frmGrid::existing();
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->voteCount(), 2);
    EXPECT_EQ(grid->votes().mid(1), (QStringList{QString(), QString()}));
    QImage page(part<EventCanvas>(grid, "cvsVotes")->size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter g(&page);
        grid->cvsVotes_Paint(g);
    }
    // Receipts only: one vote, two votes.
    EXPECT_EQ(pixel(page, 3, 3), Resources::ThemeColour(QString(), QStringLiteral("Grid.1")));
    EXPECT_EQ(pixel(page, 3 + page.width() / grid->cols(), 3), Resources::ThemeColour(QString(), QStringLiteral("Grid.2")));
    delete bar;
}

// The grid's legend names the answers' colours; it shows exactly while the
// cells are coloured by answer, and never over receipt colours (A's and B's)
// after an anonymous question, until the next question's clearing.
TEST_F(ResultsRoadTest, TheGridsLegendShowsExactlyWhileItsCellsShowAnswers)
{
    const auto evenReceipt = Resources::ThemeColour(QString(), QStringLiteral("Grid.2"));
    const auto answerD = Resources::ThemeColour(QString(), QStringLiteral("Grid.4"));
    const auto answerE = Resources::ThemeColour(QString(), QStringLiteral("Grid.5"));
    const struct
    {
        bool showGridVotes;
        bool anonymous;
    } rows[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "ShowGridVotes " << row.showGridVotes << (row.anonymous ? ", anonymous" : ""));
        setSetting(QStringLiteral("ShowGridVotes"), row.showGridVotes);
        frmCommand *bar = Wiring::commandBar();
        const auto play = [bar] { bar->pressPlay(bar->visiblePage()); };
        const auto settled = [] { return !ZizozevExtensions::changingAcceptance(); };
        const auto question = [&](bool anonymous, int secondAnswer) {
            if (anonymous)
                bar->cmmFuncAction(QStringLiteral("Anonymous"));
            play();
            ASSERT_TRUE(waitFor(settled));
            ASSERT_TRUE(AppState::InQuestion());
            m_sim.press(0x000101, 3);
            m_sim.press(0x000101, secondAnswer);
            for (int k = 0; k < 6; ++k)
                bar->pumpOnce();
            play();
            ASSERT_TRUE(waitFor(settled));
            ASSERT_FALSE(AppState::InQuestion());
        };
        // What the grid shows after its question stopped: whether the legend
        // stands, and the colour of the one cell.
        const auto shown = [](bool &legend, QColor &cell) {
            frmGrid *grid = frmGrid::existing();
            ASSERT_TRUE(grid && grid->isVisible());
            grid->grab(); // a paint places the legend
            grid->grab();
            legend = part<ClickCanvas>(grid, "clkColors")->isVisibleTo(grid);
            QImage page(part<EventCanvas>(grid, "cvsVotes")->size(), QImage::Format_ARGB32_Premultiplied);
            QPainter g(&page);
            grid->cvsVotes_Paint(g);
            cell = pixel(page, 3, 3);
        };

        question(row.anonymous, 4);
        bool legend = false;
        QColor cell;
        shown(legend, cell);
        const bool receipts = row.anonymous || !row.showGridVotes;
        EXPECT_EQ(cell, receipts ? evenReceipt : answerD) << "two votes, the last D";
        EXPECT_EQ(legend, !receipts);

        // The next question, not anonymous, clears the receipts away.
        question(false, 5);
        shown(legend, cell);
        EXPECT_EQ(cell, row.showGridVotes ? answerE : evenReceipt);
        EXPECT_EQ(legend, row.showGridVotes);

        delete bar;
        dropWindows();
        Voting::SetCurrentSession(std::make_shared<Lecture>(QString()));
    }
}

} // namespace
