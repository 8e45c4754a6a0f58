// Game modules and spawn points.
#include "K/KCore/CKGameModule.h"

#include "K/KBasic/CVector3.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKBeaconSet.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/IKMirrorEntityHost.h"

// Links game progress to level objects: a module holds a done bit and a list of targets to update
// when that bit is applied, and a spawn point says where play starts. Both reach the game
// structure through their stage pointer, so without a stage they match no level and have no
// structure. Stage data arrives with the game block, while targets, camera beacon, effect and
// trigger arrive with the level block. Messages change the done bit or make a spawn point current,
// and the Apply calls then push the result into the level.
K_REGISTER_CLASS(CKGameModule, 12, 205, 1);
K_REGISTER_CLASS(CKGameSpawnPoint, 12, 198, 1);

// ---- CKGameModule ----------------------------------------------------------------------

void CKGameModule::InitializeGameData()
{
    m_pStage = nullptr;
    SetStateBit(false);
}

void CKGameModule::InitializeLevelData()
{
    m_aTargets.Free();
    // Room for eight records is only a head start; Load reserves again for the count it finds in
    // the file.
    bool const bRoom = m_aTargets.Reserve(8);
    (void)bRoom;  // without memory the records grow on first read, or the read fails
}

void CKGameModule::DestroyLevelData()
{
    m_aTargets.Free();
}

unsigned CKGameModule::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    if (a_u16Message != eGameMessageModuleDone)
    {
        return 1;
    }
    // Only the first byte of the data counts: null or 0 clears the done bit, any other value sets
    // it. Return 0 means the message was taken, 1 that it was not.
    SetStateBit(a_pData && *static_cast<uint8_t const*>(a_pData) != 0);
    return 0;
}

int CKGameModule::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
    // Accessor 2 is the only one offered here; any other id, or a request that yields no pointer
    // info, is answered with 1.
    if (!pInfo || pInfo->m_u32AccessorId != 2)
    {
        return 1;
    }
    pInfo->Offer<&CKGameModule::DoneAccessor>();
    return 0;
}

bool CKGameModule::GetMatchesThisLevel()
{
    return m_pStage && m_pStage->GetMatchesThisLevel();
}

IKGameManager* CKGameModule::GetGameManager() const
{
    return m_pStage ? m_pStage->GetGameManager() : nullptr;
}

IKGameStructure* CKGameModule::GetGameStructure() const
{
    return m_pStage ? m_pStage->m_pStructure : nullptr;
}

// Sends each target the kind and one of its two stored values. With a left value of 3 and a done
// value of 7, ApplyDone sends 7 and ApplyLeft sends 3. It does not touch the module's own done
// bit.
void CKGameModule::Apply(bool a_bDone)
{
    for (uint32_t u = 0; u < m_aTargets.m_u32Count; ++u)
    {
        STarget const& rTarget = m_aTargets[u];
        SApplyGameState oState;
        oState.m_u32Kind = rTarget.m_u32Kind;
        oState.m_u32Value = a_bDone ? rTarget.m_u32DoneValue : rTarget.m_u32LeftValue;
        if (rTarget.m_pTarget)
        {
            // Both calls share one state object and the message goes first, so whatever a handler
            // writes into it is what SetGameState receives.
            rTarget.m_pTarget->MessageProc(eGameMessageModuleDone, &oState);
            rTarget.m_pTarget->SetGameState(&oState);
        }
    }
}

void CKGameModule::ApplyLeft()
{
    Apply(false);
}

void CKGameModule::ApplyDone()
{
    Apply(true);
}

int CKGameModule::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationGameObjectCommon)
    {
        return KWriteReference(a_pFile, m_pStage) ? 1 : 0;
    }
    // Types other than these two write nothing and still count as success.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t const u32Count = m_aTargets.m_u32Count;
    if (a_pFile->Write(&u32Count, 4) != 4)
    {
        return 0;
    }
    // From the last record to the first, as Load reads them back into place.
    for (uint32_t u = u32Count; u-- > 0;)
    {
        STarget const& r = m_aTargets[u];
        uint32_t const au32Values[3] = {r.m_u32Kind, r.m_u32LeftValue, r.m_u32DoneValue};
        if (!KWriteReference(a_pFile, r.m_pTarget) || a_pFile->Write(au32Values, 12) != 12)
        {
            return 0;
        }
    }
    return 1;
}

int CKGameModule::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    bool const bBlock = ReadsGameBlock(a_eType);
    // The base class reads its part of the stream first, and the stage reference follows only when
    // this type carries the game block. Swapping them would shift every later read.
    if (!IKGameObject::Load(a_pFile, a_eType) ||
        (bBlock && !KReadTypedReference(a_pFile, m_pStage, CKGameStage::c_uIdent)))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t u32Count = 0;
    // Each record holds a reference and 12 bytes.
    if (!KFileReadExact(a_pFile, &u32Count, 4) ||
        static_cast<uint64_t>(u32Count) * 16 > static_cast<uint64_t>(KFileBytesLeft(a_pFile)) ||
        !m_aTargets.ReserveForRead(u32Count))
    {
        return 0;
    }
    // The count stays 0 until every record is read, so a failure halfway leaves a list that Apply
    // sees as empty.
    m_aTargets.m_u32Count = 0;
    // Runs from the last index down to match Save: a count of 3 fills 2, 1, 0, and a count of 0
    // skips the loop.
    for (uint32_t u = u32Count; u-- > 0;)
    {
        STarget& r = m_aTargets[u];
        uint32_t au32Values[3] = {};
        if (!KReadReference(a_pFile, r.m_pTarget) || !KFileReadExact(a_pFile, au32Values, 12))
        {
            return 0;
        }
        r.m_u32Kind = au32Values[0];
        r.m_u32LeftValue = au32Values[1];
        r.m_u32DoneValue = au32Values[2];
    }
    m_aTargets.m_u32Count = u32Count;
    return 1;
}

int CKGameModule::PostLoad(ESerializationType a_eType)
{
    // A module that is not game resident starts each level load as not done; a resident one keeps
    // its bit.
    if (a_eType == eSerializationLevel && !IsGameResident())
    {
        SetStateBit(false);
    }
    return 1;
}

// ---- CKGameSpawnPoint ------------------------------------------------------------------

void CKGameSpawnPoint::InitializeGameData()
{
    m_pStage = nullptr;
    m_i32Sector = -2;
}

void CKGameSpawnPoint::InitializeLevelData()
{
    m_u32CameraBeacon = c_u32NoBeacon;
    m_pFxData = nullptr;
}

IKGameStructure* CKGameSpawnPoint::GetGameStructure() const
{
    return m_pStage ? m_pStage->m_pStructure : nullptr;
}

bool CKGameSpawnPoint::GetMatchesThisLevel()
{
    return m_pStage && m_pStage->GetMatchesThisLevel();
}

// Makes this point current and also hands its level and sector to the manager, which the plain
// make-current message does not do. Without a structure nothing changes.
void CKGameSpawnPoint::SetCurrentAndStartLoading()
{
    IKGameStructure* pStructure = GetGameStructure();
    if (!pStructure)
    {
        return;
    }
    pStructure->SetCurrentSpawnPoint(this);
    if (IKGameManager* pManager = pStructure->GetGameManager())
    {
        // The stage needs no check here, since a structure was found through it.
        pManager->m_i32NumNextLevel = m_pStage->m_i32Level;
        pManager->m_i32InitialSector = m_i32Sector;
    }
}

unsigned CKGameSpawnPoint::MessageProc(unsigned short a_u16Message, void*)
{
    switch (a_u16Message)
    {
    case eGameMessageSpawnMakeCurrent:
        if (IKGameStructure* pStructure = GetGameStructure())
        {
            pStructure->SetCurrentSpawnPoint(this);
        }
        return 0;
    case eGameMessageSpawnGoTo: SetCurrentAndStartLoading(); return 0;
    case eGameMessageSpawnShow:
    case eGameMessageSpawnHide:
    case eGameMessageSpawnLock:
    case eGameMessageSpawnUnlock:
        if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
        {
            // The host receives the distance from the show message, so show gives 0. The numbers
            // of the other three depend on their message values, which must keep their order.
            pHost->OnFastTravelEvent(this, a_u16Message - eGameMessageSpawnShow);
        }
        return 0;
    default: return 1;
    }
}

// Leaves the output untouched when there is no beacon service, no camera beacon or no position for
// it, so the caller should set a fallback first.
void CKGameSpawnPoint::GetCameraPosition(CVector3& a_rOut)
{
    IKSrvBeaconSets* pBeacons = g_pYellowPages ? g_pYellowPages->GetBeaconSets() : nullptr;
    if (!pBeacons || !HasCameraPosition())
    {
        return;
    }
    // Splits the beacon id into bytes, lowest first: 0x04030201 becomes 1, 2, 3, 4.
    uint8_t const au8Indices[4] = {static_cast<uint8_t>(m_u32CameraBeacon), static_cast<uint8_t>(m_u32CameraBeacon >> 8),
                                   static_cast<uint8_t>(m_u32CameraBeacon >> 16),
                                   static_cast<uint8_t>(m_u32CameraBeacon >> 24)};
    int16_t ai16Position[3] = {};
    if (pBeacons->GetBeaconPosition(au8Indices, ai16Position))
    {
        // Beacon positions are whole tenths, so a stored 125 becomes 12.5.
        a_rOut = CVector3(ai16Position[0] * 0.1f, ai16Position[1] * 0.1f, ai16Position[2] * 0.1f);
    }
}

// Starts the effect and the trigger whatever the sector's state; the result only tells whether the
// sector exists and has flag bit 0 set. Flags of 5 give true, 4 give false.
bool CKGameSpawnPoint::ApplyToLevel()
{
    IKSrvFxStarter* pFx = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr;
    if (m_pFxData && pFx)
    {
        // Run-time state a message may have left (an HDR push and its speed) goes first.
        m_pFxData->ResetRunState();
        pFx->StartEffect(m_pFxData, this);
    }
    m_oTriggerStarter.Activate();
    auto* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel<CKLevel>() : nullptr;
    CKSector* pSector = pLevel ? pLevel->GetSector(m_i32Sector) : nullptr;
    return pSector && (pSector->m_ui16Flags & 1) != 0;
}

int CKGameSpawnPoint::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    bool const bBlock = ReadsGameBlock(a_eType);
    if (!IKGameObject::Load(a_pFile, a_eType) ||
        (bBlock && (!KReadTypedReference(a_pFile, m_pStage, CKGameStage::c_uIdent) ||
                    !KFileReadExact(a_pFile, &m_i32Sector, 4))))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The chain stops at the first failed read, and its order is the order in the file: beacon,
    // effect, trigger.
    return KFileReadExact(a_pFile, &m_u32CameraBeacon, 4) && KReadReferenceOfKind(a_pFile, m_pFxData, IKFxData::c_uIdent, false) &&
                   m_oTriggerStarter.Load(a_pFile, a_eType) == 1
               ? 1
               : 0;
}

int CKGameSpawnPoint::PostLoad(ESerializationType a_eType)
{
    // The trigger starter is loaded only with the level block, so it is finished only for that
    // type.
    return a_eType == eSerializationLevel ? m_oTriggerStarter.PostLoad(a_eType) : 1;
}
