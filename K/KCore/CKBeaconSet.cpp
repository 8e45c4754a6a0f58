// A beacon set's reading: its header here, its beacons by its owner.
#include "K/KCore/CKBeaconSet.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"

int CKBeaconSet::Load(IKFile* a_pFile, ESerializationType)
{
    uint8_t au8Head[12];  // count, size, bits, layout, owner value, owner byte, first bit
    if (!KFileReadExact(a_pFile, au8Head, sizeof au8Head))
    {
        return 0;
    }
    m_u32NbBeacons = uint32_t(au8Head[0]) | uint32_t(au8Head[1]) << 8 | uint32_t(au8Head[2]) << 16 |
                     uint32_t(au8Head[3]) << 24;
    m_u8BeaconSize = au8Head[4];
    m_u8BitsPerBeacon = au8Head[5];
    m_u8LayoutKind = au8Head[6];
    m_u16OwnerValue = uint16_t(au8Head[7] | au8Head[8] << 8);
    m_u8OwnerByte = au8Head[9];
    m_u16FirstBit = uint16_t(au8Head[10] | au8Head[11] << 8);
    m_pNext = nullptr;
    m_u32SortKey = c_u32NoKey;
    m_pBeacons = nullptr;
    if (m_u32NbBeacons == 0)
    {
        return 1;
    }
    IKSrvBeaconSets* pService = g_pYellowPages ? g_pYellowPages->GetBeaconSets() : nullptr;
    uint64_t const u64Bytes = uint64_t(m_u32NbBeacons) * m_u8BeaconSize;
    IKSerializable* pOwner = nullptr;
    uint32_t u32Skipped = 0;
    if (!pService || !pService->BeaconBitsFit(m_u16FirstBit, uint64_t(m_u32NbBeacons) * m_u8BitsPerBeacon) ||
        !KReadReference(a_pFile, pOwner) || !KFileReadExact(a_pFile, &u32Skipped, 4))
    {
        return 0;
    }
    m_pBeacons = pService->AllocateBeaconSetBeacons(u64Bytes);
    // Without an owner that reads them the beacons' bytes would be taken for
    // the next object's.
    if ((u64Bytes != 0 && !m_pBeacons) || !pOwner)
    {
        m_pBeacons = nullptr;
        return 0;
    }
    SKBeaconInput oInput;
    oInput.m_pFile = a_pFile;
    oInput.m_pSet = this;
    oInput.m_u32Remaining = m_u32NbBeacons;
    oInput.m_pBeacon = m_pBeacons;
    oInput.m_u16OwnerValue = m_u16OwnerValue;
    oInput.m_u8OwnerByte = m_u8OwnerByte;
    oInput.m_u8LayoutKind = m_u8LayoutKind;
    return pOwner->MessageProc(IKSrvBeaconSets::eMsgReadBeacons, &oInput) == 0 ? 1 : 0;
}
