// The cable cars' test world: a station at the origin, a 30 m cable along
// +x with one flag at 2, the cabin under the car's node, Corlan (hero 0, the
// leader, who may ride) and Grummet (hero 1), a scripted zone detector,
// recording sounds and camera sectors, and a game manager holding the hero
// group; the towed car's world on it, with Grummet as its tower. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Commun/K/KGameManager/CKPlayer.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KHero/KTestHeroGround.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepher.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepherTowed.h"
#include "Commun/K/KMeca/Telepher/KTestTelepher.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KSL/KTestSound.h"

namespace ktelepher
{
using kdoor::CScriptDetector;
using khero::CTestHero;
using khero::CTestHeroGroup;

// A hero that keeps the offers it is sent.
class COfferHero : public CTestHero
{
public:
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override
    {
        if (a_u16Id == CKHkTelepher::c_usOffer && a_pData)
        {
            m_Offers.push_back(*static_cast<STelepherOffer*>(a_pData));
            return 0;
        }
        if (a_u16Id == c_usBecomeLeader)
        {
            // Leads in place of the hero named, whose index is the pointer's value
            // (as the hero reads it): every hero of the group now follows this one.
            m_Leads.push_back(uint8_t(reinterpret_cast<uintptr_t>(a_pData)));
            for (IKHkHero* pHero : static_cast<CTestHeroGroup*>(m_pHeroGroup)->m_apTable)
            {
                pHero->m_u8LeaderIndex = m_u8HeroIndex;
            }
            m_pHeroGroup->UpdateLeadersAndTrackersLists();
            return 0;
        }
        return CTestHero::MessageProc(a_u16Id, a_pData);
    }
    // The pad as the hero reads it for an outside controller.
    void TransformPadActions() override
    {
        m_vStickDirection = m_vPad;
        m_u8StickIntensity = m_u8PadIntensity;
        m_u32ControlFlags = m_bPadAction ? m_u32ControlFlags | eCtrlStickAction : m_u32ControlFlags & ~eCtrlStickAction;
    }
    static constexpr unsigned short c_usBecomeLeader = 0xC33;
    std::vector<STelepherOffer> m_Offers;
    std::vector<uint8_t> m_Leads;  // the heroes it was told to lead in place of
    CVector3 m_vPad;
    uint8_t m_u8PadIntensity = 0;
    bool m_bPadAction = false;
};

class CHeroManager : public TKTestClass<12, 241, IKCommonGameManager>
{
public:
    unsigned GetPlayerClassIndent() override { return CKPlayer::c_uIdent; }
    unsigned GetGameStructureClassIdent() override { return KMakeIdent(12, 213); }
    // The player's purse, for the level's tolls; what is taken is logged.
    unsigned int ExtPlayerGetMoney() const override { return m_uMoney; }
    void ExtPlayerWithdrawMoney(unsigned int a_uAmount) override
    {
        m_uMoney -= a_uAmount;
        m_MoneyLog.push_back("withdraw " + std::to_string(a_uAmount));
    }
    void ExtPlayerShowMoney() const override { m_MoneyLog.push_back("show money"); }
    unsigned m_uMoney = 0;
    mutable std::vector<std::string> m_MoneyLog;
};

// A camera sector that logs being switched.
class CSectorLog : public TKTestClass<12, 8, IKSerializable>
{
public:
    unsigned MessageProc(unsigned short a_u16Id, void*) override
    {
        m_pLog->push_back(m_sName + (a_u16Id == 0x700 ? " on" : " off"));
        return 0;
    }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    int Load(IKFile*, ESerializationType) override { return 1; }
    std::string m_sName;
    std::vector<std::string>* m_pLog = nullptr;
};

// A station at the origin, a 30 m cable along +x whose first flag is at 2,
// the cabin hanging under the car's node, the entry point 2 in front of the
// station; Corlan (hero 0, the leader) may ride, Grummet (hero 1) may not.
template <class TCar>
struct TCarWorld
{
    static constexpr int c_iWaves = 8;  // the car's four sounds, then the variants'
    TCarWorld()
    {
        m_S.SetDictionaries({c_iWaves});
        char const* const aszNames[CKHkTelepher::eSoundCount] = {"cable", "seat", "station", "end"};
        for (uint32_t i = 0; i < CKHkTelepher::eSoundCount; ++i)
        {
            m_S.Ready(m_aSounds[i], i, aszNames[i]);
            m_apSounds[i] = &m_aSounds[i];
        }
        m_Sounds.m_ppSounds = m_apSounds;
        m_Sounds.m_u32Count = CKHkTelepher::eSoundCount;
        m_apAnims[0] = &m_Anim;
        m_Anims.m_ppAnimations = m_apAnims;
        m_Anims.m_u32Count = 1;
        m_Car.AttachChild(&m_Cabin);
        m_Seat.m_pNode = &m_Cabin;
        m_Entry.m_pNode = &m_Station;
        m_Entry.m_v3Offset = CVector3(0.0f, 0.0f, 2.0f);
        m_Exit.m_pNode = &m_Station;
        m_Exit.m_v3Offset = CVector3(3.0f, 0.0f, 0.0f);
        m_Line.m_ui8SegmentCount = 1;
        m_Line.m_fTotalLength = 30.0f;
        LoadLine();
        m_Path.m_pPath = &m_Line;
        m_Path.m_i32FlagCount = 1;
        m_Path.m_pfFlagPositions = m_afFlags;
        m_Path.m_pTriggerStarters = m_aFlagStarters;
        for (int i = 0; i < 3; ++i)
        {
            m_aSectors[i].m_sName = "sector " + std::to_string(i);
            m_aSectors[i].m_pLog = &m_Log;
            m_D.m_apSectors[i] = &m_aSectors[i];
        }
        m_D.m_pLeaf = &m_Car;
        m_D.m_pDetector = &m_Detector;
        IKSerializable* const apRefs[15] = {&m_Cabin, &m_Door1, &m_Door2, &m_Wheel, &m_Path,  &m_Seat,
                                            nullptr,  &m_Entry, nullptr,  nullptr,  nullptr, nullptr,
                                            &m_Exit,  &m_Anims, nullptr};
        std::memcpy(m_D.m_apRefs, apRefs, sizeof apRefs);
        m_D.m_pSounds = &m_Sounds;
        m_Group.m_apTable[0] = &m_Corlan;
        m_Group.m_apTable[1] = &m_Grummet;
        m_Grummet.m_u8HeroIndex = 1;
        m_Corlan.m_apRefs[1] = &m_Rider;
        m_Station.AttachChild(&m_Rider);
        for (CTestHero* pHero : {static_cast<CTestHero*>(&m_Corlan), static_cast<CTestHero*>(&m_Grummet)})
        {
            pHero->m_pHeroGroup = &m_Group;
            pHero->FirstTimeInitializeDatas();
            pHero->InitializeDatas(true);
        }
        m_Group.FirstTimeInitializeDatas();
        m_Group.UpdateLeadersAndTrackersLists();
        m_Manager.m_apLevelObjects[1] = &m_Group;
        m_S.m_W.m_World.m_pPages->SetKGameManager(&m_Manager);
    }
    ~TCarWorld()
    {
        m_Telepher.Destroy();
        m_S.m_W.m_World.m_pPages->SetKGameManager(nullptr);
        m_Path.m_pfFlagPositions = nullptr;
        m_Path.m_pTriggerStarters = nullptr;
        m_Path.m_i32FlagCount = 0;
        m_Sounds.m_ppSounds = nullptr;
        m_Sounds.m_u32Count = 0;
        m_Anims.m_ppAnimations = nullptr;
        m_Anims.m_u32Count = 0;
        m_Corlan.m_apRefs[1] = nullptr;
        m_Corlan.Destroy();
        m_Grummet.Destroy();
    }
    // The cable: 30 m along +x from a_vFrom (the station's foot by default).
    void LoadLine(CVector3 const& a_vFrom = CVector3(0.0f, 0.0f, 0.0f))
    {
        CKTestMemFile out;
        kmeca::PutValue(&out, uint8_t(1));
        kmeca::PutValue(&out, 30.0f);
        kmeca::PutValue(&out, a_vFrom);
        kmeca::PutValue(&out, KVec::Add(a_vFrom, CVector3(30.0f, 0.0f, 0.0f)));
        kmeca::PutValue(&out, 30.0f);
        CKTestMemFile in(out.m_Bytes);
        EXPECT_EQ(m_Line.Load(&in, eSerializationLevel), 1);
    }
    int Load()
    {
        CKTestMemFile out;
        if (m_Write)
        {
            m_Write(&out);
        }
        else
        {
            WriteTelepher(&out, m_D);
        }
        CKTestMemFile in(out.m_Bytes);
        int const iLoaded = m_Telepher.Load(&in, eSerializationLevel);
        if (iLoaded == 1)
        {
            m_Telepher.PostLoad(eSerializationLevel);
            m_Telepher.SetDefaultState(false);
            m_Telepher.Start();
            m_Telepher.SectorLoaded(0);
            m_S.m_Host.m_Log.clear();
            m_Log.clear();
        }
        return iLoaded;
    }
    void Frame(float a_fStep = 0.1f)
    {
        m_S.m_Clock.Step(a_fStep);
        m_Telepher.Update(&m_S.m_Clock);
    }
    // Frames until the state changes (at most a_iMax); the frames run.
    int RunWhile(uint8_t a_u8State, int a_iMax = 1000)
    {
        int i = 0;
        while (i < a_iMax && m_Telepher.GetState() == a_u8State)
        {
            Frame();
            ++i;
        }
        return i;
    }
    void Activate(bool a_bOn)
    {
        uint8_t u8 = a_bOn ? 1 : 0;
        m_Telepher.MessageProc(IKHkMeca::c_usActivation, &u8);
    }
    // Corlan boards and the car rides until it leaves state 1.
    void Board()
    {
        ASSERT_EQ(m_Telepher.MessageProc(CKHkTelepher::c_usUse, &m_Corlan), 0u);
        ASSERT_EQ(m_Telepher.GetState(), CKHkTelepher::eStateEnterIntoCabin);
        m_Corlan.m_bArrived = true;
        RunWhile(CKHkTelepher::eStateEnterIntoCabin);
    }
    std::vector<std::string> Played() const { return m_S.m_Host.Only("play "); }
    bool RiderAboard() const { return m_Rider.m_pParent == &m_Cabin; }

    ksl::CSoundWorld m_S;
    CKSound m_aSounds[CKHkTelepher::eSoundCount];
    CKSound* m_apSounds[CKHkTelepher::eSoundCount] = {};
    CKSoundDictionaryID m_Sounds;
    CAnimation m_Anim;
    CAnimation* m_apAnims[1] = {};
    CAnimationDictionary m_Anims;
    CNode m_Car;
    CNode m_Cabin;
    CNode m_Door1;
    CNode m_Door2;
    CNode m_Wheel;
    CNode m_Station;
    CAnimatedNode m_Rider;
    CSGHotSpot m_Seat;
    CSGHotSpot m_Entry;
    CSGHotSpot m_Exit;
    CKLine m_Line;
    float m_afFlags[1] = {2.0f};
    CTriggerStarter m_aFlagStarters[1];
    CKFlaggedPath m_Path;
    CSectorLog m_aSectors[3];
    std::vector<std::string> m_Log;
    CScriptDetector m_Detector;
    CTestHeroGroup m_Group;
    COfferHero m_Corlan;
    COfferHero m_Grummet;
    CHeroManager m_Manager;
    STelepherData m_D;
    TCar m_Telepher;
    // The record written; the plain car's when not set.
    std::function<bool(IKFile*)> m_Write;
};

// A zone that keeps the hero inside until told otherwise.
class CRideZone : public CKDetectorBase
{
public:
    CRideZone() { m_u32Flags = eFlagActive; }
    void Detect() override { m_u32Flags = (m_u32Flags & ~eFlagEvents) | (m_bInside ? eFlagInside : 0u); }
    bool m_bInside = true;
};

// The car's world with the towed car's own part: a rope of one textured
// geometry, a handle, the hand hot spot on Grummet's node, the handle's
// start under the cabin and its rest at the cabin, the tower's walk, the
// second zone, the tension sound and the warning component. Grummet (hero 1)
// tows; his node stands at the origin.
struct STowed : TCarWorld<CKHkTelepherTowed>
{
    STowed()
    {
        m_S.Ready(m_Tension, CKHkTelepher::eSoundCount, "tension");
        m_apTension[0] = &m_Tension;
        m_TowedSounds.m_ppSounds = m_apTension;
        m_TowedSounds.m_u32Count = 1;
        m_apWalks[0] = &m_Walk;
        m_Walks.m_ppAnimations = m_apWalks;
        m_Walks.m_u32Count = 1;
        m_Start.m_pNode = &m_Cabin;
        m_Start.m_v3Offset = CVector3(0.0f, -1.0f, 0.0f);
        m_Rest.m_pNode = &m_Cabin;
        m_Rest.m_v3Offset = CVector3(0.0f, -0.5f, 0.0f);
        m_Hand.m_pNode = &m_TowerNode;
        m_D.m_apRefs[6] = &m_Start;
        m_D.m_apRefs[8] = &m_Rest;
        IKSerializable* const apRefs[7] = {&m_Rope, &m_Handle, &m_Hand, &m_Walks, &m_Zone, &m_TowedSounds, &m_Cpnt};
        std::copy(std::begin(apRefs), std::end(apRefs), m_T.m_apRefs);
        m_Grummet.m_apRefs[1] = &m_TowerNode;
        m_Material.m_apTransformMatrices[0] = &m_TextureMatrix;
        m_Geometry.m_pMaterial = &m_Material;
        m_Rope.m_pFirstGeometry = &m_Geometry;
        m_Write = [this](IKFile* a_pFile) { return WriteTelepherTowed(a_pFile, m_D, m_T); };
    }
    ~STowed()
    {
        m_Rope.m_pFirstGeometry = nullptr;
        m_Material.m_apTransformMatrices[0] = nullptr;
        m_TowedSounds.m_ppSounds = nullptr;
        m_TowedSounds.m_u32Count = 0;
        m_Walks.m_ppAnimations = nullptr;
        m_Walks.m_u32Count = 0;
        if (m_Handle.m_pParent)
        {
            m_Handle.m_pParent->DetachChild(&m_Handle);
        }
        m_Grummet.m_apRefs[1] = nullptr;
    }
    // Corlan rides; Grummet, now leading, walks to the handle and grabs it.
    void Tow()
    {
        Board();
        ASSERT_EQ(m_Telepher.GetState(), CKHkTelepher::eStateMove);
        PutTower(CVector3(m_Handle.LocalMatrix().pos));
        ASSERT_EQ(m_Telepher.MessageProc(CKHkTelepher::c_usUse, &m_Grummet), 0u);
        ASSERT_EQ(m_Telepher.m_pTower, &m_Grummet);
    }
    void PutTower(CVector3 const& a_vPosition)
    {
        m_TowerNode.LocalMatrix().pos = a_vPosition;
        m_TowerNode.WorldMatrix().pos = a_vPosition;
    }
    IKSerializable* Offered()
    {
        uint32_t u32Priority = 0;
        IKSerializable* pOffer = m_Manager.GetUsableObjectOffer(u32Priority);
        m_Manager.InternResetHeroControlInfos();
        return u32Priority == 1 ? pOffer : nullptr;
    }

    STowedData m_T;
    CNode m_Rope;
    CNode m_Handle;
    CGeometry m_Geometry;
    CMaterial m_Material;
    CMatrix34 m_TextureMatrix;
    CSGHotSpot m_Start;
    CSGHotSpot m_Rest;
    CSGHotSpot m_Hand;
    CAnimatedNode m_TowerNode;
    CAnimation m_Walk;
    CAnimation* m_apWalks[1] = {};
    CAnimationDictionary m_Walks;
    CRideZone m_Zone;
    CKSound m_Tension;
    CKSound* m_apTension[1] = {};
    CKSoundDictionaryID m_TowedSounds;
    CKTelepherTowedCpnt m_Cpnt;
};

// The heroes' ground level (the flat [-20, 20]^2 at 0 with a ceiling over
// [0, 10]^2 at 2.5, the step [20, 30] at 0.3, nothing more along the
// station's cable; the wall ground [40, 60] x [-10, 10] at 0 walled 5 high
// along x = 60) lent to a car's world: its pages stay current and borrow the
// level and the collision service. Construct it after the car's world.
struct SBorrowedGround
{
    explicit SBorrowedGround(CKYellowPages* a_pCarPages) : m_pCarPages(a_pCarPages)
    {
        m_bImported = m_Ground.Import();
        m_pCarPages->SetCurrentLevel(&m_Ground.m_Level);
        m_pCarPages->SetServiceCollision(&m_Ground.m_Collision);
        CKYellowPages::SetInstance(m_pCarPages);
    }
    ~SBorrowedGround()
    {
        m_pCarPages->SetServiceCollision(nullptr);
        m_pCarPages->SetCurrentLevel(nullptr);
        CKYellowPages::SetInstance(m_Ground.m_W.m_World.m_pPages);
    }
    CKYellowPages* m_pCarPages;
    khero::CHeroGroundWorld m_Ground;
    bool m_bImported = false;
};
}  // namespace ktelepher
