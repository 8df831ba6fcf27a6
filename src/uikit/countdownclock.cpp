#include "uikit/countdownclock.h"

#include "support/gui/picmover.h"

#include "support/ticks.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace {

// The smallest text size the clock shrinks to; below it the digits stop
// being readable, so a too-narrow clock clips instead.
constexpr int kMinimumPixelSize = 6;

} // namespace

CountdownClock::CountdownClock(QWidget *parent)
    : QWidget(parent)
{
    // Not an opaque paint: the clock draws only its text and pie, and the
    // window's backdrop shows through the rest.
}

void CountdownClock::start(qint32 seconds)
{
    startTicks = Ticks::now();
    m_duration = seconds;
    m_countUp = seconds < 0;
}

double CountdownClock::elapsed() const
{
    if (startTicks == 0)
        return 0;
    return double(Ticks::now() - startTicks) / 60.0;
}

double CountdownClock::remaining()
{
    if (m_duration < 0)
        return 0;
    double r = double(m_duration) - elapsed();
    if (r < 0 || !running()) {
        startTicks = 0;
        r = 0;
    }
    return r;
}

QString CountdownClock::timeText(double seconds)
{
    const qint64 n = std::max<qint64>(0, qint64(std::round(seconds)));
    return QStringLiteral("%1:%2").arg(n / 60).arg(n % 60, 2, 10, QLatin1Char('0'));
}

int CountdownClock::fittingPixelSize(const QString &text, int startSize, int available) const
{
    return std::max(kMinimumPixelSize, PicMover::fittingPixelSize(font(), text, available,
                                                                  std::max(startSize, kMinimumPixelSize),
                                                                  kMinimumPixelSize));
}

CountdownClock::Face CountdownClock::face()
{
    Face out;
    const int h = height();
    const int d = h - 4;
    const int available = width() - d - 4;

    QColor colour = m_normalColor;
    const double r = remaining();
    // Over the last five seconds the colour flips every quarter second.
    if (r <= 5 && qint64(std::round(r * 4)) % 2 == 0)
        colour = m_hiliteColor;

    const double t = m_countUp ? elapsed() : remaining();
    out.shownSeconds = t;
    out.text = timeText(t);
    out.textColour = colour;
    out.fontPixelSize = fittingPixelSize(out.text, h - 4, available);
    QFont f = font();
    f.setPixelSize(out.fontPixelSize);
    const QFontMetrics fm(f);
    // Halves are dropped once, from the whole sum, not from each part.
    out.textBaseline = int(std::floor(h / 2.0 - fm.height() / 2.0 + fm.ascent()));

    out.disc = t >= 60;
    out.discColour = colour;
    if (qint64(std::floor(t / 60)) % 2 != 0)
        colour = m_hiliteColor;
    out.wedgeColour = colour;
    out.sweepRadians = -2 * std::numbers::pi * t / 60 * (m_countUp ? -1 : 1);
    return out;
}

void CountdownClock::paintEvent(QPaintEvent *)
{
    const Face f = face();
    const int w = width();
    const int h = height();
    const int d = h - 4;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QFont font = this->font();
    font.setPixelSize(f.fontPixelSize);
    p.setFont(font);
    p.setPen(f.textColour);
    p.drawText(2, f.textBaseline, f.text);

    const QRect circle(w - d - 2, 2, d, d);
    p.setPen(Qt::NoPen);
    if (f.disc) {
        p.setBrush(f.discColour);
        p.drawEllipse(circle);
    }
    // The disc stands for the whole minutes; the wedge shows the current one.
    const double turn = 2 * std::numbers::pi;
    const double sweep = std::fmod(f.sweepRadians, turn);
    if (sweep != 0) {
        // Qt counts angles anticlockwise from three o'clock in 1/16 degree,
        // the clock clockwise from twelve o'clock in radians.
        const int span = int(std::lround(-sweep * 180 / std::numbers::pi * 16));
        p.setBrush(f.wedgeColour);
        p.drawPie(circle, 90 * 16, span);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(m_normalColor, 1));
    p.drawEllipse(QRectF(circle).adjusted(0.5, 0.5, -0.5, -0.5));
}
