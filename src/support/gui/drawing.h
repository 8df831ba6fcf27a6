// Small drawing and colour helpers used by charts, grids and windows: text
// centred on a point, the height of a multi-line text, darker and lighter
// colours, and shrinking a label's font until its text fits. Text sizes are
// pixel sizes, as the window layouts are measured in pixels.
#pragma once

#include <QColor>
#include <QString>

class QFont;
class QLabel;
class QPainter;

namespace GraphicsExtensions {

// Draws the text with its baseline at y, centred on x. A wrap width of 0
// means no wrapping; `condense` squeezes a wider text into the wrap width.
void DrawCentredString(QPainter &g, const QString &text, int x, int y, int wrapWidth = 0,
                       bool condense = false);
// The left end of a text `textWidth` pixels wide centred on x.
int centredLeft(double textWidth, int x);
// Sum of the heights of the text's lines, each wrapped at the width.
int RealStringHeight(QPainter &g, const QString &text, int wrapWidth);

// The text drawn with the left end of its first baseline at (x, y), wrapped
// at `wrapWidth` (0: not wrapped), squeezed to it when `condense` is set.
void drawString(QPainter &g, const QString &text, int x, int y, int wrapWidth = 0, bool condense = false);
// The height of the text wrapped at the width (0: not wrapped).
int stringHeight(QPainter &g, const QString &text, int wrapWidth);

} // namespace GraphicsExtensions

namespace ColourExtensions {

// Every channel halved (#6CC54F -> #366227).
QColor halfBright(const QColor &c);
// Every channel halfway to white (#000000 -> #7F7F7F).
QColor highlight(const QColor &c);

} // namespace ColourExtensions

namespace PicMover {

// The largest pixel size from `startSize` down at which the text, in the
// font's face, is at most `available` pixels wide. The search ends at
// `minimumSize`, or one below a start size that is already there.
int fittingPixelSize(const QFont &font, const QString &text, double available, int startSize, int minimumSize);

// Sets the label's pixel size to the largest size from `startSize` down at
// which its text fits the label's width less 4 pixels, not going below
// `minimumSize`.
void AdjustFontForText(QLabel *label, int startSize, int minimumSize);

} // namespace PicMover
