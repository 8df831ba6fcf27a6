// Text drawing helpers used by charts, grids and windows: text centred on a
// point and the height of a multi-line text. Text sizes are pixel sizes, as
// the window layouts are measured in pixels.
#pragma once

#include <QFont>
#include <QString>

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

// A window's font as its layout names it: a face, a pixel size, bold and
// italic; a face the system lacks falls back to the default one.
QFont pixelFont(const QString &family, int pixelSize, bool bold = false, bool italic = false);

} // namespace GraphicsExtensions
