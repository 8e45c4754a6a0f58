// Triggers and their actions: loading from the service's action pool, the
// messages actions must not send, and sending.
#include "K/KServices/KServiceTrigger/CKTrigger.h"

#include <cstring>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvTrigger.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KGlobal.h"
#include "K/KServices/KServiceTrigger/IKEvaluator.h"

K_REGISTER_CLASS(CKTrigger, CKTrigger::c_uClassType, CKTrigger::c_uClassID, 1);

namespace
{
// Messages whose receivers read a record (or a value) from the data, where
// an action holds only its 8-byte argument: (message, the class of the one
// receiver kind that reads nothing for it, 0 for none; the only receiver
// kind that reads it, 0 for every receiver). Receivers added later extend
// the table.
struct SRecordMessage
{
    uint16_t m_u16Message;
    unsigned m_uExemptIdent;
    unsigned m_uOnlyIdent = 0;
};
constexpr unsigned c_uExtendedMarkerBeacon = 15628;
constexpr unsigned c_uCatapult = 16194;
constexpr unsigned c_uBumper = 16514;
constexpr unsigned c_uCableCar = 10114;
constexpr unsigned c_uMovableBloc = 16002;
constexpr unsigned c_uPushBomb = 15938;
constexpr unsigned c_uR5Hero = 13954;
constexpr unsigned c_uSlotMachine = 16642;
constexpr unsigned c_uShoppingArea = 578;
constexpr unsigned c_uParticlesSequencer = 16066;
constexpr SRecordMessage c_aRecordMessages[] = {
    {0x0C32, 0}, {0x0C43, 0}, {0x0400, 0}, {0x0403, 0}, {0x093E, 0}, {0x0300, 0}, {0x0301, 0},
    // A hit description: the hero and the level potion group fill the record.
    {0x1303, 0}, {0x1304, 0},
    // A beacon kind's owner reads a beacon-set record or takes kind << 8 |
    // sector from these; the extended marker beacon reads nothing.
    {0x1000, c_uExtendedMarkerBeacon}, {0x1001, c_uExtendedMarkerBeacon}, {0x1002, c_uExtendedMarkerBeacon},
    {0x1003, c_uExtendedMarkerBeacon}, {0x1004, c_uExtendedMarkerBeacon},
    // The catapult, the bumper, the cable car, the movable block and the push bomb read a hero from the data of these.
    {0x093F, 0, c_uCatapult}, {0x0940, 0, c_uCatapult}, {0x093F, 0, c_uBumper}, {0x0940, 0, c_uBumper},
    {0x093F, 0, c_uCableCar}, {0x0940, 0, c_uCableCar}, {0x093F, 0, c_uMovableBloc}, {0x093F, 0, c_uPushBomb},
    {0x0940, 0, c_uPushBomb},
    // The game's hero reads a monolith's 12-byte impact position from these.
    {0x2801, 0, c_uR5Hero}, {0x2802, 0, c_uR5Hero},
    // The slot machine reads the landed enemy, the shopping area its hero, the
    // particles sequencer a placement record (28 bytes) or a node.
    {0x1300, 0, c_uSlotMachine}, {0x093F, 0, c_uShoppingArea}, {0x0901, 0, c_uParticlesSequencer},
    {0x0903, 0, c_uParticlesSequencer},
};
}  // namespace

bool KTriggerActionReadsRecord(IKSerializable const* a_pTarget, uint16_t a_u16Message)
{
    if (!a_pTarget)
    {
        return false;
    }
    for (SRecordMessage const& row : c_aRecordMessages)
    {
        if (row.m_u16Message == a_u16Message && (row.m_uOnlyIdent == 0 || a_pTarget->IsKindOfClass(row.m_uOnlyIdent)))
        {
            return row.m_uExemptIdent == 0 || !a_pTarget->IsKindOfClass(row.m_uExemptIdent);
        }
    }
    return false;
}

int CTriggerAction::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    m_uArgument.m_u64 = 0;
    m_pTarget = nullptr;
    m_bRefused = false;
    uint32_t u32Kind = 0;
    if (!KReadReference(a_pFile, m_pTarget) || !KFileReadExact(a_pFile, &m_u16Message, 2) ||
        !KFileReadExact(a_pFile, &u32Kind, 4))
    {
        return 0;
    }
    switch (u32Kind)
    {
    case 0:
    {
        uint8_t u8Byte = 0;
        if (!KFileReadExact(a_pFile, &u8Byte, 1))
        {
            return 0;
        }
        std::memset(m_uArgument.m_au8, u8Byte, 4);
        break;
    }
    case 1:
    case 2:
        if (!KFileReadExact(a_pFile, m_uArgument.m_au8, 4))
        {
            return 0;
        }
        break;
    case 3:
        if (!KReadReference(a_pFile, m_uArgument.m_pObject))
        {
            return 0;
        }
        break;
    default:
        break;  // no argument bytes: it stays zero
    }
    if (KTriggerActionReadsRecord(m_pTarget, m_u16Message))
    {
        m_bRefused = true;
        KDebugTextAdd("Trigger action refused: its receiver reads a record from the message data");
    }
    return 1;
}

int CKTrigger::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    m_pActions = nullptr;
    m_u32ActionCount = 0;
    uint32_t u32Count = 0;
    if (!KReadReferenceOfKind(a_pFile, m_pEvaluator, IKEvaluator::c_uIdent, true) ||
        !KFileReadExact(a_pFile, &u32Count, 4))
    {
        return 0;
    }
    if (u32Count == 0)
    {
        return 1;
    }
    CKTriggerPools* pPools = CKTriggerPools::GetCurrent();
    auto* pActions = pPools ? static_cast<CTriggerAction*>(pPools->m_oActions.Take(u32Count)) : nullptr;
    if (!pActions)
    {
        return K_Err(0, "K_Err: a trigger asks more actions than the trigger service's pool holds");
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (pActions[i].Load(a_pFile, a_eType) != 1)
        {
            return 0;
        }
    }
    m_pActions = pActions;
    m_u32ActionCount = u32Count;
    return 1;
}
