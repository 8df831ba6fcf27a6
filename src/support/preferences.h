// The program's one shared settings table. Every reader passes its own
// default, which is never stored; PrefsSave and PrefsSaveSingleValue keep the
// table in a file under the user's config folder for the next run.
#pragma once

#include "support/dictionary.h"

#include <QString>
#include <QVariant>

namespace Preferences {

QVariant PrefsValue(const QString &key, const QVariant &fallback);
QString PrefsString(const QString &key);
void PrefsSetValue(const QString &key, const QVariant &value);
// Sets the key and keeps it for the next run. The file is written on a worker
// thread, about a second after the first change, with every value saved
// meanwhile; a value the file holds already is not written again.
void PrefsSaveSingleValue(const QString &key, const QVariant &value);
// Writes the whole table to the store, at once; false when it could not.
// Without `failure` the user is told of a failed write (once, until a save
// succeeds again); with it the reason goes there and the caller reports it.
// A file that could not be read is looked at again by every save.
bool PrefsSave(QString *failure = nullptr);
void PrefsRevert();
Dictionary &PrefsDictionary();
// True when the table lacks the key because the settings file's entry for
// it holds a value that does not fit its declared type ("05:00" declared an
// integer): the file keeps that entry as it stands until the key is set.
bool PrefsKeptAsStored(const QString &key);

// Typed reads with the variant conversions applied to the stored value or to
// the caller's default.
QString PrefsText(const QString &key, const QString &fallback);
qint32 PrefsInt(const QString &key, qint32 fallback);
double PrefsDouble(const QString &key, double fallback);
bool PrefsBool(const QString &key, bool fallback);

// Where the table is kept between runs. By default a file in the user's XDG
// config folder; tests and the --settings option point it elsewhere. Setting
// a new file drops the in-memory table and reads the new one on next use.
//
// The file is the user's only copy of their settings, so it is never lost to
// a fault: a file that cannot be read is moved aside (or, when it cannot be
// moved, nothing is saved until it can be read or is gone) and the user is
// told once; an entry whose value does not fit its declared type reads as
// absent and stays in the file unchanged until something sets it; the file
// is readable by its owner only.
QString storeFile();
void setStoreFile(const QString &path);

// Writes the single values still waiting, now, after the write in flight:
// at the program's end, and before the file is read back. True when the file
// then holds every single value saved, as far as this run's reads and writes
// of it tell: nothing waits, and the last of them succeeded.
bool flush();

} // namespace Preferences
