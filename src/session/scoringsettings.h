// The settings that score a session, each with the one default that its
// readers in the scoring and the settings window (which shows a key never set
// as its default) both use: what the window shows is what students earn,
// before any commit as after it.
#pragma once

#include <QString>
#include <QtGlobal>

namespace ScoringSettings {

struct Setting
{
    const char *key;
    // As the settings window shows it; the scoring reads it as it reads a
    // stored text ("" as 0).
    const char *fallback;
};

inline constexpr Setting kParticipationPoints{"ParticipationPoints", "1"};
// At least 75 % of the questions.
inline constexpr Setting kParticipationRequirement{"ParticipationRequirement", "1"};
inline constexpr Setting kAnyChoice{"PerformanceAnyChoice", "0"};
// On top of the any-choice points.
inline constexpr Setting kCorrectChoice{"PerformanceCorrectChoice", "1"};
// "Sum" (no limit) or "Max" (at most kMaximumPoints).
inline constexpr Setting kPointLimit{"SessionPoints", "Sum"};
inline constexpr Setting kMaximumPoints{"PerformanceMaxPoints", ""};

QString key(const Setting &setting);
QString fallback(const Setting &setting);

// The settings as the scoring reads them now.
double participationPoints();
qint32 participationRequirement();
double anyChoicePoints();
double correctChoicePoints();
QString pointLimit();
double maximumPoints();

} // namespace ScoringSettings
