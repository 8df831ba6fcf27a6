/*
 * Turns the widget's paint and pointer events into signals, so the window holding the canvas draws
 * and handles the pointer in its own slots. Each paint is counted, and the painter lives only
 * while Paint is emitted.
 */
#include "results/eventcanvas.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

EventCanvas::EventCanvas(QWidget *parent)
    : QWidget(parent)
{
    // Tracking makes moves arrive with no button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void EventCanvas::paintEvent(QPaintEvent *)
{
    ++m_paints;
    QPainter g(this);
    emit Paint(&g);
}

void EventCanvas::enterEvent(QEnterEvent *event)
{
    emit MouseEnter();
    QWidget::enterEvent(event);
}

void EventCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    emit MouseMove(p.x(), p.y());
    // Dragging the window by its background goes on through the canvas.
    event->ignore();
}

void EventCanvas::leaveEvent(QEvent *event)
{
    emit MouseExit();
    QWidget::leaveEvent(event);
}

void EventCanvas::mousePressEvent(QMouseEvent *event)
{
    // Any other press, or one with no MouseDown receiver, is ignored and so reaches the parent
    // widget.
    if (event->button() != Qt::LeftButton || !isSignalConnected(QMetaMethod::fromSignal(&EventCanvas::MouseDown))) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    emit MouseDown(p.x(), p.y());
    event->accept();
}
