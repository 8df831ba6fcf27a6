/*
 * Gives the results display its fixed answer colours, with monochrome reusing answer A's colour,
 * and tells monochrome mode from the ChartType preference.
 */
#include "results/answercolours.h"

#include "support/preferences.h"

namespace AnswerColours {

QColor answer(int code)
{
    static const QColor colours[] = {
        QColor(36, 152, 218), QColor(195, 56, 105), QColor(238, 236, 43), QColor(131, 77, 211), QColor(231, 140, 22),
    };
    // Code 3 takes colours[2], the table's third entry; the range check keeps codes like 0 or 6
    // from indexing outside the table.
    return code >= 1 && code <= 5 ? colours[code - 1] : QColor(0, 0, 0);
}

QColor monochrome()
{
    return answer(1);
}

QColor correct()
{
    return {7, 224, 23};
}

QColor wrong()
{
    return {135, 14, 5};
}

bool monochromeChart()
{
    // With no saved setting the default 1 applies, so monochrome stays off until ChartType is set
    // to 2.
    return Preferences::PrefsInt(QStringLiteral("ChartType"), 1) == 2;
}

} // namespace AnswerColours
