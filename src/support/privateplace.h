// Places Tallix keeps things in outside the course folder (the "Tallix"
// folders in the user's data and configuration folders, "Tallix-<user
// number>" in the system's temporary folder) are this user's alone: their
// folders are made readable by this user alone (0700), whatever the umask,
// and a place that others could have put files in is never used, nor is
// anything in it taken: one that is a link, belongs to another user, or
// that others may write in (a top that must be closed to others: open at
// all).
#pragma once

#include <QString>

namespace PrivatePlace {

// The "Tallix" folder in the user's data folder (XDG_DATA_HOME) and in the
// user's configuration folder (XDG_CONFIG_HOME).
QString dataTop();
QString configTop();

// What others must not do with a place's top folder; below it, no one else
// may write.
enum class Top { ClosedToWriting, ClosedToAll };

// Why `folder`, which lies in `top` (or is it), is not this user's alone,
// in plain words naming the folder at fault: the first folder on its way
// from `top` down that is not. Empty when it is, also while it is not made
// yet, and when `folder` lies outside `top`.
QString problem(const QString &top, const QString &folder, Top closed = Top::ClosedToWriting);

// Makes `folder` in `top`, each missing folder on its way (those above
// `top` included) readable by this user alone, outermost first. False, with
// `why`, when the place is not this user's alone (nothing is made in it) or
// cannot be made; then `error` holds the errno of the folder that could not
// be made, or 0.
bool make(const QString &top, const QString &folder, QString *why, Top closed = Top::ClosedToWriting,
          int *error = nullptr);

} // namespace PrivatePlace
