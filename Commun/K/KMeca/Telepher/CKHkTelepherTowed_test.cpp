// The towed cable car and its warning component: the record, the handle
// dropping at the ride's start and the leader exchange, the grab within
// reach, the cabin following the tower, the rope's pull and tension, every
// way the tower lets go, the cabin alone on the cable, the second zone, the
// handle back to the cabin, the free handle's spring and the rope's
// placement.
#include "Commun/K/KMeca/Telepher/CKHkTelepherTowed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Commun/K/KHero/IKHeroEntityCpnt.h"
#include "Commun/K/KMeca/KTestMecaFields.h"
#include "Commun/K/KMeca/Telepher/KTestTelepherWorld.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace
{
using kdoor::STestTrigger;
using ktelepher::STowed;
using ktelepher::STowedData;
using ktelepher::WriteTelepherTowed;

// The rider's mirror, logging the cross-hair.
class CCrossHair : public IKHeroEntityCpnt
{
public:
    void SetIsInWater(bool) override {}
    void UpdateWaterHeight(float) override {}
    void HideShadow(bool) override {}
    void ShowTelephericCrossHair(bool a_bShow) override { m_Log.push_back(a_bShow ? "on" : "off"); }
    std::vector<std::string> m_Log;
};

TEST(CKHkTelepherTowedTest, LoadsItsRecordAndDropsPartsOfAnotherKind)
{
    STowed w;
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_Telepher.m_uTowerIndex, 1);
    EXPECT_EQ(w.m_Telepher.m_fLetGoSpeedFactor, 0.5f);
    EXPECT_EQ(w.m_Telepher.m_uContextActionTowed, 12u);
    EXPECT_EQ(w.m_Telepher.m_pRope, &w.m_Rope);
    EXPECT_EQ(w.m_Telepher.m_pRideDetector, &w.m_Zone);
    EXPECT_EQ(w.m_Telepher.m_pTowedCpnt, &w.m_Cpnt);
    EXPECT_TRUE(w.m_Handle.IsHidden()) << "no rope before the ride";
    EXPECT_EQ(w.m_Telepher.m_fHandleHeight, 0.0f);
    {
        STowed s;
        s.m_T.m_apRefs[1] = &s.m_Path;
        s.m_T.m_apRefs[4] = &s.m_Cabin;
        s.m_T.m_apRefs[6] = &s.m_Tension;
        ASSERT_EQ(s.Load(), 1);
        EXPECT_EQ(s.m_Telepher.m_pHandle, nullptr);
        EXPECT_EQ(s.m_Telepher.m_pRideDetector, nullptr);
        EXPECT_EQ(s.m_Telepher.m_pTowedCpnt, nullptr);
    }
    for (int i = 0; i < 14; ++i)
    {
        STowed s;
        s.m_T.m_afFloats[i] = std::nanf("");
        EXPECT_EQ(s.Load(), 0) << "float " << i;
    }
    CKTestMemFile out;
    WriteTelepherTowed(&out, w.m_D, w.m_T);
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile in(std::vector<unsigned char>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        CKHkTelepherTowed car;
        EXPECT_EQ(car.Load(&in, eSerializationLevel), 0) << uCut;
        car.Destroy();
    }
    // The component: a particle effect or nothing.
    CKTelepherTowedCpnt cpnt;
    CParticlesNodeFx fx;
    for (IKSerializable* pWritten : {static_cast<IKSerializable*>(&fx), static_cast<IKSerializable*>(&w.m_Rope)})
    {
        CKTestMemFile record;
        KWriteReference(&record, pWritten);
        CKTestMemFile in(record.m_Bytes);
        EXPECT_EQ(cpnt.Load(&in, eSerializationLevel), 1);
        EXPECT_EQ(cpnt.m_pWarningFx, pWritten == &fx ? &fx : nullptr);
    }
    CKTestMemFile empty;
    EXPECT_EQ(cpnt.Load(&empty, eSerializationLevel), 0);
}

// Each of the towed car's own fields takes its own value, so that two fields
// read in each other's place fail here.
TEST(CKHkTelepherTowedTest, EachStoredFieldLandsInItsOwnMember)
{
    CSGHotSpot hand;
    STowed w;
    w.m_T.m_u8TowerIndex = 2;
    kmeca::FillCountingUp(w.m_T.m_afFloats, 2.5f);
    w.m_T.m_au32ContextActions[0] = 21;
    w.m_T.m_au32ContextActions[1] = 22;
    w.m_T.m_apRefs[2] = &hand;
    ASSERT_EQ(w.Load(), 1);
    CKHkTelepherTowed const& c = w.m_Telepher;
    EXPECT_EQ(c.m_uTowerIndex, 2);
    float const afRead[14] = {c.m_fBreakDist2,  c.m_fPullForce,       c.m_fHandleStiffness, c.m_fHandleDamping,
                              c.m_fHandleHeightOffset, c.m_fTowDamping, c.m_fTowGain,       c.m_fWarnDist2,
                              c.m_fRopeLength,  c.m_fWarnTime,        c.m_fGrabDistance,    c.m_fAloneSlope,
                              c.m_fAloneFriction, c.m_fLetGoSpeedFactor};
    kmeca::ExpectCountingUp(afRead, 14, 2.5f, "float");
    EXPECT_EQ(c.m_uContextActionFree, 21u);
    EXPECT_EQ(c.m_uContextActionTowed, 22u);
    IKSerializable const* const apRead[7] = {c.m_pRope,       c.m_pHandle,      c.m_pHandHotSpot, c.m_pTowerAnims,
                                             c.m_pRideDetector, c.m_pTowedSounds, c.m_pTowedCpnt};
    kmeca::ExpectSameReferences(apRead, w.m_T.m_apRefs, 7, "reference");
}

// The tower walks with its animation held by the car: when the car's sector
// goes, the car no longer runs that animation, so it lets the tower go then
// rather than forget it when the sector comes back.
TEST(CKHkTelepherTowedTest, TheTowerIsLetGoWhenTheSectorGoes)
{
    STowed w;
    ASSERT_EQ(w.Load(), 1);
    STestTrigger end(w.m_Telepher.m_oTriggerTowEnd);
    w.Tow();
    w.m_Telepher.SectorUnload(0);
    EXPECT_EQ(w.m_Telepher.m_pTower, nullptr);
    EXPECT_EQ(w.m_Grummet.ExtGetExternController(), nullptr);
    EXPECT_FALSE(w.m_Grummet.ExtGetAnimControl());
    EXPECT_FALSE(w.m_Grummet.ExtGetDontJump());
    EXPECT_TRUE(end.Fired());
    EXPECT_EQ(w.m_Handle.m_pParent, w.m_Car.m_pParent) << "out of the tower's hand";
    EXPECT_TRUE(w.m_Handle.IsHidden());
    w.m_Telepher.SectorLoaded(0);
    EXPECT_EQ(w.m_Grummet.ExtGetExternController(), nullptr);
}

TEST(CKHkTelepherTowedTest, TheRideDropsTheHandleAndTheTowerGrabsItWithinReach)
{
    STowed w;
    ASSERT_EQ(w.Load(), 1);
    STestTrigger start(w.m_Telepher.m_oTriggerTowStart);
    w.Board();
    ASSERT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateMove);
    // The handle hangs under the cabin, shown with its rope; Grummet leads in Corlan's place.
    EXPECT_FALSE(w.m_Handle.IsHidden());
    EXPECT_FALSE(w.m_Rope.IsHidden());
    EXPECT_EQ(w.m_Grummet.m_Leads, std::vector<uint8_t>{0});
    EXPECT_TRUE(w.m_Grummet.IsLeader());
    uint32_t au32Query[2] = {0, 0};
    w.m_Telepher.MessageProc(CKHkTelepherTowed::c_usContextAction, au32Query);
    EXPECT_EQ(au32Query[0], 11u) << "free";
    // Offered only within the grab distance (1.5) of the handle lowered by its height offset (0.5).
    CVector3 const vHandle(w.m_Handle.LocalMatrix().pos);
    struct SCase
    {
        float m_fDx;
        float m_fDy;
        bool m_bOffered;
    };
    for (SCase const& c : {SCase{3.0f, -0.5f, false}, SCase{1.4f, -0.5f, true}, SCase{0.0f, 1.1f, false},
                           SCase{0.0f, 0.9f, true}})
    {
        w.PutTower(CVector3(vHandle.x + c.m_fDx, vHandle.y + c.m_fDy, vHandle.z));
        w.m_Telepher.ScanPlayerPad();
        EXPECT_EQ(w.Offered(), c.m_bOffered ? &w.m_Telepher : nullptr) << c.m_fDx << " " << c.m_fDy;
    }
    // Corlan's use is not a grab; Grummet's is.
    EXPECT_EQ(w.m_Telepher.MessageProc(CKHkTelepher::c_usUse, &w.m_Corlan), 0u);
    EXPECT_EQ(w.m_Telepher.m_pTower, nullptr);
    w.m_Log.clear();
    EXPECT_EQ(w.m_Telepher.MessageProc(CKHkTelepher::c_usUse, &w.m_Grummet), 0u);
    EXPECT_EQ(w.m_Telepher.m_pTower, &w.m_Grummet);
    EXPECT_EQ(w.m_Grummet.ExtGetExternController(), &w.m_Telepher);
    EXPECT_FALSE(w.m_Grummet.ExtGetDynamicControl()) << "the tower keeps its own dynamics";
    EXPECT_TRUE(w.m_Grummet.ExtGetAnimControl());
    EXPECT_TRUE(w.m_Grummet.ExtGetDontJump());
    EXPECT_EQ(w.m_TowerNode.m_pNextAnimation, &w.m_Walk);
    EXPECT_EQ(w.m_Handle.m_pParent, &w.m_TowerNode) << "in the tower's hand";
    EXPECT_TRUE(start.Fired());
    EXPECT_EQ(w.m_Log, std::vector<std::string>{"sector 2 on"});
    EXPECT_TRUE(w.m_Telepher.m_u32Flags & CKHkTelepherTowed::c_u32FlagGrabbed);
    w.m_Telepher.MessageProc(CKHkTelepherTowed::c_usContextAction, au32Query);
    EXPECT_EQ(au32Query[0], 12u) << "towed";
    // The action still pressed in the grab's update does not also let go.
    w.m_Grummet.m_u32ControlFlags |= IKHkHero::eCtrlStickAction;
    w.m_Telepher.ScanPlayerPad();
    EXPECT_EQ(w.m_Telepher.m_pTower, &w.m_Grummet);
    w.m_Grummet.m_u32ControlFlags &= ~IKHkHero::eCtrlStickAction;
    w.Frame();
    EXPECT_FALSE(w.m_Telepher.m_u32Flags & CKHkTelepherTowed::c_u32FlagGrabbed) << "cleared by the update";
}

TEST(CKHkTelepherTowedTest, TheCabinFollowsTheTowerAlongTheCable)
{
    STowed w;
    ASSERT_EQ(w.Load(), 1);
    w.Tow();
    w.m_Telepher.m_oSpeed = {0.0f, 8.0f, 0.0f};
    // Tower 3 ahead along the cable: target = ((d . u) x gain - damping x v) x dt + v = (3 x 2 - 0) x 0.1 = 0.6.
    CVector3 const vCar(w.m_Car.LocalMatrix().pos);
    w.PutTower(CVector3(vCar.x + 3.0f, 0.0f, vCar.z + 0.5f));
    float const fBefore = w.m_Telepher.m_fPathPos;
    w.Frame();
    EXPECT_FLOAT_EQ(w.m_Telepher.m_oSpeed.m_fTarget, 0.6f);
    EXPECT_FLOAT_EQ(w.m_Telepher.m_fPathPos, fBefore + 0.6f * 0.1f);
    // The rope pulls the cabin's weight towards the tower: (d x 2 / 10).
    float const afD[2] = {3.0f, 4.0f};
    float afF[2] = {};
    w.m_Telepher.PullForce(afD, afF);
    EXPECT_FLOAT_EQ(afF[0], 0.6f);
    EXPECT_FLOAT_EQ(afF[1], 0.8f);
    // The tower's walk plays from the car: once its node has taken the walk, its time advances by the frame.
    EXPECT_EQ(w.m_TowerNode.m_pNextAnimation, &w.m_Walk);
    w.m_TowerNode.m_pCurrentAnimation = &w.m_Walk;
    float const fTime = w.m_TowerNode.m_fTime;
    w.Frame();
    EXPECT_FLOAT_EQ(w.m_TowerNode.m_fTime, fTime + 0.1f);
    // The rope hangs from the handle up to its attach point, its texture repeated along it.
    CVector3 const vHandle = CVector3(w.m_Handle.WorldMatrix().pos);
    CVector3 const vAttach = KVec::AddScaled(CVector3(w.m_Car.LocalMatrix().pos), CVector3(w.m_Car.LocalMatrix().up), 1.0f);
    float const m = KVec::Length(KVec::Sub(vAttach, CVector3(w.m_Rope.LocalMatrix().pos)));
    EXPECT_NEAR(w.m_Rope.LocalMatrix().pos.x, vHandle.x, 1e-4f);
    EXPECT_NEAR(KVec::Length(CVector3(w.m_Rope.LocalMatrix().up)), m, 1e-4f);
    EXPECT_FLOAT_EQ(w.m_TextureMatrix.right.x, m);
    EXPECT_EQ(w.m_TextureMatrix.right.y, 0.0f);
}

TEST(CKHkTelepherTowedTest, TheTensionWarnsBetweenItsDistancesAndEveryLetGoEndsTheTow)
{
    struct SPitch
    {
        float m_fWarn2;
        float m_fBreak2;
        float m_fDistance2;
        float m_fPitch;
    };
    for (SPitch const& c : {SPitch{25.0f, 100.0f, 25.0f, 0.5f}, SPitch{25.0f, 100.0f, 100.0f, 1.5f},
                            SPitch{25.0f, 100.0f, 62.5f, 1.0f}, SPitch{100.0f, 100.0f, 150.0f, 1.0f},
                            SPitch{100.0f, 25.0f, 150.0f, 1.0f}})
    {
        CKHkTelepherTowed car;
        car.m_fWarnDist2 = c.m_fWarn2;
        car.m_fBreakDist2 = c.m_fBreak2;
        EXPECT_FLOAT_EQ(car.TensionPitch(c.m_fDistance2), c.m_fPitch) << c.m_fWarn2 << " " << c.m_fBreak2;
    }
    // No break distance to scale by: no pull.
    for (float fBreak2 : {0.0f, -4.0f})
    {
        CKHkTelepherTowed car;
        car.m_fBreakDist2 = fBreak2;
        car.m_fPullForce = 2.0f;
        float const afD[2] = {3.0f, 4.0f};
        float afF[2] = {1.0f, 1.0f};
        car.PullForce(afD, afF);
        EXPECT_EQ(afF[0], 0.0f);
        EXPECT_EQ(afF[1], 0.0f);
    }
    enum EWay
    {
        eTooFar,
        eTooLong,
        eSwims,
        eJumps,
        eAction,
        eSecondUse,
        eGivesUp,
    };
    struct SCase
    {
        char const* m_szName;
        EWay m_eWay;
        float m_fSpeedAfter;  // from 2.0
    };
    SCase const cases[] = {
        {"beyond the break distance", eTooFar, -1.0f}, {"too long beyond the warning", eTooLong, -1.0f},
        {"swimming", eSwims, -1.0f},                     {"jumping", eJumps, -1.0f},
        {"the action button", eAction, 1.0f},            {"a second use", eSecondUse, -1.0f},
        {"giving up control", eGivesUp, -1.0f},
    };
    for (SCase const& c : cases)
    {
        STowed w;
        ASSERT_EQ(w.Load(), 1);
        STestTrigger end(w.m_Telepher.m_oTriggerTowEnd);
        w.Tow();
        w.Frame();
        w.m_Log.clear();
        CVector3 const vCar(w.m_Car.LocalMatrix().pos);
        // Within the warning distance (5): silent.
        w.PutTower(CVector3(vCar.x + 4.0f, 0.0f, vCar.z));
        w.Frame();
        EXPECT_FALSE(w.m_Tension.HasPlayingInstance()) << c.m_szName;
        ASSERT_EQ(w.m_Telepher.m_pTower, &w.m_Grummet) << c.m_szName;
        w.m_Telepher.m_oSpeed = {2.0f, 0.0f, 2.0f};
        switch (c.m_eWay)
        {
            case eTooFar:
                w.PutTower(CVector3(w.m_Car.LocalMatrix().pos.x + 10.5f, 0.0f, vCar.z));
                w.Frame();
                break;
            case eTooLong:
                // 6 away, inside the break distance (10): warned for the warning time (2 s), then let go.
                for (int i = 0; i < 40 && w.m_Telepher.m_pTower; ++i)
                {
                    w.PutTower(CVector3(w.m_Car.LocalMatrix().pos.x + 6.0f, 0.0f, vCar.z));
                    w.Frame();
                    if (i == 0)
                    {
                        EXPECT_TRUE(w.m_Tension.HasPlayingInstance());
                        EXPECT_NEAR(w.m_Tension.GetPitch(), (36.0f - 25.0f) / 75.0f + 0.5f, 0.05f);
                    }
                    EXPECT_TRUE(i >= 19 || w.m_Telepher.m_pTower) << i;
                }
                break;
            case eSwims:
                w.m_Grummet.m_u32StateFlags |= IKHkHero::eStateSwimming;
                w.Frame();
                break;
            case eJumps:
                w.m_Grummet.m_u32DynamicFlags |= IKHkHero::eDynInAir;
                w.Frame();
                break;
            case eAction:
                w.m_Grummet.m_u32ControlFlags |= IKHkHero::eCtrlStickAction;
                w.m_Telepher.ScanPlayerPad();
                break;
            case eSecondUse:
                w.m_Telepher.MessageProc(CKHkTelepher::c_usUse, &w.m_Grummet);
                break;
            case eGivesUp:
                w.m_Telepher.MessageProc(CKHkTelepher::c_usRelease, &w.m_Grummet);
                break;
        }
        EXPECT_EQ(w.m_Telepher.m_pTower, nullptr) << c.m_szName;
        EXPECT_EQ(w.m_Grummet.ExtGetExternController(), nullptr) << c.m_szName;
        EXPECT_FALSE(w.m_Grummet.ExtGetDontJump()) << c.m_szName;
        EXPECT_TRUE(end.Fired()) << c.m_szName;
        EXPECT_FALSE(w.m_Tension.HasPlayingInstance()) << c.m_szName;
        EXPECT_NE(w.m_Handle.m_pParent, &w.m_TowerNode) << c.m_szName << ": out of the hand";
        EXPECT_EQ(w.m_Log, std::vector<std::string>{"sector 2 off"}) << c.m_szName;
        if (c.m_fSpeedAfter >= 0.0f)
        {
            EXPECT_FLOAT_EQ(w.m_Telepher.m_oSpeed.m_fCurrent, c.m_fSpeedAfter) << c.m_szName;
            EXPECT_FLOAT_EQ(w.m_Telepher.m_oSpeed.m_fTarget, c.m_fSpeedAfter) << c.m_szName;
        }
    }
}

TEST(CKHkTelepherTowedTest, AloneTheCabinStopsPastTheFirstFlagAndTheSecondZoneEndsTheRide)
{
    {
        STowed w;
        ASSERT_EQ(w.Load(), 1);
        w.Board();
        // Rolling back towards the station by itself: it stops at first flag + 0.5.
        w.m_Telepher.m_fPathPos = 4.0f;
        w.m_Telepher.m_oSpeed = {-3.0f, 8.0f, -3.0f};
        for (int i = 0; i < 30; ++i)
        {
            w.Frame();
            EXPECT_GE(w.m_Telepher.m_fPathPos, 2.5f) << i;
        }
        EXPECT_EQ(w.m_Telepher.m_fPathPos, 2.5f);
        EXPECT_EQ(w.m_Telepher.m_oSpeed.m_fCurrent, 0.0f);
        EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateMove);
    }
    STowed w;
    ASSERT_EQ(w.Load(), 1);
    w.Tow();
    w.m_Zone.m_bInside = false;
    w.Frame();
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateLeaveCabin);
    EXPECT_EQ(w.m_Telepher.m_pTower, nullptr) << "let go on leaving the ride";
    EXPECT_EQ(w.m_Grummet.ExtGetExternController(), nullptr);
}

TEST(CKHkTelepherTowedTest, AtTheEndTheRiderLeadsAgainAndTheHandleClimbsBack)
{
    STowed w;
    ASSERT_EQ(w.Load(), 1);
    CCrossHair crossHair;
    w.m_Corlan.SetHeroEntityCpnt(&crossHair);
    w.Tow();
    EXPECT_EQ(crossHair.m_Log, std::vector<std::string>{"on"}) << "shown to the rider for the ride";
    w.m_Telepher.m_fPathPos = 30.0f;
    w.Frame();
    EXPECT_EQ(crossHair.m_Log, (std::vector<std::string>{"on", "off"}));
    w.m_Corlan.SetHeroEntityCpnt(nullptr);
    ASSERT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateJumpFromNacelle);
    EXPECT_EQ(w.m_Telepher.m_pTower, nullptr);
    EXPECT_EQ(w.m_Corlan.m_Leads, std::vector<uint8_t>{1}) << "Corlan leads in Grummet's place";
    EXPECT_TRUE(w.m_Corlan.IsLeader());
    // The handle goes back to its rest at 10 units a second, then hides with the rope.
    CVector3 vRest;
    w.m_Rest.ComputeHotSpotWorldPosition(vRest);
    float fDistance = KVec::Length(KVec::Sub(vRest, CVector3(w.m_Handle.LocalMatrix().pos)));
    int iFrames = 0;
    while (!w.m_Handle.IsHidden() && iFrames++ < 100)
    {
        w.Frame();
        w.m_Rest.ComputeHotSpotWorldPosition(vRest);
        float const fNow = KVec::Length(KVec::Sub(vRest, CVector3(w.m_Handle.LocalMatrix().pos)));
        EXPECT_LE(fNow, fDistance + 1e-4f) << iFrames;
        fDistance = fNow;
    }
    EXPECT_TRUE(w.m_Handle.IsHidden());
    EXPECT_TRUE(w.m_Rope.IsHidden());
}

TEST(CKHkTelepherTowedTest, TheFreeHandleSpringsTowardsTheRopesAttachPoint)
{
    STowed w;
    ASSERT_EQ(w.Load(), 1);
    w.Board();
    w.m_Telepher.m_oSpeed = {0.0f, 0.0f, 0.0f};
    // Off to the side of the attach point, still: one 0.1 s step, no ground under it.
    w.m_Handle.LocalMatrix().pos = LwV3d{w.m_Car.LocalMatrix().pos.x - 2.0f, -1.0f, 1.0f};
    w.m_Telepher.m_vHandleSpeed[0] = w.m_Telepher.m_vHandleSpeed[1] = 0.0f;
    CVector3 const H(w.m_Handle.LocalMatrix().pos);
    w.Frame();
    CVector3 const A =
        KVec::AddScaled(CVector3(w.m_Car.LocalMatrix().pos), CVector3(w.m_Car.LocalMatrix().up), 1.0f);
    // V = (damping x 0 + (A - H) x 4) x 0.1; H' = H + V x 0.1, its height kept.
    float const afV[2] = {(A.x - H.x) * 4.0f * 0.1f, (A.z - H.z) * 4.0f * 0.1f};
    EXPECT_NEAR(w.m_Telepher.m_vHandleSpeed[0], afV[0], 1e-5f);
    EXPECT_NEAR(w.m_Telepher.m_vHandleSpeed[1], afV[1], 1e-5f);
    EXPECT_NEAR(w.m_Handle.LocalMatrix().pos.x, H.x + afV[0] * 0.1f, 1e-5f);
    EXPECT_NEAR(w.m_Handle.LocalMatrix().pos.z, H.z + afV[1] * 0.1f, 1e-5f);
    EXPECT_EQ(w.m_Handle.LocalMatrix().pos.y, -1.0f);
    // Its forward axis points at the attach point.
    CVector3 const vTo = KVec::Normalized(KVec::Sub(A, CVector3(w.m_Handle.LocalMatrix().pos)));
    EXPECT_NEAR(KVec::Dot(CVector3(w.m_Handle.LocalMatrix().at), vTo), 1.0f, 1e-4f);
    // A second step: the damping's plus sign kept (V x -2 x 0.1 is taken off).
    float const fV = w.m_Telepher.m_vHandleSpeed[0];
    CVector3 const H2(w.m_Handle.LocalMatrix().pos);
    w.Frame();
    CVector3 const A2 =
        KVec::AddScaled(CVector3(w.m_Car.LocalMatrix().pos), CVector3(w.m_Car.LocalMatrix().up), 1.0f);
    EXPECT_NEAR(w.m_Telepher.m_vHandleSpeed[0], fV + (-2.0f * fV + (A2.x - H2.x) * 4.0f) * 0.1f, 1e-5f);
}
}  // namespace

namespace
{
// The towed car over the heroes' ground level.
struct SGroundTowed : STowed
{
    ktelepher::SBorrowedGround m_Ground{m_S.m_W.m_World.m_pPages};
};

TEST(CKHkTelepherTowedTest, OnItsGroundTheFreeHandleSettlesAtItsOffsetAtMostTwoUnitsASecond)
{
    SGroundTowed w;
    ASSERT_TRUE(w.m_Ground.m_bImported);
    ASSERT_EQ(w.Load(), 1);
    w.Board();
    w.m_Telepher.m_oSpeed = {0.0f, 0.0f, 0.0f};
    // Over the open flat (away from the ceiling), 3 up: it drops 0.2 a 0.1 s frame to 0.5 over the ground.
    w.m_Handle.LocalMatrix().pos = LwV3d{w.m_Car.LocalMatrix().pos.x, 3.0f, -5.0f};
    std::vector<float> heights;
    for (int i = 0; i < 16; ++i)
    {
        w.Frame();
        heights.push_back(w.m_Handle.LocalMatrix().pos.y);
    }
    EXPECT_NEAR(heights[0], 2.8f, 1e-4f);
    EXPECT_NEAR(heights[1], 2.6f, 1e-4f);
    EXPECT_NEAR(heights.back(), 0.501f, 1e-3f) << "on the flat plus its offset";
    EXPECT_NEAR(w.m_Telepher.m_fHandleHeight, 0.501f, 1e-3f);
    for (size_t i = 1; i < heights.size(); ++i)
    {
        EXPECT_LE(heights[i - 1] - heights[i], 0.2f + 1e-4f) << i;
    }
}
}  // namespace
