// The link's own state and the sequences that talk to the base, shared by
// the files that implement ZizozevExtensions. All of it belongs to the thread
// that runs the link's jobs (see baselink.h); nothing here touches the
// settings, the dispatcher or a window while a job runs. Not part of the
// public interface.
#pragma once

#include "basestation/tdxwrapper.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ZizozevExtensions::Internal {

// A set of handles that keeps its members alive (see TdxPtr).
class HandleSet
{
public:
    bool contains(const TdxPtr &h) const { return std::find(m_items.begin(), m_items.end(), h) != m_items.end(); }
    void insert(const TdxPtr &h)
    {
        if (!contains(h))
            m_items.push_back(h);
    }
    void remove(const TdxPtr &h) { m_items.erase(std::remove(m_items.begin(), m_items.end(), h), m_items.end()); }
    bool empty() const { return m_items.empty(); }
    const std::vector<TdxPtr> &items() const { return m_items; }

private:
    std::vector<TdxPtr> m_items;
};

// The settings the sequences read, taken by the window side when it asks for
// the job, so the link's thread never reads the settings table.
struct LinkSettings
{
    QString frequency1;
    QString frequency2;
    QString instructorRemote;

    static LinkSettings fromPreferences();
};

struct VoteRecord
{
    qint32 remote = 0;
    qint32 answer = 0;
};

// What a job hands back besides its result: the votes it read, in order, and
// the firmware text to store as "BaseFirmwareVersion".
struct JobContext
{
    LinkSettings settings;
    std::function<void(const VoteRecord &)> handOn;
    std::optional<QString> firmware;
};

struct LinkState
{
    std::unique_ptr<TdxMgrWrapper> mDM;
    qint64 safeTime = 0;
    BaseStation::OptionalBlock confirmation;

    qint32 NextVoteID = 0;
    qint32 nVotesRecorded = 0;
    HandleSet requestingBases;

    TdxPtr lastBase;
    bool lcdAck = false;
    // The base the last look-up found; nullptr when it found none, and then
    // the device manager's reason, if it has one.
    TdxPtr present;
    QString whyNone;

    // Set while a job of the link runs; without one (a direct call, as the
    // protocol's tests make) the sequences read the settings and hand votes
    // to the dispatcher themselves.
    JobContext *job = nullptr;
};

LinkState &state();

// The settings in force: the job's, else the settings table's now.
LinkSettings settings();
// One vote read from the base, to the dispatcher (through the job, if any).
void handOn(qint32 remote, qint32 answer);
// The firmware text of a status reply, to the setting (through the job).
void storeFirmware(const QString &firmware);

// The sequences, run on the link's thread.
bool requestVotesNow(const TdxPtr &base);
bool readVotesNow(const TdxPtr &base);
// The look-up without the lost-base alert: the first connected base,
// initialised when it is not the one seen last; nullptr when none.
TdxPtr lookUpNow();
void resetBaseNow();
bool displayWriteNow(const TdxPtr &base, const QString &text, qint32 line);
bool enableVotingNow(const TdxPtr &base);
// The disable sequence up to the session: the pending read-out, the poll
// stop and the two final request-and-read-outs ("Fail on 02/03/05").
bool disableUpToSessionNow(const TdxPtr &base);
// After the session: clear the base's votes, the statistics, the drain.
void disableAfterSessionNow(const TdxPtr &base);

} // namespace ZizozevExtensions::Internal
