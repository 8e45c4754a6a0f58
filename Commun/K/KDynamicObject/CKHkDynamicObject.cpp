// The dynamic object: its record, its keyed curves and its frame, which
// starts from the node's matrix at rest, spins, translates or turns around
// the pivot, and scales the three axes last.
#include "Commun/K/KDynamicObject/CKHkDynamicObject.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <new>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

namespace kdynamic
{
namespace
{
// Half of the square root of 2, and below it a third of the square root of 3, give the diagonals
// of AxisOfSelector a length of 1.
constexpr float c_fHalfRoot2 = 0.70710678f;
constexpr float c_fThirdRoot3 = 0.57735027f;

// Pass an empty curve: m_pKeys is overwritten without being freed. On failure the curve may hold a
// partly read array, which Load releases through Destroy.
bool ReadCurve(IKFile* a_pFile, CKHkDynamicObject::SCurve& a_rCurve)
{
    uint32_t u32Count = 0;
    // The keys must be in the file before the array is sized from the count.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * 8u))
    {
        return false;
    }
    // An empty curve is valid and needs no array; Evaluate then gives 0.
    if (u32Count == 0)
    {
        return true;
    }
    a_rCurve.m_pKeys = new (std::nothrow) CKHkDynamicObject::SKey[u32Count];
    if (!a_rCurve.m_pKeys)
    {
        return false;
    }
    // Set after the allocation has succeeded, so the count never promises keys that do not exist.
    a_rCurve.m_u32Count = u32Count;
    return KFileReadExact(a_pFile, a_rCurve.m_pKeys, u32Count * 8u);
}

bool IsFinite(CKHkDynamicObject::SCurve const& a_Curve)
{
    for (uint32_t i = 0; i < a_Curve.m_u32Count; ++i)
    {
        if (!std::isfinite(a_Curve.m_pKeys[i].m_fTime) || !std::isfinite(a_Curve.m_pKeys[i].m_fValue))
        {
            return false;
        }
    }
    return true;
}

bool IsFinite(LwV3d const& a_v)
{
    return std::isfinite(a_v.x) && std::isfinite(a_v.y) && std::isfinite(a_v.z);
}
}  // namespace
}  // namespace kdynamic

// Scans for the first pair of neighbours that encloses the time, so keys must be in rising time
// order. Keys (0, 0) and (2, 10) at time 0.5 give 0 + 10 * 0.5 / 2 = 2.5.
float CKHkDynamicObject::SCurve::Evaluate(float a_fTime) const
{
    if (m_u32Count < 2 || !m_pKeys)
    {
        return 0.0f;
    }
    for (uint32_t i = 0; i + 1 < m_u32Count; ++i)
    {
        SKey const& a = m_pKeys[i];
        SKey const& b = m_pKeys[i + 1];
        if (a.m_fTime <= a_fTime && a_fTime <= b.m_fTime)
        {
            float const fSpan = b.m_fTime - a.m_fTime;
            // Two keys at the same time have no span; taking the first value avoids a division by
            // zero.
            return fSpan > 0.0f ? a.m_fValue + (b.m_fValue - a.m_fValue) * (a_fTime - a.m_fTime) / fSpan : a.m_fValue;
        }
    }
    return 0.0f;
}

// Clearing the pointer and the count lets Free run again harmlessly, as Destroy is called from
// Load as well as from the destructor.
void CKHkDynamicObject::SCurve::Free()
{
    delete[] m_pKeys;
    m_pKeys = nullptr;
    m_u32Count = 0;
}

void CKHkDynamicObject::Destroy()
{
    m_DistanceCurve.Free();
    m_AngleCurve.Free();
    m_PivotCurve.Free();
    delete m_pInitialMatrix;
    m_pInitialMatrix = nullptr;
    IKHook::Destroy();
}

int CKHkDynamicObject::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Frees what an earlier load left, since the reads below overwrite the owning pointers.
    Destroy();
    if (!IKHook::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // Other types add nothing to the hook's record. The matrix stays null, which makes Update
    // return early.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    m_pInitialMatrix = new (std::nothrow) CMatrix34();
    uint32_t& f = m_u32Flags2;
    // The chain follows the file's field order, so its terms cannot be swapped. The flag word
    // comes first because it decides whether a keyed curve or a single 4-byte rate follows in
    // three places.
    bool const bOk =
        m_pInitialMatrix && KFileReadExact(a_pFile, &f, 4) && KFileReadExact(a_pFile, &m_vDirection, 12) &&
        ((f & eDistanceCurve) ? kdynamic::ReadCurve(a_pFile, m_DistanceCurve) : KFileReadExact(a_pFile, &m_fSpeed, 4)) &&
        KFileReadExact(a_pFile, &m_fLength, 4) && KFileReadExact(a_pFile, &m_fCurveDuration, 4) &&
        ((f & eAngleCurve) ? kdynamic::ReadCurve(a_pFile, m_AngleCurve) : KFileReadExact(a_pFile, &m_fSpinSpeed, 4)) &&
        KFileReadExact(a_pFile, &m_fSpinDuration, 4) && KFileReadExact(a_pFile, &m_vPivot, 12) &&
        KFileReadExact(a_pFile, &m_vPivotAxis, 12) &&
        ((f & ePivotCurve) ? kdynamic::ReadCurve(a_pFile, m_PivotCurve) : KFileReadExact(a_pFile, &m_fPivotSpeed, 4)) &&
        KFileReadExact(a_pFile, &m_fPivotDuration, 4) && KFileReadExact(a_pFile, &m_fScale, 4) &&
        m_pInitialMatrix->LoadMatrix(a_pFile) == 1;
    // A value that is not a number would stay in the angles it feeds for good
    // (they accumulate) and put the node nowhere every frame after.
    float const afValues[] = {m_vDirection.x, m_vDirection.y, m_vDirection.z, m_fSpeed,      m_fLength,
                              m_fCurveDuration, m_fSpinSpeed, m_fSpinDuration, m_vPivot.x,   m_vPivot.y,
                              m_vPivot.z,     m_vPivotAxis.x, m_vPivotAxis.y,  m_vPivotAxis.z, m_fPivotSpeed,
                              m_fPivotDuration, m_fScale};
    if (!bOk || !std::all_of(std::begin(afValues), std::end(afValues), [](float a_f) { return std::isfinite(a_f); }) ||
        !kdynamic::IsFinite(m_DistanceCurve) || !kdynamic::IsFinite(m_AngleCurve) || !kdynamic::IsFinite(m_PivotCurve) ||
        !kdynamic::IsFinite(m_pInitialMatrix->right) || !kdynamic::IsFinite(m_pInitialMatrix->up) ||
        !kdynamic::IsFinite(m_pInitialMatrix->at) || !kdynamic::IsFinite(m_pInitialMatrix->pos))
    {
        Destroy();
        return 0;
    }
    return 1;
}

int CKHkDynamicObject::PostLoad(ESerializationType a_eType)
{
    if (!IKHook::PostLoad(a_eType))
    {
        return 0;
    }
    // The pivot axis is derived here and not again in Start. Without ePivotAxisUsed it keeps the
    // vector read from the file.
    ComputeAxes(true);
    return 1;
}

CVector3 CKHkDynamicObject::AxisOfSelector(uint32_t a_u32Selector) const
{
    float const h = kdynamic::c_fHalfRoot2;
    float const t = kdynamic::c_fThirdRoot3;
    CVector3 const aAxes[8] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {h, h, 0}, {0, h, h}, {h, 0, h}, {t, t, t}, {0, 1, 0}};
    // The mask keeps the index inside the eight entries: selector 9 reads entry 1.
    CVector3 const& v = aAxes[a_u32Selector & 7];
    if (!m_pInitialMatrix)
    {
        return v;
    }
    CVector3 vOut;
    m_pInitialMatrix->TransformVectors(&vOut, &v, 1);
    return vOut;
}

void CKHkDynamicObject::ComputeAxes(bool a_bPivot)
{
    // The spin selector is the three bits from bit 5 up. Flags 0x68 shifted by 5 give 3, the x and
    // y diagonal.
    m_vRotationAxis = AxisOfSelector((m_u32Flags2 >> eSpinAxisShift) & 7);
    if (a_bPivot && (m_u32Flags2 & ePivotAxisUsed))
    {
        m_vPivotAxis = AxisOfSelector((m_u32Flags2 >> ePivotAxisShift) & 7);
    }
}

// Clears the running state and leaves the loaded settings alone. A sense of 1 means moving away
// from rest.
void CKHkDynamicObject::Reset()
{
    m_fDistance = 0.0f;
    m_i8Sense = 1;
    m_fCurveTime = m_fSpinTime = m_fPivotTime = 0.0f;
    m_fSpinAngle = m_fPivotAngle = 0.0f;
}

void CKHkDynamicObject::Start()
{
    IKHook::Start();
    Reset();
    ComputeAxes(false);
}

void CKHkDynamicObject::SectorNowInvalid()
{
    if (CSGLeaf* pNode = GetSceneLeaf(); pNode && m_pInitialMatrix)
    {
        pNode->SetLocalMatrix(m_pInitialMatrix);
    }
}

// The pose is rebuilt from the matrix at rest on each call, so rounding does not build up in the
// matrix; progress lives in the timers, angles and distance. Translation takes precedence over the
// pivot when both flags are set.
void CKHkDynamicObject::Update(IKTime* a_pTime)
{
    CSGLeaf* pNode = GetSceneLeaf();
    if (!pNode || !m_pInitialMatrix)
    {
        return;
    }
    float const dt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    uint32_t const f = m_u32Flags2;
    CMatrix34 m = *m_pInitialMatrix;
    if (f & eSpin)
    {
        m_fSpinTime += dt;
        // The timer restarts at 0 and drops the excess: with a duration of 2, 2.15 becomes 0. This
        // affects the curve, not the angle summed at a constant rate.
        if (m_fSpinTime > m_fSpinDuration)
        {
            m_fSpinTime = 0.0f;
        }
        // A curve gives the angle itself, while a constant rate adds to the stored angle: 90
        // degrees per second over 0.02 s adds 1.8.
        float const fAngle = (f & eAngleCurve) ? m_AngleCurve.Evaluate(m_fSpinTime) : (m_fSpinAngle += m_fSpinSpeed * dt);
        m.Rotate(m_vRotationAxis, fAngle);
    }
    CVector3 const vRest(m_pInitialMatrix->pos);
    if (f & eTranslate)
    {
        float fDistance = 0.0f;
        if (f & eDistanceCurve)
        {
            m_fCurveTime += dt * float(m_i8Sense);
            // Both bounds are exclusive, so reaching either end goes to the branches below, where
            // eRestart is tested before eBackAndForth.
            if (m_fCurveTime > 0.0f && m_fCurveTime < m_fCurveDuration)
            {
                fDistance = m_DistanceCurve.Evaluate(m_fCurveTime);
            }
            else if (f & eRestart)
            {
                m_fCurveTime = 0.0f;
                fDistance = m_DistanceCurve.Evaluate(0.0f);
            }
            else if (f & eBackAndForth)
            {
                // Pinning the time to the end before reversing brings the next step back inside:
                // 2.1 of 2 becomes 2, then 1.9 after a step of 0.1.
                m_fCurveTime = m_i8Sense > 0 ? m_fCurveDuration : 0.0f;
                m_i8Sense = int8_t(-m_i8Sense);
                fDistance = m_DistanceCurve.Evaluate(m_fCurveTime);
            }
            else
            {
                // A single run holds the value at the duration. The keys must reach that time, or
                // Evaluate gives 0 and the node returns to rest.
                fDistance = m_DistanceCurve.Evaluate(m_fCurveDuration);
            }
        }
        else
        {
            // With distance 9.5, speed 2, length 10 and a step of 0.5 s, this gives 10.5, past the
            // end. Back and forth then stores 10 and reverses, and the next such step gives 9.
            float const a = m_fDistance + dt * float(m_i8Sense) * m_fSpeed;
            if (a > 0.0f && a < m_fLength)
            {
                m_fDistance = fDistance = a;
            }
            else
            {
                float const fEnd = m_i8Sense > 0 ? m_fLength : 0.0f;
                fDistance = fEnd;
                if (f & eRestart)
                {
                    m_fDistance = fDistance = 0.0f;
                }
                else if (f & eBackAndForth)
                {
                    m_fDistance = fEnd;
                    m_i8Sense = int8_t(-m_i8Sense);
                }
            }
        }
        // The direction is not normalised here, so its length scales the travel: distance 3 along
        // (0, 2, 0) moves the node by 6.
        CVector3 const v = KVec::AddScaled(vRest, m_vDirection, fDistance);
        m.pos = LwV3d{v.x, v.y, v.z};
    }
    else if (f & ePivot)
    {
        m_fPivotTime += dt;
        if (m_fPivotTime > m_fPivotDuration)
        {
            m_fPivotTime = 0.0f;
        }
        float const fAngle =
            (f & ePivotCurve) ? m_PivotCurve.Evaluate(m_fPivotTime) : (m_fPivotAngle += m_fPivotSpeed * dt);
        // Acts on the matrix the spin may already have turned, so the two motions combine.
        m.RotateAround(m_vPivot, m_vPivotAxis, fAngle);
    }
    // The position row is left out, so the scale resizes the node without shifting it.
    for (LwV3d* pRow : {&m.right, &m.up, &m.at})
    {
        pRow->x *= m_fScale;
        pRow->y *= m_fScale;
        pRow->z *= m_fScale;
    }
    pNode->SetLocalMatrix(&m);
}
