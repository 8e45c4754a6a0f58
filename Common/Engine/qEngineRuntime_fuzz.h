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
#include "Common/Engine/qParticlesEmitter3dObject.h"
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
        qCParticlesEmitter3dObject oObject;
        oLoaded.SynchronizeRuntimePool(oObject.m_oEffect);
        (void)oLoaded.ComputeParticlesHalfSizeMargin();
    }
    if constexpr (std::is_same_v<T, qCEngineRuntimeFuzzAchievements>)
    {
        if (oLoaded.m_oMgr.m_vsCompleted.GetLength() > a_sSize)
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
