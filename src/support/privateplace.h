// Places Tallix keeps things in outside the course folder (the "Tallix"
// folders in the user's data and configuration folders, "Tallix-<user
// number>" in the system's temporary folder) are this user's alone: their
// folders are made readable by this user alone (0700), whatever the umask,
// and a place that others could have put files in is never used, nor is
// anything in it taken. A place is this user's alone when its top, every
// folder below it on the way and every folder above it, up to the user's
// home folder when it lies there (else up to the root), are this user's (or,
// above the top, the administrator's) and no one else may write in them;
// a link on the way is followed when this user or the administrator made it,
// and where it leads is held to the same rule, its whole way included.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <sys/types.h>

namespace PrivatePlace {

// The "Tallix" folder in the user's data folder (XDG_DATA_HOME) and in the
// user's configuration folder (XDG_CONFIG_HOME).
QString dataTop();
QString configTop();

// What others must not do with a place's top folder; below it, no one else
// may write.
enum class Top { ClosedToWriting, ClosedToAll };

// The system's users and groups, as far as the rule on group write reads
// them; tests put a database of their own in its place.
class Accounts
{
public:
    struct Group
    {
        QString name;
        QStringList members; // the members the group's own entry lists
    };
    struct User
    {
        QString name;
        uid_t uid;
        gid_t gid; // the user's primary group
    };
    virtual ~Accounts() = default;
    // The group of that number; nothing when there is none.
    virtual std::optional<Group> group(gid_t gid) = 0;
    // The name of the user of that number; empty when there is none.
    virtual QString userName(uid_t uid) = 0;
    // Shows `visit` each user in turn, until it returns false.
    virtual void forEachUser(const std::function<bool(const User &)> &visit) = 0;
};

// The system's own user and group databases; usable from any thread.
Accounts &systemAccounts();

// Whether the group `gid` is the private group of the user `owner`: its one
// member, counting the users whose primary group it is and those its entry
// lists, is that user. A group with no member at all is no one's: such
// groups serve programs, not a user. Write for such a group harms no one.
bool privateGroup(gid_t gid, uid_t owner, Accounts &accounts = systemAccounts());

// Whether someone other than the owner may write in a file or folder of
// that mode, owner and group: its others' write bit, or its group's write
// bit unless the group is the owner's private group.
bool othersMayWrite(mode_t mode, uid_t owner, gid_t group, Accounts &accounts = systemAccounts());

// Why `folder`, which lies in `top` (or is it), is not this user's alone,
// in plain words naming the folder at fault: the first folder on its way
// from the user's home folder or the root down that is not. Empty when it
// is, also while it is not made yet (or a file or a link that leads nowhere
// stands on its way: nothing can be kept there, and writing says so), and
// when `folder` lies outside `top`.
QString problem(const QString &top, const QString &folder, Top closed = Top::ClosedToWriting);
QString problem(const QString &top, const QString &folder, Top closed, Accounts &accounts);

// Makes `folder` in `top`, each missing folder on its way (those above
// `top` included) readable by this user alone, outermost first. False, with
// `why`, when the place is not this user's alone (nothing is made in it) or
// cannot be made; then `error` holds the errno of the folder that could not
// be made, or 0.
bool make(const QString &top, const QString &folder, QString *why, Top closed = Top::ClosedToWriting,
          int *error = nullptr);

} // namespace PrivatePlace
