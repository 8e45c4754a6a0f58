// The platform profile selector: the mask against the current profile, the
// change announcements, the stored form and its old class id.
#include "Common/Game/qPlatformProfileSelector.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Records each announced profile in order, so a test can check both the values and how often the
// call came. The current profile is process-wide, so the tests share it and run on a fixture that
// restores it afterwards.
struct qCProfileListener
{
    std::vector<unsigned int> m_vuProfiles;
    void On(qSPlatformProfile::EType a_e) { m_vuProfiles.push_back(a_e); }
};

// Puts the current profile back as the program starts with it.
struct ProfileSelectorFixture : ::testing::Test
{
    // Runs after each test, even one ended by a failed ASSERT, so the next can count on starting
    // from PcMedium.
    ~ProfileSelectorFixture() override { qCPlatformProfileSelector::SetCurrentPCProfile(qSPlatformProfile::PcMedium); }
    static void SetCurrent(unsigned int a_u)
    {
        qCPlatformProfileSelector::SetCurrentPCProfile(static_cast<qSPlatformProfile::EType>(a_u));
    }
};
} // namespace

TEST_F(ProfileSelectorFixture, MaskAgainstTheCurrentProfile)
{
    EXPECT_EQ(qCPlatformProfileSelector::GetCurrentPCProfile(), qSPlatformProfile::PcMedium);
    qCPlatformProfileSelector oAll;
    qCPlatformProfileSelector oLowOnly;
    oLowOnly.m_uProfileMask = 0x0001;
    // Goes past the mask's 16 bits: for the full mask, 0xFFFF >> 15 is still 1 at u = 15, while 16
    // and 17 must answer false. The mask 0x0001 answers true at 0 alone.
    for (unsigned int u = 0; u <= 17; ++u)
    {
        SetCurrent(u);
        EXPECT_EQ(oAll.IsUsedByCurrentPlatformProfile(), u < 16) << u;
        EXPECT_EQ(oLowOnly.IsUsedByCurrentPlatformProfile(), u == 0) << u;
    }
    SetCurrent(0xFFFFFFFFu);                            // never a shift by 32 or more
    EXPECT_FALSE(oAll.IsUsedByCurrentPlatformProfile());
}

TEST_F(ProfileSelectorFixture, OnlyANewProfileIsAnnounced)
{
    qCProfileListener oFirst;
    qCProfileListener oSecond;
    qCTCallSignal1<qSPlatformProfile::EType>& roSignal = qPlatform::GrabPlatformChangeCall();
    roSignal.Add(&oFirst, &qCProfileListener::On);
    roSignal.Add(&oSecond, &qCProfileListener::On);
    // PcMedium is already current here, so neither listener may be called.
    qCPlatformProfileSelector::SetCurrentPCProfile(qSPlatformProfile::PcMedium);
    EXPECT_TRUE(oFirst.m_vuProfiles.empty());
    qCPlatformProfileSelector::SetCurrentPCProfile(qSPlatformProfile::SwitchDocked);
    qCPlatformProfileSelector::SetCurrentPCProfile(qSPlatformProfile::SwitchDocked);
    // Two calls with SwitchDocked, whose value is 9, leave a single entry.
    EXPECT_EQ(oFirst.m_vuProfiles, (std::vector<unsigned int>{9}));
    EXPECT_EQ(oSecond.m_vuProfiles, (std::vector<unsigned int>{9}));
    EXPECT_EQ(qCPlatformProfileSelector::GetCurrentPCProfile(), qSPlatformProfile::SwitchDocked);
    // The listeners are locals registered by address. They must be removed before the test ends,
    // because the fixture's destructor then changes SwitchDocked back to PcMedium and announces
    // it.
    roSignal.Remove(qCTCall1<qSPlatformProfile::EType>(&oFirst, &qCProfileListener::On));
    roSignal.Remove(qCTCall1<qSPlatformProfile::EType>(&oSecond, &qCProfileListener::On));

    qCTString<char> s;
    qCPlatformProfileSelector::Ui_GetLabel(2, s);
    EXPECT_STREQ(s.m_sz, "PC High");
    // s still holds "PC High", so the new text shows that bit 12 lies below the label count and
    // was really written.
    qCPlatformProfileSelector::Ui_GetLabel(12, s);
    EXPECT_STREQ(s.m_sz, " - ");
}

TEST_F(ProfileSelectorFixture, StoredFormAndOldData)
{
    EXPECT_STREQ(qCTRegisterClass<qCPlatformProfileSelector>::ms_pMetaClass->GetLabel().m_sz, "Platform profile selector");
    qCPlatformProfileSelector oSaved;
    // Bits 15, 10, 5 and 0: 32768 + 1024 + 32 + 1 = 33825, the number looked for in the text.
    oSaved.m_uProfileMask = 0x8421;
    std::string const sText = qTestSaveText(oSaved);
    EXPECT_NE(sText.find("u|=33825\n"), std::string::npos) << sText;     // an unnamed 32-bit value
    qCPlatformProfileSelector oBinary;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oSaved), oBinary));
    EXPECT_EQ(oBinary.m_uProfileMask, 0x8421);

    // A stored value past 16 bits keeps its low 16 bits.
    qCPlatformProfileSelector oWide;
    // 327681 is 0x50001, so dropping the upper half leaves 0x0001.
    ASSERT_TRUE(qTestLoadText(qTestReplace(sText, "u|=33825\n", "u|=327681\n"), oWide));
    EXPECT_EQ(oWide.m_uProfileMask, 0x0001);

    // Data stored under the older class id loads as this class; another id does not.
    qCPlatformProfileSelector oOld;
    ASSERT_TRUE(qTestLoadText(qTestReplace(sText, "[270037719]", "[250675239]"), oOld));
    EXPECT_EQ(oOld.m_uProfileMask, 0x8421);
    qCPlatformProfileSelector oRefused;
    // The id is one below the old one. The load fails and the mask keeps its default.
    EXPECT_FALSE(qTestLoadText(qTestReplace(sText, "[270037719]", "[250675238]"), oRefused));
    EXPECT_EQ(oRefused.m_uProfileMask, 0xFFFF);
}
