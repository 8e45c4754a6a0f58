// The groups one animated object can play: internal groups (owned, stored,
// addressed by index from 0) and external groups lent at run time (ids from
// -2 downwards, never reused; -1 is none). Every cinematic of every
// alternate gets the same context: scene, level, the list of all these
// cinematics as sibling view, and this set as receiver of named events.
// While loaded, the sibling list is rebuilt on every change of the groups.
#pragma once

#include "Common/Animatic/qAnimaticsGroup.h"
#include "Common/Engine/qGameObject.h"

class qCAnimaticsSet : public qISerializable, public qIGameNamedEventReceiver
{
    qDECLARE_CLASS(qCAnimaticsSet, qISerializable, 109162381)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    typedef qCTCall1<qCGameNamedEvent const&> tNamedEventCall;

    qCAnimaticsSet() = default;
    qCAnimaticsSet(qCAnimaticsSet const&) = delete;
    qCAnimaticsSet& operator=(qCAnimaticsSet const&) = delete;
    ~qCAnimaticsSet() override;

    // The internal groups (adopted); reading drops the old groups first.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnPostLoad(qISerializerPostLoad& a_roPostLoad) override;   // the groups' set := this
    bool GetHasPostLoad() const override { return true; }
    void OnGameNamedEvent(qCGameNamedEvent const& a_roEvent) override;   // to the named-event call when set

    // Groups.
    void SetInternalGroupsCount(unsigned int a_uCount);         // new groups hold one alternate
    qCAnimaticsGroup* AddInternalGroup() { return InsertInternalGroup(m_vpInternalGroups.GetLength()); }
    qCAnimaticsGroup* InsertInternalGroup(unsigned int a_uIndex);   // clamped to the end
    void RemoveInternalGroup(unsigned int a_uIndex);            // nothing beyond the list
    void RemoveInternalGroup(qCAnimaticsGroup& a_roGroup);      // nothing for a group not held
    unsigned int AddExternalGroup(qCAnimaticsGroup& a_roGroup); // the new id
    void RemoveExternalGroup(qCAnimaticsGroup& a_roGroup);      // nothing for a group not lent
    bool HasExternalGroup(unsigned int a_uId) const { return GetExternalGroup(a_uId) != nullptr; }
    unsigned int GetInternalGroupsCount() const { return m_vpInternalGroups.GetLength(); }
    unsigned int GetExternalGroupsCount() const { return m_vpExternalGroups.GetLength(); }
    qCAnimaticsGroup* GetInternalGroup(unsigned int a_uIndex) const;   // null beyond the list
    qCAnimaticsGroup* GetExternalGroup(unsigned int a_uId) const;      // null for an unknown id
    qCAnimaticsGroup* GetGroup(unsigned int a_uId) const;
    unsigned int GetGroupId(qCAnimaticsGroup const* a_pGroup) const;   // 0xFFFFFFFF when not held
    qCAnimaticsGroup* FindGroup(qCAlternateAnimatic const* a_pAlternate) const;
    qCAlternateAnimatic* FindAnimatic(qCAnimation const& a_roAnimation) const;
    qCAlternateAnimatic* FindAnimaticFromAnimation(qCResourceRef const& a_roAnimation) const;
    qCAlternateAnimatic* FindAnimaticFromCinematic(qCCinematic const& a_roCinematic) const;
    bool Contains(qCAlternateAnimatic const* a_pAlternate, unsigned int* a_puId) const;
    void _ClearGroups();                            // lent groups forget the set

    // Loading.
    void Load(qCRscRequest const& a_roRequest);
    void Unload();
    bool IsLoaded() const { return m_bLoaded; }
    void _BuildContextCinematics();
    void _ClearContextCinematics();

    // Contexts.
    void SetCinematicContext(qCGameScene* a_pScene, qCGameLevel* a_pLevel);
    void ClearCinematicContext();
    bool IsCinematicContextSet() const { return m_pScene != nullptr; }
    void _SetAllCinematicContexts();
    void UpdateCinematicContext(qCMatrix4 const& a_m4Origin);   // every sibling's origin
    qIteration::EType IterateInternalCinematics(qCAnimaticsGroup::tCinematicCall const& a_roCall) const;

    qCTVector<qCAnimaticsGroup*> m_vpInternalGroups;            // owned
    qCTVector<qCAnimaticsGroup*> m_vpExternalGroups;            // lent
    qCTVector<unsigned int> m_viExternalIds;                    // one per lent group
    int m_iNextExternalId = -2;
    bool m_bLoaded = false;
    tNamedEventCall m_oNamedEventCall;
    qCTVector<qCCinematic*> m_vpContextCinematics;
    qCGameScene* m_pScene = nullptr;
    qCGameLevel* m_pLevel = nullptr;

private:
    qCAnimaticsGroup* _NewInternalGroup();
    void _DeleteInternalGroup(qCAnimaticsGroup* a_pGroup);
    void _OnInternalGroupsChanged();                // rebuilt while loaded, contexts pushed with a scene
};
