// Test host of the material-effects and team tests: an engine started as the
// game starts it (world, skin, hierarchy, material effects, ..., teams),
// textures on rasters of a given size, and the extension payload a plug-in
// writes for one object. Tests only.
#pragma once

#include <vector>

#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/plugin/matfx/LpMultiTexture.h"
#include "SceneLib/plugin/skin2/LpSkin.h"
#include "SceneLib/plugin/team/LpTeam.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/anim/LtAnimTestHost.h"
#include "SceneLib/world/LpMaterial.h"
#include "SceneLib/world/LpWorld.h"

struct LpMatFXTestEngine : LwTestEngine {
    bool m_bReady = false;
    LpMatFXTestEngine() : LwTestEngine(lwENGINEFLAG_FREELISTSOFF, false) {
        if (m_bInit && LpWorldPluginAttach() && LpSkinPluginAttach() && LtAnimAttachAsTheGame()) {
            Open();
            Start();
            m_bReady = m_bStart;
        }
    }
};

// A named texture on a 32-bit texture raster (no pixels on the null device).
inline LwTexture *LpTestNamedTexture(const char *pName, LwInt32 iWidth = 4, LwInt32 iHeight = 4,
                                     LwInt32 iFormat = 0x500) {
    LwRaster *pRaster = LwRasterCreate(iWidth, iHeight, 32, lwRASTERTYPETEXTURE | iFormat);
    LwTexture *pTexture = pRaster ? LwTextureCreate(pRaster) : nullptr;
    if (pTexture) {
        LwTextureSetName(pTexture, pName);
    }
    return pTexture;
}

// The bytes one plug-in writes into an object's extension, and its size answer.
inline std::vector<LwUInt8> LpTestPluginPayload(const LwPluginRegistry *pReg, LwUInt32 uPluginID, const void *pObject,
                                                LwInt32 *piSize = nullptr) {
    const LwPluginRegEntry *pEntry = _lwPluginRegistryFindEntry(pReg, uPluginID);
    if (piSize) {
        *piSize = pEntry->m_fpGetSizeCB(pObject, pEntry->m_iOffset, pEntry->m_iSize);
    }
    LwStream *pOut = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    pEntry->m_fpWriteCB(pOut, 0, pObject, pEntry->m_iOffset, pEntry->m_iSize);
    LwMemory mem = {nullptr, 0};
    LwStreamClose(pOut, &mem);
    std::vector<LwUInt8> bytes(mem.start, mem.start + mem.length);
    LwFree(mem.start);
    return bytes;
}

// Runs one plug-in's reader on payload bytes; true when it accepted them.
inline bool LpTestPluginRead(const LwPluginRegistry *pReg, LwUInt32 uPluginID, void *pObject,
                             std::vector<LwUInt8> bytes) {
    const LwPluginRegEntry *pEntry = _lwPluginRegistryFindEntry(pReg, uPluginID);
    LwMemory mem = {bytes.data(), LwUInt32(bytes.size())};
    LwStream *pIn = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    const bool bRead =
        pEntry->m_fpReadCB(pIn, LwInt32(bytes.size()), pObject, pEntry->m_iOffset, pEntry->m_iSize) != nullptr;
    LwStreamClose(pIn, nullptr);
    return bRead;
}

inline std::vector<LwUInt8> LpTestWords(std::initializer_list<LwInt32> words) {
    std::vector<LwUInt8> bytes;
    for (LwInt32 w : words) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(LwUInt8(LwUInt32(w) >> (8 * i)));
        }
    }
    return bytes;
}

inline LwInt32 LpTestWordAt(const std::vector<LwUInt8> &bytes, size_t uOffset) {
    LwUInt32 u = 0;
    for (int i = 3; i >= 0; --i) {
        u = u << 8 | bytes[uOffset + size_t(i)];
    }
    return LwInt32(u);
}
