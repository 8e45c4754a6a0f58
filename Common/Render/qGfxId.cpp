// The well-known graphics ids built during static initialisation.
#include "Common/Render/qGfxId.h"

qCGfxId const qTimeGfxId("time");
