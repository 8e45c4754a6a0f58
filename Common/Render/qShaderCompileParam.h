// The variant key: one 64-bit word naming the combination of features a
// shader variant is compiled for (lights, shadows, skinning, fog, ...), laid
// out by a fixed table of bit fields, and turned into "-DSH_" compiler
// defines. Keys are plain values; define lists point at static texts.
#pragma once

#include "Common/Kernel/qStr.h"
#include "Common/Kernel/qString.h"

// One row of the bit-field table.
struct qSShaderParamDesc
{
    qCTStr<char> m_sName;
    unsigned int m_uFirstBit;
    unsigned int m_uWidth;
};

// The defines handed to a compiler, always null-terminated; the texts are not owned.
class qCShaderCompileParamOut
{
public:
    static constexpr unsigned int c_uCapacity = 64;

    void Add(char const* a_szDefine);       // refused once only the terminator's slot is left
    unsigned int GetCount() const { return m_uCount; }
    char const* const* GetDefines() const { return m_aszDefines; }

    unsigned int m_uCount = 0;
    char const* m_aszDefines[c_uCapacity] = {};
};

class qCShaderCompileParam
{
public:
    // Fields used by name elsewhere: {first bit, width}.
    static constexpr unsigned int c_uShadowQualityBit = 4, c_uShadowQualityWidth = 3;
    static constexpr unsigned int c_uSkinningBit = 7;
    static constexpr unsigned int c_uCustomizeOutColorBit = 14;
    static constexpr unsigned int c_uUseForParticlesBit = 19;
    static constexpr unsigned int c_uNoVertexTransformBit = 20;
    static constexpr unsigned int c_uLightCountBit = 21, c_uLightCountWidth = 3;
    static constexpr unsigned int c_uLightTypeBit = 24;   // slot 0; each further slot 4 bits on
    static constexpr unsigned int c_uInstanceWorldBit = 42;

    qCShaderCompileParam();                 // key 0 with the render settings' default shadow quality
    constexpr explicit qCShaderCompileParam(unsigned long long a_uKey) : m_uKey(a_uKey) {}   // that key as it is

    void SetFromProgramUid(unsigned long long a_uKey) { m_uKey = a_uKey; }
    unsigned long long GetProgramUid() const { return m_uKey; }

    // A field's value, and its replacement masked to the field's width.
    unsigned int GetField(unsigned int a_uFirstBit, unsigned int a_uWidth) const
    {
        return static_cast<unsigned int>((m_uKey >> a_uFirstBit) & ((1ull << a_uWidth) - 1));
    }
    void SetField(unsigned int a_uFirstBit, unsigned int a_uWidth, unsigned int a_uValue)
    {
        const unsigned long long uMask = ((1ull << a_uWidth) - 1) << a_uFirstBit;
        m_uKey = (m_uKey & ~uMask) | ((static_cast<unsigned long long>(a_uValue) << a_uFirstBit) & uMask);
    }

    // Set for every light of every lit draw: kept here so they inline.
    void SetShadow(unsigned int a_uSlot, bool a_bOn)               // slots 1-3; any other is slot 0
    {
        SetField(a_uSlot >= 1 && a_uSlot <= 3 ? a_uSlot : 0, 1, a_bOn ? 1 : 0);
    }
    void SetLightType(unsigned int a_uSlot, unsigned int a_uKind)   // kind & 7; slots 1-3, any other is slot 0
    {
        SetField(c_uLightTypeBit + 4 * (a_uSlot >= 1 && a_uSlot <= 3 ? a_uSlot : 0), 3, a_uKind & 7);
    }
    void SetLightSpecular(unsigned int a_uSlot, bool a_bOn)        // slots 0-3 only
    {
        if (a_uSlot > 3)
            return;                             // no such slot: another field would be written
        SetField(27 + 4 * a_uSlot, 1, a_bOn ? 1 : 0);
    }

    // Appends the defines without clearing the list. A ShadowQuality above 3
    // or a light kind above 5 has no define: that field adds nothing.
    void BuildCompileParams(qCShaderCompileParamOut& a_roOut) const;
    bool IsConfigurationValid(bool a_bUnused) const;
    bool _HasParametersNeedingLight() const;
    // The defines not containing "=0", with "-DSH_" written "/".
    void BuildParamsDebugString(qCTString<char>& a_rsOut) const;

    static unsigned int GetParamDescriptionsCount() { return 32; }
    static qSShaderParamDesc const* GetParamDescriptions();
    static qSShaderParamDesc const* FindParamDescription(qCTStr<char> const& a_rsName);  // exact, case kept

    static qCShaderCompileParam Default;

    unsigned long long m_uKey = 0;
};

extern qSShaderParamDesc const g_oShaderParamDescs[32];
