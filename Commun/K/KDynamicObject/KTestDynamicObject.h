// Test helpers of the dynamic object: the writer of its level record.
// Tests, the ".KWN" harness and the sample content.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KDynamicObject/CKHkDynamicObject.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KTestHookRecord.h"

namespace kdynamic
{
struct SDynamicData
{
    IKSerializable* m_pLeaf = nullptr;
    uint32_t m_u32Flags = 0;
    CVector3 m_vDirection{1.0f, 0.0f, 0.0f};
    std::vector<CKHkDynamicObject::SKey> m_Distances;  // with flag bit 8, else the speed
    float m_fSpeed = 1.0f;
    float m_fLength = 2.0f;
    float m_fCurveDuration = 1.0f;
    std::vector<CKHkDynamicObject::SKey> m_Angles;  // with bit 9, else the spin speed
    float m_fSpinSpeed = 90.0f;
    float m_fSpinDuration = 4.0f;
    CVector3 m_vPivot{0.0f, 0.0f, 0.0f};
    CVector3 m_vPivotAxis{0.0f, 1.0f, 0.0f};
    std::vector<CKHkDynamicObject::SKey> m_Pivots;  // with bit 10, else the pivot speed
    float m_fPivotSpeed = 45.0f;
    float m_fPivotDuration = 8.0f;
    float m_fScale = 1.0f;
    CMatrix34 m_Matrix;  // at rest; identity when left so
    int64_t m_ai64Counts[3] = {-1, -1, -1};  // counts written in place of the lists' sizes, when not -1

    SDynamicData() { m_Matrix.right.x = m_Matrix.up.y = m_Matrix.at.z = 1.0f; }
};

template <class T>
bool PutDynamic(IKFile* a_pFile, T const& a_Value)
{
    return a_pFile->Write(&a_Value, sizeof(T)) == sizeof(T);
}

inline bool WriteDynamicCurve(IKFile* a_pFile, std::vector<CKHkDynamicObject::SKey> const& a_Keys, int64_t a_i64Count)
{
    bool bOk = PutDynamic(a_pFile, uint32_t(a_i64Count < 0 ? a_Keys.size() : uint64_t(a_i64Count)));
    for (CKHkDynamicObject::SKey const& k : a_Keys)
    {
        bOk = bOk && PutDynamic(a_pFile, k.m_fTime) && PutDynamic(a_pFile, k.m_fValue);
    }
    return bOk;
}

// The object's own fields, after the hook basics.
inline bool WriteDynamicObjectFields(IKFile* a_pFile, SDynamicData const& d)
{
    uint32_t const f = d.m_u32Flags;
    auto const Curve = [&](uint32_t a_u32Bit, std::vector<CKHkDynamicObject::SKey> const& a_Keys, int a_i, float a_f) {
        return (f & a_u32Bit) ? WriteDynamicCurve(a_pFile, a_Keys, d.m_ai64Counts[a_i]) : PutDynamic(a_pFile, a_f);
    };
    return PutDynamic(a_pFile, f) && PutDynamic(a_pFile, d.m_vDirection) &&
           Curve(CKHkDynamicObject::eDistanceCurve, d.m_Distances, 0, d.m_fSpeed) && PutDynamic(a_pFile, d.m_fLength) &&
           PutDynamic(a_pFile, d.m_fCurveDuration) && Curve(CKHkDynamicObject::eAngleCurve, d.m_Angles, 1, d.m_fSpinSpeed) &&
           PutDynamic(a_pFile, d.m_fSpinDuration) && PutDynamic(a_pFile, d.m_vPivot) &&
           PutDynamic(a_pFile, d.m_vPivotAxis) && Curve(CKHkDynamicObject::ePivotCurve, d.m_Pivots, 2, d.m_fPivotSpeed) &&
           PutDynamic(a_pFile, d.m_fPivotDuration) && PutDynamic(a_pFile, d.m_fScale) &&
           a_pFile->Write(&d.m_Matrix, 64) == 64;
}

inline bool WriteDynamicObject(IKFile* a_pFile, SDynamicData const& d)
{
    return ktesthook::WriteHookBasics(a_pFile, d.m_pLeaf) && WriteDynamicObjectFields(a_pFile, d);
}
}  // namespace kdynamic
