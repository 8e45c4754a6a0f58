/*
 * Exercises player teams from creation to teardown: level of detail, regrouping for render,
 * per-player material overrides, shadow clipping and pipe switching. In the grouping tests a
 * dictionary supplies elements, players refer to them by slot, activity changes drop the valid
 * flags, and an unlock rebuilds the render groups the test then inspects. Materials keep entries
 * for each team, which the team's destruction must take out again. The live team count, the pipe
 * definition table and the last pipe definition used are global state, so the tests put back what
 * they change. A team is destroyed before its dictionary, because its teardown still lowers the
 * elements' user counts.
 */
#include "SceneLib/plugin/team/LpTeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "SceneLib/plugin/matfx/LpMatFXTestHost.h"
#include "SceneLib/plugin/team/LpTestTeam.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/pipe/p2/LxPipeline.h"

namespace {

using Bytes = std::vector<LwUInt8>;

// gtest builds a new fixture for each test, so each one gets its own engine. The engine goes after
// the test body ends, and whatever a body creates must be destroyed before that.
struct LpTeamTest : ::testing::Test {
    LpMatFXTestEngine engine;
    // A fatal failure in SetUp makes gtest skip the test body, so no test touches an engine that
    // failed to start.
    void SetUp() override { ASSERT_TRUE(engine.m_bReady); }
};

// The skeleton frame (the clump frame's child) of a new skeleton tree.
LwFrame *SkeletonFrame() { return LpTestTeamSkeletonTree()->firstChild; }

TEST_F(LpTeamTest, CreateFillsEverySlotWithMinusOne) {
    LpTeam *pTeam = LpTeamCreate(3, 2);
    ASSERT_NE(pTeam, nullptr);
    // The low eight lock bits start set, which is why a new team can be filled and unlocked
    // without a lock call first.
    EXPECT_EQ(pTeam->lockFlags & 0xFF, 0xFF);
    EXPECT_EQ(LpTeamGetNumberOfPlayers(pTeam), 3u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pTeam->players) % 16, 0u);
    for (LwUInt32 p = 0; p < 3; ++p) {
        for (LwUInt32 s = 0; s < 2; ++s) {
            EXPECT_EQ(LpTeamPlayerGetElement(LpTeamGetPlayer(pTeam, p), s), -1);
        }
        EXPECT_EQ(LpTeamGetPlayer(pTeam, p)->team, pTeam);
    }
    // Valid players are 0 to 2, so 3 is the first index past the end and gives null.
    EXPECT_EQ(LpTeamGetPlayer(pTeam, 3), nullptr);
    // A slot beyond the team's two reads as -1, the same value as an empty slot, so a caller
    // cannot tell the two apart.
    EXPECT_EQ(LpTeamPlayerGetElement(LpTeamGetPlayer(pTeam, 0), 2), -1);
    EXPECT_EQ(LpTeamPlayerSetElement(LpTeamGetPlayer(pTeam, 0), 0, 0), nullptr);  // no dictionary
    // The count covers all live teams, so this also relies on earlier tests having destroyed
    // theirs.
    EXPECT_EQ(_lpTeamGetNumberOfTeams(), 1u);
    LpTeamDestroy(pTeam);
    EXPECT_EQ(_lpTeamGetNumberOfTeams(), 0u);
}

// The expected levels equal depth times lodScale, cut to an integer and held to 0 to 4.
TEST_F(LpTeamTest, LevelOfDetailSplitsTheFarRangeIntoFiveBands) {
    LpTeam *pTeam = LpTeamCreate(1, 1);
    LwCamera *pCamera = LwCameraCreate();
    LwFrame *pCameraFrame = LwFrameCreate();
    LwCameraSetFrame(pCamera, pCameraFrame);
    LpTeamSetLODCamera(pTeam, pCamera);
    LpTeamPlayer *pPlayer = LpTeamGetPlayer(pTeam, 0);
    EXPECT_EQ(_lpTeamPlayerLODDefaultSelectLODCallBack(pTeam, 0, nullptr), 0);  // no frame yet
    LwFrame *pFrame = LwFrameCreate();
    LpTeamPlayerSetHierarchyFrame(pPlayer, pFrame);
    LpTeamSetLODFarRange(pTeam, 50.0f);
    // Five bands over a range of 50 give 5 / 50 = 0.1, so each band is 10 units deep.
    EXPECT_EQ(pTeam->lodScale, 0.1f);
    struct Case {
        float depth;
        LwInt32 level;
    };
    // The cases sit on the band edges: 9.99 is still level 0 and 10.0 is level 1, while 25.0 gives
    // 2.5 and so 2. Depth 400 is held at the last level and -5 at the first.
    const Case aCases[] = {{0.0f, 0}, {5.0f, 0}, {9.99f, 0}, {10.0f, 1}, {25.0f, 2}, {39.9f, 3}, {40.0f, 4},
                           {400.0f, 4}, {-5.0f, 0}};
    for (const Case &c : aCases) {
        // The offsets in x and y show that depth along the view is measured, not distance. At
        // depth 9.99 the distance would be about 10.24, which would give level 1 instead of 0.
        const LwV3d at = {1.0f, 2.0f, c.depth};
        // Replacing the translation keeps the depths of successive cases from adding up.
        LwFrameTranslate(pFrame, &at, lwCOMBINEREPLACE);
        EXPECT_EQ(_lpTeamPlayerLODDefaultSelectLODCallBack(pTeam, 0, nullptr), c.level) << c.depth;
    }
    // Render with flag 1 stores it for active players that ask for it.
    LpTeamPlayerSetSyncLODPerFrame(pPlayer, 1);
    pPlayer->flags |= lpTEAMPLAYERACTIVE;
    LpTeamRender(pTeam, 1);
    // The last case left the frame at depth -5, hence level 0.
    EXPECT_EQ(LpTeamPlayerGetCurrentLOD(pPlayer), 0);
    // A far range of 0 or a non-finite depth must not reach an int conversion.
    const LwV3d far = {0.0f, 0.0f, 20.0f};
    LwFrameTranslate(pFrame, &far, lwCOMBINEREPLACE);
    LpTeamSetLODFarRange(pTeam, 0.0f);
    // With no range left, a depth of 20 lies past the last band and gets the coarsest level.
    EXPECT_EQ(_lpTeamPlayerLODDefaultSelectLODCallBack(pTeam, 0, nullptr), 4);
    const LwV3d nan = {0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()};
    LwFrameTranslate(pFrame, &nan, lwCOMBINEREPLACE);
    // A depth that is not a number falls to level 0, even though the far range is still 0.
    EXPECT_EQ(_lpTeamPlayerLODDefaultSelectLODCallBack(pTeam, 0, nullptr), 0);
    // The team frees the player's frame along with itself, so only the camera and the camera's
    // frame are left to destroy here.
    LpTeamDestroy(pTeam);
    LwCameraSetFrame(pCamera, nullptr);
    LwCameraDestroy(pCamera);
    LwFrameDestroy(pCameraFrame);
}

// Follows the valid flags through a full cycle: the first unlock sets them, an activity change
// clears them for the element types the player holds, and an unlock after lock 2 rebuilds the
// groups.
TEST_F(LpTeamTest, ActivityInvalidatesByElementTypeAndUnlockRebuilds) {
    LpTeamDictionary *pDict = LpTestTeamDictionary();
    LpTeam *pTeam = LpTeamCreate(2, 2);
    ASSERT_EQ(LpTeamSetDictionary(pTeam, pDict), pTeam);
    for (LwUInt32 p = 0; p < 2; ++p) {
        LpTeamPlayer *pPlayer = LpTeamGetPlayer(pTeam, p);
        // Each player needs a skeleton of its own, since the team destroys the frames of its
        // players one by one.
        LpTeamPlayerSetHierarchyFrame(pPlayer, SkeletonFrame());
        ASSERT_NE(LpTeamPlayerSetElement(pPlayer, 0, 0), nullptr);
        ASSERT_NE(LpTeamPlayerSetElement(pPlayer, 1, 1), nullptr);
        // The field is a bit mask of the types found in the player's slots, and it decides which
        // valid flags an activity change clears.
        EXPECT_EQ(pPlayer->elementTypes, lpTEAMELEMENTSTATIC | lpTEAMELEMENTSKINNED);
    }
    EXPECT_EQ(LpTeamPlayerSetElement(LpTeamGetPlayer(pTeam, 0), 0, 3), nullptr);   // beyond the dictionary
    EXPECT_EQ(LpTeamPlayerSetElement(LpTeamGetPlayer(pTeam, 0), 2, 0), nullptr);   // beyond the slots
    // Both players hold element 0 in slot 0. The count is still 2 after the two refused calls, so
    // a refused set does not release the element already in the slot.
    EXPECT_EQ(pDict->elements[0].userCount, 2);
    EXPECT_EQ(LpTeamUnlock(pTeam), pTeam);  // a new team is locked with every flag
    ASSERT_TRUE(pTeam->staticValid && pTeam->skinnedValid && pTeam->thirdValid);
    ASSERT_EQ(pTeam->optimized, 1);

    LpTeamPlayer *p0 = LpTeamGetPlayer(pTeam, 0), *p1 = LpTeamGetPlayer(pTeam, 1);
    ASSERT_EQ(LpTeamPlayerSetActivity(p0, 1), p0);
    // Player 0 holds a static and a skinned element, so both kinds of group go stale, and the
    // optimized mark goes with them.
    EXPECT_EQ(pTeam->staticValid, 0);
    EXPECT_EQ(pTeam->skinnedValid, 0);
    EXPECT_EQ(pTeam->optimized, 0);
    EXPECT_EQ(LpTeamPlayerSetActivity(p0, 1), nullptr);  // no change
    EXPECT_EQ(LpTeamPlayerSetActivity(p0, 2), nullptr);
    LpTeamPlayerSetActivity(p1, 1);

    // Lock 1 alone rebuilds nothing.
    LpTeamLock(pTeam, 1);
    // Null here means that the unlock rebuilt nothing. The lock flags are cleared all the same, so
    // the next lock starts from zero.
    EXPECT_EQ(LpTeamUnlock(pTeam), nullptr);
    EXPECT_EQ(pTeam->staticValid, 0);
    EXPECT_EQ(pTeam->lockFlags, 0);
    LpTeamLock(pTeam, 2);
    EXPECT_EQ(LpTeamUnlock(pTeam), pTeam);
    ASSERT_EQ(pTeam->staticGroupCount, 1u);
    const TeamRenderGroup &group = pTeam->staticGroups[0];
    EXPECT_EQ(group.capacity, 2u);
    EXPECT_EQ(group.count, 2u);
    EXPECT_EQ(group.element, &pDict->elements[0]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(group.items) % 16, 0u);
    for (LwUInt32 i = 0; i < 2; ++i) {
        LpTeamPlayer *pPlayer = group.items[i].player;
        LpHAnimHierarchy *pHierarchy = LpHAnimFrameGetHierarchy(pPlayer->hierarchyFrame);
        // A static element is drawn with the matrix of its bone. The bone ID 20 is turned into an
        // index into the player's own hierarchy, and the item keeps the address of that matrix, so
        // later animation shows without a rebuild.
        EXPECT_EQ(group.items[i].matrix, &LpHAnimHierarchyGetMatrixArray(pHierarchy)[LpHAnimIDGetIndex(pHierarchy, 20)]);
    }
    // Both players must appear once; their order is left to the next test.
    EXPECT_NE(group.items[0].player, group.items[1].player);
    ASSERT_EQ(pTeam->skinnedGroupCount, 1u);
    const TeamRenderGroup &skinned = pTeam->skinnedGroups[0];
    EXPECT_EQ(skinned.count, 2u);
    for (LwUInt32 i = 0; i < 2; ++i) {
        EXPECT_NE(skinned.items[i].matrix, nullptr);
        // A skinned item points at the player's matrix cache instead of at a single bone matrix.
        EXPECT_EQ(skinned.items[i].matrix, skinned.items[i].player->matrixCache.matrices);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(skinned.items[i].matrix) % 16, 0u);
    }
    EXPECT_EQ(pTeam->optimized, 1);

    // Deactivating one player leaves groups of one.
    LpTeamLock(pTeam, 2);
    LpTeamPlayerSetActivity(p0, 0);
    LpTeamUnlock(pTeam);
    EXPECT_EQ(pTeam->staticGroups[0].count, 1u);
    // The player that stays active moves up to item 0, so the items have no gaps.
    EXPECT_EQ(pTeam->staticGroups[0].items[0].player, p1);
    LpTeamDestroy(pTeam);
    // Destroying the team gives back the use that each slot had counted.
    EXPECT_EQ(pDict->elements[0].userCount, 0);
    LpTeamDictionaryDestroy(pDict);
}

// Groups are filled the same for small dictionaries and for large ones (more
// elements than the fill keeps cursors for): in player order, one item per
// slot holding an element of the group's type, skinned elements apart.
TEST_F(LpTeamTest, LargeAndSmallDictionariesFillTheSameGroups) {
    for (LwUInt32 uElements : {3u, 70u}) {
        SCOPED_TRACE(uElements);
        LpTeamDictionary *pDict = LpTeamDictionaryCreate(uElements);
        LpAtomic *pBone = LpTestTeamAtomic(20), *pSkin = LpTestTeamAtomic();
        const LwUInt32 uLast = uElements - 1;
        LpTeamDictionarySetElement(pDict, pBone, lpTEAMELEMENTSTATIC, 0);
        // The same atomic fills the first and the last element. They still form two groups,
        // because groups go by element and not by atomic.
        LpTeamDictionarySetElement(pDict, pBone, lpTEAMELEMENTSTATIC, uLast);
        LpTeamDictionarySetElement(pDict, pSkin, lpTEAMELEMENTSKINNED, 1);
        // The test gives up its own hold at once, and the elements stay usable until the
        // dictionary is destroyed.
        LpTestTeamAtomicDestroy(pBone);
        LpTestTeamAtomicDestroy(pSkin);
        LpTeam *pTeam = LpTeamCreate(3, 3);
        ASSERT_EQ(LpTeamSetDictionary(pTeam, pDict), pTeam);
        // Rows are players and columns are slots. Player 0 has the last element before element 0,
        // yet group 0 must be element 0, so groups follow dictionary order and not slot order.
        // Player 1 holds both static elements but is inactive and must add nothing.
        const LwInt32 aiSlots[3][3] = {{LwInt32(uLast), 0, 1}, {0, -1, LwInt32(uLast)}, {LwInt32(uLast), 1, 0}};
        for (LwUInt32 p = 0; p < 3; ++p) {
            LpTeamPlayer *pPlayer = LpTeamGetPlayer(pTeam, p);
            LpTeamPlayerSetHierarchyFrame(pPlayer, SkeletonFrame());
            for (LwUInt32 s = 0; s < 3; ++s) {
                LpTeamPlayerSetElement(pPlayer, s, aiSlots[p][s]);
            }
            LpTeamPlayerSetActivity(pPlayer, p != 1);  // player 1 stays off
        }
        // No lock call is needed, because a new team is still locked from its creation.
        LpTeamUnlock(pTeam);
        // With 70 elements only 0, 1 and 69 are set, and the unset ones make no group.
        ASSERT_EQ(pTeam->staticGroupCount, 2u);
        LpTeamPlayer *p0 = LpTeamGetPlayer(pTeam, 0), *p2 = LpTeamGetPlayer(pTeam, 2);
        for (LwUInt32 g = 0; g < 2; ++g) {
            const TeamRenderGroup &group = pTeam->staticGroups[g];
            EXPECT_EQ(group.element, &pDict->elements[g == 0 ? 0 : uLast]);
            ASSERT_EQ(group.count, 2u);
            // Capacity counts active holders only: three players hold the element, but player 1 is
            // off, which leaves 2.
            EXPECT_EQ(group.capacity, 2u);
            EXPECT_EQ(group.items[0].player, p0);
            EXPECT_EQ(group.items[1].player, p2);
            LpHAnimHierarchy *pHierarchy = LpHAnimFrameGetHierarchy(p2->hierarchyFrame);
            EXPECT_EQ(group.items[1].matrix,
                      &LpHAnimHierarchyGetMatrixArray(pHierarchy)[LpHAnimIDGetIndex(pHierarchy, 20)]);
        }
        ASSERT_EQ(pTeam->skinnedGroupCount, 1u);
        EXPECT_EQ(pTeam->skinnedGroups[0].count, 2u);
        EXPECT_EQ(pTeam->skinnedGroups[0].items[1].matrix, p2->matrixCache.matrices);
        LpTeamDestroy(pTeam);
        LpTeamDictionaryDestroy(pDict);
    }
}

TEST_F(LpTeamTest, BoneMissingFromTheHierarchyUsesTheFrameMatrix) {
    LpTeamDictionary *pDict = LpTeamDictionaryCreate(1);
    // The skeleton has no bone with ID 99, so the lookup by ID fails for this atomic.
    LpAtomic *pAtomic = LpTestTeamAtomic(99);
    LpTeamDictionarySetElement(pDict, pAtomic, lpTEAMELEMENTSTATIC, 0);
    LpTestTeamAtomicDestroy(pAtomic);
    LpTeam *pTeam = LpTeamCreate(1, 1);
    LpTeamSetDictionary(pTeam, pDict);
    LpTeamPlayer *pPlayer = LpTeamGetPlayer(pTeam, 0);
    LpTeamPlayerSetHierarchyFrame(pPlayer, SkeletonFrame());
    LpTeamPlayerSetElement(pPlayer, 0, 0);
    LpTeamPlayerSetActivity(pPlayer, 1);
    LpTeamLock(pTeam, 2);
    LpTeamUnlock(pTeam);
    ASSERT_EQ(pTeam->staticGroupCount, 1u);
    // The fallback is the world matrix of the player's hierarchy frame, so the item never carries
    // a null matrix.
    EXPECT_EQ(pTeam->staticGroups[0].items[0].matrix, LwFrameGetLTM(pPlayer->hierarchyFrame));
    LpTeamDestroy(pTeam);
    LpTeamDictionaryDestroy(pDict);
}

// Each player starts in a different state, and one render call must bring flags and clip into line
// for all three, the inactive one included.
TEST_F(LpTeamTest, RenderSetsTheRenderFlagAndClip) {
    LpTeam *pTeam = LpTeamCreate(3, 1);
    LpTeamShadows shadows = {};
    LpTeamSetShadows(pTeam, &shadows);
    LpTeamGetPlayer(pTeam, 0)->flags = lpTEAMPLAYERACTIVE;
    LpTeamGetPlayer(pTeam, 1)->flags = lpTEAMPLAYERACTIVE | lpTEAMPLAYERCLIP;
    // Player 2 starts with a stale rendered flag and a stale clip value, so the checks below prove
    // that rendering resets them for an inactive player.
    LpTeamGetPlayer(pTeam, 2)->flags = lpTEAMPLAYERRENDERED;
    LpTeamGetPlayer(pTeam, 2)->clip = 1;
    // The value 14 is 8 + 4 + 2, so flag 1, the one that stores the level of detail, stays off.
    EXPECT_EQ(LpTeamRender(pTeam, 14), pTeam);
    EXPECT_EQ(LpTeamGetPlayer(pTeam, 0)->flags & lpTEAMPLAYERRENDERED, lpTEAMPLAYERRENDERED);
    EXPECT_EQ(LpTeamGetPlayer(pTeam, 0)->clip, 1);
    // The clip flag adds bit 2 to the 1 that an active player gets, which makes 3.
    EXPECT_EQ(LpTeamGetPlayer(pTeam, 1)->clip, 3);
    EXPECT_EQ(LpTeamGetPlayer(pTeam, 2)->flags & lpTEAMPLAYERRENDERED, 0);
    EXPECT_EQ(LpTeamGetPlayer(pTeam, 2)->clip, 0);
    // The team hands out the address and makes no copy, so the struct must live as long as players
    // may use it.
    EXPECT_EQ(LpTeamGetPlayer(pTeam, 2)->shadows, &shadows);
    LpTeamDestroy(pTeam);
}

TEST_F(LpTeamTest, DestroyingATeamFreesItsFramesButNotTheDictionary) {
    LpTeamDictionary *pDict = LpTestTeamDictionary();
    LpTeam *pTeam = LpTeamCreate(2, 1);
    LpTeamSetDictionary(pTeam, pDict);
    LpTeamPlayerSetHierarchyFrame(LpTeamGetPlayer(pTeam, 0), SkeletonFrame());
    // A frame without hierarchy takes its whole subtree, grandchildren too.
    LwFrame *pPlain = LwFrameCreate(), *pChild = LwFrameCreate(), *pGrandChild = LwFrameCreate();
    LwFrameAddChild(pPlain, pChild);
    LwFrameAddChild(pChild, pGrandChild);
    LpTeamPlayerSetHierarchyFrame(LpTeamGetPlayer(pTeam, 1), pPlain);
    // Gives the dictionary a user, so that the count of 0 after the destroy shows the slot was
    // released.
    LpTeamPlayerSetElement(LpTeamGetPlayer(pTeam, 1), 0, 1);
    LpTeamDestroy(pTeam);
    EXPECT_EQ(pDict->elements[1].userCount, 0);
    EXPECT_NE(LpTeamDictionaryGetElement(pDict, 1), nullptr);
    LpTeamDictionaryDestroy(pDict);
    // LSan reports any frame left behind.
}

// ---- Team materials --------------------------------------------------------------------------

TEST_F(LpTeamTest, PlayerDualTextureIndexAndFallbacks) {
    LpTeam *pTeam = LpTeamCreate(3, 1), *pSecond = LpTeamCreate(2, 1);
    LwTexture *pBase = LpTestNamedTexture("base"), *pDual = LpTestNamedTexture("dual");
    LwTexture *pTeamTexture = LpTestNamedTexture("team"), *pMine = LpTestNamedTexture("mine");
    LpMaterial *pMaterial = LpMaterialCreate();
    LpMaterialSetTexture(pMaterial, pBase);
    LpMatFXMaterialSetEffects(pMaterial, MatFXComboDualTexture);
    LpMatFXMaterialSetDualTexture(pMaterial, pDual);
    const LpTeamPlayer *p0 = LpTeamGetPlayer(pTeam, 0), *p1 = LpTeamGetPlayer(pTeam, 1);

    // Getters fall back player -> team -> material.
    EXPECT_EQ(LpTeamMaterialGetPlayerTexture(pMaterial, p0), pBase);
    EXPECT_EQ(LpTeamMaterialGetPlayerDualTexture(pMaterial, p0), pDual);
    EXPECT_EQ(LpTeamMaterialGetPlayerColor(pMaterial, p0), LpMaterialGetColor(pMaterial));
    ASSERT_EQ(LpTeamMaterialSetTeamTexture(pMaterial, pTeam, pTeamTexture), pMaterial);
    EXPECT_EQ(LpTeamMaterialGetTeamTexture(pMaterial, pTeam), pTeamTexture);
    EXPECT_EQ(LpTeamMaterialGetPlayerTexture(pMaterial, p0), pTeamTexture);
    EXPECT_EQ(LpTeamMaterialGetPlayerColor(pMaterial, p0)->red, 255);

    ASSERT_EQ(LpTeamMaterialSetPlayerDualTexture(pMaterial, p0, pMine), pMaterial);
    TeamMaterialExt *pExt = _lpTeamMaterialGetExt(pMaterial);
    ASSERT_EQ(pExt->teamCount, 1u);
    EXPECT_EQ(pExt->teams[0].textureCount, 6u);
    // Three players with a base and a dual texture each make 6 entries. The dual texture of player
    // 0 sits in the last entry, 5, and not in 3 right after the base textures.
    EXPECT_EQ(pExt->teams[0].playerTextures[5], pMine);
    // One reference belongs to the test and one to the material's entry.
    EXPECT_EQ(pMine->referenceCount, 2);
    EXPECT_EQ(LpTeamMaterialGetPlayerDualTexture(pMaterial, p0), pMine);
    // Player 1 has no dual texture of its own and gets the material's. The team texture set above
    // replaces only the base texture.
    EXPECT_EQ(LpTeamMaterialGetPlayerDualTexture(pMaterial, p1), pDual);
    LpTeamMaterialSetPlayerTexture(pMaterial, p1, pMine);
    EXPECT_EQ(LpTeamMaterialGetPlayerTexture(pMaterial, p1), pMine);
    const LwRGBA red = {255, 0, 0, 128};
    LpTeamMaterialSetPlayerColor(pMaterial, p1, &red);
    EXPECT_EQ(LpTeamMaterialGetPlayerColor(pMaterial, p1)->green, 0);

    // A second team keeps the first team's entry.
    LpTeamMaterialSetPlayerTexture(pMaterial, LpTeamGetPlayer(pSecond, 0), pMine);
    // The pointer fetched before is still used here: the extension stays in place while its list
    // of teams grows.
    ASSERT_EQ(pExt->teamCount, 2u);
    EXPECT_EQ(LpTeamMaterialGetTeamTexture(pMaterial, pTeam), pTeamTexture);
    // The second team has an entry but no team texture, so the lookup goes on to the material's
    // base texture.
    EXPECT_EQ(LpTeamMaterialGetTeamTexture(pMaterial, pSecond), pBase);

    // A clone copies player textures and colours, not team textures.
    LpMaterial *pClone = LpMaterialClone(pMaterial);
    EXPECT_EQ(LpTeamMaterialGetPlayerDualTexture(pClone, p0), pMine);
    EXPECT_EQ(LpTeamMaterialGetPlayerColor(pClone, p1)->green, 0);
    EXPECT_EQ(LpTeamMaterialGetTeamTexture(pClone, pTeam), pBase);
    LpMaterialDestroy(pClone);

    // Dual textures need a dual-texture material.
    LpMaterial *pPlain = LpMaterialCreate();
    EXPECT_EQ(LpTeamMaterialSetPlayerDualTexture(pPlain, p0, pMine), nullptr);
    LpMaterialDestroy(pPlain);
    LpMaterialDestroy(pMaterial);
    // The entries for both teams and those of the clone have dropped their references, and the
    // refused call took none, so only the test's own is left.
    EXPECT_EQ(pMine->referenceCount, 1);
    for (LwTexture *pTexture : {pBase, pDual, pTeamTexture, pMine}) {
        LwTextureDestroy(pTexture);
    }
    LpTeamDestroy(pSecond);
    LpTeamDestroy(pTeam);
}

TEST_F(LpTeamTest, ADestroyedTeamLeavesNoEntryInTheMaterialsThatOutliveIt) {
    LpTeam *pTeam = LpTeamCreate(2, 1), *pOther = LpTeamCreate(1, 1);
    LwTexture *pMine = LpTestNamedTexture("mine"), *pTeamTexture = LpTestNamedTexture("team");
    LpMaterial *pMaterial = LpMaterialCreate(), *pSecond = LpMaterialCreate();
    const LwRGBA red = {255, 0, 0, 255};
    ASSERT_EQ(LpTeamMaterialSetPlayerTexture(pMaterial, LpTeamGetPlayer(pTeam, 1), pMine), pMaterial);
    ASSERT_EQ(LpTeamMaterialSetTeamTexture(pMaterial, pTeam, pTeamTexture), pMaterial);
    ASSERT_EQ(LpTeamMaterialSetPlayerColor(pMaterial, LpTeamGetPlayer(pOther, 0), &red), pMaterial);
    ASSERT_EQ(LpTeamMaterialSetPlayerTexture(pSecond, LpTeamGetPlayer(pTeam, 0), pMine), pSecond);
    // One reference is the test's, one is held by the first material for player 1 and one by the
    // second material for player 0.
    ASSERT_EQ(pMine->referenceCount, 3);
    LpTeamDestroy(pTeam);
    // Its entries go with it, and the textures they held.
    TeamMaterialExt *pExt = _lpTeamMaterialGetExt(pMaterial);
    ASSERT_EQ(pExt->teamCount, 1u);
    // The entry of the other team was added second and now stands at index 0, so the list closes
    // up after a removal.
    EXPECT_EQ(pExt->teams[0].team, pOther);
    EXPECT_EQ(_lpTeamMaterialGetExt(pSecond)->teamCount, 0u);
    EXPECT_EQ(pMine->referenceCount, 1);
    EXPECT_EQ(pTeamTexture->referenceCount, 1);
    // A clone copies what is left without reading the freed team (the address
    // sanitizer would stop here), and a new team finds no stale entry.
    LpMaterial *pClone = LpMaterialClone(pMaterial);
    ASSERT_NE(pClone, nullptr);
    EXPECT_EQ(_lpTeamMaterialGetExt(pClone)->teamCount, 1u);
    EXPECT_EQ(LpTeamMaterialGetPlayerColor(pClone, LpTeamGetPlayer(pOther, 0))->green, 0);
    // The new team may get the address of the freed one. Player 3 also lies beyond that team's two
    // players, so a leftover entry would be read out of range.
    LpTeam *pNew = LpTeamCreate(4, 1);
    // This compares addresses: without an entry the getter returns the material's own colour and
    // not a copy.
    EXPECT_EQ(LpTeamMaterialGetPlayerColor(pMaterial, LpTeamGetPlayer(pNew, 3)), LpMaterialGetColor(pMaterial));
    LpTeamDestroy(pOther);
    EXPECT_EQ(pExt->teamCount, 0u);
    EXPECT_EQ(pExt->teams, nullptr);
    // Cloning also ties the new material to the team, so destroying the team clears the clone's
    // entry too.
    EXPECT_EQ(_lpTeamMaterialGetExt(pClone)->teamCount, 0u);
    for (LpMaterial *p : {pMaterial, pSecond, pClone}) {
        LpMaterialDestroy(p);
    }
    LpTeamDestroy(pNew);
    LwTextureDestroy(pMine);
    LwTextureDestroy(pTeamTexture);
}

// ---- Render side ---------------------------------------------------------------------------

LwInt32 s_iTestResult = 0;
// Ignores its arguments, so the test alone decides what the sphere test reports.
LwInt32 FixedSphereTest(void *, void *, LwCamera *, const LwSphere *) { return s_iTestResult; }

TEST_F(LpTeamTest, ShadowCalculationClipsAndCounts) {
    LpTeam *pTeam = LpTeamCreate(1, 1);
    LpTeamPlayer *pPlayer = LpTeamGetPlayer(pTeam, 0);
    LpTeamPlayerSetHierarchyFrame(pPlayer, LwFrameCreate());
    LpTeamSetCameraTestSphereCallBack(pTeam, FixedSphereTest, nullptr);
    // Indexed by the sphere result: 0 gives clip 0, 1 gives 3 and 2 gives 1. The value does not
    // grow with the result, because only result 1 sets both bits.
    const LwInt32 aClip[3] = {0, 3, 1};
    for (LwInt32 r = 0; r < 3; ++r) {
        s_iTestResult = r;
        EXPECT_EQ(_lpTeamShadowCalcRenderData(pPlayer), aClip[r]);
        EXPECT_EQ(pPlayer->clip, aClip[r]);
        EXPECT_EQ(pPlayer->shadowData.casterCount, 0);  // shadows off
    }
    LpTeamSetCameraTestSphereCallBack(pTeam, nullptr, nullptr);
    LpTeamCameraTestSphere fpTest = nullptr;
    LpTeamGetCameraTestSphereCallBack(pTeam, &fpTest, nullptr);
    // Setting a null callback brings back the default test and does not switch testing off. The
    // getter also accepts null for an output the caller does not want.
    EXPECT_EQ(fpTest, _lpTeamCameraCustomTestSphere);
    LpTeamDestroy(pTeam);
}

// The counters live at namespace scope, so the lambdas that raise them need no capture and can
// convert to plain function pointers.
LwInt32 s_iOpened = 0, s_iClosed = 0;
TEST_F(LpTeamTest, PipeDefinitionsAndSwitching) {
    LwInt32 aIndices[lpTEAMPIPEDEFINITIONS];
    for (LwInt32 i = 0; i < lpTEAMPIPEDEFINITIONS; ++i) {
        // Fills the whole table, and the indices must come out as 0, 1, 2 and so on, so it has to
        // be empty at the start. Both callbacks raise their counter first and then return true.
        aIndices[i] = _lpTeamPipeAddPipeDefinition(
            LxPipelineCreate(), [] { return LwBool(++s_iOpened > 0); }, [] { return LwBool(++s_iClosed > 0); });
        EXPECT_EQ(aIndices[i], i);
    }
    // With every place taken, adding another definition returns -1.
    EXPECT_EQ(_lpTeamPipeAddPipeDefinition(nullptr, nullptr, nullptr), -1);

    LpTeam *pTeam = LpTeamCreate(1, 1);
    LpAtomic *pAtomic = LpAtomicCreate();
    s_iOpened = s_iClosed = 0;
    // Forgets the definition used last, so that the first render opens one without closing
    // another.
    _lpTeamPipeResetLastDefinition();
    // For team rendering the pipeline field carries the address of a pipe definition, not of a
    // real pipeline, hence the cast.
    pAtomic->pipeline = reinterpret_cast<LxPipeline *>(&_lpTeamPipeDefinitions[0]);
    _lpTeamPlayerRenderAtomic(pAtomic, nullptr, LpTeamGetPlayer(pTeam, 0));
    EXPECT_EQ(s_iOpened, 1);
    EXPECT_EQ(s_iClosed, 0);
    _lpTeamPlayerRenderAtomic(pAtomic, nullptr, LpTeamGetPlayer(pTeam, 0));  // same: nothing
    EXPECT_EQ(s_iOpened, 1);
    pAtomic->pipeline = reinterpret_cast<LxPipeline *>(&_lpTeamPipeDefinitions[1]);
    // Shadow and player rendering share the record of the last definition. Going from definition 0
    // to 1 closes the first and opens the second, which gives 2 opened and 1 closed.
    _lpTeamShadowRenderAtomic(pAtomic, nullptr);
    EXPECT_EQ(s_iOpened, 2);
    EXPECT_EQ(s_iClosed, 1);
    // The field points into the definition table, so it is cleared before the atomic's destruction
    // could take it for a pipeline.
    pAtomic->pipeline = nullptr;
    LpAtomicDestroy(pAtomic);
    LpTeamDestroy(pTeam);

    for (LwInt32 i : aIndices) {
        EXPECT_TRUE(_lpTeamPipeRemovePipeDefinition(i));  // destroys its pipeline (LSan)
    }
    // Index 0 is handed out again after the removals, and a definition without a pipeline or a
    // close callback is accepted.
    EXPECT_EQ(_lpTeamPipeAddPipeDefinition(nullptr, [] { return LwBool(1); }, nullptr), 0);
    // Leaves the global table empty for the tests that run later.
    _lpTeamPipeRemovePipeDefinition(0);
}

}  // namespace
