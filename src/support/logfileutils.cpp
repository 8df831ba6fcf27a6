#include "support/logfileutils.h"
#include "support/modulestate.h"

#include <QStringList>
#include <array>
#include <limits>

namespace LogFileUtils {
namespace {

constexpr int kSlots = 101;

struct Ring
{
    std::array<QString, kSlots> recent;
    qint32 curInd = 0;
};

Ring &ring()
{
    static Ring r;
    static const ModuleState::Reset reset([] { r = Ring{}; });
    return r;
}

} // namespace

void LogAction(const QString &text)
{
    Ring &r = ring();
    // Past the Int32 range the numbering wraps to 0 rather than overflowing.
    r.curInd = r.curInd == std::numeric_limits<qint32>::max() ? 0 : r.curInd + 1;
    r.recent[size_t(r.curInd % kSlots)] = QStringLiteral("%1 ").arg(r.curInd, 5, 10, QLatin1Char('0')) + text;
    LogToFile(QStringLiteral("Actions"), text, !text.isEmpty());
}

QString RecentActions(const QString &separator)
{
    const QString sep = separator.isEmpty() ? QStringLiteral("\n") : separator;
    const Ring &r = ring();
    QString joined;
    for (int i = 0; i < kSlots; ++i) {
        if (i > 0)
            joined += sep;
        joined += r.recent[size_t(i)];
    }
    return joined.trimmed();
}

void LogError(const QString &text)
{
    LogToFile(QStringLiteral("Errors"), text, !text.isEmpty());
}

void LogComms(const QString &text)
{
    LogToFile(QStringLiteral("Comms"), text, !text.isEmpty());
}

void LogToFile(const QString &, const QString &, bool)
{
}

qint32 actionCount()
{
    return ring().curInd;
}

void resetForTesting()
{
    ring() = Ring{};
}

} // namespace LogFileUtils
