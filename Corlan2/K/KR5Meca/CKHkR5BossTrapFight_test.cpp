// The boss and the real trap together: the armed trap over a cell of the
// boss's way is dropped by the boss walking onto it, comes down, and the boss
// that its volume strikes is trapped and slides to the cell's centre while
// the weight wobbles on its curve and then rises with the hit speeds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commun/K/KMeca/Outlet/KTestMecaOutlet.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5BossFight.h"
#include "Corlan2/K/KR5Meca/CKHkR5BossTrap.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

namespace
{
using B = CKHkR5Boss;
using T = CKHkR5BossTrap;

// Property words: 0 walk, 1 a wall, 2 walk with a trap. Column 0 is the
// boss's only way up; the trap hangs over (0, 1).
std::vector<uint32_t> const c_Words = {0x001, 0x200, 0x101};
std::vector<std::string> const c_Corridor = {"011", "211", "011", "000"};

TEST(CKHkR5BossTrapFight, TheBossWalkingOnTheArmedTrapDropsItAndIsTrappedAsItStrikes)
{
    kr5boss::SBossFight fight(c_Corridor, c_Words);
    kmeca::CRecordingOutlet outlet;
    CSGLeaf node;
    CSGLeaf weight;
    T trap;
    CVector3 const vCell = fight.Centre(0, 1);
    node.LocalMatrix().pos = vCell;
    node.WorldMatrix().pos = vCell;
    trap.m_apRefs[1] = &node;
    trap.m_pOutlet = &outlet;
    trap.m_pWeight = &weight;
    trap.m_vRest = KVec::Add(vCell, CVector3(0.0f, 6.0f, 0.0f));
    trap.m_fDownAcceleration = 40.0f;
    trap.m_fDownMaxSpeed = 20.0f;
    trap.m_fUpAcceleration = 1.0f;
    trap.m_fUpMaxSpeed = 1.0f;
    trap.m_fHitUpAcceleration = 20.0f;
    trap.m_fHitUpMaxSpeed = 20.0f;
    trap.m_fDropDepth = 5.0f;
    trap.m_fDownHoldTime = 2.0f;
    trap.m_fOscillationDuration = 0.4f;
    T::SKey aKeys[2] = {{0.0f, 0.5f}, {1.0f, 0.0f}};
    trap.m_pCurve = aKeys;
    trap.m_u32KeyCount = 2;
    trap.PostLoad(eSerializationLevel);
    trap.SectorLoaded(0);
    trap.Start();
    fight.m_Arena.Cell(0, 1).m_pTrap = &trap;
    ASSERT_EQ(trap.MessageProc(T::c_u16Arm, nullptr), 0u);
    ASSERT_EQ(trap.GetBossTrapState(), T::eStateActivate);
    // The trap's frame on the boss's step, on the game clock the impact is timed by.
    auto trapFrame = [&] {
        fight.m_SoundClock.Step(kr5boss::SBossOnNode::c_fDt);
        trap.Update(&fight.m_SoundClock);
    };

    // The boss walks up column 0: on the trap's cell it drops the weight.
    fight.Place({0, 0}, {0, 3});
    int iFrames = 0;
    while (trap.GetState() != T::eStatePutDown && iFrames < 100)
    {
        fight.Frame();
        trapFrame();
        ++iFrames;
    }
    ASSERT_EQ(trap.GetState(), T::eStatePutDown) << "never dropped";
    EXPECT_EQ(fight.m_Boss.m_BossCell, CPFCellIndex({0, 1}));
    // It comes down a little, then its volume strikes the boss's body.
    trapFrame();
    trapFrame();
    float const fStruck = weight.LocalMatrix().pos.y;
    EXPECT_LT(fStruck, trap.m_vRest.y);
    EXPECT_GT(fStruck, trap.m_vRest.y - trap.m_fDropDepth);
    CKBoundingSphere volume;
    volume.m_pOwner = &trap;
    volume.m_ui8BVType = 1;  // the trap's kind of volume
    volume.m_ui16BVProperties = 0x20;
    kr5boss::CContact touch(&fight.m_aBody[4], &volume);
    fight.m_aBody[4].m_pCollisionResults = &touch;
    fight.m_Boss.UpdateBVCollision(&fight.m_Time);
    fight.m_aBody[4].m_pCollisionResults = nullptr;
    // The boss is trapped, hurt, and slides to the trap cell's centre.
    EXPECT_TRUE(fight.m_Boss.m_u32BossFlags & B::eFlagTrapped);
    EXPECT_EQ(fight.m_Boss.m_u8State, B::eHurt);
    EXPECT_EQ(fight.m_Boss.m_MovingPosition.m_vTarget, vCell);
    EXPECT_EQ(fight.m_Node.m_pNextAnimation, fight.m_apAnims[B::eAnimHurtByTrap]);
    // The trap: the explosion and its sound, the wobble from where it struck.
    EXPECT_EQ(outlet.Count("explode 0 0 " + std::to_string(int(vCell.x)) + " 0 " + std::to_string(int(vCell.z))), 1)
        << (outlet.m_Log.empty() ? "" : outlet.m_Log[0]);
    EXPECT_EQ(outlet.Count("sound 0"), 1);
    EXPECT_EQ(trap.GetState(), T::eStateOscillation);
    EXPECT_EQ(trap.m_u8Hit, 1u);
    EXPECT_FLOAT_EQ(trap.m_vImpact.y, fStruck);
    std::vector<float> ys;
    for (int i = 0; i < 12 && trap.GetState() != T::eStateStatic; ++i)
    {
        trapFrame();
        fight.Frame();
        ys.push_back(weight.LocalMatrix().pos.y);
    }
    // Raised by the curve (0.5 falling to 0 over 0.4 s), then the rise at the
    // hit speeds, 20 a second at once: back at rest in a few frames.
    ASSERT_GE(ys.size(), 3u);
    EXPECT_NEAR(ys[0], fStruck + 0.5f - 0.5f * (0.1f / 0.4f), 1e-4);
    EXPECT_GT(ys[0], fStruck);
    EXPECT_EQ(trap.GetState(), T::eStateStatic);
    EXPECT_FLOAT_EQ(weight.LocalMatrix().pos.y, trap.m_vRest.y);
    EXPECT_EQ(trap.m_u8Hit, 0u);
    EXPECT_LE(ys.size(), 9u) << "rose at the plain speeds";
    trap.m_pCurve = nullptr;
    trap.m_u32KeyCount = 0;
    fight.m_Arena.Cell(0, 1).m_pTrap = nullptr;
    trap.m_apRefs[1] = nullptr;
}
}  // namespace
