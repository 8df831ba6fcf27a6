// The unguarded vote exchange, for the stop sequence, which must read the
// last votes even while the pump's read-out is in progress. Not part of the
// public interface.
#pragma once

#include "basestation/tdxwrapper.h"

namespace ZizozevExtensions::Internal {

bool linkBusy();
bool requestVotesNow(const TdxPtr &base);
bool readVotesNow(const TdxPtr &base);

} // namespace ZizozevExtensions::Internal
