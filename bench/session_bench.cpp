// Saving and loading a large session (1,000 remotes x 100 polls), each next
// to a plain write and read of the same bytes; saving and loading sessions of
// 2 to 64 MB, tall (many remotes) and wide (many polls), next to flushed
// writes and a line-reading loop of the same bytes (the ratio by size and
// shape); the cost of rejecting a file whose question line is 48 MB of
// commas, and of a session file read beside a backup with a 400 MB line; and
// the per-vote cost of browser votes re-recorded into one poll.
#include "session/modgeneralfunctions.h"
#include "session/lecture.h"
#include "support/appinfo.h"
#include "support/preferences.h"
#include "support/programstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kRemotes = 1000;
constexpr int kPolls = 100;
const QString kID = QStringLiteral("L2603141005");

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

void setUpFolder()
{
    AppInfo::setRootFolder(folder().path());
    Preferences::setStoreFile(folder().filePath(QStringLiteral("settings.json")));
    Preferences::PrefsSetValue(QStringLiteral("PerformanceAnyChoice"), 1);
    Preferences::PrefsSetValue(QStringLiteral("PerformanceCorrectChoice"), 2);
}

QString remoteName(int r)
{
    return QStringLiteral("#%1").arg(r * 7919 + 0x100000, 8, 16, QLatin1Char('0')).toUpper();
}

// Every remote answers every poll, most of them twice.
std::unique_ptr<Lecture> bigSession(int remotes = kRemotes, int polls = kPolls, const QString &id = kID)
{
    auto s = std::make_unique<Lecture>(id);
    for (int p = 0; p < polls; ++p) {
        auto poll = s->newPoll(QStringLiteral("Question %1").arg(p + 1), QStringLiteral("ABCDE").mid(p % 5, 1));
        for (int r = 0; r < remotes; ++r) {
            const QString id = remoteName(r);
            s->recordVote(1 + (r + p) % 5, id, 1.5 + r % 17, -1);
            if (r % 3)
                s->recordVote(1 + (r * p) % 5, id, 4.25 + r % 23, -1);
        }
        poll->StartDate = QDateTime(QDate(2026, 3, 14), QTime(10, 0, 0)).addSecs(p * 60);
        poll->StopDate = poll->StartDate.addSecs(45);
    }
    return s;
}

Lecture &session()
{
    static std::unique_ptr<Lecture> s = bigSession();
    return *s;
}

QString dataPath()
{
    return session().dataFile();
}

void BM_SaveSession(benchmark::State &state)
{
    Lecture &s = session();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.save());
    state.SetBytesProcessed(state.iterations() * QFile(dataPath()).size());
}
BENCHMARK(BM_SaveSession)->Unit(benchmark::kMillisecond);

// The file's text alone, without touching the disk.
void BM_SaveSessionFormatOnly(benchmark::State &state)
{
    Lecture &s = session();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.fileBytes());
}
BENCHMARK(BM_SaveSessionFormatOnly)->Unit(benchmark::kMillisecond);

// One flushed write as the save makes it: to a temporary file beside the
// target, flushed to the disk, renamed over the target, the folder flushed.
void flushedWrite(const QByteArray &bytes, const QByteArray &path)
{
    const QByteArray temp = path + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, bytes.constData(), size_t(bytes.size())));
    ::fsync(fd);
    ::close(fd);
    ::rename(temp.constData(), path.constData());
    const int dir = ::open(QFile::encodeName(folder().path()).constData(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
}

// The counters of a run timed next to a plain run over the same bytes: the
// size, `ratio` (the timed run's time over the plain run's) and `plainMs`
// (the plain run's time each).
void setRatioCounters(benchmark::State &state, qint64 bytes, const char *ratio, double timed, const char *plainMs,
                      double plain)
{
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters[ratio] = timed / plain;
    state.counters[plainMs] = plain / 1e6 / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * bytes);
}

// Removes the files of the session `id` and gives its memory back.
void dropSession(const QString &id)
{
    for (const char *ext : {".csv", ".raw"})
        QFile::remove(folder().filePath(QStringLiteral("SessionData/") + id + QLatin1String(ext)));
    ::malloc_trim(0);
}

// The same bytes written to the disk as the save writes them, twice (the
// data file and its backup): each to a temporary file beside the target,
// flushed to the disk, renamed over the target, and the folder flushed.
void BM_PlainWriteSameBytes(benchmark::State &state)
{
    const QByteArray bytes = session().fileBytes();
    const QByteArray path = QFile::encodeName(folder().filePath(QStringLiteral("plain.csv")));
    for (auto _ : state) {
        for (int copy = 0; copy < 2; ++copy)
            flushedWrite(bytes, path);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_PlainWriteSameBytes)->Unit(benchmark::kMillisecond);

// A save of a session of `remotes` x `polls` (args), next to two flushed
// writes of the same bytes (the data file and its backup), measured in the
// same run: save_over_write is the save's time over the writes'. The writes
// are timed around each save, so both see the same disk.
void BM_SaveBySize(benchmark::State &state)
{
    const int remotes = int(state.range(0));
    const int polls = int(state.range(1));
    const QString id = QStringLiteral("L26031411%1").arg(int(state.range(2)), 2, 10, QLatin1Char('0'));
    std::unique_ptr<Lecture> s = bigSession(remotes, polls, id);
    const QByteArray bytes = s->fileBytes();
    const QByteArray path = QFile::encodeName(folder().filePath(QStringLiteral("plain.csv")));
    double saving = 0;
    double writing = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(s->save());
        saving += double(t.nsecsElapsed());
        state.PauseTiming();
        t.restart();
        flushedWrite(bytes, path);
        flushedWrite(bytes, path);
        writing += double(t.nsecsElapsed());
        state.ResumeTiming();
    }
    setRatioCounters(state, bytes.size(), "save_over_write", saving, "write_ms", writing);
    s.reset();
    dropSession(id);
}
// The large sessions both ways are measured on: many polls against many
// remotes at the same bytes. Arguments: remotes, polls, a number for the
// session's ID.
void largeSessions(benchmark::internal::Benchmark *b)
{
    b->Args({1000, 1600, 4})  // ~34 MB, many polls
        ->Args({16000, 100, 5}) // ~34 MB, many remotes
        ->Args({1000, 3000, 6}) // ~64 MB, many polls
        ->Args({30000, 100, 7}) // ~64 MB, many remotes
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
}
BENCHMARK(BM_SaveBySize)
    ->Args({1000, 100, 1}) //  ~2 MB
    ->Args({1000, 400, 2}) //  ~8 MB
    ->Args({1000, 800, 3}) // ~17 MB
    ->Apply(largeSessions);

// The file's text alone by size: MB/s that falls with the size is the
// formatting growing faster than the file.
void BM_FormatBySize(benchmark::State &state)
{
    std::unique_ptr<Lecture> s = bigSession(int(state.range(0)), int(state.range(1)), QString());
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray bytes = s->fileBytes();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["MB"] = double(size) / 1e6;
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_FormatBySize)
    ->Args({1000, 100})
    ->Args({1000, 1600})
    ->Args({16000, 100})
    ->Args({1000, 3000})
    ->Args({30000, 100})
    ->Unit(benchmark::kMillisecond);

// The peak resident memory so far, in bytes (Linux: VmHWM).
double peakRss()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() * 1024;
    }
    return 0;
}

// Resets the peak resident memory to the memory in use now. Memory freed
// earlier goes back to the system first: kept by the allocator, it would be
// reused without showing in the peak.
void resetPeakRss()
{
    ::malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double currentRss()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() * 1024;
    }
    return 0;
}

// A file read line by line into one string, the number of lines not empty
// kept so that nothing of the loop is left out. Its cost follows the bytes,
// whatever the length of the lines (QFile::readLine slows down on lines of
// tens of kilobytes, a wide session's rows).
qsizetype readLines(const QString &path)
{
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    std::string line;
    qsizetype lines = 0;
    while (std::getline(in, line))
        lines += line.empty() ? 0 : 1;
    return lines;
}

void BM_LoadSession(benchmark::State &state)
{
    session().save();
    const double fileSize = double(QFile(dataPath()).size());
    for (auto _ : state) {
        Lecture s(kID);
        benchmark::DoNotOptimize(s.pollCount());
    }
    // One more load, measured: the peak memory above what was in use before
    // it, with the session it yields kept (peak_over_file), and what the
    // load needed beyond that session (transient_over_file).
    resetPeakRss();
    const double before = currentRss();
    double kept = 0;
    {
        Lecture s(kID);
        kept = currentRss() - before;
        benchmark::DoNotOptimize(s.pollCount());
    }
    const double peak = peakRss() - before;
    state.counters["peak_rss_MB"] = peak / 1e6;
    state.counters["peak_over_file"] = peak / fileSize;
    state.counters["transient_over_file"] = (peak - kept) / fileSize;
    state.SetBytesProcessed(state.iterations() * qint64(fileSize));
}
BENCHMARK(BM_LoadSession)->Unit(benchmark::kMillisecond);

// The same file read line by line, as the reader reads it.
void BM_PlainReadSameBytes(benchmark::State &state)
{
    session().save();
    for (auto _ : state) {
        QFile f(dataPath());
        f.open(QIODevice::ReadOnly);
        qsizetype lines = 0;
        while (!f.atEnd()) {
            benchmark::DoNotOptimize(f.readLine());
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * QFile(dataPath()).size());
}
BENCHMARK(BM_PlainReadSameBytes)->Unit(benchmark::kMillisecond);

// A load of a session of `remotes` x `polls` (args), next to a line-reading
// loop over the same file (readLines), measured in the same run:
// load_over_read is the load's time over the loop's. The loop is timed
// around each load, so both see the same machine. Tall (many remotes) and
// wide (many polls) sessions of the same bytes show whether the cost follows
// the bytes or the shape.
void BM_LoadBySize(benchmark::State &state)
{
    const int remotes = int(state.range(0));
    const int polls = int(state.range(1));
    const QString id = QStringLiteral("L26031412%1").arg(int(state.range(2)), 2, 10, QLatin1Char('0'));
    QString path;
    {
        std::unique_ptr<Lecture> s = bigSession(remotes, polls, id);
        s->save();
        path = s->dataFile();
    }
    ::malloc_trim(0);
    const qint64 size = QFile(path).size();
    double loading = 0;
    double reading = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            Lecture s(id);
            benchmark::DoNotOptimize(s.pollCount());
        }
        loading += double(t.nsecsElapsed());
        state.PauseTiming();
        t.restart();
        benchmark::DoNotOptimize(readLines(path));
        reading += double(t.nsecsElapsed());
        state.ResumeTiming();
    }
    setRatioCounters(state, size, "load_over_read", loading, "read_ms", reading);
    dropSession(id);
}
BENCHMARK(BM_LoadBySize)->Args({1000, 100, 1})->Apply(largeSessions); // ~2 MB, then the large ones

// A file whose question line is 48 MB of commas, read and rejected as
// damaged (it has no backup: a new session begins). peak_rss_MB is the
// memory the rejection needed above what was in use before.
void BM_RejectQuestionLineOfCommas(benchmark::State &state)
{
    const QString id = QStringLiteral("L2603141200");
    QByteArray file = "Scoring, Performance = -1, Participation = 1, Min Reply = 0, Min Correct = 0, \"\"\r\n";
    file += "Question, , ," + QByteArray(48 * 1000 * 1000, ',') + "\r\n";
    for (const char *line : {"Start Time, , , ", "Stop Time, , ,", "Correct Answer, , ,", "Response A, , ,",
                             "Response B, , ,", "Response C, , ,", "Response D, , ,", "Response E, , ,"})
        file += QByteArray(line) + "\r\n";
    const QString path = folder().filePath(QStringLiteral("SessionData/") + id + QStringLiteral(".csv"));
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(folder().path()).mkpath(QStringLiteral("SessionData"));
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(file);
        out.close();
        resetPeakRss();
        const double before = currentRss();
        state.ResumeTiming();
        {
            Lecture s(id);
            benchmark::DoNotOptimize(s.pollCount());
        }
        state.PauseTiming();
        peak = std::max(peak, peakRss() - before);
        // The damaged file was set aside under a name of its own.
        const QDir data(folder().filePath(QStringLiteral("SessionData")));
        for (const QString &name : data.entryList({id + QStringLiteral("-damaged-*")}, QDir::Files))
            QFile::remove(data.filePath(name));
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = peak / 1e6;
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_RejectQuestionLineOfCommas)->Unit(benchmark::kMillisecond)->Iterations(3);

// A whole session file of 4 rows beside a backup of 9 whole rows followed by
// a line of 400 MB: the backup seems to hold more rows, but is read no
// further than its rows are counted, and the file is read as it is.
// peak_rss_MB is the memory the load needed above what was in use before.
void BM_LoadBesideABackupWithAHugeLine(benchmark::State &state)
{
    const QString id = QStringLiteral("L2603141300");
    const QString data = folder().filePath(QStringLiteral("SessionData/") + id + QStringLiteral(".csv"));
    const QString raw = folder().filePath(QStringLiteral("SessionData/") + id + QStringLiteral(".raw"));
    const auto write = [](const QString &path, const QByteArray &bytes, qint64 size) {
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(bytes);
        out.resize(size); // the rest NUL bytes, without a line end
    };
    QDir(folder().path()).mkpath(QStringLiteral("SessionData"));
    const QByteArray four = bigSession(4, 1, QString())->fileBytes();
    const QByteArray nine = bigSession(9, 1, QString())->fileBytes();
    constexpr qint64 kLine = 400LL * 1000 * 1000;
    write(raw, nine, nine.size() + kLine);
    double peak = 0;
    qint32 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        write(data, four, four.size());
        resetPeakRss();
        const double before = currentRss();
        state.ResumeTiming();
        {
            Lecture s(id);
            rows = s.participantCount();
            benchmark::DoNotOptimize(rows);
        }
        state.PauseTiming();
        peak = std::max(peak, peakRss() - before);
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = peak / 1e6;
    state.counters["rows_read"] = rows;
    dropSession(id);
}
BENCHMARK(BM_LoadBesideABackupWithAHugeLine)->Unit(benchmark::kMillisecond)->Iterations(3);

// 500 browser students' votes re-recorded 60 times into one poll, as the
// vote timer does every two seconds of a question.
void BM_BrowserVotes500x60(benchmark::State &state)
{
    QStringList students;
    for (int i = 0; i < 500; ++i)
        students.append(QStringLiteral("student%1@school.example").arg(i));
    for (auto _ : state) {
        Lecture s{QString()};
        s.newPoll(QStringLiteral("Q"), QStringLiteral("A"));
        for (int round = 0; round < 60; ++round) {
            for (int i = 0; i < 500; ++i)
                s.recordVote(1 + (i + round) % 5, students.at(i), -1, -1);
        }
        benchmark::DoNotOptimize(s.poll(-1)->uniqueVoteCount());
    }
    state.SetItemsProcessed(state.iterations() * 500 * 60);
}
BENCHMARK(BM_BrowserVotes500x60)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const ProgramState state;
    setUpFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
