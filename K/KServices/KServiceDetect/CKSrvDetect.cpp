// The detection service: the loaded sectors' detectors each frame, then the
// movables' recorded positions, which the next frame's gates start from.
#include "K/KServices/KServiceDetect/CKSrvDetect.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"

// Steps the sectors' detectors on each Update and then records the movables' places, so that a
// gate compares where a movable is now with where it was a frame before. The array of movables
// comes from Load and lasts until the next Destroy; PreSectorLoaded and SectorUnload switch its
// entries on and off by sector, and the recording loops of Update and UpdateInitialize pass over
// the inactive ones. The constructor enters the service in the yellow pages and the destructor
// takes it out.
K_REGISTER_CLASS(CKSrvDetect, CKSrvDetect::c_uClassType, CKSrvDetect::c_uClassID, 1);

CKSrvDetect::CKSrvDetect()
{
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServiceDetect(this);
    }
}

CKSrvDetect::~CKSrvDetect()
{
    Destroy();
    // Another instance may have registered itself since, so the entry is cleared only when it
    // still names this one.
    if (g_pYellowPages && g_pYellowPages->GetServiceDetect() == this)
    {
        g_pYellowPages->SetServiceDetect(nullptr);
    }
}

void CKSrvDetect::Destroy()
{
    delete[] m_ppMovables;
    m_ppMovables = nullptr;
    m_u32MovableCount = 0;
}

int CKSrvDetect::InitializeService()
{
    Destroy();
    return 1;
}

template <class TCall>
void CKSrvDetect::ForEverySector(TCall a_Call)
{
    CKLevel* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr;
    if (!pLevel)
    {
        return;
    }
    // Sectors that aren't loaded are visited too, unlike in Update; a null sector or one without a
    // detector is passed over.
    for (uint32_t i = 0; i < pLevel->m_ui32NbSectors; ++i)
    {
        CKSector* pSector = pLevel->GetSector(int(i));
        if (CKSectorDetector* pDetector = pSector ? pSector->GetSectorDetector() : nullptr)
        {
            a_Call(*pDetector);
        }
    }
}

int CKSrvDetect::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationActivePlayer)
    {
        ForEverySector([a_eType](CKSectorDetector& a_rDetector) { a_rDetector.RecursiveRegistration(a_eType); });
    }
    return 1;
}

int CKSrvDetect::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    uint32_t u32Count = 0;
    // The count has to pass both checks before it sizes an array: 0xFFFFFFFF with no references
    // after it makes Load answer 0 with the list empty.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    if (!u32Count)
    {
        return 1;
    }
    auto** ppObjects = new IKSerializable*[u32Count];
    bool bOk = KReadReferences(a_pFile, ppObjects, u32Count);
    // Zeroed, so that the entries after a failed one stay null, which the loops elsewhere skip.
    m_ppMovables = new CKDetectedMovable*[u32Count]();
    m_u32MovableCount = u32Count;
    for (uint32_t i = 0; bOk && i < u32Count; ++i)
    {
        m_ppMovables[i] = KReferenceOfKind<CKDetectedMovable>(ppObjects[i], CKDetectedMovable::c_uIdent);
        // A null reference is accepted and leaves a null entry; an object of another kind ends the
        // loop and fails the load.
        bOk = m_ppMovables[i] != nullptr || ppObjects[i] == nullptr;
    }
    delete[] ppObjects;
    return bOk ? 1 : 0;
}

void CKSrvDetect::Update(IKTime* a_pTime)
{
    if (CKLevel* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr)
    {
        for (CKSector* pSector = pLevel->GetNextLoadedSectorReverse(nullptr); pSector;
             pSector = pLevel->GetNextLoadedSectorReverse(pSector))
        {
            if (CKSectorDetector* pDetector = pSector->GetSectorDetector())
            {
                pDetector->UpdateDetections(a_pTime);
            }
        }
    }
    for (uint32_t i = 0; i < m_u32MovableCount; ++i)
    {
        if (m_ppMovables[i] && m_ppMovables[i]->m_u8Active)
        {
            m_ppMovables[i]->UpdateDetectedMovable();
        }
    }
}

void CKSrvDetect::UpdateInitialize()
{
    ForEverySector([](CKSectorDetector& a_rDetector) { a_rDetector.ResetDetectorsFlags(); });
    for (uint32_t i = 0; i < m_u32MovableCount; ++i)
    {
        if (m_ppMovables[i] && m_ppMovables[i]->m_u8Active)
        {
            m_ppMovables[i]->UpdateDetectedMovable();
        }
    }
}

void CKSrvDetect::PreSectorLoaded(int a_iSector)
{
    for (uint32_t i = 0; i < m_u32MovableCount; ++i)
    {
        CKDetectedMovable* p = m_ppMovables[i];
        if (p && p->m_u32Sector == uint32_t(a_iSector))
        {
            // Recorded before the movable turns active: otherwise the first Update after the load
            // would measure from the place it had before its sector was unloaded.
            p->UpdateDetectedMovable();
            p->m_u8Active = 1;
        }
    }
}

void CKSrvDetect::SectorUnload(int a_iSector)
{
    for (uint32_t i = 0; i < m_u32MovableCount; ++i)
    {
        CKDetectedMovable* p = m_ppMovables[i];
        if (p && p->m_u32Sector == uint32_t(a_iSector))
        {
            p->m_u8Active = 0;
        }
    }
}

void CKSrvDetect::SetDefaultState(bool)
{
    ForEverySector([](CKSectorDetector& a_rDetector) { a_rDetector.ResetDetectorsActiveState(); });
}
