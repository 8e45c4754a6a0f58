// The rights words of the object whose extension chunk is being read: its
// owner clears them before reading, a plug-in's read callback may set them,
// and a non-zero id afterwards makes the owner invoke that plug-in's rights
// callback (_lwPluginRegistryInvokeRights). One pair per thread, as each
// thread reads its own streams.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

struct LwPluginRights
{
    LwUInt32 m_uPluginID;   // 0: none
    LwUInt32 m_uExtraData;
};

LwPluginRights *_lwPluginRegistryRights();
