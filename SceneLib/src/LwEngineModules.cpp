// The table of core modules in registration order. Modules fill their slot
// from their own files during static initialisation; an empty slot stands
// for a module not built yet: no globals, and open/close that succeed.

#include "SceneLib/src/LwEngineModules.h"

namespace {

constexpr LwUInt32 s_aOrder[lwNUMCOREMODULES] = {
    lwID_ERRORMODULE,   lwID_VECTORMODULE, lwID_COLORMODULE,   lwID_MATRIXMODULE, lwID_FRAMEMODULE,
    lwID_STREAMMODULE,  lwID_CAMERAMODULE, lwID_IMAGEMODULE,   lwID_RASTERMODULE, lwID_TEXTUREMODULE,
    lwID_PIPEMODULE,    lwID_CHUNKGROUPMODULE, lwID_IM3DMODULE, lwID_RESOURCESMODULE,
};

// Constant-initialised, so providers in other files may fill it before main
// in any order.
LwEngineModule s_aModules[lwNUMCOREMODULES];
LwEngineModule s_aAbsent[lwNUMCOREMODULES];

void *AbsentModuleOpen(void *pInstance, LwInt32, LwInt32) { return pInstance; }
void *AbsentModuleClose(void *pInstance, LwInt32, LwInt32) { return pInstance; }

LwInt32 IndexOf(LwUInt32 uPluginID) {
    for (LwInt32 i = 0; i < lwNUMCOREMODULES; ++i) {
        if (s_aOrder[i] == uPluginID) {
            return i;
        }
    }
    return -1;
}

}  // namespace

LwBool _lwEngineModuleProvide(const LwEngineModule &module) {
    LwInt32 i = IndexOf(module.m_uPluginID);
    if (i < 0 || s_aModules[i].m_fpOpen || !module.m_fpOpen || !module.m_fpClose || module.m_iGlobalsSize < 0) {
        return 0;
    }
    s_aModules[i] = module;
    return 1;
}

const LwEngineModule *_lwEngineModuleGet(LwInt32 iIndex) {
    if (iIndex < 0 || iIndex >= lwNUMCOREMODULES) {
        return nullptr;
    }
    if (s_aModules[iIndex].m_fpOpen) {
        return &s_aModules[iIndex];
    }
    s_aAbsent[iIndex] = LwEngineModule{s_aOrder[iIndex], 0, AbsentModuleOpen, AbsentModuleClose};
    return &s_aAbsent[iIndex];
}
