// The collectables' records and behaviour: the diamond helmet's catch and
// its beacon's state bit, the video's unlock messages, the shopping area's
// owner, and the game module's progress byte.
#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"

#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"

namespace
{
// Type 7 is the game data read as type 1 is.
ESerializationType R5ObjGameType(ESerializationType a_eType)
{
    // Each Load applies this once at its top, so its later comparisons with eSerializationGame
    // cover both types. Other types pass through unchanged.
    return a_eType == eSerializationGameObjectCommon ? eSerializationGame : a_eType;
}

// The owner is asked anew on each call and nothing is cached, so the answer follows the owner's. A
// null owner gives false before any call is made.
bool R5ObjMatchesThisLevel(IKGameObject* a_pOwner)
{
    return a_pOwner && a_pOwner->GetMatchesThisLevel();
}

// The state byte and bit an accessor names in its sector's live bits; false
// when a byte indexes past a table or the bit lies outside the sector's bits.
bool R5ObjHelmetStateBit(CKBeaconAccessor const& a_Accessor, uint8_t*& a_rpByte, uint8_t& a_ru8Mask)
{
    // Without yellow pages there is no service either, and the lookup fails like any other bad
    // index. From here the four bytes are used in order: sector, kluster, set slot, beacon. Each
    // is checked against its table before it is used.
    CKSrvBeacon const* pService = g_pYellowPages ? g_pYellowPages->GetServiceBeacon() : nullptr;
    uint8_t const* au8 = a_Accessor.m_au8Indices;
    if (!pService || !pService->m_pSectors || au8[0] >= pService->m_u32NbSectors)
    {
        return false;
    }
    CKSrvBeacon::CKBeaconSector const& rSector = pService->m_pSectors[au8[0]];
    if (!rSector.m_ppKlusters || au8[1] >= rSector.m_u32NbKlusters || !rSector.m_pLiveBits)
    {
        return false;
    }
    CKBeaconKluster const* pKluster = rSector.m_ppKlusters[au8[1]];
    if (!pKluster || !pKluster->m_pBeaconSets || !pKluster->m_pSetIndex || au8[2] >= pKluster->m_ui16NbSetSlots)
    {
        return false;
    }
    // The slot does not hold the set itself but its number. The entry is a char, so it is made
    // unsigned before it is compared with the empty mark and the number of sets; a value above 127
    // could otherwise count as negative.
    uint8_t const u8Set = static_cast<uint8_t>(pKluster->m_pSetIndex[au8[2]]);
    if (u8Set == CKBeaconKluster::c_u8EmptySlot || u8Set >= pKluster->m_ui16SetParam)
    {
        return false;
    }
    CKBeaconSet const& rSet = pKluster->m_pBeaconSets[u8Set];
    if (au8[3] >= rSet.m_u32NbBeacons)
    {
        return false;
    }
    // A 16-bit bit index; its byte kept to 13 bits.
    uint16_t const u16Bit = static_cast<uint16_t>(au8[3] * rSet.m_u8BitsPerBeacon + rSet.m_u16FirstBit);
    // With first bit 5 and 3 bits per beacon, beacon 2 has bit 2 x 3 + 5 = 11, which is byte 1 and
    // mask 0x08. The highest 16-bit index, 65535, falls in byte 0x1FFF, so the mask drops nothing.
    uint32_t const u32Byte = (u16Bit / 8u) & 0x1FFFu;
    // The bit must lie below the sector's count: with 20 live bits, bit 20 is refused.
    if (uint64_t(u32Byte) * 8 + (u16Bit % 8u) >= rSector.m_u32NbLiveBits)
    {
        return false;
    }
    // The outputs are written only on success, so after a false answer the caller's byte and mask
    // are unchanged.
    a_rpByte = &rSector.m_pLiveBits[u32Byte];
    a_ru8Mask = static_cast<uint8_t>(1u << (u16Bit % 8u));
    return true;
}
}  // namespace

// ---- CKR5DiamondHelmet ----

int CKR5DiamondHelmet::RecursiveRegistration(ESerializationType a_eType)
{
    IKGameObject::RecursiveRegistration(a_eType);
    m_CatchTrigger.RecursiveRegistration(a_eType);
    return 1;
}

int CKR5DiamondHelmet::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    a_eType = R5ObjGameType(a_eType);
    if (a_eType == eSerializationLevel)
    {
        // A resident helmet already has its game data, and the level record then starts with the
        // beacon. Otherwise the same file first holds the game record, read by calling this method
        // again with the game type.
        if (!IsGameResident())
        {
            if (!Load(a_pFile, eSerializationGame))
            {
                return 0;
            }
            // Read from a level, it goes with the level.
            m_u32Flags &= ~c_u32GameObjectResident;
        }
        // The accessor is reset before anything is read, and the beacon goes through a local that
        // is stored only after both reads succeed. A cut record therefore leaves the helmet with
        // no beacon.
        InitializeLevelData();
        uint32_t u32Beacon = 0;
        if (!KFileReadExact(a_pFile, &u32Beacon, 4) || !m_CatchTrigger.Load(a_pFile, eSerializationLevel))
        {
            return 0;
        }
        for (unsigned u = 0; u < 4; ++u)
        {
            // The lowest byte comes first, the reverse of KBeaconAccessorId: 0x03020100 gives the
            // indices 0, 1, 2 and 3.
            m_BeaconAccessor.m_au8Indices[u] = static_cast<uint8_t>(u32Beacon >> (8 * u));
        }
        return 1;
    }
    if (!IKGameObject::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationGame)
    {
        return 1;
    }
    // The text id comes before the owner in the file, and the && stops at the first read that
    // fails.
    return KFileReadExact(a_pFile, &m_uNameTextId, 4) &&
                   KReadReferenceOfKind(a_pFile, m_pOwnerStage, CKR5GameStage::c_uIdent, false)
               ? 1
               : 0;
}

int CKR5DiamondHelmet::PostLoad(ESerializationType a_eType)
{
    IKGameObject::PostLoad(a_eType);
    // The trigger is loaded from the level record only, so only that type has anything to finish.
    if (a_eType == eSerializationLevel)
    {
        m_CatchTrigger.PostLoad(a_eType);
    }
    return 1;
}

bool CKR5DiamondHelmet::GetMatchesThisLevel()
{
    return R5ObjMatchesThisLevel(m_pOwnerStage);
}

void CKR5DiamondHelmet::InitializeGameData()
{
    IKGameObject::InitializeGameData();
    SetStateBit(false);
    m_uNameTextId = 0xFFFFFFFF;
}

void CKR5DiamondHelmet::InitializeLevelData()
{
    IKGameObject::InitializeLevelData();
    m_BeaconAccessor = CKBeaconAccessor{{0xFF, 0xFF, 0xFF, 0xFF}};
}

void CKR5DiamondHelmet::DestroyLevelData()
{
    IKGameObject::DestroyLevelData();
    // The indices have a meaning only in the sectors of the loaded level. Left in place, they
    // could make ApplyGameStateToLevel write into a bit of the next one.
    m_BeaconAccessor = CKBeaconAccessor{{0xFF, 0xFF, 0xFF, 0xFF}};
}

void CKR5DiamondHelmet::ExtCatched()
{
    // The bit is set before the trigger fires, so whatever the trigger starts already finds the
    // helmet collected.
    SetStateBit(true);
    m_CatchTrigger.Activate();
}

void CKR5DiamondHelmet::ApplyGameStateToLevel()
{
    uint8_t* pByte = nullptr;
    uint8_t u8Mask = 0;
    // The byte may be used only when the lookup succeeds. The write that follows replaces that
    // single bit in either direction: with mask 0x08 a byte of 0xFF becomes 0xF7 for a helmet not
    // collected, and 0x00 becomes 0x08 for a collected one.
    if (GetBeaconId() == c_u32NoBeacon || !R5ObjHelmetStateBit(m_BeaconAccessor, pByte, u8Mask))
    {
        return;
    }
    *pByte = static_cast<uint8_t>((*pByte & ~u8Mask) | (IsCollected() ? u8Mask : 0));
}

// ---- CKR5Video ----

unsigned CKR5Video::MessageProc(unsigned short a_u16Message, void*)
{
    switch (a_u16Message)
    {
    // The answer is 0 even when there is no video and so nothing is played or unlocked.
    case c_u16MsgPlayAndUnlock: PlayAndUnLockVideo(); return 0;
    case c_u16MsgUnlock: SetStateBit(true); return 0;
    default: return 1;
    }
}

int CKR5Video::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    a_eType = R5ObjGameType(a_eType);
    bool const bBlock = a_eType == eSerializationGame;
    if (!IKGameObject::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (!bBlock)
    {
        return 1;
    }
    // The reads must keep the record's order: video, level owner, title id. A failed read skips
    // the rest.
    return KReadReferenceOfKind(a_pFile, m_pVideo, IKVideo::c_uIdent, false) &&
                   KReadReferenceOfKind(a_pFile, m_pLevelOwner, IKGameObject::c_uIdent, false) &&
                   KFileReadExact(a_pFile, &m_uTitleTextId, 4)
               ? 1
               : 0;
}

bool CKR5Video::GetMatchesThisLevel()
{
    return R5ObjMatchesThisLevel(m_pLevelOwner);
}

void CKR5Video::InitializeGameData()
{
    IKGameObject::InitializeGameData();
    m_pVideo = nullptr;
    m_uTitleTextId = 0xFFFFFFFF;
    SetStateBit(false);
}

void CKR5Video::PlayAndUnLockVideo()
{
    if (m_pVideo)
    {
        // The entry is unlocked before playback starts and whatever PlayVideo answers.
        SetStateBit(true);
        m_pVideo->PlayVideo(1, false);
    }
}

// ---- CKR5ShoppingArea ----

int CKR5ShoppingArea::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    a_eType = R5ObjGameType(a_eType);
    if (!IKGameObject::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationGame)
    {
        return 1;
    }
    return KReadReferenceOfKind(a_pFile, m_pLevelOwner, IKGameObject::c_uIdent, false) ? 1 : 0;
}

bool CKR5ShoppingArea::GetMatchesThisLevel()
{
    return R5ObjMatchesThisLevel(m_pLevelOwner);
}

void CKR5ShoppingArea::InitializeGameData()
{
    IKGameObject::InitializeGameData();
    // Both progress bits go in one step, and the rest of the flag word stays, including the
    // resident bit.
    m_u32Flags &= ~(c_u32GameObjectState | c_u32SouvenirSeen);
}

// ---- CKR5GameModule ----

int CKR5GameModule::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    a_eType = R5ObjGameType(a_eType);
    if (!CKGameModule::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // The || binds tighter than the ?:, so types other than game data succeed with the base's
    // record alone, while game data also needs its one byte.
    return a_eType != eSerializationGame || KFileReadExact(a_pFile, &m_bProgressModule, 1) ? 1 : 0;
}
