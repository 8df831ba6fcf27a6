// Stencil icons: a picture whose dark parts form a symbol, shown in one
// colour. The mask is worked out once per icon and the tinted picture once
// per colour and size, so a repaint only copies pixels.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>

namespace Stencil {

// The picture as coverage: dark opaque, white clear. Transparent parts of
// the picture count as white (they show nothing).
QImage maskOf(const QImage &picture);

// A picture of `size` in `colour` wherever the mask, drawn at `place`
// (stretched to it), covers; clear elsewhere.
QImage tinted(const QImage &mask, const QSize &size, const QRect &place, const QColor &colour,
              qreal devicePixelRatio = 1.0);

// Where a picture of `own` size sits centred in `area`; half pixels of the
// centring go to the left and top.
QRect centredPlace(const QSize &own, const QSize &area);

// The few tinted pictures of one control (one per state colour), dropped
// when the icon, the control's size or the placement change.
class Cache
{
public:
    void clear() { m_pixmaps.clear(); }
    QPixmap get(const QImage &mask, const QSize &size, const QRect &place, const QColor &colour,
                qreal devicePixelRatio);
    qsizetype size() const { return m_pixmaps.size(); }
    int builds() const { return m_builds; }

private:
    QHash<QRgb, QPixmap> m_pixmaps;
    QSize m_size;
    QRect m_place;
    qreal m_ratio = 0;
    int m_builds = 0;
};

} // namespace Stencil
