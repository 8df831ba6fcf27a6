#include "results/frmhistogram.h"

#include "results/chartingpicture.h"
#include "results/eventcanvas.h"
#include "results/resultsfonts.h"
#include "results/resultslayout.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/polldata.h"
#include "support/gui/graphicsextensions.h"
#include "support/gui/resources.h"
#include "support/morestringstuff.h"
#include "support/preferences.h"
#include "support/programstate.h"
#include "support/ticks.h"
#include "uikit/clickcanvas.h"
#include "uikit/sharedwindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace {

using ResultsLayout::whole;

// The design's margins: the chart canvas and the strip leave 6 pixels on
// the left and 9 on the right; the strip is 30 high, 30 below the middle.
constexpr int kCanvasLeft = 6;
constexpr int kRightMargin = 9;
constexpr int kStripHeight = 30;
// Between the main window and its comparison.
constexpr int kCompareGap = 4;

// Every chart window of the run, the main one and the comparisons.
struct OpenCharts
{
    QList<QPointer<frmHistogram>> windows;
};

QList<QPointer<frmHistogram>> &registry()
{
    return ProgramState::current().part<OpenCharts>().windows;
}

// A poll without votes shows only this.
void drawNoData(QPainter &g, int w, int h)
{
    // On a clean ground: the target may still hold another poll's chart.
    g.fillRect(QRect(0, 0, w, h), Qt::white);
    g.setFont(ResultsFonts::font(QStringLiteral("Trebuchet MS"), 14));
    g.setPen(QColor(102, 102, 102));
    GraphicsExtensions::DrawCentredString(g, QStringLiteral("No Data to chart"), whole(w / 2.0), whole(h / 2.0));
}

// The main window built ahead of its first use (frmHistogram::prepare).
struct PreparedChart
{
    QPointer<frmHistogram> window;
};

} // namespace

// --- Accessor and the open windows ---------------------------------------------

frmHistogram *frmHistogram::instance()
{
    // A main window that closed and waits for its deletion is gone for the
    // program: the next use makes a new one.
    if (frmHistogram *closing = existing(); closing && closing->m_closed)
        delete closing;
    return SharedWindow<frmHistogram>::instance([](auto hold) {
        frmHistogram *window = std::exchange(ProgramState::current().part<PreparedChart>().window, nullptr).data();
        if (!window)
            window = new frmHistogram(false);
        hold(window);
        window->open();
    });
}

void frmHistogram::prepare()
{
    QPointer<frmHistogram> &prepared = ProgramState::current().part<PreparedChart>().window;
    if (existing() || prepared)
        return;
    prepared = new frmHistogram(false);
    prepared->createNativeWindow();
    // Drawn once off-screen, so the faces and fonts of its first paint are
    // ready; and a chart with every answer, for the first votes' redraw.
    QImage scratch(prepared->size(), QImage::Format_ARGB32_Premultiplied);
    prepared->render(&scratch);
    // A new question has no votes yet: its first paint says so, in a font
    // drawn nowhere before.
    {
        QPainter g(&scratch);
        drawNoData(g, scratch.width(), scratch.height());
    }
    chartingPicture chart(kPictureWidth, kPictureHeight, 32);
    for (int answer = 1; answer <= 5; ++answer)
        chart.addColoredValue(20, QStringLiteral("20%\n(1)"), QColor(), MoreStringStuff::VoteLabel(answer));
    chart.title = QStringLiteral("Question 1");
    chart.drawChart();
}

frmHistogram *frmHistogram::existing()
{
    return SharedWindow<frmHistogram>::existing();
}

qint32 frmHistogram::shownPollIndex()
{
    const frmHistogram *main = existing();
    return main && !main->m_closed ? main->m_pollIndex : 0;
}

QList<frmHistogram *> frmHistogram::openWindows()
{
    QList<frmHistogram *> open;
    for (const QPointer<frmHistogram> &w : std::as_const(registry())) {
        if (w && !w->m_closed)
            open.append(w.data());
    }
    return open;
}

frmHistogram::frmHistogram(bool isComparison)
    : compare(isComparison)
{
    setObjectName(isComparison ? QStringLiteral("frmHistogramCompare") : QStringLiteral("frmHistogram"));
    // Its system close button is its only close control (Event_Open).
    ResultsLayout::setUpWindow(this, QStringLiteral("Results Chart"), {100, 100}, {300, 250});
    buildControls();
    layOut();
    registry().removeAll(nullptr);
    registry().append(this);
}

frmHistogram::~frmHistogram()
{
    // A window outliving the program state has no list to leave.
    if (ProgramState::exists())
        registry().removeAll(this);
}

void frmHistogram::buildControls()
{
    cvsHist = new EventCanvas(this);
    cvsHist->setObjectName(QStringLiteral("cvsHist"));
    connect(cvsHist, &EventCanvas::Paint, this, [this](QPainter *g) { chartCounts(*g); });
    connect(cvsHist, &EventCanvas::MouseEnter, this, &frmHistogram::cvsHist_MouseEnter);
    connect(cvsHist, &EventCanvas::MouseMove, this, &frmHistogram::cvsHist_MouseMove);
    connect(cvsHist, &EventCanvas::MouseExit, this, &frmHistogram::cvsHist_MouseExit);

    // The buttons and the strip lie on the chart canvas, so moving onto them
    // is no leaving of the chart: the strip stays while it is pointed at.
    const auto button = [this](const char *name, const char *icon, int mode, bool stretch) {
        auto *b = new ClickCanvas(QLatin1String(icon), cvsHist);
        b->setObjectName(QLatin1String(name));
        b->setMode(mode);
        b->setScale(stretch);
        b->setHasBorder(false);
        return b;
    };
    clkPrev = button("clkPrev", "prev_icon", ClickCanvas::PushMode, true);
    clkPrev->setToolTip(QStringLiteral("Previous question"));
    clkNext = button("clkNext", "next_icon", ClickCanvas::PushMode, true);
    clkNext->setToolTip(QStringLiteral("Next question"));
    clkCompare1 = button("clkCompare1", "ComparePic", ClickCanvas::ToggleMode, false);
    clkCompare1->setToolTip(QStringLiteral("Compare with another question"));
    connect(clkPrev, &ClickCanvas::Action, this, &frmHistogram::clkPrev_Action);
    connect(clkNext, &ClickCanvas::Action, this, &frmHistogram::clkNext_Action);
    connect(clkCompare1, &ClickCanvas::Action, this, &frmHistogram::clkCompare1_Action);

    cvsSelectCorrect = new EventCanvas(cvsHist);
    cvsSelectCorrect->setObjectName(QStringLiteral("cvsSelectCorrect"));
    cvsSelectCorrect->hide();
    connect(cvsSelectCorrect, &EventCanvas::Paint, this, [this](QPainter *g) { cvsSelectCorrect_Paint(*g); });
    connect(cvsSelectCorrect, &EventCanvas::MouseDown, this,
            [this](int x, int y) { cvsSelectCorrect_MouseDown(x, y); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &frmHistogram::Timer1_Action);
}

// The design's anchors: the canvas follows every edge, the next and compare
// buttons the right edge, the strip the left and right edges; the strip's
// top stays 30 pixels below the middle.
void frmHistogram::layOut()
{
    const int w = width();
    const int h = height();
    const int canvasWidth = w - kCanvasLeft - kRightMargin;
    cvsHist->setGeometry(kCanvasLeft, 0, canvasWidth, h);
    clkPrev->setGeometry(11 - kCanvasLeft, 5, 20, 20);
    clkNext->setGeometry(w - 34 - kCanvasLeft, 5, 20, 20);
    clkCompare1->setGeometry(w - 84 - kCanvasLeft, 2, 49, 28);
    const int stripTop = whole(h / 2.0 - kStripHeight / 2.0 + 30);
    cvsSelectCorrect->setGeometry(0, stripTop, canvasWidth, kStripHeight);
}

// --- Opening, closing, moving ----------------------------------------------------

void frmHistogram::Event_Open()
{
    closeBoxType = -1;
    // Positions are those of the window's content (geometry()), which a
    // frame added at showing does not shift, so a saved place reopens
    // exactly where it was.
    if (compare) {
        if (const frmHistogram *main = instance()) {
            resize(main->size());
            placeBesideMain(main);
            m_pollIndex = qMax(0, main->m_pollIndex - 1);
        }
        clkCompare1->hide();
    } else {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
        const int w = qMax(Preferences::PrefsInt(QStringLiteral("GraphWidth"), whole(517.5)), minimumWidth());
        const int h = qMax(Preferences::PrefsInt(QStringLiteral("GraphHeight"), whole(431.24999999999994)), minimumHeight());
        const int left = Preferences::PrefsInt(QStringLiteral("GraphLeft"), available.left() + available.width() - w);
        const int top = Preferences::PrefsInt(QStringLiteral("GraphTop"), available.top());
        setGeometry(left, top, w, h);
        clampToScreenBounds(this);
    }
    // What opening gave the window is no move or resize of the user's: the
    // toolkit reports it once the window shows, and it is not saved.
    m_openedGeometry = geometry();
}

void frmHistogram::placeBesideMain(const frmHistogram *main)
{
    // A comparison hiding the main chart's answers and counts defeats the
    // comparing: below the main window's frame when there is room, else
    // beside or above it; over it only as little as the screen forces.
    const QRect mainFrame = main->frameGeometry();
    const QScreen *screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        move(mainFrame.left(), mainFrame.bottom() + 1 + kCompareGap);
        return;
    }
    // This window's frame is the main window's size and kind.
    move(ResultsLayout::placeNextTo(mainFrame, screen->availableGeometry(), kCompareGap));
}

void frmHistogram::Event_Close()
{
    m_closed = true;
    Timer1->stop();
    if (compare)
        return;
    for (frmHistogram *other : openWindows()) {
        if (other != this)
            other->close();
    }
}

void frmHistogram::Event_Resized()
{
    layOut();
    if (compare || !m_shownOnce || size() == m_openedGeometry.size())
        return;
    m_openedGeometry.setSize(QSize(-1, -1));
    Preferences::PrefsSaveSingleValue(QStringLiteral("GraphWidth"), width());
    Preferences::PrefsSaveSingleValue(QStringLiteral("GraphHeight"), height());
}

void frmHistogram::moveEvent(QMoveEvent *event)
{
    FadeWindow::moveEvent(event);
    if (compare || !m_shownOnce || geometry().topLeft() == m_openedGeometry.topLeft())
        return;
    m_openedGeometry.moveTopLeft(QPoint(-100000, -100000));
    Preferences::PrefsSaveSingleValue(QStringLiteral("GraphTop"), geometry().top());
    Preferences::PrefsSaveSingleValue(QStringLiteral("GraphLeft"), geometry().left());
}

void frmHistogram::showEvent(QShowEvent *event)
{
    FadeWindow::showEvent(event);
    // On the heartbeat while shown: the chart follows its poll's votes.
    requestUIUpdates();
    // Only a shown window knows its frame: the main window's content goes
    // back where it was saved (a frame added at showing may have pushed it),
    // a comparison window's frame goes right below the main window's, and
    // each is kept inside the screens frame and all. Until then the window
    // saves no geometry.
    if (m_shownOnce)
        return;
    const frmHistogram *main = compare ? existing() : nullptr;
    if (main && main != this)
        placeBesideMain(main);
    else if (!compare && geometry() != m_openedGeometry)
        setGeometry(m_openedGeometry); // where the frame pushed the content
    clampToScreenBounds(this);
    m_openedGeometry = geometry();
    m_shownOnce = true;
}

void frmHistogram::changeEvent(QEvent *event)
{
    FadeWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        UpdateSelf();
}

// --- Updating --------------------------------------------------------------------

void frmHistogram::UpdateSelf()
{
    if (!compare) {
        for (frmHistogram *other : openWindows()) {
            if (other != this)
                other->UpdateSelf();
        }
    }
    if (AppState::state().ShowingGraph && !isVisible())
        show();
    else if (isVisible() && !AppState::state().ShowingGraph)
        hide();

    const auto session = Voting::CurrentSession(true);
    m_seen = seenNow();
    const qint32 count = session->pollCount();
    clkNext->setVisible(m_pollIndex < count - 1);
    clkPrev->setVisible(m_pollIndex > 0);
    clkCompare1->setVisible(!compare && count > 1);
    cvsHist->update();
}

void frmHistogram::scheduleUpdate()
{
    m_updatePending = true;
    requestUIUpdates();
}

frmHistogram::Seen frmHistogram::seenNow() const
{
    const auto session = Voting::CurrentSession(false);
    const auto poll = session ? session->poll(m_pollIndex) : nullptr;
    return Seen{poll.get(), poll ? poll->rawVoteCount() : 0, poll && poll->running()};
}

bool frmHistogram::Event_UIUpdate()
{
    // A shown chart follows its poll's votes as they come, whatever brought
    // them (the base, the browser), and shows the poll stopped once it
    // stops: at each heartbeat step it compares what it drew last with the
    // poll (no more than a few counters), and redraws at most every
    // kFollowTicks.
    bool waiting = false;
    if (isVisible()) {
        const Seen now = seenNow();
        if (now != m_seen) {
            const qint64 tick = Ticks::now();
            // A clock that went back does not hold the chart.
            if (tick >= m_nextFollowTick || tick < m_nextFollowTick - kFollowTicks) {
                m_seen = now;
                m_nextFollowTick = tick + kFollowTicks;
                m_updatePending = true;
            } else {
                waiting = true;
            }
        }
        waiting = waiting || now.running;
    }
    if (m_updatePending) {
        m_updatePending = false;
        UpdateSelf();
    }
    return waiting;
}

// --- Drawing a poll ----------------------------------------------------------------

bool frmHistogram::fillChart(chartingPicture &picture, const std::shared_ptr<PollData> &poll, bool onCanvas) const
{
    double total = 0;
    for (int answer = 1; answer <= 5; ++answer)
        total += poll->Counts.at(size_t(answer));
    if (total == 0)
        return false;

    const qint32 chartType = Preferences::PrefsInt(QStringLiteral("ChartType"), 1);
    picture.chartType = chartType == 0 ? 2 : 1;
    picture.yFormat = QStringLiteral("#\\%");
    picture.showValues = true;
    picture.blackTheme = chartType == 2;
    picture.titleColor = Resources::ThemeColour(QString(), QStringLiteral("WindowBorder"));
    if (poll->showAnswer)
        picture.correctAnswer = poll->correctAnswer();
    // The captions take their colours from this poll's answer, whatever
    // poll another results window shows.
    picture.labelPoll = poll;
    // On the window the title keeps clear of the buttons at the header's
    // right end; the stored picture has none.
    picture.headerRightKeep = 15;
    if (onCanvas) {
        for (const ClickCanvas *button : {clkCompare1, clkNext}) {
            if (!button->isHidden())
                picture.headerRightKeep = qMax(picture.headerRightKeep, picture.width() - button->x() + 5);
        }
    }
    for (int answer = 1; answer <= 5; ++answer) {
        const qint32 count = poll->Counts.at(size_t(answer));
        const double value = count / total * 100;
        QString caption = chartingPicture::formatValue(value, QStringLiteral("0")) + QLatin1Char('%');
        if (count != 0)
            caption += QStringLiteral("\n(%1)").arg(count);
        picture.addColoredValue(value, caption, QColor(), MoreStringStuff::VoteLabel(answer));
    }
    picture.title = poll->Name;
    return true;
}

void frmHistogram::chartCounts(QPainter &g)
{
    const auto poll = Voting::CurrentSession(true)->poll(m_pollIndex);
    if (!poll)
        return;
    const int w = g.device()->width();
    const int h = g.device()->height();
    if (!cp || cp->width() != w || cp->height() != h)
        cp = std::make_unique<chartingPicture>(w, h, 32);
    else
        cp->clearValues();

    const bool onCanvas = g.device() == cvsHist;
    if (!fillChart(*cp, poll, onCanvas)) {
        if (onCanvas)
            cvsHist->setToolTip(QString());
        drawNoData(g, w, h);
        return;
    }
    cp->drawChart();
    g.drawImage(0, 0, cp->picture());
    if (onCanvas)
        cvsHist->setToolTip(cp->titleShortened() ? poll->Name : QString());
    ++m_chartsDrawn;
}

QImage frmHistogram::currentChart()
{
    if (tmpPic.isNull())
        tmpPic = QImage(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
    // Cleared first, so nothing of the poll drawn before shows through.
    tmpPic.fill(Qt::white);
    {
        QPainter g(&tmpPic);
        chartCounts(g);
    }
    // Shared until the next drawing, which then draws into a picture of its
    // own: every caller keeps the chart as it was drawn for it.
    return tmpPic;
}

std::function<QImage()> frmHistogram::chartRenderer() const
{
    const auto white = [] {
        QImage image(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return image;
    };
    const auto poll = Voting::CurrentSession(true)->poll(m_pollIndex);
    if (!poll)
        return white;
    auto picture = std::make_shared<chartingPicture>(kPictureWidth, kPictureHeight, 32);
    if (!fillChart(*picture, poll, false)) {
        return [white] {
            QImage image = white();
            QPainter g(&image);
            drawNoData(g, image.width(), image.height());
            return image;
        };
    }
    // Everything the drawing reads outside the picture is taken now: the
    // theme and the settings, and of the poll only what the labels' colours
    // follow, in a copy of its own.
    auto label = std::make_shared<PollData>(QString(), QString(), std::make_shared<RemoteNames>(),
                                            PollData::ChoicePoints{});
    label->setCorrectAnswer(poll->correctAnswer(), PollData::ChoicePoints{});
    label->showAnswer = poll->showAnswer;
    picture->labelPoll = label;
    picture->takeLook();
    return [picture] {
        picture->drawChart();
        return picture->picture();
    };
}

// --- Paging and comparing --------------------------------------------------------

void frmHistogram::clkPrev_Action()
{
    --m_pollIndex;
    UpdateSelf();
}

void frmHistogram::clkNext_Action()
{
    ++m_pollIndex;
    UpdateSelf();
}

void frmHistogram::clkCompare1_Action()
{
    if (clkCompare1->value()) {
        auto *comparison = new frmHistogram(true);
        comparison->open();
        return;
    }
    for (frmHistogram *other : openWindows()) {
        if (other != this)
            other->close();
    }
}

// --- Pointer over the chart ----------------------------------------------------------

void frmHistogram::cvsHist_MouseEnter()
{
    setButtonWeight(3.0);
}

void frmHistogram::cvsHist_MouseMove(int, int)
{
    setButtonWeight(3.0);
}

void frmHistogram::cvsHist_MouseExit()
{
    setButtonWeight(0.0);
}
