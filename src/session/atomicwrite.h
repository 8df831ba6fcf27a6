// The session files' whole-file writes live in support, where every file
// written from outside input is replaced the same way.
#pragma once

#include "support/atomicwrite.h"
