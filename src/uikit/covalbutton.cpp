/*
 * Implements the round button. The hover and pressed flags change only through their setters,
 * which repaint only on a real change, and together they pick the fill and border colours. The hit
 * test uses the circle inscribed in the control, in parent coordinates. A left press anywhere in
 * the control sets the pressed flag, and the release raises Action only inside the circle.
 */
#include "uikit/covalbutton.h"

#include "support/gui/resources.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

COvalButton::COvalButton(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
}

void COvalButton::setMaskPic(const QImage &picture)
{
    m_maskPic = picture;
    // The stencil is derived once per picture, and the cache is cleared so tints composed from the
    // previous stencil are not reused.
    m_stencil = Stencil::maskOf(picture);
    m_cache.clear();
    update();
}

void COvalButton::setMaskPic(const QString &themePictureName)
{
    setMaskPic(Resources::ThemePicture(QString(), themePictureName).toImage());
}

void COvalButton::setMouseIsOver(bool over)
{
    if (over == mMouseIsOver)
        return;
    mMouseIsOver = over;
    update();
}

void COvalButton::setMouseIsDown(bool down)
{
    if (down == mMouseIsDown)
        return;
    mMouseIsDown = down;
    update();
}

bool COvalButton::ovalContainsPoint(int x, int y) const
{
    // The centre comes from the control's position in its parent, so x and y must be parent
    // coordinates. For example, a 100x40 control at (10,10) has centre (60,30) and radius 20, so
    // (60,49) is inside but (60,50) is not.
    const double cx = QWidget::x() + width() / 2.0;
    const double cy = QWidget::y() + height() / 2.0;
    const double r = std::min(width(), height()) / 2.0;
    const double dx = x - cx;
    const double dy = y - cy;
    return dx * dx + dy * dy < r * r;
}

QColor COvalButton::currentFillColor() const
{
    // Pressed while the pointer is outside shows the resting colours, so dragging out of a held
    // button makes it look released.
    if (!mMouseIsOver)
        return FillColor;
    return mMouseIsDown ? ClickFillColor : HoverFillColor;
}

QColor COvalButton::currentBorderColor() const
{
    if (!mMouseIsOver)
        return BorderColor;
    return mMouseIsDown ? ClickBorderColor : HoverBorderColor;
}

void COvalButton::Push()
{
    const bool down = mMouseIsDown;
    const bool over = mMouseIsOver;
    setMouseIsOver(true);
    setMouseIsDown(true);
    // A handler of Action may delete the button; the guard keeps the restore from touching a
    // destroyed object.
    QPointer<COvalButton> self(this);
    emit Action();
    if (!self)
        return;
    setMouseIsDown(down);
    setMouseIsOver(over);
}

void COvalButton::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    const QRectF oval(rect());
    g.setPen(Qt::NoPen);
    g.setBrush(currentFillColor());
    g.drawEllipse(oval);
    if (BorderWidth >= 1) {
        const double half = BorderWidth / 2.0;
        g.setPen(QPen(currentBorderColor(), BorderWidth));
        g.setBrush(Qt::NoBrush);
        g.drawEllipse(oval.adjusted(half, half, -half, -half));
    }
    if (m_stencil.isNull())
        return;
    const QRect place = Stencil::centredPlace(m_stencil.deviceIndependentSize().toSize(), size());
    // The icon is tinted in the current border colour, so it follows the hover and press states.
    g.drawPixmap(0, 0, m_cache.get(m_stencil, size(), place, currentBorderColor(), devicePixelRatioF()));
    emit Paint(&g);
}

bool COvalButton::overAt(const QPointF &local) const
{
    // Event positions are local; mapping them to the parent gives the coordinates
    // ovalContainsPoint expects.
    const QPoint p = mapToParent(local.toPoint());
    return ovalContainsPoint(p.x(), p.y());
}

void COvalButton::enterEvent(QEnterEvent *event)
{
    setMouseIsOver(overAt(event->position()));
    QWidget::enterEvent(event);
}

void COvalButton::mouseMoveEvent(QMouseEvent *event)
{
    setMouseIsOver(overAt(event->position()));
}

void COvalButton::leaveEvent(QEvent *event)
{
    setMouseIsOver(false);
    QWidget::leaveEvent(event);
}

void COvalButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Taken everywhere in the control, corners included; only the circle
    // counts when the press is released.
    setMouseIsDown(true);
    event->accept();
}

void COvalButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !mMouseIsDown) {
        event->ignore();
        return;
    }
    // The release tests the position again, so a press that drifted outside the circle ends
    // without Action.
    setMouseIsOver(overAt(event->position()));
    if (mMouseIsOver) {
        QPointer<COvalButton> self(this);
        emit Action();
        if (!self)
            return;
    }
    setMouseIsDown(false);
}
