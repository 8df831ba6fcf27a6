// Places of this user's alone: the ordinary set-ups a user makes (a group
// of their own under umask 002, links of their own to folders of their own)
// are taken, and a place others could write in, or reach through a link of
// theirs, is refused with the folder at fault named.
#include "support/privateplace.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <gtest/gtest.h>

#include <functional>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using PrivatePlace::Accounts;

namespace {

// A user and group database of the test's own.
class FakeAccounts final : public Accounts
{
public:
    // Looked up first by group(). A group number with no entry here falls through to anyGroup.
    QHash<gid_t, Group> groups;
    // The group every number not in `groups` stands for, when set.
    std::optional<Group> anyGroup;
    // Stands for the password database. Order matters: userName returns the first match, and
    // forEachUser visits users in this order.
    QList<User> users;

    // When neither groups nor anyGroup has the number, this returns an empty optional, so the
    // group reads as unknown.
    std::optional<Group> group(gid_t gid) override
    {
        if (const auto found = groups.constFind(gid); found != groups.cend())
            return *found;
        return anyGroup;
    }
    // Linear scan in which the first user with the uid wins. An uid nobody has gives an empty
    // QString.
    QString userName(uid_t uid) override
    {
        for (const User &user : std::as_const(users)) {
            if (user.uid == uid)
                return user.name;
        }
        return {};
    }
    // Stops the walk as soon as visit returns false, so a visitor that has found what it needs
    // sees no further users.
    void forEachUser(const std::function<bool(const User &)> &visit) override
    {
        for (const User &user : std::as_const(users)) {
            if (!visit(user))
                return;
        }
    }
};

// These numbers are only ever passed together with a FakeAccounts, so they need not exist on the
// machine the test runs on.
constexpr gid_t kGroup = 500;
constexpr uid_t kAnn = 1000;
constexpr uid_t kBob = 1001;

// The test's own user, whose every group is theirs alone (`shared`: has
// another member too, "bob").
FakeAccounts accountsOfTheUser(bool shared)
{
    FakeAccounts accounts;
    const QString me = QStringLiteral("me");
    // "me" gets the real effective uid, so the folders the test makes count as owned by a user the
    // database knows. "bob" gets the next uid.
    accounts.users = {{me, ::geteuid(), 4000}, {QStringLiteral("bob"), ::geteuid() + 1, 4001}};
    // Every group number resolves to "staff", so whatever group the temporary folders get, its
    // listed members are me alone, or me and bob when shared. Refusal texts below name "staff" for
    // this reason.
    accounts.anyGroup = Accounts::Group{QStringLiteral("staff"),
                                        shared ? QStringList{me, QStringLiteral("bob")} : QStringList{me}};
    return accounts;
}

// Creates the folder and any missing folders above it, then sets the mode with chmod so it does
// not depend on the umask. Folders that mkpath creates on the way keep the umask mode unless a
// later call names them, which is why rows make the deepest folder first and then set its parents.
// A failed ASSERT returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void makeFolder(const QString &folder, mode_t mode)
{
    ASSERT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0) << folder.toStdString();
}

// The target is stored as given, so a relative target such as "../dotfiles/tallix" is resolved
// from the link's own folder. symlink fails if the link already exists, which fails the assertion.
void makeLink(const QString &target, const QString &link)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

// Expected messages are built with the same separators that problem() uses to name the folder at
// fault.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// Group write harms no one when the group's one member, counted both by
// primary group and by the group's own list, is the owner.
TEST(PrivateGroupTest, GroupWriteIsHarmlessOnlyForTheOwnersPrivateGroup)
{
    // A table-driven test: each row builds ann's and bob's primary groups and the listed members
    // of kGroup, and states whether kGroup counts as ann's own.
    const struct
    {
        const char *what;
        QList<uid_t> primary; // users whose primary group it is
        QStringList listed;   // members the group's entry lists
        bool known;
        bool isPrivate;
    } cases[] = {
        {"ann's primary group, listing no one", {kAnn}, {}, true, true},
        {"listing ann alone, no one's primary group", {}, {QStringLiteral("ann")}, true, true},
        {"ann's primary group, listing ann", {kAnn}, {QStringLiteral("ann")}, true, true},
        {"no member at all (a group for programs)", {}, {}, true, false},
        {"bob's primary group too", {kAnn, kBob}, {}, true, false},
        {"ann's primary group, listing bob", {kAnn}, {QStringLiteral("bob")}, true, false},
        {"listing ann and bob", {}, {QStringLiteral("ann"), QStringLiteral("bob")}, true, false},
        {"bob's alone", {kBob}, {}, true, false},
        {"no group of that number", {}, {}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh database for each row, so one row's primary-group settings never leak into the
        // next.
        FakeAccounts accounts;
        accounts.users = {{QStringLiteral("ann"), kAnn, 4000}, {QStringLiteral("bob"), kBob, 4001}};
        // Gives kGroup as primary group to each user named in `primary`. The users not named keep
        // the group numbers set just above.
        for (const uid_t uid : c.primary) {
            for (Accounts::User &user : accounts.users) {
                if (user.uid == uid)
                    user.gid = kGroup;
            }
        }
        // For the unknown row, groups stays empty and anyGroup unset, so group(kGroup) returns
        // nothing and the result is false.
        if (c.known)
            accounts.groups.insert(kGroup, {QStringLiteral("team"), c.listed});
        EXPECT_EQ(PrivatePlace::privateGroup(kGroup, kAnn, accounts), c.isPrivate);
        // Write for such a group is write by others; others' write always is.
        EXPECT_EQ(PrivatePlace::othersMayWrite(0775, kAnn, kGroup, accounts), !c.isPrivate);
        // 0757 sets the write bit for others, which counts whatever the group.
        EXPECT_TRUE(PrivatePlace::othersMayWrite(0757, kAnn, kGroup, accounts));
        // 0755 sets no write bit besides the owner's, so the group does not matter.
        EXPECT_FALSE(PrivatePlace::othersMayWrite(0755, kAnn, kGroup, accounts));
    }
    // A user the database does not know has no group of their own.
    FakeAccounts accounts;
    // The group lists ann, but the users list is empty, so the database knows no user with kAnn.
    accounts.groups.insert(kGroup, {QStringLiteral("team"), {QStringLiteral("ann")}});
    EXPECT_FALSE(PrivatePlace::privateGroup(kGroup, kAnn, accounts));
}

// The system's own database: root's group is root's alone on Debian, a
// group with no member is no one's, and one that is two users' primary
// group ("nogroup": sync's and nobody's) is not either of theirs.
TEST(PrivateGroupTest, TheSystemsDatabaseTellsRootsOwnGroupFromSharedOnes)
{
    // The check below chowns a folder to the group "users", which needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the administrator can give a folder to another group";
    // Returns an empty optional when the system has no group of that name.
    const auto gidOf = [](const char *name) -> std::optional<gid_t> {
        const struct group *found = ::getgrnam(name);
        return found ? std::optional<gid_t>(found->gr_gid) : std::nullopt;
    };
    const std::optional<gid_t> users = gidOf("users");
    const std::optional<gid_t> nogroup = gidOf("nogroup");
    const struct passwd *nobody = ::getpwnam("nobody");
    ASSERT_TRUE(users && nogroup && nobody) << "a Debian system has these";
    // With no database argument, privateGroup reads the system's own database.
    EXPECT_TRUE(PrivatePlace::privateGroup(0, 0));
    EXPECT_FALSE(PrivatePlace::privateGroup(*users, 0));
    EXPECT_FALSE(PrivatePlace::privateGroup(*nogroup, nobody->pw_uid));

    QTemporaryDir dir;
    const QString top = dir.filePath(QStringLiteral("config/Tallix"));
    ASSERT_NO_FATAL_FAILURE(makeFolder(top, 0770));
    // Owned by root:root with mode 0770: the group is root's own, so the group write bit is
    // harmless and problem() returns an empty string.
    ASSERT_EQ(::chown(QFile::encodeName(top).constData(), 0, 0), 0);
    // Compared as std::string so that a failure prints the message.
    EXPECT_EQ(PrivatePlace::problem(top, top).toStdString(), "");
    // The same mode, but the group is now "users", which is not root's own. The message names both
    // the mode and the group.
    ASSERT_EQ(::chown(QFile::encodeName(top).constData(), 0, *users), 0);
    EXPECT_EQ(PrivatePlace::problem(top, top),
              native(top) + QStringLiteral(" is not a folder of this user's alone: others may write in it (its mode "
                                           "is 0770, and its group, users, is not its owner's own)"))
        << PrivatePlace::problem(top, top).toStdString();
}

class PrivatePlaceTest : public TempDirTest
{
};

// Each row builds a home folder and a place in `base`, and tells what the
// place's top is, which folder in it is looked at, and what is refused
// (empty: the place is taken). `shared`: the user's groups have another
// member.
TEST_F(PrivatePlaceTest, TheUsersOwnSetUpsAreTakenAndPlacesOthersCouldWriteInAreRefused)
{
    // What one row hands to problem(): home for HOME, the top of the place, the folder looked at
    // in it, and how closed the top must be.
    struct Place
    {
        QString home;
        QString top;
        QString folder;
        // ClosedToAll rows also refuse a top that others may open, not only one that they may
        // write in.
        PrivatePlace::Top closed = PrivatePlace::Top::ClosedToWriting;
    };
    // The top and the folder looked at are one folder here.
    const auto config = [](const QString &base) {
        return Place{base + QStringLiteral("/home"), base + QStringLiteral("/home/.config/Tallix"),
                     base + QStringLiteral("/home/.config/Tallix")};
    };
    // The folder looked at lies two levels below the top, so folders between them are judged too.
    const auto data = [](const QString &base) {
        const QString top = base + QStringLiteral("/home/.local/share/Tallix");
        return Place{base + QStringLiteral("/home"), top, top + QStringLiteral("/SessionData/course")};
    };
    // The prefix every refusal starts with, naming the folder at fault, which is not always the
    // folder looked at.
    const auto mine = [](const QString &base) {
        return QStringLiteral("%1 is not a folder of this user's alone: ").arg(native(base));
    };
    const struct
    {
        const char *what;
        // These rows are skipped unless the test runs as root.
        bool asAdministrator; // chown to another user needs root
        bool shared;
        // Builds the row's tree under base and returns the place to judge. It uses EXPECT rather
        // than ASSERT because gtest's ASSERT cannot return from a function that returns a Place.
        std::function<Place(const QString &base)> make;
        // Left empty for rows whose place must be taken. Otherwise it gives the exact refusal
        // expected.
        std::function<QString(const QString &base)> refused;
    } cases[] = {
        // Taken.
        {"~/.config/Tallix made 0775 under umask 002 with a group of the user's own", false, false,
         [&](const QString &base) {
             makeFolder(base + QStringLiteral("/home/.config/Tallix"), 0775);
             // mkpath made .config with the umask mode, so it is set to 0775 only after Tallix
             // exists. Group write is taken because shared is false and "staff" lists only me.
             makeFolder(base + QStringLiteral("/home/.config"), 0775);
             return config(base);
         },
         {}},
        {"a data tree made 0775 under umask 002", false, false,
         [&](const QString &base) {
             const Place place = data(base);
             // Walks from the folder upward, setting each to 0775, and stops at base/home because
             // that path does not start with "base/home/". Trace: course, SessionData, Tallix,
             // share, .local, then stop, so home keeps its 0700 mode.
             for (QString at = place.folder; at.startsWith(base + QStringLiteral("/home/"));
                  at = QFileInfo(at).absolutePath())
                 makeFolder(at, 0775);
             return place;
         },
         {}},
        {"~/.config/Tallix the user's own link to their own 0700 folder among their dotfiles", false, false,
         [&](const QString &base) {
             makeFolder(base + QStringLiteral("/home/dotfiles/tallix"), 0700);
             // A relative target, resolved from home/.config to home/dotfiles/tallix.
             makeLink(QStringLiteral("../dotfiles/tallix"), base + QStringLiteral("/home/.config/Tallix"));
             return config(base);
         },
         {}},
        {"~/.local/share/Tallix a link to a 0700 folder on another disk", false, false,
         [&](const QString &base) {
             makeFolder(base + QStringLiteral("/disk/tallix/SessionData/course"), 0700);
             // The folder looked at, home/.local/share/Tallix/SessionData/course, is reached
             // through this link onto the other disk.
             makeLink(base + QStringLiteral("/disk/tallix"), base + QStringLiteral("/home/.local/share/Tallix"));
             return data(base);
         },
         {}},
        {"a folder above the home folder that others may write in: the way is looked at from home down", false, false,
         [&](const QString &base) {
             makeFolder(base + QStringLiteral("/home/.config/Tallix"), 0700);
             // base sits above HOME and is open to all, yet the row expects no refusal. Compare
             // the row with the home folder itself at 0777, which is refused.
             makeFolder(base, 0777);
             return config(base);
         },
         {}},
        {"a temporary top closed to all that the user's own group may open", false, false,
         [&](const QString &base) {
             makeFolder(base + QStringLiteral("/home"), 0700);
             makeFolder(base + QStringLiteral("/tmp/Tallix-1/SessionData"), 0700);
             // Mode 0750 lets the group open the top. The group is the user's own, so ClosedToAll
             // still holds.
             makeFolder(base + QStringLiteral("/tmp/Tallix-1"), 0750);
             // World-writable with the sticky bit set. The same folder at 0777 without the sticky
             // bit, in the "/shared" row, is refused.
             makeFolder(base + QStringLiteral("/tmp"), 01777);
             return Place{base + QStringLiteral("/home"), base + QStringLiteral("/tmp/Tallix-1"),
                          base + QStringLiteral("/tmp/Tallix-1/SessionData"), PrivatePlace::Top::ClosedToAll};
         },
         {}},
        // Refused.
        {"a folder open to all (umask 000)", false, false,
         [&](const QString &base) {
             makeFolder(base + QStringLiteral("/home/.local/share/Tallix/SessionData/course"), 0700);
             // A folder between the top and the folder looked at is at fault, so the message names
             // SessionData, not course.
             makeFolder(base + QStringLiteral("/home/.local/share/Tallix/SessionData"), 0777);
             return data(base);
         },
         [&](const QString &base) {
             return mine(base + QStringLiteral("/home/.local/share/Tallix/SessionData"))
                 + QStringLiteral("others may write in it (its mode is 0777)");
         }},
        {"a folder its group may write in, a group with another member", false, true,
         [&](const QString &base) {
             // shared is true, so "staff" also lists bob and the group write bit counts as others'
             // write.
             makeFolder(base + QStringLiteral("/home/.config/Tallix"), 0775);
             return config(base);
         },
         [&](const QString &base) {
             return mine(base + QStringLiteral("/home/.config/Tallix"))
                 + QStringLiteral("others may write in it (its mode is 0775, and its group, staff, is not its "
                                  "owner's own)");
         }},
        {"a folder above the top others may write in", false, false,
         [&](const QString &base) {
             makeFolder(base + QStringLiteral("/home/.config/Tallix"), 0700);
             // The folder at fault lies above the top but below home.
             makeFolder(base + QStringLiteral("/home/.config"), 0777);
             return config(base);
         },
         [&](const QString &base) {
             return mine(base + QStringLiteral("/home/.config"))
                 + QStringLiteral("others may write in it (its mode is 0777)");
         }},
        {"the home folder open to all", false, false,
         [&](const QString &base) {
             makeFolder(base + QStringLiteral("/home/.config/Tallix"), 0700);
             // The home folder itself is judged, unlike the base above it.
             makeFolder(base + QStringLiteral("/home"), 0777);
             return config(base);
         },
         [&](const QString &base) {
             return mine(base + QStringLiteral("/home")) + QStringLiteral("others may write in it (its mode is 0777)");
         }},
        {"a folder others may write in above a top outside the home folder, not sticky", false, false,
         [&](const QString &base) {
             makeFolder(base + QStringLiteral("/home"), 0700);
             makeFolder(base + QStringLiteral("/shared/Tallix"), 0700);
             // 0777 without the sticky bit, outside the home folder.
             makeFolder(base + QStringLiteral("/shared"), 0777);
             return Place{base + QStringLiteral("/home"), base + QStringLiteral("/shared/Tallix"),
                          base + QStringLiteral("/shared/Tallix")};
         },
         [&](const QString &base) {
             return mine(base + QStringLiteral("/shared")) + QStringLiteral("others may write in it (its mode is 0777)");
         }},
        {"the user's own link to a folder others may write in", false, false,
         [&](const QString &base) {
             makeFolder(base + QStringLiteral("/elsewhere"), 0777);
             // The link is the user's own, but its target is open to all. The message names the
             // target and the link that leads there.
             makeLink(base + QStringLiteral("/elsewhere"), base + QStringLiteral("/home/.config/Tallix"));
             return config(base);
         },
         [&](const QString &base) {
             return mine(base + QStringLiteral("/elsewhere"))
                 + QStringLiteral("others may write in it (its mode is 0777); the link %1 leads there")
                       .arg(native(base + QStringLiteral("/home/.config/Tallix")));
         }},
        {"the user's own link to a folder in one others may write in", false, false,
         [&](const QString &base) {
             makeFolder(base + QStringLiteral("/open/tallix"), 0700);
             makeFolder(base + QStringLiteral("/open"), 0777);
             // The target itself is 0700, but the folder that holds it is open to all, and that
             // folder is the one named.
             makeLink(base + QStringLiteral("/open/tallix"), base + QStringLiteral("/home/.local/share/Tallix"));
             return data(base);
         },
         [&](const QString &base) {
             return mine(base + QStringLiteral("/open"))
                 + QStringLiteral("others may write in it (its mode is 0777); the link %1 leads there")
                       .arg(native(base + QStringLiteral("/home/.local/share/Tallix")));
         }},
        {"links that lead round in a circle", false, false,
         [&](const QString &base) {
             // Tallix points at loop and loop points back at Tallix, so resolving never ends. The
             // message names the link at the start of the chain.
             makeLink(base + QStringLiteral("/home/loop"), base + QStringLiteral("/home/.config/Tallix"));
             makeLink(base + QStringLiteral("/home/.config/Tallix"), base + QStringLiteral("/home/loop"));
             return config(base);
         },
         [&](const QString &base) {
             return mine(base + QStringLiteral("/home/.config/Tallix"))
                 + QStringLiteral("it is a link in a chain of more than 40 links, or in a circle");
         }},
        {"a temporary top closed to all that a group with another member may open", false, true,
         [&](const QString &base) {
             makeFolder(base + QStringLiteral("/home"), 0700);
             // 0750 under ClosedToAll with shared true: the group has another member, so the top
             // counts as open to others.
             makeFolder(base + QStringLiteral("/tmp/Tallix-1"), 0750);
             return Place{base + QStringLiteral("/home"), base + QStringLiteral("/tmp/Tallix-1"),
                          base + QStringLiteral("/tmp/Tallix-1"), PrivatePlace::Top::ClosedToAll};
         },
         [&](const QString &base) {
             return mine(base + QStringLiteral("/tmp/Tallix-1"))
                 + QStringLiteral("others may open it (its mode is 0750, and its group, staff, is not its owner's "
                                  "own)");
         }},
        {"a temporary top closed to all that others may open, whatever its group", false, false,
         [&](const QString &base) {
             makeFolder(base + QStringLiteral("/home"), 0700);
             // 0705 lets others open the top, and the row expects the refusal whatever the group.
             makeFolder(base + QStringLiteral("/tmp/Tallix-1"), 0705);
             return Place{base + QStringLiteral("/home"), base + QStringLiteral("/tmp/Tallix-1"),
                          base + QStringLiteral("/tmp/Tallix-1"), PrivatePlace::Top::ClosedToAll};
         },
         [&](const QString &base) {
             return mine(base + QStringLiteral("/tmp/Tallix-1")) + QStringLiteral("others may open it (its mode is 0705)");
         }},
        {"a link another user made", true, false,
         [&](const QString &base) {
             makeFolder(base + QStringLiteral("/elsewhere"), 0700);
             makeLink(base + QStringLiteral("/elsewhere"), base + QStringLiteral("/home/.config/Tallix"));
             // lchown changes the owner of the link itself, not of its target. That is the case
             // refused here, even though the target is the user's own 0700 folder.
             EXPECT_EQ(::lchown(QFile::encodeName(base + QStringLiteral("/home/.config/Tallix")).constData(), 4242,
                                4242),
                       0);
             return config(base);
         },
         [&](const QString &base) {
             return mine(base + QStringLiteral("/home/.config/Tallix")) + QStringLiteral("it is a link another user made");
         }},
        {"the user's own link to another user's folder", true, false,
         [&](const QString &base) {
             makeFolder(base + QStringLiteral("/elsewhere"), 0700);
             // The target is chowned before the link is made, so the link stays the user's own and
             // only the target belongs to another user.
             EXPECT_EQ(::chown(QFile::encodeName(base + QStringLiteral("/elsewhere")).constData(), 4242, 4242), 0);
             makeLink(base + QStringLiteral("/elsewhere"), base + QStringLiteral("/home/.config/Tallix"));
             return config(base);
         },
         [&](const QString &base) {
             return mine(base + QStringLiteral("/elsewhere"))
                 + QStringLiteral("it belongs to another user; the link %1 leads there")
                       .arg(native(base + QStringLiteral("/home/.config/Tallix")));
         }},
        {"another user's folder in the place", true, false,
         [&](const QString &base) {
             const Place place = data(base);
             makeFolder(place.folder, 0700);
             // The folder at the bottom of the place belongs to another user, while the folders
             // above it belong to the user.
             EXPECT_EQ(::chown(QFile::encodeName(place.folder).constData(), 4242, 4242), 0);
             return place;
         },
         [&](const QString &base) {
             return mine(base + QStringLiteral("/home/.local/share/Tallix/SessionData/course"))
                 + QStringLiteral("it belongs to another user");
         }},
    };
    // The row number names each row's own folder, so rows never share files.
    for (qsizetype row = 0; row < qsizetype(std::size(cases)); ++row) {
        const auto &c = cases[row];
        SCOPED_TRACE(c.what);
        // A skipped row still keeps its number, so later rows' folder names do not shift.
        if (c.asAdministrator && ::geteuid() != 0)
            continue;
        const QString base = path(QStringLiteral("row%1").arg(row));
        // Every row starts with home at 0700. Rows that set home themselves afterwards override
        // this.
        ASSERT_NO_FATAL_FAILURE(makeFolder(base + QStringLiteral("/home"), 0700));
        Place place;
        // Stops the test if a fatal assertion failed inside the row's make function.
        ASSERT_NO_FATAL_FAILURE(place = c.make(base));
        const EnvironmentFor home("HOME", place.home);
        // A fresh database for each row, with bob listed in "staff" only when the row is shared.
        FakeAccounts accounts = accountsOfTheUser(c.shared);
        // A row without a refused function expects an empty result, meaning the place is taken.
        const QString expected = c.refused ? c.refused(base) : QString();
        // Compared as std::string so that a mismatch prints both messages.
        EXPECT_EQ(PrivatePlace::problem(place.top, place.folder, place.closed, accounts).toStdString(),
                  expected.toStdString());
    }
}
