// The movable block's test world: a hero driven by a scripted pad record
// that walks where it is sent and keeps the offers it hears, and a block on
// a 6 m path along +z with four push hot spots (two behind it facing +z, two
// in front facing -z), two heroes in their group, scripted ground (flat at
// 0, or dropping 1.5 past a ledge) and path-finding cells, recording
// sounds. Tests only.
#pragma once

#include <gtest/gtest.h>

#include "Commun/K/KMeca/MovableBloc/KTestMovableBloc.h"

namespace kbloc
{
// A hero whose pad is a scripted record (read by the hero's own stick
// queries and by an outside controller's scan alike), who walks towards a
// go-to target at 4 m/s on the ground's plane and keeps the last offer.
class CPadHero : public khero::CTestHero
{
public:
    static constexpr float c_fWalkSpeed = 4.0f;
    static constexpr float c_fArrived = 0.05f;

    void SetPad(CVector3 const& a_vStick, bool a_bPushed, bool a_bJump = false, bool a_bAction = false)
    {
        m_Pad = SHeroExtJoyProperties{};
        m_Pad.m_vDirection = a_vStick;
        m_Pad.m_u8SpeedMode = a_bPushed ? 1 : 0;
        m_Pad.m_u8Intensity = a_bPushed ? 255 : 0;
        m_Pad.m_u8Jump = a_bJump ? 1 : 0;
        m_Pad.m_u8Action = a_bAction ? 1 : 0;
        TransformPadActions();
    }
    void TransformPadActions() override
    {
        m_vStickDirection = m_Pad.m_vDirection;
        m_u8StickIntensity = m_Pad.m_u8Intensity;
        m_u8StickSpeedMode = m_Pad.m_u8SpeedMode;
        m_u32ControlFlags = m_Pad.m_u8Jump ? m_u32ControlFlags | eCtrlStickJump : m_u32ControlFlags & ~eCtrlStickJump;
        m_u32ControlFlags =
            m_Pad.m_u8Action ? m_u32ControlFlags | eCtrlStickAction : m_u32ControlFlags & ~eCtrlStickAction;
    }
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override
    {
        if (a_u16Id == CKHkMovableBloc::c_usOffer && a_pData)
        {
            m_pOffer = *static_cast<IKSerializable**>(a_pData);
            ++m_iOffers;
            return 0;
        }
        return CTestHero::MessageProc(a_u16Id, a_pData);
    }
    bool GoToStaticPosWithPF(IKTime* a_pTime, CVector3 const&, CVector3 const&, bool) override
    {
        ++m_iPFSteps;
        bool const bArrived = Walk(a_pTime);
        // The path follower's end-of-path mark, which an arrival with path finding reports with.
        m_u32PathFollowingFlags = bArrived ? m_u32PathFollowingFlags | 0x2u : m_u32PathFollowingFlags & ~0x2u;
        return bArrived;
    }
    bool GoToStaticPos(CVector3 const&, CVector3 const&, CVector3 const&, bool) override
    {
        ++m_iStraightSteps;
        return Walk(nullptr);
    }
    bool Teleport(CVector3 const& a_vPosition, CVector3 const&, bool, bool, int16_t, bool) override
    {
        ++m_iTeleports;
        Put(a_vPosition);
        return true;
    }
    CSGBranch* m_pHome = nullptr;  // the root the node stands under when no block carries it

    // The hero and his node at a place.
    void Put(CVector3 const& a_v)
    {
        m_vPosition = a_v;
        if (CSGLeaf* pNode = ExtGetMovable(); pNode && (!pNode->m_pParent || pNode->m_pParent == m_pHome))
        {
            pNode->LocalMatrix().pos = {a_v.x, a_v.y, a_v.z};
            pNode->WorldMatrix() = pNode->LocalMatrix();
        }
    }
    // Where the block carries a hero whose node hangs on it.
    void Follow()
    {
        CSGLeaf* pNode = ExtGetMovable();
        if (pNode && pNode->m_pParent && pNode->m_pParent != m_pHome)
        {
            pNode->ForceWorldMatrixUpdate();
            m_vPosition = CVector3(pNode->WorldMatrix().pos);
        }
    }
    CVector3 WalkTarget() const { return m_vTrackingTarget; }

    SHeroExtJoyProperties m_Pad{};
    IKSerializable* m_pOffer = nullptr;
    int m_iOffers = 0;
    int m_iPFSteps = 0;
    int m_iStraightSteps = 0;
    int m_iTeleports = 0;
    float m_fStep = 0.1f;  // the frame a step walks
    bool m_bWalks = true;  // false: never arrives
    bool m_bUsesOffers = true;  // a follower's: uses what it is offered

private:
    bool Walk(IKTime*)
    {
        CVector3 const d = KVec::Sub(m_vTrackingTarget, m_vPosition);
        float const fLength = std::hypot(d.x, d.z);
        if (!m_bWalks)
        {
            return false;
        }
        if (fLength <= c_fWalkSpeed * m_fStep + c_fArrived)
        {
            Put(m_vTrackingTarget);
            return true;
        }
        Put(KVec::AddScaled(m_vPosition, CVector3(d.x, 0.0f, d.z), c_fWalkSpeed * m_fStep / fLength));
        return false;
    }
};

// The recording outlet that passes messages on to the heroes, with ground: flat at 0, or, past the ledge (z above
// m_fLedgeZ), at -1.5; path-finding cells walkable from m_fWalkableFrom
// metres behind the block (z below it), outside every node past m_fGraphEnd.
class CBlocOutlet : public kmeca::CRecordingOutlet
{
public:
    // Logged, then heard by the hero.
    unsigned SendToHero(IKHkHero* a_pHero, unsigned short a_usMessage, void* a_pData) override
    {
        CRecordingOutlet::SendToHero(a_pHero, a_usMessage, a_pData);
        return a_pHero->MessageProc(a_usMessage, a_pData);
    }
    void GroundContact(CGroundContactDatasIn const&, CGroundContactDatasInOut* a_pOut, CVector3 const* a_pPoints,
                       unsigned a_uCount) override
    {
        for (unsigned u = 0; u < a_uCount; ++u)
        {
            CVector3 const& p = a_pPoints[u];
            float const fHeight = p.z > m_fLedgeZ ? -1.5f : 0.0f;
            CGroundContactDatasInOut& r = a_pOut[u];
            r.m_pMesh = &m_Ground;
            r.m_i32FaceIndex = 0;
            r.m_v3Normal = CVector3(0.0f, 1.0f, 0.0f);
            r.m_i32State = p.y >= fHeight ? CGroundContactDatasInOut::eStateAbove : CGroundContactDatasInOut::eStateBelow;
            r.m_v3Projection = CVector3(p.x, fHeight, p.z);
            r.m_fDistance = std::fabs(p.y - fHeight);
        }
    }
    bool IsPointWalkable(CVector3 const& a_vPoint, CPFCharacter const& a_Character, bool& a_rbInGraph) override
    {
        m_LastCharacter = a_Character;
        a_rbInGraph = a_vPoint.z > m_fGraphEnd;
        return a_rbInGraph && a_vPoint.z <= m_fWalkableFrom;
    }
    std::vector<std::string> Only(std::string const& a_sPrefix) const
    {
        std::vector<std::string> out;
        for (std::string const& s : m_Log)
        {
            if (s.rfind(a_sPrefix, 0) == 0)
            {
                out.push_back(s);
            }
        }
        return out;
    }
    float m_fLedgeZ = 1000.0f;
    float m_fWalkableFrom = -3.0f;
    float m_fGraphEnd = -100.0f;
    CPFCharacter m_LastCharacter;
    CGround m_Ground;
};

// A block at the origin facing +z on a 6 m path along +z.
struct SBlocWorld
{
    static constexpr int c_iHeroes = 2;  // the test group's table

    // With two players Grummet leads the second one.
    explicit SBlocWorld(int a_iPlayers = 1) : m_Sounds(2)
    {
        m_S = &m_Sounds.m_S;
        // Corlan leads; Grummet follows.
        for (int i = 0; i < c_iHeroes; ++i)
        {
            CPadHero& h = m_aHeroes[i];
            h.m_bLog = false;
            h.m_u8HeroIndex = uint8_t(i);
            h.m_Abilities.m_u8CanPush = 1;
            h.m_apRefs[1] = &m_aHeroNodes[i];
            h.m_pHeroGroup = &m_Group;
            m_Group.m_apTable[i] = &h;
        }
        m_Group.m_Counts.m_u8Players = uint8_t(a_iPlayers);
        for (CPadHero& h : m_aHeroes)
        {
            h.FirstTimeInitializeDatas();
            h.InitializeDatas(true);
        }
        m_Group.FirstTimeInitializeDatas();
        if (a_iPlayers == 2)
        {
            m_aHeroes[1].m_u8PlayerIndex = 1;
            m_aHeroes[1].m_u8LeaderIndex = 1;
        }
        m_Group.UpdateLeadersAndTrackersLists();
        m_Sounds.m_Manager.m_apLevelObjects[1] = &m_Group;
        for (int i = 0; i < 2; ++i)
        {
            m_aAnims[i].duration = 1.0f;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Anims.m_ppAnimations = m_apAnims;
        m_Anims.m_u32Count = 2;
        float const fHoldOff = 0.5f;
        CKTestMemFile push;
        uint32_t u32HoldOff = 0;
        std::memcpy(&u32HoldOff, &fHoldOff, 4);
        kmeca::WritePushCpnt(&push, c_iHeroes, std::vector<uint32_t>(c_iHeroes, u32HoldOff),
                             std::vector<IKSerializable*>(c_iHeroes, &m_Anims));
        CKTestMemFile pushIn(push.m_Bytes);
        m_Push.Load(&pushIn, eSerializationLevel);
        m_Cpnt.m_pSounds = &m_Sounds.m_Sounds;
        SBlocCpntData const cpnt;
        m_Cpnt.m_fPushAngle = cpnt.m_afValues[0];
        m_Cpnt.m_fStartDelay = cpnt.m_afValues[1];
        m_Cpnt.m_fLinkDistance = cpnt.m_afValues[2];
        m_Cpnt.m_fMaxSpeed = cpnt.m_afValues[3];
        m_Cpnt.m_fAcceleration = cpnt.m_afValues[4];
        m_Cpnt.m_fRotationSpeed = cpnt.m_afValues[5];
        m_Cpnt.m_fLinkTimeOut = cpnt.m_afValues[6];
        m_Cpnt.m_fFallHeight = cpnt.m_afValues[7];
        kmeca::LoadTestLine(m_Line, {CVector3(0.0f, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 6.0f)});
        m_Path.m_pPath = &m_Line;
        // Side 0 behind the block facing +z, side 1 in front facing -z; half a metre apart.
        float const afX[2] = {-0.5f, 0.5f};
        for (int i = 0; i < 4; ++i)
        {
            CSGHotSpot& s = m_aSpots[i];
            s.m_pNode = &m_Movable;
            s.m_v3Offset = CVector3(afX[i % 2], 0.0f, i < 2 ? -1.0f : 1.0f);
            if (i >= 2)
            {
                s.m_qOrientation = CQuaternion{0.0f, 1.0f, 0.0f, 0.0f};  // half a turn about y
            }
            m_D.m_HotSpots.push_back(&s);
        }
        m_Mount.m_pNode = &m_Movable;
        m_FallenMount.m_pNode = &m_Movable;
        m_FallenMount.m_v3Offset = CVector3(0.0f, -0.5f, 0.0f);
        IKSerializable* const apRefs[6] = {&m_Push, &m_Cpnt, &m_Movable, &m_Leaf, nullptr, nullptr};
        std::copy(std::begin(apRefs), std::end(apRefs), m_D.m_apRefs);
        m_D.m_pLeaf = &m_Movable;
        m_D.m_apMounts[0] = &m_Mount;
        m_D.m_apMounts[1] = &m_FallenMount;
        m_D.m_pPath = &m_Path;
        m_Bloc.m_pOutlet = &m_Outlet;
        m_Outlet.m_Triggers = {{&m_Bloc.m_oTriggerStartForward, "start forward"},
                               {&m_Bloc.m_oTriggerStartBackward, "start backward"},
                               {&m_Bloc.m_oTriggerArriveStart, "arrive start"},
                               {&m_Bloc.m_oTriggerArriveFinish, "arrive finish"}};
        m_Root.m_i32SectorNumber = 0;
        m_Root.AttachChild(&m_Movable);
        m_S->m_W.m_World.m_pPages->SetCommunSectorRootNode(&m_Root);
        for (int i = 0; i < c_iHeroes; ++i)
        {
            m_Root.AttachChild(&m_aHeroNodes[i]);
            m_aHeroes[i].m_pHome = &m_Root;
            m_aHeroes[i].Put(CVector3(-1.5f + 1.5f * float(i), 0.0f, -3.0f));
        }
    }
    ~SBlocWorld()
    {
        m_Bloc.Destroy();
        m_S->m_W.m_World.m_pPages->SetCommunSectorRootNode(nullptr);
        for (CAnimatedNode& n : m_aHeroNodes)
        {
            KMecaDetach(&n);
        }
        KMecaDetach(&m_Leaf);
        m_Root.DetachAllChilds();
        m_Anims.m_ppAnimations = nullptr;
        m_Anims.m_u32Count = 0;
        for (CPadHero& h : m_aHeroes)
        {
            h.m_apRefs[1] = nullptr;
            h.Destroy();
        }
    }
    SBlocWorld(SBlocWorld const&) = delete;
    SBlocWorld& operator=(SBlocWorld const&) = delete;

    int Load()
    {
        CKTestMemFile out;
        WriteBloc(&out, m_D);
        CKTestMemFile in(out.m_Bytes);
        return m_Bloc.Load(&in, eSerializationLevel);
    }
    // Loaded, started, its sector valid, at rest at the start; logs cleared.
    void Ready()
    {
        ASSERT_EQ(Load(), 1);
        ASSERT_EQ(m_Bloc.PostLoad(eSerializationLevel), 1);
        m_Bloc.SetDefaultState(false);
        m_Bloc.Start();
        m_Bloc.SectorLoaded(0);
        m_Outlet.m_Log.clear();
        m_S->m_Host.m_Log.clear();
    }
    // A follower that heard an offer uses it as the frame starts (the
    // leader's use is the player's, which the tests send themselves).
    void Frame(float a_fStep = 0.1f)
    {
        for (CPadHero& h : m_aHeroes)
        {
            if (h.m_pOffer && !h.ExtIsLeader() && !h.ExtGetExternController() && h.m_bUsesOffers)
            {
                h.m_pOffer->MessageProc(CKHkMovableBloc::c_usUse, &h);
                h.m_pOffer = nullptr;
            }
        }
        m_S->m_Clock.Step(a_fStep);
        m_Bloc.Update(&m_S->m_Clock);
        UpdateWorld();
        for (CPadHero& h : m_aHeroes)
        {
            h.Follow();
        }
    }
    // The world matrices the scene graph's update would bring up to date.
    void UpdateWorld()
    {
        m_Root.ForceWorldMatrixUpdate();
        m_Movable.ForceWorldMatrixUpdate();
        m_Leaf.ForceWorldMatrixUpdate();
    }
    // Frames while the block is in a_u8State (at most a_iMax); the frames run.
    int RunWhile(uint8_t a_u8State, int a_iMax = 400)
    {
        int i = 0;
        for (; i < a_iMax && m_Bloc.GetState() == a_u8State; ++i)
        {
            Frame();
        }
        return i;
    }
    // Every hero's pad.
    void PadAll(CVector3 const& a_vStick, bool a_bPushed)
    {
        for (CPadHero& h : m_aHeroes)
        {
            h.SetPad(a_vStick, a_bPushed);
        }
    }
    uint8_t LinkState(int a_iHero) const { return m_Bloc.m_aHeroLinks ? m_Bloc.m_aHeroLinks[a_iHero].m_uLinkState : 255; }
    // Corlan pushes from behind the block at hot spot 0: offered, used.
    void CorlanTakes()
    {
        m_aHeroes[0].Put(CVector3(-0.5f, 0.0f, -2.0f));
        m_aHeroes[0].SetPad(CVector3(0.0f, 0.0f, 1.0f), true);
        Frame();
        ASSERT_EQ(m_aHeroes[0].m_pOffer, &m_Bloc);
        ASSERT_EQ(m_Bloc.MessageProc(CKHkMovableBloc::c_usUse, &m_aHeroes[0]), 0u);
    }

    kchallenge::SChallengeWorld m_Sounds;
    ksl::CSoundWorld* m_S = nullptr;
    khero::CTestHeroGroup m_Group;
    CPadHero m_aHeroes[c_iHeroes];
    CAnimatedNode m_aHeroNodes[c_iHeroes];
    CAnimation m_aAnims[2];
    CAnimation* m_apAnims[2] = {};
    CAnimationDictionary m_Anims;
    CKPushCpnt m_Push;
    CKMovableBlocCpnt m_Cpnt;
    CKLine m_Line;
    CKFlaggedPath m_Path;
    CSGSectorRoot m_Root;  // sector 0's, where sounds attached to the block play
    CNode m_Movable;
    CNode m_Leaf;
    CSGHotSpot m_aSpots[4];
    CSGHotSpot m_Mount;
    CSGHotSpot m_FallenMount;
    CBlocOutlet m_Outlet;
    SBlocData m_D;
    CKHkMovableBloc m_Bloc;
};
}  // namespace kbloc
