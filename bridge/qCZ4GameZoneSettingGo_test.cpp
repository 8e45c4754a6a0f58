// Zone settings: stored forms of every minor, the progression menu's table of
// zones, and the game's text ids.
#include "bridge/qCZ4GameZoneSettingGo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "bridge/qCZ4Game.h"

namespace
{
std::string ZoneStr(qCTStr<char> const& a_rs) { return a_rs.m_sz ? a_rs.m_sz : ""; }

// Empties the table before and after each test: it is shared by the process.
class qCZ4ZoneTable : public ::testing::Test
{
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        for (auto& rp : qCZ4ProgressionMenuGs::g_apGameZoneSettingsGo)
            rp = nullptr;
        qCZ4ProgressionMenuGs::g_pFigurineDescListGo = nullptr;
    }
};

qCZ4ChalengeDesc* FillChalenge(qCZ4ChalengeDesc& a_ro)
{
    a_ro.m_lsTitle.SetId("ChTitle"_qs);
    a_ro.m_lsDescription.SetId("ChDesc"_qs);
    for (unsigned int u = 0; u < qCZ4ChalengeDesc::c_uGrades; ++u)
    {
        a_ro.m_asModuleShortNames[u] = qCTStr<char>(("Module" + std::to_string(u)).c_str());
        a_ro.m_aiCountToUnlock[u] = 10 * (u + 1);
        a_ro.m_aiHelmetReward[u] = 100 * (u + 1);
    }
    return &a_ro;
}
} // namespace

TEST(qCZ4GameZoneSettingGo, ChallengeDataOfMinor1HasNoDescriptionCountsOrRewards)
{
    qCZ4ChalengeDesc oSaved;
    FillChalenge(oSaved);
    std::string const sText = qTestSaveText(oSaved);
    ASSERT_NE(sText.find("(1.2)"), std::string::npos) << sText;

    // Everything written after the third module name is what minor 2 added.
    std::string const sLastName = "s|ModuleShortNames[2]=Module2\n";
    size_t const uCut = sText.find(sLastName) + sLastName.size();
    std::string const sMinor1 = qTestReplace(sText.substr(0, uCut), "(1.2)", "(1.1)") + "}\n";

    qCZ4ChalengeDesc oOld;
    ASSERT_TRUE(qTestLoadText(sMinor1, oOld)) << sMinor1;
    EXPECT_EQ(ZoneStr(oOld.m_lsTitle.GetId()), "ChTitle");
    EXPECT_EQ(ZoneStr(oOld.m_lsDescription.GetId()), "");
    for (unsigned int u = 0; u < qCZ4ChalengeDesc::c_uGrades; ++u)
    {
        EXPECT_EQ(ZoneStr(oOld.m_asModuleShortNames[u]), "Module" + std::to_string(u));
        EXPECT_EQ(oOld.m_aiCountToUnlock[u], 0u);
        EXPECT_EQ(oOld.m_aiHelmetReward[u], 0u);
    }

    for (bool bBinary : {false, true})
    {
        qCZ4ChalengeDesc o;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(oSaved), o) : qTestLoadText(sText, o));
        SCOPED_TRACE(bBinary ? "binary" : "text");
        EXPECT_EQ(ZoneStr(o.m_lsDescription.GetId()), "ChDesc");
        for (unsigned int u = 0; u < qCZ4ChalengeDesc::c_uGrades; ++u)
        {
            EXPECT_EQ(ZoneStr(o.m_asModuleShortNames[u]), "Module" + std::to_string(u));
            EXPECT_EQ(o.m_aiCountToUnlock[u], 10 * (u + 1));
            EXPECT_EQ(o.m_aiHelmetReward[u], 100 * (u + 1));
        }
    }

    // Minor-2 data cut short, or minor-1 data claiming minor 2: refused.
    qCZ4ChalengeDesc oShort;
    EXPECT_FALSE(qTestLoadText(qTestReplace(sMinor1, "(1.1)", "(1.2)"), oShort));
    std::vector<unsigned char> vBinary = qTestSaveBinary(oSaved);
    vBinary.resize(vBinary.size() - 6);
    EXPECT_FALSE(qTestLoadBinary(vBinary, oShort));
}

TEST(qCZ4GameZoneSettingGo, PostcardOfMinor0KeepsDefaultsAndLaterMinorsAreRefusedWithoutMeshSettings)
{
    std::string const sMinor0 = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n"
                                "*Class0=qCZ4PostCardDesc[258296689](1.0)<[1941868]\n*Class1=qISerializable[1941868](1.0)\n"
                                "*Objects=0\nObject=C0\n{\ns|ModuleShortName=PostMod\n}\n";
    qCZ4PostCardDesc o;
    ASSERT_TRUE(qTestLoadText(sMinor0, o)) << sMinor0;
    EXPECT_EQ(ZoneStr(o.m_sModuleShortName), "PostMod");
    EXPECT_TRUE(o.m_oPreviewPic.IsEmpty());
    qCTString<char> sShort;
    o.BuildShortName(sShort);
    EXPECT_EQ(ZoneStr(sShort), "PostMod");
    qCZ4PostCardDesc oUnnamed;
    oUnnamed.BuildShortName(sShort);
    EXPECT_EQ(ZoneStr(sShort), "Zorb Post Card Desc");

    // Minors 1 to 4 store meshes whose class is not built: refused, not misread.
    for (char const* szMinor : {"(1.1)", "(1.2)", "(1.3)", "(1.4)"})
    {
        qCZ4PostCardDesc oLater;
        EXPECT_FALSE(qTestLoadText(qTestReplace(sMinor0, "(1.0)", szMinor), oLater)) << szMinor;
    }
}

TEST(qCZ4GameZoneSettingGo, ZoneSettingsRoundTripAndBrokenDataLeavesNoDescriptor)
{
    qCZ4GameZoneSettingGo oSaved;
    oSaved.m_uZoneId = qSZ4GameStages::Louxor;
    oSaved.m_lsTitle.SetId("ZoneTitle"_qs);
    oSaved.m_rPicture.Set("Ui"_qs, "Zones/Louxor.png"_qs);
    for (unsigned int u = 0; u < 2; ++u)
    {
        oSaved._AddChalenge();
        FillChalenge(*oSaved.m_vpChalenges[u]);
    }
    oSaved._AddDiamondHelmet();
    oSaved.m_vpDiamondHelmets[0]->m_sDiamondHelmetShortName = "Helmet1"_qs;
    oSaved._AddFastTravel();
    oSaved._AddFastTravel();
    oSaved.m_vpFastTravels[1]->m_sSpawnPointShortName = "Spawn2"_qs;
    oSaved.m_vpFastTravels[1]->m_rLargePic.Set("Ui"_qs, "Pics/Spawn2.png"_qs);
    oSaved.m_vpFastTravels[1]->m_lsTitle.SetId("FtTitle"_qs);
    std::string const sText = qTestSaveText(oSaved);

    for (bool bBinary : {false, true})
    {
        qCZ4GameZoneSettingGo o;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(oSaved), o) : qTestLoadText(sText, o)) << sText;
        SCOPED_TRACE(bBinary ? "binary" : "text");
        EXPECT_EQ(o.m_uZoneId, static_cast<uint32_t>(qSZ4GameStages::Louxor));
        EXPECT_EQ(ZoneStr(o.GetTitle().GetId()), "ZoneTitle");
        EXPECT_EQ(ZoneStr(o.GetTextureRef().m_sStreamId), "Zones/Louxor.png");
        ASSERT_EQ(o.m_vpChalenges.GetLength(), 2u);
        EXPECT_EQ(o.m_vpChalenges[1]->m_aiHelmetReward[2], 300u);
        EXPECT_EQ(o.m_vpPostCards.GetLength(), 0u);
        ASSERT_EQ(o.m_vpDiamondHelmets.GetLength(), 1u);
        qCTString<char> sShort;
        o.m_vpDiamondHelmets[0]->BuildShortName(sShort);
        EXPECT_EQ(ZoneStr(sShort), "Helmet1");
        ASSERT_EQ(o.FastTravelLength(), 2u);
        o.GetFastTravel(1)->BuildShortName(sShort);
        EXPECT_EQ(ZoneStr(sShort), "Spawn2");
        EXPECT_EQ(ZoneStr(o.GetFastTravel(1)->m_rLargePic.m_sStreamId), "Pics/Spawn2.png");
        EXPECT_EQ(ZoneStr(o.GetFastTravel(1)->m_lsTitle.GetId()), "FtTitle");
    }

    // Broken data: load false and no descriptor kept (the leak checker sees the rest).
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSaved);
    std::string const sHelmets = "u|Vector.Length=1\n";   // the helmet vector's count
    ASSERT_NE(sText.find(sHelmets), std::string::npos) << sText;
    struct
    {
        char const* m_szWhat;
        std::string m_sText;
    } const aBroken[] = {
        {"cut inside the fast travels", sText.substr(0, sText.rfind("Spawn2"))},
        {"a helmet count past the input", qTestReplace(sText, sHelmets, "u|Vector.Length=4294967295\n")},
        {"a challenge where a helmet belongs", qTestReplace(sText, sHelmets + "Vector[0]=&2", sHelmets + "Vector[0]=&0")},
    };
    for (auto const& r : aBroken)
    {
        qCZ4GameZoneSettingGo o;
        EXPECT_FALSE(qTestLoadText(r.m_sText, o)) << r.m_szWhat;
        EXPECT_EQ(o.m_vpChalenges.GetLength() + o.m_vpDiamondHelmets.GetLength() + o.FastTravelLength(), 0u) << r.m_szWhat;
    }
    for (size_t uSize : {vBinary.size() / 2, vBinary.size() - 3})
    {
        qCZ4GameZoneSettingGo o;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + uSize), o)) << uSize;
        EXPECT_EQ(o.m_vpChalenges.GetLength() + o.m_vpDiamondHelmets.GetLength() + o.FastTravelLength(), 0u) << uSize;
    }
}

TEST_F(qCZ4ZoneTable, OnlyTheTenZonesRegister)
{
    for (uint32_t uZone : {0u, 4u, 9u, 10u, 11u, 0xFFFFFFFEu, 0xFFFFFFFFu})
    {
        qCZ4GameZoneSettingGo o;
        o.m_uZoneId = uZone;
        o.OnGameRegister();
        o.OnPostGameRegister();
        SCOPED_TRACE(uZone);
        for (unsigned int u = 0; u < qSZ4GameStages::Count; ++u)
            EXPECT_EQ(qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(u), u == uZone ? &o : nullptr) << u;
        EXPECT_EQ(qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(uZone), uZone < 10 ? &o : nullptr);
        o.OnGameUnregister();
        for (unsigned int u = 0; u < qSZ4GameStages::Count; ++u)
            EXPECT_FALSE(qCZ4ProgressionMenuGs::HasRegisteredGameZoneSettingsGo(u)) << u;
    }
}

TEST_F(qCZ4ZoneTable, UnregisteringAZoneOutsideTheTableTouchesNothing)
{
    // The figurine list's pointer and every slot stay as they were.
    qCZ4GameZoneSettingGo oRegistered;
    oRegistered.m_uZoneId = 9;
    oRegistered.OnGameRegister();
    auto* const pList = reinterpret_cast<qCZ4FigurineItemDescListGo*>(&oRegistered);
    qCZ4ProgressionMenuGs::RegisterFigurineDescListGo(pList);
    for (uint32_t uZone : {10u, 11u, 0x7FFFFFFFu, 0xFFFFFFFEu})
    {
        qCZ4GameZoneSettingGo o;
        o.m_uZoneId = uZone;
        o.OnGameRegister();
        o.OnGameUnregister();
        qCZ4ProgressionMenuGs::UnregisterGameZoneSettingsGo(&o, uZone);
        EXPECT_EQ(qCZ4ProgressionMenuGs::g_pFigurineDescListGo, pList) << uZone;
        EXPECT_EQ(qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(9), &oRegistered) << uZone;
    }
    oRegistered.OnGameUnregister();
    qCZ4ProgressionMenuGs::UnregisterFigurineDescListGo(pList);
    EXPECT_EQ(qCZ4ProgressionMenuGs::g_pFigurineDescListGo, nullptr);
}

TEST_F(qCZ4ZoneTable, TheLaterOfTwoObjectsOfAZoneTakesTheEntryAndEitherUnregisteringClearsIt)
{
    for (bool bUnregisterFirst : {true, false})
    {
        qCZ4GameZoneSettingGo oFirst, oSecond;
        oFirst.m_uZoneId = oSecond.m_uZoneId = qSZ4GameStages::Kravel;
        oFirst.OnGameRegister();
        EXPECT_EQ(qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(qSZ4GameStages::Kravel), &oFirst);
        oSecond.OnGameRegister();
        EXPECT_EQ(qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(qSZ4GameStages::Kravel), &oSecond);
        (bUnregisterFirst ? oFirst : oSecond).OnGameUnregister();
        EXPECT_FALSE(qCZ4ProgressionMenuGs::HasRegisteredGameZoneSettingsGo(qSZ4GameStages::Kravel)) << bUnregisterFirst;
        (bUnregisterFirst ? oSecond : oFirst).OnGameUnregister();
        EXPECT_FALSE(qCZ4ProgressionMenuGs::HasRegisteredGameZoneSettingsGo(qSZ4GameStages::Kravel)) << bUnregisterFirst;
    }
}

TEST(qCZ4GameZoneSettingGo, EditingWhileRegisteredRegistersAndRemovesDescriptors)
{
    qCZ4GameZoneSettingGo o;
    o._AddFastTravel();
    o.OnGameRegister();
    o._AddChalenge();
    o._AddPostCard();
    o._AddDiamondHelmet();
    o._AddFastTravel();
    EXPECT_EQ(o.FastTravelLength(), 2u);
    o._RemoveFastTravel(5);     // out of range: nothing
    o._RemoveFastTravel(0);
    o._RemovePostCard(0);
    EXPECT_EQ(o.FastTravelLength(), 1u);
    EXPECT_EQ(o.m_vpPostCards.GetLength(), 0u);
    EXPECT_EQ(o.m_vpChalenges.GetLength(), 1u);
    o.OnGameUnregister();
    // The destructor removes the rest (the leak checker holds it to that).
}

TEST(qCZ4GameZoneSettingGo, TheGamesTextIdTablesWhole)
{
    char const* const aszCommon[] = {
        "Popup_Warning", "Popup_PadDisconnect_Title", "Popup_PadDisconnect_Message_PC",
        "Popup_PadDisconnect_Message_PS4", "Popup_PadDisconnect_Message_Xbox", "Popup_PadDisconnect_Message_Switch",
        "Popup_BtnOk", "Popup_BtnYes", "Popup_BtnCancel", "Popup_ConfirmFastTravel", "Popup_NewGame",
        "Popup_NewGameConfirmMsg", "Popup_ExitGameTitle", "Popup_ExitGameCore", "Popup_DifficultyMenu_Title",
        "Popup_DifficultyMenu_ConfirmMsg", "Option_Sfx", "Option_Music", "Option_Speech", "Option_IsWindows",
        "Option_DisplayScreen", "Option_Resolution", "Option_Vsync", "Popup_ExitInPause", "Popup_ExitInPause_Core",
        "Option_SubtitleCinematic", "Popup_BtnNo", "Option_Vibration", "Option_Move", "Option_MoveUP",
        "Option_MoveDown", "Option_MoveLeft", "Option_MoveRight", "Option_Punch", "Option_Kick", "Option_Grab",
        "Option_Jump", "Option_Switch", "Option_Camera", "Option_CameraUp", "Option_CameraDown", "Option_CameraLeft",
        "Option_CameraRight", "Option_Pause", "Option_Snibbet", "Option_PressKey", "Option_Default", "Option_Low",
        "Option_Medium", "Option_High", "Option_GraphQuality", "Option_AntiAliasing", "Option_NeedReboot_Title",
        "Option_NeedReboot_Core", "Option_Language",
    };
    ASSERT_EQ(std::size(aszCommon), static_cast<size_t>(qSZ4LocalTextCommon::Count));
    for (unsigned int u = 0; u < qSZ4LocalTextCommon::Count; ++u)
        EXPECT_EQ(ZoneStr(qSZ4LocalTextCommon::GetId(u)), aszCommon[u]) << u;
    EXPECT_EQ(ZoneStr(qSZ4LocalTextCommon::GetId(qSZ4LocalTextCommon::Count)), "");
    EXPECT_EQ(static_cast<unsigned int>(qSZ4LocalTextPlatformSpecific::Count), 1u);
    EXPECT_EQ(ZoneStr(qSZ4LocalTextPlatformSpecific::GetId(0)), "PROFILE_DISCO_Consoles");
    EXPECT_EQ(ZoneStr(qSZ4LocalTextPlatformSpecific::GetId(1)), "");
}

TEST(qCZ4GameZoneSettingGo, ClassIdsLabelsMinorsAndChallengeFieldLabels)
{
    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uClassId;
        unsigned int m_uId;
        char const* m_szLabel;
        unsigned int m_uMinor;
    } const aClasses[] = {
        {qCTRegisterClass<qCZ4ChalengeDesc>::ms_pMetaClass, qCZ4ChalengeDesc::c_uClassId, 258296686, "Zorb Challenge Desc", 2},
        {qCTRegisterClass<qCZ4PostCardDesc>::ms_pMetaClass, qCZ4PostCardDesc::c_uClassId, 258296689, "Zorb Post Card Desc", 4},
        {qCTRegisterClass<qCZ4DiamondHelmetDesc>::ms_pMetaClass, qCZ4DiamondHelmetDesc::c_uClassId, 258296692, "Zorb Diamond Helmet Desc", 1},
        {qCTRegisterClass<qCZ4FastTravelDesc>::ms_pMetaClass, qCZ4FastTravelDesc::c_uClassId, 258296695, "Zorb Fast Travel Desc", 1},
        {qCTRegisterClass<qCZ4GameZoneSettingGo>::ms_pMetaClass, qCZ4GameZoneSettingGo::c_uClassId, 258296698, "Zorb Game Zone Settings", 0},
    };
    for (auto const& r : aClasses)
    {
        ASSERT_NE(r.m_pClass, nullptr) << r.m_szLabel;
        EXPECT_EQ(r.m_uClassId, r.m_uId) << r.m_szLabel;
        EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
        EXPECT_EQ(r.m_pClass->GetVersion(), qMakeClassVersion(1, r.m_uMinor)) << r.m_szLabel;
    }

    qIMetaClass const& roChalenge = *aClasses[0].m_pClass;
    struct
    {
        unsigned int m_uId;
        char const* m_szName;
        char const* m_szLabel;
    } const aFields[] = {
        {258296700, "m_lsTitle", "Title"},
        {258296701, "m_lsDescription", "Description"},
        {258296702, "m_asModuleShortNames[0]", "Module short name Bronze"},
        {258296706, "m_aiCountToUnlock[1]", "Siver : Count to unlock"},
        {258296710, "m_aiHelmetReward[2]", "Gold : Reward"},
    };
    for (auto const& r : aFields)
    {
        qIMetaAttribute const* const p = roChalenge.FindAttribute(r.m_uId, false);
        ASSERT_NE(p, nullptr) << r.m_szName;
        EXPECT_STREQ(p->GetName().m_sz, r.m_szName);
        EXPECT_STREQ(p->GetLabel().m_sz, r.m_szLabel);
    }
}
