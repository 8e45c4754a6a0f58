// The mechanism components: activation effect, push data, lock marker.
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace
{
constexpr float c_fDegreesPerRadian = 57.29578f;
constexpr float c_fTwoPi = 6.2831855f;
// Both matrix bits are cleared once the marker's axes have been scaled.
constexpr uint32_t c_u32MatrixOrthogonal = 0x1;
constexpr uint32_t c_u32MatrixIdentity = 0x20000;
constexpr uint32_t c_u32HiddenFlag = 0x4;
}  // namespace

// Walks the segments in order and interpolates in the first one that holds the time. With points
// (0, 0) and (0.5, 1), a duration of 2 and a time of 0.5, the segment runs from 0 to 1 and the
// scale is 0 + 1 * 0.5 / 1 = 0.5.
float KMecaPopScale(SMecaPopPoint const* a_pPoints, uint32_t a_u32Count, float a_fDuration, float a_fTime)
{
    if (a_fTime > a_fDuration || a_u32Count == 0 || !a_pPoints)
    {
        return 0.0f;
    }
    if (a_u32Count == 1)
    {
        return a_pPoints[0].m_fScale;
    }
    for (uint32_t i = 0; i + 1 < a_u32Count; ++i)
    {
        float const fA = a_pPoints[i].m_fTime * a_fDuration;
        float const fB = a_pPoints[i + 1].m_fTime * a_fDuration;
        // The end is excluded, so two points at the same time form an empty segment and the
        // division below cannot be by zero. It also means that a last point at fraction 1 gives 0
        // when the time equals the duration.
        if (fA <= a_fTime && a_fTime < fB)
        {
            float const sA = a_pPoints[i].m_fScale;
            return sA + (a_pPoints[i + 1].m_fScale - sA) * (a_fTime - fA) / (fB - fA);
        }
    }
    return 0.0f;
}

int IKMecaCpnt::PostLoad(ESerializationType)
{
    // The call is virtual, so a component that overrides Initialize, such as the lock marker,
    // resets its running state here after its record was read.
    Initialize();
    return 1;
}

// ---- Activation effect ---------------------------------------------------------

int CKMecaCpnt::Save(IKFile* a_pFile, ESerializationType)
{
    return KWriteReference(a_pFile, m_pActivationFx) ? 1 : 0;
}

int CKMecaCpnt::Load(IKFile* a_pFile, ESerializationType)
{
    return KReadTypedReference(a_pFile, m_pActivationFx, CParticlesNodeFx::c_uIdent) ? 1 : 0;
}

void KMecaBurst(CParticlesNodeFx* a_pFx, CVector3 const& a_vPosition)
{
    // The effect is an optional reference, so null is an ordinary case here.
    if (!a_pFx)
    {
        return;
    }
    a_pFx->AddPointToList(&a_vPosition, nullptr);
    a_pFx->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
    a_pFx->ActivateEmitter(true);
}

void CKMecaCpnt::PlayMecaActivationFX(CVector3 a_vPosition, bool a_bImpulse)
{
    // Both ways add the point and start the emitter. They differ only in the impulse flag, which
    // the burst sets.
    if (a_bImpulse)
    {
        KMecaBurst(m_pActivationFx, a_vPosition);
        return;
    }
    if (m_pActivationFx)
    {
        m_pActivationFx->AddPointToList(&a_vPosition, nullptr);
        m_pActivationFx->ActivateEmitter(true);
    }
}

// ---- Push data -----------------------------------------------------------------------

void CKPushCpnt::Destroy()
{
    // The pointers are nulled so that the destructor can run this again after an explicit call.
    // The count is left alone: HasHero also tests the values pointer, so it answers false from
    // here on. The animation records belong to others and are not deleted.
    delete[] m_puiValues;
    m_puiValues = nullptr;
    delete[] m_ppHeroAnims;
    m_ppHeroAnims = nullptr;
}

int CKPushCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    uint8_t u8Count = 0;
    if (!KFileReadExact(a_pFile, &u8Count, 1))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        // A later record fills the level record's arrays; one of another
        // length has no place to go and is read past.
        if (u8Count == m_ucCount && m_puiValues)
        {
            // A later record carries no references, so only the values change and the animations
            // of the level record stay.
            return KFileReadExact(a_pFile, m_puiValues, 4u * u8Count) ? 1 : 0;
        }
        // The count is one byte, so 255 entries (1020 bytes) hold the longest record that can be
        // skipped.
        uint32_t au32Skipped[255];
        return KFileReadExact(a_pFile, au32Skipped, 4u * u8Count) ? 1 : 0;
    }
    // The old arrays go before anything new is read, so a level record that fails leaves the
    // component empty, not half replaced.
    Destroy();
    m_ucCount = 0;
    // The values and at least four bytes a reference: checked before the arrays are made.
    if (!KFileHasBytesLeft(a_pFile, 8ull * u8Count))
    {
        return 0;
    }
    // A count of 0 still gets one zeroed element, so both pointers are non-null after a successful
    // load and a later record with count 0 finds its match.
    m_puiValues = new (std::nothrow) uint32_t[u8Count ? u8Count : 1]();
    m_ppHeroAnims = new (std::nothrow) IKSerializable*[u8Count ? u8Count : 1]();
    if (!m_puiValues || !m_ppHeroAnims || !KFileReadExact(a_pFile, m_puiValues, 4u * u8Count) ||
        (u8Count && !KReadReferences(a_pFile, m_ppHeroAnims, u8Count)))
    {
        Destroy();
        return 0;
    }
    // The count is set last, once values and references are in, so HasHero accepts no index before
    // both arrays are complete.
    m_ucCount = u8Count;
    return 1;
}

float CKPushCpnt::GetHoldOff(uint32_t a_u32Hero) const
{
    if (!HasHero(a_u32Hero))
    {
        return 0.0f;
    }
    float f = 0.0f;
    // The bits are copied, not converted: a stored 0x3F800000 gives 1.0, not 1065353216.
    std::memcpy(&f, &m_puiValues[a_u32Hero], sizeof f);
    return f;
}

CAnimation* CKPushCpnt::GetAnimation(uint32_t a_u32Hero, uint32_t a_u32Entry) const
{
    IKSerializable* pRecord = HasHero(a_u32Hero) && m_ppHeroAnims ? m_ppHeroAnims[a_u32Hero] : nullptr;
    // The references are loaded without a check of their kind, so it has to be checked here,
    // before the cast.
    if (!pRecord || !pRecord->IsKindOfClass(CAnimationDictionary::c_uIdent))
    {
        return nullptr;
    }
    CAnimationDictionary const* pDictionary = static_cast<CAnimationDictionary const*>(pRecord);
    return a_u32Entry < pDictionary->m_u32Count && pDictionary->m_ppAnimations ? pDictionary->m_ppAnimations[a_u32Entry]
                                                                                 : nullptr;
}

// ---- Lock marker -------------------------------------------------------------------

int CKTargetCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // This range test relies on the enumerators between these two being consecutive.
    if (a_eType >= eSerializationActivePlayer && a_eType <= eSerializationOptions)
    {
        return 1;
    }
    if (a_eType == eSerializationLevel && !KReadTypedReference(a_pFile, m_pMarkerNode, CSGMovable::c_uIdent))
    {
        return 0;
    }
    // The three values in one read: a level holds one such record per marker.
    float afValues[3];
    // The values go into a local array and reach the members only after the check, so the three
    // change together or not at all.
    if (!KFileReadExact(a_pFile, afValues, sizeof afValues))
    {
        return 0;
    }
    for (float f : afValues)
    {
        // A NaN or an infinity would pass through the angle and the scale into the marker's
        // matrix.
        if (!std::isfinite(f))
        {
            return 0;
        }
    }
    m_fSpinSpeed = afValues[0];
    m_fPulsePeriod = afValues[1];
    m_fPulseAmplitude = afValues[2];
    return 1;
}

void CKTargetCpnt::Initialize()
{
    // Only the running state is reset. The node, spin and pulse values come from the record and
    // must survive, because this runs after loading.
    m_pTarget = nullptr;
    m_fElapsed = 0.0f;
    m_bShowRequested = 0;
}

void CKTargetCpnt::RequestShow(IKHkMeca* a_pLocked)
{
    // Asking again for the same mechanism keeps the elapsed time, so the motion goes on smoothly
    // from frame to frame.
    if (m_pTarget != a_pLocked)
    {
        m_pTarget = a_pLocked;
        m_fElapsed = 0.0f;
    }
    m_bShowRequested = 1;
}

// Consumes the request made since the last call, so RequestShow has to come before it in each
// frame in which the marker is to stay visible.
void CKTargetCpnt::Update(IKTime* a_pTime)
{
    // Only a leaf is shown or hidden here. Another kind of movable is still placed, spun and
    // scaled.
    CSGLeaf* const pLeaf = m_pMarkerNode && m_pMarkerNode->IsKindOfClass(CSGLeaf::c_uIdent)
                               ? static_cast<CSGLeaf*>(m_pMarkerNode)
                               : nullptr;
    if (!m_bShowRequested || !m_pTarget)
    {
        // Forgetting the target makes the next request look new, even for the same mechanism, so
        // its motion starts from zero.
        m_pTarget = nullptr;
        if (pLeaf)
        {
            pLeaf->m_ui32Flags |= c_u32HiddenFlag;
        }
    }
    else
    {
        CMatrix34 m;
        // When the mechanism gives no matrix, the time, the visibility and the placement all stay
        // as they were.
        if (m_pTarget->ExtFillLockMatrix(&m))
        {
            if (pLeaf)
            {
                pLeaf->m_ui32Flags &= ~c_u32HiddenFlag;
            }
            m_fElapsed += a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
            if (m_pMarkerNode && m_pMarkerNode->m_pFrame)
            {
                // The unscaled matrix is set again each frame, otherwise the turn and the scale
                // would build up on those of the frame before. At 1 radian per second and 0.25 s
                // elapsed, the angle below is about 14.3 degrees.
                m_pMarkerNode->SetLocalMatrix(&m);
                // An absolute angle: the matrix was just put back.
                m_pMarkerNode->LocalRotate(CVector3(m.at), m_fSpinSpeed * m_fElapsed * c_fDegreesPerRadian);
                // A period of 0 has no pulse.
                float const x = m_fPulsePeriod != 0.0f
                                    ? 1.0f + m_fPulseAmplitude * std::cos(m_fElapsed * c_fTwoPi / m_fPulsePeriod)
                                    : 1.0f;
                // The axes are edited in place. With period 1 and amplitude 0.5, x is 1.5 at a
                // whole period and 0.5 at half of one. The position is left out, so the pulse does
                // not move the marker.
                LwMatrix& local = m_pMarkerNode->LocalMatrix();
                for (LwV3d* pAxis : {&local.right, &local.up, &local.at})
                {
                    pAxis->x *= x;
                    pAxis->y *= x;
                    pAxis->z *= x;
                }
                // Scaled axes are no longer of unit length, so the matrix must not go on claiming
                // to be orthogonal or the identity.
                local.flags &= ~(c_u32MatrixOrthogonal | c_u32MatrixIdentity);
                FrameUpdateObjects(m_pMarkerNode->m_pFrame);
            }
        }
    }
    // Cleared on each path, so one request lasts for one update.
    m_bShowRequested = 0;
}
