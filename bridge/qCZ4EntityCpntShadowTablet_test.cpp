// The shadow tablet: its node under the scene's 3D root, hidden until
// active; laid on the ground with its opacity, colour and scale following the
// entity's height; hidden at the origin when no ground is found; its
// transform marked changed only on a real change.
#include "bridge/qCZ4EntityCpntShadowTablet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Common/Render/q3dObject.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource_testutil.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "bridge/qCZ4EntityCpntShadowTabletSettings.h"
#include "bridge/qCZ4MirrorCpnt_testutil.h"

namespace
{
// Runs the shadow on the mirror fixture's scene. The settings are shared by the entities a test
// spawns, so a field changed between two spawns takes effect on the next one.
struct qCZ4ShadowTabletTest : qCZ4MirrorCpntTest
{
    qCZ4EntityCpntShadowTablet* SpawnTablet(bool a_bAuto)
    {
        // The settings are added and Begin is run on the first call alone. A later call ignores
        // a_bAuto and just spawns another entity from the same settings.
        if (!m_pSettings)
        {
            m_pSettings = AddCpnt<qCZ4EntityCpntShadowTabletSettings>("Shadow", a_bAuto);
            Begin();
        }
        // Spawned without a hook, so there is no animated node to find a bone on and the shadow
        // follows the entity's own position.
        m_pEntity = Spawn(nullptr);
        return m_pEntity ? Cpnt<qCZ4EntityCpntShadowTablet>(*m_pEntity, "Shadow") : nullptr;
    }
    qCZ4EntityCpntShadowTabletSettings* m_pSettings = nullptr;
    // Overwritten by each SpawnTablet, so a test despawns the current entity before it asks for
    // another.
    qCEntity* m_pEntity = nullptr;
};
} // namespace

// Follows one shadow from spawn to despawn, then spawns a second one from changed settings.
// Spawning with false leaves the component inactive, which lets the state left by Init and Link be
// seen before activation shows the node.
TEST_F(qCZ4ShadowTabletTest, InitAndLinkHangTheNodeHiddenUnderTheScenesRoot)
{
    qCZ4EntityCpntShadowTablet* const p = SpawnTablet(false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetNode().GetParent(), &m_oScene.m_oSceneGraph.GrabRootNode());
    EXPECT_FALSE(p->GetNode().IsVisible());
    EXPECT_EQ(p->GetGraphic(), nullptr) << "no geometry named";
    // The default settings name a colour parameter, so one exists although neither a geometry nor
    // a material is named.
    ASSERT_NE(p->GetColorParam(), nullptr);
    qCColor const c = p->GetColorParam()->GetValueColor();
    EXPECT_EQ(qCVec4(c), qCVec4(0.0f, 0.0f, 0.0f, 1.0f)) << "the settings' colour, black";
    EXPECT_EQ(p->GetOverride().m_pMaterial.Get(), nullptr) << "no material named";

    qIEntityCpnt::SafeActivate(p);
    EXPECT_TRUE(p->GetNode().IsVisible());
    qIEntityCpnt::SafeDeactivate(p);
    EXPECT_FALSE(p->GetNode().IsVisible());
    m_pEntity->Despawn(true);
    // The count of 0 also proves that nothing else hangs under the root in this scene.
    EXPECT_EQ(m_oScene.m_oSceneGraph.GrabRootNode().m_oChildren.GetLength(), 0u) << "Destroy detached it";

    // A geometry named: a graphic object on the node, every mesh part taking
    // the component's override. An empty colour name: no colour parameter.
    m_pSettings->m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Disc.qgeo"_qs);
    // Both settings are changed while no entity lives, because the graphic object and the colour
    // parameter are made at Init and a running shadow would not pick them up.
    m_pSettings->m_sColorParamName = ""_qs;
    qCZ4EntityCpntShadowTablet* const pNoColour = SpawnTablet(false);
    ASSERT_NE(pNoColour, nullptr);
    EXPECT_EQ(pNoColour->GetColorParam(), nullptr);
    qCGraphic3dObject* const pGraphic = pNoColour->GetGraphic();
    ASSERT_NE(pGraphic, nullptr);
    EXPECT_EQ(pNoColour->GetNode().m_oObjects.GetLength(), 1u);
    // Addresses are compared, not contents: the parts must point at the override inside the
    // component, so that a change to it reaches each of them.
    for (qCMaterialOverride const* pOverride : pGraphic->GetOverrides().m_apOverrides)
        EXPECT_EQ(pOverride, &pNoColour->GetOverride());
    // With no colour parameter there is nothing to send the colour to, and placing must still
    // work. The component is inactive here, yet a direct call shows the node: PlaceOnGround itself
    // does not ask whether it is active.
    pNoColour->PlaceOnGround(qCVec3(0.0f, -1.0f, 0.0f));
    EXPECT_TRUE(pNoColour->GetNode().IsVisible());
    m_pEntity->Despawn(true);
}

// The entity stands at the origin: a ground at -h puts it h above.
TEST_F(qCZ4ShadowTabletTest, OpacityColourAndScaleFollowTheHeightBetweenTheBounds)
{
    qCZ4EntityCpntShadowTablet* const p = SpawnTablet(true);
    ASSERT_NE(p, nullptr);
    // Changed after the spawn on purpose: the component keeps a reference to the settings, so the
    // next PlaceOnGround works with the new values.
    m_pSettings->m_cColor = qCColor(0.25f, 0.5f, 0.75f, 0.8f);
    m_pSettings->m_vSize = qCVec3(2.0f, 1.0f, 4.0f);
    // The 5s in x and z must leave no trace, since without a bone the offset counts in y alone.
    // The 0.5 lifts the shadow, which makes each height 0.5 less than the distance to the ground.
    m_pSettings->m_vOffset = qCVec3(5.0f, 0.5f, 5.0f);
    struct
    {
        char const* m_szWhat;
        // The height is -(m_fGroundY + 0.5). A ground at -2 gives 1.5, which between 0 and 3 is a
        // factor of 0.5; at -10 it gives 9.5, cut to 1; at 1 it gives -1.5, cut to 0. With both
        // bounds 2, a ground at -2.5 gives a height of 2 and factor 0, and one at -3 gives 2.5 and
        // factor 1.
        float m_fLowest, m_fHighest, m_fGroundY;
        float m_fOpacity, m_fScale;   // at the lowest 1 and 1, at the highest 0 and 3 (but the first row)
    } const aRows[] = {
        {"defaults, 1.5 above", 0.0f, 3.0f, -2.0f, 1.0f, 1.0f},
        {"halfway", 0.0f, 3.0f, -2.0f, 0.5f, 2.0f},
        {"below the lowest", 0.0f, 3.0f, 1.0f, 1.0f, 1.0f},
        {"above the highest", 0.0f, 3.0f, -10.0f, 0.0f, 3.0f},
        {"equal heights, at them", 2.0f, 2.0f, -2.5f, 1.0f, 1.0f},
        {"equal heights, above", 2.0f, 2.0f, -3.0f, 0.0f, 3.0f},
        {"equal heights, below", 2.0f, 2.0f, -1.0f, 1.0f, 1.0f},
    };
    bool bFirst = true;
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_szWhat);
        m_pSettings->m_fLowestHeight = r.m_fLowest;
        m_pSettings->m_fHighestHeight = r.m_fHighest;
        // The first row keeps both ends at 1, as in the default settings, so a factor of 0.5 must
        // change nothing. The second row has the same height with ends that differ: opacity 1 *
        // 0.5 + 0 * 0.5 = 0.5 and scale 1 * 0.5 + 3 * 0.5 = 2.
        m_pSettings->m_fOpacityAtHighest = bFirst ? 1.0f : 0.0f;
        m_pSettings->m_fScaleAtHighest = bFirst ? 1.0f : 3.0f;
        bFirst = false;
        p->PlaceOnGround(qCVec3(1.0f, r.m_fGroundY, 2.0f));
        EXPECT_EQ(p->GetShadowPosition(), qCVec3(1.0f, r.m_fGroundY + 0.5f, 2.0f)) << "the offset's y only";
        EXPECT_FLOAT_EQ(p->GetHeight(), -(r.m_fGroundY + 0.5f));
        EXPECT_FLOAT_EQ(p->GetOpacityFactor(), r.m_fOpacity);
        EXPECT_FLOAT_EQ(p->GetScaleFactor(), r.m_fScale);
        // Guards the rows with equal bounds, where a plain division by their difference would be
        // 0/0 at the bound itself.
        EXPECT_FALSE(std::isnan(p->GetScaleFactor()));
        qCColor const c = p->GetColorParam()->GetValueColor();
        // The opacity factor multiplies the alpha and leaves red, green and blue alone: halfway,
        // 0.8 * 0.5 = 0.4.
        EXPECT_EQ(qCVec4(c), qCVec4(0.25f, 0.5f, 0.75f, 0.8f * r.m_fOpacity));
        EXPECT_EQ(p->GetNode().GetTranslation(), p->GetShadowPosition());
        // The factor scales all three axes of the size, y included: halfway, (2, 1, 4) becomes (4,
        // 2, 8).
        EXPECT_EQ(p->GetNode().m_vScale, qCVec3(2.0f * r.m_fScale, r.m_fScale, 4.0f * r.m_fScale));
        EXPECT_EQ(p->GetNode().m_qRotation, qCQuaternion::Identity);
        EXPECT_TRUE(p->GetNode().IsVisible());
    }
    m_pEntity->Despawn(true);
}

// Counts the marks instead of looking at the transform, because a needless mark leaves the values
// the same and would not show in them.
TEST_F(qCZ4ShadowTabletTest, TheTransformIsMarkedChangedOnlyOnARealChange)
{
    qCZ4EntityCpntShadowTablet* const p = SpawnTablet(true);
    ASSERT_NE(p, nullptr);
    m_pSettings->m_fScaleAtHighest = 2.0f;
    // Link may already have marked the node, so the counts below are taken relative to this one.
    unsigned int const uLinked = p->GetTransformChanges();
    // The height of 1.5 gives a factor of 0.5 and so a scale of 1.5, which differs from the 1 at
    // rest. The rotation stays the identity and adds no mark, hence 2.
    p->PlaceOnGround(qCVec3(0.0f, -1.5f, 0.0f));
    EXPECT_EQ(p->GetTransformChanges(), uLinked + 2) << "position and scale";
    p->PlaceOnGround(qCVec3(0.0f, -1.5f, 0.0f));
    EXPECT_EQ(p->GetTransformChanges(), uLinked + 2) << "at rest: nothing";
    // The height is still 1.5, so the scale comes out the same and just the position counts.
    p->PlaceOnGround(qCVec3(1.0f, -1.5f, 0.0f));
    EXPECT_EQ(p->GetTransformChanges(), uLinked + 3) << "moved sideways: the position only";
    m_pEntity->Despawn(true);
}

// No level is loaded: the collision service finds no ground.
TEST_F(qCZ4ShadowTabletTest, NoGroundHidesAtTheOriginAndAnInactiveShadowIsNotPlaced)
{
    qCZ4EntityCpntShadowTablet* const p = SpawnTablet(false);
    ASSERT_NE(p, nullptr);
    // Called directly to leave a position other than the origin. If the frame below placed the
    // inactive shadow, the missing ground would send it back to the origin and the check would
    // fail.
    p->PlaceOnGround(qCVec3(3.0f, -1.0f, 4.0f));
    m_oScene.Frame();
    EXPECT_EQ(p->GetShadowPosition(), qCVec3(3.0f, -1.0f, 4.0f)) << "inactive: not placed";
    qIEntityCpnt::SafeActivate(p);
    // Activation alone shows the node, before any ground was asked for; the next frame then hides
    // it. This is why the check stands ahead of Frame.
    EXPECT_TRUE(p->GetNode().IsVisible());
    m_oScene.Frame();
    EXPECT_EQ(p->GetShadowPosition(), qCVec3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(p->GetNode().IsVisible());
    qIEntityCpnt::SafeDeactivate(p);
    // The node was hidden by the frame, not just by the deactivation, and activating must undo
    // both.
    qIEntityCpnt::SafeActivate(p);
    EXPECT_TRUE(p->GetNode().IsVisible()) << "reactivated: shown again";
    m_pEntity->Despawn(true);
}

namespace
{
// Every stored field as text, in stored order.
std::vector<std::string> ShowShadow(qCZ4EntityCpntShadowTabletSettings const& a_r)
{
    // Six decimals, so two floats closer than that read alike. The values used in the test below
    // are all told apart by it.
    auto const fnF = [](float a_f) { return std::to_string(a_f); };
    auto const fnV = [&](qCVec3 const& a_v) { return fnF(a_v.m_fX) + " " + fnF(a_v.m_fY) + " " + fnF(a_v.m_fZ); };
    auto const fnS = [](qCTString<char> const& a_s) { return std::string(a_s.m_sz ? a_s.m_sz : ""); };
    // One entry for each field, 13 in all, in the order of Serialize. The minor test pairs these
    // entries by index with its line counts and first minors, so a new field needs an entry in all
    // three. A reference is shown by its stream id alone.
    return {fnS(a_r.m_rrMaterial.m_sStreamId), fnF(a_r.m_fScaleAtLowest), fnS(a_r.m_rrGeometry.m_sStreamId),
            fnF(a_r.m_fScaleAtHighest), fnF(a_r.m_fLowestHeight), fnF(a_r.m_fHighestHeight),
            fnF(a_r.m_fOpacityAtLowest), fnF(a_r.m_fOpacityAtHighest), fnS(a_r.m_sColorParamName),
            fnV(qCVec3(a_r.m_cColor.m_fR, a_r.m_cColor.m_fG, a_r.m_cColor.m_fB)) + " " + fnF(a_r.m_cColor.m_fA),
            fnS(a_r.m_sBoneName), fnV(a_r.m_vSize), fnV(a_r.m_vOffset)};
}
} // namespace

// Label, version and priority; write then read and copy keep every field;
// data of each older minor holds only the fields of its minor, the others
// keep their defaults.
TEST(qCZ4EntityCpntShadowTabletSettings, EachMinorHoldsItsFieldsAndTheRestKeepTheirDefaults)
{
    // The class reaches the registry through qIMPLEMENT_CLASS, so a null here would mean that the
    // settings were never registered.
    qIMetaClass const* const pClass = qCTRegisterClass<qCZ4EntityCpntShadowTabletSettings>::ms_pMetaClass;
    ASSERT_NE(pClass, nullptr);
    EXPECT_STREQ(pClass->GetLabel().m_sz, "Zorb Shadow");
    EXPECT_EQ(pClass->GetVersion(), qMakeClassVersion(1, 8));
    qCZ4EntityCpntShadowTabletSettings const oDefault;
    EXPECT_EQ(oDefault.GetPriority(), 1000);
    EXPECT_EQ(ShowShadow(oDefault),
              (std::vector<std::string>{"", "1.000000", "", "1.000000", "0.000000", "3.000000", "1.000000", "1.000000",
                                        "u_objectColor", "0.000000 0.000000 0.000000 1.000000", "",
                                        "1.000000 1.000000 1.000000", "0.000000 0.000000 0.000000"}));

    std::string sLong;
    // Builds 300 bytes in which each third one is 0x80 or above: 0x80, 'b', 'c', 0x83 and so on.
    // None is zero, which would cut the C string short, and none is a newline, which would upset
    // the line count further down.
    for (unsigned int u = 0; u < 300; ++u)
        sLong += static_cast<char>(u % 3 ? 'a' + u % 26 : 0x80 + u % 0x80);
    qCZ4EntityCpntShadowTabletSettings oSaved;
    // Each field gets a value other than its default, so one that is skipped or read in the wrong
    // place shows up in the comparison.
    oSaved.m_rrMaterial = qCTResourceRef<qCMaterial>("Materials"_qs, "Shadow.qmat"_qs);
    oSaved.m_fScaleAtLowest = 1.5f;
    oSaved.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Disc.qgeo"_qs);
    oSaved.m_fScaleAtHighest = 2.5f;
    oSaved.m_fLowestHeight = -1.0f;
    oSaved.m_fHighestHeight = 7.0f;
    oSaved.m_fOpacityAtLowest = 0.75f;
    oSaved.m_fOpacityAtHighest = 0.25f;
    oSaved.m_sColorParamName = qCTStr<char>(sLong.c_str());
    oSaved.m_cColor = qCColor(0.25f, 0.5f, 0.75f, 0.5f);
    oSaved.m_sBoneName = "Bip01 Spine"_qs;
    oSaved.m_vSize = qCVec3(2.0f, 3.0f, 4.0f);
    oSaved.m_vOffset = qCVec3(0.5f, -0.5f, 1.0f);
    std::vector<std::string> const vSaved = ShowShadow(oSaved);
    // Text and binary are loaded into separate fresh objects, so neither can pass on what the
    // other left behind.
    qCZ4EntityCpntShadowTabletSettings oText, oBinary;
    std::string const sText = qTestSaveText(oSaved);
    ASSERT_TRUE(qTestLoadText(sText, oText));
    EXPECT_EQ(ShowShadow(oText), vSaved);
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oSaved), oBinary));
    EXPECT_EQ(ShowShadow(oBinary), vSaved);
    EXPECT_EQ(ShowShadow(qCZ4EntityCpntShadowTabletSettings(oSaved)), vSaved);

    // The fields are the last lines of the object, in stored order, each of
    // these many lines (a reference two, a colour four, a vector three).
    unsigned int const auLines[] = {2, 1, 2, 1, 1, 1, 1, 1, 1, 4, 1, 3, 3};
    // Runs in step with auLines. The minors never fall, so older data is always a leading part of
    // the newest. No field has minor 5, so its data equals that of minor 4, and minor 0 has just
    // the header and the base's lines.
    unsigned int const auSince[] = {1, 1, 2, 3, 3, 3, 3, 3, 4, 4, 6, 7, 8};
    std::vector<std::string> vLines;
    // Each piece keeps its newline, so joining pieces gives text the loader can read. The text has
    // to end in a newline: otherwise find gives npos, uEnd wraps to 0 and the loop starts over.
    for (size_t u = 0; u < sText.size();)
    {
        size_t const uEnd = sText.find('\n', u) + 1;
        vLines.push_back(sText.substr(u, uEnd - u));
        u = uEnd;
    }
    ASSERT_EQ(vLines.back(), "}\n");
    size_t uFirst = vLines.size() - 1;
    for (unsigned int u : auLines)
        uFirst -= u;
    for (unsigned int uMinor = 0; uMinor <= 8; ++uMinor)
    {
        SCOPED_TRACE("minor " + std::to_string(uMinor));
        std::string sOld;
        // The header and the base's lines go in unchanged for each minor, as Serialize reads the
        // base before its own fields.
        for (size_t u = 0; u < uFirst; ++u)
            sOld += vLines[u];
        std::vector<std::string> vExpected = ShowShadow(oDefault);
        size_t uLine = uFirst;
        for (size_t f = 0; f < 13; ++f)
        {
            // uLine advances over the lines left out as well; otherwise the next field would be
            // given this one's lines.
            for (unsigned int u = 0; u < auLines[f]; ++u, ++uLine)
                if (auSince[f] <= uMinor)
                    sOld += vLines[uLine];
            if (auSince[f] <= uMinor)
                vExpected[f] = vSaved[f];
        }
        // Puts back the closing brace and rewrites the version the data claims, so that Serialize
        // runs its minor checks with uMinor. At 8 the text is the saved one again. The id and the
        // 1.8 are spelled out here and must follow the class when its version is raised.
        sOld = qTestReplace(sOld + "}\n", "[264936312](1.8)", "[264936312](1." + std::to_string(uMinor) + ")");
        qCZ4EntityCpntShadowTabletSettings o;
        ASSERT_TRUE(qTestLoadText(sOld, o)) << sOld;
        EXPECT_EQ(ShowShadow(o), vExpected);
    }
}

// The first bone of the name on the hook's animated node; none: the entity's
// position and no turn. A nearly vertical at axis leaves the identity.
// A bone record may fill its whole size with no terminator: the name ends
// there, and the walk reads no further than the record.
TEST_F(qCZ4ShadowTabletTest, ABoneNameIsComparedNoFurtherThanItsRecord)
{
    MakeAnimated({"Spine", "Head"});
    size_t const uSize = CAnimatedNode::c_uBoneNameSize;
    char* const pRecords = static_cast<char*>(std::calloc(2, uSize));
    // The five letters carry no terminator of their own; the zeros from calloc end the name.
    std::memcpy(pRecords, "Spine", 5);
    // The second record is filled to its last byte and is also the end of the block, so a
    // comparison that looked for a terminator would run past the allocation.
    std::memset(pRecords + uSize, 'L', uSize);
    // The names MakeAnimated made are released before the pointer is replaced, and the new block
    // comes from calloc to match that free.
    std::free(m_oAnimated.m_pBoneNames);
    m_oAnimated.m_pBoneNames = pRecords;
    m_oAnimated.m_ui32BoneNamesCapacity = 2;
    CZ4TestPlainHook* const pHook = MakeHook<CZ4TestPlainHook>(&m_oAnimated);
    m_pSettings = AddCpnt<qCZ4EntityCpntShadowTabletSettings>("Shadow", true);
    Begin();
    // One letter less than a record holds, and still expected to match the full record: its last
    // byte does not count as part of the name. A name of uSize letters or more must therefore find
    // nothing, even though its first uSize letters are all in the record.
    std::string const sLong(uSize - 1, 'L');
    struct
    {
        std::string m_sBone;
        unsigned int m_uIndex;
    } const aRows[] = {{sLong, 1}, {sLong + "L", 0xFFFFFFFFu}, {sLong + "LLLLLLLL", 0xFFFFFFFFu}};
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_sBone.size());
        // Set before Spawn, as the index is looked up while the entity is set up. Each row
        // therefore needs an entity of its own.
        m_pSettings->m_sBoneName = qCTStr<char>(r.m_sBone.c_str());
        qCEntity* const pEntity = Spawn(pHook);
        ASSERT_NE(pEntity, nullptr);
        EXPECT_EQ(Cpnt<qCZ4EntityCpntShadowTablet>(*pEntity, "Shadow")->GetBoneIndex(), r.m_uIndex);
        pEntity->Despawn(true);
    }
}

// Covers the search for the bone first, then the turn taken from it. The second part changes the
// bone's matrix in place under one live entity.
TEST_F(qCZ4ShadowTabletTest, TheBoneTurnsTheShadowUnlessItsAtAxisIsNearlyVertical)
{
    // The name appears twice so that index 1 proves the first match is taken; a search that kept
    // the last would give 2.
    MakeAnimated({"Spine", "Head", "Head"});
    ASSERT_EQ(m_oAnimated.GetNbBones(), 3u);
    LwMatrix& rWorld = m_oAnimated.WorldMatrix();
    // The world axes are those of the identity, so a turn in the node's space is the same in the
    // world. The position of 10 is there to show that moving the node has no part in the turn.
    rWorld.right = {1.0f, 0.0f, 0.0f};
    rWorld.up = {0.0f, 1.0f, 0.0f};
    rWorld.at = {0.0f, 0.0f, 1.0f};
    rWorld.pos = {10.0f, 0.0f, 0.0f};
    rWorld.flags = 0;
    CZ4TestPlainHook* const pHook = MakeHook<CZ4TestPlainHook>(&m_oAnimated);
    m_pSettings = AddCpnt<qCZ4EntityCpntShadowTabletSettings>("Shadow", true);
    Begin();
    struct
    {
        char const* m_szBone;
        unsigned int m_uIndex;
    } const aNames[] = {{"Head", 1}, {"Tail", 0xFFFFFFFFu}, {"head", 0xFFFFFFFFu}, {"", 0xFFFFFFFFu}};
    // "head" must not find "Head", so case counts, and neither an unknown nor an empty name may
    // leave a node or an index behind.
    for (auto const& r : aNames)
    {
        SCOPED_TRACE(r.m_szBone);
        m_pSettings->m_sBoneName = qCTStr<char>(r.m_szBone);
        qCEntity* const pEntity = Spawn(pHook);
        ASSERT_NE(pEntity, nullptr);
        qCZ4EntityCpntShadowTablet* const p = Cpnt<qCZ4EntityCpntShadowTablet>(*pEntity, "Shadow");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetBoneIndex(), r.m_uIndex);
        EXPECT_EQ(p->GetBoneNode(), r.m_uIndex == 1 ? &m_oAnimated : nullptr);
        if (r.m_uIndex != 1)
        {
            EXPECT_EQ(p->ComputeRotation(), qCQuaternion::Identity) << "no bone: no turn";
        }
        pEntity->Despawn(true);
    }

    m_pSettings->m_sBoneName = "Head"_qs;
    qCEntity* const pEntity = Spawn(pHook);
    qCZ4EntityCpntShadowTablet* const p = Cpnt<qCZ4EntityCpntShadowTablet>(*pEntity, "Shadow");
    ASSERT_NE(p, nullptr);
    // The same index the search returned, so this is the matrix ComputeRotation works from. Being
    // a reference, it lets each row below change the axis without a new spawn.
    LwMatrix& rBone = m_oAnimated.m_pHierarchy->matrices[1];
    struct
    {
        // What decides is the flat part of the axis, x * x + z * z. The second row gives 2e-6 and
        // the third 4.5e-6, which pins the limit between them; the last row gives 1 although it
        // also leans upwards.
        LwV3d m_vAt;
        bool m_bIdentity;
    } const aAxes[] = {
        {{0.0f, 1.0f, 0.0f}, true},
        {{0.001f, 1.0f, 0.001f}, true},    // 2e-6: nearly vertical
        {{0.0015f, 1.0f, 0.0015f}, false}, // 4.5e-6
        {{1.0f, 0.5f, 0.0f}, false},
    };
    for (auto const& r : aAxes)
    {
        rBone.at = r.m_vAt;
        qCQuaternion const q = p->ComputeRotation();
        if (r.m_bIdentity)
            EXPECT_EQ(q, qCQuaternion::Identity);
        else
        {
            // The expected turn comes from the same axis with its y set to 0, so a tilt of the
            // bone must not tilt the shadow.
            qCQuaternion const qFlat = qCQuaternion::FromAtAndUp(qCVec3(r.m_vAt.x, 0.0f, r.m_vAt.z), qCVec3(0.0f, 1.0f, 0.0f));
            // Compared part by part, which also fixes the sign: q and -q are the same turn but
            // would not pass as equal here.
            float const af[] = {q.m_fX - qFlat.m_fX, q.m_fY - qFlat.m_fY, q.m_fZ - qFlat.m_fZ, q.m_fW - qFlat.m_fW};
            for (float f : af)
                EXPECT_NEAR(f, 0.0f, 1e-6f) << "laid flat; the node's world turns nothing";
            EXPECT_NE(q, qCQuaternion::Identity);
        }
    }
    // The bone still has the last row's axis, (1, 0.5, 0), so the turn stored in the node has to
    // differ from the identity.
    p->PlaceOnGround(qCVec3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(p->GetNode().m_qRotation, p->ComputeRotation());
    EXPECT_NE(p->GetNode().m_qRotation, qCQuaternion::Identity);
    pEntity->Despawn(true);
}

namespace
{
// A scanned tree whose archives list a geometry, another and a material, so
// that each reference names a resource of its own.
struct qCZ4ShadowEditorTree
{
    // The order matters: the files and the ini are written first, then the archives are read, and
    // the libraries start last on top of both.
    qCZ4ShadowEditorTree()
    {
        for (char const* sz : {"Models/Disc.qgeo", "Models/Square.qgeo", "Materials/Blob.mat.ot"})
            m_oTree.Add(sz);
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
        qStartLibrariesOnTree(m_oTree);
    }
    ~qCZ4ShadowEditorTree()
    {
        // Taken down in reverse of the start, libraries before archives. The tree is a member and
        // goes after this body, so its files are still there during both calls.
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    qCTestResourceTree m_oTree;
};
} // namespace

// The editor's references: each setter takes its reference and holds both
// resources requested afresh; the one it replaced is let go; an empty
// reference holds nothing.
TEST(qCZ4EntityCpntShadowTabletSettings, TheEditorAccessorsHoldTheNamedResources)
{
    // Declared first and so destroyed last: the resource pointers below let go of their resources
    // while the managers still run.
    qCZ4ShadowEditorTree const oTree;
    qCTResourceRef<qCGeometry> const rrDisc("Models"_qs, "Disc.qgeo"_qs), rrSquare("Models"_qs, "Square.qgeo"_qs);
    qCTResourceRef<qCMaterial> const rrBlob("Materials"_qs, "Blob.mat.ot"_qs);
    // Holding each resource here keeps it alive through the test, so its count can still be read
    // after the settings have let it go.
    qCTResourcePtr<qCGeometry> const pDisc = qCGeometry::Request(rrDisc, qCRscRequest::Default);
    qCTResourcePtr<qCGeometry> const pSquare = qCGeometry::Request(rrSquare, qCRscRequest::Default);
    qCTResourcePtr<qCMaterial> const pBlob = qCMaterial::Request(rrBlob, qCRscRequest::DefaultMaterial);
    ASSERT_TRUE(pDisc.Get() && pSquare.Get() && pBlob.Get());
    ASSERT_NE(pDisc.Get(), pSquare.Get()) << "each entry a resource of its own";
    // The counts include the pointers above and whatever else holds the resources, so the checks
    // below look at the difference the settings make.
    int const iDisc = pDisc->m_iRefCount, iSquare = pSquare->m_iRefCount, iBlob = pBlob->m_iRefCount;
    {
        qCZ4EntityCpntShadowTabletSettings o;
        EXPECT_EQ(o.GetEditorGeometry(), nullptr);
        EXPECT_EQ(o.GetEditorMaterial(), nullptr);
        o.Ui_SetGeometryRef(rrDisc);
        EXPECT_TRUE(o.Ui_GetGeometryRef() == rrDisc);
        EXPECT_EQ(o.GetEditorGeometry(), pDisc.Get());
        EXPECT_EQ(pDisc->m_iRefCount, iDisc + 1);
        EXPECT_EQ(o.GetEditorMaterial(), nullptr) << "no material named";

        // This setter drops the geometry too and requests it again, so the geometry's count must
        // end where it was and not grow with each call.
        o.Ui_SetMaterialRef(rrBlob);
        EXPECT_TRUE(o.Ui_GetMaterialRef() == rrBlob);
        EXPECT_EQ(o.GetEditorMaterial(), pBlob.Get());
        EXPECT_EQ(pBlob->m_iRefCount, iBlob + 1);
        EXPECT_EQ(o.GetEditorGeometry(), pDisc.Get()) << "the geometry requested again";
        EXPECT_EQ(pDisc->m_iRefCount, iDisc + 1) << "dropped, then held again: once";

        o.Ui_SetGeometryRef(rrSquare);
        EXPECT_EQ(o.GetEditorGeometry(), pSquare.Get());
        EXPECT_EQ(pSquare->m_iRefCount, iSquare + 1);
        EXPECT_EQ(pDisc->m_iRefCount, iDisc) << "the replaced geometry let go";
        EXPECT_EQ(o.GetEditorMaterial(), pBlob.Get());
        EXPECT_EQ(pBlob->m_iRefCount, iBlob + 1);

        // The holder must be emptied although no new request follows, which brings the square's
        // count back to where it started.
        o.Ui_SetGeometryRef(qCTResourceRef<qCGeometry>());
        EXPECT_TRUE(o.Ui_GetGeometryRef().IsEmpty());
        EXPECT_EQ(o.GetEditorGeometry(), nullptr);
        EXPECT_EQ(pSquare->m_iRefCount, iSquare);
        o.Ui_SetMaterialRef(qCTResourceRef<qCMaterial>());
        EXPECT_EQ(o.GetEditorMaterial(), nullptr);
        EXPECT_EQ(pBlob->m_iRefCount, iBlob);
        // Leaves something held as the scope ends, so that the last check tests the release by the
        // destructor and not by a setter.
        o.Ui_SetMaterialRef(rrBlob);
    }
    EXPECT_EQ(pBlob->m_iRefCount, iBlob) << "the settings gone, nothing held";
}

namespace
{
// A level of one sector and one mesh kluster whose grounds are flat squares,
// laid out in memory as the loader leaves them (the kluster's active grounds
// highest first, each ground's vertices and faces in one block) and made the
// current level the collision service asks.
class qCZ4ShadowGroundLevel
{
public:
    // One flat, axis-aligned ground: its extent in x and z, its height, and the flag bits the
    // query's masks are held against.
    struct qSSquare
    {
        float m_fX0, m_fX1, m_fZ0, m_fZ1, m_fY;
        uint16_t m_u16Flags;
    };
    explicit qCZ4ShadowGroundLevel(std::vector<qSSquare> const& a_rv)
    {
        for (qSSquare const& r : a_rv)
        {
            m_vpGrounds.push_back(std::make_unique<CGround>());
            CGround& ro = *m_vpGrounds.back();
            // The room for both arrays is taken at once, with the vertices first and the faces
            // starting right after the fourth one. Just m_pVertices points to the start of the
            // block.
            void* const pBlock = std::calloc(1, 4 * sizeof(CVector3) + 2 * sizeof(SCollisionFace));
            ro.m_pVertices = static_cast<CVector3*>(pBlock);
            ro.m_pFaces = reinterpret_cast<SCollisionFace*>(ro.m_pVertices + 4);
            ro.m_pVertices[0] = CVector3(r.m_fX0, r.m_fY, r.m_fZ0);
            ro.m_pVertices[1] = CVector3(r.m_fX0, r.m_fY, r.m_fZ1);
            ro.m_pVertices[2] = CVector3(r.m_fX1, r.m_fY, r.m_fZ1);
            ro.m_pVertices[3] = CVector3(r.m_fX1, r.m_fY, r.m_fZ0);
            // The square is split along the diagonal from corner 0 to corner 2. Both triangles are
            // wound the same way: (v1 - v0) x (v2 - v0) points up in y for each, so the square
            // faces upwards as a whole.
            ro.m_pFaces[0] = SCollisionFace{{0, 1, 2}};
            ro.m_pFaces[1] = SCollisionFace{{0, 2, 3}};
            ro.m_ui16NbVertices = 4;
            ro.m_ui16NbFaces = 2;
            // The box has no height, as its lowest and highest y are the same; the sort below can
            // therefore use either as the ground's height.
            ro.m_oBBox.m_vMin = CVector3(r.m_fX0, r.m_fY, r.m_fZ0);
            ro.m_oBBox.m_vMax = CVector3(r.m_fX1, r.m_fY, r.m_fZ1);
            ro.m_ui16Flags = r.m_u16Flags;
            ro.m_pSector = &m_oSector;
        }
        std::vector<CGround*> vp;
        for (auto const& rp : m_vpGrounds)
            vp.push_back(rp.get());
        // Puts the list into the order the kluster keeps, whatever order the caller gave. The
        // test's heights 0, 2 and 4 become 4, 2, 0, and grounds of equal height stay in the order
        // given.
        std::stable_sort(vp.begin(), vp.end(),
                         [](CGround const* a, CGround const* b) { return a->m_oBBox.m_vMin.y > b->m_oBBox.m_vMin.y; });
        m_oKluster.m_ppActiveGrounds = static_cast<CGround**>(std::calloc(vp.size(), sizeof(CGround*)));
        std::copy(vp.begin(), vp.end(), m_oKluster.m_ppActiveGrounds);
        m_oKluster.m_ui16NbActiveGrounds = static_cast<uint16_t>(vp.size());
        // Reaches well past the squares, which end at 20. A point at x = 30 is therefore inside
        // the sector and the kluster but over no ground.
        float const afBox[6] = {40.0f, 40.0f, 40.0f, -40.0f, -40.0f, -40.0f};   // max corner first
        std::copy(afBox, afBox + 6, m_oKluster.m_oBox);
        std::copy(afBox, afBox + 6, m_oSector.m_afBox);
        m_oSector.m_ui16Number = 0;
        // Added to the flags the sector already has, so that it counts as loaded without losing
        // the others.
        m_oSector.m_ui16Flags = static_cast<uint16_t>(m_oSector.m_ui16Flags | CKSector::eFlagLoaded);
        m_oSector.m_pMeshKlusters = &m_oKluster;
        m_oLevel.m_vpSectors = static_cast<CKSector**>(std::calloc(1, sizeof(CKSector*)));
        m_oLevel.m_vpSectors[0] = &m_oSector;
        m_oLevel.m_ui32NbSectors = 1;
        // Comes last, when the sector, the kluster and the grounds are all linked, so the service
        // never sees a half-built level.
        g_pYellowPages->SetCurrentLevel(&m_oLevel);
    }
    ~qCZ4ShadowGroundLevel()
    {
        // The service is cut off before any part of the level is destroyed. The kluster is a
        // member and goes before the sector does, so the sector's pointer to it is cleared as
        // well.
        g_pYellowPages->SetCurrentLevel(nullptr);
        m_oSector.m_pMeshKlusters = nullptr;
    }
    // The level, the sector and the grounds point at members of this very object; a copy's would
    // still lead into the original.
    qCZ4ShadowGroundLevel(qCZ4ShadowGroundLevel const&) = delete;
    qCZ4ShadowGroundLevel& operator=(qCZ4ShadowGroundLevel const&) = delete;

    CKLevel m_oLevel;
    CKSector m_oSector;
    CKMeshKluster m_oKluster;
    std::vector<std::unique_ptr<CGround>> m_vpGrounds;
};
} // namespace

// Through the collision service over a real ground: the query finds the
// grounds its masks admit, within its two depth tolerances, and the shadow
// lies on the one found with the height factor of the entity above it.
TEST_F(qCZ4ShadowTabletTest, OverRealGroundTheQueryFindsTheGroundItsMasksAndTolerancesAdmit)
{
    // A floor at 0 everywhere; over x < 0 a roof at 2 the exclude mask 8
    // leaves out; over x > 10 a ledge at 4 of another kind (bit 1).
    qCZ4ShadowGroundLevel const oGround({{-20.0f, 20.0f, -20.0f, 20.0f, 0.0f, 0x1},
                                         {-20.0f, 0.0f, -20.0f, 20.0f, 2.0f, 0x9},
                                         {10.0f, 20.0f, -20.0f, 20.0f, 4.0f, 0x3}});
    // The level is already current at this point, so the active shadow has ground to find from its
    // first frame on.
    qCZ4EntityCpntShadowTablet* const p = SpawnTablet(true);
    ASSERT_NE(p, nullptr);
    m_pSettings->m_fOpacityAtHighest = 0.0f;
    m_pSettings->m_fScaleAtHighest = 3.0f;
    m_pSettings->m_cColor = qCColor(0.25f, 0.5f, 0.75f, 0.8f);
    // Also added to the entity's y in most rows, where it cancels out: at 1.5 + c over a shadow at
    // 0 + c the height is 1.5.
    float const c = CGround::c_fProjectionOffset;   // the projection lies this much above the surface
    struct
    {
        char const* m_szWhat;
        // At x = -5 the roof is just 0.5 above the entity and would be within reach, so it is the
        // mask alone that leaves it out. At x = 15 the entity is 1.1 and then 1.3 below the ledge,
        // on either side of the second tolerance of 1.2.
        qCVec3 m_vEntity;
        // In these rows 0 is a ground below the entity, 1 one above it by up to the first
        // tolerance of 0.5, and 2 one above it by more, up to 1.2.
        int m_iState;                   // 4: no ground
        float m_fGroundY, m_fHeight;    // the surface found, the entity's height above the shadow
        // The bounds are the default 0 and 3. A height of 2.7 gives a factor of 0.9, so an opacity
        // of 0.1 and a scale of 0.1 + 3 * 0.9 = 2.8. Negative heights are cut to factor 0.
        float m_fOpacity, m_fScale;
    } const aRows[] = {
        {"1.5 above the floor: a = 0.5", {5.0f, 1.5f + c, 3.0f}, 0, 0.0f, 1.5f, 0.5f, 2.0f},
        {"under the excluded roof: the floor", {-5.0f, 1.5f + c, 3.0f}, 0, 0.0f, 1.5f, 0.5f, 2.0f},
        {"above the highest", {5.0f, 5.0f + c, 3.0f}, 0, 0.0f, 5.0f, 0.0f, 3.0f},
        {"0.4 below the floor: within the first tolerance, below the lowest", {5.0f, -0.4f + c, 3.0f}, 1, 0.0f, -0.4f,
         1.0f, 1.0f},
        {"0.6 below the floor: past the first tolerance", {5.0f, -0.6f + c, 3.0f}, 2, 0.0f, -0.6f, 1.0f, 1.0f},
        {"1.1 under the ledge: within the second tolerance", {15.0f, 2.9f + c, 3.0f}, 2, 4.0f, -1.1f, 1.0f, 1.0f},
        {"1.3 under the ledge: the floor", {15.0f, 2.7f + c, 3.0f}, 0, 0.0f, 2.7f, 0.1f, 2.8f},
        {"1.3 under the floor: none", {5.0f, -1.3f + c, 3.0f}, 4, 0.0f, 0.0f, 0.0f, 0.0f},
        {"off the level: none", {30.0f, 1.0f, 3.0f}, 4, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_szWhat);
        // The same entity is moved from row to row; the frame after it runs the post-update, which
        // asks for the ground at the new position.
        m_pEntity->SetPosition(r.m_vEntity);
        m_oScene.Frame();
        EXPECT_EQ(p->GetGroundState(), r.m_iState);
        // Nothing else is compared here: without a ground the shadow is not placed, so the height
        // and the factors do not belong to this row.
        if (r.m_iState == 4)
        {
            EXPECT_EQ(p->GetShadowPosition(), qCVec3(0.0f, 0.0f, 0.0f));
            EXPECT_FALSE(p->GetNode().IsVisible());
            continue;
        }
        qCVec3 const vShadow = p->GetShadowPosition();
        // x and z are passed through from the entity and so compared exactly; y comes out of the
        // projection and gets a tolerance.
        EXPECT_EQ(vShadow.m_fX, r.m_vEntity.m_fX);
        EXPECT_EQ(vShadow.m_fZ, r.m_vEntity.m_fZ);
        EXPECT_NEAR(vShadow.m_fY, r.m_fGroundY + c, 1e-5f);
        EXPECT_NEAR(p->GetHeight(), r.m_fHeight, 1e-5f);
        EXPECT_NEAR(p->GetOpacityFactor(), r.m_fOpacity, 1e-5f);
        EXPECT_NEAR(p->GetScaleFactor(), r.m_fScale, 1e-5f);
        EXPECT_NEAR(p->GetColorParam()->GetValueColor().m_fA, 0.8f * r.m_fOpacity, 1e-5f);
        EXPECT_TRUE(p->GetNode().IsVisible());
        EXPECT_EQ(p->GetNode().GetTranslation(), vShadow);
    }
    m_pEntity->Despawn(true);
}
