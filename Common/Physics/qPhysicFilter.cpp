// Filters, flag sets and the flags manager: the stored forms, the presets
// and the colour mix.
#include "Common/Physics/qPhysicFilter.h"

#include <algorithm>
#include <cstdio>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qSerializer.h"

// Keeps the words of a collision filter in step with named presets, stores filters and flag sets,
// and mixes one colour from a flags word. Filters and flag sets both reach the same global manager
// through GetMgr, so a preset added there can serve any filter. Loading a filter ends in the same
// preset lookup as SetPreset, so presets have to be added before the data that names them is
// loaded. At termination a global function empties the manager's presets and labels.
qIMPLEMENT_CLASS(qCPhysicFilter);
qIMPLEMENT_CLASS(qCPhysicFlagSet);

// The constructor is constexpr and its arguments are constants, so these four are set before any
// dynamic initialisation and other files' static objects can read them.
qCPhysicFilter const qCPhysicFilter::None(0x0000, 0x0000);
qCPhysicFilter const qCPhysicFilter::DefaultStatic(0x0001, 0xFFFE);
qCPhysicFilter const qCPhysicFilter::DefaultDynamic(0x0002, 0xFFFF);
qCPhysicFilter const qCPhysicFilter::All(0xFFFF, 0xFFFF);

// Defined above the global function object below, so within this file it is constructed first and
// destroyed last.
qCPhysicFlagsMgr g_oDefaultPhysicFlagsMgr;

namespace
{
void _qInitTermPhysicFlags(bool a_bInit)
{
    // Only termination has work to do: the manager's constructor has already set up the labels and
    // colours.
    if (!a_bInit)
        g_oDefaultPhysicFlagsMgr.Shutdown();
}
qCGlobalFunction _qInitTermPhysicFlags_GlobFunc(&_qInitTermPhysicFlags, qSGlobalFunctionPriority::Game);
} // namespace

// ------------------------------------------------------------------ filter

void qCPhysicFilter::SetPreset(uint32_t a_uId)
{
    // Tested before the lookup, so a preset added under the id 0xFFFFFFFF can never be taken by a
    // filter.
    if (a_uId == c_uNoPreset)
    {
        m_uPresetId = c_uNoPreset;
        return;
    }
    if (qCPhysicFilterPreset const* const p = GetMgr().FindPreset(a_uId))
    {
        // The words are copied, not linked: a later change to the preset does not reach a filter
        // that already took it.
        m_uPresetId = p->m_uId;
        m_uFlags = p->m_uFlags;
        m_uMask = p->m_uMask;
    }
}

qCPhysicFlagsMgr& qCPhysicFilter::GetMgr() { return g_oDefaultPhysicFlagsMgr; }

bool qCPhysicFilter::Serialize(qISerializer& s, char const*)
{
    unsigned short uFormat = 1;
    if (!s.Serialize(uFormat, ""))
        return false;
    // A load starts from no preset, so format 0 data, which carries no id, also clears an id the
    // filter held before.
    uint32_t uPreset = s.IsSaving() ? m_uPresetId : c_uNoPreset;
    if (uFormat != 0 && !s.Serialize(uPreset, ""))
        return false;
    // Reading goes into locals, and the members are written only after every read has succeeded,
    // so a failed load leaves the filter as it was.
    unsigned short uFlags = m_uFlags, uMask = m_uMask;
    if (!s.Serialize(uFlags, "") || !s.Serialize(uMask, ""))
        return false;
    if (s.IsSaving())
        return true;
    m_uPresetId = uPreset;
    m_uFlags = uFlags;
    m_uMask = uMask;
    // The stored id and words are already in place, so an unknown id simply keeps them: id 77 with
    // words 5 and 6 stays that way when no preset 77 exists.
    if (m_uPresetId != c_uNoPreset)
        SetPreset(m_uPresetId);
    return true;
}

// ---------------------------------------------------------------- flag set

void qCPhysicFlagSet::SetFlag(unsigned int a_uIndex, bool a_bSet)
{
    // The test must come before the shift: shifting a 32-bit value by 32 or more is undefined, and
    // bits 16 to 31 would be lost in the cast to 16 bits.
    if (a_uIndex >= qCPhysicFlagsMgr::FlagsCount)
        return;
    uint16_t const uBit = uint16_t(1u << a_uIndex);
    m_uFlags = a_bSet ? uint16_t(m_uFlags | uBit) : uint16_t(m_uFlags & ~uBit);
}

qCPhysicFlagsMgr& qCPhysicFlagSet::GetMgr() { return g_oDefaultPhysicFlagsMgr; }

bool qCPhysicFlagSet::Serialize(qISerializer& s, char const*)
{
    unsigned int uZero = 0;
    unsigned char uTail = 0;
    unsigned short uFlags = m_uFlags;
    // The order of the three calls is the stored layout. A failure in any of them returns before
    // m_uFlags is touched.
    if (!s.Serialize(uZero, "") || !s.Serialize(uFlags, "") || !s.Serialize(uTail, ""))
        return false;
    m_uFlags = uFlags;
    return true;
}

// ----------------------------------------------------------------- manager

qCPhysicFlagsMgr::qCPhysicFlagsMgr()
{
    // The kernel names no light grey; flag 10 takes the usual three quarters.
    static constexpr qCColor c_cLightGray{0.75f, 0.75f, 0.75f, 1.0f};
    // The position in the table is the flag's index, so reordering entries recolours flags.
    static constexpr qCColor c_acDefault[FlagsCount] = {
        qColors::Blue,     qColors::Green,     qColors::Red,       qColors::Cyan,
        qColors::Purple,   qColors::Yellow,    qColors::DarkBlue,  qColors::DarkGreen,
        qColors::DarkRed,  qColors::White,     c_cLightGray, qColors::DarkGray,
        qColors::LightBlue, qColors::LightGreen, qColors::LightRed, qColors::Orange,
    };
    for (unsigned int u = 0; u < FlagsCount; ++u)
    {
        m_abVisible[u] = true;
        m_acColors[u] = c_acDefault[u];
        char ac[16];
        std::snprintf(ac, sizeof(ac), "Flag %u", u);
        m_asLabels[u] = ac;
    }
}

void qCPhysicFlagsMgr::SetFlagVisible(unsigned int a_uIndex, bool a_b)
{
    if (a_uIndex < FlagsCount)
        m_abVisible[a_uIndex] = a_b;
}

qCTString<char> const& qCPhysicFlagsMgr::GetFlagLabel(unsigned int a_uIndex) const
{
    // A static empty string gives the returned reference something that outlives the call.
    static qCTString<char> const s_sNone;
    return a_uIndex < FlagsCount ? m_asLabels[a_uIndex] : s_sNone;
}

void qCPhysicFlagsMgr::SetFlagLabel(unsigned int a_uIndex, qCTStr<char> const& a_rsLabel)
{
    if (a_uIndex < FlagsCount)
        m_asLabels[a_uIndex] = a_rsLabel;
}

void qCPhysicFlagsMgr::SetFlagColor(unsigned int a_uIndex, qCColor const& a_c)
{
    if (a_uIndex < FlagsCount)
        m_acColors[a_uIndex] = a_c;
}

qCColor qCPhysicFlagsMgr::ComputeColor(uint16_t a_uFlags) const
{
    // The function receives the word unfiltered, even 0, and its result is returned without
    // clamping.
    if (m_pfColorFunction)
        return m_pfColorFunction(a_uFlags);
    qCColor c = qColors::Black;
    unsigned int uCount = 0;
    for (unsigned int u = 0; u < FlagsCount; ++u)
    {
        if (!(a_uFlags & (1u << u)))
            continue;
        qCColor const& r = m_acColors[u];
        // Clamping while summing means the result is not a plain average: two flags with red 0.75
        // reach 1.0 instead of 1.5, and halving gives 0.5.
        c.m_fR = std::min(c.m_fR + r.m_fR, 1.0f);
        c.m_fG = std::min(c.m_fG + r.m_fG, 1.0f);
        c.m_fB = std::min(c.m_fB + r.m_fB, 1.0f);
        c.m_fA = std::min(c.m_fA + r.m_fA, 1.0f);
        ++uCount;
    }
    // Without this test a word of 0 would divide by zero; it leaves the starting black instead.
    if (uCount > 0)
    {
        float const f = 1.0f / float(uCount);
        c.m_fR = std::min(c.m_fR * f, 1.0f);
        c.m_fG = std::min(c.m_fG * f, 1.0f);
        c.m_fB = std::min(c.m_fB * f, 1.0f);
        c.m_fA = std::min(c.m_fA * f, 1.0f);
    }
    return c;
}

void qCPhysicFlagsMgr::AddFilterPreset(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsLabel, uint32_t a_uId,
                                       uint16_t a_uFlags, uint16_t a_uMask)
{
    qCPhysicFilterPreset& r = m_vPresets.Add();
    r.m_sName = a_rsName;
    r.m_sLabel = a_rsLabel;
    r.m_uId = a_uId;
    r.m_uFlags = a_uFlags;
    r.m_uMask = a_uMask;
}

qCPhysicFilterPreset const* qCPhysicFlagsMgr::FindPreset(uint32_t a_uId) const
{
    // The search runs in order of adding, which is why the earliest of several presets with one id
    // wins. The result points into m_vPresets, so use it before the presets are added to or
    // cleared.
    for (unsigned int u = 0; u < m_vPresets.GetLength(); ++u)
        if (m_vPresets[u].m_uId == a_uId)
            return &m_vPresets[u];
    return nullptr;
}

void qCPhysicFlagsMgr::Shutdown()
{
    // Colours, visibility and the colour function survive. The default labels come only from the
    // constructor, so they stay empty until SetFlagLabel sets them again.
    m_vPresets.Clear();
    for (unsigned int u = 0; u < FlagsCount; ++u)
        m_asLabels[u].Clear();
}
