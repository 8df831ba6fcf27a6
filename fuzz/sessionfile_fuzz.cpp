// The session data file reader on any bytes, through the session's own
// file in a private course folder. A file read whole must save to bytes that
// read back whole, to the same answers, counts of tries and scores, and save
// again to the same bytes.
#include "fuzzsupport.h"
#include "session/lecture.h"
#include "support/appinfo.h"
#include "support/preferences.h"
#include "support/programstate.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

const QString kID = QStringLiteral("L2603141005");

QString sessionFolder()
{
    return Fuzz::folder().filePath(QStringLiteral("SessionData"));
}

void writeData(const QByteArray &bytes)
{
    QDir(sessionFolder()).removeRecursively();
    QDir().mkpath(sessionFolder());
    QFile file(QDir(sessionFolder()).filePath(kID + QStringLiteral(".csv")));
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write(bytes);
}

// The private course folder. The module reset forgets it, so it is set
// again after every reset: without it the session would look for its file
// elsewhere and read nothing at all.
void useCourseFolder()
{
    AppInfo::setRootFolder(Fuzz::folder().path());
}

// The reading of a file's save holds what the reading of the file held.
void checkSameRecords(const Lecture &read, const Lecture &back)
{
    Fuzz::check(back.pollCount() == read.pollCount(), "a saved session read back to other polls");
    for (const QString &remote : read.participants()) {
        for (qint32 k = 0; k < read.pollCount(); ++k) {
            const PollData::Participant *a = read.poll(k)->participant(remote);
            const PollData::Participant *b = back.poll(k)->participant(remote);
            Fuzz::check((a == nullptr) == (b == nullptr), "a saved session read back to other records");
            if (!a)
                continue;
            // An anonymous poll's answers are written, and read back, as "X".
            const auto written = [&](qint32 answer) { return read.arrAnonymousPolling(k) ? 7 : answer; };
            Fuzz::check(written(a->Vote) == b->Vote && written(a->FirstVote) == b->FirstVote,
                        "a saved session read back to other answers");
            Fuzz::check(a->NTries == b->NTries, "a saved session read back to other counts of tries");
            Fuzz::check(read.poll(k)->score(remote) == back.poll(k)->score(remote),
                        "a saved session read back to other scores");
        }
        Fuzz::check(read.score(remote) == back.score(remote), "a saved session read back to another session score");
    }
}

} // namespace

void setUp()
{
    useCourseFolder();
    Preferences::setStoreFile(Fuzz::folder().filePath(QStringLiteral("settings.json")));
    Preferences::PrefsSetValue(QStringLiteral("PerformanceAnyChoice"), 1);
    Preferences::PrefsSetValue(QStringLiteral("PerformanceCorrectChoice"), 2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each input starts from a fresh program state.
    const ProgramState state;
    setUp();
    writeData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    Lecture first(kID);
    if (first.lectureID() != kID)
        return 0; // damaged: reported and set aside
    const QByteArray saved = first.fileBytes();

    writeData(saved);
    Lecture second(kID);
    if (second.lectureID() != kID)
        Fuzz::fail("a saved session did not read back whole");
    checkSameRecords(first, second);
    if (second.fileBytes() != saved)
        Fuzz::fail("a saved session read back to other bytes");
    return 0;
}
