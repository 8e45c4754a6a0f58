// Sound, delayed sound and music components and the basic sound and music
// objects: the old inline forms of the sound component, names, the music's
// loading and plays, script plays through one instance with the throttle,
// the gasp setter and the older stored forms of the objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Game/qBasicSoundGo.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Game/qSoundDesc_testutil.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Ui/qUiStored_testutil.h"

namespace
{
// The saved text of a component at the current minor with its nested
// description replaced by inline field lines, at the given minor.
std::string SoundCptInlineText(unsigned int a_uMinor, std::string const& a_sFields)
{
    qCGoCptSound o;
    std::string s = SaveText(o);
    // Serialize picks its layout by this version, so rewriting it is what sends the loader down
    // the inline branch.
    s = qTestReplace(s, "qCGoCptSound[3842226](1.9)", "qCGoCptSound[3842226](1." + std::to_string(a_uMinor) + ")");
    // "=C5" points to entry 5 of the text's class table, the description. Its body holds no braces
    // of its own, so the first closing brace after it ends it; the 2 covers that brace and its
    // line break.
    size_t const uBegin = s.find("=C5\n{\n");
    size_t const uEnd = s.find("}\n", uBegin) + 2;
    return s.substr(0, uBegin) + a_sFields + s.substr(uEnd);
}

std::string SoundCptDescLine(qCSoundDesc const& r)
{
    char sz[256];
    // %g prints six significant digits, so the float nearest to 0.2 still reads 0.2 after widening
    // to double and the expected lines can use short decimals.
    std::snprintf(sz, sizeof(sz), "%s gasp %g vol %g dist %g %g pitch %g %g fade %g %g 2d %d loop %d",
                  r.m_rrSound.GetFileName().m_sz, double(r.m_fGaspDuration), double(r.m_fVolume),
                  double(r.m_fMinDistance), double(r.m_fMaxDistance), double(r.m_fPitch), double(r.m_fPitchRandom),
                  double(r.m_oFade.m_fFadeIn), double(r.m_oFade.m_fFadeOut), int(r.m_b2d), int(r.m_bCanLoop));
    return sz;
}
} // namespace

TEST(qCGoCptSound, OldInlineFormsReadTheirFieldsInOrder)
{
    // A reference takes two string lines. The expected lines show a.wav without ui/ because
    // GetFileName leaves the folder out.
    std::string const sRef = "s|=snd\ns|=ui/a.wav\n";
    // The stored values differ from the defaults, so a field read out of order changes the line.
    // At minor 3 the final b|=1 must not turn up as "2d 1" or "loop 1"; at minor 8 the two last
    // bools must do exactly that.
    struct
    {
        unsigned int m_uMinor;
        std::string m_sFields;
        char const* m_szDesc;
    } const aCases[] = {
        {0, sRef, "a.wav gasp 0.25 vol 0.5 dist 25 100 pitch 1 0 fade -1 -1 2d 0 loop 0"},
        // Minor 3: the distances and one bool read and dropped.
        {3, sRef + "f|=0.5\nf|=0.75\nf|=2\nf|=9\nb|=1\n",
         "a.wav gasp 0.5 vol 0.75 dist 2 9 pitch 1 0 fade -1 -1 2d 0 loop 0"},
        // Minor 6: pitch and the fade, no dropped bool.
        {6, sRef + "f|=0.5\nf|=0.75\nf|=2\nf|=9\nf|=1.5\nf|=0.2\nf|=0.5\nf|=3\n",
         "a.wav gasp 0.5 vol 0.75 dist 2 9 pitch 1.5 0.2 fade 0.5 3 2d 0 loop 0"},
        {8, sRef + "f|=0.5\nf|=0.75\nf|=2\nf|=9\nf|=1.5\nf|=0.2\nf|=0.5\nf|=3\nb|=1\nb|=1\n",
         "a.wav gasp 0.5 vol 0.75 dist 2 9 pitch 1.5 0.2 fade 0.5 3 2d 1 loop 1"},
    };
    for (auto const& r : aCases)
    {
        std::string const s = SoundCptInlineText(r.m_uMinor, r.m_sFields);
        qCGoCptSound o;
        ASSERT_TRUE(qTestLoadText(s, o)) << s;
        EXPECT_EQ(SoundCptDescLine(o.m_oSound), r.m_szDesc) << r.m_uMinor;
    }
    // A cut inline form fails and leaves the description as it was.
    qCGoCptSound oCut;
    // Just the bool that ends a minor 3 record is left out, so the reference and all four floats
    // are read before the failure. The gasp of 0.5 must still not reach the description, which
    // keeps 0.25.
    EXPECT_FALSE(qTestLoadText(SoundCptInlineText(3, sRef + "f|=0.5\nf|=0.75\nf|=2\nf|=9\n"), oCut));
    EXPECT_EQ(oCut.m_oSound.m_fGaspDuration, 0.25f);
    EXPECT_TRUE(oCut.m_oSound.m_rrSound.IsEmpty());
    // The current form nests the description.
    qCGoCptSound oWritten;
    oWritten.m_oSound.m_rrSound.Set("snd"_qs, "b.wav"_qs);
    oWritten.m_oSound.m_fPitch = 2.0f;
    qCGoCptSound oBack;
    // The last argument goes with the saved form: true for SaveBinary here, false where SaveText
    // is used.
    ASSERT_TRUE(qUiLoadObject(SaveBinary(oWritten), oBack, true));
    EXPECT_EQ(SoundCptDescLine(oBack.m_oSound), SoundCptDescLine(oWritten.m_oSound));
}

TEST(qCGoCptSoundDelay, NameStoredFormAndImmediateStop)
{
    qCGoCptSoundDelay o;
    qCTString<char> s;
    // With no name set, the text is the label given in StaticConstructor.
    o.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "Sound SubFx");
    o.m_sUiName = "Boom";
    o.m_fDelay = 0.5f;
    // s still holds the label from the first call, so this also shows that the name replaces the
    // text and is not appended.
    o.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "Boom");
    qCGoCptSoundDelay oBack;
    ASSERT_TRUE(qUiLoadObject(SaveText(o), oBack, false));
    EXPECT_EQ(oBack.m_fDelay, 0.5f);
    EXPECT_STREQ(oBack.m_sUiName.m_sz, "Boom");
    // Minor 0 has no name.
    std::string const sMinor0 = qTestReplace(qTestReplace(SaveText(o), "qCGoCptSoundDelay[96756479](1.1)",
                                                           "qCGoCptSoundDelay[96756479](1.0)"),
                                              "s|=Boom\n", "");
    // A reader that still asked for a name at minor 0 would meet the closing brace instead and the
    // load would fail.
    qCGoCptSoundDelay oOld;
    ASSERT_TRUE(qTestLoadText(sMinor0, oOld)) << sMinor0;
    EXPECT_EQ(oOld.m_sUiName.GetLength(), 0u);

    qCSoundDescRig oRig{"a.wav"};
    qCGoCptSoundDelay oPlaying;
    oPlaying.m_oSound.m_rrSound.Set("snd"_qs, "a.wav"_qs);
    oPlaying.StopImmediate();                              // idle: nothing
    oPlaying.m_oSound.GameRegister();
    // Passing m_oInstance is what gives StopImmediate something to stop.
    oPlaying.Play3d(qCVec3::Null, 0, &oPlaying.m_oInstance);
    // Take empties the log, so the entries of loading and playing do not count in the check below.
    oRig.m_oModule.Take();
    oPlaying.StopImmediate();
    // The second call finds nothing left to stop, hence one "Stop" in the log and not two.
    oPlaying.StopImmediate();
    EXPECT_EQ(oRig.m_oModule.Take(), std::vector<std::string>{"Stop"});
}

TEST(qCGoCptMusic, EmptyReferenceDoesNothingAndSettingTheReferenceReloads)
{
    qCSoundDescRig oRig{};
    qCRecordingAudioModule& rModule = oRig.m_oModule;
    qCGoCptMusic o;
    // With an empty reference no music is requested and the pointer stays null, so Play and Stop
    // end at their null checks and the log stays empty.
    o.OnGameRegister();
    o.Play();
    o.Stop();
    EXPECT_FALSE(o.IsPlaying());
    EXPECT_TRUE(rModule.Take().empty());
    EXPECT_EQ(o.m_fVolumeMultiplier, 0.5f);
}

TEST(qCGoCptMusic, UISetMusicRefLoadsTheNewMusicAtOnce)
{
    // Each track is listed with its source and its cooked file; the LoadMusic entries checked
    // below name the cooked one.
    qCSoundDescRig oRig({}, {"mus/a.ogg", "_Cooking/mus/a.ogg.Music.gen", "mus/b.ogg", "_Cooking/mus/b.ogg.Music.gen"});
    qCRecordingAudioModule& rModule = oRig.m_oModule;
    std::string const sCooked = oRig.m_oTree.Path() + "_Cooking/mus/";
    qCGoCptMusic o;
    o.m_rrMusic.Set("mus"_qs, "a.ogg"_qs);
    o.OnGameRegister();
    // Registering loads the music but does not start it, so there is no PlayMusic entry yet.
    EXPECT_EQ(rModule.Take(), std::vector<std::string>{"LoadMusic " + sCooked + "a.ogg.Music.gen loop 0"});
    // This has to come before Play, which hands the multiplier on; otherwise the music would get
    // the default 0.5.
    o.m_fVolumeMultiplier = 0.25f;
    o.Play();
    EXPECT_TRUE(o.IsPlaying());
    EXPECT_EQ(rModule.Take(), std::vector<std::string>{"PlayMusic"});
    ASSERT_NE(o.m_ptrMusic.Get(), nullptr);
    // The volume leaves no entry in the log, so it is checked on the music itself.
    EXPECT_EQ(o.m_ptrMusic->m_fVolume, 0.25f);
    qCResourceRef oNew(qCTRegisterClass<qCMusic>::MetaClass());
    oNew.Set("mus"_qs, "b.ogg"_qs);
    o.UISetMusicRef(oNew);
    std::vector<std::string> const v = rModule.Take();
    ASSERT_FALSE(v.empty());
    // Only the last entry is compared, because letting go of the playing a.ogg may log entries of
    // its own before the new load.
    EXPECT_EQ(v.back(), "LoadMusic " + sCooked + "b.ogg.Music.gen loop 0");
    EXPECT_TRUE(o.UIGetMusicRef() == oNew);
    EXPECT_FALSE(o.IsPlaying());                           // the new music has not started
    o.Stop();
    o.OnGameUnregister();
}

TEST(qCBasicSoundGo, PlayRestartsThroughOneInstanceUnlessTheGaspHoldsItBack)
{
    qCSoundDescRig oRig{"a.wav"};
    qCLogicTestScene oScene;
    qCBasicSoundGo o;
    o.m_oSoundCpt.m_oSound.m_rrSound.Set("snd"_qs, "a.wav"_qs);
    o.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    oScene.Add(o);
    oScene.Frame(1.0f);
    // Drops whatever adding the object and running the first frame logged.
    oRig.m_oModule.Take();
    o.Sc_Play();
    o.SetPos(qCVec3(7.0f, 0.0f, 0.0f));                    // a started sound stays where it began
    oScene.Frame(0.5f);
    // This play comes 0.5 after the first, past the default gasp of 0.25, so it goes ahead. Both
    // use one instance, so the first sound is stopped before the second starts.
    o.Sc_Play();
    EXPECT_EQ(oRig.m_oModule.Take(), (std::vector<std::string>{"Play3d", "Stop", "Play3d"}));
    // Take gives the names of the calls and TakePlays the arguments of each start, from a separate
    // log. The second start uses the position set in between, 7 0 0.
    EXPECT_EQ(oRig.m_oModule.TakePlays(),
              (std::vector<std::string>{"3d a.wav vol 0.5 pitch 1 loop 0 fade -1 -1 dist 25 100 pos 1 2 3 vel 0 0 0",
                                        "3d a.wav vol 0.5 pitch 1 loop 0 fade -1 -1 dist 25 100 pos 7 0 0 vel 0 0 0"}));
    // Within the gasp: the first is stopped and nothing plays.
    oScene.Frame(0.1f);
    o.Sc_PlayLoop();
    EXPECT_EQ(oRig.m_oModule.Take(), std::vector<std::string>{"Stop"});
    // This makes 0.3 since the last sound that started, past the gasp of 0.25. Counted from the
    // refused play it would be only 0.2, so the play expected below fits a gasp measured from the
    // last actual start.
    oScene.Frame(0.2f);
    o.m_oSoundCpt.m_oSound.Set2d(true);
    oRig.m_oModule.Take();
    o.Sc_PlayLoop();
    // The looping play passes 4294967295, the largest 32-bit unsigned value, where Sc_Play passes
    // 0. A 2D line has no distances, position or velocity.
    EXPECT_EQ(oRig.m_oModule.TakePlays(), std::vector<std::string>{"2d a.wav vol 0.5 pitch 1 loop 4294967295 fade -1 -1"});
    o.Sc_Stop();
    // TakePlays left the call log alone, so Play2d is still in it ahead of the Stop.
    EXPECT_EQ(oRig.m_oModule.Take(), (std::vector<std::string>{"Play2d", "Stop"}));
    // o is declared after oScene and so destroyed before it; it has to leave the scene first.
    oScene.Remove(o);
}

TEST(qCBasicSoundGo, GaspSetterAndOlderStoredForms)
{
    qCBasicSoundGo o;
    struct
    {
        // A negative duration is stored as 0. The values are exact in binary, so comparing the
        // floats with EXPECT_EQ works.
        float m_fIn, m_fStored;
    } const aCases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.75f, 0.75f}};
    for (auto const& r : aCases)
    {
        o.Sc_SetGaspDuration(r.m_fIn);
        EXPECT_EQ(o.Sc_GetGaspDuration(), r.m_fStored) << r.m_fIn;
    }
    o.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    o.m_bPlayOnStart = true;
    std::string const s = SaveText(o);
    // Minor 1: position kept, no play-on-start flags (the last two bools).
    std::string sMinor1 = qTestReplace(s, "qCBasicSoundGo[43622535](1.2)", "qCBasicSoundGo[43622535](1.1)");
    // The flags close the object, so the search runs from the end: the 1 is m_bPlayOnStart, set
    // above, and the 0 is the looping flag.
    size_t const uFlags = sMinor1.rfind("b|=1\nb|=0\n");
    ASSERT_NE(uFlags, std::string::npos);
    // Two lines of five characters each, line breaks included.
    sMinor1.erase(uFlags, 10);
    qCBasicSoundGo o1;
    ASSERT_TRUE(qTestLoadText(sMinor1, o1)) << sMinor1;
    EXPECT_EQ(o1.GetPos(), qCVec3(1.0f, 2.0f, 3.0f));
    // The object was saved with the flag set, so false shows that minor 1 did not read it; the
    // unchanged text loaded next brings back true.
    EXPECT_FALSE(o1.m_bPlayOnStart);
    qCBasicSoundGo oBack;
    ASSERT_TRUE(qTestLoadText(s, oBack));
    EXPECT_TRUE(oBack.m_bPlayOnStart);
    EXPECT_EQ(oBack.GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
}

TEST(qCBasicMusicGo, PlaysOnStartByDefaultAndStopsAtStop)
{
    qCSoundDescRig oRig({}, {"mus/a.ogg", "_Cooking/mus/a.ogg.Music.gen"});
    qCLogicTestScene oScene;
    qCBasicMusicGo o;
    EXPECT_TRUE(o.m_bPlayOnStart);
    o.m_oMusicCpt.m_rrMusic.Set("mus"_qs, "a.ogg"_qs);
    oScene.Start(o);
    std::vector<std::string> v = oRig.m_oModule.Take();
    // The load comes first and the play second.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1], "PlayMusic");
    EXPECT_EQ(o.m_oMusicCpt.m_ptrMusic->m_fVolume, 0.5f);
    EXPECT_TRUE(o.m_oMusicCpt.IsPlaying());
    oScene.Remove(o);
    // Only the first entry is checked, as letting go of the music may log more after the stop.
    EXPECT_EQ(oRig.m_oModule.Take().front(), "StopMusic");
}

// Editors write the reference through the reflected property, which goes
// through UISetMusicRef and so loads the music at once.
TEST(qCGoCptMusic, TheReflectedMusicPropertyReloadsThroughItsSetter)
{
    qCSoundDescRig oRig({}, {"mus/c.ogg", "_Cooking/mus/c.ogg.Music.gen"});
    // The id is the one given when the accessor property was registered in StaticConstructor.
    qIMetaProperty* const pRef = qCTRegisterClass<qCGoCptMusic>::ms_pMetaClass->FindProperty(34968561, false);
    ASSERT_NE(pRef, nullptr);
    qCGoCptMusic o;
    qCResourceRef const oNew("mus"_qs, "c.ogg"_qs, qCTRegisterClass<qCMusic>::MetaClass());
    qCVariant oValue;
    // The value is a copy of oNew made through the property's own type, so the variant and the
    // property agree on it.
    oValue.Construct(pRef->GetType()->CopyCreateObject(&oNew), *pRef->GetType(), true);
    ASSERT_TRUE(pRef->SetValue(&o, oValue, 0, 0));
    // The component was never registered with the game; the load comes from the setter, which runs
    // OnGameRegister itself.
    EXPECT_EQ(oRig.m_oModule.Take(),
              std::vector<std::string>{"LoadMusic " + oRig.m_oTree.Path() + "_Cooking/mus/c.ogg.Music.gen loop 0"});
    qCVariant oRead;
    pRef->_GetValue(&o, oRead, 0, 0);
    ASSERT_FALSE(oRead.IsEmpty());
    EXPECT_TRUE(oRead.GetValue<qCResourceRef>() == o.UIGetMusicRef());
    // The comparison above would also hold for two empty references, so the stored name is checked
    // as well.
    EXPECT_STREQ(o.UIGetMusicRef().m_sStreamId.m_sz, "c.ogg");
}
namespace
{
// The stored game-object part every hand-written object below starts with.
std::string const c_sGameObjectPart = "b|SyncAllowed=0\ns|=\ns|=\nb|=0\nb|=1\nb|=1\nb|=1\nu|=0\nu|=0\nb|=0\n";
// Numbering starts at 1 because each case puts its own object in front as Class0 and appends its
// component classes from Class7 on. The id after "<" names the base class.
std::string const c_sGameObjectClasses =
    "*Class1=qCGameObject[6034](1.11)<[6033]\n*Class2=qIGameObject[6033](1.0)<[45427]\n"
    "*Class3=qIGameComposite[45427](1.0)<[45428]\n*Class4=qIGameAtom[45428](1.1)<[836570]\n"
    "*Class5=qISynchronizable[836570](1.1)<[1941868]\n*Class6=qISerializable[1941868](1.0)\n";
// Position (1, 2, 3) and rotation (0, 0.6, 0, 0.8).
std::string const c_sPosRot = "f|=1\nf|=2\nf|=3\nf|=0\nf|=0.6\nf|=0\nf|=0.8\n";
}   // namespace

// Sound and music objects written by hand at each minor: the component
// nested after the object part, then the fields each minor adds, each with a
// value of its own (the sound plays looping on start but not on start at
// all; the music does not play on start).
TEST(BasicSoundAndMusicObjects, StoredFormsWrittenByHandAtEachMinor)
{
    struct qSCase
    {
        bool bMusic;
        unsigned int uMinor;
        char const* szTail;
        bool bPosRot;
    };
    // Minor 1 adds position and rotation to both objects, and minor 2 adds two flags to the sound
    // object. Its tail sets them to 0 and 1, so swapped flags would fail the checks.
    for (qSCase const c : {qSCase{false, 0, "", false}, qSCase{false, 1, "", true}, qSCase{false, 2, "b|=0\nb|=1\n", true},
                           qSCase{true, 0, "", false}, qSCase{true, 1, "", true}})
    {
        SCOPED_TRACE(std::string(c.bMusic ? "music " : "sound ") + std::to_string(c.uMinor));
        std::string const sMinor = "(1." + std::to_string(c.uMinor) + ")";
        std::string s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n";
        // The music object has its play flag straight after the component at every minor, before
        // any position, while the sound object's flags come last. The class counts include Class0;
        // the sound text has one more for the nested description.
        if (c.bMusic)
            s += "*Classes=9\n*Class0=qCBasicMusicGo[43623200]" + sMinor + "<[6034]\n" + c_sGameObjectClasses +
                 "*Class7=qCGoCptMusic[34968648](1.0)<[3845428]\n*Class8=qCGoComponent[3845428](1.3)<[45428]\n"
                 "*Objects=0\nObject=C0\n{\n" + c_sGameObjectPart +
                 "=C7\n{\nb|SyncAllowed=0\ns|=mus\ns|=a.ogg\nf|=0.75\n}\nb|=0\n";
        else
            s += "*Classes=10\n*Class0=qCBasicSoundGo[43622535]" + sMinor + "<[6034]\n" + c_sGameObjectClasses +
                 "*Class7=qCGoCptSound[3842226](1.9)<[3845428]\n*Class8=qCGoComponent[3845428](1.3)<[45428]\n"
                 "*Class9=qCSoundDesc[151943977](1.8)<[1941868]\n*Objects=0\nObject=C0\n{\n" + c_sGameObjectPart +
                 "=C7\n{\nb|SyncAllowed=0\n=C9\n{\ns|=snd\ns|=ui/a.wav\nf|=0.5\nf|=0.75\nf|=2\nf|=9\nf|=1.5\nf|=0.2\n"
                 "f|=0.5\nf|=3\nb|=1\nb|=0\n}\n}\n";
        // The conditional yields a std::string in both cases, so the additions join text. The
        // brace closes the object after its optional parts.
        s += (c.bPosRot ? c_sPosRot : "") + c.szTail + "}\n";
        // The minor 0 text holds no position or rotation, so the object must keep zero and
        // identity.
        qCVec3 const vPos = c.bPosRot ? qCVec3(1.0f, 2.0f, 3.0f) : qCVec3::Null;
        qCQuaternion const qRot = c.bPosRot ? qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f) : qCQuaternion::Identity;
        if (c.bMusic)
        {
            qCBasicMusicGo o;
            ASSERT_TRUE(qTestLoadText(s, o)) << s;
            EXPECT_STREQ(o.m_oMusicCpt.m_rrMusic.m_sStreamId.m_sz, "a.ogg");
            EXPECT_EQ(o.m_oMusicCpt.m_fVolumeMultiplier, 0.75f);
            // A new music object has this flag set, so false can only have come from the text.
            EXPECT_FALSE(o.m_bPlayOnStart);
            EXPECT_EQ(o.GetInitialPos(), vPos);
            EXPECT_TRUE(o.GetInitialRot() == qRot);
            continue;
        }
        qCBasicSoundGo o;
        ASSERT_TRUE(qTestLoadText(s, o)) << s;
        // The description ends with the bools 1 and 0, which differ so that mixing up 2d and loop
        // would show.
        EXPECT_EQ(SoundCptDescLine(o.m_oSoundCpt.m_oSound), "a.wav gasp 0.5 vol 0.75 dist 2 9 pitch 1.5 0.2 fade 0.5 3 2d 1 loop 0");
        EXPECT_EQ(o.GetInitialPos(), vPos);
        EXPECT_TRUE(o.GetInitialRot() == qRot);
        EXPECT_FALSE(o.m_bPlayOnStart);
        // Below minor 2 the text has no looping flag and it stays false; at minor 2 the stored 1
        // sets it.
        EXPECT_EQ(o.m_bPlayOnStartLoops, c.uMinor >= 2);
    }
}
