#include "support/privateplace.h"

#include "support/folderitemextensions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace PrivatePlace {
namespace {

// Links followed in one look, as many as the kernel follows in one path
// before it gives up (ELOOP): a chain longer than that, or a circle, is
// refused rather than followed on.
constexpr int kMaxLinks = 40;

// An entry of the user or group database too large for this is taken as
// no entry at all.
constexpr size_t kMaxEntryBytes = 1024 * 1024;

// Calls `lookUp` with a buffer that grows while the C library finds it too
// small; its result, or ERANGE when no buffer within bounds will do.
template <typename LookUp>
int withBuffer(LookUp lookUp)
{
    std::vector<char> buffer(16 * 1024);
    for (;;) {
        const int result = lookUp(buffer.data(), buffer.size());
        if (result != ERANGE || buffer.size() >= kMaxEntryBytes)
            return result;
        buffer.resize(buffer.size() * 2);
    }
}

class SystemAccounts final : public Accounts
{
public:
    std::optional<Group> group(gid_t gid) override
    {
        std::optional<Group> out;
        withBuffer([&](char *buffer, size_t size) {
            struct group entry;
            struct group *found = nullptr;
            const int result = ::getgrgid_r(gid, &entry, buffer, size, &found);
            if (result == 0 && found) {
                out.emplace();
                out->name = QString::fromLocal8Bit(entry.gr_name);
                for (char **member = entry.gr_mem; member && *member; ++member)
                    out->members << QString::fromLocal8Bit(*member);
            }
            return result;
        });
        return out;
    }

    QString userName(uid_t uid) override
    {
        QString out;
        withBuffer([&](char *buffer, size_t size) {
            struct passwd entry;
            struct passwd *found = nullptr;
            const int result = ::getpwuid_r(uid, &entry, buffer, size, &found);
            if (result == 0 && found)
                out = QString::fromLocal8Bit(entry.pw_name);
            return result;
        });
        return out;
    }

    void forEachUser(const std::function<bool(const User &)> &visit) override
    {
        // The place an enumeration of users has reached is the C library's
        // own, one for the whole process: two looks at once, on the window
        // thread and a saving worker, take turns.
        static std::mutex enumeration;
        const std::lock_guard<std::mutex> lock(enumeration);
        ::setpwent();
        bool more = true;
        while (more) {
            const int result = withBuffer([&](char *buffer, size_t size) {
                struct passwd entry;
                struct passwd *found = nullptr;
                const int got = ::getpwent_r(&entry, buffer, size, &found);
                if (got == 0 && found)
                    more = visit({QString::fromLocal8Bit(entry.pw_name), entry.pw_uid, entry.pw_gid});
                return got;
            });
            if (result != 0)
                break;
        }
        ::endpwent();
    }
};

// What a folder at a place on the way must be. Above the top: this user's
// or the administrator's, and no one else may write in it. The top and
// below: this user's, and no one else may write in it; a top closed to all,
// no one else may open either.
enum class Rule { Above, Inside, ClosedTop };

// One look at a place's way, folder by folder from where it begins, as the
// kernel goes down a path: each link met is followed where it leads, and
// each folder is held to its rule. What the group look-ups found is kept
// for the look's span.
class Walk
{
public:
    explicit Walk(Accounts &accounts)
        : m_accounts(accounts)
        , m_user(::geteuid())
        , m_homeNamed(QDir::cleanPath(QDir::homePath()))
        , m_home(QFileInfo(m_homeNamed).canonicalFilePath())
    {
    }

    // Where the look has reached: a folder that passed, by the path the
    // kernel takes to it (no link on it) and by the name the user knows.
    struct Step
    {
        enum Outcome { Passed, Ends, Refused } outcome = Ends;
        QString why; // refused: the plain words
        QString physical;
        QString shown;
    };

    // Goes down the absolute clean path `path`, from the user's home folder
    // when it lies there, else from the root: the folders on its way are
    // held to Above, the last to `last`. `via` names the link the look
    // follows, empty on the place's own way.
    Step follow(const QString &path, Rule last, const QString &via)
    {
        QString start = QStringLiteral("/");
        QString shown = start;
        qsizetype rest = 1;
        if (!m_home.isEmpty() && m_home != start) {
            for (const QString &home : {m_homeNamed, m_home}) {
                if (path == home || path.startsWith(home + u'/')) {
                    start = m_home;
                    shown = via.isEmpty() ? home : m_home;
                    rest = home.size();
                    break;
                }
            }
        }
        const QStringList parts = path.mid(rest).split(u'/', Qt::SkipEmptyParts);
        // The home folder may be reached through a link of the
        // administrator's; the way to it is the administrator's business.
        struct stat st;
        if (::stat(QFile::encodeName(start).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return {};
        if (const QString why = judge(st, parts.isEmpty() ? last : Rule::Above); !why.isEmpty())
            return refused(shown, why, via);
        Step at{Step::Passed, {}, start, shown};
        for (qsizetype i = 0; i < parts.size() && at.outcome == Step::Passed; ++i)
            at = enter(at, parts.at(i), i + 1 == parts.size() ? last : Rule::Above, via);
        return at;
    }

    // Goes from the folder `at` into its entry `name`, held to `rule`.
    Step enter(const Step &at, const QString &name, Rule rule, const QString &via)
    {
        const auto below = [&name](const QString &folder) {
            return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
        };
        const QString physical = below(at.physical);
        const QString shown = below(at.shown);
        struct stat st;
        if (::lstat(QFile::encodeName(physical).constData(), &st) != 0)
            return {};
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != m_user && st.st_uid != 0)
                return refused(shown, QStringLiteral("it is a link another user made"), via);
            if (--m_linksLeft < 0)
                return refused(shown,
                               QStringLiteral("it is a link in a chain of more than %1 links, or in a circle")
                                   .arg(kMaxLinks),
                               via);
            const QString target = QFile::decodeName(readLink(physical));
            if (target.isEmpty())
                return {};
            const QString to = QDir::cleanPath(QDir::isAbsolutePath(target) ? target : at.physical + u'/' + target);
            Step led = follow(to, rule, via.isEmpty() ? shown : via);
            if (led.outcome == Step::Passed)
                led.shown = shown;
            return led;
        }
        if (!S_ISDIR(st.st_mode))
            return {};
        if (const QString why = judge(st, rule); !why.isEmpty())
            return refused(shown, why, via);
        return {Step::Passed, {}, physical, shown};
    }

private:
    static QByteArray readLink(const QString &link)
    {
        QByteArray target(4096, '\0');
        const ssize_t size = ::readlink(QFile::encodeName(link).constData(), target.data(), size_t(target.size()));
        if (size <= 0 || size >= target.size())
            return {};
        target.truncate(size);
        return target;
    }

    // Why a folder of that status does not pass `rule`; empty when it does.
    QString judge(const struct stat &st, Rule rule)
    {
        const bool administrator = st.st_uid == 0 && rule == Rule::Above;
        if (st.st_uid != m_user && !administrator)
            return QStringLiteral("it belongs to another user");
        // Others may put files in a folder like /tmp, but neither remove
        // nor rename what is this user's there.
        if (rule == Rule::Above && (st.st_mode & S_ISVTX) != 0)
            return {};
        const mode_t shut = rule == Rule::ClosedTop ? (S_IRWXG | S_IRWXO) : (S_IWGRP | S_IWOTH);
        mode_t open = st.st_mode & shut;
        if ((open & S_IRWXG) != 0 && isPrivate(st.st_gid, st.st_uid))
            open &= ~S_IRWXG;
        if (open == 0)
            return {};
        QString why = QStringLiteral("%1 (its mode is %2")
                          .arg((open & (S_IWGRP | S_IWOTH)) != 0 ? QStringLiteral("others may write in it")
                                                                 : QStringLiteral("others may open it"))
                          .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
        if ((open & S_IRWXO) == 0) {
            const std::optional<Accounts::Group> group = m_accounts.group(st.st_gid);
            why += QStringLiteral(", and its group, %1, is not its owner's own")
                       .arg(group ? group->name : QString::number(st.st_gid));
        }
        return why + u')';
    }

    bool isPrivate(gid_t gid, uid_t owner)
    {
        const quint64 key = (quint64(gid) << 32) | quint64(owner);
        const auto known = m_private.constFind(key);
        if (known != m_private.cend())
            return *known;
        return m_private[key] = privateGroup(gid, owner, m_accounts);
    }

    static Step refused(const QString &folder, const QString &why, const QString &via)
    {
        QString words = QStringLiteral("%1 is not a folder of this user's alone: %2")
                            .arg(QDir::toNativeSeparators(folder), why);
        if (!via.isEmpty() && via != folder)
            words += QStringLiteral("; the link %1 leads there").arg(QDir::toNativeSeparators(via));
        return {Step::Refused, words, {}, {}};
    }

    Accounts &m_accounts;
    const uid_t m_user;
    const QString m_homeNamed;
    const QString m_home;
    int m_linksLeft = kMaxLinks;
    QHash<quint64, bool> m_private;
};

// `folder` and each folder above it up to `top`, outermost first; empty
// when `folder` does not lie in `top`.
QStringList levels(const QString &top, const QString &folder)
{
    const QString cleanTop = QDir::cleanPath(top);
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (cleanTop.isEmpty() || (clean != cleanTop && !clean.startsWith(cleanTop + u'/')))
        return {};
    QStringList out{cleanTop};
    for (const QString &part : clean.mid(cleanTop.size()).split(u'/', Qt::SkipEmptyParts))
        out << out.last() + u'/' + part;
    return out;
}

// Makes the folder `path` readable by this user alone whatever the umask;
// 0 or the errno. One that stands there already is left as it is.
int makeFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0)
        return errno == EEXIST ? 0 : errno;
    // The umask may have taken bits this user needs; the folder is opened
    // without following a link, so only the folder just made is changed.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::fchmod(fd, 0700);
        ::close(fd);
    }
    return 0;
}

} // namespace

Accounts &systemAccounts()
{
    static SystemAccounts accounts;
    return accounts;
}

bool privateGroup(gid_t gid, uid_t owner, Accounts &accounts)
{
    const std::optional<Accounts::Group> group = accounts.group(gid);
    const QString name = accounts.userName(owner);
    if (!group || name.isEmpty())
        return false;
    for (const QString &member : group->members) {
        if (member != name)
            return false;
    }
    bool someone = !group->members.isEmpty();
    bool another = false;
    accounts.forEachUser([&](const Accounts::User &user) {
        if (user.gid != gid)
            return true;
        if (user.uid != owner)
            another = true;
        someone = true;
        return !another;
    });
    return someone && !another;
}

bool othersMayWrite(mode_t mode, uid_t owner, gid_t group, Accounts &accounts)
{
    return (mode & S_IWOTH) != 0 || ((mode & S_IWGRP) != 0 && !privateGroup(group, owner, accounts));
}

QString dataTop()
{
    return QDir::cleanPath(FolderItemExtensions::xdgHome("XDG_DATA_HOME", QStringLiteral(".local/share"))
                           + QStringLiteral("/Tallix"));
}

QString configTop()
{
    return QDir::cleanPath(FolderItemExtensions::xdgHome("XDG_CONFIG_HOME", QStringLiteral(".config"))
                           + QStringLiteral("/Tallix"));
}

QString problem(const QString &top, const QString &folder, Top closed)
{
    return problem(top, folder, closed, systemAccounts());
}

QString problem(const QString &top, const QString &folder, Top closed, Accounts &accounts)
{
    const QStringList way = levels(top, folder);
    if (way.isEmpty())
        return {};
    Walk walk(accounts);
    const Rule topRule = closed == Top::ClosedToAll ? Rule::ClosedTop : Rule::Inside;
    const QString parent = QFileInfo(way.first()).path();
    Walk::Step at = parent == way.first() ? walk.follow(parent, topRule, {}) : walk.follow(parent, Rule::Above, {});
    if (at.outcome == Walk::Step::Passed && parent != way.first())
        at = walk.enter(at, QFileInfo(way.first()).fileName(), topRule, {});
    for (qsizetype i = 1; i < way.size() && at.outcome == Walk::Step::Passed; ++i)
        at = walk.enter(at, QFileInfo(way.at(i)).fileName(), Rule::Inside, {});
    return at.outcome == Walk::Step::Refused ? at.why : QString();
}

bool make(const QString &top, const QString &folder, QString *why, Top closed, int *error)
{
    const auto refuse = [why, error](const QString &problem, int code) {
        if (why)
            *why = problem;
        if (error)
            *error = code;
        return false;
    };
    // Nothing is made inside a place that others could reach.
    if (const QString found = problem(top, folder, closed); !found.isEmpty())
        return refuse(found, 0);
    QStringList missing;
    for (QString at = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !FolderItemExtensions::entryExists(at);
         at = QFileInfo(at).absolutePath()) {
        missing.prepend(at);
        if (QFileInfo(at).absolutePath() == at)
            break;
    }
    for (const QString &level : std::as_const(missing)) {
        if (const int code = makeFolder(level); code != 0)
            return refuse(QString::fromLocal8Bit(std::strerror(code)), code);
    }
    // Made by another program in the meantime, or by another user.
    if (const QString found = problem(top, folder, closed); !found.isEmpty())
        return refuse(found, 0);
    return true;
}

} // namespace PrivatePlace
