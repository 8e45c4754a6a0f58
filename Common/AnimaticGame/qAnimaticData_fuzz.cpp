// Feeds any bytes to the text loader (inputs starting "//") or the binary
// loader as the object file of each stored class of the animatic libraries
// and of the objects that carry them. A load must answer, never crash or
// leak; what loaded is used, saves again to the same bytes and copies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Common/Animatic/qAnimatic.h"
#include "Common/AnimaticGame/qAnimaticGroupData_fuzz.h"
#include "Common/AnimaticGame/qCBasicAnimaticMesh.h"
#include "Common/Engine/qAnimDictionnary.h"
#include "Common/Game/qGoCptAnimDic.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

namespace
{
// What a refused read may leave behind: nothing half-read in reach.
template <class T>
void AnimaticFuzzRefused(T const&)
{
}
template <>
void AnimaticFuzzRefused<qCAnimSet>(qCAnimSet const& a_ro)
{
    if (a_ro.m_vEntries.GetLength() != 0)
        std::abort();
}
template <>
void AnimaticFuzzRefused<qCAnimDictionnary>(qCAnimDictionnary const& a_ro)
{
    if (a_ro.m_vEntries.GetLength() != 0)
        std::abort();
}
template <>
void AnimaticFuzzRefused<qCGoCptAnimDic>(qCGoCptAnimDic const& a_ro)
{
    AnimaticFuzzRefused(a_ro.m_oAnimDic);
}

template <class T>
void AnimaticFuzzOne(uint8_t const* a_pData, size_t a_sSize, void (*a_pfUse)(T&))
{
    T oLoaded;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oLoaded))
    {
        AnimaticFuzzRefused(oLoaded);
        return;
    }
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
    {
        T oFresh;
        if (!SavesTheSameTwice(oLoaded, oFresh, !bText))
            std::abort();
    }
    a_pfUse(oLoaded);
}

void AnimaticFuzzUseAnimatic(qCAnimatic& a_ro)
{
    qCAnimatic oCopy;
    oCopy.CopyFromAnimatic(a_ro);
    if (oCopy.m_fPlaySpeed != a_ro.m_fPlaySpeed && oCopy.m_fPlaySpeed == oCopy.m_fPlaySpeed)
        std::abort();
    // Nothing is loaded: the duration is known only with an animation.
    if (a_ro.GetAnimDuration() != 0.0f)
        std::abort();
    a_ro.Unload();
}

// Every entry read holds an animation of its own named after it.
void AnimaticFuzzUseSetEntry(qCAnimSetEntry& a_ro)
{
    if (!a_ro.m_ptrAnimation.Get() || !a_ro.m_ptrAnimation->m_sSourcePath.Equals(a_ro.m_sName))
        std::abort();
    qCAnimSetEntry const oCopy(a_ro);
    if (oCopy.m_ptrAnimation.Get() != a_ro.m_ptrAnimation.Get())
        std::abort();
}

void AnimaticFuzzUseSet(qCAnimSet& a_ro)
{
    for (qCAnimSetEntry& rEntry : a_ro.m_vEntries)
    {
        AnimaticFuzzUseSetEntry(rEntry);
        qCTResourcePtr<qCAnimation> const& rp = a_ro.FindAnimByName(rEntry.m_sName);
        if (!rp.Get() || !rp->m_sSourcePath.Equals(rEntry.m_sName))
            std::abort();
    }
    a_ro.Unload();
    if (a_ro.m_vEntries.GetLength() != 0)
        std::abort();
}

void AnimaticFuzzUseDicEntry(qCAnimDictionnaryEntry& a_ro)
{
    qCTString<char> sShort;
    a_ro.BuildShortName(sShort);
    if (!sShort.Equals(a_ro.m_sKey) || a_ro.m_bObsolete)
        std::abort();
}

// Nothing is loaded by a read: every key is found and resolves to nothing.
void AnimaticFuzzUseDictionary(qCAnimDictionnary& a_ro)
{
    qCAnimDictionnary oCopy(a_ro);
    for (qCAnimDictionnaryEntry& rEntry : a_ro.m_vEntries)
    {
        AnimaticFuzzUseDicEntry(rEntry);
        if (!a_ro.HasEntry(rEntry.m_sKey) || !a_ro.GrabEntry(rEntry.m_sKey) || a_ro.ResolveEntry(rEntry.m_sKey).Get())
            std::abort();
    }
    while (oCopy.m_vEntries.GetLength() != 0)
    {
        unsigned int const uBefore = oCopy.m_vEntries.GetLength();
        oCopy.RemoveEntry(qCTString<char>(oCopy.m_vEntries[0].m_sKey));
        if (oCopy.m_vEntries.GetLength() != uBefore - 1)
            std::abort();
    }
}

void AnimaticFuzzUseComponent(qCGoCptAnimDic& a_ro) { AnimaticFuzzUseDictionary(a_ro.m_oAnimDic); }

void AnimaticFuzzUseMeshSettings(qCBasicAnimaticMeshSettings& a_ro)
{
    qCBasicAnimaticMeshSettings const oCopy(a_ro);
    if (!(oCopy.m_rrGeometry == a_ro.m_rrGeometry) || oCopy.m_bNoShadowInLowPerf != a_ro.m_bNoShadowInLowPerf)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = [] {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
        return true;
    }();
    (void)s_bStarted;
    AnimaticFuzzOne<qCAnimatic>(a_pData, a_sSize, &AnimaticFuzzUseAnimatic);
    AnimaticFuzzOne<qCBasicAnimaticMeshSettings>(a_pData, a_sSize, &AnimaticFuzzUseMeshSettings);
    qAnimaticGroupFuzz::FuzzAll(a_pData, a_sSize);
    AnimaticFuzzOne<qCAnimSet>(a_pData, a_sSize, &AnimaticFuzzUseSet);
    AnimaticFuzzOne<qCAnimSetEntry>(a_pData, a_sSize, &AnimaticFuzzUseSetEntry);
    AnimaticFuzzOne<qCAnimDictionnary>(a_pData, a_sSize, &AnimaticFuzzUseDictionary);
    AnimaticFuzzOne<qCAnimDictionnaryEntry>(a_pData, a_sSize, &AnimaticFuzzUseDicEntry);
    AnimaticFuzzOne<qCGoCptAnimDic>(a_pData, a_sSize, &AnimaticFuzzUseComponent);
    g_oAnimationLibrary.FlushPendingResources();    // the dynamic animations the reads made
    return 0;
}
