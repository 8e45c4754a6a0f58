// The sound bloc played by a player on a recording audio module: plays at
// each pass of a looping timeline and stops at each exit (the throttle
// forgotten), 2D against 3D at the origin taken at entering, no scene, two
// blocs with instances of their own, and the short name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/CinematicGame/qCineBlocSound.h"
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qSoundDesc_testutil.h"

namespace
{
// A scene whose clock the frames advance, and a timeline of 1.5 s in it.
struct qSCineSoundFixture
{
    qSCineSoundFixture()
    {
        m_oScene.m_tTime.m_fTime = 10.0f;
        m_oCinematic.m_fDuration = 1.5f;
        m_oCinematic.m_oContext.m_pScene = &m_oScene;
    }
    ~qSCineSoundFixture()
    {
        m_oCinematic.m_oPlayer.Stop();
        m_oCinematic.UnloadBlocsData();
    }
    qCCineBlocSound& Add(float a_fStart, float a_fDuration, bool a_b2d, bool a_bLoop)
    {
        qCCineBlocSound* const p = qCineTestNew<qCCineBlocSound>();
        p->m_fStartTime = a_fStart;
        p->m_fDuration = a_fDuration;
        p->m_oDesc.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
        p->m_oDesc.m_fGaspDuration = 2.0f;
        p->m_oDesc.m_b2d = a_b2d;
        p->m_oDesc.m_bCanLoop = a_bLoop;
        m_oCinematic.AddBloc(*p);
        return *p;
    }
    void Start(bool a_bLoop)
    {
        m_oCinematic.LoadBlocsData();
        m_oCinematic.m_oPlayer.Restart(a_bLoop, 0.0f, true);
    }
    void Frames(int a_iCount)
    {
        for (int i = 0; i < a_iCount; ++i)
        {
            m_oScene.m_tTime.m_fTime += 0.1f;
            m_oCinematic.m_oPlayer.Update(qSTime{0.1f, 0.0f});
        }
    }
    // The plays and stops the back end received, in order.
    std::vector<std::string> PlaysAndStops()
    {
        std::vector<std::string> v;
        for (std::string const& s : m_oRig.m_oModule.Take())
            if (s == "Play2d" || s == "Play3d" || s == "Stop")
                v.push_back(s);
        return v;
    }

    qCSoundDescRig m_oRig{"ui/a.wav", "ui/b.wav"};
    qCGameScene m_oScene;
    qCCinematic m_oCinematic;               // before the scene and the libraries go
};
} // namespace

TEST(qCCineBlocSound, PlaysAtEachPassOfALoopAndStopsAtEachExit)
{
    for (bool bLoopingSound : {true, false})
    {
        SCOPED_TRACE(bLoopingSound);
        qSCineSoundFixture o;
        qCCineBlocSound& r = o.Add(0.25f, 0.5f, true, bLoopingSound);
        o.Start(true);
        ASSERT_TRUE(r.m_oDesc.IsLoaded());
        o.m_oRig.m_oModule.Take();
        // Three passes 1.5 s apart, within the 2 s between plays that the
        // description asks: only the reset at each exit lets each pass play.
        o.Frames(44);
        EXPECT_EQ(o.PlaysAndStops(),
                  (std::vector<std::string>{"Play2d", "Stop", "Play2d", "Stop", "Play2d", "Stop"}));
        std::vector<std::string> const vPlays = o.m_oRig.m_oModule.TakePlays();
        ASSERT_EQ(vPlays.size(), 3u);
        std::string const sLoop = bLoopingSound ? " loop 4294967295 " : " loop 0 ";
        for (std::string const& s : vPlays)
            EXPECT_NE(s.find(sLoop), std::string::npos) << s;
        EXPECT_FALSE(r.m_bActive);
        EXPECT_EQ(r.m_o2dInstance.GetSound(), nullptr);
        EXPECT_EQ(r.m_oDesc.m_fLastPlayTime, 0.0f);
    }
}

TEST(qCCineBlocSound, TwoDimensionalIgnoresTheOriginThreeDimensionalTakesItAtEntering)
{
    struct
    {
        bool m_b2d;
        char const* m_szFirst;              // what the plays end with
        char const* m_szSecond;
    } const aCases[] = {
        {true, "fade -1 -1", "fade -1 -1"},
        {false, "pos 7 -8 9 vel 0 0 0", "pos 1 2 3 vel 0 0 0"},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_b2d);
        qSCineSoundFixture o;
        qCCineBlocSound& r = o.Add(0.25f, 0.5f, c.m_b2d, false);
        qCMatrix4& rOrigin = o.m_oCinematic.m_oContext.m_m4Origin;
        rOrigin.SetRow(3, qCVec3(7.0f, -8.0f, 9.0f));
        o.Start(true);
        o.Frames(4);
        ASSERT_TRUE(r.m_bActive);
        // Moved while the sound plays: the sound stays; the next pass takes the new place.
        rOrigin.SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
        o.Frames(15);
        std::vector<std::string> const vPlays = o.m_oRig.m_oModule.TakePlays();
        ASSERT_EQ(vPlays.size(), 2u);
        std::string const sKind = c.m_b2d ? "2d " : "3d ";
        for (unsigned int u = 0; u < 2; ++u)
        {
            std::string const sEnd = u == 0 ? c.m_szFirst : c.m_szSecond;
            EXPECT_EQ(vPlays[u].substr(0, 3), sKind) << vPlays[u];
            ASSERT_GE(vPlays[u].size(), sEnd.size());
            EXPECT_EQ(vPlays[u].substr(vPlays[u].size() - sEnd.size()), sEnd) << vPlays[u];
        }
        EXPECT_EQ((c.m_b2d ? r.m_o3dInstance : static_cast<qCSoundInstance&>(r.m_o2dInstance)).GetSound(), nullptr)
            << "the other instance stays idle";
    }
}

TEST(qCCineBlocSound, WithoutASceneNothingPlays)
{
    qSCineSoundFixture o;
    qCCineBlocSound& r = o.Add(0.0f, 1.0f, true, false);
    o.m_oCinematic.m_oContext.m_pScene = nullptr;
    o.Start(false);
    o.Frames(3);
    EXPECT_TRUE(r.m_bActive);
    EXPECT_TRUE(o.m_oRig.m_oModule.TakePlays().empty());
}

TEST(qCCineBlocSound, EachBlocStopsOnlyItsOwnSound)
{
    qSCineSoundFixture o;
    o.m_oCinematic.m_fDuration = 5.0f;
    qCCineBlocSound& rShort = o.Add(0.0f, 1.0f, true, true);
    qCCineBlocSound& rLong = o.Add(0.0f, 3.0f, true, true);
    rLong.m_oDesc.m_rrSound.Set("snd"_qs, "ui/b.wav"_qs);
    o.Start(false);
    ASSERT_NE(rShort.m_o2dInstance.GetSound(), nullptr);
    ASSERT_NE(rLong.m_o2dInstance.GetSound(), nullptr);
    EXPECT_NE(rShort.m_o2dInstance.GetSound(), rLong.m_o2dInstance.GetSound());
    o.m_oRig.m_oModule.Take();
    o.Frames(15);
    EXPECT_FALSE(rShort.m_bActive);
    EXPECT_TRUE(rLong.m_bActive);
    EXPECT_EQ(o.PlaysAndStops(), std::vector<std::string>{"Stop"});
    EXPECT_EQ(rShort.m_o2dInstance.GetSound(), nullptr);
    ASSERT_NE(rLong.m_o2dInstance.GetSound(), nullptr);
    EXPECT_EQ(qCSoundDescRig::FileOf(rLong.m_o2dInstance), "b.wav");
}

TEST(qCCineBlocSound, ShortNameIsTheDescriptions)
{
    qCCineBlocSound o;
    qCTString<char> s;
    o.BuildShortName(s);
    qCTString<char> sDesc;
    o.m_oDesc.BuildShortName(sDesc);
    EXPECT_STREQ(s.m_sz, sDesc.m_sz);
    o.m_oDesc.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
    o.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "a.wav (3D)");
    o.m_oDesc.m_b2d = true;
    o.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "a.wav (2D)");
}

// A cinematic unloaded while the bloc is inside (its owner left the game
// without an exit) stops its sound: a looping channel plays on after its
// instance is gone, for ever.
TEST(qCCineBlocSound, UnloadedWhileInsideStopsItsSound)
{
    for (bool b2d : {true, false})
    {
        SCOPED_TRACE(b2d);
        qSCineSoundFixture o;
        qCCineBlocSound& r = o.Add(0.0f, 1.0f, b2d, true);
        o.Start(false);
        o.m_oRig.m_oModule.Take();
        ASSERT_TRUE(r.m_bActive);
        o.m_oCinematic.UnloadBlocsData();
        EXPECT_EQ(o.PlaysAndStops(), (std::vector<std::string>{"Stop"}));
        EXPECT_EQ(r.m_o2dInstance.GetSound(), nullptr);
        EXPECT_EQ(r.m_o3dInstance.GetSound(), nullptr);
    }
}
