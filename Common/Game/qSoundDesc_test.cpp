// The sound description: its defaults and stored form, the load request, the
// play throttle of both plays, the pitch draws, what each play hands to the
// audio instance, and its short name; played on a recording audio module.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Common/Game/qSoundDesc.h"
#include "Common/Game/qSoundDesc_testutil.h"
#include "Common/Ui/qUiStored_testutil.h"

namespace
{
// The stored fields written one by one, the fade as two plain floats: the
// description's bytes must not differ from these.
class qCSoundDescPlainFields : public qISerializable
{
public:
    // Holds a reference, as descriptions cannot be copied; the description must outlive this
    // object, and loading through it would write into the description itself.
    explicit qCSoundDescPlainFields(qCSoundDesc& a_ro) : m_ro(a_ro) {}
    // The id and the meta class are the description's own, so the saved class information matches
    // and a difference in the output can come from the fields alone.
    unsigned int GetClassId() const override { return qCSoundDesc::c_uClassId; }
    qIMetaClass* GetMetaClass() const override { return m_ro.GetMetaClass(); }
    bool Serialize(qISerializer& s) override
    {
        return qISerializable::Serialize(s) && m_ro.m_rrSound.Serialize(s, nullptr) &&
               s.Serialize(m_ro.m_fGaspDuration, nullptr) && s.Serialize(m_ro.m_fVolume, nullptr) &&
               s.Serialize(m_ro.m_fMinDistance, nullptr) && s.Serialize(m_ro.m_fMaxDistance, nullptr) &&
               s.Serialize(m_ro.m_fPitch, nullptr) && s.Serialize(m_ro.m_fPitchRandom, nullptr) &&
               s.Serialize(m_ro.m_oFade.m_fFadeIn, nullptr) && s.Serialize(m_ro.m_oFade.m_fFadeOut, nullptr) &&
               s.Serialize(m_ro.m_b2d, nullptr) && s.Serialize(m_ro.m_bCanLoop, nullptr);
    }
    qCSoundDesc& m_ro;
};

std::string SoundDescTestPlays(qCSoundDescRig& a_roRig)
{
    // Joins the plays with "; " so that one comparison checks both their text and their number:
    // silence gives an empty string, and an unexpected second play shows up behind a separator.
    std::string s;
    for (std::string const& r : a_roRig.m_oModule.TakePlays())
        s += (s.empty() ? "" : "; ") + r;
    return s;
}
} // namespace

TEST(qCSoundDesc, DefaultsAndStoredForm)
{
    qCSoundDesc o;
    EXPECT_EQ(o.m_fGaspDuration, 0.25f);
    EXPECT_EQ(o.m_fVolume, 0.5f);
    EXPECT_EQ(o.m_fMinDistance, 25.0f);
    EXPECT_EQ(o.m_fMaxDistance, 100.0f);
    EXPECT_EQ(o.m_fPitch, 1.0f);
    EXPECT_EQ(o.m_fPitchRandom, 0.0f);
    EXPECT_EQ(o.m_oFade.m_fFadeIn, -1.0f);
    EXPECT_EQ(o.m_oFade.m_fFadeOut, -1.0f);
    EXPECT_FALSE(o.m_b2d || o.m_bCanLoop);
    // Gasp, fade-out and looping get values unlike their defaults, so the load below cannot pass
    // by leaving them untouched; fade-in stays at -1 to show that the two halves of the fade are
    // not mixed up.
    o.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
    o.m_fGaspDuration = 0.5f;
    o.m_oFade.m_fFadeOut = 2.0f;
    o.m_bCanLoop = true;
    qCSoundDescPlainFields oPlain(o);
    // Text and binary are compared separately, since the fade has its own serializer and could add
    // framing in either form.
    EXPECT_EQ(SaveText(o), SaveText(oPlain));
    EXPECT_EQ(SaveBinary(o), SaveBinary(oPlain));
    for (bool bBinary : {false, true})
    {
        qCSoundDesc oBack;
        ASSERT_TRUE(qUiLoadObject(bBinary ? SaveBinary(o) : SaveText(o), oBack, bBinary));
        EXPECT_STREQ(oBack.m_rrSound.GetFileName().m_sz, "a.wav");
        EXPECT_EQ(oBack.m_fGaspDuration, 0.5f);
        EXPECT_EQ(oBack.m_oFade.m_fFadeIn, -1.0f);
        EXPECT_EQ(oBack.m_oFade.m_fFadeOut, 2.0f);
        EXPECT_TRUE(oBack.m_bCanLoop);
    }
    std::string const s = SaveText(o);
    qCSoundDesc oCut;
    // The last "b|=" in the text is the loop flag, the final stored field. Cutting there makes the
    // last read of Serialize fail, and the failure has to reach the caller.
    EXPECT_FALSE(qUiLoadObject(s.substr(0, s.rfind("b|=")), oCut, false));
}

TEST(qCSoundDesc, PlaysAreThrottledByTheCallersClock)
{
    // Play2d and Play3d each call _Throttle themselves, so the whole sequence runs once for
    // either.
    for (bool b3d : {false, true})
    {
        qCSoundDescRig oRig{"ui/a.wav"};
        qCSoundDesc o;
        std::vector<float> vPlayed;
        float fNow = 0.0f;
        // The module calls this for plays that really start, and fNow is set just before each
        // attempt, so vPlayed lists the times that got through.
        oRig.m_oModule.m_fOnPlay = [&](qCSoundInstance const&) { vPlayed.push_back(fNow); };
        auto Play = [&](float t)
        {
            fNow = t;
            if (b3d)
                o.Play3d(qCVec3(1.0f, 2.0f, 3.0f), t, 0, nullptr);
            else
                o.Play2d(t, 0, nullptr);
        };
        // Without a loaded sound _Throttle returns before touching the last play time, so these
        // silent attempts do not affect the sequence further down.
        Play(1.0f);                                        // nothing loaded: silent
        o.GameRegister();                                  // an empty reference loads nothing either
        Play(1.0f);
        EXPECT_TRUE(vPlayed.empty());
        o.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
        // Setting a reference loads nothing by itself; registering again is what picks it up.
        o.GameRegister();
        ASSERT_TRUE(o.IsLoaded());
        // Both zeros play since clock and last time are 0. Then 1.0 plays, 1.1 is held at 0.1
        // after it, 1.25 plays at exactly the gasp of 0.25, 5.0 plays, and 3.0 plays because the
        // clock went back.
        for (float f : {0.0f, 0.0f, 1.0f, 1.1f, 1.25f, 5.0f, 3.0f})
            Play(f);
        EXPECT_EQ(vPlayed, (std::vector<float>{0.0f, 0.0f, 1.0f, 1.25f, 5.0f, 3.0f})) << b3d;
        o.GameUnregister();
        EXPECT_FALSE(o.IsLoaded());
        Play(10.0f);
        // Still six: unregistering dropped the resource, so time 10 is refused although it lies
        // far beyond the gasp.
        EXPECT_EQ(vPlayed.size(), 6u);
        // Registering again forgets the last play: time 0 plays at once.
        o.GameRegister();
        Play(0.0f);
        EXPECT_EQ(vPlayed.size(), 7u) << b3d;
    }
}

TEST(qCSoundDesc, ChangingTheKindOfALoadedSoundReloadsIt)
{
    qCSoundDescRig oRig{"ui/a.wav"};
    // The request names the cooked file, not the source ui/a.wav, which is why the rig adds both
    // to its tree.
    std::string const sLoad = "LoadSound " + oRig.m_oTree.Path() + "_Cooking/snd/ui/a.wav.Sound.gen";
    qCSoundDesc o;
    o.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
    o.GameRegister();
    EXPECT_EQ(oRig.m_oModule.Take(), std::vector<std::string>{sLoad + " loop 0 2d 0"});
    // Setting the value already held takes the early return, so no load is recorded.
    o.Set2d(false);                                        // unchanged: nothing
    o.SetCanLoop(false);
    EXPECT_TRUE(oRig.m_oModule.Take().empty());
    o.Set2d(true);
    // One new load carrying the 2D flag; the loop flag stays 0 because the request is rebuilt from
    // both members.
    EXPECT_EQ(oRig.m_oModule.Take(), std::vector<std::string>{sLoad + " loop 0 2d 1"});
    ASSERT_TRUE(o.IsLoaded());
    // Asks the loaded resource and not the description, proving that the flag arrived with the
    // request.
    EXPECT_TRUE(o.m_ptrSound->Is2d());
    o.SetCanLoop(true);
    // Looping is added while 2D stays 1, so the second reload did not lose the first change.
    EXPECT_EQ(oRig.m_oModule.Take(), std::vector<std::string>{sLoad + " loop 1 2d 1"});
    ASSERT_TRUE(o.IsLoaded());
    EXPECT_TRUE(o.m_ptrSound->IsLooping());
}

TEST(qCSoundDesc, LoadRequestCarries2dAndLoopFlags)
{
    qCSoundDescRig oRig{"ui/a.wav"};
    std::string const sPath = oRig.m_oTree.Path() + "_Cooking/snd/ui/a.wav.Sound.gen";
    struct
    {
        bool m_b2d, m_bLoop;
        char const* m_szFlags;
    } const aCases[] = {{false, false, "loop 0 2d 0"}, {true, false, "loop 0 2d 1"},
                        {false, true, "loop 1 2d 0"},  {true, true, "loop 1 2d 1"}};
    for (auto const& r : aCases)
    {
        qCSoundDesc o;
        o.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
        o.Set2d(r.m_b2d);                                  // not loaded: only stored
        o.SetCanLoop(r.m_bLoop);
        // Before registration the setters store their value without loading, so nothing may be
        // recorded yet.
        EXPECT_TRUE(oRig.m_oModule.Take().empty());
        o.GameRegister();
        EXPECT_EQ(oRig.m_oModule.Take(), std::vector<std::string>{"LoadSound " + sPath + " " + r.m_szFlags});
        EXPECT_EQ(o.Get2d(), r.m_b2d);
        EXPECT_EQ(o.GetCanLoop(), r.m_bLoop);
        o.GameUnregister();
        // Drops whatever unregistering recorded, so that the next case's check for silence starts
        // from an empty record.
        oRig.m_oModule.Take();
    }
}

TEST(qCSoundDesc, EachPlayHandsItsSettingsToTheInstance)
{
    qCSoundDescRig oRig{"ui/a.wav"};
    qCSoundDesc o;
    o.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
    o.m_fVolume = 0.8f;
    o.m_fMinDistance = 2.0f;
    o.m_fMaxDistance = 9.0f;
    o.m_fPitch = 1.5f;
    o.m_oFade = qCSoundFade{0.5f, 3.0f};
    // A gasp of 0 lets each play through as long as the times do not go wrong; the rising times
    // below keep the throttle out of this test.
    o.m_fGaspDuration = 0.0f;
    o.GameRegister();
    oRig.m_oModule.Take();
    // 2D: the volume factor scales, no fade; 3D: no factor, the fade, velocity 0.
    o.Play2d(1.0f, 0xFFFFFFFFu, 0.5f, nullptr);
    // The factor 0.5 times the volume 0.8 gives 0.4, and the loop count 0xFFFFFFFF arrives
    // unchanged as 4294967295.
    EXPECT_EQ(SoundDescTestPlays(oRig), "2d ui/a.wav vol 0.4 pitch 1.5 loop 4294967295 fade -1 -1");
    o.Play2d(2.0f, 3u, nullptr);
    // The overload without a factor passes 1, so the volume stays 0.8.
    EXPECT_EQ(SoundDescTestPlays(oRig), "2d ui/a.wav vol 0.8 pitch 1.5 loop 3 fade -1 -1");
    o.Play3d(qCVec3(1.0f, -2.0f, 4.0f), 3.0f, 0u, nullptr);
    EXPECT_EQ(SoundDescTestPlays(oRig),
              "3d ui/a.wav vol 0.8 pitch 1.5 loop 0 fade 0.5 3 dist 2 9 pos 1 -2 4 vel 0 0 0");
    // Temporaries are released and the voice plays on; a given instance is stopped first and kept.
    EXPECT_EQ(oRig.m_oModule.Take(),
              (std::vector<std::string>{"Play2d", "Destroyed", "Play2d", "Destroyed", "Play3d", "Destroyed"}));
    qC3dSoundInstance oInstance;
    o.Play3d(qCVec3(0.0f, 0.0f, 1.0f), 4.0f, 0u, &oInstance);
    o.Play3d(qCVec3(0.0f, 0.0f, 2.0f), 5.0f, 0u, &oInstance);
    // One Stop for two plays: stopping the still idle instance before its first play records
    // nothing. No "Destroyed" appears either, as the caller keeps the instance.
    EXPECT_EQ(oRig.m_oModule.Take(), (std::vector<std::string>{"Play3d", "Stop", "Play3d"}));
    EXPECT_EQ(oInstance.m_vPosition.m_fZ, 2.0f);
    // The reused instance refers to the description's loaded sound itself.
    EXPECT_EQ(oInstance.GetSound(), o.m_ptrSound.Get());
    qCSoundInstance o2d;
    o.Play2d(6.0f, 0u, &o2d);
    o.Play2d(7.0f, 0u, &o2d);
    EXPECT_EQ(oRig.m_oModule.Take(), (std::vector<std::string>{"Play2d", "Stop", "Play2d"}));
}

TEST(qCSoundDesc, PitchIsDrawnAroundTheMeanFromTheSharedGenerator)
{
    qCSoundDescRig oRig{"ui/a.wav"};
    qCSoundDesc o;
    o.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
    o.m_fGaspDuration = 0.0f;
    o.GameRegister();
    std::vector<float> vPitches;
    // Reads the pitch from the instance at the moment of the play, after SetPitch has been
    // applied.
    oRig.m_oModule.m_fOnPlay = [&](qCSoundInstance const& r) { vPitches.push_back(r.m_fPitch); };
    // No spread: exactly the mean.
    _qResetSoundDescPitchGenerator();
    for (int i = 0; i < 3; ++i)
        o.Play2d(float(i + 1), 0, nullptr);
    // With a spread of 0 the draw must give the mean without rounding, hence the exact comparison.
    EXPECT_EQ(vPitches, (std::vector<float>(3, 1.0f)));
    // Spread 0.1: each play draws once; the state follows the shared recurrence from 1.
    o.m_fPitchRandom = 0.1f;
    // Back to state 1, because the expected values below are computed from that start and the
    // plays above went through the same generator.
    _qResetSoundDescPitchGenerator();
    vPitches.clear();
    uint32_t uState = 1u;
    std::vector<float> vExpected;
    for (int i = 0; i < 6; ++i)
    {
        // Alternating the two kinds shows that they draw from one sequence; separate generators
        // would break the match at the second play.
        if (i % 2)
            o.Play2d(float(10 + i), 0, nullptr);
        else
            o.Play3d(qCVec3::Null, float(10 + i), 0, nullptr);
        // The same step computed independently, wrapping modulo 2^32. From 1 the state becomes
        // 2745024; its bits above 16 give 41, so r is about 0.00125 and the first pitch about
        // 0.90025.
        uState = uState * 214013u + 2531011u;
        float const r = float((uState >> 16) & 0x7FFFu) / 32767.0f;
        // Maps r from 0..1 onto mean minus spread to mean plus spread, here 0.9 to 1.1.
        vExpected.push_back(0.9f + r * 0.2f);
    }
    ASSERT_EQ(vPitches.size(), 6u);
    for (size_t i = 0; i < vPitches.size(); ++i)
    {
        EXPECT_NEAR(vPitches[i], vExpected[i], 1e-5f) << i;
        EXPECT_GE(vPitches[i], 0.9f);
        EXPECT_LE(vPitches[i], 1.1f);
    }
    // An equal final state proves one draw per play: an extra or missing draw would leave the
    // generator at another step.
    EXPECT_EQ(g_oCSoundDescPitchRand.m_uSeed, uState);
    EXPECT_NE(vPitches[0], vPitches[1]);
}

TEST(qCSoundDesc, AnEmptyReferenceNeverPlaysAndShortNamesTellTheKind)
{
    qCSoundDescRig oRig{"ui/x.wav"};
    qCSoundDesc o;
    o.GameRegister();
    // Times 0 and 0 would satisfy the throttle, so it is the missing sound that keeps both plays
    // silent.
    o.Play2d(0.0f, 0, nullptr);
    o.Play3d(qCVec3::Null, 0.0f, 0, nullptr);
    EXPECT_TRUE(oRig.m_oModule.Take().empty());
    struct
    {
        char const* m_szStream;
        bool m_b2d;
        char const* m_szName;
    } const aCases[] = {{"", false, "Sound component"}, {"ui/x.wav", true, "x.wav (2D)"}, {"ui/x.wav", false, "x.wav (3D)"}};
    for (auto const& r : aCases)
    {
        qCSoundDesc oNamed;
        // An empty entry leaves the reference unset, so the name falls back to the class label and
        // the 2D flag plays no part. With a reference the folder is dropped and the kind added:
        // "ui/x.wav" becomes "x.wav (2D)".
        if (*r.m_szStream)
            oNamed.m_rrSound.Set("snd"_qs, qCTStr<char>(r.m_szStream));
        oNamed.m_b2d = r.m_b2d;
        qCTString<char> s;
        oNamed.BuildShortName(s);
        EXPECT_STREQ(s.m_sz, r.m_szName);
    }
}
