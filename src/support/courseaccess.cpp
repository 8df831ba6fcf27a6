#include "support/courseaccess.h"

#include "support/appinfo.h"
#include "support/appquit.h"
#include "support/dialogutils.h"
#include "support/logfileutils.h"
#include "support/programstate.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <mutex>

namespace CourseAccess {
namespace {

// Written on the window thread; the whole-file writes of other threads (a
// settings save) read `refused` without a lock, and the folder under it.
struct State
{
    std::atomic<bool> refused{false};
    std::mutex mutex;
    QString folder; // resolved, as resolvedPath gives it
    QString message;
    QString reason;
    std::function<Refusal()> retake;
};

State &state()
{
    return ProgramState::current().part<State>();
}

// The state when a lock has said who holds the folder: only the lock makes
// it (at start, on the window thread), so a write on another thread never
// makes a part.
State *existingState()
{
    return ProgramState::exists() ? ProgramState::current().existingPart<State>() : nullptr;
}

// The path with every link in its folders resolved, its own name kept as it
// is: a link in the folder's place is replaced by a write there, so it
// counts as the folder's whatever it leads to. Folders not made yet are
// taken as named.
QString resolvedPath(const QString &path)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QString folder = info.absolutePath();
    QString rest = info.fileName();
    for (;;) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty())
            return QDir::cleanPath(canonical + u'/' + rest);
        const QFileInfo up(folder);
        if (up.absolutePath() == folder)
            return QDir::cleanPath(folder + u'/' + rest);
        rest = up.fileName() + u'/' + rest;
        folder = up.absolutePath();
    }
}

bool inside(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

} // namespace

void setHeldElsewhere(const QString &folder, const Refusal &refusal, std::function<Refusal()> retake)
{
    State &s = state();
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        s.folder = canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
        s.message = refusal.message;
        s.reason = refusal.reason;
        s.retake = std::move(retake);
    }
    s.refused = true;
}

void clear()
{
    State *s = existingState();
    if (!s)
        return;
    s->refused = false;
    const std::lock_guard<std::mutex> lock(s->mutex);
    s->folder.clear();
    s->message.clear();
    s->reason.clear();
    s->retake = nullptr;
}

bool refused()
{
    const State *s = existingState();
    return s && s->refused;
}

bool heldElsewhere(const QString &path, QString *why)
{
    State *found = existingState();
    if (!found || !found->refused || path.isEmpty())
        return false;
    State &s = *found;
    QString folder;
    QString reason;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        folder = s.folder;
        reason = s.reason;
    }
    if (folder.isEmpty() || !inside(resolvedPath(path), folder))
        return false;
    if (why)
        *why = !reason.isEmpty() ? reason
                                 : QStringLiteral("this copy of Tallix does not hold the lock of the course folder %1")
                                       .arg(QDir::toNativeSeparators(folder));
    return true;
}

bool insideGoneFolder(const QString &path, QString *why)
{
    // Only the run's own course folder counts, and only once the program
    // state names it; a write with no state at all checks nothing.
    QString root;
    QString real;
    if (path.isEmpty() || !AppInfo::rootFolderAsSet(&root, &real))
        return false;
    const QString named = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!inside(target, named) && (real.isEmpty() || !inside(target, real)))
        return false;
    // Looked at for every write into the folder: one stat, which follows a
    // link in the folder's place to what it leads to.
    if (QFileInfo(named).isDir())
        return false;
    if (why)
        *why = QStringLiteral("the course folder %1 is gone (moved, renamed or deleted, or its disk removed), and "
                              "Tallix makes no new, empty one in its place")
                   .arg(QDir::toNativeSeparators(named));
    return true;
}

bool refusesWrite(const QString &path, QString *why)
{
    return heldElsewhere(path, why) || insideGoneFolder(path, why);
}

QString refusal()
{
    if (!refused())
        return {};
    State &s = *existingState();
    std::function<Refusal()> retake;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        retake = s.retake;
    }
    if (retake) {
        const Refusal anew = retake();
        if (anew.message.isEmpty()) {
            LogFileUtils::LogAction(QStringLiteral("Course folder locked: its lock could be taken now"));
            clear();
            return {};
        }
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.message = anew.message;
        s.reason = anew.reason;
    }
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.message;
}

void tell(const QString &message, const QString &goOn)
{
    if (DialogUtils::RunAlertPanel(QString(), message, goOn, QStringLiteral("Quit")) == 2)
        Seam<AppQuit>::get().quit();
}

bool mayWrite()
{
    const QString message = refusal();
    if (message.isEmpty())
        return true;
    QString reason;
    {
        State &s = *existingState();
        const std::lock_guard<std::mutex> lock(s.mutex);
        reason = s.reason;
    }
    LogFileUtils::LogAction(QStringLiteral("Refused: ") + reason);
    tell(message, QStringLiteral("OK"));
    return false;
}

} // namespace CourseAccess
