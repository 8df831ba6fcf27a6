// Shared test scaffolding: before every test the program's module state is
// put back to its start in one place, the settings table points at a fresh
// private file, and an unexpected message box fails the test.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace TestEnv {

// Points the settings table at an empty file inside a new temporary folder.
void resetSettings();

// Registers the per-test reset with GoogleTest; the test programs' main
// functions call it once after InitGoogleTest. `afterReset` runs last (the
// window side's own clean-up).
void installPerTestReset(void (*afterReset)() = nullptr);

// Ends the test's program state as the program's end does, runs `between`
// while there is none, then makes a fresh one as the next test would get.
// Nothing the test holds may keep a seam registered across it.
void renewState(const std::function<void()> &between = {});

// Runs the work posted to run after the current step (AfterStep: script
// events, the instructor's presses), including work that work posts.
void finishStep();

// Writes at `lockFile` the lock a copy of the program left as it ended: it
// names a process that has ended. A lock that such a copy left is taken over.
void writeStaleLock(const QString &lockFile);

// Moves the folder `from` to `to` as a move to another disk does: copied
// whole, then the original removed, so that it comes back with a new
// identity. A failure fails the test (call it in ASSERT_NO_FATAL_FAILURE).
void moveToAnotherDisk(const QString &from, const QString &to);

} // namespace TestEnv

// An environment variable set for a test's span.
class EnvironmentFor
{
public:
    EnvironmentFor(const char *name, const QString &value);
    ~EnvironmentFor();
    EnvironmentFor(const EnvironmentFor &) = delete;
    EnvironmentFor &operator=(const EnvironmentFor &) = delete;

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

// The process's umask for a test's span.
class UmaskFor
{
public:
    explicit UmaskFor(unsigned mask);
    ~UmaskFor();
    UmaskFor(const UmaskFor &) = delete;
    UmaskFor &operator=(const UmaskFor &) = delete;

private:
    unsigned m_old;
};

// Permission checks as an ordinary user (65534) sees them, while it lives:
// the tests may run as root, for whom a read-only folder is writable and no
// file is unreadable. It does nothing when the tests run as an ordinary user.
class AsOrdinaryUser
{
public:
    AsOrdinaryUser();
    ~AsOrdinaryUser();
    AsOrdinaryUser(const AsOrdinaryUser &) = delete;
    AsOrdinaryUser &operator=(const AsOrdinaryUser &) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_wasRoot = false;
    bool m_ok = true;
};

// A test fixture with a temporary folder and an empty settings table.
class TempDirTest : public ::testing::Test
{
protected:
    void SetUp() override;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString dirPath() const { return m_dir.path(); }
    // Writes `bytes` to a file in the temporary folder; returns its path.
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    QByteArray readFile(const QString &name) const;

    QTemporaryDir m_dir;
};
