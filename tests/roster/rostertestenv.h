// Scaffolding of the roster tests: a course folder of its own, the course
// system chosen by the setting "CMS", and exports copied from the fixtures.
#pragma once

#include "support/appinfo.h"
#include "support/preferences.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

// Test texts are written in UTF-8.
inline QString s(const char *text)
{
    return QString::fromUtf8(text);
}

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", \"" : "\"") << list.at(i).toStdString() << '"';
    *os << ']';
}

class CourseTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        AppInfo::setRootFolder(dirPath());
    }

    static void setCMS(const QString &value) { Preferences::PrefsSetValue(QStringLiteral("CMS"), value); }

    // A file outside the course folder (in `folder`), for links that lead
    // out of it; its path, or empty when it could not be written.
    static QString writeElsewhere(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
    {
        const QString file = QDir(folder.path()).filePath(name);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            ADD_FAILURE() << "could not write " << file.toStdString();
            return {};
        }
        return file;
    }

    // The fixture `name` (a path below the test data folder) copied into the
    // course folder as `exportName`.
    QString copyFixture(const QString &name, const QString &exportName) const
    {
        QFile in(QStringLiteral(TALLIX_TEST_DATA_DIR "/") + name);
        if (!in.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "missing fixture " << name.toStdString();
            return {};
        }
        return writeFile(exportName, in.readAll());
    }
};
