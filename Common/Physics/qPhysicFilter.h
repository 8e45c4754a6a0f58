// Collision filters of physical objects: sixteen named, coloured flags, a
// flags word (what an object is) and a mask word (what it collides with),
// the named presets and the global manager that names and colours the flags.
// The collision test itself belongs to a physics back end: nothing here
// compares two filters. Main thread only.
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qString.h"
#include "Common/Reflection/qRegisterClass.h"

class qISerializer;
class qCPhysicFlagsMgr;

class qCPhysicFilter
{
public:
    qDECLARE_CLASS(qCPhysicFilter, qCNullClass, 207475000)
    static void StaticConstructor(qCMetaClass&) {}

    static constexpr uint32_t c_uNoPreset = 0xFFFFFFFFu;
    static qCPhysicFilter const None;           // 0x0000 / 0x0000
    static qCPhysicFilter const DefaultStatic;  // 0x0001 / 0xFFFE: all but other statics
    static qCPhysicFilter const DefaultDynamic; // 0x0002 / 0xFFFF
    static qCPhysicFilter const All;            // 0xFFFF / 0xFFFF

    constexpr qCPhysicFilter() = default;
    constexpr qCPhysicFilter(uint16_t a_uFlags, uint16_t a_uMask) : m_uFlags(a_uFlags), m_uMask(a_uMask) {}

    void Set(uint16_t a_uFlags, uint16_t a_uMask)   // the preset is dropped
    {
        m_uPresetId = c_uNoPreset;
        m_uFlags = a_uFlags;
        m_uMask = a_uMask;
    }
    // No preset: only the id is cleared. Otherwise the manager's first preset
    // of that id gives id and words; an unknown id changes nothing.
    void SetPreset(uint32_t a_uId);
    // The words only: two filters of different presets with equal words collide alike.
    bool operator==(qCPhysicFilter const& a_o) const { return m_uFlags == a_o.m_uFlags && m_uMask == a_o.m_uMask; }
    bool operator!=(qCPhysicFilter const& a_o) const { return !(*this == a_o); }
    static qCPhysicFlagsMgr& GetMgr();

    // Unnamed values: a 16-bit format (1), the preset id when the format is
    // not 0, the flags and mask words. A loaded preset the manager knows
    // overrides the stored words.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    uint32_t m_uPresetId = c_uNoPreset;
    uint16_t m_uFlags = 0;
    uint16_t m_uMask = 0;
};

// Three words whose meaning is the back end's; set only at construction.
class qCPhysicRaycastFilter
{
public:
    constexpr qCPhysicRaycastFilter(uint16_t a_u0, uint16_t a_u1, uint16_t a_u2) : m_auWords{a_u0, a_u1, a_u2} {}
    bool operator==(qCPhysicRaycastFilter const& a_o) const
    {
        return m_auWords[0] == a_o.m_auWords[0] && m_auWords[1] == a_o.m_auWords[1] && m_auWords[2] == a_o.m_auWords[2];
    }
    bool operator!=(qCPhysicRaycastFilter const& a_o) const { return !(*this == a_o); }

    uint16_t m_auWords[3];
};

class qCPhysicFlagSet
{
public:
    qDECLARE_CLASS(qCPhysicFlagSet, qCNullClass, 207474449)
    static void StaticConstructor(qCMetaClass&) {}

    constexpr qCPhysicFlagSet() = default;
    constexpr explicit qCPhysicFlagSet(uint16_t a_uFlags) : m_uFlags(a_uFlags) {}

    void SetFlags(uint16_t a_uFlags) { m_uFlags = a_uFlags; }
    void SetFlag(unsigned int a_uIndex, bool a_bSet);   // indices above 15 change nothing
    void SetAllTrue() { m_uFlags = 0xFFFF; }
    void SetAllFalse() { m_uFlags = 0; }
    static qCPhysicFlagsMgr& GetMgr();
    // Unnamed: a 32-bit 0, the word, an 8-bit 0 (the zeros are ignored when read).
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    uint16_t m_uFlags = 0;
};

struct qCPhysicFilterPreset
{
    qCTString<char> m_sName;
    qCTString<char> m_sLabel;
    uint32_t m_uId = qCPhysicFilter::c_uNoPreset;
    uint16_t m_uFlags = 0;
    uint16_t m_uMask = 0;
};

class qCPhysicFlagsMgr
{
public:
    static constexpr unsigned int FlagsCount = 16;
    typedef qCColor (*tColorFunction)(uint16_t a_uFlags);

    qCPhysicFlagsMgr();
    virtual ~qCPhysicFlagsMgr() = default;
    qCPhysicFlagsMgr(qCPhysicFlagsMgr const&) = delete;
    qCPhysicFlagsMgr& operator=(qCPhysicFlagsMgr const&) = delete;

    // Indices above 15 are ignored: getters answer a flag's defaults (visible,
    // empty label, black), setters change nothing.
    bool GetFlagVisible(unsigned int a_uIndex) const { return a_uIndex < FlagsCount ? m_abVisible[a_uIndex] : true; }
    void SetFlagVisible(unsigned int a_uIndex, bool a_b);
    qCTString<char> const& GetFlagLabel(unsigned int a_uIndex) const;
    void SetFlagLabel(unsigned int a_uIndex, qCTStr<char> const& a_rsLabel);
    qCColor GetFlagColor(unsigned int a_uIndex) const { return a_uIndex < FlagsCount ? m_acColors[a_uIndex] : qColors::Black; }
    void SetFlagColor(unsigned int a_uIndex, qCColor const& a_c);

    // The colour function when set; else the flags' colours summed (the sum
    // clamped to 1 at each step) and divided by their count: black for none.
    qCColor ComputeColor(uint16_t a_uFlags) const;
    void AddFilterPreset(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsLabel, uint32_t a_uId, uint16_t a_uFlags,
                         uint16_t a_uMask);     // no duplicate test: lookups take the first
    qCPhysicFilterPreset const* FindPreset(uint32_t a_uId) const;
    virtual void Shutdown();                    // empties the presets and the labels

    bool m_abVisible[FlagsCount];
    qCTString<char> m_asLabels[FlagsCount];
    qCColor m_acColors[FlagsCount];
    tColorFunction m_pfColorFunction = nullptr;
    qCTVector<qCPhysicFilterPreset> m_vPresets;
};

extern qCPhysicFlagsMgr g_oDefaultPhysicFlagsMgr;
