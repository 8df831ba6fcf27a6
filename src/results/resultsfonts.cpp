#include "results/resultsfonts.h"

#include <QHash>

namespace ResultsFonts {
namespace {

// Humanist sans for the sans faces; a rounded sans for the rounded one.
// "Tebuchet MS" is how the grid names its face; it means the same face.
const QHash<QString, QString> &standIns()
{
    static const QHash<QString, QString> map{
        {QStringLiteral("trebuchet ms"), QStringLiteral("Open Sans")},
        {QStringLiteral("tebuchet ms"), QStringLiteral("Open Sans")},
        {QStringLiteral("arial rounded mt bold"), QStringLiteral("Quicksand")},
    };
    return map;
}

} // namespace

QString standIn(const QString &family)
{
    return standIns().value(family.toLower());
}

QFont font(const QString &family, int pixelSize, bool bold)
{
    const QString replacement = standIn(family);
    QFont f(replacement.isEmpty() ? family : replacement);
    f.setPixelSize(qMax(1, pixelSize));
    // The rounded face is bold by its very name; its stand-in's plain cut is
    // too light beside it, so plain takes the medium cut and bold the bold.
    if (family.compare(QLatin1String("Arial Rounded MT Bold"), Qt::CaseInsensitive) == 0)
        f.setWeight(bold ? QFont::Bold : QFont::Medium);
    else
        f.setBold(bold);
    return f;
}

} // namespace ResultsFonts
