// The dynamic object: a decor hook that moves its node by itself every
// frame from the node's matrix at rest: a spin about an axis, a translation
// back and forth, in a loop or once along a direction, or else a turn around
// a pivot, each at a constant rate or along a keyed curve, then a uniform
// scale. It touches nothing but its own node.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKHook.h"

struct CMatrix34;

class CKHkDynamicObject : public IKHook
{
public:
    static constexpr unsigned c_uClassType = 2;
    static constexpr unsigned c_uClassID = 231;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 14786

    enum EFlag : uint32_t
    {
        eTranslate = 1u << 0,
        eBackAndForth = 1u << 1,
        eRestart = 1u << 2,
        eSpin = 1u << 3,
        ePivot = 1u << 4,
        eSpinAxisShift = 5,
        eDistanceCurve = 1u << 8,
        eAngleCurve = 1u << 9,
        ePivotCurve = 1u << 10,
        ePivotAxisShift = 11,
        ePivotAxisUsed = 1u << 12,
    };

    // One key of a curve.
    struct SKey
    {
        float m_fTime = 0.0f;
        float m_fValue = 0.0f;
    };
    // A keyed curve: owned keys, linear between neighbours.
    struct SCurve
    {
        SKey* m_pKeys = nullptr;
        uint32_t m_u32Count = 0;
        // 0 with fewer than two keys or outside every pair of neighbours.
        float Evaluate(float a_fTime) const;
        void Free();
    };

    CKHkDynamicObject() = default;
    ~CKHkDynamicObject() override { Destroy(); }
    CKHkDynamicObject(CKHkDynamicObject const&) = delete;
    CKHkDynamicObject& operator=(CKHkDynamicObject const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHook::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the three curves and the matrix freed
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // Type 0, after the hook's record: flags, motions, curves, scale and the
    // matrix at rest. 0, nothing kept, when the file ends first, a curve's
    // count cannot be in the file, or a value, key or the matrix is not finite.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // both axes from their selectors
    void Start() override;
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override {}
    void SectorNowInvalid() override;  // the node back at rest

    // Selector 0 x, 1 and 7 y, 2 z, 3 to 6 the diagonals, turned by the matrix at rest.
    CVector3 AxisOfSelector(uint32_t a_u32Selector) const;

    CMatrix34* m_pInitialMatrix = nullptr;  // owned
    uint32_t m_u32Flags2 = 0;  // the record's flag word (the life's is m_u32Flags)
    float m_fScale = 1.0f;
    CVector3 m_vDirection;
    SCurve m_DistanceCurve;
    float m_fSpeed = 0.0f;
    float m_fLength = 0.0f;
    float m_fDistance = 0.0f;
    int8_t m_i8Sense = 1;
    float m_fCurveTime = 0.0f;
    float m_fCurveDuration = 0.0f;
    CVector3 m_vRotationAxis;
    SCurve m_AngleCurve;
    float m_fSpinSpeed = 0.0f;  // degrees per second
    float m_fSpinAngle = 0.0f;
    float m_fSpinDuration = 0.0f;
    float m_fSpinTime = 0.0f;
    CVector3 m_vPivot;
    CVector3 m_vPivotAxis;
    SCurve m_PivotCurve;
    float m_fPivotDuration = 0.0f;
    float m_fPivotSpeed = 0.0f;  // degrees per second
    float m_fPivotAngle = 0.0f;
    float m_fPivotTime = 0.0f;

private:
    void ComputeAxes(bool a_bPivot);
    void Reset();
};
