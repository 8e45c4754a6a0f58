// The skin pipeline: a clone of the default atomic pipeline marked as the
// skin plug-in's (id 0x116, data 1), so a skinned atomic's right-to-render
// names it. On the null device it holds no nodes and runs nothing.
#include "SceneLib/plugin/skin2/LpSkin.h"

#include "SceneLib/src/pipe/p2/LxPipeline.h"
#include "SceneLib/world/LpClump.h"

LwBool _lpSkinPipelinesCreate(LwUInt32 uFlags) {
    if (!(uFlags & 1)) {
        return 1;
    }
    LxPipeline *pPipeline = LxPipelineClone(LpAtomicGetDefaultPipeline());
    if (!pPipeline) {
        return 0;
    }
    pPipeline->ownerPluginId = lwID_SKINPLUGIN;
    pPipeline->ownerPluginData = SkinTypeGeneric;
    _lpSkinGlobals.pipeline = pPipeline;
    return 1;
}

LwBool _lpSkinPipelinesDestroy() {
    if (_lpSkinGlobals.pipeline) {
        _lxPipelineDestroy(_lpSkinGlobals.pipeline);
        _lpSkinGlobals.pipeline = nullptr;
    }
    return 1;
}

LpAtomic *_lpSkinPipelinesAttach(LpAtomic *pAtomic) { return LpAtomicSetPipeline(pAtomic, _lpSkinGlobals.pipeline); }

LpAtomic *LpSkinAtomicSetType(LpAtomic *pAtomic, LpSkinType) { return _lpSkinPipelinesAttach(pAtomic); }

LpSkinType LpSkinAtomicGetType(const LpAtomic *pAtomic) {
    LxPipeline *pPipeline = nullptr;
    LpAtomicGetPipeline(pAtomic, &pPipeline);
    return pPipeline && pPipeline->ownerPluginId == lwID_SKINPLUGIN ? LpSkinType(pPipeline->ownerPluginData)
                                                                    : SkinTypeNone;
}

LxPipeline *LpSkinGetNullPipeline(LpSkinType eType) {
    return eType == SkinTypeGeneric || eType == SkinTypeMatFX ? _lpSkinGlobals.pipeline : nullptr;
}
