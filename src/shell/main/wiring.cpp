#include "shell/main/wiring.h"

#include <vector>

namespace Wiring {
namespace {

std::vector<std::function<void()>> &undos()
{
    static std::vector<std::function<void()>> list;
    return list;
}

} // namespace

void remember(std::function<void()> undo)
{
    undos().push_back(std::move(undo));
}

void install()
{
    installSystem();
    installShell();
    installCommandBar();
    installSettings();
    installScripting();
    installResults();
    installRoster();
    installWebVoting();
}

void uninstall()
{
    for (const auto &undo : undos())
        undo();
    undos().clear();
}

} // namespace Wiring
