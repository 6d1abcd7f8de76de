// MDObTree for Qt code: the configuration has a member named `slots`, which
// Qt's keyword macro of the same name would erase.
#pragma once

#pragma push_macro("slots")
#undef slots
#include "config/MDObTree.h"
#pragma pop_macro("slots")
