#include "support/logfileutils.h"
#include "support/programstate.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <limits>
#include <mutex>

namespace LogFileUtils {
namespace {

constexpr int kSlots = 101;

// Part of the program's state: the base-station link logs from its own
// thread, so the ring has a lock of its own. The link ends before the
// program state does (and in tests within the test), so no thread logs into
// a ring that has ended.
struct Ring
{
    std::mutex mutex;
    std::array<QString, kSlots> recent;
    qint32 curInd = 0;

    void clear()
    {
        const std::lock_guard lock(mutex);
        recent = {};
        curInd = 0;
    }
};

// The ring of the run; none before the start-up makes the program state or
// after it ends, when a line has no run to be reported with.
Ring *ring()
{
    return ProgramState::exists() ? &ProgramState::current().part<Ring>() : nullptr;
}

} // namespace

QString escapedText(const QString &text)
{
    const auto isControl = [](char16_t c) {
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
    };
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!isControl(c))
            out += ch;
        else if (c == u'\n')
            out += QLatin1StringView("\\n");
        else if (c == u'\r')
            out += QLatin1StringView("\\r");
        else if (c == u'\t')
            out += QLatin1StringView("\\t");
        else
            out += (c < 0x100 ? QLatin1StringView("\\x") : QLatin1StringView("\\u"))
                + QString::number(uint(c), 16).toUpper().rightJustified(c < 0x100 ? 2 : 4, QLatin1Char('0'));
    }
    return out;
}

void LogAction(const QString &text)
{
    if (Ring *r = ring()) {
        const QString entry = escapedText(text);
        const std::lock_guard lock(r->mutex);
        // Past the Int32 range the numbering wraps to 0 rather than overflowing.
        r->curInd = r->curInd == std::numeric_limits<qint32>::max() ? 0 : r->curInd + 1;
        r->recent[size_t(r->curInd % kSlots)] = QStringLiteral("%1 ").arg(r->curInd, 5, 10, QLatin1Char('0')) + entry;
    }
    LogToFile(QStringLiteral("Actions"), text, !text.isEmpty());
}

QString RecentActions(const QString &separator)
{
    const QString sep = separator.isEmpty() ? QStringLiteral("\n") : separator;
    Ring *r = ring();
    if (!r)
        return {};
    const std::lock_guard lock(r->mutex);
    QString joined;
    for (int i = 0; i < kSlots; ++i) {
        if (i > 0)
            joined += sep;
        joined += r->recent[size_t(i)];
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
    Ring *r = ring();
    if (!r)
        return 0;
    const std::lock_guard lock(r->mutex);
    return r->curInd;
}

void resetForTesting()
{
    if (Ring *r = ring())
        r->clear();
}

} // namespace LogFileUtils
