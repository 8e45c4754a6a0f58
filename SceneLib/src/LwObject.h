// The head every library object begins with.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

struct ObjectHeader {
    LwUInt8 objectType;
    LwUInt8 objectSubType;
    LwUInt8 objectFlags;    // public, by kind
    LwUInt8 internalFlags;  // the library's state bits
    void *parent;           // a frame's parent frame, or the frame an object hangs on
};
