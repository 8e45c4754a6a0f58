// Render-state vectors: the fifteen device states a pipeline cares about in
// one record, the default one kept in the pipeline module's globals.

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwIm3D.h"
#include "SceneLib/src/pipe/p2/LxPipelineLocal.h"

namespace {

// The values are positional, so their order must match the fields of the record.
constexpr LxRenderStateVector kDefaults = {
    0x7, 2, 5, 6, nullptr, 1, 1, 2, 0xFFFFFFFFu, 0, 0xFFFFFFFFu,
};

bool Started() { return LwEngineInstance && LwEngineInstance->m_iEngineStatus == lwENGINESTATUSSTARTED; }

// One state into *pValue; a device that writes nothing leaves it as it was.
void Get(LwInt32 iState, LwUInt32 *pValue) { LwRenderStateGet(LwRenderState(iState), pValue); }

void GetSwitch(LxRenderStateVector *pVector, LwInt32 iState, LwUInt32 uBit) {
    // Starts from the current bit, so a device that writes nothing keeps the flag. With flags 0x7,
    // bit 0x2 and an answer of 0, the result is 0x5.
    LwUInt32 uOn = (pVector->flags & uBit) ? 1 : 0;
    Get(iState, &uOn);
    pVector->flags = uOn ? (pVector->flags | uBit) : (pVector->flags & ~uBit);
}

}  // namespace

LxRenderStateVector *LxRenderStateVectorSetDefaultRenderStateVector(LxRenderStateVector *pVector) {
    if (!pVector) {
        _lwErrorRecord(E_LW_NULLP);
        return nullptr;
    }
    if (Started()) {
        *pVector = _lxPipelineGlobals()->defaultRenderStateVector;
        return pVector;
    }
    // Before the engine has started, only the globals' own record is accepted. It receives the
    // constants, and later calls copy from it.
    if (LwEngineInstance && pVector == &_lxPipelineGlobals()->defaultRenderStateVector) {
        *pVector = kDefaults;
        return pVector;
    }
    _lwErrorRecord(E_LW_PLUGINNOTINIT);
    return nullptr;
}

const LxRenderStateVector *LxRenderStateVectorGetDefaultRenderStateVector() {
    if (!Started()) {
        _lwErrorRecord(E_LW_PLUGINNOTINIT);
        return nullptr;
    }
    // This is the shared record itself, not a copy, so the caller must not free it.
    return &_lxPipelineGlobals()->defaultRenderStateVector;
}

// Loads on top of what the record holds: a state the device does not answer keeps its value, so
// the fields must be set beforehand.
LxRenderStateVector *LxRenderStateVectorLoadDriverState(LxRenderStateVector *pVector) {
    if (!pVector) {
        _lwErrorRecord(E_LW_NULLP);
        return nullptr;
    }
    GetSwitch(pVector, 5, 0x1);
    GetSwitch(pVector, 6, 0x2);
    GetSwitch(pVector, 8, 0x4);
    GetSwitch(pVector, 12, 0x8);
    Get(7, &pVector->state7);
    Get(10, &pVector->srcBlend);
    Get(11, &pVector->destBlend);
    LwRenderStateGet(LwRenderState(1), &pVector->textureRaster);
    // State 2 stands for both directions. Only if that query fails are U and V read separately,
    // through states 3 and 4.
    LwUInt32 uBoth = pVector->addressingU;
    if (LwRenderStateGet(LwRenderState(2), &uBoth)) {
        pVector->addressingU = pVector->addressingV = uBoth;
    } else {
        Get(3, &pVector->addressingU);
        Get(4, &pVector->addressingV);
    }
    Get(9, &pVector->filterMode);
    Get(13, &pVector->state13);
    Get(16, &pVector->state16);
    Get(15, &pVector->state15);
    return pVector;
}

// The caller owns the result and releases it with LxRenderStateVectorDestroy. The defaults are
// copied in first, so the device load never works on uninitialised memory.
LxRenderStateVector *LxRenderStateVectorCreate(LwBool bLoadFromDevice) {
    if (!Started()) {
        _lwErrorRecord(E_LW_PLUGINNOTINIT);
        return nullptr;
    }
    auto *pVector = static_cast<LxRenderStateVector *>(LwMalloc(sizeof(LxRenderStateVector), lxHINT_PIPELINE));
    if (!pVector) {
        _lwErrorRecord(E_LW_NOMEM, int(sizeof(LxRenderStateVector)));
        return nullptr;
    }
    *pVector = _lxPipelineGlobals()->defaultRenderStateVector;
    return bLoadFromDevice ? LxRenderStateVectorLoadDriverState(pVector) : pVector;
}

LwBool LxRenderStateVectorDestroy(LxRenderStateVector *pVector) {
    if (!pVector) {
        _lwErrorRecord(E_LW_NULLP);
        return 0;
    }
    LwFree(pVector);
    return 1;
}
