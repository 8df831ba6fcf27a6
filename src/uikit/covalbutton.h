// The round button: a filled circle or ellipse with its own fill and border
// colours for the normal, pointer-over and pressed states, a circular hit
// area and an optional stencil icon in the border colour. The welcome
// window's Start button is one.
#pragma once

#include "uikit/stencil.h"

#include <QColor>
#include <QImage>
#include <QWidget>

class COvalButton : public QWidget
{
    Q_OBJECT
public:
    explicit COvalButton(QWidget *parent = nullptr);

    // The looks: at rest, under the pointer, and pressed; a border
    // narrower than 1 is not drawn.
    void setFillColor(const QColor &colour) { FillColor = colour; }
    void setBorderColor(const QColor &colour) { BorderColor = colour; }
    void setBorderWidth(int width) { BorderWidth = width; }
    void setHoverFillColor(const QColor &colour) { HoverFillColor = colour; }
    void setHoverBorderColor(const QColor &colour) { HoverBorderColor = colour; }
    void setClickFillColor(const QColor &colour) { ClickFillColor = colour; }
    void setClickBorderColor(const QColor &colour) { ClickBorderColor = colour; }
    // The fill at rest.
    QColor restingFillColor() const { return FillColor; }

    // The icon stencil (dark parts coloured); a null picture removes it.
    void setMaskPic(const QImage &picture);
    void setMaskPic(const QString &themePictureName);
    QImage MaskPic() const { return m_maskPic; }

    bool MouseIsOver() const { return mMouseIsOver; }
    void setMouseIsOver(bool over);
    bool MouseIsDown() const { return mMouseIsDown; }
    void setMouseIsDown(bool down);

    // x and y in the parent's coordinates: inside the circle inscribed in
    // the control (strictly), also when the control is wider than tall.
    bool ovalContainsPoint(int x, int y) const;
    QColor currentFillColor() const;
    QColor currentBorderColor() const;
    // A press in code; leaves the hover and press state as they were.
    void Push();

signals:
    void Action();
    void Paint(QPainter *g);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool overAt(const QPointF &local) const;

    QColor FillColor = Qt::white;
    QColor BorderColor = Qt::black;
    int BorderWidth = 1;
    QColor HoverFillColor = Qt::white;
    QColor HoverBorderColor = Qt::black;
    QColor ClickBorderColor = Qt::black;
    QColor ClickFillColor = Qt::white;
    QImage m_maskPic;
    QImage m_stencil;
    Stencil::Cache m_cache;
    bool mMouseIsOver = false;
    bool mMouseIsDown = false;
};
