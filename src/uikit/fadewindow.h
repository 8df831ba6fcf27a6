// The floating tool window every tool window of the program stands on: it
// draws its own backdrop, frame, side strip with close and minimise boxes and
// group frames, is dragged by its background, collapses to its strip, floats
// without taking the focus, and steps its transparency towards one target
// shared by all such windows on the ticks of the shared FadeTimer.
#pragma once

#include "support/seam.h"

#include <QMap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

class FadeTimer;
class QPainter;

// Where the strip's minimise box is refused: while a poll is starting or
// running (modGeneralFunctions.blnPollStart). The program registers it.
class PollStartQuery
{
public:
    virtual ~PollStartQuery() = default;
    virtual bool pollStarting() { return false; }
};

class FadeWindow : public QWidget
{
    Q_OBJECT
public:
    explicit FadeWindow(QWidget *parent = nullptr);
    ~FadeWindow() override;

    // The window's opening: the subclass's Event_Open, then, when the window
    // is to be visible, it floats (before its first show, since changing the
    // flags of a shown window recreates it), shows and registers with the
    // heartbeat. A window opened hidden never floats and is not registered.
    void open();
    // What open() does after Event_Open: floats, shows and registers the
    // window. An Event_Open that must show the window earlier (to put a
    // modal alert above it) calls it itself.
    void appear();
    // For a window built ahead of its first use: makes its window-system
    // window now, floating as appear() will have it, without showing it, so
    // that opening it later only shows it.
    void createNativeWindow();

    // --- Shared state ------------------------------------------------------
    static FadeTimer *uiTimer();
    static double desiredAlpha();
    void setDesirredAlpha(float alpha);
    void requestUIUpdates();
    // One update step; called by the timer only.
    bool NeedsUpdate();


    // --- Geometry ----------------------------------------------------------
    // Moves the window inside the union of the screens' available areas.
    static void clampToScreenBounds(QWidget *window);
    // The top-left that keeps `window` inside `bounds`: left and top first,
    // then right and bottom, so an oversized window ends flush right/bottom.
    static QPoint clampedTopLeft(const QRect &window, const QRect &bounds);
    // left <= x < left + width and top <= y < top + height; -10000 for x or
    // y stands for the pointer's position in the window as its last mouse
    // event left it (outside once the pointer has left the window).
    bool containsPoint(int left, int top, int width, int height, int x, int y) const;

    // --- Boxes -------------------------------------------------------------
    void drawCloseBox(QPainter &g);
    void drawMinimiseBox(QPainter &g);
    virtual bool triggersCloseBox(int x, int y) const;
    bool triggersBox(int boxType, int x, int y) const;
    void toggleMinimise();
    bool isCollapsed() const { return m_minDict.has_value(); }

    // --- Control groups ----------------------------------------------------
    struct Group
    {
        QList<QPointer<QWidget>> controls;
        int left = 10000;
        int top = 10000;
        int width = -10000;
        int height = -10000;
    };
    const QMap<int, Group> &borders();
    // Without a group number every call starts a new group: -1, -2, ...
    void addBorder(QWidget *control, std::optional<int> group = std::nullopt);

    // --- Properties (each window class sets its own at its making or opening)
    // The opacity the window has reached on its way to desiredAlpha.
    float currentAlpha() const { return alpha; }
    // Where the strip's close box stands: 1 at its top, 2 at its bottom,
    // none below 1.
    int closeBoxKind() const { return closeBoxType; }
    // Where the strip's minimise box stands, as for the close box.
    int minimiseBoxKind() const { return minBoxType; }
    // The strip down the right edge is drawn.
    bool hasSideBar() const { return sideBar; }

    static constexpr int kStripWidth = 15;
    static constexpr int kFloatingLevel = 51;

protected:
    // Whether open() shows the window (the window record's "visible").
    bool visibleAtOpen = true;
    float alpha = 1.0f;
    int mouseStartX = 0;
    int mouseStartY = 0;
    bool fadeOut = false;
    bool sideBar = true;
    bool floater = true;
    int closeBoxType = 1;
    int borderBorder = 0;
    bool fadeUp = false;
    int minBoxType = 0;

    // The events a subclass handles in place of the toolkit's own.
    virtual bool Event_UIUpdate() { return false; }
    virtual void Event_Open() {}
    virtual void Event_Close() {}
    // Return true to keep the window open.
    virtual bool Event_CancelClose() { return false; }
    virtual void Event_Paint(QPainter &) {}
    virtual void Event_MouseMove(int, int) {}
    virtual void Event_Resized() {}
    // Declares the window's control groups with addBorder.
    virtual void defineBorders() {}

    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect boxRect(int boxType, int width, int height) const;
    void drawBox(QPainter &g, int boxType, bool hovered, bool bar);
    void updateBoxes();

    std::optional<QMap<int, Group>> m_borders;
    int m_minGroupID = 0;
    bool m_dragging = false;
    // Where the pointer is in the window, from its own mouse events (asking
    // the window system instead costs a round trip per paint); empty while
    // it is outside.
    std::optional<QPoint> m_pointer;
    struct Collapsed
    {
        int width = 0;
        int minimumWidth = 0; // given back on restoring
        QList<QPair<QPointer<QWidget>, bool>> visibility;
    };
    std::optional<Collapsed> m_minDict;
};
