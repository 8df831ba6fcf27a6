#include "testenv.h"

#include "support/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace TestEnv {

void resetSettings()
{
    static std::unique_ptr<QTemporaryDir> dir;
    dir = std::make_unique<QTemporaryDir>();
    Preferences::setStoreFile(dir->filePath(QStringLiteral("settings.json")));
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
