// The runtime-settings, achievement and editor-memo side of the engine
// library's object-file fuzz target, shared with its seed writer: any bytes
// read as a settings group, an achievement with the local manager, each
// achieved value, each live statistic and each memo. An accepted read must
// save, load again and save to the same bytes; a group's settings listen to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Common/Engine/qAchievement.h"
#include "Common/Engine/qEditorMemo.h"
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
}
