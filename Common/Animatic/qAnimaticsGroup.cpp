// Alternates, groups and their weighted draw.
#include "Common/Animatic/qAnimaticsGroup.h"

#include "Common/Animatic/qAnimaticsGroupProbabilities.h"
#include "Common/Animatic/qAnimaticsSet.h"
#include "Common/Engine/qRandomGameCall.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Keeps a group's alternates beside two weight lists, default and current, and draws one alternate
// in proportion to the current weights. Adding, cloning, removing and reading alternates adjust
// the three lists together, so one index serves them all. Alternates leave the group through
// _DestroyAlternate, which tells the watchers before the object goes. Load and Unload set
// m_bLoaded, which decides whether alternates added, cloned or copied in later are loaded at once.
// The external variant adds the reading of older plain groups under its own class.
qIMPLEMENT_CLASS(qCAlternateAnimatic);
qIMPLEMENT_CLASS(qCAnimaticsGroup);
qIMPLEMENT_CLASS(qCExternalAnimaticsGroup);

namespace
{
// Creates through the metaclass because _DestroyAlternate destroys through it too. The caller
// still has to put the result into the list; until then nothing owns it.
qCAlternateAnimatic* NewAlternateOfGroup(qCAnimaticsGroup& a_roGroup)
{
    qCAlternateAnimatic* const p = qCTRegisterClass<qCAlternateAnimatic>::MetaClass()->CreateObjectPtrT<qCAlternateAnimatic>();
    p->m_pGroup = &a_roGroup;
    return p;
}

} // namespace

// ---------------------------------------------------------------- alternate

void qCAlternateAnimatic::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Animatic"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/animatic.png"_qs);
    // The property goes through accessors rather than a member offset, since the value usually
    // lives in the group's default list and not in the alternate.
    qIMetaProperty& roProbability = _qRegisterAccessorProperty<qCAlternateAnimatic>(
        a_roMetaClass, 115132293, "_Ui_GetDefaultProbability/_Ui_SetDefaultProbability"_qs,
        &qCAlternateAnimatic::_Ui_GetDefaultProbability, &qCAlternateAnimatic::_Ui_SetDefaultProbability);
    roProbability.SetName("Probability"_qs);
    // The bound belongs to the property only; the setters below store whatever they are given.
    roProbability.AddConstraint(*new qCTMinMetaConstraint<float>(0.0f));
}

bool qCAlternateAnimatic::Serialize(qISerializer& a_roSerializer)
{
    return qCAnimatic::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_fProbability, "");
}

void qCAlternateAnimatic::BuildShortName(qCTString<char>& a_rsOut) const
{
    a_rsOut.Clear();
    if (m_pGroup)
        a_rsOut._AddStr(m_pGroup->m_sName);
    a_rsOut += "(";
    a_rsOut._AddStr(GetAnimFileName());
    a_rsOut += ")";
}

// Appends without clearing, unlike BuildShortName, so text already gathered by the caller is kept.
void qCAlternateAnimatic::ContextStackAppend(qCTString<char>& a_rsOut) const
{
    if (m_pGroup)
    {
        a_rsOut._AddStr(m_pGroup->m_sName);
        a_rsOut += ":";
    }
    a_rsOut._AddStr(GetAnimFileName());
}

// m_pGroup is left alone: the copy stays with the group that created it.
void qCAlternateAnimatic::CopyFromAltAnimatic(qCAlternateAnimatic const& a_roOther)
{
    CopyFromAnimatic(a_roOther);
    m_fProbability = a_roOther.m_fProbability;
}

float qCAlternateAnimatic::_Ui_GetDefaultProbability() const
{
    if (m_pGroup)
    {
        unsigned int const u = m_pGroup->GetAlternateIndex(this);
        // An alternate not in the list gets index 0xFFFFFFFF, which fails this test and falls
        // through to its own weight.
        if (u < m_pGroup->m_vfDefaultProbabilities.GetLength())
            return m_pGroup->m_vfDefaultProbabilities[u];
    }
    return m_fProbability;
}

// Writes to the same place the getter reads from. When that is the group's list, m_fProbability
// keeps its old value, and the current weights do not change until ResetProbabilitiesToDefault.
void qCAlternateAnimatic::_Ui_SetDefaultProbability(float a_fValue)
{
    unsigned int const u = m_pGroup ? m_pGroup->GetAlternateIndex(this) : 0xFFFFFFFFu;
    if (m_pGroup && u < m_pGroup->m_vfDefaultProbabilities.GetLength())
        m_pGroup->SetDefaultProbability(u, a_fValue);
    else
        m_fProbability = a_fValue;
}

// -------------------------------------------------------------------- group

void qCAnimaticsGroup::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Serialize relies on this minor: default weights are in the data from minor 1 on.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    a_roMetaClass.SetLabel("Animatic group"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/animatic.png"_qs);
    // Member offsets are measured on a real object, as the member's address minus the object's.
    // The sample has no alternates, set or presets, so its destructor has nothing to release.
    qCAnimaticsGroup const oSample;
    char const* const pBase = reinterpret_cast<char const*>(&oSample);
    auto const uOffset = [pBase](void const* a_pMember)
    { return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - pBase); };
    qTRegisterAttribute<float>(a_roMetaClass, 119871910, "m_fBlendInDuration"_qs, uOffset(&oSample.m_fBlendInDuration))
        .SetUnit(qCUnit::S);
    qTRegisterAttribute<qCTVector<qCAlternateAnimatic*>>(a_roMetaClass, 119871911, "m_vpAlternates"_qs,
                                                         uOffset(&oSample.m_vpAlternates));
}

// The new group has m_bLoaded false, so the request goes unused and the copied alternates stay
// unloaded. Set, presets and watchers are not taken over.
qCAnimaticsGroup::qCAnimaticsGroup(qCAnimaticsGroup const& a_roOther) : qISerializable()
{
    CopyAnimaticsGroup(a_roOther, qCRscRequest::Default);
}

// This group keeps its own loaded state, set, presets and watchers; if it is loaded, the new
// alternates are loaded too.
qCAnimaticsGroup& qCAnimaticsGroup::operator=(qCAnimaticsGroup const& a_roOther)
{
    CopyAnimaticsGroup(a_roOther, qCRscRequest::Default);
    return *this;
}

qCAnimaticsGroup::~qCAnimaticsGroup()
{
    // A lent group that ends first takes itself out of its set, which would
    // otherwise keep pointing at it and at its timelines.
    if (m_pSet)
        m_pSet->RemoveExternalGroup(*this);
    _DeleteAlternates();
    // Presets outlive the group they were attached to; they forget it.
    while (m_vpProbabilityPresets.GetLength())
        m_vpProbabilityPresets[m_vpProbabilityPresets.GetLength() - 1]->Detach();
}

// Clears both weight lists along with the alternates, so the three lengths agree again at 0.
// Watchers hear of each alternate in list order.
void qCAnimaticsGroup::_DeleteAlternates()
{
    for (unsigned int u = 0; u < m_vpAlternates.GetLength(); ++u)
        _DestroyAlternate(m_vpAlternates[u]);
    m_vpAlternates.Clear();
    m_vfDefaultProbabilities.Clear();
    m_vfCurrentProbabilities.Clear();
}

// With a count of 2, {0.5, 2, 3} becomes {0.5, 2}; with a count of 3, {0.5} becomes {0.5, 1, 1}.
// Weights that stay keep their index.
void qCAnimaticsGroup::_FitProbabilities(qCTVector<float>& a_rvf, unsigned int a_uCount)
{
    while (a_rvf.GetLength() > a_uCount)
        a_rvf.Remove(a_rvf.GetLength() - 1);
    while (a_rvf.GetLength() < a_uCount)
        a_rvf.AddParam(1.0f);
}

bool qCAnimaticsGroup::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    // Saving writes the current form whatever version was read; the current weights are left out.
    if (a_roSerializer.IsSaving())
        return a_roSerializer.Serialize(m_sName, "")
               && qSTSerialize<qCTVector<qCAlternateAnimatic*>>::Serialize(a_roSerializer, m_vpAlternates, "")
               && a_roSerializer.Serialize(m_fBlendInDuration, "")
               && qSTSerialize<qCTVector<float>>::Serialize(a_roSerializer, m_vfDefaultProbabilities, "");
    // The old alternates go before anything is read, so a failed read leaves the group without
    // alternates rather than with the former ones.
    _DeleteAlternates();
    // Asks for the version of qCAnimaticsGroup itself, so a derived class with its own version
    // number does not disturb the test below.
    unsigned int const uMinor = a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    bool bRead = a_roSerializer.Serialize(m_sName, "") && qTLoadOwnedVector(a_roSerializer, m_vpAlternates);
    // Owned from here on, even when the rest fails.
    for (unsigned int u = 0; u < m_vpAlternates.GetLength(); ++u)
        m_vpAlternates[u]->m_pGroup = this;
    bRead = bRead && a_roSerializer.Serialize(m_fBlendInDuration, "");
    // Data of minor 0 holds no list, so each alternate's own weight fills it: alternates weighing
    // 1 and 3 give {1, 3}.
    if (bRead && uMinor >= 1)
        bRead = qSTSerialize<qCTVector<float>>::Serialize(a_roSerializer, m_vfDefaultProbabilities, "");
    else if (bRead)
        for (unsigned int u = 0; u < m_vpAlternates.GetLength(); ++u)
            m_vfDefaultProbabilities.AddParam(m_vpAlternates[u]->m_fProbability);
    if (!bRead)
    {
        _DeleteAlternates();
        return false;
    }
    // A stored list may be longer or shorter than the alternates read, and the parallel index
    // needs equal lengths.
    _FitProbabilities(m_vfDefaultProbabilities, m_vpAlternates.GetLength());
    m_vfCurrentProbabilities = m_vfDefaultProbabilities;
    return true;
}

void qCAnimaticsGroup::CopyAnimaticsGroup(qCAnimaticsGroup const& a_roOther, qCRscRequest const& a_roRequest)
{
    if (&a_roOther == this)
        return;
    CopyAlternates(a_roOther, a_roRequest);
    m_sName = a_roOther.m_sName;
    m_fBlendInDuration = a_roOther.m_fBlendInDuration;
}

void qCAnimaticsGroup::CopyAlternates(qCAnimaticsGroup const& a_roOther, qCRscRequest const& a_roRequest)
{
    // Needed here as well as in CopyAnimaticsGroup, since this can be called directly: clearing
    // first would destroy the very alternates about to be copied.
    if (&a_roOther == this)
        return;
    _ClearAlternates();
    for (unsigned int u = 0; u < a_roOther.m_vpAlternates.GetLength(); ++u)
    {
        qCAlternateAnimatic* const p = NewAlternateOfGroup(*this);
        p->CopyFromAltAnimatic(*a_roOther.m_vpAlternates[u]);
        m_vpAlternates.AddParam(p);
        // The source group's weights are not carried over: {1, 3} there becomes {1, 1} here. Only
        // the alternate's own m_fProbability comes along, through CopyFromAltAnimatic.
        m_vfDefaultProbabilities.AddParam(1.0f);
        m_vfCurrentProbabilities.AddParam(1.0f);
        if (m_bLoaded)
            p->LoadIfNotNull(a_roRequest);
    }
}

// The group owns the result; the caller may fill it in but must not destroy it.
qCAlternateAnimatic* qCAnimaticsGroup::_AddAlternate()
{
    qCAlternateAnimatic* const p = NewAlternateOfGroup(*this);
    m_vpAlternates.AddParam(p);
    m_vfDefaultProbabilities.AddParam(1.0f);
    m_vfCurrentProbabilities.AddParam(1.0f);
    if (m_bLoaded)
        p->LoadIfNotNull(qCRscRequest::Default);
    return p;
}

qCAlternateAnimatic* qCAnimaticsGroup::_CloneAlternate(unsigned int a_uIndex)
{
    if (a_uIndex >= m_vpAlternates.GetLength())
        return nullptr;
    qCAlternateAnimatic* const p = NewAlternateOfGroup(*this);
    p->CopyFromAltAnimatic(*m_vpAlternates[a_uIndex]);
    // Both weights are read by value before any list shifts, with 1.0 where a list is too short.
    float const fDefault = a_uIndex < m_vfDefaultProbabilities.GetLength() ? m_vfDefaultProbabilities[a_uIndex] : 1.0f;
    float const fCurrent = a_uIndex < m_vfCurrentProbabilities.GetLength() ? m_vfCurrentProbabilities[a_uIndex] : 1.0f;
    *m_vpAlternates.Insert(a_uIndex + 1) = p;
    // Pads a short list so that the insertion point exists: for index 2 and one weight, two are
    // added and the clone's weight goes in at 3.
    while (m_vfDefaultProbabilities.GetLength() <= a_uIndex)
        m_vfDefaultProbabilities.AddParam(1.0f);
    while (m_vfCurrentProbabilities.GetLength() <= a_uIndex)
        m_vfCurrentProbabilities.AddParam(1.0f);
    *m_vfDefaultProbabilities.Insert(a_uIndex + 1) = fDefault;
    *m_vfCurrentProbabilities.Insert(a_uIndex + 1) = fCurrent;
    if (m_bLoaded)
        p->LoadIfNotNull(qCRscRequest::Default);
    return p;
}

void qCAnimaticsGroup::_RemoveAlternate(unsigned int a_uIndex)
{
    if (a_uIndex >= m_vpAlternates.GetLength())
        return;
    // The pointer is kept because removing the entry does not destroy the object. All three lists
    // are shortened first, so a watcher told in _DestroyAlternate no longer finds this alternate
    // in the group.
    qCAlternateAnimatic* const p = m_vpAlternates[a_uIndex];
    m_vpAlternates.Remove(a_uIndex);
    if (a_uIndex < m_vfDefaultProbabilities.GetLength())
        m_vfDefaultProbabilities.Remove(a_uIndex);
    if (a_uIndex < m_vfCurrentProbabilities.GetLength())
        m_vfCurrentProbabilities.Remove(a_uIndex);
    _DestroyAlternate(p);
}

void qCAnimaticsGroup::_ClearAlternates() { _DeleteAlternates(); }

// The order matters: watchers are told while the alternate is still whole, then it is unloaded,
// then destroyed. The index is checked again because a callback may shorten the list: with three
// watchers, if the last one takes itself and the second off, index 1 is skipped and index 0 is
// still told.
void qCAnimaticsGroup::_DestroyAlternate(qCAlternateAnimatic* a_pAlternate)
{
    if (!a_pAlternate)
        return;
    // From the end: a watcher told may stop watching, which shifts only those after it.
    for (unsigned int u = m_vpWatchers.GetLength(); u-- > 0;)
        if (u < m_vpWatchers.GetLength())
            m_vpWatchers[u]->OnAlternateEnds(*a_pAlternate);
    if (m_bLoaded)
        a_pAlternate->Unload();
    a_pAlternate->GetMetaClass()->DestroyObject(a_pAlternate);
}

// Without the search a watcher added twice would be told twice. The group holds a bare pointer, so
// a watcher must be removed before it ends.
void qCAnimaticsGroup::AddWatcher(qIAnimaticsGroupWatcher& a_roWatcher)
{
    if (!m_vpWatchers.Find(&a_roWatcher, nullptr))
        m_vpWatchers.AddParam(&a_roWatcher);
}

void qCAnimaticsGroup::RemoveWatcher(qIAnimaticsGroupWatcher& a_roWatcher) { m_vpWatchers.FindAndRemove(&a_roWatcher); }

unsigned int qCAnimaticsGroup::GetAlternateIndex(qCAlternateAnimatic const* a_pAlternate) const
{
    for (unsigned int u = 0; u < m_vpAlternates.GetLength(); ++u)
        if (m_vpAlternates[u] == a_pAlternate)
            return u;
    return 0xFFFFFFFFu;
}

// Compares addresses, not contents: the timeline is a member of the alternate, so at most one can
// match.
qCAlternateAnimatic* qCAnimaticsGroup::FindAnimaticFromCinematic(qCCinematic const* a_pCinematic) const
{
    for (unsigned int u = 0; u < m_vpAlternates.GetLength(); ++u)
        if (&m_vpAlternates[u]->m_oCinematic == a_pCinematic)
            return m_vpAlternates[u];
    return nullptr;
}

// Matches only alternates whose animation is loaded, and returns the first if several share it.
// The overload below compares references and so also works on an unloaded group.
qCAlternateAnimatic* qCAnimaticsGroup::FindAnimaticFromAnimation(qCAnimation const& a_roAnimation) const
{
    for (unsigned int u = 0; u < m_vpAlternates.GetLength(); ++u)
        if (m_vpAlternates[u]->m_rrAnimation.GetResource() == &a_roAnimation)
            return m_vpAlternates[u];
    return nullptr;
}

qCAlternateAnimatic* qCAnimaticsGroup::FindAnimaticFromAnimation(qCResourceRef const& a_roAnimation) const
{
    for (unsigned int u = 0; u < m_vpAlternates.GetLength(); ++u)
        if (static_cast<qCResourceRef const&>(m_vpAlternates[u]->m_rrAnimation) == a_roAnimation)
            return m_vpAlternates[u];
    return nullptr;
}

// Results are ignored: an alternate without an animation reports false, yet the group still counts
// as loaded.
void qCAnimaticsGroup::Load(qCRscRequest const& a_roRequest)
{
    m_bLoaded = true;
    for (unsigned int u = 0; u < m_vpAlternates.GetLength(); ++u)
        m_vpAlternates[u]->LoadIfNotNull(a_roRequest);
}

void qCAnimaticsGroup::Unload()
{
    // From here on, alternates added to the group are no longer loaded on entry.
    m_bLoaded = false;
    for (unsigned int u = 0; u < m_vpAlternates.GetLength(); ++u)
        m_vpAlternates[u]->Unload();
}

// Reaches only the alternates in the list now; one added afterwards needs another call.
void qCAnimaticsGroup::SetAllCinematicsContext(qCGameScene* a_pScene, qCGameLevel* a_pLevel)
{
    for (unsigned int u = 0; u < m_vpAlternates.GetLength(); ++u)
    {
        m_vpAlternates[u]->m_oCinematic.m_oContext.m_pScene = a_pScene;
        m_vpAlternates[u]->m_oCinematic.m_oContext.m_pLevel = a_pLevel;
    }
}

// Each context gets the buffer's length and pointer, so the array must outlive its use there, and
// a changed buffer has to be set again.
void qCAnimaticsGroup::SetAllCinematicsContext(qCTBuffer<qCCinematic*> const& a_avpSiblings)
{
    for (unsigned int u = 0; u < m_vpAlternates.GetLength(); ++u)
    {
        qCCinematicContext::qSSiblings& ro = m_vpAlternates[u]->m_oCinematic.m_oContext.m_oSiblingCinematics;
        ro.m_uCount = a_avpSiblings.m_uLength;
        ro.m_ppCinematics = a_avpSiblings.m_ptData;
    }
}

// Stop is passed on so that a caller walking several groups can end its own loop too; an empty
// group gives Continue.
qIteration::EType qCAnimaticsGroup::IterateCinematics(tCinematicCall const& a_roCall) const
{
    for (unsigned int u = 0; u < m_vpAlternates.GetLength(); ++u)
        if (a_roCall.Call(m_vpAlternates[u]->m_oCinematic) == qIteration::Stop)
            return qIteration::Stop;
    return qIteration::Continue;
}

// Changes the default only; draws use the current weights and do not notice until these are reset.
void qCAnimaticsGroup::SetDefaultProbability(unsigned int a_uIndex, float a_fValue)
{
    if (a_uIndex < m_vfDefaultProbabilities.GetLength())
        m_vfDefaultProbabilities[a_uIndex] = a_fValue;
}

void qCAnimaticsGroup::SetCurrentProbability(unsigned int a_uIndex, float a_fValue)
{
    if (a_uIndex < m_vfCurrentProbabilities.GetLength())
        m_vfCurrentProbabilities[a_uIndex] = a_fValue;
}

// The values go by index, so they must come in the order of the alternates.
void qCAnimaticsGroup::SetCurrentProbabilities(qCTBuffer<float const> const& a_afValues)
{
    m_vfCurrentProbabilities.CopyFrom(a_afValues.m_ptData, a_afValues.m_uLength);
    _FitProbabilities(m_vfCurrentProbabilities, m_vpAlternates.GetLength());
}

unsigned int qCAnimaticsGroup::GetRandomAlternateIndex() const
{
    unsigned int const uCount = m_vpAlternates.GetLength();
    // A single alternate is returned without calling the random function, which leaves the game's
    // random sequence where it was.
    if (uCount <= 1)
        return uCount ? 0u : 0xFFFFFFFFu;   // an empty group has nothing to draw
    auto const fWeight = [this](unsigned int a_u)
    { return a_u < m_vfCurrentProbabilities.GetLength() ? m_vfCurrentProbabilities[a_u] : 0.0f; };
    float fSum = 0.0f;
    for (unsigned int u = 0; u < uCount; ++u)
        fSum += fWeight(u);
    // One number is taken whichever way the choice is then made. The cast to unsigned keeps the
    // remainders below from being negative.
    unsigned int const uDraw = static_cast<unsigned int>(g_pfGameCallRand());
    // Written as a negation so that a NaN sum also ends here. Without a usable sum the alternates
    // are equally likely.
    if (!(fSum > 1e-7f))
        return uDraw % uCount;
    // Maps the draw to one of 1000 steps from 0 to 0.999 of the sum. With weights {1, 3}, a draw
    // of 100 gives about 0.4, and taking off 1 goes below 0: index 0. A draw of 500 gives 2,
    // leaving 1 after the first weight: index 1.
    float x = fSum * (static_cast<float>(uDraw % 1000u) * 0.001f);
    for (unsigned int u = 0; u + 1 < uCount; ++u)
    {
        x -= fWeight(u);
        if (x <= 0.0f)
            return u;
    }
    // The loop leaves out the last alternate, which takes what remains, so rounding in the
    // subtractions cannot end without a result.
    return uCount - 1;
}

// ----------------------------------------------------------- external group

void qCExternalAnimaticsGroup::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("External Animatic group"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/animatic.png"_qs);
}

// Accepts only data stored under the plain group's name at 1.0 or 1.1 and declares this class, at
// 1.0, as a level the data lacks. A plain group at 1.2 is refused with false.
bool qCExternalAnimaticsGroup::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (!a_roInfo.m_rsLoadedName.Equals(qCAnimaticsGroup::ClassName()) || a_roInfo.m_roLoadedInfo.m_uMajor != 1
        || a_roInfo.m_roLoadedInfo.m_uMinor > 1)
        return false;
    return a_roInfo.HandleNewIntermediateClass(qCAnimaticsGroup::ClassName(), ClassName(), 1, 0);
}

// ------------------------------------------------------------ context setup

qIteration::EType _qSAnimaticsCineSetup::Call(qCCinematic& a_roCinematic) const
{
    // Sets just these two pointers, so sibling timelines stay as they were. Returning Continue
    // lets IterateCinematics reach every alternate.
    a_roCinematic.m_oContext.m_pScene = m_pScene;
    a_roCinematic.m_oContext.m_pLevel = m_pLevel;
    return qIteration::Continue;
}
