// The extended marker beacon: its factory row, its switch by messages, game
// states and the default state, and its switch word in the passes.
#include "Commun/K/KExtendedMarkerBeacon/CKExtendedMarkerBeacon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"

namespace
{
using Bytes = std::vector<unsigned char>;

// The marker beacon's 28 bytes, then the switch word when given.
Bytes BeaconRecord(bool a_bWithSwitch, uint32_t a_u32Switch)
{
    // Seven floats of 4 bytes make the 28. The first three are the position the load test looks
    // for.
    float const afData[7] = {1, 2, 3, 0.5f, 0.5f, 0.5f, 0.5f};
    Bytes bytes(28);
    std::memcpy(bytes.data(), afData, 28);
    if (a_bWithSwitch)
    {
        // The resize keeps the first 28 bytes, and the word goes in at offset 28, right behind
        // them.
        bytes.resize(32);
        std::memcpy(bytes.data() + 28, &a_u32Switch, 4);
    }
    return bytes;
}

TEST(CKExtendedMarkerBeaconTest, RegistrationRowAndKinds)
{
    CKTestWorld w;
    EXPECT_EQ(CKExtendedMarkerBeacon::c_uIdent, 15628u);
    EXPECT_EQ(CKMarkerBeacon::c_uIdent, 13708u);
    IKBaseClass* pObject = InternKCreateClassTI(12, 244);
    ASSERT_NE(dynamic_cast<CKExtendedMarkerBeacon*>(pObject), nullptr);
    unsigned const auKinds[] = {15628, 13708, 12};
    // The listed 15628 is 244 * 64 + 12, and the bound 16384 is 256 * 64. The loop asks about each
    // identity below it, so a kind claimed by mistake fails as well as a missing one.
    for (unsigned uIdent = 0; uIdent < 16384; ++uIdent)
    {
        bool const bListed = std::find(std::begin(auKinds), std::end(auKinds), uIdent) != std::end(auKinds);
        EXPECT_EQ(pObject->IsKindOfClass(uIdent), bListed) << uIdent;
    }
    EXPECT_EQ(static_cast<CKExtendedMarkerBeacon*>(pObject)->m_u32Switch, 0u);
    KDeleteClass(pObject);
}

TEST(CKExtendedMarkerBeaconTest, MessagesAndGameStatesSwitchBitZeroOnly)
{
    CKExtendedMarkerBeacon beacon;
    beacon.m_u32Switch = 0xF0;  // other bits of the word stay as they are
    struct SMessage
    {
        unsigned short m_u16Id;
        unsigned m_uAnswer;
        uint32_t m_u32Switch;  // after it
    };
    // The rows run in order on one beacon, each starting from the word the row before left. On and
    // off are both sent twice, to show that the messages set a state and do not toggle it.
    SMessage const aMessages[] = {
        {0x1000, 0, 0xF1}, {0x1000, 0, 0xF1}, {0x1002, 1, 0xF1}, {0x1001, 0, 0xF0},
        {0x1001, 0, 0xF0}, {0x1004, 1, 0xF0}, {0x0000, 1, 0xF0}, {0x1100, 1, 0xF0},
    };
    int iData = 7;
    for (SMessage const& m : aMessages)
    {
        EXPECT_EQ(beacon.MessageProc(m.m_u16Id, &iData), m.m_uAnswer) << std::hex << m.m_u16Id;
        EXPECT_EQ(beacon.m_u32Switch, m.m_u32Switch) << std::hex << m.m_u16Id;
    }
    EXPECT_EQ(iData, 7) << "no data read";

    struct SState
    {
        uint32_t m_u32Kind;
        uint32_t m_u32Value;
        int m_iAnswer;
        bool m_bOn;  // after it
    };
    // The messages above end at 0xF0, so the first row starts switched off. The rows with values 2
    // and 0xFFFFFFFF answer 1 yet keep the state before them, once on and once off.
    SState const aStates[] = {
        {100, 0, 1, true}, {100, 2, 1, true},   {100, 1, 1, false}, {100, 0xFFFFFFFF, 1, false},
        {4, 0, 0, false},  {101, 0, 0, false},  {100, 0, 1, true},  {0, 1, 0, true},
    };
    for (SState const& c : aStates)
    {
        SApplyGameState state;
        state.m_u32Kind = c.m_u32Kind;
        state.m_u32Value = c.m_u32Value;
        EXPECT_EQ(beacon.SetGameState(&state), c.m_iAnswer) << c.m_u32Kind << " " << c.m_u32Value;
        EXPECT_EQ(beacon.IsOn(), c.m_bOn) << c.m_u32Kind << " " << c.m_u32Value;
        // With bit 0 masked out, the rest of the word must still be the 0xF0 set at the start.
        EXPECT_EQ(beacon.m_u32Switch & ~1u, 0xF0u);
    }
    EXPECT_EQ(beacon.SetGameState(nullptr), 0);
}

TEST(CKExtendedMarkerBeaconTest, TheDefaultStateIsTheInitialBitWhateverTheArgument)
{
    struct SCase
    {
        uint32_t m_u32Switch;
        bool m_bArgument;
        uint32_t m_u32After;
    };
    // 0x1 ends as 0x0 because the current bit does not survive, while 0x2 ends as 0x3 because the
    // initial bit is copied and also kept.
    SCase const aCases[] = {{0x0, true, 0x0}, {0x1, false, 0x0}, {0x1, true, 0x0},
                            {0x2, false, 0x3}, {0x2, true, 0x3}, {0x3, false, 0x3}};
    for (SCase const& c : aCases)
    {
        CKExtendedMarkerBeacon beacon;
        beacon.m_u32Switch = c.m_u32Switch;
        beacon.SetDefaultState(c.m_bArgument);
        EXPECT_EQ(beacon.m_u32Switch, c.m_u32After) << c.m_u32Switch << " " << c.m_bArgument;
    }
}

TEST(CKExtendedMarkerBeaconTest, TheSwitchWordIsReadAndWrittenExceptInTheSavingPasses)
{
    // Types 0 to 7 take in both edges of the range 4 to 6, where the word is left out.
    for (int iType = 0; iType <= 7; ++iType)
    {
        auto const eType = ESerializationType(iType);
        bool const bSwitch = iType < 4 || iType > 6;
        SCOPED_TRACE(iType);
        CKExtendedMarkerBeacon beacon;
        CKTestMemFile file(BeaconRecord(bSwitch, 0x2));
        ASSERT_EQ(beacon.Load(&file, eType), 1);
        EXPECT_EQ(beacon.m_vPosition, CVector3(1, 2, 3));
        // Without the word in the record, the member keeps its starting 0.
        EXPECT_EQ(beacon.m_u32Switch, bSwitch ? 0x2u : 0u);
        EXPECT_EQ(file.Tell(), bSwitch ? 32 : 28) << "nothing read past its own data";

        // The marker beacon writes nothing; the switch word follows it.
        beacon.m_u32Switch = 0x3;
        CKTestMemFile out;
        ASSERT_EQ(beacon.Save(&out, eType), 1);
        EXPECT_EQ(out.m_Bytes, (bSwitch ? Bytes{3, 0, 0, 0} : Bytes{}));

        // Cut anywhere: 0.
        Bytes const record = BeaconRecord(bSwitch, 0x2);
        // The full length is not among the cuts: they stop at 31 bytes with the word and at 27
        // without. Cuts from 28 to 31 let the marker beacon load and fail in the switch word.
        for (size_t uCut = 0; uCut < record.size(); ++uCut)
        {
            CKExtendedMarkerBeacon other;
            CKTestMemFile cut(Bytes(record.begin(), record.begin() + long(uCut)));
            EXPECT_EQ(other.Load(&cut, eType), 0) << uCut;
        }
    }
}
}  // namespace
