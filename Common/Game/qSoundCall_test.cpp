// The spatialized event call and its receivers (reach, filters, the sender's
// position, exact class only) and the sound call (plays at the signal's
// position, loops when the description can, stops and forgets its throttle
// when unregistered); on a recording audio module.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Common/Game/qBasicSoundGo.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Game/qSoundCall.h"
#include "Common/Game/qSoundDesc_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// A receiver kind of its own: the event call must not visit it.
class qCSpatialTestDerivedReceiver : public qCSpatiatializedEventReceiverGo
{
    // A class id and meta class of its own make this a different exact class from its base,
    // although it adds no behaviour; that difference alone has to keep the event from visiting it.
    qDECLARE_CLASS(qCSpatialTestDerivedReceiver, qCSpatiatializedEventReceiverGo, 202310630)
    static void StaticConstructor(qCMetaClass&) {}

public:
    unsigned int GetClassId() const override { return c_uClassId; }
};
} // namespace

qIMPLEMENT_CLASS(qCSpatialTestDerivedReceiver);

namespace
{
class qCSpatialEventTest : public testing::Test
{
protected:
    // The scene is told to let go of each receiver while it still exists. Members are destroyed in
    // reverse order, so m_vpReceivers goes before m_oScene, and without this loop the scene would
    // outlive receivers it had been given.
    ~qCSpatialEventTest() override
    {
        for (auto& p : m_vpReceivers)
            m_oScene.Remove(*p);
        // The log is global to the process, so entries left here would leak into whichever test
        // reads it next.
        g_vGameCallTestLog.clear();
    }
    // A receiver at the position with the filter; its signal logs "<name> <x> <y> <z>" with the position it got.
    qCSpatiatializedEventReceiverGo& Receiver(char const* a_szName, qCVec3 const& a_v, char const* a_szFilter,
                                              bool a_bDerived = false)
    {
        // The fixture owns each receiver through its own heap allocation, so the reference
        // returned at the end stays valid when later calls make the vector grow.
        m_vpReceivers.push_back(a_bDerived ? std::make_unique<qCSpatialTestDerivedReceiver>()
                                           : std::make_unique<qCSpatiatializedEventReceiverGo>());
        qCSpatiatializedEventReceiverGo& r = *m_vpReceivers.back();
        r.SetInitialPos(a_v);
        r.m_sMessageFilter = a_szFilter;
        // CreateCall builds an object of the meta class it is given, which is what makes the
        // static_cast to that same class valid.
        qCRecordingGameCall& c = *static_cast<qCRecordingGameCall*>(
            r.m_oSignal.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass));
        c.m_sTag = qCTStr<char>(a_szName);
        // The callback extends the last log entry, so it relies on the recording call having
        // pushed its tag before m_fOnCall runs. Tag "edge" and position 4 0 0 end up as the single
        // entry "edge 4 0 0".
        c.m_fOnCall = [](qCRecordingGameCall& a_ro)
        {
            qCVec3 const v = a_ro.GetCurrentInfo()->GetPosition();
            char sz[64];
            std::snprintf(sz, sizeof(sz), " %g %g %g", double(v.m_fX), double(v.m_fY), double(v.m_fZ));
            g_vGameCallTestLog.back() += sz;
        };
        m_oScene.AddGameObject(r);
        m_oScene.Add(r);
        return r;
    }
    // Fires a sender's signal holding one event call with the message, radius
    // and force-position name, and runs the receivers' signals.
    std::vector<std::string> Send(char const* a_szMessage, float a_fRadius, qCVec3 const& a_v,
                                  char const* a_szForce = "")
    {
        g_vGameCallTestLog.clear();
        m_oSender.SetScene(&m_oScene);
        // The signal is local, so each Send starts with exactly one event call and nothing carries
        // over from an earlier send but the receivers and the scene.
        qCGameCallSignal oSignal(m_oSender);
        qCSpatiatializedEventGameCall& c = *static_cast<qCSpatiatializedEventGameCall*>(
            oSignal.CreateCall(*qCTRegisterClass<qCSpatiatializedEventGameCall>::ms_pMetaClass));
        c.m_sMessage = a_szMessage;
        c.m_fRadius = a_fRadius;
        // An empty name leaves m_pForcePosition untouched, so the signal's own position is used.
        if (*a_szForce)
            c.m_pForcePosition.SetTargetName(qCTStr<char>(a_szForce));
        // Both registration steps come before the call and the unregistering comes after the
        // frames, because the call needs the scene while it is being run.
        oSignal.OnGameRegister(m_oScene);
        oSignal.OnPostGameRegister();
        oSignal.Call(qCGameCallSignalInfo(m_oSender, a_v));
        // Signals queue their calls instead of running them on the spot, so the log is complete
        // after the frames have passed, not right after Call.
        m_oScene.Frame(0.1f);
        m_oScene.Frame(0.1f);
        oSignal.OnGameUnregister();
        // Each receiver's signal queues its call; the order they run in is the queue's.
        std::vector<std::string> v;
        v.swap(g_vGameCallTestLog);
        // Sorting makes the comparison independent of queue order, so expected lists must be
        // written in alphabetical order: "any", "lower", "upper".
        std::sort(v.begin(), v.end());
        return v;
    }

    // Declared first and therefore destroyed last, after the sender and the receivers that refer
    // to it.
    qCLogicTestScene m_oScene;
    qCBasicSoundGo m_oSender;
    std::vector<std::unique_ptr<qCSpatiatializedEventReceiverGo>> m_vpReceivers;
};
} // namespace

TEST_F(qCSpatialEventTest, ReachIsASphereOfTheSendersRadius)
{
    // Exactly 2 away from a sender at the origin with radius 2, so the boundary counts as inside.
    Receiver("edge", qCVec3(2.0f, 0.0f, 0.0f), "");
    // Its distance is the square root of 8, about 2.83, although neither axis exceeds 2; a box
    // test would wrongly let it in.
    Receiver("corner", qCVec3(2.0f, 2.0f, 0.0f), "");        // passes each axis, not the sphere
    Receiver("out", qCVec3(0.0f, 0.0f, -2.5f), "");
    // One unit from the origin, well within the sender's 2, so a miss could come from nothing but
    // its own radius of 0.
    qCSpatiatializedEventReceiverGo& rZero = Receiver("zero", qCVec3(0.0f, 1.0f, 0.0f), "");
    rZero.m_fRadius = 0.0f;                                  // its own radius is only drawn
    // It stands on the sender at distance 0 with an empty filter, so its absence from the results
    // below can be caused by its class alone.
    Receiver("derived", qCVec3(0.0f, 0.0f, 0.0f), "", true);
    // The receivers' calls see the sender's position.
    EXPECT_EQ(Send("", 2.0f, qCVec3(0.0f, 0.0f, 0.0f)), (std::vector<std::string>{"edge 0 0 0", "zero 0 0 0"}));
    // With the sender at x = 4, "edge" is again exactly 2 away, while "corner" is about 2.83 and
    // "zero" about 4.12 away. The logged 4 0 0 also shows that receivers get the sender's position
    // and not their own.
    EXPECT_EQ(Send("", 2.0f, qCVec3(4.0f, 0.0f, 0.0f)), (std::vector<std::string>{"edge 4 0 0"}));
    // A NaN radius or sender position reaches no one, rather than everyone.
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so the outcome depends on how the reach check is phrased:
    // rejecting on "distance > radius" would accept everyone, accepting on "distance <= radius"
    // accepts no one.
    EXPECT_EQ(Send("", fNaN, qCVec3(0.0f, 0.0f, 0.0f)), std::vector<std::string>{});
    EXPECT_EQ(Send("", 2.0f, qCVec3(fNaN, 0.0f, 0.0f)), std::vector<std::string>{});
}

TEST_F(qCSpatialEventTest, MessagesPassFiltersExactlyOrWhenEitherIsEmpty)
{
    // All three receivers share the sender's position, so distance cannot decide any of the cases;
    // the filter does.
    Receiver("any", qCVec3::Null, "");
    Receiver("lower", qCVec3::Null, "open");
    Receiver("upper", qCVec3::Null, "Open");
    struct
    {
        char const* m_szMessage;
        std::vector<std::string> m_vReached;
    } const aCases[] = {
        {"", {"any 0 0 0", "lower 0 0 0", "upper 0 0 0"}},
        {"Open", {"any 0 0 0", "upper 0 0 0"}},
        {"open", {"any 0 0 0", "lower 0 0 0"}},
        {"Close", {"any 0 0 0"}},
    };
    // An empty message passes each filter and an empty filter passes each message; otherwise the
    // two must match including case, so "Open" misses "open", and "Close" gets through to "any"
    // alone.
    for (auto const& r : aCases)
    {
        EXPECT_EQ(Send(r.m_szMessage, 1.0f, qCVec3::Null), r.m_vReached) << r.m_szMessage;
        qCSpatiatializedEventGameCall oCall;
        oCall.m_sMessage = r.m_szMessage;
        // The string is filled beforehand to show that this BuildShortName appends, unlike the one
        // of qCSoundDesc, which assigns over the output when it has a reference.
        qCTString<char> s("Event: ");
        oCall.BuildShortName(s);
        EXPECT_EQ(std::string(s.m_sz), std::string("Event: ") + r.m_szMessage);
    }
}

TEST_F(qCSpatialEventTest, AnUnresolvedForcePositionSendsFromTheSignalsPosition)
{
    Receiver("near", qCVec3(10.0f, 0.0f, 0.0f), "");
    // The force-position name resolves to nothing in this scene. From the signal's position the
    // receiver is 0.5 away and inside the radius of 1; from the world origin it would be 10 away
    // and unreached.
    EXPECT_EQ(Send("", 1.0f, qCVec3(10.5f, 0.0f, 0.0f), "nobody"), std::vector<std::string>{"near 10.5 0 0"});
}

TEST(qCSoundCall, PlaysAtTheSignalsPositionLoopsAndForgetsItsThrottleWhenUnregistered)
{
    // Declared first so that it is destroyed last: its destructor shuts the libraries down, which
    // must wait until the signal, its call and the scene are gone.
    qCSoundDescRig oRig{"ui/a.wav"};
    qCLogicTestScene oScene;
    qCBasicSoundGo oSender;
    oSender.SetScene(&oScene);
    qCGameCallSignal oSignal(oSender);
    qCSoundCall& oCall =
        *static_cast<qCSoundCall*>(oSignal.CreateCall(*qCTRegisterClass<qCSoundCall>::ms_pMetaClass));
    // The reference and the loop flag are set before registering because the load request is built
    // from both.
    oCall.m_oSound.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
    oCall.m_oSound.m_bCanLoop = true;
    auto Fire = [&](qCVec3 const& v)
    {
        oSignal.Call(qCGameCallSignalInfo(oSender, v));
        oScene.Frame(0.05f);
    };
    oSignal.OnGameRegister(oScene);
    oSignal.OnPostGameRegister();
    // Moves the clock off 0, so that a last play time above 0 later proves that a play was
    // recorded.
    oScene.Frame(1.0f);
    // Drops what loading recorded, leaving the plays and stops to be compared.
    oRig.m_oModule.Take();
    Fire(qCVec3(3.0f, 0.0f, 1.0f));
    // Volume 0.5, distances 25 and 100 and fade -1 -1 are the description's defaults. The loop
    // count 4294967295 is the largest 32-bit value, passed because m_bCanLoop is set; the 2D case
    // below, without it, gets 0.
    EXPECT_EQ(oRig.m_oModule.TakePlays(),
              std::vector<std::string>{"3d ui/a.wav vol 0.5 pitch 1 loop 4294967295 fade -1 -1 dist 25 100 pos 3 0 1 vel 0 0 0"});
    EXPECT_GT(oCall.m_oSound.m_fLastPlayTime, 0.0f);
    Fire(qCVec3::Null);                                    // within the gasp: stopped, silent
    // TakePlays left these events in place, so the first Fire's play is still listed. The second
    // Fire comes about 0.05 s later, under the 0.25 s gasp, and Play3d stops the given instance
    // before asking the throttle.
    EXPECT_EQ(oRig.m_oModule.Take(), (std::vector<std::string>{"Play3d", "Stop"}));
    oSignal.OnGameUnregister();                            // nothing left playing
    // Back to 0 on unregistering; otherwise the next play, about 0.1 s after the recorded one,
    // would be held back by the gasp of 0.25 s.
    EXPECT_EQ(oCall.m_oSound.m_fLastPlayTime, 0.0f);
    EXPECT_TRUE(oRig.m_oModule.Take().empty());
    // Registered again: plays at once; unregistering stops the loop and clears the throttle.
    oSignal.OnGameRegister(oScene);
    oSignal.OnPostGameRegister();
    Fire(qCVec3::Null);
    EXPECT_GT(oCall.m_oSound.m_fLastPlayTime, 0.0f);
    oSignal.OnGameUnregister();
    EXPECT_EQ(oRig.m_oModule.Take(), (std::vector<std::string>{"Play3d", "Stop"}));
    EXPECT_EQ(oCall.m_oSound.m_fLastPlayTime, 0.0f);
    // A 2D description plays without position.
    oCall.m_oSound.m_b2d = true;
    oCall.m_oSound.m_bCanLoop = false;
    oSignal.OnGameRegister(oScene);
    oSignal.OnPostGameRegister();
    // Take did not consume the play descriptions, so the earlier 3D one is dropped here.
    oRig.m_oModule.TakePlays();
    Fire(qCVec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(oRig.m_oModule.TakePlays(), std::vector<std::string>{"2d ui/a.wav vol 0.5 pitch 1 loop 0 fade -1 -1"});
    qCTString<char> s;
    oCall.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "a.wav (2D)");
    oSignal.OnGameUnregister();
}
// The three stored forms written by hand, each field with a value of its
// own: the receiver's filter, signal, position and radius; the event call's
// message, radius and force-position name; the sound call's nested description.
TEST(SpatializedEventAndSoundCall, StoredFormsWrittenByHand)
{
    std::string const sHead = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n";
    // The super class chain shared by both calls, numbered from 1 because each call puts its own
    // class in slot 0. The Classes count in each header must include these three.
    std::string const sCallClasses = "*Class1=qIGameCall[8235](1.1)<[8230]\n"
                                     "*Class2=qISerializableCall0[8230](1.1)<[1941868]\n"
                                     "*Class3=qISerializable[1941868](1.0)\n";
    qCSpatiatializedEventReceiverGo oReceiver;
    // The values carry no field names, so they are matched by order alone; a distinct value per
    // field lets a swapped pair show up. Vector.Length=0 gives the receiver a signal without
    // calls. The load is asserted because the later checks would otherwise compare defaults.
    ASSERT_TRUE(qTestLoadText(
        sHead + "*Classes=7\n*Class0=qCSpatiatializedEventReceiverGo[202310629](1.0)<[6034]\n"
                "*Class1=qCGameObject[6034](1.11)<[6033]\n*Class2=qIGameObject[6033](1.0)<[45427]\n"
                "*Class3=qIGameComposite[45427](1.0)<[45428]\n*Class4=qIGameAtom[45428](1.1)<[836570]\n"
                "*Class5=qISynchronizable[836570](1.1)<[1941868]\n*Class6=qISerializable[1941868](1.0)\n"
                "*Objects=0\nObject=C0\n{\nb|SyncAllowed=0\ns|=\ns|=\nb|=0\nb|=1\nb|=1\nb|=1\nu|=0\nu|=0\nb|=0\n"
                "s|=Open\nu|Version=1\n// typeof(_qCVector)\nu|Vector.Length=0\nu|=1\nb|=0\n"
                "f|=1\nf|=2\nf|=3\nf|=4\n}\n",
        oReceiver));
    EXPECT_STREQ(oReceiver.m_sMessageFilter.m_sz, "Open");
    EXPECT_EQ(oReceiver.m_v3Pos, qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(oReceiver.m_fRadius, 4.0f);

    qCSpatiatializedEventGameCall oEvent;
    ASSERT_TRUE(qTestLoadText(sHead + "*Classes=4\n*Class0=qCSpatiatializedEventGameCall[202310188](1.0)<[8235]\n" +
                                  sCallClasses +
                                  "*Objects=0\nObject=C0\n{\nb|Enable=1\nf|Delay=0.5\ns|=Open\nf|=4\ni|=2\n"
                                  "s|=scene:Door\n}\n",
                              oEvent));
    EXPECT_EQ(oEvent.m_fDelay, 0.5f);
    EXPECT_STREQ(oEvent.m_sMessage.m_sz, "Open");
    EXPECT_EQ(oEvent.m_fRadius, 4.0f);
    EXPECT_STREQ(oEvent.m_pForcePosition.GetTargetName().m_sz, "scene:Door");

    qCSoundCall oSound;
    // The block after =C4 is the nested description, read in the order of qCSoundDesc::Serialize:
    // archive and path, gasp 0.5, volume 0.75, distances 2 and 9, pitch 1.5 with spread 0.2, fade
    // 0.5 and 3, then 2D on and looping off.
    ASSERT_TRUE(qTestLoadText(sHead + "*Classes=5\n*Class0=qCSoundCall[206885100](1.0)<[8235]\n" + sCallClasses +
                                  "*Class4=qCSoundDesc[151943977](1.8)<[1941868]\n*Objects=0\nObject=C0\n{\n"
                                  "b|Enable=1\nf|Delay=0.5\n=C4\n{\ns|=snd\ns|=ui/a.wav\nf|=0.5\nf|=0.75\nf|=2\n"
                                  "f|=9\nf|=1.5\nf|=0.2\nf|=0.5\nf|=3\nb|=1\nb|=0\n}\n}\n",
                              oSound));
    EXPECT_EQ(oSound.m_fDelay, 0.5f);
    qCSoundDesc const& r = oSound.m_oSound;
    EXPECT_STREQ(r.m_rrSound.GetFileName().m_sz, "a.wav");
    EXPECT_EQ(r.m_fGaspDuration, 0.5f);
    EXPECT_EQ(r.m_fVolume, 0.75f);
    EXPECT_EQ(r.m_fMinDistance, 2.0f);
    EXPECT_EQ(r.m_fMaxDistance, 9.0f);
    EXPECT_EQ(r.m_fPitch, 1.5f);
    EXPECT_EQ(r.m_fPitchRandom, 0.2f);
    EXPECT_EQ(r.m_oFade.m_fFadeIn, 0.5f);
    EXPECT_EQ(r.m_oFade.m_fFadeOut, 3.0f);
    // The two flags are stored with opposite values, so reading them in the wrong order would fail
    // here.
    EXPECT_TRUE(r.m_b2d);
    EXPECT_FALSE(r.m_bCanLoop);
}
