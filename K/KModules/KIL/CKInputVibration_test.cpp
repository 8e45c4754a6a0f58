// Vibration requests through the pads to the recording host, on the
// real-time clock; the pad adapter; the pads around a declared system message.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "K/KModules/KIL/CKVibrationData.h"
#include "K/KModules/KIL/KTestInput.h"

namespace
{
using namespace kil;
using Sent = std::vector<std::pair<unsigned, float>>;

// Drives vibration requests through CKInput to a host that records what the pads send. A test
// starts or stops requests, Frame runs an update with the real-time clock at its second argument,
// and Take hands back the (motor, value) pairs recorded since the previous Take. Owners serve as
// identities told apart by address, so these objects need no content. Requests sit in a linked
// list inside the input, which the tests walk to check order, end times and levels. The last tests
// work on a pad or on the vibration data directly, without the request list.
struct SOwner : TKTestClass<13, 3, IKSerializable>
{
};

// The host and owners are members of the derived class, so they exist before the constructor body
// loads the record and are destroyed before the input in the base class.
class CVibrationWorld : public CInputWorld
{
public:
    CVibrationWorld()
    {
        SRecordSpec spec = StandardRecord();
        // Two pads make index 1 usable and index 2 the first one out of range.
        spec.m_u8Pads = 2;
        Load(spec);
        m_Input.PostLoad(eSerializationGame);
    }
    Sent Take()
    {
        // A moved-from vector holds an unspecified value, so the explicit clear is what guarantees
        // that the next Take starts from an empty record.
        Sent sent = std::move(m_Host.m_Sent);
        m_Host.m_Sent.clear();
        return sent;
    }
    int ActiveCount() const
    {
        int i = 0;
        for (SKVibrationRequest* p = m_Input.m_pActiveRequests; p; p = p->m_pNext)
        {
            ++i;
        }
        return i;
    }
    CTestPadHost m_Host;
    SOwner m_aOwners[8];
};

TEST(CKInputVibration, HighestLevelWinsAndOnlyChangesAreSent)
{
    CVibrationWorld w;
    CKInput& in = w.m_Input;
    ASSERT_EQ(in.StartPadVibration(&w.m_aOwners[0], 0, 0, 0, 100), 1);
    ASSERT_EQ(in.StartPadVibration(&w.m_aOwners[1], 0, 0, 0, 200), 1);
    // The motor differs from the running request (1 against 0) and the start is still refused: the
    // motor is not part of a request's identity.
    EXPECT_EQ(in.StartPadVibration(&w.m_aOwners[1], 0, 0, 1, 50), 0) << "one request per (owner, key)";
    w.Frame(0.0f, 1.0f);
    // Levels 100 and 200 compete for motor 0; one value goes out, 200 / 256 = 0.78125, and the 100
    // waits in the list.
    EXPECT_EQ(w.Take(), (Sent{{0, 200 / 256.0f}}));
    EXPECT_EQ(in.m_ppPads[0]->m_au8MotorLevels[0], 1) << "motor 0 keeps on or off";
    w.Frame(0.0f, 1.1f);
    EXPECT_TRUE(w.Take().empty());
    ASSERT_EQ(in.StopPadVibration(&w.m_aOwners[1], 0), 1);
    EXPECT_EQ(in.StopPadVibration(&w.m_aOwners[1], 0), 0);
    w.Frame(0.0f, 1.2f);
    // With the 200 gone, the 100 becomes the highest and is sent as 100 / 256 = 0.390625. The
    // motor was already running, so the level takes the update path, which stores the raw 100
    // where a start stored 1.
    EXPECT_EQ(w.Take(), (Sent{{0, 100 / 256.0f}})) << "UpdateVibrationValue(0, 100)";
    EXPECT_EQ(in.m_ppPads[0]->m_au8MotorLevels[0], 100);
    in.StopPadVibration(&w.m_aOwners[0], 0);
    w.Frame(0.0f, 1.3f);
    EXPECT_EQ(w.Take(), (Sent{{0, 0.0f}}));
    EXPECT_EQ(in.GetMotor(0, 0)->m_u32State, 1u);
}

TEST(CKInputVibration, TimedRequestExpiresStrictlyAfterItsEnd)
{
    CVibrationWorld w;
    // The clock must be set before the start, because the end time is taken from it: 10.0 + 0.5 =
    // 10.5.
    w.m_Time.Set(0.0f, 10.0f);
    ASSERT_EQ(w.m_Input.StartPadTimedVibration(&w.m_aOwners[0], 4, 1, 1, 64, 0.5f), 1);
    w.Frame(0.0f, 10.5f);
    EXPECT_EQ(w.Take(), (Sent{{1, 0.25f}})) << "pad 1 vibrates the host's first pad too";
    EXPECT_EQ(w.ActiveCount(), 1) << "now equals the end: kept";
    // The step past the end must be large enough for a float: near 10.5 neighbouring values lie
    // about 0.000001 apart, so 10.50001 is distinct from 10.5.
    w.Frame(0.0f, 10.50001f);
    EXPECT_EQ(w.ActiveCount(), 0);
    EXPECT_EQ(w.Take(), (Sent{{1, 0.0f}}));
}

// A level's vibration data gives the duration: one that is not a number has
// no end to wait for, and must not hold the motor running until the owner
// stops it (a timed request's owner seldom does).
TEST(CKInputVibration, ATimedRequestWithoutANumberForItsDurationEndsAtOnce)
{
    CVibrationWorld w;
    w.m_Time.Set(0.0f, 3.0f);
    // 3.0 plus a NaN is a NaN, and an ordered comparison with it is false, so a plain "now is
    // later than the end" check would keep this request for good.
    ASSERT_EQ(w.m_Input.StartPadTimedVibration(&w.m_aOwners[0], 0, 0, 0, 200, std::nanf("")), 1);
    w.Frame(0.0f, 3.1f);
    EXPECT_EQ(w.ActiveCount(), 0);
    EXPECT_TRUE(w.Take().empty()) << "never started";
    // Owner 0 and key 0 are used again; the count of 0 above shows that the earlier request was
    // released.
    ASSERT_EQ(w.m_Input.StartPadTimedVibration(&w.m_aOwners[0], 0, 0, 0, 200, 1.0f), 1);
    w.Frame(0.0f, 3.2f);
    EXPECT_EQ(w.Take(), (Sent{{0, 200 / 256.0f}}));
    ASSERT_EQ(w.m_Input.StartPadTimedVibration(&w.m_aOwners[0], 0, 0, 0, 200, std::nanf("")), 1)
        << "renews the running one with the same bad duration";
    w.Frame(0.0f, 3.3f);
    EXPECT_EQ(w.ActiveCount(), 0);
    EXPECT_EQ(w.Take(), (Sent{{0, 0.0f}})) << "the running motor stops";
}

TEST(CKInputVibration, DisabledKeepsRequestsAndSendsNothing)
{
    CVibrationWorld w;
    CKInput& in = w.m_Input;
    in.ActiveVibration(false);
    w.m_Time.Set(0.0f, 0.0f);
    // This one ends at 0 + 1.0 = 1.0: the frame at 0.5 keeps it and the frame at 2.0 drops it,
    // although vibration is off throughout.
    in.StartPadTimedVibration(&w.m_aOwners[0], 0, 0, 0, 90, 1.0f);
    in.StartPadVibration(&w.m_aOwners[1], 0, 0, 1, 30);
    w.Frame(0.0f, 0.5f);
    w.Frame(0.0f, 2.0f);
    EXPECT_TRUE(w.Take().empty());
    EXPECT_EQ(w.ActiveCount(), 1) << "the timed one expired anyway";
    EXPECT_EQ(in.GetMotor(0, 1)->m_u8LastSent, 0) << "last sent levels untouched";
    in.ActiveVibration(true);
    // The last sent level is still 0, so the surviving request's 30 counts as a change and goes
    // out on the first enabled frame.
    w.Frame(0.0f, 2.1f);
    EXPECT_EQ(w.Take(), (Sent{{1, 30 / 256.0f}}));
}

TEST(CKInputVibration, DisablingStopsARunningMotorAtTheHost)
{
    CVibrationWorld w;
    w.m_Input.StartPadVibration(&w.m_aOwners[0], 0, 0, 1, 30);
    w.Frame(0.0f, 0.1f);
    w.Take();
    // Here the requests exist before vibration is switched off. The call itself sends the zero,
    // with no frame in between, and empties the list; requests started after the switch, as in the
    // previous test, are kept.
    w.m_Input.ActiveVibration(false);
    EXPECT_EQ(w.Take(), (Sent{{1, 0.0f}}));
    EXPECT_EQ(w.ActiveCount(), 0);
}

TEST(CKInputVibration, PauseSavesAndResumeRestoresTheRequests)
{
    CVibrationWorld w;
    CKInput& in = w.m_Input;
    w.m_Time.Set(0.0f, 5.0f);
    // The end times are 5 + 2 = 7 and 5 + 3 = 8, and the untimed request below carries -1. Resume
    // has to bring back these values.
    in.StartPadTimedVibration(&w.m_aOwners[0], 1, 0, 0, 10, 2.0f);
    in.StartPadTimedVibration(&w.m_aOwners[1], 1, 0, 1, 20, 3.0f);
    in.StartPadVibration(&w.m_aOwners[2], 1, 1, 0, 30);
    in.Pause();
    EXPECT_EQ(w.ActiveCount(), 0);
    EXPECT_EQ(in.m_aPauseSnapshot[0].m_pOwner, &w.m_aOwners[2]) << "list order: the newest first";
    // Three requests fill slots 0 to 2, and a null owner marks the first unused slot.
    EXPECT_EQ(in.m_aPauseSnapshot[3].m_pOwner, nullptr);
    // These two starts and the three saved requests would together fit the pool of five, so the
    // count of 3 after Resume shows that the saved list replaces them and is not added to them.
    in.StartPadVibration(&w.m_aOwners[3], 1, 0, 0, 40);
    in.StartPadVibration(&w.m_aOwners[4], 1, 0, 0, 50);
    in.Resume();
    ASSERT_EQ(w.ActiveCount(), 3);
    SKVibrationRequest const* p = in.m_pActiveRequests;
    EXPECT_EQ(p->m_pOwner, &w.m_aOwners[2]);
    EXPECT_FLOAT_EQ(p->m_fEndTime, -1.0f);
    p = p->m_pNext;
    EXPECT_EQ(p->m_pOwner, &w.m_aOwners[1]);
    EXPECT_FLOAT_EQ(p->m_fEndTime, 8.0f);
    EXPECT_EQ(p->m_pNext->m_pOwner, &w.m_aOwners[0]);
    EXPECT_FLOAT_EQ(p->m_pNext->m_fEndTime, 7.0f);
}

TEST(CKInputVibration, PoolOfFiveAndTimedRenewal)
{
    CVibrationWorld w;
    CKInput& in = w.m_Input;
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_EQ(in.StartPadVibration(&w.m_aOwners[i], 0, 0, 0, uint8_t(10 + i)), 1);
    }
    EXPECT_EQ(in.StartPadVibration(&w.m_aOwners[5], 0, 0, 0, 99), 0);
    EXPECT_EQ(w.ActiveCount(), 5);
    // Frees one of the five requests, leaving owners 4, 3, 2, 1 in list order.
    in.StopPadVibration(&w.m_aOwners[0], 0);
    // Renews every (owner, key) match, and takes the free request as well.
    w.m_Time.Set(0.0f, 3.0f);
    // The old request of owner 1 is renewed and the free one is taken for the same owner and key,
    // so the count goes from 4 to 5 and both end at 3 + 0.5 = 3.5.
    EXPECT_EQ(in.StartPadTimedVibration(&w.m_aOwners[1], 0, 0, 0, 77, 0.5f), 1);
    EXPECT_EQ(w.ActiveCount(), 5);
    int iMatches = 0;
    for (SKVibrationRequest* p = in.m_pActiveRequests; p; p = p->m_pNext)
    {
        if (p->m_pOwner == &w.m_aOwners[1])
        {
            ++iMatches;
            EXPECT_EQ(p->m_u8Level, 77);
            EXPECT_FLOAT_EQ(p->m_fEndTime, 3.5f);
        }
    }
    EXPECT_EQ(iMatches, 2);
    // A result of 0 does not mean that nothing changed: the matching request has been renewed, and
    // the 0 tells that no new one could be added.
    EXPECT_EQ(in.StartPadTimedVibration(&w.m_aOwners[2], 0, 0, 0, 66, 0.5f), 0) << "renewed, none free";
    // The list is now owners 1, 4, 3, 2, 1, so three steps from the head reach the renewed request
    // of owner 2.
    EXPECT_EQ(in.m_pActiveRequests->m_pNext->m_pNext->m_pNext->m_u8Level, 66);
}

TEST(CKInputVibration, RefusesPadsAndMotorsItHasNot)
{
    CVibrationWorld w;
    CKInput& in = w.m_Input;
    EXPECT_EQ(in.StartPadVibration(&w.m_aOwners[0], 0, 2, 0, 10), 0);
    EXPECT_EQ(in.StartPadVibration(&w.m_aOwners[0], 0, 0, 2, 10), 0);
    EXPECT_EQ(in.StartPadTimedVibration(&w.m_aOwners[0], 0, 0, 5, 10, 1.0f), 0);
    EXPECT_EQ(w.ActiveCount(), 0);
    w.Frame(0.0f, 1.0f);
    EXPECT_TRUE(w.Take().empty());
}

TEST(CKInputVibration, StartsFromVibrationData)
{
    CVibrationWorld w;
    CKVibrationData data;
    data.m_pOwner = &w.m_aOwners[0];
    data.m_u8Motor = 1;
    data.m_u8Level = 128;
    data.m_u8Timed = 1;
    data.m_fDuration = 0.25f;
    w.m_Time.Set(0.0f, 1.0f);
    ASSERT_EQ(w.m_Input.StartPadVibration(&data), 1);
    EXPECT_FLOAT_EQ(w.m_Input.m_pActiveRequests->m_fEndTime, 1.25f);
    data.m_u8Timed = 0;
    // A new key keeps this start from matching the timed request that the same owner already runs
    // under key 0.
    data.m_u8Key = 1;
    ASSERT_EQ(w.m_Input.StartPadVibration(&data), 1);
    // The data still holds 0.25, but with the timed flag at 0 the request gets -1 in its place.
    EXPECT_FLOAT_EQ(w.m_Input.m_pActiveRequests->m_fDuration, -1.0f);
    EXPECT_EQ(w.m_Input.StartPadVibration(nullptr), 0);
}

TEST(CKInputVibration, SystemMessageStopsThePadsUntilItIsResolved)
{
    CVibrationWorld w;
    CKInput& in = w.m_Input;
    in.StartPadVibration(&w.m_aOwners[0], 0, 0, 0, 200);
    w.Frame(0.0f, 0.1f);
    ASSERT_EQ(w.Take(), (Sent{{0, 200 / 256.0f}}));
    in.SetActiveInputConfig(0, true);
    w.Pad(2) = 150;
    // A message declared (signalled while events are off, so no modal frames run here).
    w.m_Trc.DisableEvents();
    w.m_Trc.SignalTrc(7, 1, nullptr, nullptr, nullptr);
    w.m_Trc.EnableEvents();
    ASSERT_TRUE(w.m_Trc.IsValidTrcDeclared());
    w.Frame(0.1f, 0.2f);
    Sent const sentAtPause = w.Take();
    // A pair names the motor and not the pad, so two pads stopping motors 0 and 1 show up as the
    // same two pairs twice.
    EXPECT_EQ(sentAtPause, (Sent{{0, 0.0f}, {1, 0.0f}, {0, 0.0f}, {1, 0.0f}})) << "both pads, both motors";
    EXPECT_EQ(in.m_u8Suspended, 1);
    EXPECT_EQ(w.State(2), 0) << "no action ran";
    w.Frame(0.2f, 0.3f);
    EXPECT_TRUE(w.Take().empty()) << "paused once";
    w.m_Trc.TrcResolvedExternaly(7);
    w.Frame(0.3f, 0.4f);
    // The frame that finds the message resolved restores the request, sends its level again and
    // runs the actions, so state 2 takes the 150 held since before the pause.
    EXPECT_EQ(w.Take(), (Sent{{0, 200 / 256.0f}}));
    EXPECT_EQ(in.m_u8Suspended, 0);
    EXPECT_EQ(w.State(2), 150);
}

TEST(Q_CKPad, SendsLevelOver256ToTheFirstPad)
{
    Q_CKPad pad;
    {
        CTestPadHost host;
        // Motor 0 stores on or off, with 128 as the first level that counts as on, while the host
        // gets the unrounded value: 127 / 256, then 128 / 256 = 0.5.
        pad.StartVibration(0, 127);
        EXPECT_EQ(pad.m_au8MotorLevels[0], 0);
        pad.StartVibration(0, 128);
        EXPECT_EQ(pad.m_au8MotorLevels[0], 1);
        pad.StartVibration(1, 255);
        EXPECT_EQ(pad.m_au8MotorLevels[1], 255);
        // Motor 2 stores its level, but neither it nor motor 3 below appears in the host's list.
        pad.StartVibration(2, 200);
        EXPECT_EQ(pad.m_au8MotorLevels[2], 200);
        pad.UpdateVibrationValue(3, 9);
        // Clears the stored levels without telling the host; the expected list has no zero for
        // motor 1. StopVibration(0) further down does send one.
        pad.StopAllVibration();
        EXPECT_EQ(pad.m_au8MotorLevels[1], 0);
        pad.UpdateVibrationValue(1, 64);
        pad.StopVibration(0);
        pad.StopHardVibration(1);
        EXPECT_EQ(pad.m_au8MotorLevels[1], 0);
        EXPECT_EQ(pad.Pause(), 1);
        EXPECT_EQ(host.m_Sent,
                  (Sent{{0, 127 / 256.0f}, {0, 0.5f}, {1, 0.99609375f}, {1, 0.25f}, {0, 0.0f}}));
    }
    EXPECT_EQ(pad.StartVibration(0, 200), 1) << "no host: nothing sent";
    EXPECT_EQ(pad.InitPad(3, 4, 9, true, true), 1);
    EXPECT_EQ(pad.m_u8Port, 3);
    EXPECT_EQ(pad.m_u8Flag, 1);
    EXPECT_EQ(pad.m_au32TextIds[0], 0xFFFFFFFFu);
    EXPECT_EQ(pad.ReInitPad(), 1);
    EXPECT_EQ(pad.m_u8PadType, 4);
    EXPECT_EQ(pad.GetDevice(), nullptr);
    Q_CKMouse mouse;
    mouse.InitializeData(nullptr);
    EXPECT_EQ(mouse.m_au8Values[13], 0xFF);
}

TEST(CKVibrationData, ReadsAHandWrittenRecordFieldByField)
{
    // Pad 2, motor 1, level 200, duration 1.5 (0x3FC00000), timed 1.
    CKTestMemFile file(Bytes{2, 1, 200, 0x00, 0x00, 0xC0, 0x3F, 1});
    CKVibrationData read;
    // A stale key shows that Load resets it, since the record has no byte for it.
    read.m_u8Key = 7;
    ASSERT_EQ(read.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(file.m_uPosition, 8u);
    EXPECT_EQ(read.m_u8Pad, 2);
    EXPECT_EQ(read.m_u8Motor, 1);
    EXPECT_EQ(read.m_u8Level, 200);
    EXPECT_EQ(read.m_fDuration, 1.5f);
    EXPECT_EQ(read.m_u8Timed, 1);
    EXPECT_EQ(read.m_u8Key, 0);
    EXPECT_EQ(read.m_pOwner, nullptr);
}

TEST(CKVibrationData, RoundTripsItsFiveFields)
{
    CKTestWorld world;
    IKBaseClass* pObject = InternKCreateClassIdent(KMakeIdent(12, 51));
    auto* pData = dynamic_cast<CKVibrationData*>(pObject);
    ASSERT_NE(pData, nullptr);
    EXPECT_TRUE(pData->IsKindOfClass(eIdentIKComponent));
    pData->m_u8Pad = 1;
    pData->m_u8Motor = 1;
    pData->m_u8Level = 250;
    pData->m_u8Timed = 1;
    pData->m_fDuration = 2.5f;
    CKTestMemFile file;
    ASSERT_EQ(pData->Save(&file, eSerializationLevel), 1);
    EXPECT_EQ(file.m_Bytes.size(), 8u);
    CKVibrationData read;
    read.m_u8Key = 9;
    // Load reads from the file's position, which the writes have moved to the end, so it has to go
    // back to 0.
    file.m_uPosition = 0;
    ASSERT_EQ(read.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(read.m_u8Pad, 1);
    EXPECT_EQ(read.m_u8Motor, 1);
    EXPECT_EQ(read.m_u8Level, 250);
    EXPECT_EQ(read.m_u8Timed, 1);
    EXPECT_FLOAT_EQ(read.m_fDuration, 2.5f);
    EXPECT_EQ(read.m_u8Key, 0);
    // Seven of the eight bytes leave out the timed flag, the last field, so the reads before it
    // succeed and the final one fails.
    CKTestMemFile cut(Bytes(file.m_Bytes.begin(), file.m_Bytes.begin() + 7));
    EXPECT_EQ(read.Load(&cut, eSerializationLevel), 0x20002);
    KDeleteClass(pObject);
}
}  // namespace
