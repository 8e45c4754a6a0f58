// The runtime-settings, achievement and editor-memo side of the engine
// library's object-file fuzz target, shared with its seed writer: any bytes
// read as a settings group, an achievement with the local manager, each
// achieved value, each live statistic, each memo and each lens-flare settings kind. An accepted read must
// save, load again and save to the same bytes; a group's settings listen to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Common/Engine/qAchievement.h"
#include "Common/Basis/qCamera.h"
#include "Common/Engine/qEditorMemo.h"
#include "Common/Engine/qLensFlareKinds.h"
#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Render/qDrawPrimitiveHandler.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Engine/qRsSettings.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qSerializer.h"

class qCEngineRuntimeFuzzRuntime : public qIRsRuntime
{
    qDECLARE_CLASS(qCEngineRuntimeFuzzRuntime, qIRsRuntime, 920501)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};

class qCEngineRuntimeFuzzSettings : public qIRsSettings
{
    qDECLARE_CLASS(qCEngineRuntimeFuzzSettings, qIRsSettings, 920502)
    static void StaticConstructor(qCMetaClass& a_ro) { a_ro.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }
    qIMetaClass* GetRuntimeClass() const override { return qCTRegisterClass<qCEngineRuntimeFuzzRuntime>::MetaClass(); }
    bool Serialize(qISerializer& a_ro) override { return qIRsSettings::Serialize(a_ro) && a_ro.Serialize(m_iValue, "Value"); }
    int m_iValue = 0;
};

class qCEngineRuntimeFuzzGroup : public qIRsSettingsGroup
{
    qDECLARE_CLASS(qCEngineRuntimeFuzzGroup, qIRsSettingsGroup, 920503)
    static void StaticConstructor(qCMetaClass& a_ro) { a_ro.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }
    void _GroupSlot() override {}
};

// The plain stored forms: an achievement, then the local manager.
class qCEngineRuntimeFuzzAchievements : public qISerializable
{
    qDECLARE_CLASS(qCEngineRuntimeFuzzAchievements, qISerializable, 920504)
    static void StaticConstructor(qCMetaClass& a_ro) { a_ro.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_ro) override { return m_oAchievement.Serialize(a_ro, "") && m_oMgr.Serialize(a_ro, ""); }
    qCAchievement m_oAchievement{"Fuzz"};
    qCLocalAchievementsManager m_oMgr;
};

template <class T>
void FuzzRuntimeKind(uint8_t const* a_pData, size_t a_sSize)
{
    T oLoaded;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oLoaded))
        return;
    bool const bBinary = !(a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/');
    T oFresh;
    if (!SavesTheSameTwice(oLoaded, oFresh, bBinary))
        std::abort();
    if constexpr (std::is_same_v<T, qCEngineRuntimeFuzzGroup>)
    {
        if (oLoaded.m_vpSettings.GetLength() > a_sSize)
            std::abort();
        qCRsRuntimePool oPool;
        oLoaded.SynchronizeRuntimePool(oPool);
        for (unsigned int u = 0; u < oLoaded.m_vpSettings.GetLength(); ++u)
            if (oLoaded.m_vpSettings[u]->m_pListener != &oLoaded || oPool.m_vpRuntimes[u]->GetSettings() != oLoaded.m_vpSettings[u])
                std::abort();
    }
    // Whatever angles and sizes were read, a quad is built or not, and finite.
    if constexpr (std::is_same_v<T, qCAdvancedLensFlareSettings> || std::is_same_v<T, qCHaloLensFlareSettings>)
    {
        qCCamera oCamera;
        oCamera.SetPos(qCVec3(0, 0, -5));
        oCamera.SetLookAt(qCVec3(0, 0, 0), true);
        qCMatrix4 mViewProj;
        oCamera.ComputeViewProjectionMatrix(qCUInt2(320, 180), mViewProj, false, false);
        qSLensFlareEmissionParam oEmission;
        oEmission.m_vDirection = qCVec3(0, 0, -1);
        qSTriangleMesh oMesh;
        if constexpr (std::is_same_v<T, qCAdvancedLensFlareSettings>)
        {
            qCAdvancedLensRenderQuadParam const& r = oLoaded.m_oParam;
            if (!(r.m_fEmissionAngleMax >= 0.01f && r.m_fIncidenceAngleMax >= 0.01f && r.m_fScreenHalfHeight >= 0.0f &&
                  r.m_fWidthHeightRatio <= 100.0f))
                std::abort();
            r.BuildMesh(oMesh, mViewProj, oCamera, 16.0f / 9.0f, oEmission, false);
        }
        else
            (void)oLoaded.GetDynamicSize(0.5f, 0.5f);
        if (oMesh.GetNbVertices() > 4)
            std::abort();
    }
    // Every loaded list holds its own kind only, and the effect binds to it.
    if constexpr (std::is_same_v<T, qC3dParticleEffectSetting>)
    {
        for (unsigned int u = 0; u < oLoaded.m_oEmitSettings.GetCount(); ++u)
            if (!dynamic_cast<qI3dParticleEmitterSetting*>(oLoaded.m_oEmitSettings.m_vpSettings[u]))
                std::abort();
        for (unsigned int u = 0; u < oLoaded.m_oRenderSettings.GetCount(); ++u)
            if (!dynamic_cast<qI3dParticleRendererSetting*>(oLoaded.m_oRenderSettings.m_vpSettings[u]))
                std::abort();
        for (unsigned int u = 0; u < oLoaded.m_oEffectorSettings.GetCount(); ++u)
            if (!dynamic_cast<qI3dParticleEffectorSetting*>(oLoaded.m_oEffectorSettings.m_vpSettings[u]))
                std::abort();
        // A few updates on a node of a graph and one draw. Only bounded
        // emission runs here: the caps allow 65,536 particles an update, too
        // many for a fuzzer's memory over many emitters.
        bool bBounded = oLoaded.m_oEmitSettings.GetCount() <= 8;
        for (unsigned int u = 0; bBounded && u < oLoaded.m_oEmitSettings.GetCount(); ++u)
        {
            qI3dParticleEmitterSetting const& r = oLoaded.m_oEmitSettings.Get(u);
            bBounded = !(r.m_fEmissionRate > 1000.0f) && r.m_uEmissionBurst <= 1000u && !(r.m_oLife.m_fMax > 100.0f);
        }
        oLoaded.m_bPreWarm = false;
        qCSceneGraph oGraph;
        qCScheduler oScheduler;
        oGraph.SetSchedulerInUse(&oScheduler);
        qCParticlesEmitter3dObject* const pObject = new qCParticlesEmitter3dObject();
        oGraph.GrabRootNode().AttachObject(*pObject);
        oLoaded.SynchronizeRuntimePool(pObject->m_oEffect);
        (void)oLoaded.ComputeParticlesHalfSizeMargin();
        if (bBounded)
        {
            qSTime oTime;
            pObject->SetAllowAutoEmit(true);
            pObject->StartEmit(oTime);
            for (int i = 0; i < 3; ++i)
            {
                oTime.Increment(0.25f);
                oScheduler.Run(oTime);
            }
            qCParticleTank const& rTank = *pObject->m_pTank;
            if (rTank.m_uLivingCount > rTank.m_vSprites.GetLength())
                std::abort();
            struct qSCountingHandler : qIDrawPrimitiveHandler
            {
                bool _InsertPrimitive(qCDrawPrimitive const&) override { return true; }
                qCRenderLightConfig const* GetLightConfig() const override { return nullptr; }
                qCMaterial* GetErrorMaterial() const override { return nullptr; }
                qCCamera const* GetCamera() const override { return nullptr; }
                qIRenderCuller const* GetCuller() const override { return nullptr; }
            } oHandler;
            pObject->InsertToPipeline2(oHandler, oGraph.GrabRootNode());
            pObject->StopAutoEmit(true);
        }
        oGraph.GrabRootNode().DetachAllObject();
        delete pObject;
        g_oParticleTankLibrary.FlushPendingResources();
        g_oMeshBufferLibrary.FlushPendingResources();   // a trail renderer's mesh
    }
    if constexpr (std::is_same_v<T, qCEngineRuntimeFuzzAchievements>)
    {
        // Binary names take a byte each at least; text reads names past its
        // lines as empty, so there only the vector cap bounds the count.
        if (oLoaded.m_oMgr.m_vsCompleted.GetLength() > (bBinary ? a_sSize : c_uMaxSerializedVectorLength))
            std::abort();
    }
}

inline void FuzzRuntimeBytes(uint8_t const* a_pData, size_t a_sSize)
{
    FuzzRuntimeKind<qCEngineRuntimeFuzzGroup>(a_pData, a_sSize);
    FuzzRuntimeKind<qCEngineRuntimeFuzzAchievements>(a_pData, a_sSize);
    FuzzRuntimeKind<qCAchievedBool>(a_pData, a_sSize);
    FuzzRuntimeKind<qCAchievedUInt>(a_pData, a_sSize);
    FuzzRuntimeKind<qCAchievedFloat>(a_pData, a_sSize);
    FuzzRuntimeKind<qCLiveStatUInt>(a_pData, a_sSize);
    FuzzRuntimeKind<qCLiveStatFloat>(a_pData, a_sSize);
    FuzzRuntimeKind<qCEditorMemoTreeViewStatus>(a_pData, a_sSize);
    FuzzRuntimeKind<qCEditorMemoCamera>(a_pData, a_sSize);
    FuzzRuntimeKind<qCHaloLensFlareSettings>(a_pData, a_sSize);
    FuzzRuntimeKind<qCAdvancedLensFlareSettings>(a_pData, a_sSize);
    FuzzRuntimeKind<qC3dParticleEffectSetting>(a_pData, a_sSize);
}
