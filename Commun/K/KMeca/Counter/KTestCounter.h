// Test helpers of the counter: writers of its level record and of its digit
// pool's, and an object publishing integer accessors for it to count. Tests,
// the ".KWN" harness and the sample content's writers.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKBaseClass.h"
#include "K/KCore/KTestClasses.h"

namespace kcounter
{
struct SCounterEntry
{
    IKSerializable* m_pObject = nullptr;
    uint32_t m_u32Argument = 0;
    uint32_t m_u32AccessorId = 0;
};

struct SCounterData
{
    IKSerializable* m_pLeaf = nullptr;
    IKSerializable* m_pDetector = nullptr;
    std::vector<IKSerializable*> m_Triggers;
    IKSerializable* m_pSounds = nullptr;
    IKSerializable* m_pNumber = nullptr;
    float m_fShowDistance = 10.0f;
    float m_fFadeDistance = 4.0f;
    float m_fInitDigitSize = 1.0f;
    IKSerializable* m_pAnchor = nullptr;
    std::vector<SCounterEntry> m_Entries;
    int64_t m_i64EntryCount = -1;  // below 0: the list's size
    uint8_t m_bDriven = 0;
    uint8_t m_b3DMode = 1;
};

// The fields after the zonable base's record (the hook's and the detector).
inline bool WriteCounterFields(IKFile* a_pFile, SCounterData const& a_D)
{
    using kmeca::PutValue;
    bool bOk = PutValue(a_pFile, uint32_t(a_D.m_Triggers.size()));
    for (IKSerializable* p : a_D.m_Triggers)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    bOk = bOk && KWriteReference(a_pFile, a_D.m_pSounds) && KWriteReference(a_pFile, a_D.m_pNumber) &&
          PutValue(a_pFile, a_D.m_fShowDistance) && PutValue(a_pFile, a_D.m_fFadeDistance) &&
          PutValue(a_pFile, a_D.m_fInitDigitSize) && KWriteReference(a_pFile, a_D.m_pAnchor);
    uint32_t const u32Count =
        a_D.m_i64EntryCount < 0 ? uint32_t(a_D.m_Entries.size()) : uint32_t(a_D.m_i64EntryCount);
    bOk = bOk && PutValue(a_pFile, u32Count);
    for (SCounterEntry const& e : a_D.m_Entries)
    {
        bOk = bOk && KWriteReference(a_pFile, e.m_pObject) && PutValue(a_pFile, e.m_u32Argument) &&
              PutValue(a_pFile, e.m_u32AccessorId) && PutValue(a_pFile, uint32_t(0));
    }
    return bOk && PutValue(a_pFile, a_D.m_bDriven) && PutValue(a_pFile, a_D.m_b3DMode);
}

inline bool WriteCounter(IKFile* a_pFile, SCounterData const& a_D)
{
    return kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf) && KWriteReference(a_pFile, a_D.m_pDetector) &&
           WriteCounterFields(a_pFile, a_D);
}

// The digit pool's level record: node count, flags, each node and its digit
// tag (digit = index mod 10), then the ten widths.
inline bool WriteNumber(IKFile* a_pFile, std::vector<IKSerializable*> const& a_Nodes,
                        std::vector<float> const& a_Widths, int a_iCount = -1)
{
    using kmeca::PutValue;
    uint8_t const u8Count = a_iCount < 0 ? uint8_t(a_Nodes.size()) : uint8_t(a_iCount);
    bool bOk = PutValue(a_pFile, u8Count) && PutValue(a_pFile, uint32_t(0));
    for (size_t i = 0; i < a_Nodes.size(); ++i)
    {
        bOk = bOk && KWriteReference(a_pFile, a_Nodes[i]) && PutValue(a_pFile, uint8_t(i % 10));
    }
    for (float f : a_Widths)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    return bOk;
}

// One box of a numeral's model: its centre and half extents, in glyph units.
struct SDigitBox
{
    float m_afCentre[3];
    float m_afHalf[3];
};

// A numeral drawn by code as flat boxes in the model's x-y plane, 1.4 high
// from y 0, 0.05 thick: the glyph's right on the model's -x, the side a
// counter's anchor turns to the screen's right. The "1" has its flag to the
// upper left and its foot; the others are made of up to seven bars. Neither
// the "1" nor the "2" is its own mirror, so a picture of them shows a flip.
inline std::vector<SDigitBox> DigitBoxes(unsigned a_uDigit)
{
    // (left, bottom, right, top) of each stroke, x to the screen's right.
    struct SStroke
    {
        float m_fL, m_fB, m_fR, m_fT;
    };
    // The bars, in drawing order: the "2" is the first five.
    static SStroke const s_aBars[7] = {
        {-0.4f, 1.25f, 0.4f, 1.4f},      // top
        {0.25f, 0.75f, 0.4f, 1.25f},     // upper right
        {-0.4f, 0.625f, 0.4f, 0.775f},   // middle
        {-0.4f, 0.15f, -0.25f, 0.625f},  // lower left
        {-0.4f, 0.0f, 0.4f, 0.15f},      // bottom
        {0.25f, 0.15f, 0.4f, 0.625f},    // lower right
        {-0.4f, 0.75f, -0.25f, 1.25f},   // upper left
    };
    // Bit i: bar i. The "1" is drawn apart.
    static uint8_t const s_au8Bars[10] = {0x7B, 0x00, 0x1F, 0x37, 0x66, 0x75, 0x7D, 0x23, 0x7F, 0x77};
    std::vector<SDigitBox> v;
    auto const Add = [&v](SStroke const& a_s) {
        v.push_back({{-0.5f * (a_s.m_fL + a_s.m_fR), 0.5f * (a_s.m_fB + a_s.m_fT), 0.0f},
                     {0.5f * (a_s.m_fR - a_s.m_fL), 0.5f * (a_s.m_fT - a_s.m_fB), 0.05f}});
    };
    if (a_uDigit == 1)
    {
        for (SStroke const& s : {SStroke{0.05f, 0.0f, 0.25f, 1.4f}, SStroke{-0.3f, 1.05f, 0.05f, 1.25f},
                                 SStroke{-0.3f, 0.0f, 0.6f, 0.15f}})
        {
            Add(s);
        }
        return v;
    }
    for (unsigned u = 0; u < 7; ++u)
    {
        if (a_uDigit < 10 && (s_au8Bars[a_uDigit] >> u & 1))
        {
            Add(s_aBars[u]);
        }
    }
    return v;
}

// An object that publishes accessor 7 (its value plus the argument) and 8 (a flag).
class CValueSource : public TKTestClass<12, 903, IKSerializable>
{
public:
    static constexpr uint32_t c_u32Value = 7;
    static constexpr uint32_t c_u32Flag = 8;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override
    {
        if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
        {
            if (pInfo->m_u32AccessorId == c_u32Value)
            {
                pInfo->Offer<&CValueSource::Value>();
                return 0;
            }
            if (pInfo->m_u32AccessorId == c_u32Flag)
            {
                pInfo->Offer<&CValueSource::Flag>();
                return 0;
            }
        }
        return 1;
    }
    uint32_t Value(unsigned a_uArgument) const { return m_u32Value + a_uArgument; }
    bool Flag() const { return m_bFlag; }
    uint32_t m_u32Value = 0;
    bool m_bFlag = false;
};
}  // namespace kcounter
