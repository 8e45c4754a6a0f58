// The spatialized event call and its receivers (reach, filters, the sender's
// position, exact class only) and the sound call (plays at the signal's
// position, loops when the description can, stops and forgets its throttle
// when unregistered); on a recording audio module.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Common/Game/qBasicSoundGo.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Game/qSoundCall.h"
#include "Common/Game/qSoundDesc_testutil.h"

namespace
{
// A receiver kind of its own: the event call must not visit it.
class qCSpatialTestDerivedReceiver : public qCSpatiatializedEventReceiverGo
{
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
    ~qCSpatialEventTest() override
    {
        for (auto& p : m_vpReceivers)
            m_oScene.Remove(*p);
        g_vGameCallTestLog.clear();
    }
    // A receiver at the position with the filter; its signal logs "<name> <x> <y> <z>" with the position it got.
    qCSpatiatializedEventReceiverGo& Receiver(char const* a_szName, qCVec3 const& a_v, char const* a_szFilter,
                                              bool a_bDerived = false)
    {
        m_vpReceivers.push_back(a_bDerived ? std::make_unique<qCSpatialTestDerivedReceiver>()
                                           : std::make_unique<qCSpatiatializedEventReceiverGo>());
        qCSpatiatializedEventReceiverGo& r = *m_vpReceivers.back();
        r.SetInitialPos(a_v);
        r.m_sMessageFilter = a_szFilter;
        qCRecordingGameCall& c = *static_cast<qCRecordingGameCall*>(
            r.m_oSignal.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass));
        c.m_sTag = qCTStr<char>(a_szName);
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
        qCGameCallSignal oSignal(m_oSender);
        qCSpatiatializedEventGameCall& c = *static_cast<qCSpatiatializedEventGameCall*>(
            oSignal.CreateCall(*qCTRegisterClass<qCSpatiatializedEventGameCall>::ms_pMetaClass));
        c.m_sMessage = a_szMessage;
        c.m_fRadius = a_fRadius;
        if (*a_szForce)
            c.m_pForcePosition.SetTargetName(qCTStr<char>(a_szForce));
        oSignal.OnGameRegister(m_oScene);
        oSignal.OnPostGameRegister();
        oSignal.Call(qCGameCallSignalInfo(m_oSender, a_v));
        m_oScene.Frame(0.1f);
        m_oScene.Frame(0.1f);
        oSignal.OnGameUnregister();
        // Each receiver's signal queues its call; the order they run in is the queue's.
        std::vector<std::string> v;
        v.swap(g_vGameCallTestLog);
        std::sort(v.begin(), v.end());
        return v;
    }

    qCLogicTestScene m_oScene;
    qCBasicSoundGo m_oSender;
    std::vector<std::unique_ptr<qCSpatiatializedEventReceiverGo>> m_vpReceivers;
};
} // namespace

TEST_F(qCSpatialEventTest, ReachIsASphereOfTheSendersRadius)
{
    Receiver("edge", qCVec3(2.0f, 0.0f, 0.0f), "");
    Receiver("corner", qCVec3(2.0f, 2.0f, 0.0f), "");        // passes each axis, not the sphere
    Receiver("out", qCVec3(0.0f, 0.0f, -2.5f), "");
    qCSpatiatializedEventReceiverGo& rZero = Receiver("zero", qCVec3(0.0f, 1.0f, 0.0f), "");
    rZero.m_fRadius = 0.0f;                                  // its own radius is only drawn
    Receiver("derived", qCVec3(0.0f, 0.0f, 0.0f), "", true);
    // The receivers' calls see the sender's position.
    EXPECT_EQ(Send("", 2.0f, qCVec3(0.0f, 0.0f, 0.0f)), (std::vector<std::string>{"edge 0 0 0", "zero 0 0 0"}));
    EXPECT_EQ(Send("", 2.0f, qCVec3(4.0f, 0.0f, 0.0f)), (std::vector<std::string>{"edge 4 0 0"}));
}

TEST_F(qCSpatialEventTest, MessagesPassFiltersExactlyOrWhenEitherIsEmpty)
{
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
    for (auto const& r : aCases)
    {
        EXPECT_EQ(Send(r.m_szMessage, 1.0f, qCVec3::Null), r.m_vReached) << r.m_szMessage;
        qCSpatiatializedEventGameCall oCall;
        oCall.m_sMessage = r.m_szMessage;
        qCTString<char> s("Event: ");
        oCall.BuildShortName(s);
        EXPECT_EQ(std::string(s.m_sz), std::string("Event: ") + r.m_szMessage);
    }
}

TEST_F(qCSpatialEventTest, AnUnresolvedForcePositionSendsFromTheSignalsPosition)
{
    Receiver("near", qCVec3(10.0f, 0.0f, 0.0f), "");
    EXPECT_EQ(Send("", 1.0f, qCVec3(10.5f, 0.0f, 0.0f), "nobody"), std::vector<std::string>{"near 10.5 0 0"});
}

TEST(qCSoundCall, PlaysAtTheSignalsPositionLoopsAndForgetsItsThrottleWhenUnregistered)
{
    qCSoundDescRig oRig{"ui/a.wav"};
    qCLogicTestScene oScene;
    qCBasicSoundGo oSender;
    oSender.SetScene(&oScene);
    qCGameCallSignal oSignal(oSender);
    qCSoundCall& oCall =
        *static_cast<qCSoundCall*>(oSignal.CreateCall(*qCTRegisterClass<qCSoundCall>::ms_pMetaClass));
    oCall.m_oSound.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
    oCall.m_oSound.m_bCanLoop = true;
    auto Fire = [&](qCVec3 const& v)
    {
        oSignal.Call(qCGameCallSignalInfo(oSender, v));
        oScene.Frame(0.05f);
    };
    oSignal.OnGameRegister(oScene);
    oSignal.OnPostGameRegister();
    oScene.Frame(1.0f);
    oRig.m_oModule.Take();
    Fire(qCVec3(3.0f, 0.0f, 1.0f));
    EXPECT_EQ(oRig.m_oModule.TakePlays(),
              std::vector<std::string>{"3d ui/a.wav vol 0.5 pitch 1 loop 4294967295 fade -1 -1 dist 25 100 pos 3 0 1 vel 0 0 0"});
    EXPECT_GT(oCall.m_oSound.m_fLastPlayTime, 0.0f);
    Fire(qCVec3::Null);                                    // within the gasp: stopped, silent
    EXPECT_EQ(oRig.m_oModule.Take(), (std::vector<std::string>{"Play3d", "Stop"}));
    oSignal.OnGameUnregister();                            // nothing left playing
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
    oRig.m_oModule.TakePlays();
    Fire(qCVec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(oRig.m_oModule.TakePlays(), std::vector<std::string>{"2d ui/a.wav vol 0.5 pitch 1 loop 0 fade -1 -1"});
    qCTString<char> s;
    oCall.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "a.wav (2D)");
    oSignal.OnGameUnregister();
}
