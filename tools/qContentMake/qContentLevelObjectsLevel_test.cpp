// Level 0's last level objects as the program loads them: the game file and
// level 0 through the bridge give the mechanism group, after the bumper, the
// slot machine (its wheel and clips in place, its spitter over it), the
// shopping marker naming the game's shopping area and spinning, the creature
// roaming its zone on the floor, the decor's sails turning, the firework
// (launched, it climbs and bursts into its sparks) and the particle
// sequence (played, it ends). Their models load from their cooked data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Commun/K/KBonus/CKBonusSpitterCpnt.h"
#include "Commun/K/KDynamicObject/CKHkDynamicObject.h"
#include "Commun/K/KFireWork/CKHkFireWork.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/SlotMachine/CKHkSlotMachine.h"
#include "Commun/K/KMovableCharacter/CKHkMovableCharacter.h"
#include "Commun/K/KParticlesSequencer/CKHkParticlesSequencer.h"
#include "Common/Render/qGeometry.h"
#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "Corlan2/K/KR5Meca/CKHkShoppingArea.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KServices/KServiceFx/Effects/Components/CKParticlesSequencerCpnt.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentLevelObjects.h"
#include "tools/qContentMake/qContentManifest_testutil.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
namespace qclo = qContentLevelObjects;

qCContentManifestAdd const s_oLevelObjectsRows({
    {"KModels", qclo::c_szSlotModel, &qContentClassOf<qCGeometry>, "level 0's slot machine"},
    {"KModels", qclo::c_szWheelModel, &qContentClassOf<qCGeometry>, "level 0's slot machine wheel"},
    {"KModels", qclo::c_szShopModel, &qContentClassOf<qCGeometry>, "level 0's shopping marker"},
    {"KModels", qclo::c_szCreatureModel, &qContentClassOf<qCGeometry>, "level 0's creature"},
    {"KModels", qclo::c_szDecorModel, &qContentClassOf<qCGeometry>, "level 0's windmill"},
});

// The level's objects among the mechanism group's hooks.
struct SLevelObjects
{
    CKHkSlotMachine* m_pSlot = nullptr;
    CKHkShoppingArea* m_pShop = nullptr;
    CKHkMovableCharacter* m_pCreature = nullptr;
    CKHkDynamicObject* m_pDecor = nullptr;
    CKHkFireWork* m_pFire = nullptr;
    CKHkParticlesSequencer* m_pSequencer = nullptr;
    std::vector<unsigned> m_Order;  // the class ids of the group's hooks, in list order
};

SLevelObjects _qLevelObjectsFind()
{
    SLevelObjects o;
    CKGrpMeca const* pGroup = CKGrpMeca::GetLevelMecaGroup();
    for (IKHook* pHook = pGroup ? pGroup->m_pFirstHook : nullptr; pHook; pHook = pHook->m_pNext)
    {
        o.m_Order.push_back(pHook->GetClassID());
        if (pHook->IsKindOfClass(CKHkSlotMachine::c_uIdent))
            o.m_pSlot = static_cast<CKHkSlotMachine*>(pHook);
        if (pHook->IsKindOfClass(CKHkShoppingArea::c_uIdent))
            o.m_pShop = static_cast<CKHkShoppingArea*>(pHook);
        if (pHook->IsKindOfClass(CKHkMovableCharacter::c_uIdent))
            o.m_pCreature = static_cast<CKHkMovableCharacter*>(pHook);
        if (pHook->IsKindOfClass(CKHkDynamicObject::c_uIdent))
            o.m_pDecor = static_cast<CKHkDynamicObject*>(pHook);
        if (pHook->IsKindOfClass(CKHkFireWork::c_uIdent))
            o.m_pFire = static_cast<CKHkFireWork*>(pHook);
        if (pHook->IsKindOfClass(CKHkParticlesSequencer::c_uIdent))
            o.m_pSequencer = static_cast<CKHkParticlesSequencer*>(pHook);
    }
    return o;
}
}  // namespace

class qCContentLevelObjectsLevelTest : public qCContentLevelTest
{
protected:
    // Frames a sixtieth of a second apart in time as well (the game engine
    // runs on the clock's time, whatever the frames' lengths: each check
    // below waits for its outcome, not for a count of frames).
    qCContentLevelObjectsLevelTest() { m_uFrameSleepMs = 16; }
};

TEST_F(qCContentLevelObjectsLevelTest, LevelZerosLastObjectsAreLoadedAndRun)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false;
    SLevelObjects o;
    // The machine.
    uint8_t u8SlotState = 255;
    bool bWheel = false, bClip = false, bSpitterOver = false;
    uint32_t u32Price = 0;
    // The marker: the game's area, its node shown and turning.
    std::string sArea;
    bool bShopShown = false, bShopTurned = false;
    // The creature: it moved, and kept to its zone.
    float fCreatureMoved = 0.0f;
    bool bCreatureInZone = true;
    // The decor's sails turned; the firework burst; the sequence ended.
    bool bDecorTurned = false, bFireClimbed = false, bBurst = false, bSequencePlayed = false, bSequenceEnded = false;
    uint32_t u32MostSparks = 0;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        if (bLevel)
        {
            FramesUntil(oGame, oScene, 10, [] { return false; });
            o = _qLevelObjectsFind();
        }
        if (o.m_pSlot && o.m_pShop && o.m_pCreature && o.m_pDecor && o.m_pFire && o.m_pSequencer)
        {
            CKHkSlotMachine& slot = *o.m_pSlot;
            u8SlotState = slot.GetState();
            auto const* pWheel = dynamic_cast<CSGLeaf const*>(slot.m_pWheelNode);
            bWheel = pWheel && pWheel->m_pParent == slot.GetSceneLeaf();
            auto const* pSlotNode = slot.GetSceneLeaf<CAnimatedNode>();
            bClip = pSlotNode && pSlotNode->m_pNextAnimation && pSlotNode->GetCurrentAnimDuration() == qclo::SlotClips()[0].m_fDuration;
            bSpitterOver = slot.m_pSpitCpnt && slot.m_pSpitCpnt->m_vSpawnPosition.y == qclo::c_afSlotPos[1] + 1.0f;
            u32Price = slot.m_uPrice;
            if (o.m_pShop->m_pShoppingArea)
                sArea = o.m_pShop->m_pShoppingArea->GetName();
            CSGLeaf const* pShopNode = o.m_pShop->GetSceneLeaf();
            CSGLeaf const* pCreatureNode = o.m_pCreature->GetSceneLeaf();
            CSGLeaf const* pDecorNode = o.m_pDecor->GetSceneLeaf();
            bShopShown = pShopNode && !pShopNode->IsHidden();
            float const fShopAt = pShopNode ? std::atan2(pShopNode->LocalMatrix().at.x, pShopNode->LocalMatrix().at.z) : 0.0f;
            CVector3 const vCreatureFrom = pCreatureNode ? CVector3(pCreatureNode->LocalMatrix().pos) : CVector3();
            float const fDecorUp = pDecorNode ? pDecorNode->LocalMatrix().up.x : 0.0f;
            // Launched as the toll's paid trigger does; a sequence played as the level logic does.
            o.m_pFire->MessageProc(CKHkFireWork::c_usLaunch, nullptr);
            uint16_t u16Sequence = 1;
            bSequencePlayed = o.m_pSequencer->MessageProc(CKHkParticlesSequencer::c_usPlay, &u16Sequence) == 0 &&
                              o.m_pSequencer->IsSequencePlaying(1);
            float fFireTop = 0.0f;
            FramesUntil(oGame, oScene, 600, [&] {
                if (pShopNode)
                    bShopTurned = bShopTurned || std::fabs(std::atan2(pShopNode->LocalMatrix().at.x,
                                                                      pShopNode->LocalMatrix().at.z) - fShopAt) > 0.3f;
                if (pDecorNode)
                    bDecorTurned = bDecorTurned || std::fabs(pDecorNode->LocalMatrix().up.x - fDecorUp) > 0.3f;
                if (pCreatureNode)
                {
                    CVector3 const v(pCreatureNode->LocalMatrix().pos);
                    fCreatureMoved = std::max(fCreatureMoved, std::hypot(v.x - vCreatureFrom.x, v.z - vCreatureFrom.z));
                    bCreatureInZone = bCreatureInZone && std::fabs(v.x - qclo::c_afZoneCentre[0]) <= qclo::c_afZoneHalf[0] + 1e-3f &&
                                      std::fabs(v.z - qclo::c_afZoneCentre[2]) <= qclo::c_afZoneHalf[2] + 1e-3f;
                }
                CKHkFireWork const& fire = *o.m_pFire;
                for (uint32_t u = 0; u < fire.m_u32Count; ++u)
                {
                    fFireTop = std::max(fFireTop, fire.Sparkle(u).m_vPosition.y);
                    bBurst = bBurst || !fire.Sparkle(u).m_u8Rocket;
                }
                u32MostSparks = std::max(u32MostSparks, fire.m_u32Count);
                bSequenceEnded = bSequenceEnded || o.m_pSequencer->IsASequenceEnded(1);
                return bShopTurned && bDecorTurned && fCreatureMoved > 0.5f && bBurst && bSequenceEnded;
            });
            bFireClimbed = fFireTop > 3.0f;
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();

    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_NE(o.m_pSlot, nullptr) << "no slot machine in the mechanism group";
    ASSERT_NE(o.m_pShop, nullptr) << "no shopping marker";
    ASSERT_NE(o.m_pCreature, nullptr) << "no creature";
    ASSERT_NE(o.m_pDecor, nullptr) << "no decor";
    ASSERT_NE(o.m_pFire, nullptr) << "no firework";
    ASSERT_NE(o.m_pSequencer, nullptr) << "no sequencer";
    // After the bumper, before the passages: the slot machine first.
    std::vector<unsigned> const vTail(o.m_Order.begin() + 3, o.m_Order.begin() + std::min<size_t>(9, o.m_Order.size()));
    EXPECT_EQ(vTail, (std::vector<unsigned>{260, 9, 208, 231, 7, 251}));
    EXPECT_EQ(u8SlotState, CKHkSlotMachine::eStateStatique);
    EXPECT_TRUE(bWheel) << "the wheel does not hang under the machine";
    EXPECT_TRUE(bClip) << "the machine's idle clip is not set";
    EXPECT_TRUE(bSpitterOver) << "the spitter is not over the machine";
    EXPECT_EQ(u32Price, qclo::c_u32SlotPrice);
    EXPECT_EQ(sArea, qContentWorld::c_szShoppingAreaName) << "the marker names no area of the game";
    EXPECT_TRUE(bShopShown);
    EXPECT_TRUE(bShopTurned) << "the marker does not spin";
    EXPECT_GT(fCreatureMoved, 0.5f) << "the creature does not roam";
    EXPECT_TRUE(bCreatureInZone) << "the creature left its zone";
    EXPECT_TRUE(bDecorTurned) << "the sails do not turn";
    EXPECT_TRUE(bFireClimbed) << "the rocket did not climb";
    EXPECT_TRUE(bBurst) << "the rocket did not burst";
    EXPECT_EQ(u32MostSparks, qclo::c_u32FireWorkSparks);
    EXPECT_TRUE(bSequencePlayed);
    EXPECT_TRUE(bSequenceEnded) << "the sequence did not end";
    EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, the first " << (vMissing.empty() ? "" : vMissing[0]);
}
