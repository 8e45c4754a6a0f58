// The push bomb's test world: a bomb lying at the origin with its wick hot
// spot, six sounds, a push component for two heroes (hold-off 0.5; idle,
// push and turn clips), Corlan leading with a scripted pad, scripted ground
// (flat at 0, dropping 1.5 past a ledge, slide ground past another line)
// and edge answers. Tests only.
#pragma once

#include <gtest/gtest.h>

#include "Commun/K/KMeca/MovableBloc/KTestMovableBlocWorld.h"
#include "Commun/K/KMeca/PushBomb/KTestPushBomb.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace kbomb
{
// The block's outlet with scripted edge answers and slide ground past m_fSlideZ.
class CBombOutlet : public kbloc::CBlocOutlet
{
public:
    // The block's own answer comes first and stays whole for points up to m_fSlideZ. Past that
    // line only the mesh and the normal are replaced, so state and distance are still what the
    // base gave. The normal (0, 0.8, 0.6) has unit length (0.64 + 0.36 = 1) and leans toward +z.
    // The default line at 1000 keeps slide ground out of the way until a test moves it.
    void GroundContact(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut* a_pOut, CVector3 const* a_pPoints,
                       unsigned a_uCount) override
    {
        CBlocOutlet::GroundContact(a_In, a_pOut, a_pPoints, a_uCount);
        for (unsigned u = 0; u < a_uCount; ++u)
        {
            if (a_pPoints[u].z > m_fSlideZ)
            {
                a_pOut[u].m_pMesh = &m_Slide;
                a_pOut[u].m_v3Normal = CVector3(0.0f, 0.8f, 0.6f);
            }
        }
    }
    // Answers m_iSlide once and m_iSlideNext from then on: with 1 and 0 the calls give 1, 0, 0 and
    // so on. The correction and the gap are the same for every call until a test changes them.
    int SlideOnEdges(CLine const&, float, float, CSlideGroundEdgeDatasOut& a_rOut) override
    {
        a_rOut.m_vCorrection = m_vCorrection;
        a_rOut.m_fBaseGap = m_fGap;
        int const iResult = m_iSlide;
        m_iSlide = m_iSlideNext;
        return iResult;
    }
    IKHkHero* PlayerHero() override { return m_pPlayer; }
    int m_iSlide = 0;
    int m_iSlideNext = 0;  // what the following calls answer
    CVector3 m_vCorrection;
    float m_fGap = 1.0f;
    float m_fSlideZ = 1000.0f;
    CGround m_Slide;
};

// The bomb at the origin; Corlan 2 m behind it, facing it.
struct SBombWorld
{
    // Sounds, clips and both components must be set up before a test calls Load, because m_D only
    // holds pointers to them. The bomb itself is not loaded here, so a test can still change m_D
    // first.
    SBombWorld()
    {
        m_S.SetDictionaries({CKHkPushBomb::eSoundCount});
        for (unsigned i = 0; i < CKHkPushBomb::eSoundCount; ++i)
        {
            m_S.Ready(m_aSound[i], i, "b" + std::to_string(i));
            m_apSounds[i] = &m_aSound[i];
        }
        m_Sounds.m_ppSounds = m_apSounds;
        m_Sounds.m_u32Count = CKHkPushBomb::eSoundCount;
        m_Slide.m_ui16SecondFlags = CKHkPushBomb::c_u16SlideGround;
        m_Outlet.m_Slide.m_ui16SecondFlags = CKHkPushBomb::c_u16SlideGround;
        for (int i = 0; i < 3; ++i)
        {
            m_aAnims[i].duration = 1.0f;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Anims.m_ppAnimations = m_apAnims;
        m_Anims.m_u32Count = 3;
        float const fHoldOff = 0.5f;
        uint32_t u32HoldOff = 0;
        // WritePushCpnt takes the hold-off as a 32-bit word, so the float's bits are copied
        // unchanged: 0.5f becomes 0x3F000000. A plain cast would give 0.
        std::memcpy(&u32HoldOff, &fHoldOff, 4);
        CKTestMemFile push;
        kmeca::WritePushCpnt(&push, 2, {u32HoldOff, u32HoldOff}, {&m_Anims, &m_Anims});
        CKTestMemFile pushIn(push.m_Bytes);
        m_Push.Load(&pushIn, eSerializationLevel);
        CKTestMemFile cpnt;
        WriteBombCpnt(&cpnt, m_C);
        CKTestMemFile cpntIn(cpnt.m_Bytes);
        m_Cpnt.Load(&cpntIn, eSerializationLevel);
        // The arrow is set on the loaded component directly; the record written from m_C carries a
        // null reference for it.
        m_Cpnt.m_pArrow = &m_Arrow;
        m_Wick.m_pNode = &m_Node;
        m_Wick.m_v3Offset = CVector3(0.0f, 0.6f, 0.0f);
        // The order is the one WriteBombFields writes: wick, activation effect, push component,
        // bomb component, volume, sounds. The effect and the volume are left null.
        IKSerializable* const apRefs[6] = {&m_Wick, nullptr, &m_Push, &m_Cpnt, nullptr, &m_Sounds};
        std::copy(std::begin(apRefs), std::end(apRefs), m_D.m_apRefs);
        m_D.m_pLeaf = &m_Node;
        m_Root.m_i32SectorNumber = 0;
        m_Root.AttachChild(&m_Node);
        m_Root.AttachChild(&m_HeroNode);
        m_Hero.m_bLog = false;
        m_Hero.m_apRefs[1] = &m_HeroNode;
        m_Hero.m_pHome = &m_Root;
        m_Hero.m_pHeroGroup = &m_Group;
        m_Group.m_apTable[0] = &m_Hero;
        m_Group.m_apTable[1] = nullptr;
        m_Hero.FirstTimeInitializeDatas();
        m_Hero.InitializeDatas(true);
        m_Hero.m_vDirection = CVector3(0.0f, 0.0f, 1.0f);
        // The hero stands on the -z side and faces +z, so walking forward brings him into the bomb
        // at the origin.
        m_Hero.Put(CVector3(0.0f, 0.0f, -1.0f));
        m_Outlet.m_pPlayer = &m_Hero;
        m_Bomb.m_pOutlet = &m_Outlet;
        m_Outlet.m_Triggers = {{&m_Bomb.m_oTriggerTaken, "taken"},
                               {&m_Bomb.m_oTriggerFuseLit, "lit"},
                               {&m_Bomb.m_oTriggerExplode, "explode trigger"},
                               {&m_Bomb.m_oTriggerReleased, "released"}};
    }
    // The bomb goes first, while all it refers to is still alive. Both dictionaries point at
    // arrays that are members of this world, so their pointers and counts are cleared before the
    // members are destroyed. The nodes are detached for the same reason: the scene root does not
    // own them.
    ~SBombWorld()
    {
        m_Bomb.Destroy();
        m_Sounds.m_ppSounds = nullptr;
        m_Sounds.m_u32Count = 0;
        m_Anims.m_ppAnimations = nullptr;
        m_Anims.m_u32Count = 0;
        KMecaDetach(&m_HeroNode);
        m_Root.DetachAllChilds();
        m_Hero.m_apRefs[1] = nullptr;
        m_Hero.Destroy();
    }
    // A copy would keep pointers into the first world's members, such as the sound table, the
    // nodes and the hero.
    SBombWorld(SBombWorld const&) = delete;
    SBombWorld& operator=(SBombWorld const&) = delete;

    // Goes through the real record: m_D is written to memory and read back by the bomb's own Load.
    // Changes to m_D count only if made before this call.
    int Load()
    {
        CKTestMemFile out;
        WriteBomb(&out, m_D);
        CKTestMemFile in(out.m_Bytes);
        return m_Bomb.Load(&in, eSerializationLevel);
    }
    // Brings the bomb to a started state in a loaded sector. The logs are cleared last, so a test
    // sees only what happens after the start.
    void Ready()
    {
        ASSERT_EQ(Load(), 1);
        m_Bomb.PostLoad(eSerializationLevel);
        m_Bomb.SetDefaultState(false);
        m_Bomb.Start();
        m_Bomb.SectorLoaded(0);
        m_Outlet.m_Log.clear();
        m_S.m_Host.m_Log.clear();
    }
    // The bomb's node is drawn in every frame unless a test says otherwise.
    void Frame(float a_fStep = 0.1f)
    {
        if (m_bDrawn)
        {
            m_Node.m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
        }
        m_S.m_Clock.Step(a_fStep);
        m_Bomb.Update(&m_S.m_Clock);
        // The root is updated before its children, and all of them after the bomb's Update, so the
        // hero's position is read from this frame's matrix and not from the one before.
        m_Root.ForceWorldMatrixUpdate();
        m_Node.ForceWorldMatrixUpdate();
        m_HeroNode.ForceWorldMatrixUpdate();
        m_Hero.m_vPosition = CVector3(m_HeroNode.WorldMatrix().pos);
    }
    // Corlan pushes into the bomb and takes it (the player's use).
    void Take()
    {
        m_Hero.SetPad(CVector3(0.0f, 0.0f, 1.0f), true);
        Frame();
        ASSERT_EQ(m_Hero.m_pOffer, &m_Bomb);
        ASSERT_EQ(m_Bomb.MessageProc(CKHkPushBomb::c_usUse, &m_Hero), 0u);
        Frame();
        ASSERT_EQ(m_Bomb.GetState(), CKHkPushBomb::eStatePushed);
    }
    // Returns the number of frames run, 0 if the bomb was not in that state to begin with. The
    // limit stops a state that does not end: 400 frames of 0.1 s are 40 s of game time.
    int RunWhile(uint8_t a_u8State, int a_iMax = 400)
    {
        int i = 0;
        for (; i < a_iMax && m_Bomb.GetState() == a_u8State; ++i)
        {
            Frame();
        }
        return i;
    }
    std::vector<std::string> Played() const { return m_S.m_Host.Only("play "); }

    ksl::CSoundWorld m_S;
    CKSound m_aSound[CKHkPushBomb::eSoundCount];
    CKSound* m_apSounds[CKHkPushBomb::eSoundCount] = {};
    CKSoundDictionaryID m_Sounds;
    CAnimation m_aAnims[3];
    CAnimation* m_apAnims[3] = {};
    CAnimationDictionary m_Anims;
    CKPushCpnt m_Push;
    SBombCpntData m_C;
    CKPushBombCpnt m_Cpnt;
    CSGSectorRoot m_Root;
    CNode m_Node;
    CNode m_Arrow;
    CSGHotSpot m_Wick;
    CAnimatedNode m_HeroNode;
    khero::CTestHeroGroup m_Group;
    kbloc::CPadHero m_Hero;
    CGround m_Slide;
    CBombOutlet m_Outlet;
    SBombData m_D;
    CKHkPushBomb m_Bomb;
    bool m_bDrawn = true;
};
}  // namespace kbomb
