// Light sets (what the lights reaching them add, level by level, and where
// their box is) and the light manager (its five light objects, its frame,
// its file form and the lights it lends).
#include "K/KModules/KGL/Main/CLightManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <set>
#include <vector>

#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/CLightComponent.h"
#include "K/KModules/KGL/SceneGraph/CSGLight.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpWorldMembership.h"

namespace
{
// A set with five components of its own, of the given mode and box.
struct SSetFixture
{
    // The box defaults to a cube from -1 to 1 on each axis. InitializeData has to succeed before
    // any frame is run, because it makes the starting levels and their lists; a failure there is
    // reported as a failure of the test that built the fixture.
    explicit SSetFixture(uint32_t a_u32Mode, CBBox const& a_Box = {{1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f}})
    {
        for (uint32_t i = 0; i < CLightSet::c_u32Components; ++i)
        {
            m_Set.m_apComponents[i] = &m_aComponents[i];
        }
        m_Set.m_ui32Mode = a_u32Mode;
        m_Set.m_oLocalBox = a_Box;
        EXPECT_TRUE(m_Set.InitializeData());
    }
    // Runs one whole frame in the order the set needs. PreUpdate places the world box and empties
    // the lists, AccumulateLight measures each light against that box, and Update turns the lists
    // into component colours and directions. Lights passed here must stay alive until Update
    // returns, since the set keeps only their pointers.
    void Frame(std::vector<CSGLight const*> const& a_Lights)
    {
        m_Set.PreUpdate(nullptr);
        for (CSGLight const* p : a_Lights)
        {
            m_Set.AccumulateLight(p);
        }
        m_Set.Update(nullptr);
    }
    // Declared before the set, so the components are destroyed after it and the set's pointers to
    // them hold for its whole life.
    CLightComponent m_aComponents[CLightSet::c_u32Components];
    CLightSet m_Set;
};

// A light with one to three components of its own, its world box given.
struct SSetLight
{
    // The world box is written straight into the light, so no scene graph update is needed before
    // a set can test against it. All six components get the same colour and direction, while
    // a_u32Components says how many of them the light admits to having; it must not exceed six.
    SSetLight(CBBox const& a_WorldBox, int32_t a_i32Level, CColor a_Color, uint32_t a_u32BoxType = 0,
              uint32_t a_u32Components = 1)
    {
        for (uint32_t i = 0; i < 6; ++i)
        {
            // Without this flag a component still adds its direction and weight, but no colour.
            m_aComponents[i].m_ui32Flags = CLightComponent::c_u32FlagContributes;
            m_aComponents[i].m_Color = a_Color;
            m_aComponents[i].m_vDirection = CVector3(1.0f, 0.0f, 0.0f);
            m_apComponents[i] = &m_aComponents[i];
        }
        m_Light.m_vpComponents = m_apComponents;
        m_Light.m_ui32NbComponents = a_u32Components;
        m_Light.m_eLightBoxType = a_u32BoxType;
        m_Light.m_oWorldBox = a_WorldBox;
        m_Light.m_i32OcclusionLevel = a_i32Level;
    }
    ~SSetLight()
    {
        m_Light.m_vpComponents = nullptr;  // the array is the fixture's
        m_Light.m_ui32NbComponents = 0;
    }
    // A copy would hold pointers into the components of the object it was copied from, so copying
    // is ruled out.
    SSetLight(SSetLight const&) = delete;
    SSetLight& operator=(SSetLight const&) = delete;
    CLightComponent m_aComponents[6];
    CLightComponent* m_apComponents[6];
    CSGLight m_Light;
};

// Contains every finite set box used in these tests, so a light with this box gets a ratio of
// exactly 1.
CBBox const c_SetTestEverywhere{{100.0f, 100.0f, 100.0f}, {-100.0f, -100.0f, -100.0f}};
}  // namespace

TEST(CLightSetTest, WithoutLightsTheComponentsAreBlackFacingUpAndBothLevelsEndAtMinusOne)
{
    kgl::CGraphicWorld w;
    SSetFixture f(CLightSet::eModeFixedBox);
    // Its box spans 9 to 11 on x while the set's ends at 1, so AccumulateLight returns at the
    // overlap test, before any level or highest-level entry is touched.
    SSetLight far({{11.0f, 1.0f, 1.0f}, {9.0f, -1.0f, -1.0f}}, 0, g_opacWhite);
    // The same fixture runs both cases: no light at all, then one light out of reach. Both must
    // give the same result.
    for (auto const& lights : {std::vector<CSGLight const*>{}, std::vector<CSGLight const*>{&far.m_Light}})
    {
        f.Frame(lights);
        for (CLightComponent const& c : f.m_aComponents)
        {
            EXPECT_EQ(c.m_Color, g_opacBlack);
            // Update clears the directions to zero and then replaces a zero-length direction by
            // (0, 1, 0), which is what remains when nothing was added.
            EXPECT_EQ(c.m_vDirection, CVector3(0.0f, 1.0f, 0.0f));
        }
        EXPECT_EQ(f.m_Set.GetLevel(0).m_u32Count, 0u) << "a light whose box misses the set is not listed";
        EXPECT_EQ(f.m_Set.m_ai32HighestLevel[0], -1);
        EXPECT_EQ(f.m_Set.m_ai32HighestLevel[1], -1);
    }
}

TEST(CLightSetTest, ALevelZeroLightOfRatioOneHalfGivesHalfItsAlphaWeightedColour)
{
    kgl::CGraphicWorld w;
    SSetFixture f(CLightSet::eModeFixedBox, {{2.0f, 2.0f, 2.0f}, {0.0f, 0.0f, 0.0f}});
    // Overlaps the set over x in [1, 2]: half of it.
    SSetLight half({{3.0f, 5.0f, 5.0f}, {1.0f, -5.0f, -5.0f}}, 0, CColor{200, 100, 50, 102}, 0, 3);
    // For red, the light adds 200 * 0.4 * 0.5 = 40 with a weight of 0.5. Dividing by the weight
    // gives back 80, and blending that in by the level's ratio of 0.5 gives 40. The direction
    // shrinks to 0.5 on x in the same way, but Update normalises it to length 1.
    f.Frame({&half.m_Light});
    // 102 / 255 = 0.4 of the colour, then half of it.
    // Alpha comes out of the 1 - a and a scalings (127 + 127.5, truncated).
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(f.m_aComponents[i].m_Color, (CColor{40, 20, 10, 254})) << i;
        EXPECT_EQ(f.m_aComponents[i].m_vDirection, CVector3(1.0f, 0.0f, 0.0f));
    }
    // Alpha tells the two cases apart: components 0-2 went through the scaling and end at 254,
    // while component 3 still has the 255 it was blackened with.
    EXPECT_EQ(f.m_aComponents[3].m_Color, g_opacBlack) << "a type-0 light does not feed 3-4";

    // Without bit 4 the colour adds nothing, the direction still does.
    for (CLightComponent& c : half.m_aComponents)
    {
        c.m_ui32Flags = 0;
    }
    // The weight is counted whether or not the flag is set, so the average is a black slot blended
    // in by one half. That is why alpha is again 254 and not 255.
    f.Frame({&half.m_Light});
    EXPECT_EQ(f.m_aComponents[0].m_Color, (CColor{0, 0, 0, 254}));
    EXPECT_EQ(f.m_aComponents[0].m_vDirection, CVector3(1.0f, 0.0f, 0.0f));
}

TEST(CLightSetTest, AHigherLevelCoveringTheWholeSetReplacesTheLowerOnesAndPartlyMixes)
{
    kgl::CGraphicWorld w;
    SSetFixture f(CLightSet::eModeFixedBox, {{2.0f, 2.0f, 2.0f}, {0.0f, 0.0f, 0.0f}});
    SSetLight low(c_SetTestEverywhere, 0, CColor{200, 0, 0, 255});
    SSetLight cover(c_SetTestEverywhere, 1, CColor{0, 0, 200, 255});
    // Level 1 has a ratio of 1, so the recursion stops there: level 0 is never computed and
    // nothing is scaled down, which leaves alpha at 255.
    f.Frame({&low.m_Light, &cover.m_Light});
    EXPECT_EQ(f.m_aComponents[0].m_Color, (CColor{0, 0, 200, 255}));
    // Update puts the highest level back to -1 when it is done, even though a light was listed at
    // level 1.
    EXPECT_EQ(f.m_Set.m_ai32HighestLevel[0], -1);

    // Covering half: half of each.
    SSetLight halfCover({{3.0f, 5.0f, 5.0f}, {1.0f, -5.0f, -5.0f}}, 1, CColor{0, 0, 200, 255});
    // Level 0 runs first and gives (200, 0, 0, 255). Level 1 scales that by 1 - 0.5 to (100, 0, 0,
    // 127), then adds half of (0, 0, 200, 255), which gives 100 in blue and 254 in alpha.
    f.Frame({&low.m_Light, &halfCover.m_Light});
    EXPECT_EQ(f.m_aComponents[0].m_Color, (CColor{100, 0, 100, 254}));
}

TEST(CLightSetTest, TheIntersectionRatioAsATable)
{
    kgl::CGraphicWorld w;
    SSetFixture f(CLightSet::eModeFixedBox, {{2.0f, 2.0f, 2.0f}, {0.0f, 0.0f, 0.0f}});
    // The ratio divides by the volume PreUpdate stores, here 2 * 2 * 2 = 8, and reads the world
    // box PreUpdate places, so it must run before the first call.
    f.m_Set.PreUpdate(nullptr);
    struct SRatioRow
    {
        CBBox m_Box;
        float m_fRatio;
    };
    // Each ratio is the product of the three axis overlaps divided by 8. The second row overlaps
    // by 1 on x and 2 on y and z, so 4 / 8 = 0.5; the third by 1, 2 and 1, so 2 / 8 = 0.25; the
    // last by 1 on each axis, so 1 / 8 = 0.125.
    SRatioRow const rows[] = {
        {c_SetTestEverywhere, 1.0f},                                  // the set inside
        {{{3.0f, 5.0f, 5.0f}, {1.0f, -5.0f, -5.0f}}, 0.5f},           // half on x
        {{{1.0f, 5.0f, 1.0f}, {-1.0f, -5.0f, -1.0f}}, 0.25f},         // half on x and z
        {{{1.5f, 1.5f, 1.5f}, {0.5f, 0.5f, 0.5f}}, 0.125f},           // a box inside the set
    };
    for (SRatioRow const& row : rows)
    {
        EXPECT_FLOAT_EQ(f.m_Set.ComputeIntersectionRatio(row.m_Box), row.m_fRatio);
    }
    // A flat set box not inside the light's: 0, not 0 / 0.
    SSetFixture flat(CLightSet::eModeFixedBox, {{2.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 0.0f}});
    flat.m_Set.PreUpdate(nullptr);
    EXPECT_EQ(flat.m_Set.ComputeIntersectionRatio({{1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f}}), 0.0f);
}

// Boxes of the data that reach infinity overlap by infinity minus infinity:
// the ratio is no number, and such a light lights nothing rather than
// turning the set's colours into undefined bytes.
TEST(CLightSetTest, ALightWhoseRatioIsNoNumberLightsNothing)
{
    kgl::CGraphicWorld w;
    float const fInf = INFINITY;
    SSetFixture f(CLightSet::eModeFixedBox, {{fInf, 1.0f, 1.0f}, {-fInf, -1.0f, -1.0f}});
    // The two boxes do overlap, so the light gets past the overlap test and is stopped only by the
    // check on the ratio. On x the overlap is infinity minus the infinite distance between the two
    // minimums.
    SSetLight endless({{fInf, 1.0f, 1.0f}, {0.0f, -1.0f, -1.0f}}, 0, g_opacWhite, 0, 3);
    // Needed for the direct call below only; Frame runs its own PreUpdate.
    f.m_Set.PreUpdate(nullptr);
    EXPECT_TRUE(std::isnan(f.m_Set.ComputeIntersectionRatio(endless.m_Light.m_oWorldBox)));
    f.Frame({&endless.m_Light});
    for (CLightComponent const& c : f.m_aComponents)
    {
        EXPECT_EQ(c.m_Color, g_opacBlack);
        EXPECT_EQ(c.m_vDirection, CVector3(0.0f, 1.0f, 0.0f));
    }
}

TEST(CLightSetTest, LevelsGrowOnDemandAndBadLevelsOrExtraComponentsAreLeftOut)
{
    kgl::CGraphicWorld w;
    // In this mode the box is not tested and each light gets ratio 1, so the lights below are
    // accepted or refused on their level and type alone.
    SSetFixture f(CLightSet::eModeEverything);
    EXPECT_EQ(f.m_Set.GetLevelCount(), 10u);
    SSetLight deep(c_SetTestEverywhere, 12, CColor{0, 255, 0, 255});
    f.m_Set.PreUpdate(nullptr);
    // Level 12 lies past the ten starting levels, so the array grows to 12 + 1 = 13 entries before
    // the light is stored.
    f.m_Set.AccumulateLight(&deep.m_Light);
    EXPECT_EQ(f.m_Set.GetLevelCount(), 13u);
    // Read before Update, which would set it back to -1.
    EXPECT_EQ(f.m_Set.m_ai32HighestLevel[0], 12);
    f.m_Set.Update(nullptr);
    EXPECT_EQ(f.m_aComponents[0].m_Color, (CColor{0, 255, 0, 255}));
    // The next frame starts with every level empty, deep ones too: an entry
    // kept from the last frame would name a light that may be gone since.
    f.m_Set.PreUpdate(nullptr);
    EXPECT_EQ(f.m_Set.GetLevel(12).m_u32Count, 0u);

    // Eleven lights at one level: the lists grow past ten.
    std::vector<SSetLight*> many;
    for (int i = 0; i < 11; ++i)
    {
        // Allocated one by one because the fixture cannot be copied or moved, and the set needs
        // addresses that stay put while the vector grows.
        many.push_back(new SSetLight(c_SetTestEverywhere, 0, g_opacWhite));
    }
    f.m_Set.PreUpdate(nullptr);
    for (SSetLight* p : many)
    {
        f.m_Set.AccumulateLight(&p->m_Light);
    }
    EXPECT_EQ(f.m_Set.GetLevel(0).m_u32Count, 11u);
    // The set still lists these lights after they are deleted. That holds only because the next
    // call on the set is Frame, whose PreUpdate empties the lists before anything reads them.
    for (SSetLight* p : many)
    {
        delete p;
    }

    // One light for each refusal: a level below zero, a level past the upper limit on levels, and
    // a box type above 1, which would have no highest-level entry.
    SSetLight negative(c_SetTestEverywhere, -1, g_opacWhite);
    SSetLight huge(c_SetTestEverywhere, 0x7FFFFFFF, g_opacWhite);
    SSetLight wrongType(c_SetTestEverywhere, 0, g_opacWhite, 7);
    f.Frame({&negative.m_Light, &huge.m_Light, &wrongType.m_Light});
    // The highest level is still 0 from the eleven lights, which were never followed by an Update.
    // Update therefore walks level 0, finds it empty, and blends with a ratio of 0, which leaves
    // black unchanged.
    EXPECT_EQ(f.m_aComponents[0].m_Color, g_opacBlack);
    EXPECT_EQ(f.m_Set.m_ai32HighestLevel[0], -1);

    // A type-1 light of three components feeds 3 and 4 only; a type-0 light
    // of six feeds 0-2 only.
    SSetLight wide1(c_SetTestEverywhere, 0, CColor{0, 0, 255, 255}, 1, 3);
    f.Frame({&wide1.m_Light});
    EXPECT_EQ(f.m_aComponents[3].m_Color, (CColor{0, 0, 255, 255}));
    EXPECT_EQ(f.m_aComponents[4].m_Color, (CColor{0, 0, 255, 255}));
    EXPECT_EQ(f.m_aComponents[0].m_Color, g_opacBlack);
    SSetLight wide0(c_SetTestEverywhere, 0, CColor{255, 0, 0, 255}, 0, 6);
    f.Frame({&wide0.m_Light});
    EXPECT_EQ(f.m_aComponents[2].m_Color, (CColor{255, 0, 0, 255}));
    // The blue from the frame before is gone because Update blackens all five components before it
    // adds anything.
    EXPECT_EQ(f.m_aComponents[3].m_Color, g_opacBlack);
    EXPECT_EQ(f.m_aComponents[4].m_Color, g_opacBlack);
}

TEST(CLightSetTest, FollowingModesMoveTheBoxWithTheLeafOrTheCamera)
{
    kgl::CGraphicWorld w;
    // Without a camera the camera mode below would fall back to the unmoved local box and the
    // check on it would mean nothing.
    ASSERT_NE(g_spCameraMovable, nullptr);
    SSetFixture f(CLightSet::eModeFollowLeaf, {{3.0f, 3.0f, 3.0f}, {1.0f, 1.0f, 1.0f}});
    CSGLeaf leaf;
    leaf.LocalMatrix().pos = LwV3d{5.0f, 0.0f, 0.0f};
    // The set reads the leaf's world matrix, so the new local position has to be carried over to
    // it first.
    leaf.UpdateSceneGraph(true);
    // The box from 1 to 3 has a half-extent of (3 - 1) * 0.5 = 1, so it becomes -1 to 1. Adding
    // the leaf's position then gives 4 to 6 on x.
    f.m_Set.SetFollowedLeaf(&leaf);
    EXPECT_EQ(f.m_Set.m_oLocalBox.m_vMax, CVector3(1.0f, 1.0f, 1.0f)) << "re-centred, half-extents kept";
    f.m_Set.PreUpdate(nullptr);
    EXPECT_EQ(f.m_Set.m_oWorldBox.m_vMax, CVector3(6.0f, 1.0f, 1.0f));
    EXPECT_EQ(f.m_Set.m_oWorldBox.m_vMin, CVector3(4.0f, -1.0f, -1.0f));
    EXPECT_EQ(f.m_Set.m_fWorldBoxVolume, 8.0f);

    // The followed leaf stays set but no longer matters, since the mode picks which position is
    // used.
    f.m_Set.m_ui32Mode = CLightSet::eModeFollowCamera;
    // For the camera it is the local matrix that is read, so no scene graph update is needed here.
    g_spCameraMovable->LocalMatrix().pos = LwV3d{0.0f, 0.0f, -7.0f};
    f.m_Set.PreUpdate(nullptr);
    EXPECT_EQ(f.m_Set.m_oWorldBox.m_vMax, CVector3(1.0f, 1.0f, -6.0f));

    f.m_Set.m_ui32Mode = CLightSet::eModeFixedBox;
    f.m_Set.PreUpdate(nullptr);
    // The fixed box is the local one as it now stands: re-centred by SetFollowedLeaf, not the 1 to
    // 3 the fixture was given.
    EXPECT_EQ(f.m_Set.m_oWorldBox.m_vMax, CVector3(1.0f, 1.0f, 1.0f));
}

// A record as the data holds it, each field a different value: mode, the
// box's max corner then its min corner, the leaf, five components (raw null
// references without a loading manager).
TEST(CLightSetTest, AHandWrittenRecordReadsFieldByField)
{
    std::vector<unsigned char> bytes = {3, 0, 0, 0};
    for (float f : {1.0f, 2.0f, 3.0f, -4.0f, -5.0f, -6.0f})
    {
        unsigned char aFloat[4];
        std::memcpy(aFloat, &f, 4);
        bytes.insert(bytes.end(), aFloat, aFloat + 4);
    }
    // Eight zero bytes for the leaf and five times eight for the components.
    bytes.resize(bytes.size() + 8 + 40, 0);
    // A marker after the record. Reading it back at the end shows that Load took exactly 4 + 24 +
    // 8 + 40 = 76 bytes, no more and no fewer.
    bytes.push_back(0xAB);
    CKTestMemFile file(bytes);
    CLightSet set;
    // Any type other than eSerializationLevel reads the fields but skips InitializeData, so the
    // set has no levels yet.
    ASSERT_EQ(set.Load(&file, eSerializationLevelTexts), 1);
    EXPECT_EQ(set.m_ui32Mode, 3u);
    EXPECT_EQ(set.m_oLocalBox.m_vMax, CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(set.m_oLocalBox.m_vMin, CVector3(-4.0f, -5.0f, -6.0f));
    EXPECT_EQ(set.m_pFollowedLeaf, nullptr);
    EXPECT_EQ(set.GetLevelCount(), 0u) << "only level data starts the levels";
    unsigned char ucNext = 0;
    EXPECT_EQ(file.Read(&ucNext, 1), 1u);
    EXPECT_EQ(ucNext, 0xAB);
}

TEST(CLightSetTest, ItsRecordRoundTripsAndLevelLoadingBlackensTheComponents)
{
    kgl::CGraphicWorld w;
    SSetFixture f(CLightSet::eModeFollowLeaf, {{3.0f, 3.0f, 3.0f}, {1.0f, 1.0f, 1.0f}});
    CSGLeaf leaf;
    // Assigned directly, because SetFollowedLeaf would also re-centre the box.
    f.m_Set.m_pFollowedLeaf = &leaf;
    CKTestMemFile saved;
    ASSERT_EQ(f.m_Set.Save(&saved, eSerializationLevel), 1);
    ASSERT_EQ(saved.m_Bytes.size(), 4u + 24u + 8u + 40u);
    // Turned white after saving, so that black components further down can only come from the
    // load.
    for (CLightComponent& c : f.m_aComponents)
    {
        c.m_Color = g_opacWhite;
    }
    CKTestMemFile file(saved.m_Bytes);
    CLightSet loaded;
    // The references resolve to the same objects that were saved, so loading this second set
    // blackens the fixture's own components.
    ASSERT_EQ(loaded.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(loaded.m_ui32Mode, 2u);
    EXPECT_EQ(loaded.m_pFollowedLeaf, &leaf);
    EXPECT_EQ(loaded.m_apComponents[4], &f.m_aComponents[4]);
    EXPECT_EQ(loaded.GetLevelCount(), 10u);
    EXPECT_EQ(f.m_aComponents[2].m_Color, g_opacBlack);
    // Loading leaves the direction at zero; the (0, 1, 0) default appears only once Update has
    // run.
    EXPECT_EQ(f.m_aComponents[2].m_vDirection, CVector3(0.0f, 0.0f, 0.0f));
    CKTestMemFile again;
    ASSERT_EQ(loaded.Save(&again, eSerializationLevel), 1);
    EXPECT_EQ(again.m_Bytes, saved.m_Bytes);

    // One byte short, so the record breaks off inside the last component reference and the load
    // must fail.
    CKTestMemFile cut(std::vector<unsigned char>(saved.m_Bytes.begin(), saved.m_Bytes.end() - 1));
    CLightSet failed;
    EXPECT_EQ(failed.Load(&cut, eSerializationLevel), 0);
}

TEST(CLightManagerTest, ItsLightsStartBlackAndEachFrameAppliesNoSet)
{
    kgl::CGraphicWorld w;
    ASSERT_NE(w.m_pRenderer, nullptr);
    CLightManager* pManager = w.m_pRenderer->m_pLightManager;
    ASSERT_NE(pManager, nullptr);
    EXPECT_EQ(g_pLightManager, pManager);
    LpWorld* pWorld = w.m_pRenderer->m_pWorld;
    ASSERT_NE(pManager->GetAmbientLight(), nullptr);
    // The ambient light reports type 2 and the four directional lights type 1.
    EXPECT_EQ(LpLightGetType(pManager->GetAmbientLight()), 2);
    EXPECT_EQ(LpLightGetWorld(pManager->GetAmbientLight()), pWorld);
    EXPECT_EQ(LpLightGetFlags(pManager->GetAmbientLight()), 1);
    LwRGBAReal const* pAmbient = LpLightGetColor(pManager->GetAmbientLight());
    EXPECT_EQ(pAmbient->red + pAmbient->green + pAmbient->blue, 0.0f);
    EXPECT_EQ(pAmbient->alpha, 1.0f);
    // Collected so that the set below can show the frames are distinct. With a shared frame,
    // turning one light would turn the others too.
    std::vector<LwFrame*> frames;
    for (unsigned i = 0; i < 4; ++i)
    {
        LpLight* pLight = pManager->GetDirectionalLight(i);
        ASSERT_NE(pLight, nullptr);
        EXPECT_EQ(LpLightGetType(pLight), 1);
        EXPECT_EQ(LpLightGetWorld(pLight), pWorld);
        ASSERT_NE(LpLightGetFrame(pLight), nullptr);
        frames.push_back(LpLightGetFrame(pLight));
    }
    EXPECT_EQ(std::set<LwFrame*>(frames.begin(), frames.end()).size(), 4u) << "a frame each";

    void *pLights = nullptr, *pAux = nullptr;
    pManager->GetPersistentLights(&pLights, &pAux);
    EXPECT_EQ(pLights, pManager->GetAmbientLight());
    // The second pointer leads to the array of directional lights, so index 3 is the last of the
    // four.
    EXPECT_EQ(static_cast<LpLight**>(pAux)[3], pManager->GetDirectionalLight(3));

    // A set with components 1 and 3 lit: their lights join the world, facing
    // the components' directions.
    SSetFixture f(CLightSet::eModeEverything);
    for (CLightComponent& c : f.m_aComponents)
    {
        c.m_Color = g_opacBlack;
    }
    // Component 0 drives the ambient light: green 102 / 255 = 0.4.
    f.m_aComponents[0].m_Color = CColor{51, 102, 0, 255};
    f.m_aComponents[1].m_Color = CColor{255, 0, 0, 255};
    f.m_aComponents[1].m_vDirection = CVector3(0.0f, 0.0f, 1.0f);
    f.m_aComponents[3].m_Color = CColor{0, 255, 0, 255};
    f.m_aComponents[3].m_vDirection = CVector3(1.0f, 0.0f, 0.0f);
    pManager->PreUpdate(nullptr);
    for (unsigned i = 0; i < 4; ++i)
    {
        EXPECT_EQ(LpLightGetWorld(pManager->GetDirectionalLight(i)), nullptr) << i;
    }
    pManager->ApplyLightSet(&f.m_Set);
    EXPECT_EQ(pManager->GetAppliedLightSet(), &f.m_Set);
    EXPECT_FLOAT_EQ(LpLightGetColor(pManager->GetAmbientLight())->green, 0.4f);
    // Directional light i takes component i + 1, so lit components 1 and 3 bring in lights 0 and
    // 2, while black components 2 and 4 leave lights 1 and 3 out.
    std::vector<bool> const inWorld = {true, false, true, false};
    for (unsigned i = 0; i < 4; ++i)
    {
        EXPECT_EQ(LpLightGetWorld(pManager->GetDirectionalLight(i)) != nullptr, inWorld[i]) << i;
    }
    LwFrame* pFrame0 = LpLightGetFrame(pManager->GetDirectionalLight(0));
    // The direction ends up in the at axis of the light's frame.
    EXPECT_FLOAT_EQ(pFrame0->localMatrix.at.z, 1.0f);
    EXPECT_FLOAT_EQ(LpLightGetFrame(pManager->GetDirectionalLight(2))->localMatrix.at.x, 1.0f);

    // The next frame applies none again: black, facing (0, 1, 0), out of the world.
    pManager->PreUpdate(nullptr);
    EXPECT_EQ(pManager->GetAppliedLightSet(), nullptr);
    for (unsigned i = 0; i < 4; ++i)
    {
        LpLight* pLight = pManager->GetDirectionalLight(i);
        EXPECT_EQ(LpLightGetWorld(pLight), nullptr) << i;
        EXPECT_EQ(LpLightGetColor(pLight)->red, 0.0f);
        EXPECT_FLOAT_EQ(LpLightGetFrame(pLight)->localMatrix.at.y, 1.0f);
    }
    EXPECT_EQ(LpLightGetColor(pManager->GetAmbientLight())->green, 0.0f);
}

TEST(CLightManagerTest, ItLoadsItsSetsKeepsThemForNZeroAndDrivesThemEachFrame)
{
    kgl::CGraphicWorld w;
    SSetFixture a(CLightSet::eModeEverything), b(CLightSet::eModeEverything);
    // Builds a manager record by hand. The sets are written as their own addresses, which is the
    // form a reference takes when no loading manager translates it.
    auto Record = [](std::vector<CLightSet*> const& a_Sets) {
        CKTestMemFile out;
        uint64_t const u64Null = 0;
        uint32_t const u32Flags = 0, u32Count = uint32_t(a_Sets.size());
        out.Write(&u64Null, 8);  // priority parent
        out.Write(&u64Null, 8);  // light set
        out.Write(&u32Flags, 4);
        out.Write(&u32Count, 4);
        for (CLightSet* p : a_Sets)
        {
            out.Write(&p, 8);
        }
        return out.m_Bytes;
    };
    // From here on the global names this manager instead of the one belonging to the world's
    // renderer.
    CLightManager manager;
    EXPECT_EQ(g_pLightManager, &manager);
    CKTestMemFile two(Record({&a.m_Set, &b.m_Set}));
    ASSERT_EQ(manager.Load(&two, eSerializationLevel), 1);
    ASSERT_EQ(manager.GetLightSetCount(), 2u);
    EXPECT_EQ(manager.m_u32LightSetsCapacity, 2u);
    EXPECT_EQ(manager.GetLightSet(1), &b.m_Set);
    CKTestMemFile none(Record({}));
    ASSERT_EQ(manager.Load(&none, eSerializationLevel), 1);
    EXPECT_EQ(manager.GetLightSetCount(), 2u) << "N = 0 keeps the array";
    std::vector<unsigned char> cutBytes = Record({&a.m_Set});
    // Cuts into the only set reference, so the count reads as 1 but the array behind it is
    // incomplete.
    cutBytes.pop_back();
    CKTestMemFile cut(cutBytes);
    EXPECT_EQ(manager.Load(&cut, eSerializationLevel), 0);
    EXPECT_EQ(manager.GetLightSet(1), &b.m_Set) << "a failed load keeps the sets";

    // A light feeding b only: b's components take it after the frame.
    SSetLight light(c_SetTestEverywhere, 0, CColor{0, 0, 255, 255});
    // A light names the sets it feeds, and the manager passes it on to those alone. Set a is
    // updated in the same frame but gets nothing.
    light.m_Light.m_apLightSets[0] = &b.m_Set;
    // The manager keeps the same order as a single set: PreUpdate, then the lights, then the
    // update.
    manager.PreUpdate(nullptr);
    manager.AccumulateLight(&light.m_Light);
    manager.UpdateAndExtract(nullptr, nullptr);
    EXPECT_EQ(a.m_aComponents[0].m_Color, g_opacBlack);
    EXPECT_EQ(b.m_aComponents[0].m_Color, (CColor{0, 0, 255, 255}));

    // CanBeUpdated follows the renderer's bit 1.
    ASSERT_NE(w.m_pRenderer, nullptr);
    w.m_pRenderer->m_ui32Flags = CRenderer::eFlag3DSuspended;
    EXPECT_FALSE(manager.CanBeUpdated());
    w.m_pRenderer->m_ui32Flags = 0;
    EXPECT_TRUE(manager.CanBeUpdated());
}

TEST(CLightManagerTest, GLightManagerIsTheManagerFromConstructionToDestruction)
{
    kgl::CGraphicWorld w;
    ASSERT_EQ(g_pLightManager, w.m_pRenderer->m_pLightManager);
    {
        CLightManager first;
        EXPECT_EQ(g_pLightManager, &first);
        first.InitializeManager();
        first.InitializeManager();  // once only: the lent lights stay
        // Releases the lights and clears the pointers, so that InitializeManager can make new ones
        // afterwards.
        first.DestroyManager();
        EXPECT_EQ(first.GetAmbientLight(), nullptr);
        first.InitializeManager();  // the destructor lets these go
    }
    // Destruction clears the global; it does not go back to the renderer's manager, which still
    // exists.
    EXPECT_EQ(g_pLightManager, nullptr);
    {
        // Never initialised, so this also runs the destructor on a manager that has made no
        // lights.
        CLightManager second;
        EXPECT_EQ(g_pLightManager, &second);
    }
    EXPECT_EQ(g_pLightManager, nullptr);
}
