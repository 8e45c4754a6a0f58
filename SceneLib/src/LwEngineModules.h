// The core modules the engine registers on engineTKList at init, in a fixed
// order. Each module lives in its own file and provides its globals size and
// open/close pair there with one static LwEngineModuleProvider; a module not
// provided (yet) registers with no globals and open/close that succeed.
#pragma once

#include "SceneLib/src/plcore/LwPlugin.h"

// Core module ids in registration order.
enum LwCoreModuleID : LwUInt32 {
    lwID_ERRORMODULE = 0x40F,
    lwID_VECTORMODULE = 0x401,
    lwID_COLORMODULE = 0x40D,
    lwID_MATRIXMODULE = 0x402,
    lwID_FRAMEMODULE = 0x403,
    lwID_STREAMMODULE = 0x404,
    lwID_CAMERAMODULE = 0x405,
    lwID_IMAGEMODULE = 0x406,
    lwID_RASTERMODULE = 0x407,
    lwID_TEXTUREMODULE = 0x408,
    lwID_PIPEMODULE = 0x409,
    lwID_CHUNKGROUPMODULE = 0x412,
    lwID_IM3DMODULE = 0x40A,
    lwID_RESOURCESMODULE = 0x40B,
};
constexpr LwInt32 lwNUMCOREMODULES = 14;

struct LwEngineModule {
    LwUInt32 m_uPluginID;
    LwInt32 m_iGlobalsSize;
    LwPluginObjectConstructor m_fpOpen;   // (instance, offset, size): store the offset, initialise the globals
    LwPluginObjectDestructor m_fpClose;
};

// Registers a module's open/close pair; false for an id that is not a core
// module or is already provided. Called during static initialisation.
LwBool _lwEngineModuleProvide(const LwEngineModule &module);

struct LwEngineModuleProvider {
    explicit LwEngineModuleProvider(const LwEngineModule &module) { _lwEngineModuleProvide(module); }
};

// The module of registration position iIndex (0..13) as LwEngineInit registers it.
const LwEngineModule *_lwEngineModuleGet(LwInt32 iIndex);
