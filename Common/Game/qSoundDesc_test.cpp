// The sound description: its defaults and stored form, and the play throttle
// (gasp, both times 0, a clock that went back, nothing unloaded).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Game/qSoundDesc.h"
#include "Common/Ui/qUiStored_testutil.h"

namespace
{
class qCSoundDescTestPlayer : public qISoundDescPlayer
{
public:
    qCSoundDescTestPlayer() { qSetSoundDescPlayer(this); }
    ~qCSoundDescTestPlayer() override { qSetSoundDescPlayer(nullptr); }
    bool Load(qCSoundDesc const&) override { return true; }
    void Unload(qCSoundDesc const&) override {}
    void Play2d(qCSoundDesc const&, float a_fTime, unsigned int, float a_fVolume) override
    {
        m_vTimes.push_back(a_fTime);
        m_fVolume = a_fVolume;
    }
    std::vector<float> m_vTimes;
    float m_fVolume = 0.0f;
};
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
    EXPECT_EQ(o.m_fFadeIn, -1.0f);
    EXPECT_EQ(o.m_fFadeOut, -1.0f);
    EXPECT_FALSE(o.m_b2d || o.m_bCanLoop);
    o.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
    o.m_fGaspDuration = 0.5f;
    o.m_fFadeOut = 2.0f;
    o.m_bCanLoop = true;
    for (bool bBinary : {false, true})
    {
        qCSoundDesc oBack;
        ASSERT_TRUE(qUiLoadObject(bBinary ? SaveBinary(o) : SaveText(o), oBack, bBinary));
        EXPECT_STREQ(oBack.m_rrSound.GetFileName().m_sz, "a.wav");
        EXPECT_EQ(oBack.m_fGaspDuration, 0.5f);
        EXPECT_EQ(oBack.m_fFadeOut, 2.0f);
        EXPECT_TRUE(oBack.m_bCanLoop);
    }
    std::string const s = SaveText(o);
    qCSoundDesc oCut;
    EXPECT_FALSE(qUiLoadObject(s.substr(0, s.rfind("b|=")), oCut, false));
}

TEST(qCSoundDesc, PlaysAreThrottledByTheCallersClock)
{
    qCSoundDescTestPlayer oPlayer;
    qCSoundDesc o;
    o.Play2d(1.0f, 0);                                     // nothing loaded: silent
    o.GameRegister();                                      // an empty reference loads nothing either
    o.Play2d(1.0f, 0);
    EXPECT_TRUE(oPlayer.m_vTimes.empty());
    o.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
    o.GameRegister();
    for (float f : {0.0f, 0.0f, 1.0f, 1.1f, 1.25f, 5.0f, 3.0f})
        o.Play2d(f, 0, 0.5f);
    EXPECT_EQ(oPlayer.m_vTimes, (std::vector<float>{0.0f, 0.0f, 1.0f, 1.25f, 5.0f, 3.0f}));
    EXPECT_EQ(oPlayer.m_fVolume, 0.25f);
    o.GameUnregister();
    o.Play2d(10.0f, 0);
    EXPECT_EQ(oPlayer.m_vTimes.size(), 6u);
}
