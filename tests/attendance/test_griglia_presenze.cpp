#include "FixturePresenze.h"
