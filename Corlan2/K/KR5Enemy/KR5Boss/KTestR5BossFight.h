// A boss ready to fight in a test: a led boss on an animated node in an
// arena built in memory, with a dictionary holding every animation and one
// walking sequence, placed by its sector's loading. Frame() runs one boss
// frame and then the scene graph's pass. The full fight adds the pieces its
// turning points act on: sounds on a logging host, volumes, collision
// meshes, the weak point, the lever, the rider's seat and clips, the two
// cameras on the camera service and two heroes in the game manager's group.
// Tests and the benchmark only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Commun/K/KGameManager/CKPlayer.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/IR5BossTrap.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5Boss.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceCamera/CKCamera.h"
#include "K/KServices/KServiceCamera/CKSrvCameraService.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

namespace kr5boss
{
// A trap hanging over a cell: armed (1) it drops once when asked and is
// spent (2); it stands where the test puts it and counts its impacts.
class CTestTrap : public TKTestClass<2, 261, IKSerializable>, public IR5BossTrap
{
public:
    uint8_t GetBossTrapState() const override { return m_u8State; }
    CVector3 GetBossTrapPosition() const override { return m_vPosition; }
    void Impact() override { ++m_uImpacts; }
    unsigned MessageProc(unsigned short a_u16Message, void*) override
    {
        if (a_u16Message != c_u16MsgDrop)
        {
            return 1;
        }
        ++m_uDrops;
        m_u8State = 2;
        return 0;
    }
    uint8_t m_u8State = 0;
    unsigned m_uDrops = 0;
    unsigned m_uImpacts = 0;
    CVector3 m_vPosition;
};

// The boss's news to the game manager, as letters: h(urt), o(pen), c(losed).
class CFightBoss : public CLedBoss
{
public:
    void TellGameManager(EGameManagerNews a_eNews) override { m_sNews += "hoc"[a_eNews]; }
    std::string m_sNews;
};

struct SBossOnNode
{
    static constexpr float c_fDt = 0.1f;

    // Every animation lasts a_fDuration; the boss walks one unit a frame.
    SBossOnNode(std::vector<std::string> const& a_Rows, std::vector<uint32_t> const& a_Words,
                float a_fDuration = 0.3f)
        : m_Arena(a_Rows, a_Words, CVector3(100.0f, 0.0f, 100.0f))
    {
        for (uint32_t i = 0; i < CKHkR5Boss::eAnimCount; ++i)
        {
            m_aAnims[i].duration = a_fDuration;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Anims.m_ppAnimations = m_apAnims;
        m_Anims.m_u32Count = CKHkR5Boss::eAnimCount;
        m_Sequence.m_u32Flags = CKR5BossSequence::eFlagWalk;
        m_Sequence.m_fAttackWait = 1000.0f;
        m_Sequence.m_fProjectileWait = 1000.0f;
        m_Boss.m_pGrid = &m_Arena.m_Grid;
        m_Boss.m_pAnims = &m_Anims;
        m_Boss.m_pBossNode = &m_Node;
        m_Boss.m_ppSequences = m_apSequences;
        m_Boss.m_u8SequenceCount = 1;
        m_Boss.m_fWalkSpeed = 1.0f / c_fDt;
        m_Boss.m_afAttackRanges[0] = 15.0f;
        m_Boss.m_afAttackRanges[1] = 35.0f;
        m_Boss.m_afAttackRanges[2] = 45.0f;
        m_Boss.PostLoad(eSerializationLevel);
        m_Boss.SetDefaultState(false);
        m_Boss.m_u32Flags &= ~uint32_t(eLifeSectorNotLoaded);
    }
    ~SBossOnNode()
    {
        m_Anims.m_ppAnimations = nullptr;
        m_Anims.m_u32Count = 0;
        m_Boss.m_ppSequences = nullptr;
        m_Boss.m_u8SequenceCount = 0;
    }
    SBossOnNode(SBossOnNode const&) = delete;
    SBossOnNode& operator=(SBossOnNode const&) = delete;

    CVector3 Centre(uint8_t a_u8Column, uint8_t a_u8Row) const
    {
        return m_Arena.m_Grid.GetCenterCell(CPFCellIndex{a_u8Column, a_u8Row});
    }
    // The boss placed at a cell's centre facing +Z, the leader at another's plus an offset.
    void Place(CPFCellIndex a_Boss, CPFCellIndex a_Leader, float a_fDx = 0.0f, float a_fDz = 0.0f)
    {
        m_Boss.m_vInitialPosition = Centre(a_Boss.x, a_Boss.z);
        Lead(a_Leader, a_fDx, a_fDz);
        m_Boss.SectorNowValid();
        ScenePass(m_Node);
    }
    void Lead(CPFCellIndex a_Leader, float a_fDx = 0.0f, float a_fDz = 0.0f)
    {
        CVector3 const v = Centre(a_Leader.x, a_Leader.z);
        m_Boss.m_vLeader = CVector3(v.x + a_fDx, v.y, v.z + a_fDz);
    }
    void Frame()
    {
        m_Boss.Update(&m_Time);
        ScenePass(m_Node);
    }
    CVector3 Position() const
    {
        LwMatrix const& m = m_Node.WorldMatrix();
        return CVector3(m.pos.x, m.pos.y, m.pos.z);
    }

    kgl::CGraphicWorld m_Graphic;  // the scene library's frames for the node
    CTestArena m_Arena;
    CAnimation m_aAnims[CKHkR5Boss::eAnimCount];
    CAnimation* m_apAnims[CKHkR5Boss::eAnimCount] = {};
    CAnimationDictionary m_Anims;
    CAnimatedNode m_Node;
    CKR5BossSequence m_Sequence;
    CKR5BossSequence* m_apSequences[1] = {&m_Sequence};
    CFrameTime m_Time{c_fDt};
    CFightBoss m_Boss;
};

// A collision record of one pair, with or without a contact set, at a point.
class CContact : public ICollision
{
public:
    CContact(IKBoundingVolume* a_p1, IKBoundingVolume* a_p2) : m_p1(a_p1), m_p2(a_p2) {}
    IKBoundingVolume* GetBoundingVolume1() const override { return m_p1; }
    IKBoundingVolume* GetBoundingVolume2() const override { return m_p2; }
    bool HasContactSet() const override { return m_bContact; }
    bool AreResponseParamsActive(uint32_t) const override { return false; }
    bool IsResponseParamsMaskEqualTo(uint32_t) const override { return false; }
    float GetUDeltaTime() const override { return 0.0f; }
    float GetdInterpenetration() const override { return 0.0f; }
    CVector3 const* GetNormale12() const override { return &g_nullVector; }
    CVector3 const* GetWorldContactPoint() const override { return &m_vPoint; }
    int GetCollisionType() const override { return 0; }
    IKBoundingVolume* m_p1;
    IKBoundingVolume* m_p2;
    CVector3 m_vPoint;
    bool m_bContact = true;
};

// The game manager the boss finds its heroes through.
class CFightManager : public TKTestClass<12, 241, IKCommonGameManager>
{
public:
    unsigned GetPlayerClassIndent() override { return CKPlayer::c_uIdent; }
    unsigned GetGameStructureClassIdent() override { return KMakeIdent(12, 213); }
};

// A hero that can ride: its node an animated one the boss drives, its jumps
// landed when the test says so.
class CFightHero : public khero::CTestHero
{
public:
    explicit CFightHero(uint8_t a_u8Index)
    {
        m_u8HeroIndex = a_u8Index;
        m_apRefs[1] = &m_Node;
        m_bLog = false;
        m_Messages.reserve(16);  // a frame's messages kept without allocating
    }
    ~CFightHero() override
    {
        if (m_Node.m_pParent)
        {
            m_Node.m_pParent->DetachChild(&m_Node);
        }
        m_apRefs[1] = nullptr;
    }
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override
    {
        m_Messages.emplace_back(a_u16Id, reinterpret_cast<uintptr_t>(a_pData));
        return khero::CTestHero::MessageProc(a_u16Id, a_pData);
    }
    // Answered without the test hero's log, which is off here: the boss's
    // calls build no text (and allocate nothing in the benchmark).
    bool ChildIsExternCanTakeControl(EHeroTakeControlPriority) const override { return m_bCanTakeControl; }
    void ChildReleaseControl() override {}
    void Land() { m_u32ControlFlags &= ~eCtrlCurveJump; }
    bool Jumping() const { return (m_u32ControlFlags & eCtrlCurveJump) != 0; }
    CAnimatedNode m_Node;
    std::vector<std::pair<unsigned, uintptr_t>> m_Messages;  // id and data, as received
};

// Every piece the fight's states and steps act on, in place around the boss.
struct SBossFight : SBossOnNode
{
    SBossFight(std::vector<std::string> const& a_Rows, std::vector<uint32_t> const& a_Words,
               float a_fDuration = 0.3f)
        : SBossOnNode(a_Rows, a_Words, a_fDuration)
    {
        CKYellowPages& pages = *m_Graphic.m_World.m_pPages;
        pages.SetServiceCamera(&m_Camera);
        m_Manager.m_apLevelObjects[1] = &m_Group;
        pages.SetKGameManager(&m_Manager);
        m_Group.m_apTable[0] = &m_Hero0;
        m_Group.m_apTable[1] = &m_Hero1;
        m_Group.m_ppLeaders = m_apLeaders;  // hero 0 leads
        m_Group.m_u8LeaderCount = 1;
        // The sound module with one dictionary of a wave per boss sound.
        m_Times.m_pTime = &m_SoundClock;
        pages.SetTimeManager(&m_Times);
        pages.SetGameLoop(&m_Loop);
        pages.SetCurrentLevel(&m_Level);
        pages.SetSoundModule(&m_SoundModule);
        CKSoundManager::s_pSleep = &ksl::SSleeps::Sleep;
        m_SoundModule.InitializeModule(nullptr);
        m_Waves.m_pWaves = new CKWave[CKHkR5Boss::eSoundCount];
        m_Waves.m_u32WaveCount = CKHkR5Boss::eSoundCount;
        for (uint32_t i = 0; i < CKHkR5Boss::eSoundCount; ++i)
        {
            m_Waves.m_pWaves[i].m_fDuration = 2.0f;
            m_Waves.m_pWaves[i].m_u16Rate = 22050;
        }
        m_SoundModule.m_ppDictionaries = new CKSoundDictionary*[1]{&m_Waves};
        m_SoundModule.m_u32DictionaryCount = 1;
        for (uint32_t i = 0; i < CKHkR5Boss::eSoundCount; ++i)
        {
            m_apSounds[i] = &m_aSounds[i];
            m_aSounds[i].m_u32Id = i;
            m_aSounds[i].m_pWave = m_SoundModule.GetKWaveFromSoundID(i);
            m_Host.m_Names[&m_aSounds[i]] = "s" + std::to_string(i);
        }
        m_Sounds.m_ppSounds = m_apSounds;
        m_Sounds.m_u32Count = CKHkR5Boss::eSoundCount;
        for (uint32_t i = 0; i < 3; ++i)
        {
            m_aPartAnims[i].duration = a_fDuration;
            m_apPartAnims[i] = &m_aPartAnims[i];
        }
        m_LeverAnims.m_ppAnimations = m_apPartAnims;
        m_LeverAnims.m_u32Count = 3;
        m_WeakPointAnims.m_ppAnimations = m_apPartAnims;
        m_WeakPointAnims.m_u32Count = 2;
        m_RiderAnims.m_ppAnimations = m_apPartAnims;
        m_RiderAnims.m_u32Count = 2;
        CKHkR5Boss& b = m_Boss;
        b.m_pSounds = &m_Sounds;
        b.m_pLeverAnims = &m_LeverAnims;
        b.m_pWeakPointAnims = &m_WeakPointAnims;
        b.m_apRiderAnims[0] = b.m_apRiderAnims[1] = &m_RiderAnims;
        b.m_pLeverNode = &m_Lever;
        b.m_pWeakPointNode = &m_WeakPoint;
        for (uint32_t i = 0; i < 4; ++i)
        {
            b.m_apSpecialVolumes[i] = &m_aSpecial[i];
        }
        for (uint32_t i = 0; i < CKHkR5Boss::c_uBodyVolumes; ++i)
        {
            b.m_apBodyVolumes[i] = &m_aBody[i];
        }
        b.m_apCollisionMeshes[0] = &m_aMeshes[0];
        b.m_apCollisionMeshes[1] = &m_aMeshes[1];
        b.m_apCameras[0] = &m_aCameras[0];
        b.m_apCameras[1] = &m_aCameras[1];
        // The seat two units above the boss's feet.
        m_Node.AttachChild(&m_SeatNode);
        m_SeatNode.LocalMatrix().pos = LwV3d{0.0f, 2.0f, 0.0f};
        m_SeatNode.LocalMatrix().flags = 0;
        m_Seat.m_pNode = &m_SeatNode;
        b.m_apHotSpots[15] = &m_Seat;
        m_Node.AttachChild(&m_Lever);
        m_Node.AttachChild(&m_WeakPoint);
    }
    ~SBossFight()
    {
        m_Node.DetachChild(&m_SeatNode);
        m_Node.DetachChild(&m_Lever);
        m_Node.DetachChild(&m_WeakPoint);
        m_LeverAnims.m_ppAnimations = m_WeakPointAnims.m_ppAnimations = m_RiderAnims.m_ppAnimations = nullptr;
        m_LeverAnims.m_u32Count = m_WeakPointAnims.m_u32Count = m_RiderAnims.m_u32Count = 0;
        m_Sounds.m_ppSounds = nullptr;
        m_Sounds.m_u32Count = 0;
        for (CKSound& sound : m_aSounds)
        {
            sound.Stop();
            sound.m_u32Id = CKSound::c_u32NoId;
        }
        m_SoundModule.DestroyModule();
        delete[] m_SoundModule.m_ppDictionaries;
        m_SoundModule.m_ppDictionaries = nullptr;
        m_SoundModule.m_u32DictionaryCount = 0;
        m_SoundModule.Destroy();
        CKSoundManager::s_pSleep = &KSleep;
        CloseLwFileSystem();  // the module opened it
        m_Group.m_ppLeaders = nullptr;
        m_Group.m_u8LeaderCount = 0;
        CKYellowPages& pages = *m_Graphic.m_World.m_pPages;
        pages.SetKGameManager(nullptr);
        pages.SetServiceCamera(nullptr);
        pages.SetSoundModule(nullptr);
        pages.SetCurrentLevel(nullptr);
        pages.SetGameLoop(nullptr);
        pages.SetTimeManager(nullptr);
        m_Times.m_pTime = nullptr;
    }
    // Each frame's scene pass covers the parts the boss drives.
    void Frame()
    {
        m_Boss.Update(&m_Time);
        ScenePasses();
    }
    void ScenePasses()
    {
        ScenePass(m_Node);
        for (CAnimatedNode* p : {&m_Lever, &m_WeakPoint, &m_Hero0.m_Node, &m_Hero1.m_Node})
        {
            p->m_pCurrentAnimation = p->m_pNextAnimation;
            p->m_fAnimTime = p->m_fTime;
        }
    }
    uint32_t Field(unsigned a_uShift, bool a_bPhase) const
    {
        return ((a_bPhase ? m_Boss.m_u32Phase : m_Boss.m_u32Request) >> a_uShift) & 3u;
    }

    ksl::CSoundHost m_Host;  // before the module and the sounds: they leave it when destroyed
    ksl::CTestClock m_SoundClock;
    CTimeManager m_Times;
    CKGameLoop m_Loop;
    CKLevel m_Level;
    CKSoundDictionary m_Waves;
    CKSoundManager m_SoundModule;
    CKSound m_aSounds[CKHkR5Boss::eSoundCount];
    CKSound* m_apSounds[CKHkR5Boss::eSoundCount] = {};
    CKSoundDictionaryID m_Sounds;
    CAnimation m_aPartAnims[3];
    CAnimation* m_apPartAnims[3] = {};
    CAnimationDictionary m_LeverAnims, m_WeakPointAnims, m_RiderAnims;
    CAnimatedNode m_Lever, m_WeakPoint;
    CSGBranch m_SeatNode;
    CSGHotSpot m_Seat;
    CKBoundingSphere m_aSpecial[4];
    CKBoundingSphere m_aBody[CKHkR5Boss::c_uBodyVolumes];
    CCollisionMesh m_aMeshes[2];
    CKCamera m_aCameras[2];
    CKSrvCameraService m_Camera;
    CFightManager m_Manager;
    khero::CTestHeroGroup m_Group;
    CFightHero m_Hero0{0};
    CFightHero m_Hero1{1};
    IKHkHero* m_apLeaders[2] = {&m_Hero0, nullptr};
};
// The fight's turn on its 6 × 6 arena, as the others play it frame by frame:
// the boss starts on (2, 0) facing +Z and walks towards the leader on (2, 4);
// the armed trap on (2, 2) drops and strikes its body; the leader walks up
// to the lying boss's lever, uses it and lands on the seat; six frames after
// the boss gets up with its rider the second hero strikes the open weak
// point (unless a_bStrike is off: the rider then holds on to the end); the
// rider thrown off lands at once. The turn is over once the boss stands
// again with its weak point shut. Tests and the benchmark only.
inline std::vector<uint32_t> const c_FightTurnWords = {0x001, 0x101, 0x280, 0x400};  // walk, trap, hurting wall, void
inline std::vector<std::string> const c_FightTurnRows = {
    "000000", "000000", "001000", "000000", "000000", "200003",
};

class CFightTurnScript
{
public:
    CFightTurnScript(SBossFight& a_rFight, uint8_t a_u8Lives = 2, bool a_bStrike = true)
        : m_rFight(a_rFight), m_bStrike(a_bStrike), m_TrapTouch(&a_rFight.m_aBody[4], &m_TrapVolume),
          m_BlowTouch(&a_rFight.m_aSpecial[1], &m_Blow)
    {
        CKHkR5Boss& b = a_rFight.m_Boss;
        b.m_u8InitialLifePoints = a_u8Lives;
        b.m_fUsableDistance = 2.0f;
        b.m_afTimings[CKHkR5Boss::eTimingFallEffectAfterTrap] = 0.1f;
        b.m_afTimings[CKHkR5Boss::eTimingHurtSlideStart] = 0.0f;
        b.m_afTimings[CKHkR5Boss::eTimingHurtSlideEnd] = 0.2f;
        b.m_afTimings[CKHkR5Boss::eTimingLyingWithRiderSound] = 0.2f;
        b.m_afTimings[CKHkR5Boss::eTimingRiderShakeSoundA] = 0.15f;
        b.m_afTimings[CKHkR5Boss::eTimingRiderShakeSoundB] = 0.15f;
        b.m_afQuakeAmplitudes[3] = 2.0f;
        b.m_fQuakeDistance = 20.0f;
        a_rFight.m_Sequence.m_fLyingTime = 2.0f;
        a_rFight.m_Sequence.m_fRidingTime = 5.0f;
        m_Trap.m_u8State = 1;
        m_Trap.m_vPosition = a_rFight.Centre(2, 2);
        a_rFight.m_Arena.Cell(2, 2).m_pTrap = &m_Trap;
        // The weak point closes the wound time after the wound, with its sparks.
        b.m_apParticles[6] = &m_WoundSparks;
        b.m_fWoundTime = 0.3f;
        m_TrapVolume.m_pOwner = &m_Trap;
        m_TrapVolume.m_ui8BVType = 1;
        m_TrapVolume.m_ui16BVProperties = 0x20;
        m_Blow.m_pOwner = &a_rFight.m_Hero1;
        m_Blow.m_ui8BVType = 3;
        m_Blow.m_ui16BVProperties = 0x20;
        std::srand(185);
        a_rFight.Place({2, 0}, {2, 4});
    }
    ~CFightTurnScript()
    {
        m_rFight.m_aBody[4].m_pCollisionResults = nullptr;
        m_rFight.m_aSpecial[1].m_pCollisionResults = nullptr;
        m_rFight.m_Arena.Cell(2, 2).m_pTrap = nullptr;
        m_rFight.m_Boss.m_apParticles[6] = nullptr;
    }
    CFightTurnScript(CFightTurnScript const&) = delete;
    CFightTurnScript& operator=(CFightTurnScript const&) = delete;

    // What the others do before the boss's frame a_iFrame, as words for a
    // trace (" use", " landed", " blow", " off"). With a_bMessages level logic
    // sends what changes nothing here: cameras on and no freeze (a walking
    // word asks for a new path, so is left out).
    std::string BeforeFrame(int a_iFrame, bool a_bMessages = false)
    {
        SBossFight& fight = m_rFight;
        CFightBoss& b = fight.m_Boss;
        fight.m_aBody[4].m_pCollisionResults = nullptr;
        fight.m_aSpecial[1].m_pCollisionResults = nullptr;
        if (m_Trap.m_uDrops == 1 && !m_bTouched)
        {
            fight.m_aBody[4].m_pCollisionResults = &m_TrapTouch;  // the dropped trap strikes the body
            m_bTouched = true;
        }
        std::string sEvents;
        if (b.m_u8State == CKHkR5Boss::eOnGroundHurt && m_iMounted < 0)
        {
            CVector3 const v = fight.Position();
            b.m_vLeader = CVector3(v.x + 1.0f, v.y, v.z);
            uint32_t u32Priority = 0;
            if (fight.m_Manager.GetUsableObjectOffer(u32Priority) == &b)
            {
                b.MessageProc(0x093F, &fight.m_Hero0);
                m_iMounted = a_iFrame;
                sEvents += " use";
            }
        }
        if (m_iMounted >= 0 && a_iFrame == m_iMounted + 3)
        {
            fight.m_Hero0.Land();
            sEvents += " landed";
        }
        if (b.m_u8State == CKHkR5Boss::eHeroLinked && m_iLinked < 0)
        {
            m_iLinked = a_iFrame;
        }
        if (m_bStrike && m_iLinked >= 0 && a_iFrame == m_iLinked + 6 && !m_bStruck)
        {
            fight.m_aSpecial[1].m_pCollisionResults = &m_BlowTouch;
            m_WoundSparks.m_ui32Flags |= CParticlesNodeFx::eFlagEmitting;  // as the bridge shows them
            m_bStruck = true;
            sEvents += " blow";
        }
        if (fight.m_Hero0.Jumping() && b.GetRiderPhase() == 3 && b.GetRiderRequest() == 4)
        {
            fight.m_Hero0.Land();  // the leap off lands at once
            sEvents += " off";
        }
        if (a_bMessages)
        {
            uint8_t u8On = 1, u8Freeze = 0;
            b.MessageProc(0x1301, &u8On);
            b.MessageProc(0x1303, &u8Freeze);
        }
        fight.m_Camera.m_pQuakeDatas = nullptr;
        fight.m_Time.m_afTotals[IKTime::eGame] = float(a_iFrame) * SBossOnNode::c_fDt;
        return sEvents;
    }
    // Once it stands again after the blow (or the rider's ride) and its weak point has shut.
    bool Over() const
    {
        CKHkR5Boss const& b = m_rFight.m_Boss;
        return (m_bStruck || (!m_bStrike && m_iLinked >= 0)) && b.m_u8State == CKHkR5Boss::eStatic &&
               ((b.m_u32Phase >> 11) & 3) == 0;
    }

    SBossFight& m_rFight;
    bool const m_bStrike;
    CTestTrap m_Trap;
    CCountingParticles m_WoundSparks;
    CKBoundingSphere m_TrapVolume;
    CKBoundingSphere m_Blow;
    CContact m_TrapTouch;
    CContact m_BlowTouch;
    int m_iMounted = -1;
    int m_iLinked = -1;
    bool m_bTouched = false;
    bool m_bStruck = false;
};

// Each of the boss's 8 trigger starters raises an event of its own while
// this lives; Taken() reads which did, by number, and clears them.
class CStarterEvents
{
public:
    explicit CStarterEvents(CKHkR5Boss& a_rBoss) : m_rBoss(a_rBoss)
    {
        for (unsigned u = 0; u < 8; ++u)
        {
            m_apEvents[u] = &m_aEvents[u];
            m_rBoss.m_aTriggers[u].m_ppEvents = &m_apEvents[u];
            m_rBoss.m_aTriggers[u].m_ui32Count = 1;
        }
    }
    ~CStarterEvents()
    {
        for (CTriggerStarter& t : m_rBoss.m_aTriggers)
        {
            t.m_ppEvents = nullptr;
            t.m_ui32Count = 0;
        }
    }
    CStarterEvents(CStarterEvents const&) = delete;
    CStarterEvents& operator=(CStarterEvents const&) = delete;
    std::string Taken()
    {
        std::string s;
        for (unsigned u = 0; u < 8; ++u)
        {
            if (m_aEvents[u].TakeEvent())
            {
                s += char('0' + u);
            }
        }
        return s;
    }

private:
    CKHkR5Boss& m_rBoss;
    CKComparedData m_aEvents[8];
    CKComparedData* m_apEvents[8] = {};
};

}  // namespace kr5boss
