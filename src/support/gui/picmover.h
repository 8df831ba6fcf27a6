// Shrinking a label's font until its text fits (pixel sizes).
#pragma once

#include <QString>

class QFont;
class QLabel;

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
