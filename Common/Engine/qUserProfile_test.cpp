// User profiles in a temporary user data folder: saving creates the folder,
// lists of 0, 1 and 3 profiles round-trip, older profiles keep the defaults
// of the fields they lack, and failed loads and saves lose nothing.
#include "Common/Engine/qUserProfile.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// A fresh, empty user data folder for each test; the profile list starts empty.
class qUserProfile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char acDir[] = "/tmp/qUserProfileXXXXXX";
        ASSERT_NE(mkdtemp(acDir), nullptr);
        m_sDir = acDir;
        char const* szOld = std::getenv("XDG_DATA_HOME");
        m_bHadOld = szOld != nullptr;
        m_sOld = szOld ? szOld : "";
        setenv("XDG_DATA_HOME", acDir, 1);
        _Manager().m_vProfiles.Clear();
    }
    void TearDown() override
    {
        if (m_bHadOld)
            setenv("XDG_DATA_HOME", m_sOld.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(m_sDir);
        _Manager().m_vProfiles.Clear();
    }

    static qCLocalGameInfoManager& _Manager() { return *qCLocalGameInfoManager::Get(); }
    std::string _File() const { return m_sDir + "/qProject/UserProfiles.ob"; }
    void _WriteFile(std::string const& a_sBytes) const
    {
        std::filesystem::create_directories(m_sDir + "/qProject");
        std::ofstream(_File(), std::ios::binary) << a_sBytes;
    }
    std::string _ReadFile() const
    {
        std::ifstream oIn(_File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(oIn), {});
    }
    static void _Fill(unsigned int a_uCount)
    {
        _Manager().m_vProfiles.Clear();
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            qCUserProfile& ro = _Manager().CreateDefaultProfile();
            std::string const s = std::to_string(u);
            ro.m_sText1 = ("a" + s).c_str();
            ro.m_sText3 = ("c" + s).c_str();
            ro.m_sText5 = ("e" + s).c_str();
            ro.m_uValue1 = 10 + u;
            ro.m_uValue2 = 20 + u;
        }
    }

    std::string m_sDir, m_sOld;
    bool m_bHadOld = false;
};
} // namespace

TEST_F(qUserProfile, ListsRoundTripAndTheLastIsCurrent)
{
    for (unsigned int uCount : {0u, 1u, 3u})
    {
        SCOPED_TRACE(uCount);
        std::filesystem::remove_all(m_sDir + "/qProject");
        _Fill(uCount);
        ASSERT_TRUE(_Manager().SaveToDisk());   // creates the missing folder first
        EXPECT_EQ(qCLocalGameInfoManager::GetFilePath().m_sz, _File());
        _Manager().m_vProfiles.Clear();
        _Manager().CreateDefaultProfile();
        ASSERT_TRUE(_Manager().LoadFromDisk());
        ASSERT_EQ(_Manager().GetProfilesCount(), uCount);
        for (unsigned int u = 0; u < uCount; ++u)
        {
            qCUserProfile const& ro = _Manager().m_vProfiles[u];
            std::string const s = std::to_string(u);
            EXPECT_EQ(std::string(ro.m_sText1.m_sz), "a" + s);
            EXPECT_EQ(std::string(ro.m_sText2.m_sz), "");
            EXPECT_EQ(std::string(ro.m_sText3.m_sz), "c" + s);
            EXPECT_EQ(std::string(ro.m_sText5.m_sz), "e" + s);
            EXPECT_EQ(ro.m_uValue1, 10 + u);
            EXPECT_EQ(ro.m_uValue2, 20 + u);
        }
        EXPECT_EQ(_Manager().GetCurrentProfile(), uCount ? &_Manager().m_vProfiles[uCount - 1] : nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(_File() + ".tmp"));
}

TEST_F(qUserProfile, AnOlderProfileKeepsTheDefaultsOfWhatItLacks)
{
    std::ifstream oIn(std::string(Q_TEST_SOURCE_DIR) + "/testdata/UserProfiles-1.2.ob", std::ios::binary);
    _WriteFile(std::string(std::istreambuf_iterator<char>(oIn), {}));
    ASSERT_TRUE(_Manager().LoadFromDisk());
    ASSERT_EQ(_Manager().GetProfilesCount(), 1u);
    qCUserProfile const& ro = _Manager().m_vProfiles[0];
    EXPECT_EQ(std::string(ro.m_sText1.m_sz), "one");
    EXPECT_EQ(std::string(ro.m_sText4.m_sz), "four");
    EXPECT_EQ(ro.m_uValue1, 100u);
    EXPECT_EQ(ro.m_uValue2, 50u);
}

TEST_F(qUserProfile, AFailedLoadOrSaveLosesNothing)
{
    EXPECT_FALSE(_Manager().LoadFromDisk());   // no file yet
    _Fill(3);
    ASSERT_TRUE(_Manager().SaveToDisk());
    std::string const sGood = _ReadFile();
    qCUserProfile* const pCurrent = _Manager().GetCurrentProfile();

    // Every truncation, and a profile newer than this program knows, is refused
    // with the list and the current profile as they were.
    std::string sNewer = sGood;
    size_t const uMinor = sNewer.find("qCUserProfile") + 13 + 8;
    ASSERT_EQ(sNewer[uMinor], '\x04');
    sNewer[uMinor] = '\x05';
    std::vector<std::string> vBad{sNewer};
    for (size_t u = 0; u < sGood.size(); ++u)
        vBad.push_back(sGood.substr(0, u));
    for (std::string const& sBad : vBad)
    {
        _WriteFile(sBad);
        EXPECT_FALSE(_Manager().LoadFromDisk()) << sBad.size() << " bytes";
        ASSERT_EQ(_Manager().GetProfilesCount(), 3u);
        EXPECT_EQ(_Manager().GetCurrentProfile(), pCurrent);
        EXPECT_EQ(std::string(_Manager().m_vProfiles[2].m_sText1.m_sz), "a2");
    }

    // A save that cannot write its temporary file keeps the previous file.
    _WriteFile(sGood);
    std::filesystem::create_directory(_File() + ".tmp");
    _Fill(1);
    EXPECT_FALSE(_Manager().SaveToDisk());
    EXPECT_EQ(_ReadFile(), sGood);
    std::filesystem::remove(_File() + ".tmp");

    // A save whose finished file cannot replace the previous one says so.
    qSFileReplaceSteps oSteps;
    oSteps.m_pfRename = [](char const*, char const*) { return -1; };
    _qSetFileReplaceSteps(oSteps);
    EXPECT_FALSE(_Manager().SaveToDisk());
    _qSetFileReplaceSteps(qSFileReplaceSteps());
    EXPECT_EQ(_ReadFile(), sGood);
}

// Profile lists written by hand, each field a different value, in the stored
// order (texts 1 to 5, then the two values) at two class versions; a swap of
// two fields in the stored form fails here.
TEST(qCLocalGameInfo, HandWrittenListsFillEachFieldInTheStoredOrder)
{
    struct
    {
        char const* m_szVersion;
        char const* m_szBody;
        char const* m_aszTexts[5];
        unsigned int m_uValue1, m_uValue2;
    } const aCases[] = {
        {"1.4", "s|=one\ns|=two\ns|=three\ns|=four\ns|=five\nu|=7\nu|=9\n", {"one", "two", "three", "four", "five"}, 7, 9},
        {"1.1", "s|=one\ns|=two\ns|=three\n", {"one", "two", "three", "", ""}, 100, 50},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szVersion);
        std::string const sFile = std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=3\n"
                                              "*Class0=qCLocalGameInfo[5785](1.0)<[1941868]\n"
                                              "*Class1=qISerializable[1941868](1.0)\n*Class2=qCUserProfile[5782](") +
                                  c.m_szVersion + ")<[1941868]\n*Objects=0\nObject=C0\n{\nu|Vector.Length=1\n"
                                                  "Vector[0]=C2\n{\n" + c.m_szBody + "}\n}\n";
        qCMemoryTextStream oText;
        oText.m_sContent = sFile.c_str();
        qCLocalGameInfo oInfo;
        ASSERT_TRUE(qISerializable::LoadContentFromTextStream(oInfo, oText));
        ASSERT_EQ(1u, oInfo.m_vProfiles.GetLength());
        qCUserProfile const& ro = oInfo.m_vProfiles[0];
        qCTString<char> const* const apTexts[5] = {&ro.m_sText1, &ro.m_sText2, &ro.m_sText3, &ro.m_sText4, &ro.m_sText5};
        for (unsigned int u = 0; u < 5; ++u)
            EXPECT_EQ(std::string(c.m_aszTexts[u]), std::string(apTexts[u]->m_sz ? apTexts[u]->m_sz : "")) << u;
        EXPECT_EQ(c.m_uValue1, ro.m_uValue1);
        EXPECT_EQ(c.m_uValue2, ro.m_uValue2);
    }
}
