#include "scripting/networkstatus.h"

#include "support/programstate.h"

#include <QNetworkInformation>

namespace {

// Whether the toolkit could load a backend that tells reachability, asked
// once a run.
struct Backend
{
    bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
};

} // namespace

bool NetworkStatus::online()
{
    const bool loaded = ProgramState::current().part<Backend>().loaded;
    const QNetworkInformation *info = loaded ? QNetworkInformation::instance() : nullptr;
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}
