// The lock machine gun: its record and saved record; taken over by a leader
// with its slot hero (and refused when the slot hero refuses), through its
// four states; the sight kept on screen and slid back out of a margin; the
// yaw limit; locks refused beyond the lock distance, when refused by the
// target or with every slot taken; three locked slots fired three by three
// 0.1 s apart, then a straight shot; a tap; the hit immunity and its heat;
// overheating; leaving by jumping, by a ground death and at no health; the
// pause menu's unlock; a travelling gun looping or stopping on its path,
// and one with no way to travel standing.
#include "Commun/K/KMeca/LockMachineGun/CKHkLockMachineGun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Commun/K/KMeca/Counter/KTestChallengeWorld.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/KTestMecaFields.h"
#include "Commun/K/KMeca/LockMachineGun/KTestLockMachineGun.h"
#include "Commun/K/KMeca/Switch/KTestSwitch.h"
#include "Commun/K/KProjectiles/CKProjectileTypeBallisticPFX.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKLockableEntityCpnt.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestGroundLevel.h"
#include "K/KCore/KTestMeshes.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestBlendingNode.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace kguntest
{
// The HUD's canon-aim calls.
class CAimHud : public qIZ4HudCallback
{
public:
    void OnKShowCanonAim() override { m_bShown = true; }
    void OnKHideCanonAim() override { m_bShown = false; }
    void OnKUpdatePosCanonAim(float a_fX, float a_fY) override
    {
        m_fX = a_fX;
        m_fY = a_fY;
    }
    bool m_bShown = false;
    float m_fX = -1.0f, m_fY = -1.0f;
};

// A projectile type that records what it is asked to fire, and when.
class CShots : public CKProjectileTypeTargetLock
{
public:
    struct SShot
    {
        float m_fTime;
        IKHook* m_pTarget;
        CVector3 m_vDirection;
    };
    void FireFrom(CVector3 const&, CVector3 const& a_vDirection, float, IKSerializable*, CMatrix34*) override
    {
        m_Shots.push_back({*m_pfNow, nullptr, a_vDirection});
    }
    void FireFrom(CVector3 const&, CVector3 const& a_vDirection, float, IKSerializable*, IKHook* a_pTarget,
                  CMatrix34*) override
    {
        m_Shots.push_back({*m_pfNow, a_pTarget, a_vDirection});
    }
    float const* m_pfNow = nullptr;
    std::vector<SShot> m_Shots;
};

// The host's lockable component of a target: counts locks and unlocks.
class CLockCount : public IKLockableEntityCpnt
{
public:
    void OnKSetLocked() override { ++m_iLocked; }
    void OnKSetUnlocked() override { ++m_iUnlocked; }
    void OnKSpawn() override {}
    void OnKDespawn() override {}
    int m_iLocked = 0;
    int m_iUnlocked = 0;
};

// A lockable mechanism: rendered this frame unless told otherwise, refusing
// locks on demand.
class CTarget : public kmeca::CTestMeca
{
public:
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override
    {
        if (a_usMessage == CKHkLockMachineGun::c_usNotLockable)
        {
            return m_bRefuse ? 1u : 0u;
        }
        if (a_usMessage == CKHkLockMachineGun::c_usOwnMesh && m_pOwnMesh)
        {
            *static_cast<ICollisionMesh**>(a_pData) = m_pOwnMesh;
            return 0;
        }
        return kmeca::CTestMeca::MessageProc(a_usMessage, a_pData);
    }
    bool m_bRefuse = false;
    ICollisionMesh* m_pOwnMesh = nullptr;
    CNode m_Node;
    CLockCount m_Lock;
};

// A game manager that counts damage and answers a total health.
class CHealthManager : public kchallenge::CLockManager
{
public:
    void ExtPlayerTakeDamage(unsigned char a_u8Damage) override { m_iDamage += a_u8Damage; }
    unsigned char ExtPlayerGetTotalHealth() const override { return m_u8Health; }
    bool ExtIsPadUpDownInverted() override { return m_bPadInverted; }
    bool m_bPadInverted = false;
    int m_iDamage = 0;
    unsigned char m_u8Health = 10;
};

constexpr float c_fDt = 0.05f;
constexpr uint16_t c_u16Frame = 7;

// A gun at the origin facing +z, with three lock slots, Corlan as its user
// and Grummet in its second slot; the camera at the origin looking +z; four
// targets straight ahead at 10, 12, 14 and 16 and one far off at 80.
struct SGun
{
    SGun()
    {
        m_C.m_S.m_W.m_World.m_pPages->SetKGameManager(&m_Manager);
        m_Manager.m_apLevelObjects[1] = &m_C.m_Group;
        m_Manager.m_apLevelObjects[2] = &m_Mecas;
        m_Mecas.PostLoad(eSerializationLevel);
        m_C.m_Group.m_apTable[1] = &m_Follower;
        m_Follower.m_u8HeroIndex = 1;
        m_Follower.m_pHeroGroup = &m_C.m_Group;
        m_Follower.FirstTimeInitializeDatas();
        m_Follower.InitializeDatas(true);
        m_C.m_Group.UpdateLeadersAndTrackersLists();
        qCZ4HudBridge::SetHudCallback(&m_Hud);
        // The screen's camera at the origin looking +z, synchronised with its frame.
        if (CScreen* pScreen = m_C.m_S.m_W.Screen())
        {
            pScreen->m_pCameraMovable->SetLocalMatrixToIdentity();
            m_C.m_S.m_W.m_Graphic.Update(nullptr);
        }
        g_ui16ThisRenderFrame = c_u16Frame;
        for (int i = 0; i < 5; ++i)
        {
            m_aAnims[i].duration = 0.2f;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Anims.m_ppAnimations = m_apAnims;
        m_Anims.m_u32Count = 5;
        m_Sight.m_vSize = CVector2{0.1f, 0.1f};
        for (int i = 0; i < 2; ++i)
        {
            m_aHotSpots[i].m_pNode = &m_Base;
            m_D.m_HeroHotSpots.push_back(&m_aHotSpots[i]);
        }
        float const afZ[5] = {10.0f, 12.0f, 14.0f, 16.0f, 80.0f};
        for (int i = 0; i < 5; ++i)
        {
            CTarget& r = m_aTargets[i];
            r.m_Node.LocalMatrix().pos = LwV3d{0.0f, 0.0f, afZ[i]};
            r.m_Node.m_ui16LastRenderFrame = c_u16Frame;
            r.m_apRefs[1] = &r.m_Node;
            r.m_pMirrorLockComponent = &r.m_Lock;
        }
        m_Shots.m_pfNow = &m_fNow;
        m_D.m_pLeaf = &m_Base;
        m_D.m_pCanonAnims = &m_Anims;
        m_D.m_pBaseAnims = &m_Anims;
        m_D.m_pCanon = &m_Canon;
        m_D.m_pSight = &m_Sight;
        m_D.m_pInterface = &m_Interface;
        for (int i = 0; i < 3; ++i)
        {
            m_D.m_LockMarks.push_back(&m_aLockMarks[i]);
            m_D.m_ShootMarks.push_back(&m_aShootMarks[i]);
        }
        m_D.m_pCameraTarget = &m_CameraTarget;
        m_D.m_pVolume = &m_Volume;
        m_D.m_pProjectile = &m_Shots;
        m_D.m_u8HeroSlots = 2;
        m_D.m_SlotHeroes = {&m_C.m_Leader, &m_Follower};
    }
    ~SGun()
    {
        m_Volume.m_pCollisionResults = nullptr;
        m_Gun.Destroy();
        for (CTarget& r : m_aTargets)
        {
            r.m_apRefs[1] = nullptr;
            r.m_pMirrorLockComponent = nullptr;
        }
        m_Mecas.Destroy();
        m_Anims.m_ppAnimations = nullptr;
        m_Anims.m_u32Count = 0;
        for (CSGHotSpot& r : m_aHotSpots)
        {
            r.m_pNode = nullptr;
        }
        m_Base.DetachAllChilds();
        m_Canon.DetachAllChilds();
        qCZ4HudBridge::SetHudCallback(nullptr);
        g_ui16ThisRenderFrame = 0;
        m_Follower.Destroy();
        m_C.m_Group.m_apTable[1] = nullptr;
        m_C.m_S.m_W.m_World.m_pPages->SetKGameManager(nullptr);
    }
    int Load(ESerializationType a_eType = eSerializationLevel)
    {
        CKTestMemFile out;
        klockgun::WriteGun(&out, m_D, a_eType);
        CKTestMemFile in(out.m_Bytes);
        int const iLoaded = m_Gun.Load(&in, a_eType);
        if (iLoaded == 1 && m_Gun.PostLoad(eSerializationLevel) == 1)
        {
            m_Gun.Start();
            m_Gun.SectorNowValid();
            for (CTarget& r : m_aTargets)
            {
                r.SectorNowValid();  // into the lockable list
            }
        }
        return iLoaded;
    }
    void Frame()
    {
        m_C.m_S.m_Clock.Step(c_fDt);
        m_fNow = m_C.m_S.m_Clock.GetTotal(IKTime::eGame);
        m_Manager.InternResetHeroControlInfos();
        m_Gun.Update(&m_C.m_S.m_Clock);
    }
    void Frames(int a_iCount)
    {
        for (int i = 0; i < a_iCount; ++i)
        {
            Frame();
        }
    }
    // The leader stands at the gun and takes it; frames until the gun is in use.
    bool TakeOver()
    {
        m_C.m_Leader.m_vPosition = CVector3(0.0f, 0.0f, -1.0f);
        if (m_Gun.MessageProc(CKHkLockMachineGun::c_usUse, &m_C.m_Leader) != 0)
        {
            return false;
        }
        for (int i = 0; i < 40 && m_Gun.GetState() != CKHkLockMachineGun::eGunOn; ++i)
        {
            // The follower answers the gun's offer by giving itself to it.
            if (m_Follower.ExtGetExternController() != &m_Gun)
            {
                m_Gun.MessageProc(CKHkLockMachineGun::c_usUse, &m_Follower);
            }
            Frame();
        }
        return m_Gun.GetState() == CKHkLockMachineGun::eGunOn;
    }
    // The user's stick towards world x (-1 to 1) at full intensity, and the action key.
    void Stick(float a_fX, float a_fZ, bool a_bAction)
    {
        khero::CTestHero& r = m_C.m_Leader;
        r.m_vStickDirection = CVector3(a_fX, 0.0f, a_fZ);
        r.m_u8StickIntensity = (a_fX != 0.0f || a_fZ != 0.0f) ? 255 : 0;
        r.m_fActionHoldTime = a_bAction ? r.m_fActionHoldTime + c_fDt : 0.0f;
    }
    int Locked() const
    {
        int i = 0;
        for (unsigned u = 0; u < 3; ++u)
        {
            i += m_Gun.m_apLockTargets && m_Gun.m_apLockTargets[u] ? 1 : 0;
        }
        return i;
    }

    kchallenge::SChallengeWorld m_C;
    CHealthManager m_Manager;
    khero::CTestHero m_Follower;
    CKGrpMeca m_Mecas;
    CAimHud m_Hud;
    CAnimation m_aAnims[5];
    CAnimation* m_apAnims[5] = {};
    CAnimationDictionary m_Anims;
    CAnimatedNode m_Base;
    CAnimatedNode m_Canon;
    CBillboard2d m_Sight;
    CBillboard2d m_Interface;
    CBillboard2d m_aLockMarks[3];
    CBillboard2d m_aShootMarks[3];
    CNode m_CameraTarget;
    CKBoundingSphere m_Volume;
    CSGHotSpot m_aHotSpots[2];
    CShots m_Shots;
    CTarget m_aTargets[5];
    float m_fNow = 0.0f;
    klockgun::SGunData m_D;
    CKHkLockMachineGun m_Gun;
};

TEST(CKHkLockMachineGunTest, LoadsSavesAndRefusesWhatCannotBeRead)
{
    for (ESerializationType eType : {eSerializationLevel, eSerializationGame})
    {
        SGun g;
        g.m_D.m_Speeds = {{3.0f, 2.0f, 0}, {5.0f, 1.0f, 1}};
        ASSERT_EQ(g.Load(eType), 1);
        EXPECT_EQ(g.m_Gun.m_uLockSlots, 3);
        EXPECT_EQ(g.m_Gun.m_apLockMarks[2], &g.m_aLockMarks[2]);
        EXPECT_EQ(g.m_Gun.SlotHero(1), &g.m_Follower);
        EXPECT_EQ(g.m_Gun.m_aMoveSpeeds[1].m_fTarget, 5.0f);
        EXPECT_EQ(g.m_Gun.m_uContextActionInUse, 21u);
        // Saved, it gives the fields it read (the trigger starters write nothing).
        CKTestMemFile saved;
        ASSERT_EQ(g.m_Gun.Save(&saved, eSerializationGame), 1);
        CKTestMemFile expected;
        klockgun::WriteGun(&expected, g.m_D, eSerializationGame);
        EXPECT_EQ(saved.m_Bytes, expected.m_Bytes);
    }
    SGun whole;
    whole.m_D.m_Speeds = {{3.0f, 2.0f, 0}};
    CKTestMemFile out;
    klockgun::WriteGun(&out, whole.m_D);
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKHkLockMachineGun gun;
        CKTestMemFile in(std::vector<uint8_t>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        EXPECT_EQ(gun.Load(&in, eSerializationLevel), 0) << "cut at " << uCut;
        EXPECT_EQ(gun.m_apLockMarks, nullptr) << "nothing kept, cut at " << uCut;
        EXPECT_EQ(gun.m_aMoveSpeeds, nullptr);
    }
    struct SCase
    {
        char const* m_szName;
        void (*m_pfSpoil)(SGun&);
    };
    SCase const aCases[] = {
        {"sight of another kind", [](SGun& g) { g.m_D.m_pSight = &g.m_CameraTarget; }},
        {"projectile of another kind", [](SGun& g) { g.m_D.m_pProjectile = &g.m_Sight; }},
        {"slot hero of another kind", [](SGun& g) { g.m_D.m_SlotHeroes[1] = &g.m_Sight; }},
        {"lock mark of another kind", [](SGun& g) { g.m_D.m_LockMarks[1] = &g.m_Base; }},
        {"sight speed NaN", [](SGun& g) { g.m_D.m_afSight[0] = std::numeric_limits<float>::quiet_NaN(); }},
        {"move speed infinite", [](SGun& g) { g.m_D.m_Speeds = {{std::numeric_limits<float>::infinity(), 1.0f, 0}}; }},
    };
    for (SCase const& c : aCases)
    {
        SGun g;
        c.m_pfSpoil(g);
        EXPECT_EQ(g.Load(), 0) << c.m_szName;
    }
    // A second record replaces the first's arrays (the leak checker sees them otherwise).
    SGun twice;
    ASSERT_EQ(twice.Load(), 1);
    twice.m_D.m_u8LockSlots = 1;
    ASSERT_EQ(twice.Load(), 1);
    EXPECT_EQ(twice.m_Gun.m_uLockSlots, 1);
}

// Each field of the record takes its own value, so that two fields read in
// each other's place fail here (the save test above writes back what was
// read, which a swap in both directions would pass).
TEST(CKHkLockMachineGunTest, EachStoredFieldLandsInItsOwnMember)
{
    CAnimationDictionary baseAnims;
    CKSoundDictionaryID sounds;
    CCollisionMesh aMeshes[2];
    CKCameraSector aSectors[2];
    CKFlaggedPath path;
    CSGHotSpot aSpots[2];  // canon, muzzle
    CAnimationDictionary aHeroAnims[2];
    SGun g;
    klockgun::SGunData& d = g.m_D;
    d.m_u8Damage = 7;
    kmeca::FillCountingUp(d.m_afSight, 1.5f);
    d.m_u8GunFlags = 2;
    kmeca::FillCountingUp(d.m_afLock, 11.5f);
    d.m_fLockDistance = 21.0f;
    d.m_fReserved = 22.0f;
    d.m_u32ActionFree = 31;
    d.m_u32ActionInUse = 32;
    kmeca::FillCountingUp(d.m_afHeat, 41.5f);
    d.m_pBaseAnims = &baseAnims;
    d.m_pSounds = &sounds;
    d.m_apMeshes[0] = &aMeshes[0];
    d.m_apMeshes[1] = &aMeshes[1];
    d.m_pAmmoCounter = &g.m_Follower;
    d.m_pSectorOn = &aSectors[0];
    d.m_pSectorUse = &aSectors[1];
    d.m_pPath = &path;
    d.m_pCanonHotSpot = &aSpots[0];
    d.m_pMuzzleHotSpot = &aSpots[1];
    d.m_HeroAnims = {&aHeroAnims[0], &aHeroAnims[1]};
    d.m_Speeds = {{3.0f, 2.0f, 5}, {6.0f, 4.0f, 9}};
    CKTestMemFile out;
    klockgun::WriteGun(&out, d);
    CKTestMemFile in(out.m_Bytes);
    CKHkLockMachineGun gun;
    ASSERT_EQ(gun.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(gun.m_uDamage, 7);
    float const afSight[8] = {gun.m_fSightSpeed, gun.m_fSightAcceleration, gun.m_fMarginX,  gun.m_fMarginY,
                              gun.m_fYawLimit,   gun.m_fPitchMax,          gun.m_fPitchMin, gun.m_fTurnSpeed};
    float const afLock[4] = {gun.m_fLockRadius, gun.m_fMarkWidth, gun.m_fMarkHeight, gun.m_fProjectileSpeed};
    float const afHeat[6] = {gun.m_fOverheatTime, gun.m_fOverheatWarnTime, gun.m_fOverheatShake,
                             gun.m_fWarnShake,    gun.m_fHitSleepTime,     gun.m_fFireRepeatDelay};
    kmeca::ExpectCountingUp(afSight, 8, 1.5f, "sight float");
    EXPECT_EQ(gun.m_uGunFlags, 2);
    kmeca::ExpectCountingUp(afLock, 4, 11.5f, "lock float");
    EXPECT_EQ(gun.m_uLockSlots, d.m_u8LockSlots);
    EXPECT_EQ(gun.m_fLockDistance, 21.0f);
    EXPECT_EQ(gun.m_fReserved, 22.0f);
    EXPECT_EQ(gun.m_uContextActionFree, 31u);
    EXPECT_EQ(gun.m_uContextActionInUse, 32u);
    kmeca::ExpectCountingUp(afHeat, 6, 41.5f, "heat float");
    IKSerializable const* const apRead[] = {gun.m_pCanonAnims,     gun.m_pBaseAnims,      gun.m_pSounds,
                                            gun.m_pCanon,          gun.m_apCollisionMeshes[0], gun.m_apCollisionMeshes[1],
                                            gun.m_pAmmoCounter,    gun.m_pInterface,      gun.m_pSight,
                                            gun.m_pCameraSectorOn, gun.m_pCameraSectorUse, gun.m_pCameraTarget,
                                            gun.m_pVolume,         gun.m_pProjectile,     gun.m_pPath,
                                            gun.m_pCanonHotSpot,   gun.m_pMuzzleHotSpot};
    IKSerializable const* const apWritten[] = {d.m_pCanonAnims, d.m_pBaseAnims,    d.m_pSounds,   d.m_pCanon,
                                               d.m_apMeshes[0], d.m_apMeshes[1],   d.m_pAmmoCounter, d.m_pInterface,
                                               d.m_pSight,      d.m_pSectorOn,     d.m_pSectorUse, d.m_pCameraTarget,
                                               d.m_pVolume,     d.m_pProjectile,   d.m_pPath,     d.m_pCanonHotSpot,
                                               d.m_pMuzzleHotSpot};
    kmeca::ExpectSameReferences(apRead, apWritten, std::size(apRead), "reference");
    for (unsigned i = 0; i < gun.m_uLockSlots; ++i)
    {
        EXPECT_EQ(gun.m_apLockMarks[i], d.m_LockMarks[i]) << "lock mark " << i;
        EXPECT_EQ(gun.m_apShootMarks[i], d.m_ShootMarks[i]) << "shoot mark " << i;
    }
    ASSERT_EQ(gun.m_uHeroSlots, 2);
    for (unsigned i = 0; i < 2; ++i)
    {
        EXPECT_EQ(gun.m_apSlotHeroes[i], d.m_SlotHeroes[i]) << "slot hero " << i;
        EXPECT_EQ(gun.m_apHeroAnims[i], d.m_HeroAnims[i]) << "hero animations " << i;
        EXPECT_EQ(gun.m_apHeroHotSpots[i], d.m_HeroHotSpots[i]) << "hero hot spot " << i;
    }
    ASSERT_EQ(gun.m_uMoveSpeedCount, 2);
    EXPECT_EQ(gun.m_aMoveSpeeds[1].m_fTarget, 6.0f);
    EXPECT_EQ(gun.m_aMoveSpeeds[1].m_fRate, 4.0f);
    EXPECT_EQ(gun.m_aMoveSpeeds[1].m_u32Flag, 9u);
    gun.Destroy();
}

TEST(CKHkLockMachineGunTest, ALeaderTakesItOverWithItsSlotHeroUnlessTheSlotHeroRefuses)
{
    SGun g;
    ASSERT_EQ(g.Load(), 1);
    uint32_t au32Query[2] = {0, 0};
    g.m_Gun.MessageProc(CKHkLockMachineGun::c_usContextAction, au32Query);
    EXPECT_EQ(au32Query[0], 20u) << "out of use";
    // Offered to a leader within 2 of the canon.
    g.m_C.m_Leader.m_vPosition = CVector3(0.0f, 0.0f, -1.5f);
    g.Frame();
    uint32_t u32Priority = 0;
    EXPECT_EQ(g.m_Manager.GetUsableObjectOffer(u32Priority), &g.m_Gun);
    g.m_C.m_Leader.m_vPosition = CVector3(0.0f, 0.0f, -2.5f);
    g.Frame();
    EXPECT_EQ(g.m_Manager.GetUsableObjectOffer(u32Priority), nullptr);

    // A slot hero that refuses outside control leaves the message unhandled.
    g.m_Follower.m_bCanTakeControl = false;
    EXPECT_EQ(g.m_Gun.MessageProc(CKHkLockMachineGun::c_usUse, &g.m_C.m_Leader), 1u);
    EXPECT_EQ(g.m_Gun.m_pUser, nullptr);
    EXPECT_EQ(g.m_Gun.MessageProc(CKHkLockMachineGun::c_usUse, &g.m_Sight), 1u) << "data that is no hero";
    g.m_Follower.m_bCanTakeControl = true;

    g.m_Follower.m_Log.clear();
    ASSERT_TRUE(g.TakeOver());
    EXPECT_EQ(g.m_Gun.m_pUser, &g.m_C.m_Leader);
    EXPECT_EQ(g.m_C.m_Leader.ExtGetExternController(), &g.m_Gun);
    EXPECT_EQ(g.m_Follower.ExtGetExternController(), &g.m_Gun);
    EXPECT_TRUE(g.m_C.m_Group.ExtGetManualSwitchDisabled());
    EXPECT_TRUE(g.m_Hud.m_bShown);
    EXPECT_TRUE(g.m_Sight.IsEnabled());
    EXPECT_EQ(g.m_Sight.m_Color.a, 255);
    g.m_Gun.MessageProc(CKHkLockMachineGun::c_usContextAction, au32Query);
    EXPECT_EQ(au32Query[0], 21u) << "in use";

    // Jumping leaves: the sight fades, the canon turns back, both heroes go free.
    g.m_C.m_Leader.m_u32ControlFlags |= IKHkHero::eCtrlStickJump;
    g.Frame();
    EXPECT_EQ(g.m_Gun.GetState(), CKHkLockMachineGun::eGunLeave);
    g.m_C.m_Leader.m_u32ControlFlags &= ~uint32_t(IKHkHero::eCtrlStickJump);
    for (int i = 0; i < 60 && g.m_Gun.GetState() != CKHkLockMachineGun::eGunOff; ++i)
    {
        g.Frame();
    }
    EXPECT_EQ(g.m_Gun.GetState(), CKHkLockMachineGun::eGunOff);
    EXPECT_EQ(g.m_Gun.m_pUser, nullptr);
    EXPECT_EQ(g.m_C.m_Leader.ExtGetExternController(), nullptr);
    EXPECT_EQ(g.m_Follower.ExtGetExternController(), nullptr);
    EXPECT_FALSE(g.m_C.m_Group.ExtGetManualSwitchDisabled());
    EXPECT_FALSE(g.m_Sight.IsEnabled());
    g.Frame();
    EXPECT_FALSE(g.m_Hud.m_bShown);
}

// A slot hero whose node has no take-over animation to play has ended it:
// the take-over goes on rather than hold both heroes at the gun for ever.
// While the sight fades out on leaving, every hero at the gun goes on
// playing its animation, the slot heroes as well as the user.
TEST(CKHkLockMachineGunTest, AHeroWithNoTakeOverAnimationMansTheGunAndAnimatesWhileTheSightFades)
{
    SGun g;
    CAnimatedNode followerNode;  // after the world, whose scene library makes its frame
    g.m_Follower.m_apRefs[1] = &followerNode;
    ASSERT_EQ(g.Load(), 1);
    bool const bTaken = g.TakeOver();
    EXPECT_TRUE(bTaken);
    if (!bTaken)
    {
        g.m_Follower.m_apRefs[1] = nullptr;
        KMecaDetach(&followerNode);
        return;
    }
    g.m_C.m_Leader.m_u32ControlFlags |= IKHkHero::eCtrlStickJump;
    g.Frame();
    g.m_C.m_Leader.m_u32ControlFlags &= ~uint32_t(IKHkHero::eCtrlStickJump);
    ASSERT_EQ(g.m_Gun.GetState(), CKHkLockMachineGun::eGunLeave);
    ASSERT_GT(g.m_Gun.m_fSightAlpha, 0.0f) << "still fading";
    float const fBefore = followerNode.m_fTime;
    g.Frame();
    EXPECT_NEAR(followerNode.m_fTime, fBefore + c_fDt, 1e-6f);
    g.m_Follower.m_apRefs[1] = nullptr;
    KMecaDetach(&followerNode);
}

// A hero at the gun goes from its take-over animation to animation 0, and
// from one animation to the next while in use, blended from its frozen pose
// over 0.2 s rather than at once.
TEST(CKHkLockMachineGunTest, AHeroAtTheGunBlendsFromOneAnimationToTheNext)
{
    SGun g;
    CAnimatedNode followerNode;  // after the world, whose scene library makes its frame
    kgl::CTestBlendingNode blending(followerNode);
    g.m_Follower.m_apRefs[1] = &followerNode;
    g.m_D.m_HeroAnims = {&g.m_Anims, &g.m_Anims};
    ASSERT_EQ(g.Load(), 1);
    bool const bTaken = g.TakeOver();
    EXPECT_TRUE(bTaken);
    auto const ExpectBlendedTo = [&](unsigned a_uAnimation, char const* a_szWhen) {
        EXPECT_EQ(followerNode.m_pNextAnimation, g.m_apAnims[a_uAnimation]) << a_szWhen;
        EXPECT_EQ(followerNode.GetBlendingKind(), uint32_t(CAnimatedNode::eBlendFromFrozenPose)) << a_szWhen;
        EXPECT_EQ(followerNode.m_fBlendDuration, 0.2f) << a_szWhen;
    };
    if (bTaken)
    {
        ExpectBlendedTo(0, "take-over done");
        g.Stick(1.0f, 0.0f, false);
        g.Frame();
        unsigned const uTurn = g.m_Gun.m_auHeroAnim[1];
        if (uTurn == 2 || uTurn == 3)
        {
            ExpectBlendedTo(uTurn, "turning");
        }
        else
        {
            ADD_FAILURE() << "a turning animation, not " << uTurn;
        }
    }
    g.m_Follower.m_apRefs[1] = nullptr;
    KMecaDetach(&followerNode);
}

TEST(CKHkLockMachineGunTest, TheSightStaysOnScreenAndSlidesBackOutOfAMargin)
{
    SGun g;
    ASSERT_EQ(g.Load(), 1);
    ASSERT_TRUE(g.TakeOver());
    g.Stick(-1.0f, 0.0f, false);
    g.Frames(60);
    float const e = 0.05f;
    EXPECT_FLOAT_EQ(std::max(g.m_Gun.m_fSightX, 1.0f - g.m_Gun.m_fSightX), 1.0f - e) << "held at an edge";
    float const fEdge = g.m_Gun.m_fSightX;
    EXPECT_NEAR(g.m_Hud.m_fX, fEdge, 1e-6f);
    EXPECT_NEAR(g.m_Hud.m_fY, 1.0f - g.m_Gun.m_fSightY, 1e-6f) << "the HUD's y counts from the top";
    // Released at the edge it stays; released inside the margin it slides back to the margin's limit.
    g.Stick(0.0f, 0.0f, false);
    g.Frames(10);
    EXPECT_EQ(g.m_Gun.m_fSightX, fEdge);
    bool const bLeft = fEdge < 0.5f;
    g.m_Gun.m_fSightX = bLeft ? 0.07f : 0.93f;
    g.Frames(60);
    // Out of the margin, a little past its limit as the smoothed speed dies down.
    float const fOut = bLeft ? g.m_Gun.m_fSightX - 0.1f : 0.9f - g.m_Gun.m_fSightX;
    EXPECT_GE(fOut, 0.0f) << "slid back out of the margin";
    EXPECT_LT(fOut, 0.05f) << "and stopped near its limit";
    g.Stick(0.0f, 1.0f, false);
    g.Frames(60);
    EXPECT_FLOAT_EQ(std::max(g.m_Gun.m_fSightY, 1.0f - g.m_Gun.m_fSightY), 1.0f - e);
}

// The sight goes where the stick points on the screen: the user's stick
// direction is the heroes' own (the virtual stick turned onto the camera's
// forward axis), with the camera looking along +z or along +x; only the
// up-down axis follows the pad's inversion.
TEST(CKHkLockMachineGunTest, TheSightFollowsTheStickOnTheScreen)
{
    struct SCase
    {
        float m_fStickX, m_fStickY;  // the virtual stick: right, up
        CVector3 m_vCameraAt;
        bool m_bInverted;
        float m_fX, m_fY;  // where the sight goes: 0, 0.05 or 0.95
    };
    CVector3 const vZ(0.0f, 0.0f, 1.0f), vX(1.0f, 0.0f, 0.0f);
    SCase const aCases[] = {
        {1.0f, 0.0f, vZ, false, 0.95f, 0.5f}, {-1.0f, 0.0f, vZ, false, 0.05f, 0.5f},
        {0.0f, 1.0f, vZ, false, 0.5f, 0.95f}, {0.0f, -1.0f, vZ, false, 0.5f, 0.05f},
        {1.0f, 0.0f, vX, false, 0.95f, 0.5f}, {0.0f, 1.0f, vX, false, 0.5f, 0.95f},
        {1.0f, 0.0f, vZ, true, 0.95f, 0.5f},  {0.0f, 1.0f, vZ, true, 0.5f, 0.05f},
    };
    for (SCase const& c : aCases)
    {
        SGun g;
        g.m_D.m_afSight[2] = g.m_D.m_afSight[3] = 0.0f;  // no margins: the view stays
        ASSERT_EQ(g.Load(), 1);
        ASSERT_TRUE(g.TakeOver());
        g.m_Manager.m_bPadInverted = c.m_bInverted;
        g.m_C.m_Camera.m_vCurrentAt = c.m_vCameraAt;
        // As the heroes turn their stick: its values negated, then onto the camera's forward axis.
        CVector3 vDirection = c.m_vCameraAt;
        TurnDirectionXZ(vDirection, GetMinYAngleBetweenVectors(vZ, CVector3(-c.m_fStickX, 0.0f, c.m_fStickY)));
        g.Stick(vDirection.x, vDirection.z, false);
        g.Frames(60);
        std::string const sCase = std::to_string(c.m_fStickX) + " " + std::to_string(c.m_fStickY) + " at x " +
                                  std::to_string(c.m_vCameraAt.x) + (c.m_bInverted ? " inverted" : "");
        EXPECT_NEAR(g.m_Gun.m_fSightX, c.m_fX, 1e-4f) << sCase;
        EXPECT_NEAR(g.m_Gun.m_fSightY, c.m_fY, 1e-4f) << sCase;
    }
}

TEST(CKHkLockMachineGunTest, TheYawStopsAtItsLimitOrTurnsAFullCircleAt180)
{
    for (float fLimit : {45.0f, 180.0f})
    {
        SGun g;
        g.m_D.m_afSight[4] = fLimit;
        ASSERT_EQ(g.Load(), 1);
        ASSERT_TRUE(g.TakeOver());
        g.Stick(-1.0f, 0.0f, false);
        float fTurned = 0.0f;
        float fLast = g.m_Gun.m_fYaw;
        for (int i = 0; i < 200; ++i)
        {
            g.Frame();
            float d = g.m_Gun.m_fYaw - fLast;
            d += d > 180.0f ? -360.0f : d < -180.0f ? 360.0f : 0.0f;
            fTurned += std::fabs(d);
            fLast = g.m_Gun.m_fYaw;
            EXPECT_LE(std::fabs(g.m_Gun.m_fYaw), fLimit);
            EXPECT_GT(g.m_Gun.m_fYaw, -180.0f);
        }
        if (fLimit < 180.0f)
        {
            EXPECT_FLOAT_EQ(std::fabs(g.m_Gun.m_fYaw), 45.0f);
        }
        else
        {
            EXPECT_GT(fTurned, 360.0f) << "a full circle and more";
        }
    }
}

// The view pitches about the camera target's own right axis: a gun facing
// along x must tilt its view up or down, not roll it about x.
TEST(CKHkLockMachineGunTest, ThePitchTiltsTheViewAboutItsOwnRightAxisWhicheverWayTheGunFaces)
{
    for (float fHeading : {0.0f, 90.0f, -135.0f})
    {
        SGun g;
        g.m_Base.SetLocalOrientation(CVector3(0.0f, 1.0f, 0.0f), fHeading);
        ASSERT_EQ(g.Load(), 1);
        ASSERT_TRUE(g.TakeOver()) << fHeading;
        g.Stick(0.0f, 1.0f, false);
        for (int i = 0; i < 40 && g.m_Gun.m_fPitch == 0.0f; ++i)
        {
            g.Frame();
        }
        g.Frames(5);
        ASSERT_NE(g.m_Gun.m_fPitch, 0.0f) << fHeading << ": the sight reached a margin";
        LwMatrix const& t = g.m_CameraTarget.LocalMatrix();
        EXPECT_NEAR(t.right.y, 0.0f, 1e-4f) << fHeading << ": no roll";
        EXPECT_NEAR(std::fabs(t.at.y), std::sin(std::fabs(g.m_Gun.m_fPitch) * 0.01745329f), 1e-3f) << fHeading;
    }
}

TEST(CKHkLockMachineGunTest, LocksAreRefusedFarOffRefusedByTheTargetOrWithEverySlotTaken)
{
    SGun g;
    ASSERT_EQ(g.Load(), 1);
    ASSERT_TRUE(g.TakeOver());
    CScreen* pScreen = g.m_C.m_S.m_W.Screen();
    ASSERT_NE(pScreen, nullptr);
    CVector2 vPixel;
    pScreen->WorldToScreen(CVector3(0.0f, 0.0f, 10.0f), vPixel);
    ASSERT_NEAR(vPixel.x, 160.0f, 1.0f) << "the targets straight ahead, under the sight";
    g.m_aTargets[1].m_bRefuse = true;
    g.Stick(0.0f, 0.0f, true);
    g.Frames(2);
    EXPECT_EQ(g.Locked(), 3) << "every slot";
    for (int i : {0, 2, 3})
    {
        EXPECT_EQ(g.m_aTargets[i].m_Lock.m_iLocked, 1) << i;
    }
    EXPECT_EQ(g.m_aTargets[1].m_Lock.m_iLocked, 0) << "refused by the target";
    EXPECT_EQ(g.m_aTargets[4].m_Lock.m_iLocked, 0) << "beyond the lock distance";
    EXPECT_TRUE(g.m_aLockMarks[2].IsEnabled());
    EXPECT_NE(g.m_Gun.m_uFlags & CKHkLockMachineGun::c_u8AllLocked, 0);
    // A target no longer drawn is dropped and unlocked.
    g.m_aTargets[0].m_Node.m_ui16LastRenderFrame = 3;
    g.Frame();
    EXPECT_EQ(g.m_aTargets[0].m_Lock.m_iUnlocked, 1);
    EXPECT_EQ(g.m_Gun.m_apLockTargets[0], nullptr);
    // The pause menu drops every lock.
    g.m_Gun.OnPauseMenuAskFromPlay(true);
    EXPECT_EQ(g.Locked(), 0);
    EXPECT_EQ(g.m_aTargets[2].m_Lock.m_iUnlocked, 1);
    EXPECT_EQ(g.m_aTargets[3].m_Lock.m_iUnlocked, 1);
}

// A wall 3 high across the view between the first target (z 10) and the
// others, on a ground of the level's only loaded sector.
struct SWallLevel
{
    explicit SWallLevel(CKYellowPages* a_pPages) : m_pPages(a_pPages)
    {
        kwn::SMeshData d;
        d.m_Vertices = {{-5.0f, 0.0f, 11.0f}, {5.0f, 0.0f, 11.0f}, {0.0f, 0.0f, 20.0f}};
        d.m_Faces = {{0, 1, 2}};
        d.m_EdgesWithHeights = {{0, 1, 3.0f, 3.0f}};
        d.m_vMin = {-5.0f, 0.0f, 11.0f};
        d.m_vMax = {5.0f, 3.0f, 20.0f};
        CKTestMemFile file;
        kwn::GroundData(d)(&file);
        file.m_uPosition = 0;
        m_bLoaded = m_Ground.Load(&file, eSerializationLevel) == 1;
        m_oLevel.emplace(m_pPages, std::vector<CGround*>{&m_Ground});
        m_Pad.assign(c_uScratchPadSize, 0);
        m_Collision.m_pScratchPad = m_Pad.data();
        m_pPages->SetServiceCollision(&m_Collision);
    }
    ~SWallLevel() { m_pPages->SetServiceCollision(nullptr); }
    CKYellowPages* m_pPages;
    CGround m_Ground;
    std::optional<kwn::SGroundLevel> m_oLevel;
    std::vector<unsigned char> m_Pad;
    CKSrvCollision m_Collision;
    bool m_bLoaded = false;
};

TEST(CKHkLockMachineGunTest, ATargetBehindAWallIsNotLockedUnlessTheWallIsItsOwnMesh)
{
    SGun g;
    SWallLevel wall(g.m_C.m_S.m_W.m_World.m_pPages);
    ASSERT_TRUE(wall.m_bLoaded);
    ASSERT_EQ(g.Load(), 1);
    ASSERT_TRUE(g.TakeOver());
    g.Stick(0.0f, 0.0f, true);
    g.Frames(2);
    EXPECT_EQ(g.Locked(), 1) << "the three behind the wall stay free";
    EXPECT_EQ(g.m_Gun.m_apLockTargets[0], &g.m_aTargets[0]);
    // The wall is the second target's own mesh: off while its line of sight is tested (so it locks), on again after.
    g.m_aTargets[1].m_pOwnMesh = &wall.m_Ground;
    g.Frames(2);
    EXPECT_EQ(g.Locked(), 2);
    EXPECT_EQ(g.m_Gun.m_apLockTargets[1], &g.m_aTargets[1]);
    EXPECT_EQ(g.m_aTargets[2].m_Lock.m_iLocked, 0);
    EXPECT_NE(wall.m_Ground.m_ui16Flags & ICollisionMesh::c_ui16FlagActive, 0) << "switched back on";
}

TEST(CKHkLockMachineGunTest, ThreeLockedSlotsFireThreeByThreeThenAStraightShotAndATapFiresOnce)
{
    SGun g;
    g.m_D.m_afHeat[5] = 0.0f;  // no repeat delay
    ASSERT_EQ(g.Load(), 1);
    ASSERT_TRUE(g.TakeOver());
    g.Stick(0.0f, 0.0f, true);
    g.Frames(3);
    ASSERT_EQ(g.Locked(), 3);
    g.Stick(0.0f, 0.0f, false);
    g.Frames(12);
    ASSERT_EQ(g.m_Shots.m_Shots.size(), 10u);
    IKHook* const apTargets[3] = {&g.m_aTargets[0], &g.m_aTargets[1], &g.m_aTargets[2]};
    for (unsigned u = 0; u < 9; ++u)
    {
        CShots::SShot const& r = g.m_Shots.m_Shots[u];
        EXPECT_EQ(r.m_pTarget, apTargets[u / 3]) << u;
        EXPECT_FLOAT_EQ(r.m_fTime, g.m_Shots.m_Shots[u / 3 * 3].m_fTime) << "three at once, " << u;
        // About the world x axis by 0, +45 and -45 degrees.
        float const afY[3] = {0.0f, -0.70710677f, 0.70710677f};
        EXPECT_NEAR(r.m_vDirection.y, afY[u % 3], 1e-5f) << u;
    }
    for (unsigned u = 3; u < 9; u += 3)
    {
        float const fGap = g.m_Shots.m_Shots[u].m_fTime - g.m_Shots.m_Shots[u - 3].m_fTime;
        EXPECT_GT(fGap, 0.1f - 1e-4f) << u;
        EXPECT_LT(fGap, 0.1f + c_fDt + 1e-4f) << u;
    }
    EXPECT_EQ(g.m_Shots.m_Shots[9].m_pTarget, nullptr) << "then a straight shot";
    EXPECT_FLOAT_EQ(g.m_Shots.m_Shots[9].m_fTime, g.m_Shots.m_Shots[6].m_fTime);
    EXPECT_EQ(g.m_Gun.m_uShotIndex, 0);
    for (IKHook* p : apTargets)
    {
        EXPECT_TRUE(static_cast<CTarget*>(p)->m_Lock.m_bShot);
    }

    // A tap: one straight shot, nothing locked (the targets just shot are shoot targets).
    g.m_Shots.m_Shots.clear();
    for (CTarget& r : g.m_aTargets)
    {
        r.m_Node.m_ui16LastRenderFrame = 3;  // out of view
    }
    g.Stick(0.0f, 0.0f, true);
    g.Frame();
    g.Stick(0.0f, 0.0f, false);
    g.Frames(5);
    ASSERT_EQ(g.m_Shots.m_Shots.size(), 1u);
    EXPECT_EQ(g.m_Shots.m_Shots[0].m_pTarget, nullptr);
}

TEST(CKHkLockMachineGunTest, AHitCostsLifeMakesItImmuneAndHeatsItMeanwhile)
{
    SGun g;
    SWallLevel level(g.m_C.m_S.m_W.m_World.m_pPages);  // a collision service to wake the volume
    ASSERT_EQ(g.Load(), 1);
    ASSERT_TRUE(g.TakeOver());
    // In use the volume meets everything, the enemies' projectiles too; asleep, nothing.
    uint8_t const u8AwakeForAll = CKSrvCollision::c_u8FlagAwakeForPairs | CKSrvCollision::c_u8FlagAwakeForProjectiles;
    EXPECT_EQ(g.m_Volume.m_ui8BVFlags & u8AwakeForAll, u8AwakeForAll);
    CKBoundingSphere club;
    kmeca::CTestMeca enemy;
    club.m_pOwner = &enemy;
    kmeca::CTestPair pair(&g.m_Volume, &club, CVector3());
    g.m_Volume.m_pCollisionResults = static_cast<ICollision*>(&pair);
    g.Frame();
    EXPECT_EQ(g.m_Manager.m_iDamage, 1);
    EXPECT_FALSE(g.m_Gun.m_bVolumeAwake);
    EXPECT_EQ(g.m_Volume.m_ui8BVFlags & u8AwakeForAll, 0);
    g.Frames(10);  // 0.5 s of the 1 s immunity
    EXPECT_EQ(g.m_Manager.m_iDamage, 1) << "immune";
    EXPECT_NEAR(g.m_Gun.Heat(), 0.55f, 1e-4f) << "heating while immune";
    g.Frames(12);
    EXPECT_EQ(g.m_Manager.m_iDamage, 2) << "hit again once awake";
    g.m_Volume.m_pCollisionResults = nullptr;
    g.Frames(21);
    EXPECT_EQ(g.m_Volume.m_ui8BVFlags & u8AwakeForAll, u8AwakeForAll) << "awake for all again";
    // No health left: the gun is left at once.
    g.m_Manager.m_u8Health = 0;
    g.Frame();
    EXPECT_EQ(g.m_Gun.GetState(), CKHkLockMachineGun::eGunOff);
    EXPECT_EQ(g.m_Gun.m_pUser, nullptr);
}

TEST(CKHkLockMachineGunTest, HeldTooLongItOverheatsAndDropsItsLocks)
{
    SGun g;
    ASSERT_EQ(g.Load(), 1);
    ASSERT_TRUE(g.TakeOver());
    g.Stick(0.0f, 0.0f, true);
    g.Frames(3);
    ASSERT_EQ(g.Locked(), 3);
    g.Frames(36);  // 1.95 s held: below the warning
    EXPECT_EQ(g.Locked(), 3);
    EXPECT_EQ(g.m_Gun.Overheat(), 0.0f);
    g.Frames(10);  // 2.45 s: half way through the warning
    EXPECT_NEAR(g.m_Gun.Overheat(), 0.45f, 0.03f);
    EXPECT_EQ(g.Locked(), 3);
    g.Frames(12);  // past 3 s
    EXPECT_EQ(g.Locked(), 0);
    EXPECT_EQ(g.m_aTargets[0].m_Lock.m_iUnlocked, 1);
    g.Frames(3);
    EXPECT_EQ(g.Locked(), 0) << "no lock while overheated";
    // An overheat time at or below the warning divides by nothing: full heat at once.
    g.m_Gun.m_fOverheatWarnTime = g.m_Gun.m_fOverheatTime = 5.0f;
    g.m_Gun.m_fHeat = 5.0f;
    EXPECT_EQ(g.m_Gun.Overheat(), 1.0f);
}

TEST(CKHkLockMachineGunTest, AGroundDeathPutsItBackAtRest)
{
    SGun g;
    ASSERT_EQ(g.Load(), 1);
    ASSERT_TRUE(g.TakeOver());
    g.m_C.m_Leader.m_bGroundDeath = true;
    g.Frame();
    EXPECT_EQ(g.m_Gun.GetState(), CKHkLockMachineGun::eGunOff);
    EXPECT_EQ(g.m_Gun.m_pUser, nullptr);
    EXPECT_EQ(g.m_C.m_Leader.ExtGetExternController(), nullptr);
    EXPECT_FALSE(g.m_Sight.IsEnabled());
}

// A gun's path: a line through the points given, flagged at the distances
// given (none of them starting anything until a test listens to them).
struct STravelPath
{
    STravelPath(std::vector<CVector3> const& a_Points, std::vector<float> const& a_Flags)
    {
        CKTestMemFile out;
        m_bLoaded = kmeca::LoadTestLine(m_Line, a_Points) && kmeca::WriteTestFlaggedPath(&out, &m_Line, a_Flags);
        CKTestMemFile in(out.m_Bytes);
        m_bLoaded = m_bLoaded && m_Path.Load(&in, eSerializationLevel) == 1;
    }
    CKLine m_Line;
    CKFlaggedPath m_Path;
    bool m_bLoaded = false;
};

// A 10 long path, 5 along z then 5 along x, flagged at 0 and 2.6. The first
// speed entry holds at the start only (its flag index names no flag); past
// it, before any flag beyond 0, the entry of flag 0; from 2.6 on, the entry
// of flag 1, reached at its rate (2.5 a frame). At 0.05 s a frame: 1 the
// first frame, then 0.25 a frame to 2.75 (frame 8, past flag 1), 0.375 once
// as the speed rises, then 0.5 a frame: 9.625 at frame 22, the end at 23.
TEST(CKHkLockMachineGunTest, ATravellingGunRunsItsPathAtItsFlagsSpeedsThenLoopsOrStopsAtItsEnd)
{
    for (bool bLoop : {false, true})
    {
        STravelPath path({CVector3(0, 0, 0), CVector3(0, 0, 5), CVector3(5, 0, 5)}, {0.0f, 2.6f});
        ASSERT_TRUE(path.m_bLoaded);
        kdoor::STestTrigger aFlags[2] = {kdoor::STestTrigger(path.m_Path.m_pTriggerStarters[0]),
                                         kdoor::STestTrigger(path.m_Path.m_pTriggerStarters[1])};
        SGun g;
        g.m_D.m_pPath = &path.m_Path;
        g.m_D.m_u8GunFlags = bLoop ? CKHkLockMachineGun::c_u8FlagLoop : 0;
        g.m_D.m_Speeds = {{20.0f, 1000.0f, 9}, {5.0f, 1000.0f, 0}, {10.0f, 50.0f, 1}};
        ASSERT_EQ(g.Load(), 1);
        ASSERT_TRUE(g.TakeOver());
        ASSERT_EQ(g.m_Gun.m_fPathPos, 0.0f) << "at the start while taken over";
        aFlags[0].Fired();
        aFlags[1].Fired();
        std::string const sCase = bLoop ? "looping" : "stopping";
        std::vector<float> positions{0.0f};
        std::vector<LwMatrix> matrices{g.m_Base.LocalMatrix()};
        std::vector<CVector3> canons{CVector3()};  // where the canon and the camera's target are, when together
        std::vector<int> aFired[2];
        for (int iFrame = 1; iFrame <= 40; ++iFrame)
        {
            g.Frame();
            ASSERT_EQ(g.m_Gun.GetState(), CKHkLockMachineGun::eGunOn);
            positions.push_back(g.m_Gun.m_fPathPos);
            matrices.push_back(g.m_Base.LocalMatrix());
            CVector3 const vCanon(g.m_Canon.LocalMatrix().pos);
            CVector3 const vTarget(g.m_CameraTarget.LocalMatrix().pos);
            canons.push_back(KVec::Length(KVec::Sub(vCanon, vTarget)) < 1e-6f ? vCanon : CVector3(-99, -99, -99));
            for (int f = 0; f < 2; ++f)
            {
                if (aFlags[f].Fired())
                {
                    aFired[f].push_back(iFrame);
                }
            }
        }
        struct SAt
        {
            int m_iFrame;
            float m_fPos;
        };
        std::vector<SAt> at = {{1, 1.0f},   {2, 1.25f},  {8, 2.75f},  {9, 3.125f},
                               {10, 3.625f}, {15, 6.125f}, {22, 9.625f}};
        if (bLoop)
        {
            // On from the start, at flag 0's speed again: past 2.6 at frame 33.
            at.insert(at.end(), {{23, 0.125f}, {24, 0.375f}, {33, 2.625f}});
        }
        else
        {
            at.insert(at.end(), {{23, 10.0f}, {24, 10.0f}, {40, 10.0f}});
        }
        for (SAt const& r : at)
        {
            EXPECT_NEAR(positions[size_t(r.m_iFrame)], r.m_fPos, 1e-5f) << sCase << ", frame " << r.m_iFrame;
        }
        // Each flag fires as the gun passes it; a lap passes flag 0 again, never flag 1 backwards.
        EXPECT_EQ(aFired[0], bLoop ? (std::vector<int>{1, 23}) : (std::vector<int>{1})) << sCase;
        EXPECT_EQ(aFired[1], bLoop ? (std::vector<int>{8, 33}) : (std::vector<int>{8})) << sCase;

        // The base on the path facing along it, the canon and the camera's target on the base.
        struct SPlace
        {
            int m_iFrame;
            CVector3 m_vAt, m_vForward;
        };
        std::vector<SPlace> const aPlaces = {
            {9, CVector3(0, 0, 3.125f), CVector3(0, 0, 1)},
            {15, CVector3(1.125f, 0, 5), CVector3(1, 0, 0)},
            bLoop ? SPlace{24, CVector3(0, 0, 0.375f), CVector3(0, 0, 1)}
                  : SPlace{40, CVector3(5, 0, 5), CVector3(1, 0, 0)},
        };
        for (SPlace const& r : aPlaces)
        {
            std::string const sAt = sCase + ", frame " + std::to_string(r.m_iFrame);
            LwMatrix const& m = matrices[size_t(r.m_iFrame)];
            EXPECT_NEAR(m.pos.x, r.m_vAt.x, 1e-5f) << sAt;
            EXPECT_NEAR(m.pos.z, r.m_vAt.z, 1e-5f) << sAt;
            EXPECT_NEAR(m.at.x, r.m_vForward.x, 1e-5f) << sAt;
            EXPECT_NEAR(m.at.z, r.m_vForward.z, 1e-5f) << sAt;
            EXPECT_NEAR(m.right.x, r.m_vForward.z, 1e-5f) << "right (t.z, 0, -t.x), " << sAt;
            EXPECT_NEAR(m.right.z, -r.m_vForward.x, 1e-5f) << sAt;
            EXPECT_NEAR(m.up.y, 1.0f, 1e-5f) << sAt;
            EXPECT_NEAR(canons[size_t(r.m_iFrame)].x, r.m_vAt.x, 1e-5f) << sAt;
            EXPECT_NEAR(canons[size_t(r.m_iFrame)].z, r.m_vAt.z, 1e-5f) << sAt;
        }
    }
}

// Without a path to travel (none, a flagged path without its curve, a path
// of one point, or a path run to its end) the gun stands, facing as it did
// or as its path's end does; the view, turned to the yaw limit by the sight
// held in a side margin, stays at that yaw frame after frame.
TEST(CKHkLockMachineGunTest, AGunWithNoWayToTravelStandsAndItsViewHoldsItsYaw)
{
    struct SCase
    {
        char const* m_szName;
        bool m_bPath;
        bool m_bCurve;
        std::vector<CVector3> m_Points;
        CVector3 m_vAt, m_vForward;
    };
    CVector3 const vPlaced(0.0f, 0.0f, 0.5f);
    SCase const aCases[] = {
        {"no path", false, false, {}, vPlaced, CVector3(0, 0, 1)},
        {"a flagged path without its curve", true, false, {}, vPlaced, CVector3(0, 0, 1)},
        {"a path of one point", true, true, {vPlaced}, vPlaced, CVector3(0, 0, 1)},
        {"run to its end", true, true, {CVector3(0, 0, 0), CVector3(1, 0, 0)}, CVector3(1, 0, 0), CVector3(1, 0, 0)},
    };
    for (SCase const& c : aCases)
    {
        STravelPath path(c.m_Points.empty() ? std::vector<CVector3>{vPlaced} : c.m_Points, {});
        ASSERT_TRUE(path.m_bLoaded) << c.m_szName;
        if (!c.m_bCurve)
        {
            path.m_Path.m_pPath = nullptr;
        }
        SGun g;
        KMecaSetLocalPosition(&g.m_Base, vPlaced);
        g.m_D.m_pPath = c.m_bPath ? &path.m_Path : nullptr;
        g.m_D.m_Speeds = {{20.0f, 1000.0f, 0}};
        ASSERT_EQ(g.Load(), 1) << c.m_szName;
        ASSERT_TRUE(g.TakeOver()) << c.m_szName;
        g.Stick(-1.0f, 0.0f, false);
        g.Frames(30);
        ASSERT_FLOAT_EQ(std::fabs(g.m_Gun.m_fYaw), 45.0f) << c.m_szName;
        ASSERT_FLOAT_EQ(g.m_Gun.m_fPitch, 0.0f) << c.m_szName;
        for (int i = 0; i < 5; ++i)
        {
            g.Frame();
            std::string const sCase = std::string(c.m_szName) + ", frame " + std::to_string(i);
            LwMatrix const& m = g.m_Base.LocalMatrix();
            EXPECT_NEAR(m.pos.x, c.m_vAt.x, 1e-5f) << sCase;
            EXPECT_NEAR(m.pos.z, c.m_vAt.z, 1e-5f) << sCase;
            EXPECT_NEAR(m.at.x, c.m_vForward.x, 1e-5f) << sCase;
            EXPECT_NEAR(m.at.z, c.m_vForward.z, 1e-5f) << sCase;
            EXPECT_NEAR(m.right.x, c.m_vForward.z, 1e-5f) << sCase;
            EXPECT_NEAR(m.up.y, 1.0f, 1e-5f) << sCase;
            // The camera's target: on the canon, turned 45 degrees from the base about the vertical.
            LwMatrix const& t = g.m_CameraTarget.LocalMatrix();
            EXPECT_NEAR(t.pos.x, c.m_vAt.x, 1e-5f) << sCase;
            EXPECT_NEAR(t.pos.z, c.m_vAt.z, 1e-5f) << sCase;
            EXPECT_NEAR(t.at.y, 0.0f, 1e-5f) << sCase;
            EXPECT_NEAR(t.at.x * m.at.x + t.at.z * m.at.z, 0.70710677f, 1e-4f) << sCase;
        }
    }
}
}  // namespace kguntest
