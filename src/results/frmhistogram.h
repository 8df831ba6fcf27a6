// The results chart window: one poll of the current session as a bar or pie
// chart in percent, paging between polls, a comparison copy of itself next
// to it, the correct-answer strip (correctanswerstrip.cpp) and the 400 x 300
// picture of a poll that is stored with the poll when it stops. The main
// window is shared (instance()); comparison windows are made only by its
// compare button.
#pragma once

#include "uikit/fadewindow.h"

#include <QImage>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class ClickCanvas;
class EventCanvas;
class QTimer;
class chartingPicture;
class PollData;

class frmHistogram : public FadeWindow
{
    Q_OBJECT

public:
    // The main window, made (visible) on first use and again after it closed.
    static frmHistogram *instance();
    // The main window if it is open, without making it.
    static frmHistogram *existing();
    // Builds the main window ahead of its first use, hidden and not yet
    // opened, and draws it once off-screen (which, like any drawing of it,
    // asks for the current session), so that a question's start only shows
    // it. Nothing when the main window exists.
    static void prepare();
    // The main window's pollIndex: the poll whose answer the charts' labels
    // follow. 0 while there is no main window, which is what a new one shows,
    // so rendering off-screen never has to open the window.
    static qint32 shownPollIndex();

    // A main window (false) or a comparison window (true); the caller opens
    // it with open().
    explicit frmHistogram(bool compare = false);
    ~frmHistogram() override;

    // --- Properties ----------------------------------------------------------
    // The chart picture chartCounts filled last; none before the first.
    const chartingPicture *chartPicture() const { return cp.get(); }
    // The shown poll's index in the current session.
    qint32 pollIndex() const { return m_pollIndex; }
    void setPollIndex(qint32 index) { m_pollIndex = index; }
    // A comparison window, made by the main window's compare button.
    bool isComparison() const { return compare; }
    // Closed and waiting for its deletion: the next use of the accessor
    // makes a new main window.
    bool isClosed() const { return m_closed; }
    // The strip's weight: above 0 it shows (at full opacity from 1.0 up).
    double buttonWeight() const { return mButtonweight; }
    void setButtonWeight(double value);

    // --- Methods -------------------------------------------------------------
    // Draws the shown poll onto g at g's size: its chart, "No Data to chart"
    // for a poll without votes, nothing without a poll.
    void chartCounts(QPainter &g);
    // Follows AppState::ShowingGraph, sets the buttons for the shown poll and
    // asks for a repaint; the main window updates its comparison window first.
    void UpdateSelf();
    // The shown poll drawn at 400 x 300 on white. The picture is the
    // caller's own copy: later drawings never change it.
    QImage currentChart();
    // The same picture, drawn later: the work returned holds a copy of what
    // the drawing needs (the poll's entries, the theme's colours, the
    // settings) and may run on any thread.
    std::function<QImage()> chartRenderer() const;
    // UpdateSelf once, at the next tick of the heartbeat, however often it is
    // asked for before then: votes that arrive in batches (the browser's)
    // redraw the chart at most once a tick.
    void scheduleUpdate();
    // Charts drawn by chartCounts so far (tests and benchmarks).
    int chartsDrawn() const { return m_chartsDrawn; }

    // --- Handlers (public so code can press what the user presses) -----------
    void clkPrev_Action();
    void clkNext_Action();
    void clkCompare1_Action();
    void cvsHist_MouseEnter();
    void cvsHist_MouseMove(int x, int y);
    void cvsHist_MouseExit();
    void cvsSelectCorrect_Paint(QPainter &g);
    // The pointer's place is read from the window; x and y are not used.
    bool cvsSelectCorrect_MouseDown(int x, int y);
    void Timer1_Action();

protected:
    void Event_Open() override;
    void Event_Close() override;
    void Event_Resized() override;
    bool Event_UIUpdate() override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The controls, each under its object name (tests find them by it).
    EventCanvas *cvsHist = nullptr;
    ClickCanvas *clkPrev = nullptr;
    ClickCanvas *clkNext = nullptr;
    ClickCanvas *clkCompare1 = nullptr;
    EventCanvas *cvsSelectCorrect = nullptr;
    QTimer *Timer1 = nullptr;

    // The chart picture chartCounts filled last.
    std::unique_ptr<chartingPicture> cp;
    qint32 m_pollIndex = 0;
    // The 400 x 300 picture of currentChart.
    QImage tmpPic;
    const bool compare;
    double mButtonweight = 0.0;
    // The correct-answer strip's face, kept between its paints.
    QImage backBuffer;
    void buildControls();
    void layOut();
    // A comparison window's place: next to the main window, covering none
    // of it when the screen has room.
    void placeBesideMain(const frmHistogram *main);
    // Lays out `poll`'s chart in `picture`; false for a poll without votes.
    // On the canvas the title keeps clear of the buttons.
    bool fillChart(chartingPicture &picture, const std::shared_ptr<PollData> &poll, bool onCanvas) const;
    static constexpr int kPictureWidth = 400;
    static constexpr int kPictureHeight = 300;
    // Every window of this class still open, this one included.
    static QList<frmHistogram *> openWindows();

    // Where opening placed the window (nothing to save until it changes).
    QRect m_openedGeometry{0, 0, -1, -1};
    bool m_closed = false;
    bool m_shownOnce = false;
    bool m_updatePending = false;
    int m_chartsDrawn = 0;
    // The shown poll as last drawn (compared, never dereferenced), and the
    // tick before which the next vote does not redraw it.
    struct Seen
    {
        const void *poll = nullptr;
        qint32 votes = -1;
        bool running = false;
        bool operator==(const Seen &) const = default;
    };
    Seen seenNow() const;
    Seen m_seen;
    qint64 m_nextFollowTick = 0;
    // Four redraws a second at most while votes come.
    static constexpr qint64 kFollowTicks = 15;
};
