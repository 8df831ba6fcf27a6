/*
 * Implements the floating tool window base. Each window paints its backdrop, frame, optional right
 * strip with close and minimise boxes, and rounded frames around control groups, then hands
 * painting and events to the subclass's Event_ hooks. All such windows share one target opacity
 * and one FadeTimer, both held in a program-state part. setDesirredAlpha, appear and
 * requestUIUpdates put a window on the timer's list, and each tick's NeedsUpdate moves its alpha
 * one step and runs Event_UIUpdate; closing or destroying the window takes it off the list. Mouse
 * events record the pointer for hover marks, drag the window by its background and collapse it to
 * its strip.
 */
#include "uikit/fadewindow.h"

#include "support/gui/resources.h"
#include "support/gui/uideclares.h"
#include "support/programstate.h"
#include "uikit/fadetimer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {

// Shared by every floating window for the run. The program state ends
// before the application object, after the program's windows are closed.
struct Fading
{
    Fading() = default;
    Fading(const Fading &) = delete;
    Fading &operator=(const Fading &) = delete;
    // Deleting through the QPointer is harmless when the timer is already gone, since the pointer
    // is then null.
    ~Fading() { delete uiTimer.data(); }

    // One target for every floating window: entering any window sets it to 1, and leaving a
    // fadeOut window sets it to 0.2.
    float desiredAlpha = 1.0f;
    // Made on first use and owned here; held weakly, so a timer deleted
    // early is made anew rather than called through a dangling pointer.
    QPointer<FadeTimer> uiTimer;
};

Fading &fading()
{
    // Every caller reaches the same Fading through the current program state.
    return ProgramState::current().part<Fading>();
}

QColor theme(const char *name)
{
    return Resources::ThemeColour(QString(), QString::fromLatin1(name));
}

} // namespace

FadeWindow::FadeWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    // Every quit road of the program is explicit; closing a tool window must
    // never end the program behind the instructor's back.
    setAttribute(Qt::WA_QuitOnClose, false);
    setMouseTracking(true);
}

FadeWindow::~FadeWindow()
{
    // A window may outlive the program state (a leftover at the process's
    // end); then the timer has gone and knows of it no more.
    if (!ProgramState::exists())
        return;
    // A timer that was never made has no list to leave.
    if (FadeTimer *timer = fading().uiTimer)
        timer->removeFromUpdateList(this);
}

void FadeWindow::open()
{
    // A window that fades up starts invisible and steps to the target like
    // any other, so its own transparency starts at 0 as well.
    if (fadeUp) {
        alpha = 0.0f;
        UIDeclares::SetAlpha(this, 0.0f);
    }
    // Event_Open runs before the window shows, so a subclass can still set visibleAtOpen, floater
    // and the other properties here.
    Event_Open();
    if (visibleAtOpen)
        appear();
}

void FadeWindow::appear()
{
    if (floater) {
        UIDeclares::SetLevel(this, kFloatingLevel);
        UIDeclares::MakeFloat(this);
    }
    show();
    // A fadeUp window sits at alpha 0 here, so it registers and climbs; the call below registers
    // it anyway so Event_UIUpdate gets ticks.
    setDesirredAlpha(1.0f);
    requestUIUpdates();
}

void FadeWindow::createNativeWindow()
{
    if (floater) {
        UIDeclares::SetLevel(this, kFloatingLevel);
        UIDeclares::MakeFloat(this);
    }
    (void)winId();
}

FadeTimer *FadeWindow::uiTimer()
{
    Fading &f = fading();
    // Made without a parent; Fading deletes it when the program state ends.
    if (!f.uiTimer)
        f.uiTimer = new FadeTimer();
    return f.uiTimer;
}

double FadeWindow::desiredAlpha()
{
    return fading().desiredAlpha;
}

void FadeWindow::setDesirredAlpha(float a)
{
    fading().desiredAlpha = a;
    // Only this window registers here, and only when it is not already at the new target.
    if (alpha != a)
        requestUIUpdates();
}

void FadeWindow::requestUIUpdates()
{
    uiTimer()->addToUpdateList(this);
}

bool FadeWindow::NeedsUpdate()
{
    bool stepped = false;
    // Example: from alpha 1.0 to a target of 0.2, d is -0.8 and is clamped to -0.05, so it takes
    // 16 ticks (about 320 ms at the 20 ms period). Back up to 1.0 is 10 steps of 0.08.
    float d = fading().desiredAlpha - alpha;
    if (d != 0.0f) {
        // Out slowly, in a little faster; the last step is what remains, so
        // the target is reached exactly.
        if (d < -0.05f)
            d = -0.05f;
        if (d > 0.08f)
            d = 0.08f;
        alpha = alpha + d;
        UIDeclares::SetAlpha(this, alpha);
        stepped = true;
    }
    // Event_UIUpdate runs on every tick even when alpha has not moved; the result is true while
    // the fade or the subclass wants another tick.
    const bool more = Event_UIUpdate();
    return stepped || more;
}

QPoint FadeWindow::clampedTopLeft(const QRect &window, const QRect &bounds)
{
    int left = window.left();
    int top = window.top();
    // right and bottom are one past the last pixel. Example: bounds 1920 wide, window at left 1800
    // and 300 wide: 2100 > 1920, so left becomes 1620. A window 2000 wide ends at left -80.
    const int right = bounds.left() + bounds.width();
    const int bottom = bounds.top() + bounds.height();
    if (left < bounds.left())
        left = bounds.left();
    if (top < bounds.top())
        top = bounds.top();
    if (left + window.width() > right)
        left = right - window.width();
    if (top + window.height() > bottom)
        top = bottom - window.height();
    return {left, top};
}

void FadeWindow::clampToScreenBounds(QWidget *window)
{
    if (!window)
        return;
    QRect bounds;
    // The union's bounding rectangle also covers any gaps between screens.
    for (const QScreen *s : QGuiApplication::screens())
        bounds = bounds.isNull() ? s->availableGeometry() : bounds.united(s->availableGeometry());
    // With no screens the bounds stay null and the window is left where it is.
    if (bounds.isNull())
        return;
    // The frame geometry is used because move() places a top-level window by its frame.
    const QRect frame = window->frameGeometry();
    const QPoint to = clampedTopLeft(frame, bounds);
    if (to != frame.topLeft())
        window->move(to);
}

bool FadeWindow::containsPoint(int left, int top, int width, int height, int x, int y) const
{
    if (x == -10000 || y == -10000) {
        // A pointer outside the window is in no area of it.
        if (!m_pointer)
            return false;
        const QPoint p = *m_pointer;
        if (x == -10000)
            x = p.x();
        if (y == -10000)
            y = p.y();
    }
    // Half-open: a point at left + width or top + height is outside.
    return left <= x && x < left + width && top <= y && y < top + height;
}

QRect FadeWindow::boxRect(int boxType, int width, int height) const
{
    // 4.5 pixels into the strip, the fraction dropped.
    const int left = width - kStripWidth + 4;
    // Only type 2 goes to the bottom; every other type is placed at the top. Example: width 200
    // gives left 189, inside the strip at 185..199.
    const int top = boxType == 2 ? height - 12 : 6;
    return {left, top, 6, 6};
}

bool FadeWindow::triggersCloseBox(int x, int y) const
{
    return triggersBox(closeBoxType, x, y);
}

bool FadeWindow::triggersBox(int boxType, int x, int y) const
{
    // Types below 1 mean the window has no such box.
    if (boxType < 1)
        return false;
    const QRect r = boxRect(boxType, width(), height());
    return containsPoint(r.left(), r.top(), r.width(), r.height(), x, y);
}

void FadeWindow::drawBox(QPainter &g, int boxType, bool hovered, bool bar)
{
    // On the strip the box is a hole in it; without a strip, a spot of it.
    const QColor fill = theme(sideBar ? "WindowBackDrop" : "WindowBorder");
    const QColor mark = theme(sideBar ? "WindowBorder" : "WindowBackDrop");
    const QRect r = boxRect(boxType, g.device()->width(), g.device()->height());
    g.fillRect(r, fill);
    if (hovered) {
        g.save();
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(mark);
        // The hover mark is a 4×4 dot inset 1 pixel in the 6×6 box.
        g.drawEllipse(QRect(r.left() + 1, r.top() + 1, 4, 4));
        g.restore();
    } else if (bar) {
        // An idle minimise box shows a 2-pixel bar across its middle rows.
        g.fillRect(QRect(r.left(), r.top() + 2, 6, 2), mark);
    }
}

void FadeWindow::drawCloseBox(QPainter &g)
{
    if (closeBoxType >= 1)
        drawBox(g, closeBoxType, triggersCloseBox(-10000, -10000), false);
}

void FadeWindow::drawMinimiseBox(QPainter &g)
{
    if (minBoxType >= 1)
        drawBox(g, minBoxType, triggersBox(minBoxType, -10000, -10000), true);
}

void FadeWindow::updateBoxes()
{
    // Only the box areas are repainted, not the whole window.
    if (closeBoxType >= 1)
        update(boxRect(closeBoxType, width(), height()));
    if (minBoxType >= 1)
        update(boxRect(minBoxType, width(), height()));
}

void FadeWindow::toggleMinimise()
{
    int targetWidth = kStripWidth;
    if (!m_minDict) {
        Collapsed c;
        c.width = width();
        // Only direct children that are not windows themselves are hidden; each one's visibility
        // is recorded so a child that was hidden stays hidden after restoring.
        const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *w : children) {
            if (w->isWindow())
                continue;
            c.visibility.append({w, !w->isHidden()});
            w->hide();
        }
        c.minimumWidth = minimumWidth();
        m_minDict = std::move(c);
        // The minimum width is lowered so the window can shrink to the strip; the old value is
        // given back on restoring.
        if (minimumWidth() > kStripWidth)
            setMinimumWidth(kStripWidth);
    } else {
        targetWidth = m_minDict->width;
        for (const auto &[w, visible] : m_minDict->visibility) {
            // Children deleted while collapsed have null pointers and are skipped.
            if (w)
                w->setVisible(visible);
        }
        setMinimumWidth(m_minDict->minimumWidth);
        m_minDict.reset();
    }
    UIDeclares::SmoothMovement(this, geometry().y(), geometry().x(), targetWidth, height());
    update();
}

const QMap<int, FadeWindow::Group> &FadeWindow::borders()
{
    if (!m_borders) {
        m_borders.emplace();
        // m_borders is set before defineBorders runs, so its addBorder calls reach borders()
        // without calling defineBorders again. resizeEvent clears the groups, so they are rebuilt
        // on the next paint.
        defineBorders();
    }
    return *m_borders;
}

void FadeWindow::addBorder(QWidget *control, std::optional<int> group)
{
    if (!control)
        return;
    // Automatic ids go below the lowest id used so far. Example: addBorder(c, -5) and then
    // addBorder(d) puts d in group -6.
    const int id = group.value_or(m_minGroupID - 1);
    if (id < m_minGroupID)
        m_minGroupID = id;
    borders();
    Group &g = (*m_borders)[id];
    // The control's rectangle in the window's coordinates; the first control sets the group's
    // area, later ones widen it.
    const QRect r(control->mapTo(this, QPoint(0, 0)), control->size());
    QRect area = r;
    if (!g.controls.isEmpty())
        area = QRect(g.left, g.top, g.width, g.height).united(r);
    // Adding a control twice keeps one entry but still grows the area to its current rectangle.
    if (!g.controls.contains(control))
        g.controls.append(control);
    g.left = area.left();
    g.top = area.top();
    g.width = area.width();
    g.height = area.height();
}

void FadeWindow::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    const int w = width();
    const int h = height();
    // The subclass paints over the backdrop but under the frame, strip, boxes and group frames.
    g.fillRect(0, 0, w, h, theme("WindowBackDrop"));
    Event_Paint(g);

    const QColor border = theme("WindowBorder");
    g.setPen(QPen(border, 1));
    g.setBrush(Qt::NoBrush);
    g.drawRect(0, 0, w - 1, h - 1);
    if (sideBar)
        g.fillRect(w - kStripWidth, 0, kStripWidth, h, border);
    drawCloseBox(g);
    drawMinimiseBox(g);

    const auto &groups = borders();
    if (!groups.isEmpty()) {
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(theme("ControlBorder"), 1));
        const int b = borderBorder;
        for (const Group &grp : groups) {
            const QRectF r(grp.left - b, grp.top - b, grp.width + 2 * b, grp.height + 2 * b);
            // Each frame is enlarged by borderBorder on every side; the half-pixel inset puts the
            // 1-pixel antialiased line on pixel centres.
            g.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
    }
}

void FadeWindow::closeEvent(QCloseEvent *event)
{
    if (Event_CancelClose()) {
        // A cancelled close keeps the window open and on the update list.
        event->ignore();
        return;
    }
    uiTimer()->removeFromUpdateList(this);
    Event_Close();
    event->accept();
}

void FadeWindow::mousePressEvent(QMouseEvent *event)
{
    m_dragging = false;
    const QPoint p = event->position().toPoint();
    m_pointer = p;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The close box is tested first; close() goes through closeEvent, so Event_CancelClose can
    // still keep the window open.
    if (triggersCloseBox(p.x(), p.y())) {
        event->accept();
        close();
        return;
    }
    if (triggersBox(minBoxType, p.x(), p.y())) {
        // While a poll is starting the press is ignored and passes on to the parent.
        if (Seam<PollStartQuery>::get().pollStarting()) {
            event->ignore();
            return;
        }
        event->accept();
        toggleMinimise();
        return;
    }
    // Any other press inside the window (edges included) starts a drag from this point.
    if (p.x() >= 0 && p.x() <= width() && p.y() >= 0 && p.y() <= height()) {
        mouseStartX = p.x();
        mouseStartY = p.y();
        m_dragging = true;
        event->accept();
        return;
    }
    event->ignore();
}

void FadeWindow::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    m_pointer = p;
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        // The point first pressed stays under the pointer.
        move(x() + (p.x() - mouseStartX), y() + (p.y() - mouseStartY));
        return;
    }
    // The boxes light up under the pointer.
    updateBoxes();
    Event_MouseMove(p.x(), p.y());
}

void FadeWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void FadeWindow::enterEvent(QEnterEvent *event)
{
    m_pointer = event->position().toPoint();
    updateBoxes();
    // Entering any window brings every registered window back to full opacity.
    setDesirredAlpha(1.0f);
    QWidget::enterEvent(event);
}

void FadeWindow::leaveEvent(QEvent *event)
{
    if (fadeOut)
        setDesirredAlpha(0.2f);
    // The boxes lose their hover marks.
    m_pointer.reset();
    updateBoxes();
    QWidget::leaveEvent(event);
}

void FadeWindow::resizeEvent(QResizeEvent *event)
{
    // Controls may have moved, so the groups are rebuilt on the next paint.
    m_borders.reset();
    QWidget::resizeEvent(event);
    Event_Resized();
}
