/*
 * Turns a picture into a black coverage mask and paints that mask in one colour at a given place.
 * The cache keeps one tinted pixmap per colour while the size, place and pixel ratio stay the
 * same.
 */
#include "uikit/stencil.h"

#include <QPainter>

namespace Stencil {

QImage maskOf(const QImage &picture)
{
    if (picture.isNull())
        return {};
    const QImage src = picture.convertToFormat(QImage::Format_ARGB32);
    QImage mask(src.size(), QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(picture.devicePixelRatio());
    for (int y = 0; y < src.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(mask.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QRgb p = in[x];
            // Opaque black (alpha 255, gray 0) gives 255, and opaque white gives 0. A
            // half-transparent mid-gray (alpha 128, gray 128) gives 128*127/255 = 63.
            const int cover = qAlpha(p) * (255 - qGray(p)) / 255;
            out[x] = qRgba(0, 0, 0, cover); // premultiplied black
        }
    }
    return mask;
}

QImage tinted(const QImage &mask, const QSize &size, const QRect &place, const QColor &colour,
              qreal devicePixelRatio)
{
    QImage out((QSizeF(size) * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(devicePixelRatio);
    out.fill(Qt::transparent);
    if (mask.isNull() || size.isEmpty())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(place), mask, QRectF(mask.rect()));
    // SourceIn keeps the coverage the mask left and replaces its colour, so the fill shows only
    // where the mask was drawn.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(QPoint(0, 0), size), colour);
    return out;
}

QRect centredPlace(const QSize &own, const QSize &area)
{
    // Truncation: with area 11 and own 8, 1.5 becomes 1. With area 8 and own 11, -1.5 becomes -1.
    const int x = int((area.width() - own.width()) / 2.0);
    const int y = int((area.height() - own.height()) / 2.0);
    return {QPoint(x, y), own};
}

QPixmap Cache::get(const QImage &mask, const QSize &size, const QRect &place, const QColor &colour,
                   qreal devicePixelRatio)
{
    // A new size, place or ratio makes every held pixmap stale, so all are dropped; within one
    // geometry the colour alone is the key.
    if (size != m_size || place != m_place || devicePixelRatio != m_ratio) {
        m_pixmaps.clear();
        m_size = size;
        m_place = place;
        m_ratio = devicePixelRatio;
    }
    const QRgb key = colour.rgba();
    auto it = m_pixmaps.constFind(key);
    if (it != m_pixmaps.constEnd())
        return *it;
    // Counted only on a miss, so a cache hit leaves builds unchanged.
    ++m_builds;
    QPixmap pm = QPixmap::fromImage(tinted(mask, size, place, colour, devicePixelRatio));
    m_pixmaps.insert(key, pm);
    return pm;
}

} // namespace Stencil
