// The animatic data fuzz target's part for alternates, groups, weight
// presets, sets and players: any bytes loaded as each; what loaded keeps one
// weight per alternate, every alternate in its group, every group in its set,
// saves again to the same bytes and survives copies, draws and plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Common/Animatic/qAnimaticsGroupProbabilities.h"
#include "Common/Animatic/qAnimaticsPlayer.h"
#include "Common/Kernel/qTime.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

namespace qAnimaticGroupFuzz
{
// The three parallel lists agree and every alternate points back at its group.
inline void CheckGroup(qCAnimaticsGroup const& a_ro)
{
    unsigned int const uCount = a_ro.GetAlternatesCount();
    if (a_ro.m_vfDefaultProbabilities.GetLength() != uCount || a_ro.m_vfCurrentProbabilities.GetLength() != uCount)
        std::abort();
    for (unsigned int u = 0; u < uCount; ++u)
        if (!a_ro.GetAlternate(u) || a_ro.GetAlternate(u)->m_pGroup != &a_ro)
            std::abort();
}

inline void UseGroup(qCAnimaticsGroup& a_ro)
{
    CheckGroup(a_ro);
    unsigned int const uDrawn = a_ro.GetRandomAlternateIndex();
    if (a_ro.GetAlternatesCount() ? uDrawn >= a_ro.GetAlternatesCount() : uDrawn != 0xFFFFFFFFu)
        std::abort();
    qCAnimaticsGroup oCopy(a_ro);
    CheckGroup(oCopy);
    if (a_ro.GetAlternatesCount())
    {
        oCopy.CloneAlternate(0);
        oCopy.RemoveAlternate(oCopy.GetAlternatesCount() - 1);
        CheckGroup(oCopy);
    }
    qCTString<char> s;
    for (unsigned int u = 0; u < a_ro.GetAlternatesCount(); ++u)
        a_ro.GetAlternate(u)->BuildShortName(s);
}

inline void UseExternalGroup(qCExternalAnimaticsGroup& a_ro)
{
    if (a_ro.m_iExternalId != -1)
        std::abort();
    UseGroup(a_ro);
}

inline void UsePreset(qCAnimaticsGroupProbabilities& a_ro)
{
    float fSum = 0.0f;
    for (unsigned int u = 0; u <= a_ro.m_vfValues.GetLength(); ++u)
        fSum += a_ro.GetValueProbability(u);
    (void)fSum;
    qCAnimaticsGroup oGroup;
    oGroup.AddAlternate();
    a_ro.Attach(oGroup);
    a_ro.Apply();
    CheckGroup(oGroup);
    a_ro.Detach();
}

inline void UseAlternate(qCAlternateAnimatic& a_ro)
{
    qCAlternateAnimatic oCopy;
    oCopy.CopyFromAltAnimatic(a_ro);
    if (oCopy.m_fProbability != a_ro.m_fProbability && oCopy.m_fProbability == oCopy.m_fProbability)
        std::abort();
    qCTString<char> s;
    a_ro.BuildShortName(s);
}

// Every internal group in the set; the sibling views cover every timeline and empty on unloading.
inline void UseSet(qCAnimaticsSet& a_ro)
{
    unsigned int uTimelines = 0;
    for (unsigned int u = 0; u < a_ro.GetInternalGroupsCount(); ++u)
    {
        qCAnimaticsGroup const* const p = a_ro.GetInternalGroup(u);
        if (!p || p->m_pSet != &a_ro || a_ro.GetGroupId(p) != u)
            std::abort();
        CheckGroup(*p);
        uTimelines += p->GetAlternatesCount();
    }
    a_ro._BuildContextCinematics();
    if (a_ro.m_vpContextCinematics.GetLength() != uTimelines)
        std::abort();
    a_ro._ClearContextCinematics();
}

inline void UsePlayer(qCAnimaticsPlayer& a_ro)
{
    UseSet(a_ro.m_oAnimaticSet);
    qCAnimPlayParam const oParam(true, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent);
    for (unsigned int u = 0; u < a_ro.m_oAnimaticSet.GetInternalGroupsCount(); ++u)
        a_ro.TryBlendAnimatic(u, oParam, FLT_MAX);
    qSTime oTime;
    oTime.Increment(0.5f);
    a_ro.Update(oTime);
    a_ro.ClearCurrentAnimaticsGroup();
}

template <class T>
void FuzzOne(uint8_t const* a_pData, size_t a_sSize, void (*a_pfUse)(T&))
{
    T oLoaded;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oLoaded))
        return;
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
    {
        T oFresh;
        if (!SavesTheSameTwice(oLoaded, oFresh, !bText))
            std::abort();
    }
    a_pfUse(oLoaded);
}

inline void FuzzAll(uint8_t const* a_pData, size_t a_sSize)
{
    FuzzOne<qCAlternateAnimatic>(a_pData, a_sSize, &UseAlternate);
    FuzzOne<qCAnimaticsGroup>(a_pData, a_sSize, &UseGroup);
    FuzzOne<qCExternalAnimaticsGroup>(a_pData, a_sSize, &UseExternalGroup);
    FuzzOne<qCAnimaticsGroupProbabilities>(a_pData, a_sSize, &UsePreset);
    FuzzOne<qCAnimaticsSet>(a_pData, a_sSize, &UseSet);
    FuzzOne<qCAnimaticsPlayer>(a_pData, a_sSize, &UsePlayer);
}
} // namespace qAnimaticGroupFuzz
