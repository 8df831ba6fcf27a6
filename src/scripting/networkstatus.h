// Whether the machine has a network connection, as the system reports it.
// Web requests ask before each call; tests register their own answer.
#pragma once

#include "support/seam.h"

class NetworkStatus
{
public:
    virtual ~NetworkStatus() = default;
    // False only when the system says it is offline; a system that cannot
    // tell counts as online, so the request itself finds out.
    virtual bool online();
};
