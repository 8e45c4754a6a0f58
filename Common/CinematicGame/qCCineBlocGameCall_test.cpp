// The call, event, value and controller blocs on objects of a level: method
// calls once per pass and on every frame, the game signal's info with and
// without a scene, named events, the value set (unknown, non-bool and
// untyped members refused) and the sub-cinematic's driven time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/CinematicGame/qCCineBlocDelegate.h"
#include "Common/CinematicGame/qCCineBlocGameCall.h"
#include "Common/CinematicGame/qCCineControlerCineBloc.h"
#include "Common/CinematicGame/qCCinematicGo_testutil.h"
#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

namespace
{
// An object with a bool, a float and a bool whose field names no type.
class qCCineTestValueGo : public qCGameObject
{
    qDECLARE_CLASS(qCCineTestValueGo, qCGameObject, 920986)
    static void StaticConstructor(qCMetaClass& a_roMetaClass)
    {
        qCCineTestValueGo const o;
        char const* const p = reinterpret_cast<char const*>(&o);
        auto const Offset = [p](void const* a_pMember)
        { return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - p); };
        qTRegisterAttribute<bool>(a_roMetaClass, 920987, "m_bFlag"_qs, Offset(&o.m_bFlag));
        qTRegisterAttribute<float>(a_roMetaClass, 920988, "m_fLevel"_qs, Offset(&o.m_fLevel));
        qTRegisterAttribute<bool>(a_roMetaClass, 920989, "m_bLoose"_qs, Offset(&o.m_bLoose)).SetType(nullptr);
    }

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool m_bFlag = false;
    float m_fLevel = 0.5f;
    bool m_bLoose = false;
};

class CallBlocs : public qCCineBlocSceneFixture
{
protected:
    qCGameCallTestGo& AddPoker(char const* a_szName) { return Add<qCGameCallTestGo>(a_szName); }
    static void Aim(qCGoDelegate& a_ro, char const* a_szTarget)
    {
        a_ro.m_oTarget.SetTargetName(qCTStr<char>(a_szTarget));
        a_ro.m_uMethodId = 920705;   // Sc_Poke
    }
};

bool CallLoad(std::string const& a_s, qISerializable& a_ro)
{
    return LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_s.data()), a_s.size(), a_ro);
}
} // namespace

qIMPLEMENT_CLASS(qCCineTestValueGo);

// Instant blocs act once per pass over their start: a looping cinematic of
// 2 s stepped by 0.5 s (the wrap takes a frame of its own) passes 0.5 s three
// times in 14 frames.
TEST_F(CallBlocs, InstantBlocsActOncePerLoopPass)
{
    qCGameCallTestGo& roPoker = AddPoker("Poker");
    qCCinematicGo& roListener = AddCinematic("Listener", 10.0f);
    qCineTestAdd(roListener.m_oCineCpt.m_oCinematic, "Ear", 0.0f, 1.0f);
    qCCineTestValueGo& roValue = Add<qCCineTestValueGo>("Value");
    Register();
    qCCinematic& roCine = NewCinematic(2.0f);
    Aim(AddBloc<qCCineBlocDelegate>(roCine, 0.5f).m_oDelegate, "level:Poker");
    qCGoNamedEventCineBloc& roEvent = AddBloc<qCGoNamedEventCineBloc>(roCine, 0.5f);
    roEvent.m_pTarget.SetTargetName("level:Listener"_qs);
    roEvent.m_sEventName = "Knock"_qs;
    qCCineBlocObjectValueSet& roSet = AddBloc<qCCineBlocObjectValueSet>(roCine, 0.5f);
    roSet.m_pTargetGoPtr.SetTargetName("level:Value"_qs);
    roSet.m_uMetaMemberId = 920987;
    Play(roCine, true);
    unsigned int uSets = 0;
    for (int i = 0; i < 14; ++i)
    {
        roValue.m_bFlag = false;
        roSet.m_bBoolValue = true;
        Step(roCine, 0.5f);
        uSets += roValue.m_bFlag;
    }
    EXPECT_EQ(roPoker.m_uPokes, 3u);
    EXPECT_EQ(uSets, 3u);
    EXPECT_EQ(qCineTestTakeLog(), "Ear event\nEar event\nEar event\n");
    EXPECT_EQ(roEvent.m_pTarget.Get(), &roListener) << "the target stays resolved";
}

// On duration with every frame: the entering frame calls twice.
TEST_F(CallBlocs, DelegateOnDurationCallsOnEveryFrame)
{
    qCGameCallTestGo& roPoker = AddPoker("Poker");
    Register();
    for (bool bEveryFrame : {false, true})
    {
        SCOPED_TRACE(bEveryFrame);
        roPoker.m_uPokes = 0;
        qCCinematic& roCine = NewCinematic(10.0f);
        qCCineBlocDelegateDuration& ro = AddBloc<qCCineBlocDelegateDuration>(roCine, 1.0f);
        ro.m_fDuration = 2.0f;
        ro.m_bCallAtEveryFrame = bEveryFrame;
        Aim(ro.m_oDelegate, "level:Poker");
        Play(roCine);
        std::string sPokes;
        for (int i = 0; i < 5; ++i)
        {
            Step(roCine, 1.0f);
            sPokes += std::to_string(roPoker.m_uPokes);
        }
        // The leaving frame updates the bloc once more, at its end.
        EXPECT_EQ(sPokes, bEveryFrame ? "23455" : "11111");
    }
}

// A delegate whose target came later is looked up again before the call;
// one that cannot be made is skipped.
TEST_F(CallBlocs, ADelegateIsLookedUpAgainWhenItCannotBeCalled)
{
    Register();
    qCCinematic& roCine = NewCinematic(10.0f);
    qCCineBlocDelegate& ro = AddBloc<qCCineBlocDelegate>(roCine, 1.0f);
    Aim(ro.m_oDelegate, "scene:Late");
    Play(roCine);
    EXPECT_FALSE(ro.m_oDelegate.CanInvoke());
    qCGameCallTestGo* const pLate = qCTRegisterClass<qCGameCallTestGo>::MetaClass()->CreateObjectPtrT<qCGameCallTestGo>();
    pLate->SetGoName("Late"_qs);
    m_oScene.RemoveLevel(m_oLevel);
    m_oLevel.AddGameObject(*pLate);
    m_oScene.AddLevel(m_oLevel, true);
    Step(roCine, 1.5f);
    EXPECT_EQ(pLate->m_uPokes, 1u);
    qCGameReport oReport;
    ro.GameCheck(qSGameCheck::SaveGame, oReport, nullptr);
    EXPECT_EQ(oReport.GetEntryCount(), 0u) << "checked at pre-start only";
}

// The signal's info: the scene and its game, no sender, the origin's translation.
TEST_F(CallBlocs, TheGameSignalCarriesTheCinematicsPlace)
{
    Register();
    m_oScene.GameStart();
    m_bStarted = true;
    std::string sSeen;
    for (bool bScene : {true, false})
    {
        SCOPED_TRACE(bScene);
        qCCinematic& roCine = NewCinematic(10.0f);
        if (!bScene)
            roCine.m_oContext.m_pScene = nullptr;
        roCine.m_oContext.m_m4Origin.SetRow(3, qCVec3(1, 2, 3));
        qCCineBlocGameCall& ro = AddBloc<qCCineBlocGameCall>(roCine, 0.0f);
        qCRecordingGameCall& roCall = *static_cast<qCRecordingGameCall*>(
            ro.m_oGameSignal.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass));
        roCall.m_sTag = bScene ? "with"_qs : "without"_qs;
        qCGameCallSignal const* const pSignal = &ro.m_oGameSignal;
        roCall.m_fOnCall = [&sSeen, pSignal, this](qCRecordingGameCall&)
        {
            qCGameCallSignalInfo const* const p = pSignal->m_pCurrentInfo;
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->m_pScene, &m_oScene);
            EXPECT_EQ(p->m_pGame, m_oScene.GetGame());
            EXPECT_EQ(p->m_pSender, nullptr);
            EXPECT_EQ(p->GetPosition().m_fZ, 3.0f);
            sSeen += "called;";
        };
        Play(roCine);
        m_oScene.Frame(0.1f);
        EXPECT_EQ(ro.m_oGameSignal.IsRegistered(), bScene);
    }
    EXPECT_EQ(sSeen, "called;") << "without a scene the signal has no schedule";
    g_vGameCallTestLog.clear();
}

// The value set writes a bool into a bool member only.
TEST_F(CallBlocs, TheValueSetWritesOnlyATypedBool)
{
    qCCineTestValueGo& roValue = Add<qCCineTestValueGo>("Value");
    Register();
    struct Case
    {
        unsigned int uMember;
        bool bFlag, bLoose;
        float fLevel;
        char const* szWhy;
    } const aCases[] = {
        {920987, true, false, 0.5f, "a bool member"},
        {920988, false, false, 0.5f, "a float member refuses a bool"},
        {920989, false, false, 0.5f, "a member without a type refuses it"},
        {123, false, false, 0.5f, "no such member"},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szWhy);
        roValue.m_bFlag = roValue.m_bLoose = false;
        roValue.m_fLevel = 0.5f;
        qCCinematic& roCine = NewCinematic(10.0f);
        qCCineBlocObjectValueSet& ro = AddBloc<qCCineBlocObjectValueSet>(roCine, 0.0f);
        EXPECT_EQ(ro.GetDuration(), 0.1f);
        EXPECT_FALSE(ro.CanSetDuration());
        ro.m_pTargetGoPtr.SetTargetName("level:Value"_qs);
        ro.m_uMetaMemberId = c.uMember;
        ro.m_bBoolValue = true;
        Play(roCine);
        EXPECT_EQ(ro.m_pResolvedTarget, &roValue);
        EXPECT_EQ(roValue.m_bFlag, c.bFlag);
        EXPECT_EQ(roValue.m_bLoose, c.bLoose);
        EXPECT_EQ(roValue.m_fLevel, c.fLevel);
    }
}

// Stretch 2 s over 6 s; loop 5 s over 2 s; plain: the bloc's time; the end
// stops the driven cinematic in every mode.
TEST_F(CallBlocs, TheControllerDrivesTheSubCinematicsTime)
{
    qCCinematicGo& roSix = AddCinematic("Six", 6.0f);
    qCCinematicGo& roTwo = AddCinematic("Two", 2.0f);
    qCCinematicGo& roTen = AddCinematic("Ten", 10.0f);
    Register();
    struct Case
    {
        qCCinematicGo* pSub;
        char const* szSub;
        float fBloc;
        bool bStretch, bLoop;
        float fAt, fExpected;
    } const aCases[] = {
        {&roSix, "level:Six", 2.0f, true, false, 1.0f, 3.0f},
        {&roSix, "level:Six", 2.0f, true, true, 2.0f, 6.0f},
        {&roTwo, "level:Two", 5.0f, false, true, 3.0f, 1.0f},
        {&roTen, "level:Ten", 5.0f, false, false, 3.0f, 3.0f},
        {&roTwo, "level:Two", 5.0f, false, false, 3.0f, 2.0f},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.szSub << " stretch " << c.bStretch << " loop " << c.bLoop);
        c.pSub->PlayCinematic(false);
        qCCinematic& roCine = NewCinematic(20.0f);
        qCCineControlerCineBloc& ro = AddBloc<qCCineControlerCineBloc>(roCine, 0.0f);
        ro.m_fDuration = c.fBloc;
        ro.m_bStretch = c.bStretch;
        ro.m_bLoop = c.bLoop;
        ro.m_pCineGo.SetTargetName(qCTStr<char>(c.szSub));
        Play(roCine);
        Step(roCine, c.fAt);
        EXPECT_FLOAT_EQ(c.pSub->m_oCineCpt.GetCinematicCurrentTime(), c.fExpected);
        EXPECT_TRUE(c.pSub->IsPlayingCinematic()) << "only the time is set";
        Step(roCine, c.fBloc);
        EXPECT_FALSE(c.pSub->IsPlayingCinematic());
    }
}

// A controller aimed at its own cinematic object, or two objects aimed at
// each other, would set a time that plays the very bloc setting it: the
// driven play does not run a play already in progress, and nothing recurses.
TEST_F(CallBlocs, AControllerNeverDrivesAPlayInProgress)
{
    qCCinematicGo& roSelf = AddCinematic("Self", 10.0f);
    qCCinematicGo& roA = AddCinematic("A", 10.0f);
    qCCinematicGo& roB = AddCinematic("B", 10.0f);
    auto const Aim = [](qCCinematicGo& a_ro, char const* a_szTarget)
    {
        qCCineControlerCineBloc* const p = qCineTestNew<qCCineControlerCineBloc>();
        p->m_fDuration = 5.0f;
        p->m_pCineGo.SetTargetName(qCTStr<char>(a_szTarget));
        a_ro.m_oCineCpt.m_oCinematic.AddBloc(*p);
    };
    Aim(roSelf, "level:Self");
    Aim(roA, "level:B");
    Aim(roB, "level:A");
    Register();
    for (qCCinematicGo* p : {&roSelf, &roA})
    {
        p->PlayCinematic(true);
        m_oScene.GrabScheduler().Run(qSTime{0.5f, 0.5f});
        EXPECT_TRUE(p->IsPlayingCinematic());
        // Past the bloc's end its exit stops the driven play, here its own.
        for (int i = 0; i < 12; ++i)
            m_oScene.GrabScheduler().Run(qSTime{0.5f, 0.5f});
        EXPECT_FALSE(p->IsPlayingCinematic());
        p->StopCinematic();
    }
    roB.StopCinematic();
}

// Looping over a sub-cinematic of no duration has no remainder: the bloc's
// time passes unchanged and nothing turns into a number that is not one.
TEST(CineControllerBloc, ALoopOverNoDurationPassesTheTime)
{
    qCCineControlerCineBloc o;
    o.m_fDuration = 4.0f;
    struct Case
    {
        bool bStretch, bLoop;
        float fTime, fDriven, fExpected;
    } const aCases[] = {
        {false, true, 3.0f, 0.0f, 3.0f},  {false, true, 3.0f, NAN, 3.0f},   {false, true, 3.0f, 2.0f, 1.0f},
        {true, false, 1.0f, 6.0f, 1.5f},  {true, false, NAN, 6.0f, 0.0f},   {true, false, -1.0f, 6.0f, 0.0f},
        {true, false, 9.0f, 6.0f, 6.0f},  {false, false, 3.0f, 0.0f, 3.0f},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.bStretch << c.bLoop << " " << c.fTime << " over " << c.fDriven);
        o.m_bStretch = c.bStretch;
        o.m_bLoop = c.bLoop;
        EXPECT_EQ(o.ComputeDrivenTime(c.fTime, c.fDriven), c.fExpected);
    }
}

// A controller written by hand: the duration bloc's fields, the driven
// object, then loop before stretch.
TEST(CallBlocStoredForm, AHandWrittenControllerReadsFieldByField)
{
    std::string const s = qCineTestTextFile(qCineTestDurationBlocRows({"qCCineControlerCineBloc[191944162](1.4)<[20520189]"}),
                                            "f|=1.5\nb|=1\ns|=Drive\nu|=2\nf|=3.5\ni|=2\ns|=level:Sub\nb|=1\nb|=0\n");
    qCCineControlerCineBloc o;
    ASSERT_TRUE(CallLoad(s, o)) << s;
    EXPECT_EQ(o.m_fStartTime, 1.5f);
    EXPECT_STREQ(o.m_sBlocName.m_sz, "Drive");
    EXPECT_EQ(o.m_uLine, 2u);
    EXPECT_EQ(o.GetDuration(), 3.5f);
    EXPECT_STREQ(o.m_pCineGo.GetTargetName().m_sz, "level:Sub");
    EXPECT_TRUE(o.m_bLoop);
    EXPECT_FALSE(o.m_bStretch);
}

TEST(CallBlocStoredForm, EveryKindRoundTrips)
{
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        auto const Save = [bBinary](qISerializable& a_ro) { return bBinary ? SaveBinary(a_ro) : SaveText(a_ro); };
        qCCineBlocDelegate oDelegate;
        oDelegate.m_fStartTime = 1.5f;
        oDelegate.m_oDelegate.m_oTarget.SetTargetName("level:Poker"_qs);
        oDelegate.m_oDelegate.m_uMethodId = 920705;
        qCCineBlocDelegateDuration oDuration;
        oDuration.m_fDuration = 2.5f;
        oDuration.m_bCallAtEveryFrame = true;
        oDuration.m_oDelegate.m_iSubObjectId = 7;
        qCCineBlocGameCall oSignal;
        static_cast<qCRecordingGameCall*>(oSignal.m_oGameSignal.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass))
            ->m_sTag = "t"_qs;
        qCGoNamedEventCineBloc oEvent;
        oEvent.m_pTarget.SetTargetName("level:Door"_qs);
        oEvent.m_sEventName = "Open"_qs;
        qCCineBlocObjectValueSet oSet;
        oSet.m_pTargetGoPtr.SetTargetName("level:Value"_qs);
        oSet.m_bBoolValue = true;
        oSet.m_uMetaMemberId = 920987;
        qCCineControlerCineBloc oControl;
        oControl.m_fDuration = 3.0f;
        oControl.m_pCineGo.SetTargetName("level:Six"_qs);
        oControl.m_bLoop = true;

        qCCineBlocDelegate oDelegateBack;
        qCCineBlocDelegateDuration oDurationBack;
        qCCineBlocGameCall oSignalBack;
        qCGoNamedEventCineBloc oEventBack;
        qCCineBlocObjectValueSet oSetBack;
        qCCineControlerCineBloc oControlBack;
        std::pair<qISerializable*, qISerializable*> const aPairs[] = {
            {&oDelegate, &oDelegateBack}, {&oDuration, &oDurationBack}, {&oSignal, &oSignalBack},
            {&oEvent, &oEventBack},       {&oSet, &oSetBack},           {&oControl, &oControlBack},
        };
        for (auto const& r : aPairs)
        {
            std::string const s = Save(*r.first);
            ASSERT_TRUE(CallLoad(s, *r.second)) << s;
            EXPECT_EQ(Save(*r.second), s);
            // Cut inside the stored fields: refused.
            qISerializable* const pCut = r.second->GetMetaClass()->CreateObjectPtrT<qISerializable>();
            EXPECT_FALSE(CallLoad(bBinary ? s.substr(0, s.size() - 2) : s.substr(0, s.size() / 2), *pCut));
            qISerializer::_DestroyObject(pCut);
        }
        EXPECT_EQ(oDelegateBack.m_oDelegate.m_uMethodId, 920705u);
        EXPECT_TRUE(oDurationBack.m_bCallAtEveryFrame);
        EXPECT_FALSE(oSignalBack.m_oGameSignal.GetCallList().IsEmpty());
        EXPECT_STREQ(oEventBack.m_sEventName.m_sz, "Open");
        EXPECT_EQ(oSetBack.m_uMetaMemberId, 920987u);
        EXPECT_TRUE(oControlBack.m_bLoop);
        EXPECT_FALSE(oControlBack.m_bStretch);
    }
}
