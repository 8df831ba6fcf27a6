/*
 * Reads each scoring setting from the stored preferences, falling back to its default text when
 * the key was never set, and converts the value to the type the scoring uses. Every reader goes
 * through valueOf, so the settings window and the scoring see the same default.
 */
#include "session/scoringsettings.h"

#include "support/preferences.h"
#include "support/variantconv.h"

namespace ScoringSettings {
namespace {

// The key and the fallback both come from the one Setting, so a key never set yields the same
// default text the header declares.
QVariant valueOf(const Setting &setting)
{
    return Preferences::PrefsValue(key(setting), fallback(setting));
}

} // namespace

QString key(const Setting &setting)
{
    return QString::fromLatin1(setting.key);
}

QString fallback(const Setting &setting)
{
    return QString::fromLatin1(setting.fallback);
}

double participationPoints()
{
    return VariantConv::toDouble(valueOf(kParticipationPoints));
}

qint32 participationRequirement()
{
    return VariantConv::toInt32(valueOf(kParticipationRequirement));
}

double anyChoicePoints()
{
    return VariantConv::toDouble(valueOf(kAnyChoice));
}

double correctChoicePoints()
{
    return VariantConv::toDouble(valueOf(kCorrectChoice));
}

QString pointLimit()
{
    return VariantConv::toText(valueOf(kPointLimit));
}

double maximumPoints()
{
    return VariantConv::toDouble(valueOf(kMaximumPoints));
}

} // namespace ScoringSettings
