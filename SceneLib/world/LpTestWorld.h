// Tests only: registers the parts of the world plug-in that exist so far, in
// the order the world plug-in's attach registers them (the material, mesh,
// geometry, clump, light, sector, world and world-stream modules; the mesh
// and native-data sub-chunks on geometries, the right-to-render sub-chunk on
// atomics and materials; the clump extension of cameras and lights), between
// engine init and open.
// The world plug-in's own attach replaces it. Also the tests' texture read
// callback, which makes any asked texture.
#pragma once

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"
#include "SceneLib/world/LpMaterial.h"
#include "SceneLib/world/LpMesh.h"
#include "SceneLib/world/LpWorld.h"

// Registers once per engine init, so several harness rows may ask for it.
inline LwBool LpTestWorldPluginAttach() {
    if (LwEngineGetPluginOffset(lpID_MATERIALMODULE) >= 0) {
        return 1;
    }
    return LwEngineRegisterPlugin(8, lpID_MATERIALMODULE, _lpMaterialOpen, _lpMaterialClose) >= 0 &&
           LwEngineRegisterPlugin(56, lpID_MESHMODULE, _lpMeshOpen, _lpMeshClose) >= 0 &&
           LwEngineRegisterPlugin(8, lpID_GEOMETRYMODULE, _lpGeometryOpen, _lpGeometryClose) >= 0 &&
           LwEngineRegisterPlugin(16, lpID_CLUMPMODULE, _lpClumpOpen, _lpClumpClose) >= 0 &&
           LwEngineRegisterPlugin(8, lpID_LIGHTMODULE, _lpLightOpen, _lpLightClose) >= 0 &&
           LwEngineRegisterPlugin(0, lpID_SECTORMODULE, _lpSectorOpen, _lpSectorClose) >= 0 &&
           LwEngineRegisterPlugin(24, lpID_WORLDMODULE, _lpWorldOpen, _lpWorldClose) >= 0 &&
           LwEngineRegisterPlugin(0, lpID_BINWORLDMODULE, _lpBinaryWorldOpen, _lpBinaryWorldClose) >= 0 &&
           LpGeometryRegisterPlugin(0, lpID_BINMESHPLUGIN, nullptr, nullptr, nullptr) >= 0 &&
           LpGeometryRegisterPluginStream(lpID_BINMESHPLUGIN, readGeometryMesh, writeGeometryMesh,
                                          sizeGeometryMesh) >= 0 &&
           LpGeometryRegisterPlugin(0, lpID_NATIVEDATAPLUGIN, nullptr, nullptr, nullptr) >= 0 &&
           LpGeometryRegisterPluginStream(lpID_NATIVEDATAPLUGIN, readGeometryNative, writeGeometryNative,
                                          sizeGeometryNative) >= 0 &&
           LpAtomicRegisterPlugin(0, lpID_RIGHTTORENDER, nullptr, nullptr, nullptr) >= 0 &&
           LpAtomicRegisterPluginStream(lpID_RIGHTTORENDER, _lpReadAtomicRights, _lpWriteAtomicRights,
                                        _lpSizeAtomicRights) >= 0 &&
           LpMaterialRegisterPlugin(0, lpID_RIGHTTORENDER, nullptr, nullptr, nullptr) >= 0 &&
           LpMaterialRegisterPluginStream(lpID_RIGHTTORENDER, _lpReadMaterialRights, _lpWriteMaterialRights,
                                          _lpSizeMaterialRights) >= 0 &&
           _lpClumpRegisterExtensions();
}

// The texture read callback of the tests: a texture without raster of the asked name.
inline LwTexture *LpTestRasterlessTexture(const LwChar *pName, const LwChar *pMaskName) {
    LwTexture *pTexture = LwTextureCreate(nullptr);
    if (pTexture) {
        LwTextureSetMaskName(LwTextureSetName(pTexture, pName), pMaskName ? pMaskName : "");
    }
    return pTexture;
}

// Runs a read with the tests' texture callback in place.
template <typename Reader>
auto LpTestWithTextures(Reader &&read) {
    LwTextureCallBackRead fpPrevious = LwTextureGetReadCallBack();
    LwTextureSetReadCallBack(LpTestRasterlessTexture);
    auto result = read();
    LwTextureSetReadCallBack(fpPrevious);
    return result;
}
