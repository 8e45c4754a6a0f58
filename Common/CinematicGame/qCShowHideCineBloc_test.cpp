// The visibility and light blocs on lights of a level with a camera context:
// show and hide with the visibility left afterwards, the forced light held
// against the camera's settings, the forced activation with the camera
// deciding at the end, the disabling of every visible light (also twice at
// once), and their stored forms.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Common/CinematicGame/qCCameraActiveLightCineBloc.h"
#include "Common/CinematicGame/qCCinematicGo_testutil.h"
#include "Common/CinematicGame/qCLightOverrideCineBloc.h"
#include "Common/CinematicGame/qCShowHideCineBloc.h"
#include "Common/Game/qCameraGameObject.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Game/qLight_testutil.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

namespace
{
// Plays blocs on real objects of a test scene and compares the lights' state after each time step
// with what is expected, often as a short string with one character per sample. A scene test adds
// objects, calls Register, builds a cinematic with NewCinematic and AddBloc, sets the targets, and
// then drives it with Play and Step. The fixture owns the cinematics and takes them down before
// the scene they point into. The stored-form tests need no scene: they load blocs from text or
// binary data, some of it in older minors, and check the fields.
class VisibilityBlocs : public qCLightSceneFixture
{
protected:
    void SetUp() override
    {
        qCLightSceneFixture::SetUp();
        m_pContext = qCTRegisterClass<qCCameraSceneContext>::ms_pMetaClass->CreateObjectPtrT<qCCameraSceneContext>();
        m_oScene.AddSceneContext(*m_pContext);
    }
    void TearDown() override
    {
        // The cinematics go first, because their blocs may still refer to lights, to the scene and
        // to its camera context, which are taken down afterwards.
        for (std::unique_ptr<qCCinematic>& rp : m_vpCinematics)
        {
            rp->m_oPlayer.Stop();
            rp->UnloadBlocsData();
        }
        m_vpCinematics.clear();
        if (m_bIn)
            Unregister();
        m_oScene.DestroySceneContext(*m_pContext);
        qCLightSceneFixture::TearDown();
    }
    qCCinematic& NewCinematic(bool a_bWithScene = true)
    {
        // Each cinematic is allocated on its own, so the reference returned here stays valid when
        // a later call makes the vector grow.
        m_vpCinematics.push_back(std::make_unique<qCCinematic>());
        qCCinematic& ro = *m_vpCinematics.back();
        // Longer than any test plays, the longest being 4.5 s, so the end of the cinematic never
        // cuts a bloc short.
        ro.m_fDuration = 10.0f;
        ro.m_oContext.m_pScene = a_bWithScene ? &m_oScene : nullptr;
        ro.m_oContext.m_pLevel = &m_oLevel;
        return ro;
    }
    template <class T>
    T& AddBloc(qCCinematic& a_roCinematic, float a_fStart, float a_fDuration)
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        p->m_fStartTime = a_fStart;
        p->m_fDuration = a_fDuration;
        a_roCinematic.AddBloc(*p);
        return *p;
    }
    static void Play(qCCinematic& a_ro)
    {
        // Loading resolves the targets, so their names must be set before Play is called. The
        // restart then updates at once at time 0, which lets a bloc that starts at 0 enter without
        // a Step.
        a_ro.LoadBlocsData();
        a_ro.m_oPlayer.Restart(false, 0.0f, true);
    }
    static void Step(qCCinematic& a_ro, float a_fDelta) { a_ro.m_oPlayer.Update(qSTime{a_fDelta, 0.0f}); }
    // A camera that switches every light off, made the context's current one.
    qCCameraGameObject& AddDarkCamera()
    {
        qCCameraGameObject& ro = Add<qCCameraGameObject>("Cam");
        ro.m_bSwitchOffOtherLights = true;
        return ro;
    }
    void MakeCurrent(qCCameraGameObject& a_ro)
    {
        m_pContext->SetActiveCamera(a_ro);
        // Run by hand, since no game loop updates the context here. The assert needs a function
        // that returns void, and its failure ends this helper but not the calling test.
        m_pContext->PreGameUpdate(qSTime{});
        ASSERT_EQ(m_pContext->GetCurrentCamera(), &a_ro);
    }

    qCCameraSceneContext* m_pContext = nullptr;
    std::vector<std::unique_ptr<qCCinematic>> m_vpCinematics;
};

bool VisibilityLoad(std::string const& a_s, qISerializable& a_ro)
{
    // The size is passed along with the data, so zero bytes inside the binary form do not end it
    // early.
    return LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_s.data()), a_s.size(), a_ro);
}

// The show/hide fields as minors 0 to 3 stored them.
class qCShowHideCineBlocOldWriter : public qCShowHideCineBloc
{
public:
    explicit qCShowHideCineBlocOldWriter(unsigned int a_uMinor) : m_uMinor(a_uMinor) {}
    bool Serialize(qISerializer& s) override
    {
        // Writes the fields in the order in which the real bloc reads them, but for the chosen
        // minor. Minor 1, for example, gives the duration bloc, the target and the warning flag,
        // and nothing more.
        return qIDurationCineBloc::Serialize(s) && m_pGo.Serialize(s, "") && (m_uMinor < 4 || s.Serialize(m_bShow, "")) &&
               (m_uMinor < 1 || s.Serialize(m_bWarnIfNotFound, "")) &&
               (m_uMinor < 2 || s.Serialize(m_bForceLightVisibility, ""));
    }
    unsigned int m_uMinor;
};
} // namespace

// Visible during the bloc (1 s to 3 s, its end included) as the flag says,
// the opposite afterwards, whatever it was before.
TEST_F(VisibilityBlocs, ShowAndHideLeaveTheOppositeVisibility)
{
    qCOmniLightGo& roLamp = Add<qCOmniLightGo>("Lamp");
    Register();
    struct Case
    {
        bool bShow, bBefore;
        // One character per sample, at 0, 0.75, 1.5, 2.25, 3 and 3.75 s. The third to fifth fall
        // inside the bloc and the last one after it, so a show bloc on a hidden lamp reads as two
        // dots, three V and a dot.
        char const* szSeen;
    } const aCases[] = {
        {true, false, "..VVV."}, {false, true, "VV...V"}, {true, true, "VVVVV."}, {false, false, ".....V"},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.bShow << c.bBefore);
        // The lamp is shared by all four cases, so its visibility is set anew before each.
        // Cinematics of earlier cases are no longer stepped and do not interfere.
        roLamp.SetVisible(c.bBefore);
        qCCinematic& roCine = NewCinematic();
        qCShowHideCineBloc& ro = AddBloc<qCShowHideCineBloc>(roCine, 1.0f, 2.0f);
        ro.m_bShow = c.bShow;
        ro.m_pGo.SetTargetName("level:Lamp"_qs);
        Play(roCine);
        std::string sSeen(roLamp.IsVisible() ? "V" : ".");
        for (int i = 0; i < 5; ++i)
        {
            Step(roCine, 0.75f);
            sSeen += roLamp.IsVisible() ? "V" : ".";
        }
        EXPECT_EQ(sSeen, c.szSeen);
        EXPECT_EQ(ro.m_oSavedLightState.m_eState, qCTriBool::Default) << "nothing forced, nothing saved";
    }
}

// A light the camera switched off is on for the bloc even when the camera
// applies its settings again each frame, and off again afterwards.
TEST_F(VisibilityBlocs, AForcedLightHoldsAgainstTheCamera)
{
    qCOmniLightGo& roLamp = Add<qCOmniLightGo>("Lamp");
    qCCameraGameObject& roCam = AddDarkCamera();
    Register();
    // The camera does not name the lamp among the lights it wants on, so applying its settings
    // switches the lamp off. The assert makes sure that the test really starts from there.
    roCam._ApplyLightSettings();
    ASSERT_FALSE(roLamp.IsCameraEnabled());
    qCCinematic& roCine = NewCinematic();
    qCShowHideCineBloc& ro = AddBloc<qCShowHideCineBloc>(roCine, 0.5f, 2.0f);
    ro.m_bForceLightVisibility = true;
    ro.m_pGo.SetTargetName("level:Lamp"_qs);
    Play(roCine);
    std::string sSeen;
    for (int i = 0; i < 4; ++i)
    {
        // The camera switches the lamp off before each step, so an O shows that the step switched
        // it on again. The samples fall at 0.75, 1.5, 2.25 and 3 s and the bloc runs from 0.5 to
        // 2.5 s: Entering accounts for the first O, Update for the next two, and Exiting for the
        // dot.
        roCam._ApplyLightSettings();
        Step(roCine, 0.75f);
        sSeen += roLamp.IsCameraEnabled() ? "O" : ".";
    }
    EXPECT_EQ(sSeen, "OOO.");
    // The value found at entry, just after the camera had switched the lamp off.
    EXPECT_EQ(ro.m_oSavedLightState.m_eState, qCTriBool::False);
    EXPECT_FALSE(roLamp.IsVisible()) << "a show bloc leaves it hidden";
}

// A target that is not a light ignores the forced flag.
TEST_F(VisibilityBlocs, TheForcedFlagNeedsALight)
{
    qCCameraGameObject& roCam = AddDarkCamera();
    Register();
    qCCinematic& roCine = NewCinematic();
    qCShowHideCineBloc& ro = AddBloc<qCShowHideCineBloc>(roCine, 0.0f, 1.0f);
    ro.m_bForceLightVisibility = true;
    ro.m_bShow = false;
    // The camera object serves as a target that has a visibility but is not a light.
    ro.m_pGo.SetTargetName("level:Cam"_qs);
    Play(roCine);
    EXPECT_FALSE(roCam.IsVisible());
    // A single step of 2 s passes the bloc's end at 1 s, so the hide bloc exits and leaves its
    // target visible.
    Step(roCine, 2.0f);
    EXPECT_TRUE(roCam.IsVisible());
    EXPECT_EQ(ro.m_oSavedLightState.m_eState, qCTriBool::Default);
}

// Force activation: True or False for the span; Default does nothing; at the
// end the current camera decides again, or, without one, the bloc's value stays.
TEST_F(VisibilityBlocs, ForcedActivationEndsWithTheCamerasChoice)
{
    qCOmniLightGo& roLamp = Add<qCOmniLightGo>("Lamp");
    qCCameraGameObject& roCam = AddDarkCamera();
    roCam.m_aoLightOnPtr[0].SetTargetName("level:Lamp"_qs);   // this camera wants the lamp on
    Register();
    struct Case
    {
        qCTriBool::EType eEnable;
        bool bCamera;
        bool bBefore;
        char const* szSeen;     // camera-enabled before, during, after
    } const aCases[] = {
        {qCTriBool::False, true, true, "O.O"},  {qCTriBool::False, false, true, "O.."},
        {qCTriBool::True, false, false, ".OO"}, {qCTriBool::Default, true, true, "OOO"},
        {qCTriBool::Default, false, false, "..."},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.eEnable << c.bCamera);
        if (c.bCamera)
            MakeCurrent(roCam);
        else
        {
            // An earlier case may have made the camera current. An update without a new
            // SetActiveCamera leaves the context with none, which the assert confirms.
            m_pContext->PreGameUpdate(qSTime{});
            ASSERT_EQ(m_pContext->GetCurrentCamera(), nullptr);
        }
        // Set after the context update, so that the starting value is the case's own whatever the
        // camera did to the lamp.
        roLamp.SetCameraEnabled(c.bBefore);
        qCCinematic& roCine = NewCinematic();
        // The bloc runs from 0.5 to 1.5 s and the samples fall at 0, 1 and 2 s. In the first case
        // the lamp starts on, is forced off, and comes back because the current camera lists it.
        // In the second there is no camera to decide, so it stays off.
        qCCameraActiveLightCineBloc& ro = AddBloc<qCCameraActiveLightCineBloc>(roCine, 0.5f, 1.0f);
        ro.m_bEnable = c.eEnable;
        ro.m_pLight.SetTargetName("level:Lamp"_qs);
        Play(roCine);
        std::string sSeen(roLamp.IsCameraEnabled() ? "O" : ".");
        Step(roCine, 1.0f);
        sSeen += roLamp.IsCameraEnabled() ? "O" : ".";
        Step(roCine, 1.0f);
        sSeen += roLamp.IsCameraEnabled() ? "O" : ".";
        EXPECT_EQ(sSeen, c.szSeen);
    }
}

// Only visible lights are hidden and shown again; a light shown by someone
// else meanwhile stays; a second overlapping bloc lists nothing.
TEST_F(VisibilityBlocs, DisableAllLightsRestoresWhatItHid)
{
    qCOmniLightGo& roA = Add<qCOmniLightGo>("A");
    qCSpotLightGo& roB = Add<qCSpotLightGo>("B");
    qCOmniLightGo& roHidden = Add<qCOmniLightGo>("Hidden");
    qCOmniLightGo& roLater = Add<qCOmniLightGo>("Later");
    qCCameraGameObject& roCam = AddDarkCamera();
    Register();
    roHidden.SetVisible(false);
    roLater.SetVisible(false);
    qCCinematic& roCine = NewCinematic();
    // The first bloc covers 0 to 2 s and the second 1 to 4 s. The test looks at 0, 1.5, 2.5 and
    // 4.5 s: first alone, both, second alone, neither.
    qCLightOverrideCineBloc& roFirst = AddBloc<qCLightOverrideCineBloc>(roCine, 0.0f, 2.0f);
    qCLightOverrideCineBloc& roSecond = AddBloc<qCLightOverrideCineBloc>(roCine, 1.0f, 3.0f);
    Play(roCine);
    // The two lights hidden beforehand are left out, and the rest are listed in the order in which
    // they were added.
    ASSERT_EQ(roFirst.m_vpHiddenLights.GetLength(), 2u);
    EXPECT_EQ(roFirst.m_vpHiddenLights[0], &roA);
    EXPECT_EQ(roFirst.m_vpHiddenLights[1], &roB);
    EXPECT_FALSE(roA.IsVisible() || roB.IsVisible() || roHidden.IsVisible());
    EXPECT_TRUE(roCam.IsVisible()) << "not a light";
    // Shown after the first bloc has entered, so that bloc neither lists it nor hides it; the
    // second one finds it visible at 1.5 s.
    roLater.SetVisible(true);
    Step(roCine, 1.5f);
    ASSERT_EQ(roSecond.m_vpHiddenLights.GetLength(), 1u) << "only the light shown meanwhile";
    EXPECT_EQ(roSecond.m_vpHiddenLights[0], &roLater);
    // At 2.5 s the first bloc has ended and shows A and B again although the second still runs,
    // because the second never listed them.
    Step(roCine, 1.0f);
    EXPECT_TRUE(roA.IsVisible() && roB.IsVisible()) << "back when the first one exits";
    EXPECT_FALSE(roHidden.IsVisible() || roLater.IsVisible());
    EXPECT_EQ(roFirst.m_vpHiddenLights.GetLength(), 0u);
    // At 4.5 s the second bloc has ended too. It shows the one light it listed, while the light
    // hidden from the start belongs to neither list.
    Step(roCine, 2.0f);
    EXPECT_TRUE(roLater.IsVisible());
    EXPECT_FALSE(roHidden.IsVisible());
    // Without a scene the bloc hides nothing.
    qCCinematic& roAlone = NewCinematic(false);
    qCLightOverrideCineBloc& roNone = AddBloc<qCLightOverrideCineBloc>(roAlone, 0.0f, 1.0f);
    Play(roAlone);
    EXPECT_EQ(roNone.m_vpHiddenLights.GetLength(), 0u);
    EXPECT_TRUE(roA.IsVisible());
}

// A light it hid that leaves the scene during the bloc (its level streamed
// out, say) and is deleted is not touched at the exit; the others come back.
TEST_F(VisibilityBlocs, DisableAllLightsForgetsALightThatLeftTheScene)
{
    qCOmniLightGo& roKept = Add<qCOmniLightGo>("Kept");
    qCOmniLightGo& roGone = Add<qCOmniLightGo>("Gone");
    Register();
    qCCinematic& roCine = NewCinematic();
    qCLightOverrideCineBloc& ro = AddBloc<qCLightOverrideCineBloc>(roCine, 0.0f, 2.0f);
    Play(roCine);
    ASSERT_EQ(ro.m_vpHiddenLights.GetLength(), 2u);
    // The bloc's list still holds this light's address after the object is destroyed. At 2.5 s,
    // past the end at 2 s, the exit looks the address up among the scene's objects, does not find
    // it, and shows only the other light.
    m_oLevel.RemoveGameObject(roGone);
    qCTRegisterClass<qCOmniLightGo>::MetaClass()->DestroyObject(&roGone);
    Step(roCine, 2.5f);
    EXPECT_FALSE(ro.m_bActive);
    EXPECT_TRUE(roKept.IsVisible());
    EXPECT_EQ(ro.m_vpHiddenLights.GetLength(), 0u);
}

TEST_F(VisibilityBlocs, ChecksNameTheMissingTargets)
{
    Register();
    // The two blocs belong to no cinematic; their checks need only the target name, which nothing
    // in the scene answers to.
    qCShowHideCineBloc oShow;
    oShow.m_pGo.SetTargetName("level:Nobody"_qs);
    qCCameraActiveLightCineBloc oForce;
    oForce.m_pLight.SetTargetName("level:Nobody"_qs);
    for (qSGameCheck::EType e : {qSGameCheck::PreStart, qSGameCheck::SaveGame})
    {
        // A fresh report for each check type, so the counts do not add up: two entries before the
        // start, one from each bloc, and none for a save-game check.
        qCGameReport oReport;
        oShow.GameCheck(e, oReport, nullptr);
        oForce.GameCheck(e, oReport, nullptr);
        ASSERT_EQ(oReport.GetEntryCount(), e == qSGameCheck::PreStart ? 2u : 0u);
        if (e == qSGameCheck::PreStart)
        {
            // Entry 0 comes from the show/hide bloc because it is checked first. Only a part of
            // the message is compared, so text around it may vary.
            EXPECT_NE(std::string(oReport.GetEntry(0).m_sMessage.m_sz).find("Unknown Go in show/hide"), std::string::npos);
            EXPECT_NE(std::string(oReport.GetEntry(1).m_sMessage.m_sz).find("CameraActiveLightCineBloc : Light"),
                      std::string::npos);
        }
    }
}

// A show/hide bloc written by hand: the target, then show (stored before the
// older warning flag), warning, forced light.
TEST(VisibilityStoredForm, AHandWrittenShowHideReadsFieldByField)
{
    // The row with 2.5 is the duration and the last s row the target. The three final b rows are
    // show, warning and forced light; with 1, 0, 1 a reader that swapped show and warning would
    // fail.
    std::string const s = qCineTestTextFile(qCineTestDurationBlocRows({"qCShowHideCineBloc[127740851](1.4)<[20520189]"}),
                                            "f|=0.5\nb|=1\ns|=Lamp on\nu|=1\nf|=2.5\ni|=2\ns|=level:Lamp\nb|=1\nb|=0\nb|=1\n");
    qCShowHideCineBloc o;
    ASSERT_TRUE(VisibilityLoad(s, o)) << s;
    EXPECT_EQ(o.m_fDuration, 2.5f);
    EXPECT_STREQ(o.m_pGo.GetTargetName().m_sz, "level:Lamp");
    EXPECT_TRUE(o.m_bShow);
    EXPECT_FALSE(o.m_bWarnIfNotFound);
    EXPECT_TRUE(o.m_bForceLightVisibility);
}

// Minors 0 to 4 of show/hide: the show flag (read first) exists from 4 on.
TEST(VisibilityStoredForm, ShowHideMinorsAndTheOtherBlocs)
{
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        // Picks the format, so that the same checks run on both the text and the binary form.
        auto const Save = [bBinary](qISerializable& a_ro) { return bBinary ? SaveBinary(a_ro) : SaveText(a_ro); };
        for (unsigned int uMinor = 0; uMinor <= 4; ++uMinor)
        {
            SCOPED_TRACE(uMinor);
            qCShowHideCineBlocOldWriter oOld(uMinor);
            oOld.m_fDuration = 2.0f;
            oOld.m_pGo.SetTargetName("level:Lamp"_qs);
            // This and the two flags below are the opposite of a new bloc's values, so a field
            // that was not read shows up as its default. Minor 1 data, for example, gives warning
            // false as stored, but show true and forced light false as defaults.
            oOld.m_bShow = false;
            oOld.m_bWarnIfNotFound = false;
            oOld.m_bForceLightVisibility = true;
            // The class registers itself as minor 4, while the writer wrote the fields of uMinor.
            // The version in the data has to be brought down to match, or the reader would expect
            // fields that are not there.
            std::string const s = qCineGoAtMinor(Save(oOld), bBinary, "qCShowHideCineBloc", 127740851, 4, uMinor);
            qCShowHideCineBloc oBack;
            ASSERT_TRUE(VisibilityLoad(s, oBack));
            EXPECT_EQ(oBack.m_fDuration, 2.0f);
            EXPECT_STREQ(oBack.m_pGo.GetTargetName().m_sz, "level:Lamp");
            EXPECT_EQ(oBack.m_bShow, uMinor < 4);
            EXPECT_EQ(oBack.m_bWarnIfNotFound, uMinor < 1);
            EXPECT_EQ(oBack.m_bForceLightVisibility, uMinor >= 2);
        }
        qCCameraActiveLightCineBloc oForce;
        oForce.m_fDuration = 3.0f;
        oForce.m_pLight.SetTargetName("level:Lamp"_qs);
        oForce.m_bEnable = qCTriBool::Default;
        std::string const sForce = Save(oForce);
        qCCameraActiveLightCineBloc oForceBack;
        ASSERT_TRUE(VisibilityLoad(sForce, oForceBack));
        // Saving the loaded bloc again and comparing the whole result covers all that is stored,
        // including values not checked by name.
        EXPECT_EQ(Save(oForceBack), sForce);
        EXPECT_EQ(oForceBack.m_bEnable.m_eState, qCTriBool::Default);
        qCLightOverrideCineBloc oAll;
        oAll.m_fDuration = 4.0f;
        std::string const sAll = Save(oAll);
        qCLightOverrideCineBloc oAllBack;
        ASSERT_TRUE(VisibilityLoad(sAll, oAllBack));
        EXPECT_EQ(oAllBack.m_fDuration, 4.0f);
        // Incomplete data must make the load return false. The binary form loses its last three
        // bytes, and the text form all from its last float row onward.
        EXPECT_FALSE(VisibilityLoad(sAll.substr(0, bBinary ? sAll.size() - 3 : sAll.rfind("f|=")), oAllBack));
    }
}
