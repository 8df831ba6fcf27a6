// The response grid: recording votes per ID, the cells' colours, pages, the
// legend's place, the school edition's student IDs, the grid's visibility,
// anonymous polls and redraws.
#include "resultstest.h"
#include "widgetpart.h"

#include "results/eventcanvas.h"
#include "results/frmgrid.h"
#include "session/modgeneralfunctions.h"
#include "session/remotetranslation.h"
#include "support/appinfo.h"
#include "support/gui/resources.h"
#include "support/preferences.h"
#include "uikit/clickcanvas.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {

// Passes an empty first argument to Resources::ThemeColour, so the expected colours come from the
// running theme and not from fixed RGB values.
QColor themeColour(const char *name)
{
    return Resources::ThemeColour(QString(), QString::fromLatin1(name));
}

// Every test in this fixture starts from one shared grid window that is shown, with answer colours
// and the legend on.
class GridTest : public ResultsTest
{
protected:
    // Both settings are written before instance() is called, so the window is built visible and
    // with the legend in place. settle() then lets its first layout and paint run before any test
    // reads the geometry.
    void SetUp() override
    {
        ResultsTest::SetUp();
        setSetting(QStringLiteral("ShowGrid"), QStringLiteral("True"));
        setSetting(QStringLiteral("ShowGridVotes"), true);
        grid = frmGrid::instance();
        settle();
    }
    // Lets the window lay out and paint as it would between events.
    void settle() { QApplication::processEvents(); }
    // The canvas's page drawn into a picture of the canvas's size.
    QImage page()
    {
        // Paints straight through cvsVotes_Paint instead of grabbing the widget, so the result
        // does not depend on the window being exposed. The tests call this before reading rows()
        // or cols(), because the paint is what sets them.
        QImage image(part<EventCanvas>(grid, "cvsVotes")->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter g(&image);
        grid->cvsVotes_Paint(g);
        return image;
    }
    // The colour of cell k (from 0) of the page, sampled in its left margin.
    QColor cellColour(const QImage &image, int k)
    {
        // Cell sizes are fractional. On the default 487x162 canvas with 5 columns and 10 rows,
        // cell 7 is row 1, column 2, and it is sampled at (int(2*97.4)+3, int(1*16.2)+3) = (197,
        // 19). The 3-pixel step keeps the sample off the frame line that runs along the cell's
        // edge.
        const double cw = double(image.width()) / grid->cols();
        const double ch = double(image.height()) / grid->rows();
        const int row = k / grid->cols();
        const int col = k % grid->cols();
        return pixel(image, int(col * cw) + 3, int(row * ch) + 3);
    }
    // Records n votes for "A" under the IDs prefix+"1000", prefix+"1001", and so on. A second call
    // with the same prefix would hit existing cells and add none, which is why the paging tests
    // switch to the prefixes "x" and "y".
    void votes(int n, const QString &prefix = QStringLiteral("#"))
    {
        for (int k = 0; k < n; ++k)
            grid->recordVote(QStringLiteral("A"), prefix + QString::number(1000 + k));
    }

    frmGrid *grid = nullptr;
};

// A new grid is 537x250 with its frame's bottom-right corner on the available area's bottom-right.
// It holds no votes, so neither page button shows, and its 5 columns by 10 rows of cells are all
// drawn in the backdrop colour.
TEST_F(GridTest, ANewGridIsEmptyAtTheBottomRightOfTheScreen)
{
    EXPECT_EQ(grid->windowTitle(), QStringLiteral("Results Grid"));
    EXPECT_EQ(grid->size(), QSize(537, 250));
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(grid->frameGeometry().bottomRight(), a.bottomRight());
    EXPECT_EQ(grid->voteCount(), 0);
    EXPECT_FALSE(part<ClickCanvas>(grid, "clkPrevious")->isVisible());
    EXPECT_FALSE(part<ClickCanvas>(grid, "clkNext")->isVisible());
    const QImage image = page();
    EXPECT_EQ(grid->rows(), 10);
    EXPECT_EQ(grid->cols(), 5);
    EXPECT_EQ(cellColour(image, 0), themeColour("WindowBackdrop"));
    EXPECT_EQ(pixel(image, 0, 5), themeColour("ControlBorder")); // frame and lines
}

// The first two IDs differ only in letter case, so they share one cell. The cell keeps the
// spelling that came first, takes the later answer and counts 2. Numeric answers are stored as
// letters: 6 becomes "L" and 0 becomes "?". ids(), votes() and counts() are parallel lists of
// equal length, and each carries a leading entry that mid(1) skips.
TEST_F(GridTest, RecordsOneCellPerIdIgnoringLetterCase)
{
    grid->recordVote(1, QStringLiteral("#00ab12cd"));
    grid->recordVote(6, QStringLiteral("#00AB12CD"));
    grid->recordVote(0, QStringLiteral("#11111111"));
    EXPECT_EQ(grid->voteCount(), 2);
    EXPECT_EQ(grid->ids().mid(1), (QStringList{"#00ab12cd", "#11111111"}));
    EXPECT_EQ(grid->votes().mid(1), (QStringList{"L", "?"}));
    EXPECT_EQ(grid->counts().mid(1), (QList<qint32>{2, 1}));
    EXPECT_EQ(grid->votes().size(), grid->ids().size());
    EXPECT_EQ(grid->counts().size(), grid->ids().size());
}

// Answers A to E map to Grid.1 to Grid.5, "L" and "?" leave the cell in the backdrop colour, and a
// lower-case "b" colours like "B". Each new ID takes the next cell in order, so cell i holds
// answer i.
TEST_F(GridTest, CellsTakeTheColourOfTheLastAnswerOrOfTheReceipt)
{
    const QStringList answers{"A", "B", "C", "D", "E", "L", "?", "b"};
    const QList<QColor> expected{themeColour("Grid.1"),         themeColour("Grid.2"), themeColour("Grid.3"),
                                 themeColour("Grid.4"),         themeColour("Grid.5"), themeColour("WindowBackdrop"),
                                 themeColour("WindowBackdrop"), themeColour("Grid.2")};
    for (qsizetype i = 0; i < answers.size(); ++i) {
        grid->recordVote(answers.at(i), QStringLiteral("#%1").arg(i));
        EXPECT_EQ(grid->colorForVote(answers.at(i)), expected.at(i));
    }
    QImage image = page();
    for (int i = 0; i < answers.size(); ++i)
        EXPECT_EQ(cellColour(image, i), expected.at(i)) << i;

    // Receipts only: odd counts "Grid.1", even ones "Grid.2", whatever the answers.
    setSetting(QStringLiteral("ShowGridVotes"), false);
    // Voting again under "#0" raises its count to 2, so with answers hidden it turns Grid.2. "#1"
    // was voted once and stays Grid.1, though its answer was "B".
    grid->recordVote(QStringLiteral("C"), QStringLiteral("#0"));
    image = page();
    EXPECT_EQ(cellColour(image, 0), themeColour("Grid.2"));
    EXPECT_EQ(cellColour(image, 1), themeColour("Grid.1"));
}

// The ID text of the first cell falls inside this 96x15 strip at the top-left of the canvas.
TEST_F(GridTest, IdsAreDrawnInTheLabelColour)
{
    grid->recordVote(QStringLiteral("A"), QStringLiteral("#ABCDEF12"));
    const QImage image = page();
    EXPECT_TRUE(hasColour(image, QRect(1, 1, 96, 15), themeColour("LabelText"), 40));
}

// A page holds 50 cells. The fiftieth vote still fits; the 51st uses a new prefix, so it makes a
// new cell and brings up Next. Page 1 then shows only that cell, in Grid.1 for its "A". Fifty more
// "y" IDs overflow page 1, so Next returns. Two Previous presses end on page 0, so a press on page
// 0 does not go below it.
TEST_F(GridTest, PagesHold50CellsAndTheirButtonsFollowTheIds)
{
    votes(50);
    // This paint sets the page size that decides whether Next shows.
    page();
    EXPECT_FALSE(part<ClickCanvas>(grid, "clkNext")->isVisible());
    votes(1, QStringLiteral("x"));
    EXPECT_TRUE(part<ClickCanvas>(grid, "clkNext")->isVisible());
    part<ClickCanvas>(grid, "clkNext")->push();
    EXPECT_EQ(grid->page(), 1);
    EXPECT_TRUE(part<ClickCanvas>(grid, "clkPrevious")->isVisible());
    EXPECT_FALSE(part<ClickCanvas>(grid, "clkNext")->isVisible());
    const QImage image = page();
    EXPECT_EQ(cellColour(image, 0), themeColour("Grid.1")); // cell 51
    EXPECT_EQ(cellColour(image, 1), themeColour("WindowBackdrop"));
    votes(50, QStringLiteral("y"));
    EXPECT_TRUE(part<ClickCanvas>(grid, "clkNext")->isVisible());
    part<ClickCanvas>(grid, "clkPrevious")->push();
    part<ClickCanvas>(grid, "clkPrevious")->push();
    EXPECT_EQ(grid->page(), 0);
}

// Without answer colours the legend button hides and the canvas moves up 20 pixels to y=40,
// growing to 182 high. That is 182/16 = 11 rows, and with 487/97 = 5 columns a page holds 55
// cells. Turning the setting back on restores y=60 and a height of 162, which is 10 rows.
TEST_F(GridTest, WithoutTheVotesShownTheLegendGivesWayAndAPageHolds55Cells)
{
    setSetting(QStringLiteral("ShowGridVotes"), false);
    grid->refreshUI();
    settle();
    EXPECT_EQ(part<EventCanvas>(grid, "cvsVotes")->geometry(), QRect(20, 40, 487, 182));
    EXPECT_FALSE(part<ClickCanvas>(grid, "clkColors")->isVisible());
    page();
    EXPECT_EQ(grid->rows(), 11);
    votes(55);
    EXPECT_FALSE(part<ClickCanvas>(grid, "clkNext")->isVisible());
    votes(1, QStringLiteral("x"));
    EXPECT_TRUE(part<ClickCanvas>(grid, "clkNext")->isVisible());

    setSetting(QStringLiteral("ShowGridVotes"), true);
    grid->refreshUI();
    settle();
    EXPECT_EQ(part<EventCanvas>(grid, "cvsVotes")->geometry(), QRect(20, 60, 487, 162));
    EXPECT_TRUE(part<ClickCanvas>(grid, "clkColors")->isVisible());
}

// blnGridVotesHidden hides the legend and colours cells by receipt, just as the setting does, yet
// the ShowGridVotes preference still reads true afterwards.
TEST_F(GridTest, AnAnonymousQuestionHidesTheVotesAndTheLegendWithoutTouchingTheSetting)
{
    modGeneralFunctions::state().blnGridVotesHidden = true;
    grid->refreshUI();
    settle();
    EXPECT_EQ(part<EventCanvas>(grid, "cvsVotes")->geometry(), QRect(20, 40, 487, 182));
    EXPECT_FALSE(part<ClickCanvas>(grid, "clkColors")->isVisible());
    grid->recordVote(QStringLiteral("C"), QStringLiteral("#1000"));
    // A first receipt's colour, not the answer's.
    EXPECT_EQ(cellColour(page(), 0), themeColour("Grid.1"));
    EXPECT_TRUE(Preferences::PrefsBool(QStringLiteral("ShowGridVotes"), false));

    modGeneralFunctions::state().blnGridVotesHidden = false;
    grid->refreshUI();
    settle();
    EXPECT_EQ(part<EventCanvas>(grid, "cvsVotes")->geometry(), QRect(20, 60, 487, 162));
    EXPECT_TRUE(part<ClickCanvas>(grid, "clkColors")->isVisible());
}

// The canvas keeps 20 pixels on the left, 50 across in all, 28 below, and 60 above with the legend
// or 40 without it. At 737x450 that gives 687x362, so 362/16 = 22 rows and 687/97 = 7 columns. At
// 737x460 without the legend the height is 392, which makes 24 rows.
TEST_F(GridTest, ALargerWindowGrowsTheCanvasWithTheLegendShownOrHidden)
{
    grid->resize(737, 450);
    settle();
    EXPECT_EQ(part<EventCanvas>(grid, "cvsVotes")->geometry(), QRect(20, 60, 687, 450 - 28 - 60));
    page();
    EXPECT_EQ(grid->rows(), (450 - 28 - 60) / 16);
    EXPECT_EQ(grid->cols(), 687 / 97);
    setSetting(QStringLiteral("ShowGridVotes"), false);
    grid->refreshUI();
    settle();
    EXPECT_EQ(part<EventCanvas>(grid, "cvsVotes")->geometry(), QRect(20, 40, 687, 450 - 28 - 40));
    grid->resize(737, 460);
    settle();
    EXPECT_EQ(part<EventCanvas>(grid, "cvsVotes")->geometry(), QRect(20, 40, 687, 460 - 28 - 40));
    page();
    EXPECT_EQ(grid->rows(), (460 - 28 - 40) / 16);
    EXPECT_EQ(grid->cols(), 687 / 97);
    // Shown again, the legend takes its place back and the canvas still
    // reaches the page marks; back at the design size it is 162 high.
    setSetting(QStringLiteral("ShowGridVotes"), true);
    grid->refreshUI();
    settle();
    EXPECT_EQ(part<EventCanvas>(grid, "cvsVotes")->geometry(), QRect(20, 60, 687, 460 - 28 - 60));
    EXPECT_TRUE(part<ClickCanvas>(grid, "clkColors")->isVisible());
    grid->resize(537, 250);
    settle();
    EXPECT_EQ(part<EventCanvas>(grid, "cvsVotes")->geometry(), QRect(20, 60, 487, 162));
}

// 80 votes need two 50-cell pages, so Next shows at first. With the legend dropped, a 1060x400
// window gives a 1010x332 canvas: 20 rows by 10 columns, 200 cells. That fits all 80 on one page
// and hides Next. The second settle runs whatever the first round's paint left queued.
TEST_F(GridTest, APageThatGrowsWithTheWindowSetsThePageButtonsAfterItsPaint)
{
    votes(80);
    EXPECT_TRUE(part<ClickCanvas>(grid, "clkNext")->isVisible()); // 50 cells a page
    setSetting(QStringLiteral("ShowGridVotes"), false);
    grid->resize(1060, 400);
    grid->refreshUI();
    settle();
    settle();
    EXPECT_GE(grid->rows() * grid->cols(), 80);
    EXPECT_FALSE(part<ClickCanvas>(grid, "clkNext")->isVisible());
}

// showPage(2) with only 3 votes goes past the last filled page. Previous still shows, Next does
// not, and cell 0 is drawn empty.
TEST_F(GridTest, APageLeftBeyondTheLastIdShowsEmptyCells)
{
    votes(3);
    grid->showPage(2);
    grid->refreshUI();
    EXPECT_TRUE(part<ClickCanvas>(grid, "clkPrevious")->isVisible());
    EXPECT_FALSE(part<ClickCanvas>(grid, "clkNext")->isVisible());
    EXPECT_EQ(cellColour(page(), 0), themeColour("WindowBackdrop"));
}

// A 12-pixel-high target is shorter than one 16-pixel row, so the paint yields 0 rows. With no
// cells on a page, refreshUI treats the 2 votes as not fitting and shows Next.
TEST_F(GridTest, ACanvasTooLowForARowDrawsOnlyItsFrame)
{
    QImage image(487, 12, QImage::Format_ARGB32_Premultiplied);
    QPainter g(&image);
    votes(2);
    grid->cvsVotes_Paint(g);
    EXPECT_EQ(grid->rows(), 0);
    grid->refreshUI();
    EXPECT_TRUE(part<ClickCanvas>(grid, "clkNext")->isVisible());
}

// clearVotes sets every answer to empty and every count to 0, but it keeps all 60 IDs and leaves
// the grid on page 1. Page 0's first cell then paints in the backdrop colour.
TEST_F(GridTest, ClearingKeepsIdsAndPageButDropsColoursAndCounts)
{
    votes(60);
    part<ClickCanvas>(grid, "clkNext")->push();
    grid->clearVotes();
    EXPECT_EQ(grid->voteCount(), 60);
    EXPECT_EQ(grid->page(), 1);
    for (qsizetype i = 0; i < grid->votes().size(); ++i) {
        EXPECT_TRUE(grid->votes().at(i).isEmpty());
        EXPECT_EQ(grid->counts().at(i), 0);
    }
    grid->showPage(0);
    EXPECT_EQ(cellColour(page(), 0), themeColour("WindowBackdrop"));
}

// With sorting on, each new ID is inserted so the list stays in descending string order. The
// repeated "#10" raises its count instead of adding a cell.
TEST_F(GridTest, SortedIdsStandInDescendingOrder)
{
    grid->setSortIDs(true);
    for (const char *id : {"#20", "#10", "#30", "#25", "#10"})
        grid->recordVote(QStringLiteral("A"), QLatin1String(id));
    EXPECT_EQ(grid->ids().mid(1), (QStringList{"#30", "#25", "#20", "#10"}));
    EXPECT_EQ(grid->counts().mid(1), (QList<qint32>{1, 1, 1, 2}));
}

// Each ID keeps its one cell whichever way the cells were ordered when it
// first came.
TEST_F(GridTest, AnIdFindsItsCellAfterSortedEntriesMovedIt)
{
    for (const char *id : {"#20", "#10"})
        grid->recordVote(QStringLiteral("A"), QLatin1String(id));
    // "#30" arrives while sorting is on and goes in front of "#20" and "#10". Once sorting is off,
    // the new "#40" is appended at the end, and every repeated ID still finds its moved cell. All
    // four end with count 2 and answer C.
    grid->setSortIDs(true);
    grid->recordVote(QStringLiteral("B"), QStringLiteral("#30"));
    grid->setSortIDs(false);
    for (const char *id : {"#10", "#30", "#40", "#20", "#40"})
        grid->recordVote(QStringLiteral("C"), QLatin1String(id));
    EXPECT_EQ(grid->ids().mid(1), (QStringList{"#30", "#20", "#10", "#40"}));
    EXPECT_EQ(grid->counts().mid(1), (QList<qint32>{2, 2, 2, 2}));
    EXPECT_EQ(grid->votes().mid(1), (QStringList{"C", "C", "C", "C"}));
}

// The window's visibility is reapplied from ShowGrid each time a vote is recorded or the votes are
// cleared. "false" hides it and "yes" shows it again; the vote is counted while the window is
// hidden.
TEST_F(GridTest, TheWindowFollowsShowGridWhenItRecordsOrClears)
{
    EXPECT_TRUE(grid->isVisible());
    setSetting(QStringLiteral("ShowGrid"), QStringLiteral("false"));
    grid->recordVote(QStringLiteral("A"), QStringLiteral("#1"));
    EXPECT_FALSE(grid->isVisible());
    EXPECT_EQ(grid->voteCount(), 1); // recorded all the same
    setSetting(QStringLiteral("ShowGrid"), QStringLiteral("yes"));
    grid->clearVotes();
    EXPECT_TRUE(grid->isVisible());
}

// After close(), instance() gives a grid with no votes that starts on page 0.
TEST_F(GridTest, ClosingEndsTheGridAndTheNextUseStartsEmpty)
{
    votes(3);
    grid->close();
    frmGrid *fresh = frmGrid::instance();
    EXPECT_EQ(fresh->voteCount(), 0);
    EXPECT_EQ(fresh->page(), 0);
}

// The fixture sets up the edition chosen by the executable path, with unregistered votes refused,
// student IDs shown and a poll running. One remote gets a translation and another a loan label.
// The spaces around " false" and "True " still take effect, so these values are trimmed before
// they are read.
class SchoolEditionTest : public GridTest
{
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        AppInfo::setExecutableFile(QStringLiteral("/opt/Tallix_K12.app.debug"));
        setSetting(QStringLiteral("ACCEPTUNREGISTEREDVOTES"), QStringLiteral(" false"));
        setSetting(QStringLiteral("DISPLAYSTUDENTID"), QStringLiteral("True "));
        modGeneralFunctions::state().blnPollStart = true;
        RemoteTranslation::resetForTests();
        RemoteTranslation::updateRemote(QStringLiteral("#00000202"), QStringLiteral(" s-202 "));
        session()->setLoanRemote(QStringLiteral("#00000101"), QStringLiteral("loaned to Kim"));
    }
    // Resets the remote translations so the ones mapped here do not leak into later tests.
    void TearDown() override
    {
        RemoteTranslation::resetForTests();
        GridTest::TearDown();
    }
};

// The remote with a loan label shows that label, the translated remote shows its translation with
// the spaces trimmed, and the third remote, which has neither, gets no cell at all.
TEST_F(SchoolEditionTest, ShowsStudentsForRemotesAndDropsUnknownRemotes)
{
    grid->recordVote(QStringLiteral("A"), QStringLiteral("#00000101"));
    grid->recordVote(QStringLiteral("B"), QStringLiteral("#00000202"));
    grid->recordVote(QStringLiteral("C"), QStringLiteral("#00000303"));
    EXPECT_EQ(grid->ids().mid(1), (QStringList{"loaned to Kim", "s-202"}));
}

// Each case undoes one of the fixture's conditions, and any one of them is enough for the raw
// remote ID to be kept. SetUp is rerun at the start of each case and dropWindows at its end, so
// every case begins from the full fixture with a fresh grid.
TEST_F(SchoolEditionTest, OutsideAPollOrWithOtherSettingsTheRemoteIsShown)
{
    struct Case
    {
        const char *what;
        std::function<void()> change;
    };
    const QList<Case> cases{
        {"no poll", [] { modGeneralFunctions::state().blnPollStart = false; }},
        {"unregistered votes accepted",
         [this] { setSetting(QStringLiteral("ACCEPTUNREGISTEREDVOTES"), QStringLiteral("TRUE")); }},
        {"student IDs not shown", [this] { setSetting(QStringLiteral("DISPLAYSTUDENTID"), QStringLiteral("no")); }},
        {"another edition", [] { AppInfo::setExecutableFile(QStringLiteral("/usr/bin/tallix")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.change();
        grid->recordVote(QStringLiteral("C"), QStringLiteral("#00000303"));
        EXPECT_EQ(grid->ids().mid(1), QStringList{QStringLiteral("#00000303")});
        dropWindows();
    }
}

// Votes recorded for an anonymous poll while ShowGridVotes is off are kept without their answers.
// When the setting comes back on, the cells still show receipt colours: "#1" once gives Grid.1,
// and "#2" twice gives Grid.2. After clearVotes and a new poll that is not anonymous, answer C
// colours as Grid.3 again.
TEST_F(GridTest, AnAnonymousPollsVotesNeverShowWhoVotedWhat)
{
    auto poll = session()->newPoll(QStringLiteral("Secret"), QString());
    poll->AnonymousPolling = true;
    // While the question runs the command bar switches the votes off...
    setSetting(QStringLiteral("ShowGridVotes"), false);
    grid->recordVote(QStringLiteral("C"), QStringLiteral("#1"));
    grid->recordVote(QStringLiteral("D"), QStringLiteral("#2"));
    grid->recordVote(QStringLiteral("E"), QStringLiteral("#2"));
    EXPECT_TRUE(grid->holdsAnonymousVotes());
    // ... and back on after it: the grid still shows receipts only.
    setSetting(QStringLiteral("ShowGridVotes"), true);
    const QImage image = page();
    EXPECT_EQ(cellColour(image, 0), themeColour("Grid.1"));
    EXPECT_EQ(cellColour(image, 1), themeColour("Grid.2"));
    EXPECT_FALSE(grid->votes().contains(QStringLiteral("C")));
    EXPECT_FALSE(grid->votes().contains(QStringLiteral("E")));

    // The next question's clearing ends it.
    grid->clearVotes();
    session()->newPoll(QStringLiteral("Open"), QString());
    grid->recordVote(QStringLiteral("C"), QStringLiteral("#1"));
    EXPECT_EQ(cellColour(page(), 0), themeColour("Grid.3"));
}

// 1000 votes recorded before the next event round lead to a single paint of the canvas, not one
// paint per vote.
TEST_F(GridTest, ABatchOfVotesIsDrawnInOnePaint)
{
    settle();
    const int before = part<EventCanvas>(grid, "cvsVotes")->paintCount();
    votes(1000);
    settle();
    EXPECT_EQ(part<EventCanvas>(grid, "cvsVotes")->paintCount(), before + 1);
}

} // namespace
