// qCMatrix2: the 2D affine transform of the user interface and 2D drawing.
// p maps to (p.x a00 + p.y a10 + tx, p.x a01 + p.y a11 + ty); Mul(a, b) applies
// b first.
#pragma once

#include "Common/Math/qVec2.h"

class qCMatrix2
{
public:
    float m_fA00 = 1.0f, m_fA01 = 0.0f;    // X axis
    float m_fA10 = 0.0f, m_fA11 = 1.0f;    // Y axis
    float m_fTx = 0.0f, m_fTy = 0.0f;

    static const qCMatrix2 Identity;

    constexpr qCMatrix2() = default;
    constexpr qCMatrix2(float a_fA00, float a_fA01, float a_fA10, float a_fA11, float a_fTx, float a_fTy)
        : m_fA00(a_fA00), m_fA01(a_fA01), m_fA10(a_fA10), m_fA11(a_fA11), m_fTx(a_fTx), m_fTy(a_fTy)
    {
    }

    constexpr bool operator==(qCMatrix2 const&) const = default;

    qCVec2 TransformPoint(qCVec2 const& a_p) const
    {
        return {a_p.m_fX * m_fA00 + a_p.m_fY * m_fA10 + m_fTx, a_p.m_fX * m_fA01 + a_p.m_fY * m_fA11 + m_fTy};
    }

    void Mul(qCMatrix2 const& a_a, qCMatrix2 const& a_b);     // this = b a; may alias
    void SelfMul(qCMatrix2 const& a_o) { Mul(*this, a_o); }   // o applied first
    qCMatrix2& operator*=(qCMatrix2 const& a_o)
    {
        SelfMul(a_o);
        return *this;
    }
    // The adjugate: the exact inverse when the determinant is 1 (rotations and
    // translations); other matrices are not divided by their determinant.
    void Inverse(qCMatrix2 const& a_m);
    float GetDeterminent() const { return m_fA00 * m_fA11 - m_fA01 * m_fA10; }
};

inline constexpr qCMatrix2 qCMatrix2::Identity{};
