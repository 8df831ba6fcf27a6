// The colours in which the results display paints the answers A to E: the
// chart's slices, bars and tags and the correct-answer strip's slots share
// them.
#pragma once

#include <QColor>

namespace AnswerColours {

// Answer codes 1 to 5 (A to E); black for any other code.
QColor answer(int code);
// Every answer's colour in the monochrome chart.
QColor monochrome();
// The correct answer once it is marked, and every other answer then.
QColor correct();
QColor wrong();
// The monochrome mode: the setting "ChartType" is 2.
bool monochromeChart();

} // namespace AnswerColours
