/*
 * Draws a themed icon as a clickable button. setIcon stores the picture as ARGB32 along with its
 * stencil mask. paintEvent draws that mask tinted with a colour chosen from the enabled state, the
 * value and hover, through a cache that a new icon or a resize clears. Presses and releases apply
 * push, toggle or radio behaviour to m_value, and raiseAction emits Action. While pressed, the
 * button watches its top-level window for Close and Show, so that after an Action that closed the
 * window it skips any further repaint.
 */
#include "uikit/clickcanvas.h"

#include "support/gui/resources.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

ClickCanvas::ClickCanvas(QWidget *parent)
    : QWidget(parent)
{
    // Tracking delivers move events without a button held, which the hover highlight needs.
    setMouseTracking(true);
    // The button paints over whatever its window draws behind it.
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAutoFillBackground(false);
}

ClickCanvas::ClickCanvas(const QString &iconName, QWidget *parent)
    : ClickCanvas(parent)
{
    setIcon(iconName);
}

void ClickCanvas::setIcon(const QImage &picture)
{
    // A null picture leaves the previous icon and mask in place.
    if (picture.isNull())
        return;
    m_icon = picture.convertToFormat(QImage::Format_ARGB32);
    m_mask = Stencil::maskOf(m_icon);
    // The cached tinted pixmaps were made from the old mask.
    m_cache.clear();
    update();
}

void ClickCanvas::setIcon(const QPixmap &picture)
{
    if (!picture.isNull())
        setIcon(picture.toImage());
}

void ClickCanvas::setIcon(const QString &name)
{
    setIcon(Resources::ThemePicture(QString(), name));
}

QColor ClickCanvas::themeColour(const char *suffix) const
{
    // A colour key is the button class followed by the suffix, so hover uses the class name plus
    // "Button.2".
    return Resources::ThemeColour(QString(), m_buttonClass + QLatin1String(suffix));
}

QColor ClickCanvas::normalColor() const
{
    return themeColour("Button.1");
}

QColor ClickCanvas::hiliteColor() const
{
    return themeColour("Button.2");
}

QColor ClickCanvas::clickColor() const
{
    return themeColour("Button.3");
}

QColor ClickCanvas::disabledColor() const
{
    return themeColour("Button.4");
}

QColor ClickCanvas::stateColor() const
{
    // Disabled outranks the value, which outranks hover.
    if (!isEnabled())
        return disabledColor();
    if (m_value)
        return clickColor();
    if (mMouseOver)
        return hiliteColor();
    return normalColor();
}

// Tests a point in the parent's coordinates against geometry, with the right and bottom edges
// excluded; callers map local points to the parent first.
bool ClickCanvas::containsPoint(int x, int y) const
{
    const QRect g = geometry();
    return g.left() <= x && x < g.left() + g.width() && g.top() <= y && y < g.top() + g.height();
}

QSize ClickCanvas::sizeHint() const
{
    if (!m_icon.isNull())
        return m_icon.deviceIndependentSize().toSize();
    return QWidget::sizeHint();
}

QRect ClickCanvas::iconPlace() const
{
    // m_scale stretches the icon over the whole widget; otherwise it keeps its own size and is
    // centred.
    if (m_scale)
        return rect();
    return Stencil::centredPlace(m_icon.deviceIndependentSize().toSize(), size());
}

void ClickCanvas::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    if (m_hasBorder) {
        g.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel antialiased border on pixel centres.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_hasBackColor) {
            g.setPen(Qt::NoPen);
            g.setBrush(m_backColor);
            g.drawRoundedRect(r, 4, 4);
        }
        g.setPen(QPen(Resources::ThemeColour(QString(), QStringLiteral("ControlBorder")), 1));
        g.setBrush(Qt::NoBrush);
        g.drawRoundedRect(r, 4, 4);
        g.setRenderHint(QPainter::Antialiasing, false);
    }
    if (m_mask.isNull())
        return;
    // The cached pixmap has the widget's size, with the icon at iconPlace, so it is drawn at the
    // origin.
    g.drawPixmap(0, 0, m_cache.get(m_mask, size(), iconPlace(), stateColor(), devicePixelRatioF()));
    // Emitted after the icon is drawn, so receivers paint over it with the same painter.
    emit Paint(&g);
}

void ClickCanvas::resizeEvent(QResizeEvent *event)
{
    m_cache.clear();
    QWidget::resizeEvent(event);
}

void ClickCanvas::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void ClickCanvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Open is emitted only on the first show.
    if (!m_opened) {
        m_opened = true;
        emit Open();
    }
}

void ClickCanvas::updateHover(const QPoint &local)
{
    const QPoint p = mapToParent(local);
    bool over = isEnabled() && containsPoint(p.x(), p.y());
    // m_falseMouseOver can refuse hover at points that are inside the rectangle.
    if (over && m_falseMouseOver && m_falseMouseOver(p.x(), p.y()))
        over = false;
    mMouseOver = over;
}

void ClickCanvas::enterEvent(QEnterEvent *event)
{
    const bool before = mMouseOver;
    updateHover(event->position().toPoint());
    emit MouseEnter();
    // Repaints only when hover actually changed.
    if (before != mMouseOver)
        update();
    QWidget::enterEvent(event);
}

void ClickCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed) {
        // The pressed look follows nothing but the press itself; the window
        // only asks for a fresh paint on each drag step.
        update();
        return;
    }
    const bool before = mMouseOver;
    updateHover(event->position().toPoint());
    emit MouseMove();
    if (before != mMouseOver)
        update();
}

void ClickCanvas::leaveEvent(QEvent *event)
{
    const bool before = mMouseOver;
    mMouseOver = false;
    emit MouseExit();
    if (before)
        update();
    QWidget::leaveEvent(event);
}

void ClickCanvas::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = mapToParent(event->position().toPoint());
    // A negative m_mode makes the button ignore presses, leaving them to whatever is behind it.
    if (event->button() != Qt::LeftButton || !isEnabled() || m_mode < 0 || !containsPoint(p.x(), p.y())) {
        event->ignore();
        return;
    }
    watchWindow();
    m_pressed = true;
    // Kept so that a toggle released outside can go back to how it was.
    m_valueBeforePress = m_value;
    if (m_mode == PushMode)
        m_value = true;
    else if (m_mode == ToggleMode)
        m_value = !m_value;
    update();
    event->accept();
}

void ClickCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    const QPoint p = mapToParent(event->position().toPoint());
    const bool inside = containsPoint(p.x(), p.y());
    // A toggle that is off turns on at press. Released outside, it goes back off; released inside,
    // it stays on and raises Action. A radio button is set only on release, inside or not.
    if (m_mode == PushMode)
        m_value = false;
    else if (m_mode == ToggleMode && !inside)
        m_value = m_valueBeforePress;
    else if (m_mode == RadioMode)
        m_value = true;
    // If Action closed the window or deleted the button, this returns before update touches it.
    if (inside && !raiseAction())
        return;
    if (!m_closing)
        update();
}

void ClickCanvas::push()
{
    watchWindow();
    m_value = true;
    update();
    // push raises Action without the mouse; a push button shows as pressed during Action and is
    // reset after it.
    if (!raiseAction())
        return;
    if (m_mode == PushMode)
        m_value = false;
    update();
}

bool ClickCanvas::raiseAction()
{
    // The QPointer becomes null if an Action handler deletes the button.
    QPointer<ClickCanvas> self(this);
    // Cleared first, so only a Close that arrives during this emit counts.
    m_closeSeen = false;
    emit Action();
    if (!self)
        return false;
    // A close that went through (not refused by the window) hides it, or
    // deletes it.
    if (m_closeSeen && (!m_watchedWindow || !m_watchedWindow->isVisible()))
        m_closing = true;
    return !m_closing;
}

void ClickCanvas::watchWindow()
{
    QWidget *w = window();
    if (w == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = w;
    // A button that is its own window does not filter its own events.
    if (w && w != this)
        w->installEventFilter(this);
}

bool ClickCanvas::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow) {
        if (event->type() == QEvent::Close)
            m_closeSeen = true;
        else if (event->type() == QEvent::Show)
            m_closing = false; // a shared window shown again is open again
    }
    return QWidget::eventFilter(watched, event);
}
