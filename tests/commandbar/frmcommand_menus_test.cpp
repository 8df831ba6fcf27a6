#include "barfixture.h"
