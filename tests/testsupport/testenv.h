// Shared test scaffolding: every test runs against a private settings file
// and a fresh temporary folder, never the user's own.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace TestEnv {

// Points the settings table at an empty file inside a new temporary folder.
void resetSettings();

} // namespace TestEnv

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
