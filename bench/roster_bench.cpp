// The roster and roll call's rules at class sizes beyond any real course:
// reading a 5,000-line export of each course system (goal: under 50 ms),
// finding colliding display names among 5,000 students (goal: under
// 100 ms), and one advance of the lanes when most of 2,000 students already
// have a remote (goal: under 5 ms). Exports of any shape cost time in
// proportion to their size, read once: a grade book of 5,000 students from
// 1 to 16 MB and one line without a line end of 1 to 16 MB (goal: under a
// second at 16 MB, peak memory about three times the file), one of 50 MB,
// past the 16 MB bound (goal: under a millisecond, nothing read), and a
// look-up while the export gives nobody (goal: a look at the file, under 50
// microseconds, not a read).
#include "peakmemory.h"
#include "roster/rollcall.h"
#include "roster/rosterexports.h"
#include "roster/studentroster.h"
#include "session/remotetranslation.h"
#include "support/appinfo.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"
#include "support/programstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString settingsFile()
{
    return QDir(folder().path()).filePath(QStringLiteral("settings.json"));
}

// The program's state: made anew for every course a benchmark sets up, so
// each starts without a roster read.
std::optional<ProgramState> &programState()
{
    static std::optional<ProgramState> state;
    return state;
}

// Invented names, many sharing a family name, so sorting and collisions work
// as in a large class.
struct Person
{
    QString family;
    QString given;
    QString id;
};

QList<Person> people(int count)
{
    static const char *const families[] = {"Abara", "Brandt", "Castell", "Dorn", "Ekwueme", "Falk", "Gravina",
                                           "Holm", "Ishikawa", "Jessup", "Kovacs", "Lindqvist", "Marais", "Nowak",
                                           "Okafor", "Pereira", "Quist", "Roux", "Sandoval", "Tanaka"};
    static const char *const given[] = {"Ada", "Bram", "Cleo", "Dev", "Elin", "Femi", "Gio", "Hana", "Ivo",
                                        "Juno", "Kai", "Lena", "Milo", "Nia", "Omar", "Pia", "Quinn", "Rosa"};
    QRandomGenerator random(17);
    QList<Person> list;
    for (int i = 0; i < count; ++i) {
        const QString family = QString::fromLatin1(families[random.bounded(20)]) + QString::number(random.bounded(300));
        list.append({family, QString::fromLatin1(given[random.bounded(18)]) + QStringLiteral(" Marie"),
                     QStringLiteral("u%1").arg(100000 + i)});
    }
    return list;
}

struct Format
{
    const char *cms;
    const char *file;
};

const Format kFormats[] = {
    {"General", "Roster.txt"},  {"Web CT V", "class.txt"},         {"BB", "gb_export.csv"},
    {"BB80", "gb_export.csv"},  {"Angel", "gradebook.csv"},        {"Moodle", "MoodleRoster.txt"},
    {"SAKAI", "sakaigradebook.csv"}, {"D2L", "gradesexport.csv"},
};

QByteArray exportOf(int format, const QList<Person> &list)
{
    QString text;
    const QChar tab(u'\t');
    switch (format) {
    case 1:
        text = QStringLiteral("\"Last Name\",\"First Name\",\"User ID\",\"Email Address\",\"Role\"\r\n");
        break;
    case 2:
        text = QStringLiteral("\"Name\",\"Total\",\"Quiz 1\"\r\n");
        break;
    case 3:
        text = QStringLiteral("\"Last Name\",\"First Name\",\"Username\",\"Student ID\",\"Total\"\r\n");
        break;
    case 4:
        text = QStringLiteral("Name,User ID,Overall,Quiz 1\r\n");
        break;
    case 5:
        text = QStringLiteral("First name\tSurname\tID number\tEmail address\n");
        break;
    case 6:
        text = QStringLiteral("\"Student ID\",\"Student Name\",\"Quiz 1\",\"Course Grade\"\n");
        break;
    case 7:
        text = QStringLiteral("OrgDefinedId,Username,Last Name,First Name,Email,End-of-Line Indicator\r\n");
        break;
    default:
        break;
    }
    for (const Person &p : list) {
        switch (format) {
        case 0:
            text += p.family + u',' + p.given + u',' + p.id + QStringLiteral("\r");
            break;
        case 1:
            text += QStringLiteral("\"%1\",\"%2\",\"%3\",\"%3@example.edu\",\"Student\"\r\n").arg(p.family, p.given, p.id);
            break;
        case 2:
            text += QStringLiteral("\"%1, %2 (%3)\",\"95\",\"10\"\r\n").arg(p.family, p.given, p.id);
            break;
        case 3:
            text += QStringLiteral("\"%1\",\"%2\",\"%3\",\"1%3\",\"95\"\r\n").arg(p.family, p.given, p.id);
            break;
        case 4:
            text += QStringLiteral("\"%1, %2\",%3,95,10\r\n").arg(p.family, p.given, p.id);
            break;
        case 5:
            text += p.given + tab + p.family + tab + QStringLiteral("77") + tab + p.id + QStringLiteral("@x.edu\n");
            break;
        case 6:
            text += QStringLiteral("\"%1\",\"%2, %3\",\"9\",\"A\"\n").arg(p.id, p.family, p.given);
            break;
        case 7:
            text += QStringLiteral("1%1,%1,%2,%3,%1@example.edu,#\r\n").arg(p.id, p.family, p.given);
            break;
        default:
            break;
        }
    }
    if (format == 3) { // Blackboard 8's download: UTF-16LE with its mark
        QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        return utf16.encode(text);
    }
    if (format == 5) // Moodle: UTF-8 with its mark
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    return text.toUtf8();
}

void useCourse(const char *cms)
{
    programState().reset();
    programState().emplace();
    Preferences::setStoreFile(settingsFile());
    AppInfo::setRootFolder(folder().path());
    Preferences::PrefsSetValue(QStringLiteral("CMS"), QString::fromLatin1(cms));
}

void BM_LoadExport(benchmark::State &state)
{
    const int format = int(state.range(0));
    const QList<Person> list = people(5000);
    const QString path = QDir(folder().path()).filePath(QString::fromLatin1(kFormats[format].file));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the export");
            return;
        }
        f.write(exportOf(format, list));
    }
    qint32 count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        useCourse(kFormats[format].cms);
        state.ResumeTiming();
        count = StudentRoster::studentCount();
        benchmark::DoNotOptimize(count);
    }
    QFile::remove(path);
    state.SetLabel(kFormats[format].cms);
    state.counters["students"] = count;
}
BENCHMARK(BM_LoadExport)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

void writeGeneralRoster(const QList<Person> &list)
{
    QFile f(QDir(folder().path()).filePath(QStringLiteral("Roster.txt")));
    if (f.open(QIODevice::WriteOnly))
        f.write(exportOf(0, list));
}

void BM_FindDuplicateDisplayNames(benchmark::State &state)
{
    writeGeneralRoster(people(5000));
    useCourse("General");
    Preferences::PrefsSetValue(QStringLiteral("CLASSREGISTRATION"), 0);
    RollCall call;
    call.findDuplicateDisplayNames(); // the roster read before timing
    for (auto _ : state) {
        call.findDuplicateDisplayNames();
        benchmark::DoNotOptimize(call.dupeList.size());
    }
    state.counters["students"] = StudentRoster::studentCount();
    state.counters["colliding"] = double(call.dupeList.size());
}
BENCHMARK(BM_FindDuplicateDisplayNames)->Unit(benchmark::kMillisecond);

// state.range(0): students of 2,000 without a remote; every other one has one.
void BM_LaneAdvance(benchmark::State &state)
{
    const int unbound = int(state.range(0));
    writeGeneralRoster(people(2000));
    useCourse("General");
    const qint32 count = StudentRoster::studentCount();
    const int every = std::max(1, count / std::max(1, unbound));
    for (qint32 i = 0; i < count; ++i) {
        if (i % every != 0)
            RemoteTranslation::updateRemote(ZizozevChecksum::normalisedRemoteID(0x100000 + i), StudentRoster::studentID(i));
    }
    RollCall call;
    for (auto _ : state)
        call.moveDownOne();
    state.counters["bound"] = double(RemoteTranslation::remotes().count());
}
BENCHMARK(BM_LaneAdvance)->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);

// The slowest advance there is: the next student without a remote is past
// 1,999 bound ones.
void BM_LaneAdvanceOverTheWholeRoster(benchmark::State &state)
{
    writeGeneralRoster(people(2000));
    useCourse("General");
    const qint32 count = StudentRoster::studentCount();
    for (qint32 i = 0; i < count - 1; ++i)
        RemoteTranslation::updateRemote(ZizozevChecksum::normalisedRemoteID(0x100000 + i), StudentRoster::studentID(i));
    RollCall call;
    for (auto _ : state) {
        call.studentIndex = -1;
        call.moveDownOne();
    }
    state.counters["passed over"] = double(call.studentIndex);
}
BENCHMARK(BM_LaneAdvanceOverTheWholeRoster)->Unit(benchmark::kMicrosecond);

QString rosterPath()
{
    return QDir(folder().path()).filePath(QStringLiteral("Roster.txt"));
}

// A General roster of 5,000 students whose rows carry grade columns up to
// `bytes` in all.
QByteArray gradeBook(qint64 bytes)
{
    const QList<Person> list = people(5000);
    const qint64 row = bytes / list.size();
    QByteArray out;
    out.reserve(bytes);
    for (const Person &p : list) {
        QByteArray line = (p.family + u',' + p.given + u',' + p.id).toUtf8();
        while (line.size() + 4 < row)
            line += ",9.5";
        out += line + "\r\n";
    }
    return out;
}

void writeRoster(const QByteArray &bytes)
{
    QFile f(rosterPath());
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// state.range(0): the export's size in MB, 16 at the bound and 50 past it
// (refused by its size, unread); state.range(1): 0 a grade book, 1 one line
// without a line end.
void BM_LoadExportOfSize(benchmark::State &state)
{
    const qint64 bytes = state.range(0) << 20;
    const bool oneLine = state.range(1) != 0;
    const bool past = bytes > RosterExports::kMaxExportBytes;
    if (past) {
        // Holes, not bytes: only its size is looked at.
        QFile f(rosterPath());
        if (!f.open(QIODevice::WriteOnly) || !f.resize(bytes)) {
            state.SkipWithError("cannot make the export");
            return;
        }
    } else {
        writeRoster(oneLine ? QByteArray(bytes, 'x') : gradeBook(bytes));
    }
    qint32 count = 0;
    useCourse("General");
    const qint64 peak = PeakMemory::added([&count] { count = StudentRoster::studentCount(); });
    for (auto _ : state) {
        state.PauseTiming();
        useCourse("General");
        state.ResumeTiming();
        benchmark::DoNotOptimize(StudentRoster::studentCount());
    }
    QFile::remove(rosterPath());
    if (!past)
        state.SetBytesProcessed(state.iterations() * bytes);
    state.SetLabel(past ? "past the bound" : oneLine ? "one line" : "grade book");
    state.counters["students"] = count;
    state.counters["peak MB"] = double(peak) / (1 << 20);
}
BENCHMARK(BM_LoadExportOfSize)
    ->ArgsProduct({{1, 4, 16}, {0, 1}})
    ->Args({50, 1})
    ->Unit(benchmark::kMillisecond);

// Roll call's look-ups while the export (one line of 5 MB) gives nobody.
void BM_LookUpWhileTheRosterGivesNobody(benchmark::State &state)
{
    writeRoster(QByteArray(qsizetype(5) << 20, 'x'));
    useCourse("General");
    StudentRoster::studentCount(); // the one read
    for (auto _ : state)
        benchmark::DoNotOptimize(StudentRoster::studentCount());
    QFile::remove(rosterPath());
}
BENCHMARK(BM_LookUpWhileTheRosterGivesNobody)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    programState().emplace();
    Preferences::setStoreFile(settingsFile());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    programState().reset();
    return 0;
}
