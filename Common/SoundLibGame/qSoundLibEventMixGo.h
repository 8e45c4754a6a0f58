// Level objects that steer the event system: a counted preload of event
// groups' sample data; a category object that drives its category's volume
// and pause every frame toward the wish of the highest-priority mix applied
// to it; and the mixes, lists of setups each naming a category object.
#pragma once

#include "Common/AudioSoundLib/qSoundLibEventCategory.h"
#include "Common/AudioSoundLib/qSoundLibEventGroup.h"
#include "Common/Containers/qNodeList.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Engine/qGoStateBuffer.h"

class qCSoundLibEventPreloadGoState : public qIGoState
{
    qDECLARE_CLASS(qCSoundLibEventPreloadGoState, qIGoState, 149104824)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCSoundLibEventPreloadGoState() = default;
    bool Serialize(qISerializer& a_roSerializer) override;     // base, count (minor 1)

    unsigned int m_uLoadRequestsCount = 0;
};

class qCSoundLibEventGroupsPreloadGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCSoundLibEventGroupsPreloadGo, qIImmaterialGo, 8861)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCSoundLibEventGroupsPreloadGo() = default;
    qCSoundLibEventGroupsPreloadGo(qCSoundLibEventGroupsPreloadGo const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;     // game-object part, groups, load on start
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void GameStart() override;
    void GameStop() override;                       // a held load is released, the count cleared
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;   // loads or unloads to match the count

    void _RequestSyncLoadData();                    // the first request loads
    void _RequestSyncUnloadData();                  // the last release unloads; none below zero
    void Sc_RequestSyncLoadData() { _RequestSyncLoadData(); }
    void Sc_RequestSyncUnloadData() { _RequestSyncUnloadData(); }
    void _SyncLoadData() { m_oGroups.LoadData(); }
    void _SyncUnloadData() { m_oGroups.UnloadData(); }

    bool m_bLoadOnStart = false;
    qCSoundLibEventGroupsList m_oGroups;
    unsigned int m_uLoadRequestsCount = 0;
};

class qCSoundLibEventMixGo;
class qCSoundLibEventCategoryGo;

// One category object of a mix and the setup the mix wants it to take.
class qCSoundLibEventMixSetup : public qISerializable, public qCGoPtrOwnerRelay
{
    qDECLARE_CLASS(qCSoundLibEventMixSetup, qISerializable, 196783973)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCSoundLibEventMixSetup();
    qCSoundLibEventMixSetup(qCSoundLibEventMixSetup const&) = delete;

    // The category reference; the setup: u32 0, seven flags, pitch, volume.
    bool Serialize(qISerializer& a_roSerializer) override;
    // "qCSoundLibMixCategory" is this class's former name.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    // The reference, then " pause", or the volume as " %02.f%%".
    void BuildShortName(qCTString<char>& a_rsOut) const override;

    void SetMixGo(qCSoundLibEventMixGo* a_pMix);
    qCSoundLibEventMixGo* GetMixGo() const { return m_pMix; }
    void AddToCategoryGo();
    void RemoveFromCategoryGo();
    void SceneChanged();

    qCSoundLibEventMixGo* m_pMix = nullptr;
    qCTGoPtr<qCSoundLibEventCategoryGo> m_pCategoryGo;
    qCSoundLibEventCategorySetup m_oSetup;
};

class qCSoundLibEventCategoryGo : public qIImmaterialGo, public qCTNodeListNode<qCSoundLibEventCategoryGo, 0>
{
    qDECLARE_CLASS(qCSoundLibEventCategoryGo, qIImmaterialGo, 196782684)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    static constexpr int c_iStepPriority = -180;
    static constexpr float c_fMinSpeed = 0.001f;

    qCSoundLibEventCategoryGo();
    qCSoundLibEventCategoryGo(qCSoundLibEventCategoryGo const&) = delete;
    ~qCSoundLibEventCategoryGo() override;

    // Game-object part; category; apply in editor (1); speeds (2); start volume (3).
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameStart() override;
    void GameStop() override;

    void AddSetup(qCSoundLibEventMixSetup const& a_roSetup);
    void RemoveSetup(qCSoundLibEventMixSetup const& a_roSetup);
    void InstantApplySetups();
    static void InstantApplySetupsToAll();
    void _GameUpdate(qSTime const& a_roTime);
    unsigned int _FindHighestPrioSetupIndex() const;   // 0xFFFFFFFF without setups
    qCSoundLibEventCategorySetup const* _FindHighestPrioSetup() const;
    qCSoundLibEventMixSetup const* _FindHighestPrioCategory() const;
    void Sc_StopAllEventsNow();
    void Sc_StopAllEventsFade();

    float m_fVolumeUpSpeed = 0.5f;      // volume per second, at least c_fMinSpeed
    float m_fVolumeDownSpeed = 1.0f;
    bool m_bApplyInEditor = false;
    qCSoundLibEventCategory m_oCategory;
    float m_fStartVolume = 1.0f;
    qCSoundLibEventCategorySetup m_oWorkingSetup;
    qCTVector<qCSoundLibEventMixSetup const*> m_vpSetups;  // not owned, in adding order
    bool m_bInStep = false;

private:
    void _Target(bool& a_rbPause, float& a_rfVolume) const;
    void _LeaveStep();
    void _ReleaseSetups();
};

// The started category objects, newest first.
extern qCTNodeList<qCSoundLibEventCategoryGo, 0> g_oSoundLibEventCategoryGos;
// The working setup a category object starts from: pause applied (false), volume applied (1).
extern qCSoundLibEventCategorySetup const g_oDefaultSoundLibEventCategorySetup;

class qCSoundLibEventMixGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCSoundLibEventMixGo, qIImmaterialGo, 196783985)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCSoundLibEventMixGo() = default;
    qCSoundLibEventMixGo(qCSoundLibEventMixGo const&) = delete;
    ~qCSoundLibEventMixGo() override;

    bool Serialize(qISerializer& a_roSerializer) override;     // game-object part, priority, setups (a vector of owned objects)
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameStop() override;

    void Apply();                       // only the first application moves the setups
    void Unapply();                     // only the last one
    void Sc_Apply() { Apply(); }
    void Sc_Unapply() { Unapply(); }
    qCSoundLibEventMixSetup& AddCategory();
    void RemoveCategory(unsigned int a_uIndex);
    void _AddToCategories();
    void _RemoveFromCategories();

    unsigned int m_uPriority = 1;       // 1 to 4294967294
    qCTVector<qCSoundLibEventMixSetup*> m_vpMixSetups;     // owned
    unsigned int m_uApplyCount = 0;

private:
    void _DeleteSetups();
};
