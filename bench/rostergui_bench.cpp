// One paint of the roll-call lanes for a class of 2,000 students with 2,000
// remotes bound and a pre-registration for every row (goal: under 2 ms a
// paint), with and without the lane advance that a paint at a whole row
// makes; that advance passes over every bound student of the roster. And a
// paint whose every row shows a text of 1,000 characters, the longest a
// roster gives (goal: as cheap as short ones, as each is measured and
// shortened once, not at every paint).
#include "basestation/baselink.h"
#include "roster/gui/frmregister.h"
#include "roster/studentroster.h"
#include "session/remotetranslation.h"
#include "support/appinfo.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"
#include "support/programstate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

frmRegister *rollCallOfTwoThousand()
{
    static frmRegister *window = nullptr;
    if (window)
        return window;
    AppInfo::setRootFolder(folder().path());
    QByteArray roster;
    for (int i = 0; i < 2000; ++i)
        roster += "Family" + QByteArray::number(i % 700) + ",Given" + QByteArray::number(i) + " Marie,s"
                  + QByteArray::number(10000 + i) + "\r\n";
    QFile f(QDir(folder().path()).filePath(QStringLiteral("Roster.txt")));
    if (f.open(QIODevice::WriteOnly))
        f.write(roster);
    f.close();
    Preferences::PrefsSetValue(QStringLiteral("CLASSREGISTRATION"), 0);

    // The bench's own link, with no base behind it: roll call runs without one.
    static BaseStation::Link link;
    window = frmRegister::instance();
    RollCall call = window->rollCall();
    // Fill the lanes while nobody has a remote, then bind every student and
    // pre-register a second remote for each, so every row draws its boxes
    // and prefixes and every look-up finds something.
    for (int i = 0; i < 19; ++i)
        call.moveDownOne();
    const qint32 count = StudentRoster::studentCount();
    for (qint32 i = 0; i < count; ++i) {
        const QString id = StudentRoster::studentID(i);
        RemoteTranslation::updateRemote(ZizozevChecksum::normalisedRemoteID(0x100000 + i), id);
        call.preregister.setValue(ZizozevChecksum::normalisedRemoteID(0x400000 + i), id);
    }
    call.findDuplicateDisplayNames();
    window->resumeRollCall(call);
    return window;
}

void BM_DrawLanes(benchmark::State &state)
{
    frmRegister *window = rollCallOfTwoThousand();
    QImage canvas(window->findChild<QWidget *>(QStringLiteral("cvsReg"))->size(), QImage::Format_ARGB32_Premultiplied);
    const bool advancing = state.range(0) != 0;
    const RollCall full = window->rollCall();
    for (auto _ : state) {
        if (advancing) {
            // Every advance would feed blank rows (everyone is bound), so
            // each paint starts again from the full lanes.
            state.PauseTiming();
            window->resumeRollCall(full);
            state.ResumeTiming();
        }
        // Offset 0 advances the lanes before drawing; any other does not.
        window->scrollTo(advancing ? 0 : 7);
        canvas.fill(Qt::white);
        QPainter g(&canvas);
        window->drawLists(g);
    }
    window->resumeRollCall(full);
    state.SetLabel(advancing ? "advance and draw" : "draw");
    state.counters["bound"] = double(RemoteTranslation::remotes().count());
}
BENCHMARK(BM_DrawLanes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DrawLanesOfLongTexts(benchmark::State &state)
{
    frmRegister *window = rollCallOfTwoThousand();
    QImage canvas(window->findChild<QWidget *>(QStringLiteral("cvsReg"))->size(), QImage::Format_ARGB32_Premultiplied);
    const RollCall full = window->rollCall();
    // Shown by their IDs alone: every row's text is its 1,000-character ID.
    Preferences::PrefsSetValue(QStringLiteral("CLASSREGISTRATION"), 1);
    RollCall call = full;
    const QChar nul(QChar::Null);
    int n = 0;
    const auto row = [&](QStringList &lane, qsizetype i, const QString &letters) {
        const QString id = QString::number(n++) + QString(999, QLatin1Char('W'));
        lane[i] = id.left(1000) + nul + QStringLiteral("Name") + letters;
    };
    for (qsizetype i = 1; i < call.listOne.size(); ++i)
        row(call.listOne, i, QString());
    for (qsizetype i = 1; i < call.listTwo.size(); ++i)
        row(call.listTwo, i, QString(nul) + u'A');
    for (qsizetype i = 1; i < call.listThree.size(); ++i)
        row(call.listThree, i, QString(nul) + u'A' + nul + u'B');
    window->resumeRollCall(call);
    for (auto _ : state) {
        window->scrollTo(7);
        canvas.fill(Qt::white);
        QPainter g(&canvas);
        window->drawLists(g);
    }
    window->resumeRollCall(full);
    Preferences::PrefsSetValue(QStringLiteral("CLASSREGISTRATION"), 0);
}
BENCHMARK(BM_DrawLanesOfLongTexts)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const ProgramState state;
    Preferences::setStoreFile(QDir(folder().path()).filePath(QStringLiteral("settings.json")));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    delete frmRegister::existing();
    return 0;
}
