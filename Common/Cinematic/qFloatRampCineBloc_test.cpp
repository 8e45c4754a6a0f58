// The float-ramp, noise and pad-vibration blocs played by a player: the
// values their methods receive, ramps read outside the bloc, noise fades,
// previews, the pad's state read back from the input module and the
// scheduled mode's step in the scene's scheduler.
#include "Common/Cinematic/qCinematicCommon.h"
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Cinematic/qFloatNoiseCineBloc.h"
#include "Common/Cinematic/qPadVibrationCineBloc.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Math/qPerlinNoise.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

// Receives floats through its script method.
class qCCineTestGo : public qCGameObject
{
    qDECLARE_CLASS(qCCineTestGo, qCGameObject, 920942)
    static void StaticConstructor(qCMetaClass& a_roMetaClass)
    {
        // The other three methods each depart from Sc_SetFloat in one respect that the method
        // selector has to notice: an int argument, the flag switched off, or a second argument.
        // The ids are repeated as plain numbers in the tests below.
        qTRegisterMethod(a_roMetaClass, &qCCineTestGo::Sc_SetFloat, 920943, "Sc_SetFloat"_qs, "Value"_qs)
            .SetFlag(qIMetaItem::c_uFlagOption2, true);
        qTRegisterMethod(a_roMetaClass, &qCCineTestGo::Sc_SetInt, 920944, "Sc_SetInt"_qs, "Value"_qs)
            .SetFlag(qIMetaItem::c_uFlagOption2, true);
        qTRegisterMethod(a_roMetaClass, &qCCineTestGo::Sc_SetFloatNotScript, 920945, "Sc_SetFloatNotScript"_qs, "Value"_qs)
            .SetFlag(qIMetaItem::c_uFlagOption2, false);
        qTRegisterMethod(a_roMetaClass, &qCCineTestGo::Sc_SetTwo, 920946, "Sc_SetTwo"_qs, "A"_qs, "B"_qs)
            .SetFlag(qIMetaItem::c_uFlagOption2, true);
    }
    unsigned int GetClassId() const override { return c_uClassId; }

    void Sc_SetFloat(float a_f) { m_vfValues.push_back(a_f); }
    // The bodies stay empty because only the signatures and flags of these methods are tested.
    void Sc_SetInt(int) {}
    void Sc_SetFloatNotScript(float) {}
    void Sc_SetTwo(float, float) {}

    // Values in call order, repeats included, so a test can check how many calls were made as well
    // as what they carried.
    std::vector<float> m_vfValues;
};
qIMPLEMENT_CLASS(qCCineTestGo);

namespace
{
// A scene with one level holding the target object; the cinematic's context points at both.
struct qSFloatBlocScene
{
    qSFloatBlocScene()
    {
        // The object's name is what the "level:Target" strings in the tests refer to, so the two
        // have to change together.
        m_pTarget = qCineTestNew<qCCineTestGo>();
        m_pTarget->SetGoName("Target"_qs);
        m_oLevel.AddGameObject(*m_pTarget);
        m_oScene.AddLevel(m_oLevel, true);
        m_oCinematic.m_oContext.m_pScene = &m_oScene;
        m_oCinematic.m_oContext.m_pLevel = &m_oLevel;
    }
    ~qSFloatBlocScene()
    {
        // Stopping comes first so that a bloc still inside gets its exit while its data are
        // loaded. The delegates are then unresolved before the level that holds their target
        // leaves the scene.
        m_oCinematic.m_oPlayer.Stop();
        m_oCinematic.UnloadBlocsData();
        m_oScene.RemoveLevel(m_oLevel);
    }
    // Loads the data, restarts at time 0 and then makes one update per delta. The restart already
    // enters and updates a bloc that starts at 0, so an empty list still produces one evaluation.
    // The player keeps its own time, which is why only the delta is filled in.
    void Play(std::vector<float> const& a_vfDeltas)
    {
        m_oCinematic.LoadBlocsData();
        m_oCinematic.m_oPlayer.Restart(false, 0.0f, true);
        for (float f : a_vfDeltas)
        {
            qSTime t;
            t.m_fDelta = f;
            m_oCinematic.m_oPlayer.Update(t);
        }
    }

    qCGameScene m_oScene;
    qCGameLevel m_oLevel;
    // Kept so that the tests can read the values the object received.
    qCCineTestGo* m_pTarget;
    qCCinematic m_oCinematic;               // destroyed first: its blocs let go of the target
};

// Makes a bloc through reflection, gives it its times and adds it to the cinematic. The bloc then
// goes with the cinematic, so tests must not destroy it, unlike those they make with qCineTestNew
// alone. Other fields can be set through the returned reference before the play starts.
template <class T>
T& FloatBlocAdd(qCCinematic& a_ro, float a_fStart, float a_fDuration)
{
    T* const p = qCineTestNew<T>();
    p->m_fStartTime = a_fStart;
    p->m_fDuration = a_fDuration;
    a_ro.AddBloc(*p);
    return *p;
}

// Reads the left motor of the first pad. That state belongs to the input module and outlives each
// scene, so a value left by one test would be seen by the next.
float FloatBlocPad()
{
    return qCInputModule::GrabFirstPadState().m_oLeftMotor.m_fValue;
}
} // namespace

TEST(qCFloatRampMethodCineBloc, CallsTheMethodAlongTheRamp)
{
    qSFloatBlocScene o;
    // Longer than the bloc, so the play runs on past the bloc's end at 2 and the silence after it
    // can be checked.
    o.m_oCinematic.m_fDuration = 10.0f;
    qCFloatRampMethodCineBloc& r = FloatBlocAdd<qCFloatRampMethodCineBloc>(o.m_oCinematic, 0.0f, 2.0f);
    r.m_fMagnitude = 3.0f;
    r.m_oDelegate.m_oTarget.SetTargetName("level:Target"_qs);
    // The id of Sc_SetFloat.
    r.m_oDelegate.m_uMethodId = 920943;
    o.Play({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    // Entered at 0; 3 t / 2 after; 3 where the play reaches the end, and once
    // more, clamped to the end, in the frame that leaves it; nothing after.
    EXPECT_EQ(o.m_pTarget->m_vfValues, (std::vector<float>{0.0f, 0.75f, 1.5f, 2.25f, 3.0f, 3.0f}));
    // Unresolved targets call nothing.
    o.m_oCinematic.UnloadBlocsData();
    // Without this the six values of the first play would still be there and the emptiness check
    // would fail. The data were unloaded just before, so the next Play loads them again and looks
    // up the new name.
    o.m_pTarget->m_vfValues.clear();
    r.m_oDelegate.m_oTarget.SetTargetName("level:Nobody"_qs);
    o.Play({0.5f});
    EXPECT_TRUE(o.m_pTarget->m_vfValues.empty());
}

TEST(qCBasicFloatRampCineBloc, EvaluatesAtACinematicTime)
{
    qCBasicFloatRampCineBloc* const p = qCineTestNew<qCBasicFloatRampCineBloc>();
    // The constructor already placed keys at 0 and 1, so these calls replace their values and add
    // no keys. The preview below counts on there being two.
    p->m_oRamp.SetOrInsertAt(0.0f, 0.25f);
    p->m_oRamp.SetOrInsertAt(1.0f, 0.75f);
    p->m_fStartTime = 2.0f;
    p->m_fDuration = 4.0f;
    struct
    {
        float m_fTime;
        float m_fValue;
    } const aCases[] = {{-5.0f, 0.25f}, {2.0f, 0.25f}, {4.0f, 0.5f}, {6.0f, 0.75f}, {100.0f, 0.75f}};
    // The cases cover a time before the start, the start itself, the middle, the end and a time
    // long after it. At 4 the local time is 2 of 4 s, halfway between 0.25 and 0.75, hence 0.5.
    for (auto const& r : aCases)
        EXPECT_FLOAT_EQ(p->EvaluateAtCinematicTime(r.m_fTime), r.m_fValue) << r.m_fTime;
    // A duration of 0 or not finite reads the ramp at 0: no division.
    for (float fDuration : {0.0f, std::numeric_limits<float>::infinity(), std::nanf("")})
    {
        p->m_fDuration = fDuration;
        // EvaluateRampAt is called directly, so the clamp in EvaluateAtCinematicTime cannot hide a
        // bad division.
        EXPECT_FLOAT_EQ(p->EvaluateRampAt(1.0f), 0.25f) << fDuration;
    }
    p->m_fDuration = 2.0f;
    qCTVector<qCVec2> vPoints;
    // A marker already in the vector: if GetUiPoints cleared it first, the length would be 2 and
    // not 3.
    vPoints.AddParam(qCVec2(9.0f, 9.0f));
    p->GetUiPoints(vPoints);
    ASSERT_EQ(vPoints.GetLength(), 3u);                      // appended to what was there
    EXPECT_EQ(vPoints[1].m_fX, 0.0f);
    EXPECT_EQ(vPoints[1].m_fY, 0.25f);
    // The last key, at 1, times the duration of 2.
    EXPECT_EQ(vPoints[2].m_fX, 2.0f);
    EXPECT_EQ(vPoints[2].m_fY, 0.75f);
    qISerializer::_DestroyObject(p);
}

TEST(qCFloatNoiseMethodCineBloc, FadesToTheMeanAtBothEnds)
{
    qCFloatNoiseMethodCineBloc* const p = qCineTestNew<qCFloatNoiseMethodCineBloc>();
    p->m_fDuration = 1.0f;
    p->m_fMagnitude = 2.0f;
    p->m_fMean = 0.5f;
    p->m_fPhase = 0.3f;
    // At time 0 the fade-in factor is 0 / 0.3, and at time 1 the fade-out factor is (1 - 1) / 0.3.
    // Both remove the noise and leave the mean, 0.5.
    EXPECT_FLOAT_EQ(p->_EvaluateAt(0.0f, 2.0f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(p->_EvaluateAt(1.0f, 2.0f, 0.5f), 0.5f);
    // With fades of 0.3 in a 1 s bloc, time 0.5 lies between them, so the noise is taken whole.
    // The expected value is rebuilt from the noise function with the default frequency of 10.
    float const fMid = qCPerlinNoise1d::InterpolatedNoise25(10.0f * 0.5f - 0.3f) * 2.0f + 0.5f;
    EXPECT_FLOAT_EQ(p->_EvaluateAt(0.5f, 2.0f, 0.5f), fMid);
    // Half of the fade-in has passed at 0.15, hence the extra factor of 0.5, which applies to the
    // noise but not to the mean.
    float const fFading = qCPerlinNoise1d::InterpolatedNoise25(10.0f * 0.15f - 0.3f) * 2.0f * 0.5f + 0.5f;
    EXPECT_FLOAT_EQ(p->_EvaluateAt(0.15f, 2.0f, 0.5f), fFading);
    // Fades of 0: the plain noise over the whole bloc.
    p->m_fFadeInDuration = 0.0f;
    p->m_fFadeOutDuration = 0.0f;
    // At time 0 the noise is read at minus the phase, and with no fade it is no longer pulled to
    // the mean.
    float const fStart = qCPerlinNoise1d::InterpolatedNoise25(-0.3f) * 2.0f + 0.5f;
    EXPECT_FLOAT_EQ(p->_EvaluateAt(0.0f, 2.0f, 0.5f), fStart);
    // Previews: a duration under 0.1 makes one point; 1 s makes 11.
    struct
    {
        float m_fDuration;
        unsigned int m_uPoints;
    } const aCases[] = {{0.05f, 1}, {1.0f, 11}, {0.0f, 1}, {-3.0f, 1}, {std::numeric_limits<float>::infinity(), 1}, {1e30f, 1}};
    // Each case ends with the closing point, so 1 is the least count. -3 gives -30 steps, below 0,
    // while infinity and 1e30 exceed the step limit; all three fall back to 0 steps.
    for (auto const& r : aCases)
    {
        p->m_fDuration = r.m_fDuration;
        qCTVector<qCVec2> vPoints;
        p->GetUiPoints(vPoints);
        EXPECT_EQ(vPoints.GetLength(), r.m_uPoints) << r.m_fDuration;
    }
    qISerializer::_DestroyObject(p);
}

TEST(qCFloatNoiseMethodCineBloc, StoresMeanFirstAndOlderDataKeepTheFades)
{
    qCFloatNoiseMethodCineBloc* const p = qCineTestNew<qCFloatNoiseMethodCineBloc>();
    // Each field gets its own value, so two swapped fields would show in the text. All of them are
    // exact in binary, which lets the checks compare for equality.
    p->m_fMean = 1.25f;
    p->m_fMagnitude = 2.5f;
    p->m_fFrequency = 3.5f;
    p->m_fPhase = 4.5f;
    p->m_fFadeInDuration = 0.125f;
    p->m_fFadeOutDuration = 0.625f;
    std::string const s = SaveText(*p);
    // The mean comes before the magnitude here, although the class declares them the other way
    // round.
    EXPECT_NE(s.find("f|=1.25\nf|=2.5\nf|=3.5\nf|=4.5\nf|=0.125\nf|=0.625\n"), std::string::npos) << s;
    // Older data are made from the new text by two edits that depend on each other. Lowering the
    // version alone would leave the fade lines to be read as the delegate, and removing the lines
    // alone would make the loader read the delegate as fades.
    std::string sOld = Replace(s, "qCFloatNoiseMethodCineBloc[119976522](1.1)", "qCFloatNoiseMethodCineBloc[119976522](1.0)");
    sOld = Replace(sOld, "f|=0.125\nf|=0.625\n", "");
    qCFloatNoiseMethodCineBloc* const pOld = qCineTestNew<qCFloatNoiseMethodCineBloc>();
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sOld.data()), sOld.size(), *pOld)) << sOld;
    EXPECT_EQ(pOld->m_fMean, 1.25f);
    EXPECT_EQ(pOld->m_fPhase, 4.5f);
    // The values are the constructor's and not the 0.125 and 0.625 of the saved bloc, which shows
    // that the fades were not read.
    EXPECT_EQ(pOld->m_fFadeInDuration, 0.3f);
    EXPECT_EQ(pOld->m_fFadeOutDuration, 0.3f);
    qISerializer::_DestroyObject(p);
    qISerializer::_DestroyObject(pOld);
}

TEST(qCInputPadVibrationCineBloc, DirectModeClampsAndResetsOnExit)
{
    qSFloatBlocScene o;
    qCInputPadVibrationCineBloc& r = FloatBlocAdd<qCInputPadVibrationCineBloc>(o.m_oCinematic, 0.0f, 1.0f);
    r.m_fMagnitude = 2.0f;
    r.m_oRamp.Clear();
    // The curve is flat at 0.7 up to 0.5 and then falls to -0.5, so one bloc reaches both limits
    // of the motor's value.
    r.m_oRamp.SetOrInsertAt(0.0f, 0.7f);
    r.m_oRamp.SetOrInsertAt(0.5f, 0.7f);
    r.m_oRamp.SetOrInsertAt(1.0f, -0.5f);
    o.Play({});
    EXPECT_FLOAT_EQ(FloatBlocPad(), 1.0f);                   // 2 x 0.7 clamped
    // At 0.875 three quarters of the falling part have passed: 0.7 - 0.75 x 1.2 = -0.2.
    o.m_oCinematic.m_oPlayer.Update(qSTime{0.875f, 0.0f});
    EXPECT_FLOAT_EQ(FloatBlocPad(), 0.0f);                   // 2 x -0.2: negative asks 0
    o.m_oCinematic.m_oPlayer.Restart(false, 0.25f, true);
    // Entering reads the ramp at 0 whatever the time; the update at 0.25 follows.
    EXPECT_FLOAT_EQ(FloatBlocPad(), 1.0f);
    o.m_oCinematic.m_oPlayer.Stop();
    EXPECT_FLOAT_EQ(FloatBlocPad(), 0.0f);                   // the stop's exit resets it
    o.m_oCinematic.m_oPlayer.Restart(false, 0.0f, true);
    // One delta of 2 jumps from the start to beyond the bloc's end at 1, so the exit has to happen
    // within a single update.
    o.m_oCinematic.m_oPlayer.Update(qSTime{2.0f, 0.0f});
    EXPECT_FLOAT_EQ(FloatBlocPad(), 0.0f);                   // and so does a play past the end
}

TEST(qCInputPadVibrationCineBloc, ScheduledModeHoldsOneStepWhileActive)
{
    qSFloatBlocScene o;
    qCInputPadVibrationCineBloc& r = FloatBlocAdd<qCInputPadVibrationCineBloc>(o.m_oCinematic, 1.0f, 1.0f);
    r.m_oRamp.Clear();
    r.m_oRamp.SetOrInsertAt(0.0f, 0.25f);
    r.m_oRamp.SetOrInsertAt(1.0f, 0.75f);
    // An unusual priority, so that Steps below counts this bloc's step and is not misled by others
    // in the scene. It has to be set before the bloc is entered.
    r.SetSceneSchedulePriority(-77);
    qCScheduler& roScheduler = o.m_oScene.GrabScheduler();
    auto const Steps = [&roScheduler] {
        unsigned int u = 0;
        // The end of the list is recognised with IsEnd and not by a null pointer.
        for (qIScheduleStep* p = roScheduler.m_oSteps.GetFirst(); !qCScheduler::tStepList::IsEnd(p); p = p->GetNext())
            u += p->GetPriority() == -77 ? 1 : 0;
        return u;
    };
    // Starts from a known value, since the pad's state is shared with the other tests and a later
    // check expects an untouched 0.
    qCInputModule::GrabFirstPadState().SetVibration(0.0f);
    o.Play({0.5f});
    // The play is at 0.5 and the bloc starts at 1, so no step may exist yet.
    EXPECT_EQ(Steps(), 0u);
    o.m_oCinematic.m_oPlayer.Update(qSTime{1.0f, 0.0f});     // time 1.5: inside
    EXPECT_EQ(Steps(), 1u);
    ASSERT_NE(r.GetScheduleStep(), nullptr);
    EXPECT_FLOAT_EQ(FloatBlocPad(), 0.0f);                   // only the step sets the pad
    r.SetSceneSchedulePriority(5);                           // ignored while active
    EXPECT_EQ(r.GetSceneSchedulePriority(), -77);
    // Runs the scene's steps by hand. The bloc's step reads the ramp at local time 0.5: 0.25 + 0.5
    // x 0.5 = 0.5.
    roScheduler.Run(qSTime{0.016f, 0.0f});
    EXPECT_FLOAT_EQ(FloatBlocPad(), 0.5f);                   // the ramp at local 0.5
    o.m_oCinematic.m_oPlayer.Update(qSTime{1.0f, 0.0f});     // time 2.5: out
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(r.GetScheduleStep(), nullptr);
    EXPECT_FLOAT_EQ(FloatBlocPad(), 0.0f);
    // Without a scene the scheduled mode plays as the direct one.
    o.m_oCinematic.m_oContext.m_pScene = nullptr;
    // Cinematic time 1.5 is local 0.5 again, so the same 0.5 has to reach the pad, this time
    // without any run of the scheduler.
    o.m_oCinematic.m_oPlayer.Restart(false, 1.5f, true);
    EXPECT_EQ(r.GetScheduleStep(), nullptr);
    EXPECT_FLOAT_EQ(FloatBlocPad(), 0.5f);
    o.m_oCinematic.m_oPlayer.Stop();
    // Put back only after the stop, so that the bloc is left under the same conditions in which it
    // was entered.
    o.m_oCinematic.m_oContext.m_pScene = &o.m_oScene;
}

TEST(qCInputPadVibrationCineBloc, OlderDataPlayDirectly)
{
    qCInputPadVibrationCineBloc* const p = qCineTestNew<qCInputPadVibrationCineBloc>();
    p->m_fMagnitude = 0.5f;
    p->SetSceneSchedulePriority(12);
    std::string const s = SaveText(*p);
    std::string sOld = Replace(s, "qCInputPadVibrationCineBloc[119976523](1.1)", "qCInputPadVibrationCineBloc[119976523](1.0)");
    // The magnitude line is part of the search text so that the priority is removed from its place
    // right after it and no other line is touched.
    sOld = Replace(sOld, "f|=0.5\ni|=12\n", "f|=0.5\n");
    qCInputPadVibrationCineBloc* const pOld = qCineTestNew<qCInputPadVibrationCineBloc>();
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sOld.data()), sOld.size(), *pOld)) << sOld;
    EXPECT_EQ(pOld->m_fMagnitude, 0.5f);
    // The 1.0 data hold no priority, so the new bloc keeps INT_MIN and does not take the 12 that
    // was saved.
    EXPECT_EQ(pOld->GetSceneSchedulePriority(), INT_MIN);
    qISerializer::_DestroyObject(p);
    qISerializer::_DestroyObject(pOld);
}

TEST(qFloatSetterMethodSelector, OneNativeFloatOfAScriptMethod)
{
    qCMetaClass const& roClass = *static_cast<qCMetaClass const*>(qCTRegisterClass<qCCineTestGo>::MetaClass());
    struct
    {
        unsigned int m_uId;
        bool m_bAccepted;
    } const aCases[] = {{920943, true}, {920944, false}, {920945, false}, {920946, false}};
    // Only 920943 passes: 920944 takes an int, 920945 has its flag off and 920946 takes two
    // floats.
    for (auto const& r : aCases)
    {
        qIMetaMethod const* const pMethod = roClass.FindMethod(r.m_uId, false);
        ASSERT_NE(pMethod, nullptr) << r.m_uId;
        EXPECT_EQ(qFloatSetterMethodSelector(*pMethod), r.m_bAccepted) << r.m_uId;
    }
}

// A file written by hand, a different value in each field: the ramp bloc's
// base fields, the curve, the magnitude, then the delegate's method, sub-object
// and target.
TEST(qCFloatRampMethodCineBloc, ReadsAHandWrittenFileFieldByField)
{
    // The text does not come from the saver, so a change of order made in both saving and loading,
    // which a round trip would miss, fails here. The class rows go from the bloc's own class to
    // its bases, while the fields go from the base outwards. The second line of fields is the
    // curve: its range of -4 to 4 and two keys, each a position followed by its value.
    std::string const s = qCineTestTextFile(
        qCineTestDurationBlocRows({"qCFloatRampMethodCineBloc[119976521](1.0)<[119975288]",
                                   "qIFloatRampCineBloc[119975288](1.0)<[20520189]"}),
        "f|=1.25\nb|=0\ns|=Ramp\nu|=7\nf|=2.5\n"
        "u|=0\nf|=-4\nf|=4\nu|Vector.Length=2\nf|=0\nf|=0.25\nf|=1\nf|=0.75\n"
        "f|=3.5\n"
        "u|=3\nu|=920943\ni|=-9\ni|=2\ns|=level:Target\nb|=0\n");
    qCFloatRampMethodCineBloc* const p = qCineTestNew<qCFloatRampMethodCineBloc>();
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), *p)) << s;
    EXPECT_EQ(p->m_fStartTime, 1.25f);
    EXPECT_FALSE(p->m_bEnabled);
    EXPECT_STREQ(p->m_sBlocName.m_sz, "Ramp");
    EXPECT_EQ(p->m_uLine, 7u);
    EXPECT_EQ(p->m_fDuration, 2.5f);
    EXPECT_EQ(p->m_oRamp.GetValidRangeMin(), -4.0f);
    EXPECT_EQ(p->m_oRamp.GetValidRangeMax(), 4.0f);
    // The count stops the test if the keys were not read, before their values are looked up.
    ASSERT_EQ(p->m_oRamp.GetKeysCount(), 2u);
    EXPECT_EQ(p->m_oRamp.GetValueAtKey(0.0f), 0.25f);
    EXPECT_EQ(p->m_oRamp.GetValueAtKey(1.0f), 0.75f);
    EXPECT_EQ(p->m_fMagnitude, 3.5f);
    EXPECT_EQ(p->m_oDelegate.m_uMethodId, 920943u);
    EXPECT_EQ(p->m_oDelegate.m_iSubObjectId, -9);
    EXPECT_STREQ(p->m_oDelegate.m_oTarget.GetTargetName().m_sz, "level:Target");
    qISerializer::_DestroyObject(p);
}

// A bloc unloaded or destroyed while it is inside (its owner gone from the
// game, its cinematic deleted, without a stop) leaves neither a step in the
// scene nor the pad vibrating.
TEST(qCInputPadVibrationCineBloc, UnloadedOrDestroyedWhileInsideStillsThePad)
{
    // Both modes, direct and through a step of priority 3, are tried with each way of ending:
    // destruction with the cinematic, and unloading.
    for (auto [iPriority, bUnload] : {std::pair{qCInputPadVibrationCineBloc::c_iDirect, false}, std::pair{3, false},
                                      std::pair{qCInputPadVibrationCineBloc::c_iDirect, true}, std::pair{3, true}})
    {
        SCOPED_TRACE(testing::Message() << iPriority << (bUnload ? " unloaded" : " destroyed"));
        qCGameScene oScene;
        auto const Steps = [&oScene] {
            unsigned int u = 0;
            for (qIScheduleStep* p = oScene.GrabScheduler().m_oSteps.GetFirst(); !qCScheduler::tStepList::IsEnd(p);
                 p = p->GetNext())
                ++u;
            return u;
        };
        // The scene may have steps of its own, so the checks compare with this count and not with
        // 0.
        unsigned int const uSceneSteps = Steps();
        {
            // The cinematic lives in an inner scope so that it is destroyed while the scene still
            // exists and its steps can be counted.
            qCCinematic oCinematic;
            oCinematic.m_oContext.m_pScene = &oScene;
            qCInputPadVibrationCineBloc& r = FloatBlocAdd<qCInputPadVibrationCineBloc>(oCinematic, 0.0f, 1.0f);
            r.SetSceneSchedulePriority(iPriority);
            oCinematic.LoadBlocsData();
            oCinematic.m_oPlayer.Restart(false, 0.5f, true);
            // In the scheduled mode only the step sets the pad, so without this run the 0.5
            // expected next would not arrive.
            oScene.GrabScheduler().Run(qSTime{0.1f, 0.0f});
            EXPECT_FLOAT_EQ(FloatBlocPad(), 0.5f);
            if (bUnload)
            {
                oCinematic.UnloadBlocsData();
                EXPECT_EQ(Steps(), uSceneSteps);
                EXPECT_FLOAT_EQ(FloatBlocPad(), 0.0f);
            }
        }
        // Reached with the cinematic gone. For the unloaded cases this also shows that destruction
        // after an unload changes nothing more.
        EXPECT_FLOAT_EQ(FloatBlocPad(), 0.0f);
        EXPECT_EQ(Steps(), uSceneSteps);
    }
}

// What the editor shows of each bloc: the members by name, viewed in place,
// times in seconds.
TEST(qIFloatRampCineBloc, TheEditorSeesEveryMember)
{
    qCFloatRampMethodCineBloc* const pRamp = qCineTestNew<qCFloatRampMethodCineBloc>();
    qCBasicFloatRampCineBloc* const pBasic = qCineTestNew<qCBasicFloatRampCineBloc>();
    qCFloatNoiseMethodCineBloc* const pNoise = qCineTestNew<qCFloatNoiseMethodCineBloc>();
    qCInputPadVibrationCineBloc* const pPad = qCineTestNew<qCInputPadVibrationCineBloc>();
    // One row per member: the live bloc, the attribute's name, and the address, type and unit
    // expected. A null unit means that the attribute has none.
    struct
    {
        qICineBloc* m_pBloc;
        char const* m_szName;
        void const* m_pMember;
        qIMetaType const* m_pType;
        qCUnit const* m_pUnit;
    } const aCases[] = {
        {pRamp, "m_oRamp", &pRamp->m_oRamp, qTGetMetaType<qCFloatRamp>(), nullptr},
        {pRamp, "m_fMagnitude", &pRamp->m_fMagnitude, qTGetMetaType<float>(), nullptr},
        {pRamp, "m_oDelegate", &pRamp->m_oDelegate, qTGetMetaType<qCGoDelegate>(), nullptr},
        {pBasic, "m_oRamp", &pBasic->m_oRamp, qTGetMetaType<qCFloatRamp>(), nullptr},
        {pNoise, "m_fMagnitude", &pNoise->m_fMagnitude, qTGetMetaType<float>(), nullptr},
        {pNoise, "m_fMean", &pNoise->m_fMean, qTGetMetaType<float>(), nullptr},
        {pNoise, "m_fFrequency", &pNoise->m_fFrequency, qTGetMetaType<float>(), nullptr},
        {pNoise, "m_fPhase", &pNoise->m_fPhase, qTGetMetaType<float>(), &qCUnit::S},
        {pNoise, "m_fFadeInDuration", &pNoise->m_fFadeInDuration, qTGetMetaType<float>(), &qCUnit::S},
        {pNoise, "m_fFadeOutDuration", &pNoise->m_fFadeOutDuration, qTGetMetaType<float>(), &qCUnit::S},
        {pNoise, "m_oDelegate", &pNoise->m_oDelegate, qTGetMetaType<qCGoDelegate>(), nullptr},
        {pPad, "m_fMagnitude", &pPad->m_fMagnitude, qTGetMetaType<float>(), nullptr},
        {pPad, "m_oRamp", &pPad->m_oRamp, qTGetMetaType<qCFloatRamp>(), nullptr},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(std::string(c.m_pBloc->GetMetaClass()->GetName().m_sz) + " " + c.m_szName);
        ASSERT_NE(c.m_pType, nullptr);
        // The search climbs the super classes, which is how the ramp, registered on the abstract
        // base, is found for the two ramp blocs.
        qIMetaAttribute const* const pAttribute = qCineTestFindAttribute(*c.m_pBloc->GetMetaClass(), c.m_szName);
        ASSERT_NE(pAttribute, nullptr);
        EXPECT_EQ(pAttribute->GetType(), c.m_pType);
        // The offsets were measured on a sample object when the class was built. Adding one to
        // this bloc's address has to give the real member, also for the ramp, whose offset was
        // taken from a different concrete kind.
        EXPECT_EQ(reinterpret_cast<char const*>(c.m_pBloc) + pAttribute->m_uOffset, c.m_pMember);
        EXPECT_EQ(pAttribute->m_oUnit.m_pCompute, c.m_pUnit);
    }
    // These blocs were never added to a cinematic, so the test destroys them itself.
    for (qICineBloc* p : std::initializer_list<qICineBloc*>{pRamp, pBasic, pNoise, pPad})
        qISerializer::_DestroyObject(p);
}
