// Zone detectors: the box, sphere and gate tests, the flag-bit transitions,
// and what event and music detectors do with them.
#include "K/KServices/KServiceDetect/CKDetectors.h"

#include "K/KBasic/KProximity.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvMusic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "SceneLib/src/LwFrame.h"

K_REGISTER_CLASS(CKDetectorBase, CKDetectorBase::c_uClassType, CKDetectorBase::c_uClassID, 1);
K_REGISTER_CLASS(CKSectorDetector, CKSectorDetector::c_uClassType, CKSectorDetector::c_uClassID, 1);
K_REGISTER_CLASS(CMultiGeometry, CMultiGeometry::c_uClassType, CMultiGeometry::c_uClassID, 1);
K_REGISTER_CLASS(CKDetectorEvent, CKDetectorEvent::c_uClassType, CKDetectorEvent::c_uClassID, 1);
K_REGISTER_CLASS(CKDetectedMovable, CKDetectedMovable::c_uClassType, CKDetectedMovable::c_uClassID, 1);
K_REGISTER_CLASS(CKDetectorMusic, CKDetectorMusic::c_uClassType, CKDetectorMusic::c_uClassID, 1);

namespace
{
// Does nothing for other serialization types, or while the yellow pages or their saving interface
// do not exist.
void RegisterLevelObject(IKSerializable* a_pObject, ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType == eSerializationLevel && pSaving)
    {
        pSaving->RegisterSerializableObject(a_pObject, nullptr);
    }
}

// A counted list of references, each null or of the kind a_uIdent (any
// serializable object when a_uIdent is 0), read as one block.
template <class T>
bool ReadList(IKFile* a_pFile, T**& a_ppList, uint32_t& a_u32Count, unsigned a_uIdent)
{
    uint32_t u32Count = 0;
    // The count comes from the file, so it is checked against what the file can still hold before
    // it sizes any allocation.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return false;
    }
    // An empty list is a success that leaves the caller's pointer and count as they were, so the
    // caller must have cleared them beforehand.
    if (!u32Count)
    {
        return true;
    }
    auto** ppObjects = new IKSerializable*[u32Count];
    bool bOk = KReadReferences(a_pFile, ppObjects, u32Count);
    // The list starts out all null and is handed over with its count before any entry is checked.
    // If an entry fails, the owner still has a consistent array that its Destroy can free.
    a_ppList = new T*[u32Count]();
    a_u32Count = u32Count;
    for (uint32_t i = 0; bOk && i < u32Count; ++i)
    {
        if (!ppObjects[i])
        {
            continue;
        }
        // A null result for a non-null reference means the wrong kind and fails the whole list.
        // With a_uIdent 0 there is no kind check, so T must then be a type that every serializable
        // object can be cast to.
        a_ppList[i] = a_uIdent ? KReferenceOfKind<T>(ppObjects[i], a_uIdent) : static_cast<T*>(ppObjects[i]);
        bOk = a_ppList[i] != nullptr;
    }
    // Frees only the temporary array of pointers; the objects themselves stay with whoever owns
    // them.
    delete[] ppObjects;
    return bOk;
}
}  // namespace

// Detector base.

void CKDetectorBase::Destroy()
{
    // Zone and movable are only referred to, so the pointers are dropped and nothing is deleted.
    m_pZone = nullptr;
    m_pMovable = nullptr;
}

// Returns 0 for a message it handled and 1 for one it does not know. The payload is ignored.
unsigned CKDetectorBase::MessageProc(unsigned short a_usMessage, void*)
{
    switch (a_usMessage)
    {
    case c_usActivate:
        SetActive(true);
        return 0;
    case c_usDeactivate:
        SetActive(false);
        return 0;
    default:
        return 1;
    }
}

int CKDetectorBase::RecursiveRegistration(ESerializationType a_eType)
{
    RegisterLevelObject(this, a_eType);
    return 1;
}

int CKDetectorBase::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The reads stop at the first failure, and fields read before it keep their new values. The
    // last word has to be read although it is unused, because a derived detector's data follows
    // directly after it.
    if (!KFileReadExact(a_pFile, &m_u32Flags, 4) ||
        !KReadTypedReference(a_pFile, m_pZone, CMultiGeometry::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pMovable, CKDetectedMovable::c_uIdent) ||
        !KFileReadExact(a_pFile, &m_u32Unused, 4))
    {
        return 0;
    }
    ResetActiveState();
    return 1;
}

void CKDetectorBase::SetDefaultState(bool a_bRestart)
{
    // A restart leaves the active state as it is; only a first setup resets it.
    if (!a_bRestart)
    {
        ResetActiveState();
    }
}

int CKDetectorBase::SetGameState(SApplyGameState const* a_pState)
{
    // Anything but the active-state kind with a value of 0 or 1 is refused before the detector is
    // touched.
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStateActive || a_pState->m_u32Value > 1)
    {
        return 0;
    }
    // The stored value is inverted: 0 makes the detector active and 1 makes it inactive.
    SetActive(a_pState->m_u32Value == 0);
    return 1;
}

int CKDetectorBase::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
    // Returns 1 both for a request that is not about accessors and for an unknown accessor id;
    // derived detectors test their own ids first and pass the rest on to here.
    if (!pInfo || pInfo->m_u32AccessorId != eAccessorActive)
    {
        return 1;
    }
    pInfo->Offer<&CKDetectorBase::IsDetectorActiveAccessor>();
    return 0;
}

namespace
{
// Detect's zone test and flag bits, inline in each kind's Detect: an event
// detector (final) asks its own detection type without a virtual call.
// a_Seen(movable) gives where the (non-null) movable is seen.
template <class TDetector, class TSeen>
inline void DetectZone(TDetector& a_rDetector, TSeen a_Seen)
{
    uint32_t& rFlags = a_rDetector.m_u32Flags;
    // An inactive detector still clears its event bits, so a transition from its last active step
    // is not reported again.
    if (!a_rDetector.IsActive())
    {
        rFlags &= ~uint32_t(CKDetectorBase::eFlagEvents);
        return;
    }
    CKDetectedMovable* const pMovable = a_rDetector.m_pMovable;
    CMultiGeometry const* const pZone = a_rDetector.m_pZone;
    // Without a movable the test is made at the origin, so a zone that contains the origin counts
    // as occupied. A missing zone gets the mask value as its kind, which must differ from the
    // three kinds tested below, because those branches read pZone.
    CVector3 const vPosition = pMovable ? a_Seen(*pMovable) : CVector3(0.0f, 0.0f, 0.0f);
    uint8_t const u8Kind =
        pZone ? uint8_t(pZone->m_ui8Kind & CMultiGeometryBasic::eKindMask) : uint8_t(CMultiGeometryBasic::eKindMask);
    if (u8Kind == CMultiGeometryBasic::eKindQuad)
    {
        // A gate compares two positions: the one last stored by UpdateDetectedMovable and the one
        // seen now. If the position were recorded again just before this step, both ends would
        // coincide and no crossing could be found.
        CVector3 const vLast = pMovable ? pMovable->m_avRecorded[0] : CVector3(0.0f, 0.0f, 0.0f);
        CAAQuad const& gate = pZone->m_uGeometry.m_oQuad;
        rFlags &= ~uint32_t(CKDetectorBase::eFlagEvents);
        // The same test with its ends swapped finds the way back. For direction 1 with the plane
        // at x = 5, moving from 4 to 6 inside the rectangle sets entered, and moving from 6 to 4
        // sets left. Stopping at exactly 5 already counts as entered, and going on from 5 to 6
        // does not count again.
        if (KGateCrossed(gate, vLast, vPosition))
        {
            rFlags |= CKDetectorBase::eFlagEntered;
        }
        if (KGateCrossed(gate, vPosition, vLast))
        {
            rFlags |= CKDetectorBase::eFlagLeft;
        }
        return;
    }
    bool bInside = false;
    if (u8Kind == CMultiGeometryBasic::eKindBox)
    {
        CBBox const& box = pZone->m_uGeometry.m_oBox;
        // All six faces belong to the box. A NaN coordinate fails its comparison and counts as
        // outside.
        bInside = box.m_vMin.x <= vPosition.x && vPosition.x <= box.m_vMax.x && box.m_vMin.z <= vPosition.z &&
                  vPosition.z <= box.m_vMax.z && box.m_vMin.y <= vPosition.y && vPosition.y <= box.m_vMax.y;
    }
    else if (u8Kind == CMultiGeometryBasic::eKindSphere)
    {
        CKSphereGeometry const& sphere = pZone->m_uGeometry.m_oSphere;
        bInside = KProximity(sphere.m_vCenter, vPosition, sphere.m_fRadius, sphere.m_fSquaredRadius);
    }
    // Read before the event bits are cleared, since it tells whether the previous step ended
    // inside and the new bits depend on it.
    bool const bWas = a_rDetector.GetDetectionType(CKDetectorBase::eInside);
    rFlags &= ~uint32_t(CKDetectorBase::eFlagEvents);
    if (bInside)
    {
        // Entered is set only on the first step inside. A movable seen outside, inside, inside,
        // outside gives nothing, entered with inside, inside alone, then left.
        rFlags |= CKDetectorBase::eFlagInside | (bWas ? 0u : uint32_t(CKDetectorBase::eFlagEntered));
    }
    else if (bWas)
    {
        rFlags |= CKDetectorBase::eFlagLeft;
    }
}

constexpr auto c_SeenNow = [](CKDetectedMovable const& a_rMovable) { return a_rMovable.GetSeenPosition(); };

// The event detector's step: the zone, then its starters.
template <class TSeen>
inline void DetectEvent(CKDetectorEvent& a_rDetector, TSeen a_Seen)
{
    // The flags have to be up to date before the starters are chosen from them. On the step of
    // entry both the entered and the inside starter are activated, in that order; the inside
    // starter is then activated on every step until the movable leaves.
    DetectZone(a_rDetector, a_Seen);
    for (unsigned t = CKDetectorBase::eEntered; t <= CKDetectorBase::eLeft; ++t)
    {
        if (a_rDetector.GetDetectionType(CKDetectorBase::EDetectorType(t)))
        {
            a_rDetector.m_aStarters[t].Activate();
        }
    }
}

// Sector steps, numbered across every sector: the position a movable keeps
// from one step is never taken for another step's.
uint64_t s_u64SectorSteps = 0;
}  // namespace

void CKDetectorBase::Detect()
{
    // Reads the movable's position through its leaf on every call, unlike the sector's step for
    // event detectors, which shares one reading per step.
    DetectZone(*this, c_SeenNow);
}

// Movables.

int CKDetectedMovable::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // A loaded movable starts inactive, so detectors see it at the null vector until something
    // activates it.
    m_u8Active = 0;
    return KReadTypedReference(a_pFile, m_pLeaf, CSGLeaf::c_uIdent) && KFileReadExact(a_pFile, &m_u32Sector, 4)
               ? 1
               : 0;
}

CVector3 CKDetectedMovable::GetLeafPosition() const
{
    if (!m_pLeaf)
    {
        return CVector3(0.0f, 0.0f, 0.0f);
    }
    // Every detector asks it every frame: the frame's LTM is read in place.
    LwFrame const* pFrame = m_pLeaf->m_pFrame;
    // Falls back to the leaf's own world matrix when it has no frame.
    return CVector3(pFrame ? pFrame->worldMatrix.pos : m_pLeaf->WorldMatrix().pos);
}

void CKDetectedMovable::UpdateDetectedMovable()
{
    // Stores the leaf's position whether or not the movable is active; gates take it as the
    // starting point of their next test.
    m_avRecorded[0] = GetLeafPosition();
    m_avRecorded[1] = m_avRecorded[0];
}

// Event detectors.

int CKDetectorEvent::RecursiveRegistration(ESerializationType a_eType)
{
    for (CTriggerStarter& starter : m_aStarters)
    {
        starter.RecursiveRegistration(a_eType);
    }
    return CKDetectorBase::RecursiveRegistration(a_eType);
}

int CKDetectorEvent::Save(IKFile* a_pFile, ESerializationType)
{
    // The order left, inside, entered is the file format and has to match Load. The index is
    // signed because it drops below eEntered, the first slot, to end the loop.
    for (int t = int(eLeft); t >= int(eEntered); --t)
    {
        m_aStarters[t].Save(a_pFile);
    }
    return 1;
}

int CKDetectorEvent::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // The base reads data only for level loads. For any other type the starters come first in the
    // file, just as Save writes them.
    if (!CKDetectorBase::Load(a_pFile, a_eType))
    {
        return 0;
    }
    for (int t = int(eLeft); t >= int(eEntered); --t)
    {
        if (!m_aStarters[t].Load(a_pFile, a_eType))
        {
            return 0;
        }
    }
    return 1;
}

int CKDetectorEvent::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    // Handles only the presence accessor itself; any other id or request goes to the base, which
    // decides whether it is known.
    CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
    if (pInfo && pInfo->m_u32AccessorId == eAccessorPresent)
    {
        pInfo->Offer<&CKDetectorEvent::IsPresentAccessor>();
        return 0;
    }
    return CKDetectorBase::GetInfo(a_pInfo, a_eType);
}

void CKDetectorEvent::Detect()
{
    DetectEvent(*this, c_SeenNow);
}

void CKDetectorEvent::DetectInStep(uint64_t a_u64Step)
{
    // The first detector of a movable in a step reads the leaf and stores the result in the
    // movable; later ones with the same step number get the stored position. This is why the
    // movable is passed as non-const.
    DetectEvent(*this, [a_u64Step](CKDetectedMovable& a_rMovable) -> CVector3 const& {
        return a_rMovable.GetSeenPositionInStep(a_u64Step);
    });
}

// Music detectors.

int CKDetectorMusic::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        a_pFile->Write(&m_u32Action, 4);
        a_pFile->Write(&m_u32Value, 4);
        a_pFile->Write(&m_u8Flag, 1);
    }
    return 1;
}

int CKDetectorMusic::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!CKDetectorBase::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // Only level data holds the action, value and flag: 4 + 4 + 1 bytes, read in the order Save
    // writes them.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KFileReadExact(a_pFile, &m_u32Action, 4) && KFileReadExact(a_pFile, &m_u32Value, 4) &&
                   KFileReadExact(a_pFile, &m_u8Flag, 1)
               ? 1
               : 0;
}

void CKDetectorMusic::Detect()
{
    // The zone test runs first because the inside check below relies on this step's flags.
    CKDetectorBase::Detect();
    CKSrvMusic* pMusic = g_pYellowPages ? g_pYellowPages->GetServiceMusic() : nullptr;
    // The action depends on being inside, not on entering, so it is repeated on every step while
    // the movable stays in the zone.
    if (!pMusic || !GetDetectionType(eInside))
    {
        return;
    }
    // m_u32Value means a play list for a start and a priority for a stop. Any other action does
    // neither, yet SetHandled is still called.
    if (m_u32Action == eActionStart)
    {
        pMusic->StartPlayList(pMusic->GetPlayList(m_u32Value), m_u8Flag != 0);
    }
    else if (m_u32Action == eActionStopPriority)
    {
        pMusic->StopPriority(m_u32Value, m_u8Flag != 0);
    }
    pMusic->SetHandled();
}

// Sector detectors.

void CKSectorDetector::Destroy()
{
    // Only the two arrays belong to the sector; the listed detectors and objects are left alone.
    // Clearing pointers and counts makes a repeated call harmless.
    delete[] m_ppDetectors;
    m_ppDetectors = nullptr;
    m_u32DetectorCount = 0;
    delete[] m_ppObjects;
    m_ppObjects = nullptr;
    m_u32ObjectCount = 0;
}

int CKSectorDetector::RecursiveRegistration(ESerializationType a_eType)
{
    // Level data may list this sector detector (or one that lists it) among
    // its own objects: a walk already under way is not entered again.
    if (a_eType != eSerializationActivePlayer || m_bRegistering)
    {
        return 1;
    }
    m_bRegistering = true;
    for (uint32_t i = 0; i < m_u32DetectorCount; ++i)
    {
        // Null entries are legal in a loaded list, so every walk over it has to skip them.
        if (m_ppDetectors[i])
        {
            m_ppDetectors[i]->RecursiveRegistration(a_eType);
        }
    }
    for (uint32_t i = 0; i < m_u32ObjectCount; ++i)
    {
        if (m_ppObjects[i])
        {
            m_ppObjects[i]->RecursiveRegistration(a_eType);
        }
    }
    m_bRegistering = false;
    return 1;
}

int CKSectorDetector::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // ReadList neither frees an old array nor touches the fields for an empty list, so both lists
    // must be cleared before a reload.
    Destroy();
    return ReadList(a_pFile, m_ppDetectors, m_u32DetectorCount, CKDetectorBase::c_uIdent) &&
                   ReadList(a_pFile, m_ppObjects, m_u32ObjectCount, 0)
               ? 1
               : 0;
}

void CKSectorDetector::UpdateDetections(IKTime*)
{
    // Incremented before use, so the first step is 1 and never equals the 0 that marks a movable
    // as not yet read.
    uint64_t const u64Step = ++s_u64SectorSteps;
    for (uint32_t i = 0; i < m_u32DetectorCount; ++i)
    {
        CKDetectorBase* p = m_ppDetectors[i];
        if (!p || (p->m_u32Flags & CKDetectorBase::eFlagNotSteppedBySector))
        {
            continue;
        }
        // The flag is set by the constructor of CKDetectorEvent, a final class, which makes the
        // cast valid and lets the step be called directly. Other detectors go through the virtual
        // Detect.
        if (p->m_bEventDetector)
        {
            static_cast<CKDetectorEvent*>(p)->DetectInStep(u64Step);
        }
        else
        {
            p->Detect();
        }
    }
}

void CKSectorDetector::ResetDetectorsActiveState()
{
    for (uint32_t i = 0; i < m_u32DetectorCount; ++i)
    {
        if (m_ppDetectors[i])
        {
            m_ppDetectors[i]->ResetActiveState();
        }
    }
}

void CKSectorDetector::ResetDetectorsFlags()
{
    for (uint32_t i = 0; i < m_u32DetectorCount; ++i)
    {
        if (m_ppDetectors[i])
        {
            // Drops pending event bits without running a zone test, so no starter is activated by
            // the reset itself.
            m_ppDetectors[i]->m_u32Flags &= ~uint32_t(CKDetectorBase::eFlagEvents);
        }
    }
}
