// A piecewise-linear curve y(x) kept in data files: points in increasing x in
// a growable array whose capacity grows in steps of 20 points. A curve owns
// its points; copies copy them.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"

class IKFile;

class CCurve2D
{
public:
    static constexpr uint32_t c_u32Step = 20;

    CCurve2D() = default;
    CCurve2D(CCurve2D const& a_Other);
    CCurve2D& operator=(CCurve2D const& a_Other);
    ~CCurve2D();

    float GetLinearInterpolatedValue(float a_fX) const;
    bool operator==(CCurve2D const& a_Other) const;
    bool operator!=(CCurve2D const& a_Other) const { return !(*this == a_Other); }

    int Save(IKFile* a_pFile) const;  // u32 version 1, u32 count, count x {f32 x, f32 y}
    // Version 0 reads nothing more and keeps the points. 0, curve unchanged,
    // when the file ends first or holds fewer points than its count says.
    int Load(IKFile* a_pFile);

    CVector2* m_pPoints = nullptr;
    uint32_t m_ui32Capacity = 0;
    uint32_t m_ui32Count = 0;
};
