// Animatic groups: named lists of interchangeable animatics (alternates),
// one weight per alternate, drawn at random through g_pfGameCallRand. The
// group owns its alternates; the three parallel lists (alternates, default
// and current weights) always have the same length, also after a load.
#pragma once

#include "Common/Animatic/qAnimatic.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qIteration.h"

class qCAlternateAnimatic;
class qCAnimaticsGroup;
class qCAnimaticsGroupProbabilities;
class qCAnimaticsSet;
class qCGameLevel;
class qCGameScene;

// What plays a group's alternates, told by the group just before it destroys
// one of them (the group ending, being read over or assigned, an alternate
// removed), so that nothing keeps pointing at it. A watcher that stops playing
// from the group, or ends first, stops watching.
class qIAnimaticsGroupWatcher
{
public:
    virtual void OnAlternateEnds(qCAlternateAnimatic& a_roAlternate) = 0;

protected:
    ~qIAnimaticsGroupWatcher() = default;
};

// An animatic of a group. Its own weight only seeds the group's weights when
// older data (without stored weights) is read.
class qCAlternateAnimatic : public qCAnimatic
{
    qDECLARE_CLASS(qCAlternateAnimatic, qCAnimatic, 109162379)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCAlternateAnimatic() = default;
    qCAlternateAnimatic(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId)
        : qCAnimatic(a_rsArchiveId, a_rsStreamId)
    {
    }
    qCAlternateAnimatic(qCAlternateAnimatic const&) = delete;
    qCAlternateAnimatic& operator=(qCAlternateAnimatic const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;      // the animatic, then the weight
    void BuildShortName(qCTString<char>& a_rsOut) const override;            // "Group(file)", "(file)"
    void ContextStackAppend(qCTString<char>& a_rsOut) const override;        // "Group:file", "file"
    void CopyFromAltAnimatic(qCAlternateAnimatic const& a_roOther);          // CopyFromAnimatic + weight

    // The group's default weight at this alternate's index; outside a group's
    // list, the alternate's own weight.
    float _Ui_GetDefaultProbability() const;
    void _Ui_SetDefaultProbability(float a_fValue);

    float m_fProbability = 1.0f;
    qCAnimaticsGroup* m_pGroup = nullptr;           // not owned
};

class qCAnimaticsGroup : public qISerializable
{
    qDECLARE_CLASS(qCAnimaticsGroup, qISerializable, 109162380)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    typedef qCTCall1<qCCinematic&, qIteration::EType> tCinematicCall;

    qCAnimaticsGroup() = default;
    // The alternates (weights 1.0), the name and the blend-in; not loaded.
    qCAnimaticsGroup(qCAnimaticsGroup const& a_roOther);
    qCAnimaticsGroup& operator=(qCAnimaticsGroup const& a_roOther);
    ~qCAnimaticsGroup() override;

    // Name, alternates (adopted), blend-in, [>= 1: default weights]. Reading
    // drops the old alternates first; the weights are fitted to the
    // alternates afterwards (extras dropped, missing ones 1.0).
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_sName; }

    void CopyAnimaticsGroup(qCAnimaticsGroup const& a_roOther, qCRscRequest const& a_roRequest);
    // Copies of the source's alternates, each weighted 1.0; loaded when this group is.
    void CopyAlternates(qCAnimaticsGroup const& a_roOther, qCRscRequest const& a_roRequest);

    qCAlternateAnimatic* AddAlternate() { return _AddAlternate(); }
    qCAlternateAnimatic* _AddAlternate();                       // weights 1.0
    qCAlternateAnimatic* CloneAlternate(unsigned int a_uIndex) { return _CloneAlternate(a_uIndex); }
    qCAlternateAnimatic* _CloneAlternate(unsigned int a_uIndex);   // after it, same weights; null beyond the list
    void RemoveAlternate(unsigned int a_uIndex) { _RemoveAlternate(a_uIndex); }
    void _RemoveAlternate(unsigned int a_uIndex);              // nothing beyond the list
    void _ClearAlternates();
    void AddWatcher(qIAnimaticsGroupWatcher& a_roWatcher);       // once, however often added
    void RemoveWatcher(qIAnimaticsGroupWatcher& a_roWatcher);    // nothing for one not watching

    unsigned int GetAlternatesCount() const { return m_vpAlternates.GetLength(); }
    qCAlternateAnimatic* GetAlternate(unsigned int a_uIndex) const   // null beyond the list
    {
        return a_uIndex < m_vpAlternates.GetLength() ? m_vpAlternates[a_uIndex] : nullptr;
    }
    unsigned int GetAlternateIndex(qCAlternateAnimatic const* a_pAlternate) const;   // 0xFFFFFFFF when absent
    bool Contains(qCAlternateAnimatic const* a_pAlternate) const { return GetAlternateIndex(a_pAlternate) != 0xFFFFFFFFu; }
    bool ContainsCinematic(qCCinematic const* a_pCinematic) const { return FindAnimaticFromCinematic(a_pCinematic) != nullptr; }
    qCAlternateAnimatic* FindAnimaticFromCinematic(qCCinematic const* a_pCinematic) const;
    qCAlternateAnimatic* FindAnimaticFromAnimation(qCAnimation const& a_roAnimation) const;    // the loaded one
    qCAlternateAnimatic* FindAnimaticFromAnimation(qCResourceRef const& a_roAnimation) const;  // by reference

    void Load(qCRscRequest const& a_roRequest);
    void Unload();
    bool IsLoaded() const { return m_bLoaded; }

    void SetAllCinematicsContext(qCGameScene* a_pScene, qCGameLevel* a_pLevel);
    void SetAllCinematicsContext(qCTBuffer<qCCinematic*> const& a_avpSiblings);   // the view, not a copy
    // In list order; 1 as soon as a call answers 1.
    qIteration::EType IterateCinematics(tCinematicCall const& a_roCall) const;

    void SetBlendInDuration(float a_fSeconds) { m_fBlendInDuration = a_fSeconds; }
    void SetDefaultProbability(unsigned int a_uIndex, float a_fValue);   // nothing beyond the list
    void SetCurrentProbability(unsigned int a_uIndex, float a_fValue);   // nothing beyond the list
    // A copy of the buffer, fitted to the alternates (extras dropped, missing ones 1.0).
    void SetCurrentProbabilities(qCTBuffer<float const> const& a_afValues);
    void ResetProbabilitiesToDefault() { m_vfCurrentProbabilities = m_vfDefaultProbabilities; }

    // 0 without a draw for one alternate; 0xFFFFFFFF (and null) for none.
    unsigned int GetRandomAlternateIndex() const;
    qCAlternateAnimatic* GetRandomAlternate() const { return GetAlternate(GetRandomAlternateIndex()); }

    qCTString<char> m_sName;
    float m_fBlendInDuration = 0.2f;
    qCTVector<qCAlternateAnimatic*> m_vpAlternates;             // owned
    qCTVector<float> m_vfDefaultProbabilities;
    qCTVector<float> m_vfCurrentProbabilities;                  // drawn with; not stored
    qCTVector<qCAnimaticsGroupProbabilities*> m_vpProbabilityPresets;   // not owned
    qCAnimaticsSet* m_pSet = nullptr;                           // not owned
    bool m_bLoaded = false;
    qCTVector<qIAnimaticsGroupWatcher*> m_vpWatchers;           // not owned, not copied

private:
    void _DestroyAlternate(qCAlternateAnimatic* a_pAlternate);  // its watchers told first
    static void _FitProbabilities(qCTVector<float>& a_rvf, unsigned int a_uCount);
    void _DeleteAlternates();                       // without touching the presets
};

// A group owned by some other object and lent to a set at run time.
class qCExternalAnimaticsGroup : public qCAnimaticsGroup
{
    qDECLARE_CLASS(qCExternalAnimaticsGroup, qCAnimaticsGroup, 220711507)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCExternalAnimaticsGroup() = default;
    qCExternalAnimaticsGroup(qCExternalAnimaticsGroup const& a_roOther) : qCAnimaticsGroup(a_roOther) {}   // id -1
    qCExternalAnimaticsGroup& operator=(qCExternalAnimaticsGroup const& a_roOther)                       // id kept
    {
        qCAnimaticsGroup::operator=(a_roOther);
        return *this;
    }

    // A plain group stored at 1.0 or 1.1 reads as this class (one level less).
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;

    int m_iExternalId = -1;                         // given by the set that holds it
};

// Copies a scene and a level into each cinematic's context.
struct _qSAnimaticsCineSetup
{
    qCGameScene* m_pScene = nullptr;
    qCGameLevel* m_pLevel = nullptr;

    qIteration::EType Call(qCCinematic& a_roCinematic) const;
};
