// Sprite animation timing, its stored form, and the sprite sheet read from
// its INI file.
#include "Common/Render/qSpriteSheet.h"

#include <cmath>
#include <cstdio>

#include "Common/Kernel/qConfigFile.h"
#include "Common/Reflection/qKernelTypesReflection.h"
#include "Common/Reflection/qMetaAttribute.h"

qIMPLEMENT_CLASS(qCSpriteAnimDef);
qIMPLEMENT_CLASS(qCSpriteSheet);

qCTLibrary<qCSpriteSheet> g_oSpriteSheetLibrary;

namespace
{
// The members have no fixed ids (a definition is stored by its own versioned
// Serialize, never by member), so they take dynamic ones. Offsets are taken
// on an object: the class is not standard-layout.
template <class T>
qCTMetaAttribute<T>& _qSpriteSheetAddAttribute(qCMetaClass& a_roMetaClass, qCSpriteAnimDef const& a_roSample,
                                               T const& a_rMember, char const* a_szName, char const* a_szLabel)
{
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rMember)
                                                             - reinterpret_cast<char const*>(&a_roSample));
    qCTMetaAttribute<T>& ro = qTRegisterAttribute<T>(a_roMetaClass, qIMetaItem::GetNewDynamicId(),
                                                     qCTStr<char>(a_szName, true, true), uOffset);
    ro.SetLabel(qCTStr<char>(a_szLabel, true, true));
    return ro;
}
} // namespace

void qCSpriteAnimDef::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Sprite animation"_qs);
    qCSpriteAnimDef const o;
    _qSpriteSheetAddAttribute(a_roMetaClass, o, o.m_sName, "m_sName", "Name");
    _qSpriteSheetAddAttribute(a_roMetaClass, o, o.m_fFps, "m_fFps", "FPS").SetUnit(qCUnit::FPS);
    _qSpriteSheetAddAttribute(a_roMetaClass, o, o.m_iStart, "m_iStart", "Start frame");
    _qSpriteSheetAddAttribute(a_roMetaClass, o, o.m_iEnd, "m_iEnd", "End frame");
    _qSpriteSheetAddAttribute(a_roMetaClass, o, o.m_bLoop, "m_bLoop", "Loop");
    _qSpriteSheetAddAttribute(a_roMetaClass, o, o.m_bHorizontalFlip, "m_bHorizontalFlip", "Horizontal Flip");
}

namespace
{
// The frame count in 64 bits: a stored range may span the whole int range.
long long _qSpriteSheetCount(int a_iStart, int a_iEnd)
{
    return static_cast<long long>(a_iEnd) - a_iStart + 1;
}
} // namespace

bool qCSpriteAnimDef::IsFinished(float a_fTime) const
{
    if (m_bLoop)
        return false;
    return a_fTime > float(_qSpriteSheetCount(m_iStart, m_iEnd)) / m_fFps;
}

float qCSpriteAnimDef::ComputeOffset(float a_fTime) const
{
    long long const iCount = _qSpriteSheetCount(m_iStart, m_iEnd);
    if (!m_bLoop && a_fTime > float(iCount) / m_fFps)
        return float(m_iEnd);
    if (iCount <= 0)
        return float(m_iStart);
    // The product is a float, as both factors are: 25 fps at 0.04 s is frame
    // 1, where a wider product would fall just short of it. The frame number
    // wraps as an unsigned 32-bit value; a product that no integer holds
    // (infinite, not a number, past 2^63) counts as frame 0.
    float const fFrame = std::trunc(m_fFps * a_fTime);
    unsigned int const uFrame =
        std::fabs(fFrame) < 9.2e18f ? static_cast<unsigned int>(static_cast<long long>(fFrame)) : 0u;
    return float(m_iStart + static_cast<long long>(uFrame % static_cast<unsigned long long>(iCount)));
}

bool qCSpriteAnimDef::Serialize(qISerializer& a_roSerializer, char const*)
{
    int iVersion = 3;
    if (!a_roSerializer.Serialize(iVersion, "") || !a_roSerializer.Serialize(m_fFps, "")
        || !a_roSerializer.Serialize(m_iStart, "") || !a_roSerializer.Serialize(m_iEnd, "")
        || !a_roSerializer.Serialize(m_bLoop, ""))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    if ((bSaving || iVersion >= 2) && !a_roSerializer.Serialize(m_sName, ""))
        return false;
    return !(bSaving || iVersion >= 3) || a_roSerializer.Serialize(m_bHorizontalFlip, "");
}

void qCSpriteSheet::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Game Stream"_qs);
    RegisterResourceFileExtensions(a_roMetaClass, "*.ini"_qs);
}

qCTResourcePtr<qCSpriteSheet> qCSpriteSheet::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCSpriteSheet> pSheet;
    if (!a_roRef.IsEmpty())
        g_oSpriteSheetLibrary.RequestResource(a_roRef, a_roRequest, pSheet, nullptr);
    return pSheet;
}

bool qCSpriteSheet::LoadFromEntry()
{
    m_sSourcePath = GetArchiveEntry().m_sSourcePath;
    qCConfigFile oFile;
    if (m_sSourcePath.GetLength() == 0 || !oFile.Open(m_sSourcePath))
        return true;
    for (unsigned int n = 0;; ++n)
    {
        char szKey[32];
        std::snprintf(szKey, sizeof(szKey), "Anim%uName", n);
        qCTString<char> sName;
        if (!oFile.ReadString("Animations", szKey, sName))
            break;
        int iStart = 0, iEnd = 0;
        std::snprintf(szKey, sizeof(szKey), "Anim%uStart", n);
        oFile.ReadInt("Animations", szKey, iStart);
        std::snprintf(szKey, sizeof(szKey), "Anim%uEnd", n);
        oFile.ReadInt("Animations", szKey, iEnd);
        qCSpriteAnimDef& rDefinition = m_oAnimations._Add(sName).m_Value;
        rDefinition.m_iStart = iStart;
        rDefinition.m_iEnd = iEnd;
    }
    return true;
}

void qCSpriteSheet::LoadDefault()
{
    m_bDefaultLoaded = true;
    m_sSourcePath.Clear();
}

void qCSpriteSheet::Unload()
{
    m_sSourcePath.Clear();
    m_oAnimations.m_oPairs.Clear();
    qIResource::Unload();
}

void qCSpriteSheet::ApplySettings(qCSpriteAnimDef& a_roDefinition) const
{
    if (a_roDefinition.m_sName.GetLength() == 0)
        return;
    for (auto it = m_oAnimations.m_oPairs.GetFirst(); !it.IsEnd(); it.Next())
        if (it->m_Key == a_roDefinition.m_sName)
        {
            a_roDefinition.m_iStart = it->m_Value.m_iStart;
            a_roDefinition.m_iEnd = it->m_Value.m_iEnd;
            return;
        }
}
