// The camera staging's context-facing part has no body of its own yet; this
// source keeps the declaration compiling on its own.
#include "Common/Game/qCameraStagingGO.h"
