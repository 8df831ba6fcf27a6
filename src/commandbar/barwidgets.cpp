#include "commandbar/barwidgets.h"

#include <QPainter>

BusyWheel::BusyWheel(QWidget *parent)
    : QWidget(parent)
{
    // It turns over the play button, which looks ready meanwhile: a click on
    // it is the button's.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 8;
        update();
    });
}

void BusyWheel::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    g.translate(width() / 2.0, height() / 2.0);
    const double r = std::min(width(), height()) / 2.0;
    for (int i = 0; i < 8; ++i) {
        // The spoke at the wheel's step is darkest; the ones behind it fade.
        const int age = (m_step - i + 8) % 8;
        QColor c(Qt::black);
        c.setAlphaF(1.0 - age / 9.0);
        g.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
        g.save();
        g.rotate(i * 45.0);
        g.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
        g.restore();
    }
}

void BusyWheel::showEvent(QShowEvent *event)
{
    m_spin.start();
    QWidget::showEvent(event);
}

void BusyWheel::hideEvent(QHideEvent *event)
{
    m_spin.stop();
    QWidget::hideEvent(event);
}

PaintCanvas::PaintCanvas(QWidget *parent)
    : QWidget(parent)
{
}

void PaintCanvas::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    emit Paint(g);
}
