// The link's module state, shared by the files that implement
// ZizozevExtensions. Not part of the public interface.
#pragma once

#include "basestation/tdxwrapper.h"

#include <QString>

#include <algorithm>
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

private:
    std::vector<TdxPtr> m_items;
};

struct LinkState
{
    std::unique_ptr<TdxMgrWrapper> mDM;
    qint64 safeTime = 0;
    BaseStation::OptionalBlock confirmation;

    qint32 NextVoteID = 0;
    qint32 nVotesRecorded = 0;
    std::optional<HandleSet> requestingBases;

    TdxPtr lastBase;
    bool quiting = false;
    bool lcdAck = false;

    std::optional<HandleSet> pollingBases;

    // Re-entry guards: a modal alert runs a nested event loop in which the
    // vote pump's timer still fires.
    bool inLostBaseLoop = false;
    int readOutDepth = 0;
    bool stopSequenceRunning = false;
};

LinkState &state();

} // namespace ZizozevExtensions::Internal
