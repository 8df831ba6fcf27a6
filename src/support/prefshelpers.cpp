#include "support/prefshelpers.h"

#include "support/preferences.h"
#include "support/variantconv.h"

namespace PrefsHelpers {

bool ShowingGrid()
{
    return Preferences::PrefsText(QStringLiteral("ShowGrid"), QStringLiteral("False"))
               .compare(QStringLiteral("False"), Qt::CaseInsensitive)
        != 0;
}

bool UsingBigCommandBar()
{
    return Preferences::PrefsText(QStringLiteral("CommandBarSize"), QStringLiteral("Small"))
               .compare(QStringLiteral("Small"), Qt::CaseInsensitive)
        != 0;
}

qint32 countDownTime()
{
    const QString mode = Preferences::PrefsText(QStringLiteral("TimerMode"), QStringLiteral("Up"));
    if (mode.compare(QStringLiteral("Up"), Qt::CaseInsensitive) == 0)
        return -1;
    const QStringList parts = Preferences::PrefsText(QStringLiteral("Timer"), QString()).trimmed().split(u':');
    // A text without a colon is read as seconds alone.
    double result = 0;
    if (parts.size() >= 2) {
        result = VariantConv::realToInt32(result + VariantConv::leadingNumber(parts.at(0).trimmed()) * 60);
        result = VariantConv::realToInt32(result + VariantConv::leadingNumber(parts.at(1).trimmed()));
    } else {
        result = VariantConv::realToInt32(VariantConv::leadingNumber(parts.at(0).trimmed()));
    }
    // A clock started at zero or below would end the question at its first
    // step, before anyone could answer.
    return result > 0 ? qint32(result) : kDefaultCountDown;
}

} // namespace PrefsHelpers
