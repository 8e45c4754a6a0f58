// Tests only: registers the parts of the world plug-in that exist so far, in
// the order the world plug-in's attach registers them (the material module,
// then the right-to-render sub-chunk on materials), between engine init and
// open. The world plug-in's own attach replaces it.
#pragma once

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/world/LpMaterial.h"

inline LwBool LpTestWorldPluginAttach() {
    return LwEngineRegisterPlugin(8, lpID_MATERIALMODULE, _lpMaterialOpen, _lpMaterialClose) >= 0 &&
           LpMaterialRegisterPlugin(0, lpID_RIGHTTORENDER, nullptr, nullptr, nullptr) >= 0 &&
           LpMaterialRegisterPluginStream(lpID_RIGHTTORENDER, _lpReadMaterialRights, _lpWriteMaterialRights,
                                          _lpSizeMaterialRights) >= 0;
}
