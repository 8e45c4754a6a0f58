// Zone settings: stored forms of every minor, the progression menu's table of
// zones, and the game's text ids.
#include "bridge/qCZ4GameZoneSettingGo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/AnimaticGame/qCBasicAnimaticMesh_testutil.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "bridge/qCZ4Game.h"

namespace
{
// Exercises the zone settings in three ways: saving and loading them as text and binary, entering
// and leaving the progression menu's static zone table, and editing descriptors while registered.
// Load tests save a filled object, alter the saved text or bytes to imitate older or damaged data,
// and load the result into a fresh object. Table tests run on a fixture that empties the shared
// table around each test, because they register objects living on the stack. The last tests
// compare text ids, class ids, versions and labels with literal values, so a changed id or a
// reordered entry shows up here.
std::string ZoneStr(qCTStr<char> const& a_rs) { return a_rs.m_sz ? a_rs.m_sz : ""; }

// Empties the table before and after each test: it is shared by the process.
class qCZ4ZoneTable : public ::testing::Test
{
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    // Writes the static pointers directly instead of unregistering, so it works even when a failed
    // test has left entries whose stack objects no longer exist; nothing is dereferenced.
    static void Clear()
    {
        for (auto& rp : qCZ4ProgressionMenuGs::g_apGameZoneSettingsGo)
            rp = nullptr;
        qCZ4ProgressionMenuGs::g_pFigurineDescListGo = nullptr;
    }
};

// Gives each grade its own values so that swapped array elements are noticed: grade 0 gets
// Module0, 10 and 100, grade 2 gets Module2, 30 and 300. Tests that load the data back compute
// their expected values with the same formulas, so change both together.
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

// Builds minor-1 data out of minor-2 data by cutting the text after the last field both minors
// share, then checks that the newer fields keep their defaults.
TEST(qCZ4GameZoneSettingGo, ChallengeDataOfMinor1HasNoDescriptionCountsOrRewards)
{
    qCZ4ChalengeDesc oSaved;
    FillChalenge(oSaved);
    std::string const sText = qTestSaveText(oSaved);
    // The edits below look for this exact version text. If the class moves to another minor, the
    // test stops here instead of comparing data that was never altered.
    ASSERT_NE(sText.find("(1.2)"), std::string::npos) << sText;

    // Everything written after the third module name is what minor 2 added.
    std::string const sLastName = "s|ModuleShortNames[2]=Module2\n";
    // Adding the length of the line puts the cut after its newline, so the third module name stays
    // in the minor-1 text.
    size_t const uCut = sText.find(sLastName) + sLastName.size();
    // The cut also drops the object's closing brace, which is therefore put back after the version
    // has been lowered.
    std::string const sMinor1 = qTestReplace(sText.substr(0, uCut), "(1.2)", "(1.1)") + "}\n";

    qCZ4ChalengeDesc oOld;
    ASSERT_TRUE(qTestLoadText(sMinor1, oOld)) << sMinor1;
    EXPECT_EQ(ZoneStr(oOld.m_lsTitle.GetId()), "ChTitle");
    // An untouched sentence id reads as empty here because ZoneStr turns a null string pointer
    // into an empty string; the zeros below come from the member initialisers.
    EXPECT_EQ(ZoneStr(oOld.m_lsDescription.GetId()), "");
    for (unsigned int u = 0; u < qCZ4ChalengeDesc::c_uGrades; ++u)
    {
        EXPECT_EQ(ZoneStr(oOld.m_asModuleShortNames[u]), "Module" + std::to_string(u));
        EXPECT_EQ(oOld.m_aiCountToUnlock[u], 0u);
        EXPECT_EQ(oOld.m_aiHelmetReward[u], 0u);
    }

    // The unaltered minor-2 data must bring back every field in both stored forms, which shows
    // that the defaults seen above come from the version and not from a lost field.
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
    // The version now promises a description, counts and rewards, but the object closes right
    // after the module names, so the load must fail rather than fall back on defaults.
    EXPECT_FALSE(qTestLoadText(qTestReplace(sMinor1, "(1.1)", "(1.2)"), oShort));
    std::vector<unsigned char> vBinary = qTestSaveBinary(oSaved);
    // Taking six bytes off the end leaves the header and the early fields whole, so the failure
    // has to be noticed while the last fields are read.
    vBinary.resize(vBinary.size() - 6);
    EXPECT_FALSE(qTestLoadBinary(vBinary, oShort));
}

// Loads a postcard at minors 0 to 4, each in two forms, to pin down which minor brings in which
// field. Minors 2 and 3 expect the same fields, since the preview picture only arrives with 4.
TEST(qCZ4GameZoneSettingGo, PostcardAtEveryMinor)
{
    qCZ4PostCardDesc oSaved;
    oSaved.m_sModuleShortName = "PostMod"_qs;
    oSaved.m_oOwnedMesh.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Owned.qgeo"_qs);
    oSaved.m_oOwnedMesh.m_fBaseScale = 2.0f;
    oSaved.m_oNotOwnedMesh.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "NotOwned.qgeo"_qs);
    oSaved.m_oNotOwnedMesh.m_bNoShadowInLowPerf = true;
    oSaved.m_oPreviewPic.Set("Ui"_qs, "Post.png"_qs);
    std::string const sFull = qTestSaveText(oSaved);
    ASSERT_NE(sFull.find("[258296689](1.4)"), std::string::npos) << sFull;
    // Returns a mesh's text from its name through the first closing brace; the 2 added covers the
    // brace and its newline. Searching for "OwnedMesh=C" would also match inside "NotOwnedMesh=C",
    // so the result depends on the owned mesh being written first. A name that isn't found comes
    // back as it is.
    auto const fnBlock = [&](char const* a_szName) {
        size_t const uStart = sFull.find(std::string(a_szName) + "=C");
        return uStart == std::string::npos ? std::string(a_szName) : sFull.substr(uStart, sFull.find("}\n", uStart) + 2 - uStart);
    };
    std::string const sOwned = fnBlock("OwnedMesh"), sNotOwned = fnBlock("NotOwnedMesh");
    // The picture's two lines carry no field name, so they are recognised by their values alone;
    // those values must stay unique in the saved text.
    std::string const sPreview = "s|=Ui\ns|=Post.png\n";

    // Each older minor as written then, and with the later fields left in
    // (the loader reads no further than the minor says).
    for (unsigned int uMinor = 0; uMinor <= 4; ++uMinor)
    for (bool bLaterLeftIn : {false, true})
    {
        SCOPED_TRACE("minor " + std::to_string(uMinor) + (bLaterLeftIn ? ", later fields left in" : ""));
        std::string s = qTestReplace(sFull, "(1.4)", "(1." + std::to_string(uMinor) + ")");
        // The three removals add up as the minor falls: minor 3 loses the picture, minor 1 the
        // not-owned mesh as well, and minor 0 all three. With the later fields left in, only the
        // version number differs from the full text.
        if (uMinor < 4 && !bLaterLeftIn)
            s = qTestReplace(s, sPreview, "");
        if (uMinor < 2 && !bLaterLeftIn)
            s = qTestReplace(s, sNotOwned, "");
        if (uMinor < 1 && !bLaterLeftIn)
            s = qTestReplace(s, sOwned, "");
        qCZ4PostCardDesc o;
        ASSERT_TRUE(qTestLoadText(s, o)) << s;
        EXPECT_EQ(ZoneStr(o.m_sModuleShortName), "PostMod");
        EXPECT_EQ(ZoneStr(o.m_oOwnedMesh.m_rrGeometry.m_sStreamId), uMinor >= 1 ? "Owned.qgeo" : "");
        // The saved scale is 2 so that it differs from the default of 1; a skipped mesh can then
        // be told from a loaded one.
        EXPECT_EQ(o.m_oOwnedMesh.m_fBaseScale, uMinor >= 1 ? 2.0f : 1.0f);
        EXPECT_EQ(ZoneStr(o.m_oNotOwnedMesh.m_rrGeometry.m_sStreamId), uMinor >= 2 ? "NotOwned.qgeo" : "");
        EXPECT_EQ(o.m_oNotOwnedMesh.m_bNoShadowInLowPerf, uMinor >= 2);
        EXPECT_EQ(o.m_oPreviewPic.IsEmpty(), uMinor < 4);
        EXPECT_EQ(ZoneStr(o.m_oPreviewPic.m_sStreamId), uMinor >= 4 ? "Post.png" : "");
    }

    qCZ4PostCardDesc oBinary;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oSaved), oBinary));
    EXPECT_EQ(ZoneStr(oBinary.m_oNotOwnedMesh.m_rrGeometry.m_sStreamId), "NotOwned.qgeo");
    EXPECT_EQ(ZoneStr(oBinary.m_oPreviewPic.m_sStreamId), "Post.png");
    // A mesh stored at a minor this program cannot read fails the postcard.
    qCZ4PostCardDesc oOldMesh;
    EXPECT_FALSE(qTestLoadText(qTestReplace(sFull, "[207501310](1.3)", "[207501310](1.0)"), oOldMesh));

    qCTString<char> sShort;
    oBinary.BuildShortName(sShort);
    EXPECT_EQ(ZoneStr(sShort), "PostMod");
    qCZ4PostCardDesc oUnnamed;
    oUnnamed.BuildShortName(sShort);
    // With no module name set, the short name falls back to the class label, the same text the
    // class table in the last test expects.
    EXPECT_EQ(ZoneStr(sShort), "Zorb Post Card Desc");
}

// Saves a zone with two challenges, one postcard, one diamond helmet and two fast travels, loads
// it in both forms, then checks that damaged data fails and leaves all four vectors empty.
TEST(qCZ4GameZoneSettingGo, ZoneSettingsRoundTripAndBrokenDataLeavesNoDescriptor)
{
    qCZ4GameZoneSettingGo oSaved;
    oSaved.m_uZoneId = qSZ4GameStages::Louxor;
    oSaved.m_lsTitle.SetId("ZoneTitle"_qs);
    oSaved.m_rPicture.Set("Ui"_qs, "Zones/Louxor.png"_qs);
    // The descriptors have to be added through the zone, which owns them and destroys them; the
    // test only fills in the fields of what the vector holds.
    for (unsigned int u = 0; u < 2; ++u)
    {
        oSaved._AddChalenge();
        FillChalenge(*oSaved.m_vpChalenges[u]);
    }
    oSaved._AddPostCard();
    oSaved.m_vpPostCards[0]->m_sModuleShortName = "Post1"_qs;
    oSaved.m_vpPostCards[0]->m_oNotOwnedMesh.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Post1.qgeo"_qs);
    oSaved._AddDiamondHelmet();
    oSaved.m_vpDiamondHelmets[0]->m_sDiamondHelmetShortName = "Helmet1"_qs;
    oSaved._AddFastTravel();
    oSaved._AddFastTravel();
    // Only the second fast travel is given values, so reading them back at index 1 also proves
    // that the order of the vector is kept.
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
        ASSERT_EQ(o.m_vpPostCards.GetLength(), 1u);
        EXPECT_EQ(ZoneStr(o.m_vpPostCards[0]->m_sModuleShortName), "Post1");
        EXPECT_EQ(ZoneStr(o.m_vpPostCards[0]->m_oNotOwnedMesh.m_rrGeometry.m_sStreamId), "Post1.qgeo");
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
    // The saved text refers to descriptors by number, counted through the vectors in order: the
    // challenges are 0 and 1, the postcard 2, the helmet 3. The last case therefore finds the
    // helmet entry by &3 and points it at the first challenge, an object of the wrong class. The
    // count 4294967295 is the largest a 32-bit field can hold. The first case uses rfind because
    // the picture path before the spawn point name contains "Spawn2" too.
    struct
    {
        char const* m_szWhat;
        std::string m_sText;
    } const aBroken[] = {
        {"cut inside the fast travels", sText.substr(0, sText.rfind("Spawn2"))},
        {"a helmet count past the input", qTestReplace(sText, sHelmets, "u|Vector.Length=4294967295\n")},
        {"a challenge where a helmet belongs", qTestReplace(sText, sHelmets + "Vector[0]=&3", sHelmets + "Vector[0]=&0")},
    };
    for (auto const& r : aBroken)
    {
        qCZ4GameZoneSettingGo o;
        EXPECT_FALSE(qTestLoadText(r.m_sText, o)) << r.m_szWhat;
        // The lengths are unsigned, so a sum of zero means that each of the four vectors is empty.
        EXPECT_EQ(o.m_vpChalenges.GetLength() + o.m_vpPostCards.GetLength() + o.m_vpDiamondHelmets.GetLength() + o.FastTravelLength(), 0u) << r.m_szWhat;
    }
    // One cut falls in the middle of the data, the other just three bytes before the end, when
    // nearly everything has been read and there is the most to clean up.
    for (size_t uSize : {vBinary.size() / 2, vBinary.size() - 3})
    {
        qCZ4GameZoneSettingGo o;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + uSize), o)) << uSize;
        EXPECT_EQ(o.m_vpChalenges.GetLength() + o.m_vpPostCards.GetLength() + o.m_vpDiamondHelmets.GetLength() + o.FastTravelLength(), 0u) << uSize;
    }
}

// Zone settings written by hand, a different value in every field and a
// different count in each vector: the loader takes each in its place (a
// challenge of minor 1, two diamond helmets, one fast travel, no postcard).
TEST(qCZ4GameZoneSettingGo, AHandWrittenZoneLoadsFieldByField)
{
    // The counts at the top must match the lists: 11 classes, numbered 0 to 10, and 4 single
    // objects. Descriptors come first and the zone last, with ten lines for its base classes, then
    // zone id 7, the title, the picture and the vectors. Those read 1 (&0), 0, 2 (&1, &2) and 1
    // (&3), in the order challenges, postcards, helmets, fast travels. Most values have no field
    // name, so moving a line changes which field receives it.
    std::string const sFile = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=11\n"
        "*Class0=qCZ4GameZoneSettingGo[258296698](1.0)<[5488623]\n*Class1=qIImmaterialGo[5488623](1.0)<[6034]\n"
        "*Class2=qCGameObject[6034](1.11)<[6033]\n*Class3=qIGameObject[6033](1.0)<[45427]\n"
        "*Class4=qIGameComposite[45427](1.0)<[45428]\n*Class5=qIGameAtom[45428](1.1)<[836570]\n"
        "*Class6=qISynchronizable[836570](1.1)<[1941868]\n*Class7=qISerializable[1941868](1.0)\n"
        "*Class8=qCZ4ChalengeDesc[258296686](1.1)<[1941868]\n*Class9=qCZ4DiamondHelmetDesc[258296692](1.1)<[1941868]\n"
        "*Class10=qCZ4FastTravelDesc[258296695](1.1)<[1941868]\n"
        "*Objects=4\n*SingleObject0=C8\n*SingleObject1=C9\n*SingleObject2=C9\n*SingleObject3=C10\n"
        "SingleObject0=C8\n{\nu|Version=2\ns|=\ns|=\nu|Index=4294967295\ns|Id=ChTitle\n"
        "u|Array.Length=3\ns|=Bronze1\ns|=Silver1\ns|=Gold1\n}\n"
        "SingleObject1=C9\n{\nu|Version=2\ns|=\ns|=\nu|Index=4294967295\ns|Id=HelmTitleA\ns|=HelmA\n}\n"
        "SingleObject2=C9\n{\nu|Version=2\ns|=\ns|=\nu|Index=4294967295\ns|Id=HelmTitleB\ns|=HelmB\n}\n"
        "SingleObject3=C10\n{\nu|Version=2\ns|=\ns|=\nu|Index=4294967295\ns|Id=TravelTitle\n"
        "s|=UiArc\ns|=Travel.png\ns|=SpawnX\n}\n"
        "Object=C0\n{\nb|=0\ns|=\ns|=\nb|=0\nb|=1\nb|=1\nb|=0\nu|=0\nu|=0\nb|=0\n"
        "u|=7\nu|Version=2\ns|=\ns|=\nu|Index=4294967295\ns|Id=ZoneTitle\ns|=PicArc\ns|=Zone.png\n"
        "u|=1\nVector[0]=&0\nu|=0\nu|=2\nVector[0]=&1\nVector[1]=&2\nu|=1\nVector[0]=&3\n}\n";
    qCZ4GameZoneSettingGo o;
    ASSERT_TRUE(qTestLoadText(sFile, o)) << sFile;
    EXPECT_EQ(o.m_uZoneId, 7u);
    EXPECT_EQ(ZoneStr(o.GetTitle().GetId()), "ZoneTitle");
    EXPECT_EQ(ZoneStr(o.GetTextureRef().m_sArchiveId), "PicArc");
    EXPECT_EQ(ZoneStr(o.GetTextureRef().m_sStreamId), "Zone.png");
    ASSERT_EQ(o.m_vpChalenges.GetLength(), 1u);
    qCZ4ChalengeDesc const& roChalenge = *o.m_vpChalenges[0];
    EXPECT_EQ(ZoneStr(roChalenge.m_lsTitle.GetId()), "ChTitle");
    EXPECT_EQ(ZoneStr(roChalenge.m_asModuleShortNames[0]), "Bronze1");
    EXPECT_EQ(ZoneStr(roChalenge.m_asModuleShortNames[1]), "Silver1");
    EXPECT_EQ(ZoneStr(roChalenge.m_asModuleShortNames[2]), "Gold1");
    // The challenge is stored as 1.1 and its text ends after the three module names, so the reward
    // keeps its initial zero.
    EXPECT_EQ(roChalenge.m_aiHelmetReward[2], 0u);
    EXPECT_EQ(o.m_vpPostCards.GetLength(), 0u);
    ASSERT_EQ(o.m_vpDiamondHelmets.GetLength(), 2u);
    EXPECT_EQ(ZoneStr(o.m_vpDiamondHelmets[0]->m_lsTitle.GetId()), "HelmTitleA");
    EXPECT_EQ(ZoneStr(o.m_vpDiamondHelmets[0]->m_sDiamondHelmetShortName), "HelmA");
    EXPECT_EQ(ZoneStr(o.m_vpDiamondHelmets[1]->m_sDiamondHelmetShortName), "HelmB");
    ASSERT_EQ(o.FastTravelLength(), 1u);
    qCZ4FastTravelDesc const& roTravel = *o.GetFastTravel(0);
    EXPECT_EQ(ZoneStr(roTravel.m_lsTitle.GetId()), "TravelTitle");
    EXPECT_EQ(ZoneStr(roTravel.m_rLargePic.m_sArchiveId), "UiArc");
    EXPECT_EQ(ZoneStr(roTravel.m_rLargePic.m_sStreamId), "Travel.png");
    EXPECT_EQ(ZoneStr(roTravel.m_sSpawnPointShortName), "SpawnX");
}

TEST_F(qCZ4ZoneTable, OnlyTheTenZonesRegister)
{
    // Covers the first, a middle and the last accepted id (0, 4, 9), the first two beyond them
    // (10, 11) and the top of the range, where 0xFFFFFFFF is the c_uNoZone default of an object
    // that was never given a zone.
    for (uint32_t uZone : {0u, 4u, 9u, 10u, 11u, 0xFFFFFFFEu, 0xFFFFFFFFu})
    {
        qCZ4GameZoneSettingGo o;
        o.m_uZoneId = uZone;
        o.OnGameRegister();
        o.OnPostGameRegister();
        SCOPED_TRACE(uZone);
        // Walking the whole table shows not only that the right slot is filled but also that no
        // other slot was written.
        for (unsigned int u = 0; u < qSZ4GameStages::Count; ++u)
            EXPECT_EQ(qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(u), u == uZone ? &o : nullptr) << u;
        // Asks with the raw id, so the lookup itself has to answer null for an id such as 10
        // instead of indexing with it.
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
    // A marker only: the test compares this address and never uses it as a figurine list. Any
    // non-null value that outlives the loop would do, and a stray write over the pointer would
    // change it.
    auto* const pList = reinterpret_cast<qCZ4FigurineItemDescListGo*>(&oRegistered);
    qCZ4ProgressionMenuGs::RegisterFigurineDescListGo(pList);
    for (uint32_t uZone : {10u, 11u, 0x7FFFFFFFu, 0xFFFFFFFEu})
    {
        qCZ4GameZoneSettingGo o;
        o.m_uZoneId = uZone;
        o.OnGameRegister();
        o.OnGameUnregister();
        // Repeats the removal directly on the menu, so the range check is tested there too and not
        // only on the way through the object.
        qCZ4ProgressionMenuGs::UnregisterGameZoneSettingsGo(&o, uZone);
        EXPECT_EQ(qCZ4ProgressionMenuGs::g_pFigurineDescListGo, pList) << uZone;
        EXPECT_EQ(qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(9), &oRegistered) << uZone;
    }
    oRegistered.OnGameUnregister();
    // Taken back before oRegistered leaves scope, so the static pointer does not outlast the
    // object it points to.
    qCZ4ProgressionMenuGs::UnregisterFigurineDescListGo(pList);
    EXPECT_EQ(qCZ4ProgressionMenuGs::g_pFigurineDescListGo, nullptr);
}

// The table holds one object per zone. Unregistering goes by zone, not by who holds the slot: when
// oFirst leaves, the entry is cleared although it points to oSecond, which is then still
// registered but can no longer be found.
TEST_F(qCZ4ZoneTable, TheLaterOfTwoObjectsOfAZoneTakesTheEntryAndEitherUnregisteringClearsIt)
{
    for (bool bUnregisterFirst : {true, false})
    {
        // Created anew in each round so that both orders start with unregistered objects.
        qCZ4GameZoneSettingGo oFirst, oSecond;
        oFirst.m_uZoneId = oSecond.m_uZoneId = qSZ4GameStages::Kravel;
        oFirst.OnGameRegister();
        EXPECT_EQ(qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(qSZ4GameStages::Kravel), &oFirst);
        oSecond.OnGameRegister();
        EXPECT_EQ(qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(qSZ4GameStages::Kravel), &oSecond);
        (bUnregisterFirst ? oFirst : oSecond).OnGameUnregister();
        EXPECT_FALSE(qCZ4ProgressionMenuGs::HasRegisteredGameZoneSettingsGo(qSZ4GameStages::Kravel)) << bUnregisterFirst;
        (bUnregisterFirst ? oSecond : oFirst).OnGameUnregister();
        // The second object now unregisters from a slot that is already empty, which must do no
        // harm.
        EXPECT_FALSE(qCZ4ProgressionMenuGs::HasRegisteredGameZoneSettingsGo(qSZ4GameStages::Kravel)) << bUnregisterFirst;
    }
}

// Zone settings that die still registered, or that were read again with
// another zone id while registered, leave no pointer to themselves behind:
// the menus would read the freed object.
TEST_F(qCZ4ZoneTable, ZoneSettingsDestroyedWhileRegisteredLeaveTheTable)
{
    {
        // No unregister call follows on purpose; the end of the block destroys the object, and its
        // destructor has to empty the slot.
        qCZ4GameZoneSettingGo o;
        o.m_uZoneId = qSZ4GameStages::Kravel;
        o.OnGameRegister();
        EXPECT_EQ(qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(qSZ4GameStages::Kravel), &o);
    }
    EXPECT_FALSE(qCZ4ProgressionMenuGs::HasRegisteredGameZoneSettingsGo(qSZ4GameStages::Kravel));
    qCZ4GameZoneSettingGo oOther;
    oOther.m_uZoneId = 2;
    oOther.OnGameRegister();
    {
        qCZ4GameZoneSettingGo o;
        o.m_uZoneId = 1;
        o.OnGameRegister();
        // The entry was made under zone 1, but from here on the object says 3, so unregistering by
        // its current id would miss slot 1. The check after the block requires that slot to be
        // empty once the object is gone.
        o.m_uZoneId = 3;
        o.OnGameUnregister();
    }
    EXPECT_FALSE(qCZ4ProgressionMenuGs::HasRegisteredGameZoneSettingsGo(1));
    // Another object's entry is not touched.
    EXPECT_EQ(qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(2), &oOther);
    oOther.OnGameUnregister();
}

TEST(qCZ4GameZoneSettingGo, EditingWhileRegisteredRegistersAndRemovesDescriptors)
{
    // Declared before the zone so that it is destroyed after it, which keeps the resource scope in
    // place while the zone's destructor runs.
    qCMeshSettingsResourceScope oResources;
    // The zone id stays at c_uNoZone, so registering puts nothing into the shared table; that is
    // why this test can do without the fixture.
    qCZ4GameZoneSettingGo o;
    o._AddFastTravel();
    o._AddPostCard();
    // The reference stays valid while postcards are added, because the vector stores pointers and
    // the descriptor itself does not move. It would dangle if postcard 0 were removed, so the
    // removal below takes index 1.
    qCBasicAnimaticMeshSettings& roMesh = o.m_vpPostCards[0]->m_oNotOwnedMesh;
    roMesh.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Post.qgeo"_qs);
    o.OnGameRegister();
    // The postcard's meshes load with the zone settings and are released with them.
    EXPECT_NE(roMesh.m_rrGeometry.GetResource(), nullptr);
    // From here on the zone is registered, so each new descriptor has to be registered as it is
    // added, unlike the two added before.
    o._AddChalenge();
    o._AddPostCard();
    o._AddDiamondHelmet();
    o._AddFastTravel();
    EXPECT_EQ(o.FastTravelLength(), 2u);
    o._RemoveFastTravel(5);     // out of range: nothing
    // Removes the fast travel that was added before registration and leaves the one added after
    // it, so a descriptor registered along with the zone can be taken out while the zone stays
    // registered.
    o._RemoveFastTravel(0);
    o._RemovePostCard(1);
    EXPECT_EQ(o.FastTravelLength(), 1u);
    EXPECT_EQ(o.m_vpPostCards.GetLength(), 1u);
    EXPECT_EQ(o.m_vpChalenges.GetLength(), 1u);
    o.OnGameUnregister();
    EXPECT_EQ(roMesh.m_rrGeometry.GetResource(), nullptr);
    // The destructor removes the rest (the leak checker holds it to that).
}

TEST(qCZ4GameZoneSettingGo, TheGamesTextIdTablesWhole)
{
    // The position in this list is the enum value used to look the id up, so a new id must be
    // entered at the same place here as in the enum.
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
    // Has to stop the test on a mismatch: the loop runs to Count, and with a shorter list it would
    // read past the end of aszCommon.
    ASSERT_EQ(std::size(aszCommon), static_cast<size_t>(qSZ4LocalTextCommon::Count));
    for (unsigned int u = 0; u < qSZ4LocalTextCommon::Count; ++u)
        EXPECT_EQ(ZoneStr(qSZ4LocalTextCommon::GetId(u)), aszCommon[u]) << u;
    // Count is the first index past the table and must give an empty or null string, which ZoneStr
    // makes equal.
    EXPECT_EQ(ZoneStr(qSZ4LocalTextCommon::GetId(qSZ4LocalTextCommon::Count)), "");
    EXPECT_EQ(static_cast<unsigned int>(qSZ4LocalTextPlatformSpecific::Count), 1u);
    EXPECT_EQ(ZoneStr(qSZ4LocalTextPlatformSpecific::GetId(0)), "PROFILE_DISCO_Consoles");
    EXPECT_EQ(ZoneStr(qSZ4LocalTextPlatformSpecific::GetId(1)), "");
}

TEST(qCZ4GameZoneSettingGo, ClassIdsLabelsMinorsAndChallengeFieldLabels)
{
    // Each row sets the id constant of the class beside the literal it must equal. These ids and
    // minors are written into saved data, as in "[258296689](1.4)" above, so changing one affects
    // files already stored.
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
        // Stops the test if a class was not registered, since the next checks read through the
        // pointer.
        ASSERT_NE(r.m_pClass, nullptr) << r.m_szLabel;
        EXPECT_EQ(r.m_uClassId, r.m_uId) << r.m_szLabel;
        EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
        EXPECT_EQ(r.m_pClass->GetVersion(), qMakeClassVersion(1, r.m_uMinor)) << r.m_szLabel;
    }

    // Takes the first row, so the challenge must stay at the top of the table above.
    qIMetaClass const& roChalenge = *aClasses[0].m_pClass;
    // One sample for the single fields and each array. The ids fit a consecutive run in field
    // order: title 700, description 701, names 702 to 704, counts 705 to 707, rewards 708 to 710
    // (last three digits), which puts count 1 at 706 and reward 2 at 710. Labels are compared to
    // the letter, spelling included.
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
