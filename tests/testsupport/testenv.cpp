#include "testenv.h"

#include "support/dialogutils.h"
#include "support/preferences.h"
#include "support/programstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestEnv {

void resetSettings()
{
    // The folder is the test's: it goes with the test's program state.
    struct SettingsFolder
    {
        std::unique_ptr<QTemporaryDir> dir;
    };
    std::unique_ptr<QTemporaryDir> &dir = ProgramState::current().part<SettingsFolder>().dir;
    auto fresh = std::make_unique<QTemporaryDir>();
    // Values still owed to the old file reach it while its folder stands.
    Preferences::setStoreFile(fresh->filePath(QStringLiteral("settings.json")));
    dir = std::move(fresh);
}

namespace {

// The user's data folder (XDG_DATA_HOME), where sessions a course folder
// refused are kept: a fresh one for each test, so no test reads or leaves
// such a copy in the real one, or in another test's.
void resetDataHome()
{
    struct DataHome
    {
        std::unique_ptr<QTemporaryDir> dir;
    };
    auto fresh = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", QFile::encodeName(fresh->path()));
    ProgramState::current().part<DataHome>().dir = std::move(fresh);
}

// The system's temporary folder (TMPDIR), where sessions are kept when the
// user's data folder refuses them too: a fresh one for each test, for the
// same reason. Each stays until the test program ends, as the temporary
// folders a test makes lie in it and may outlive a state it renews.
class TemporaryFolders
{
public:
    TemporaryFolders()
        : m_original(qgetenv("TMPDIR")), m_had(qEnvironmentVariableIsSet("TMPDIR"))
    {
    }
    ~TemporaryFolders() { restore(); }
    TemporaryFolders(const TemporaryFolders &) = delete;
    TemporaryFolders &operator=(const TemporaryFolders &) = delete;

    void renew()
    {
        // Made beside the last one, in the folder the program started with.
        restore();
        auto fresh = std::make_unique<QTemporaryDir>();
        // Open to everyone as the system's is (sticky), so that a test that
        // runs a step as an ordinary user reaches its folders in it.
        ::chmod(QFile::encodeName(fresh->path()).constData(), 01777);
        qputenv("TMPDIR", QFile::encodeName(fresh->path()));
        m_folders.push_back(std::move(fresh));
    }
    void restore() { m_had ? qputenv("TMPDIR", m_original) : qunsetenv("TMPDIR"); }

private:
    QByteArray m_original;
    bool m_had;
    std::vector<std::unique_ptr<QTemporaryDir>> m_folders;
};

class PerTestReset;

// How a test finds the listener that made its state.
struct Renewer
{
    PerTestReset *listener = nullptr;
};

class PerTestReset : public ::testing::EmptyTestEventListener
{
public:
    explicit PerTestReset(void (*afterReset)())
        : m_afterReset(afterReset)
    {
    }

    void OnTestStart(const ::testing::TestInfo &) override
    {
        // Work an earlier test posted and never ran belongs to that test.
        if (QCoreApplication::instance())
            QCoreApplication::removePostedEvents(nullptr, QEvent::MetaCall);
        // What an earlier test left open goes while its state still stands;
        // then the whole program state is made anew.
        if (m_afterReset)
            m_afterReset();
        renew({});
    }

    // Ends the program state, runs `between` while there is none, and makes
    // a fresh one as a test starts with: the settings at a fresh file and a
    // scripted presenter in place.
    void renew(const std::function<void()> &between)
    {
        // The presenter's registration lives in the state it was made in.
        m_presenter.reset();
        m_state.reset();
        if (between)
            between();
        m_state = std::make_unique<ProgramState>();
        m_state->part<Renewer>().listener = this;
        DialogUtils::ScriptedPresenter::setUnexpectedAlertHandler(
            [](const QString &what) { ADD_FAILURE() << what.toStdString(); });
        m_temporary.renew();
        resetSettings();
        resetDataHome();
        // A test that expects message boxes installs its own scripted
        // presenter over this one; any other box is a failure.
        m_presenter = std::make_unique<DialogUtils::ScriptedPresenter>();
    }

    void OnTestEnd(const ::testing::TestInfo &) override { m_presenter.reset(); }

    // The last test's state ends while the application object still lives.
    void OnTestProgramEnd(const ::testing::UnitTest &) override
    {
        if (m_afterReset)
            m_afterReset();
        m_presenter.reset();
        m_state.reset();
        m_temporary.restore();
    }

private:
    void (*m_afterReset)();
    TemporaryFolders m_temporary;
    std::unique_ptr<ProgramState> m_state;
    std::unique_ptr<DialogUtils::ScriptedPresenter> m_presenter;
};

} // namespace

void renewState(const std::function<void()> &between)
{
    // Taken before the state that holds it ends.
    PerTestReset *listener = ProgramState::current().part<Renewer>().listener;
    Q_ASSERT(listener);
    listener->renew(between);
}

void finishStep()
{
    // Posted work may post more; a bound keeps a test that loops from hanging.
    for (int round = 0; round < 100; ++round) {
        if (!QCoreApplication::instance())
            return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}

void installPerTestReset(void (*afterReset)())
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestReset(afterReset));
}

void moveToAnotherDisk(const QString &from, const QString &to)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(to).absolutePath()));
    std::error_code error;
    std::filesystem::copy(from.toStdString(), to.toStdString(), std::filesystem::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_TRUE(QDir(from).removeRecursively());
}

void writeStaleLock(const QString &lockFile)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    QFile stale(lockFile);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(child) + "\n" + QCoreApplication::applicationName().toUtf8() + "\n"
                + QSysInfo::machineHostName().toUtf8() + "\n");
}

} // namespace TestEnv

void TempDirTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    TestEnv::resetSettings();
}

QString TempDirTest::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString p = m_dir.filePath(name);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return p;
}

QByteArray TempDirTest::readFile(const QString &name) const
{
    QFile f(m_dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

EnvironmentFor::EnvironmentFor(const char *name, const QString &value)
    : m_name(name)
    , m_old(qgetenv(name))
    , m_had(qEnvironmentVariableIsSet(name))
{
    qputenv(name, QFile::encodeName(value));
}

EnvironmentFor::~EnvironmentFor()
{
    m_had ? qputenv(m_name, m_old) : qunsetenv(m_name);
}

UmaskFor::UmaskFor(unsigned mask)
    : m_old(::umask(mode_t(mask)))
{
}

UmaskFor::~UmaskFor()
{
    ::umask(mode_t(m_old));
}

AsOrdinaryUser::AsOrdinaryUser()
{
    if (::geteuid() != 0)
        return;
    m_wasRoot = true;
    m_ok = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
}

AsOrdinaryUser::~AsOrdinaryUser()
{
    if (m_wasRoot) {
        [[maybe_unused]] const int a = ::seteuid(0);
        [[maybe_unused]] const int b = ::setegid(0);
    }
}
