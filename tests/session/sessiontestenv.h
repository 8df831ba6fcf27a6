// Fixture for the session tests: a temporary application folder, fresh
// settings, a scripted message presenter, recording window hooks and the
// module state of the session model back at its start values.
#pragma once

#include "session/totalsposter.h"
#include "support/dialogutils.h"
#include "support/systembeep.h"
#include "testenv.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <ostream>

// Readable failure output for texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The totals button and the system beep, counted while it lives.
class RecordingHooks : public TotalsPoster, public SystemBeep
{
public:
    void postTotals() override { ++totals; }
    void beep() override { ++beeps; }
    int totals = 0;
    int beeps = 0;

private:
    Seam<TotalsPoster>::Scoped m_totals{this};
    Seam<SystemBeep>::Scoped m_beep{this};
};

class SessionTest : public TempDirTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The session folder inside the temporary application folder.
    QString sessionPath(const QString &name) const;
    QString writeSessionFile(const QString &name, const QByteArray &bytes) const;
    QByteArray readSessionFile(const QString &name) const;
    // A fixture file from tests/session/data.
    static QByteArray fixture(const QString &name);
    void setSetting(const QString &key, const QVariant &value);

    RecordingHooks m_hooks;
    std::unique_ptr<DialogUtils::ScriptedPresenter> m_presenter;
};

// The session fixture with the answer points the scoring cases are written
// for: 1 for any answer and 2 more for the correct one.
class PointsSessionTest : public SessionTest
{
protected:
    void SetUp() override;
};

// Compares two texts line by line so a failure names the first line that
// differs.
::testing::AssertionResult sameLines(const QByteArray &expected, const QByteArray &actual);
