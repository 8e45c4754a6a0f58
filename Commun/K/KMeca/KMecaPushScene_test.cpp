// The pushed objects and the water together on one small level, played from
// a recorded input script: Corlan walks up behind the block and takes it,
// Grummet is given the other place of the side, walks there round by path
// finding and then straight, both push and ride the block to its end; Corlan
// walks over to the bomb, takes it, steers it into the wall, which lights
// it, pulls back and steps into the basin beside; the explosion's trigger
// raises the water under him while the bomb pops up again where it lay.
// Each frame's node matrices, hidden flags, geometry alphas, link states,
// sounds with their volume and pitch, triggers, camera calls and obstacle
// calls match the reviewed trace beside this test (written anew with
// Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/KTestMecaTrace.h"
#include "Commun/K/KMeca/MovableBloc/KTestMovableBlocWorld.h"
#include "Commun/K/KMeca/PushBomb/KTestPushBomb.h"
#include "Commun/K/KMeca/WaterWork/CKHkWaterWork.h"
#include "Commun/K/KMeca/WaterWork/KTestWaterWork.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

char const* qTestSourceDir();

namespace kpushscene
{
using B = CKHkMovableBloc;
using P = CKHkPushBomb;
using W = CKHkWaterWork;

constexpr float c_fDt = 1.0f / 32.0f;  // sums of it are exact: the water's middle is its middle
constexpr float c_fWalk = 3.0f;  // m/s of a hero the player steers
// The wall the bomb is steered into: its face at x = 8 across the level.
constexpr float c_fWallX = 8.0f;
// The basin beside the bomb's run: its floor 1 m down, its water from the
// floor up to the level's ground at 0.5 m a second.
constexpr float c_afBasinMin[2] = {4.0f, 1.0f};  // x, z
constexpr float c_afBasinMax[2] = {6.0f, 3.0f};
constexpr float c_fBasinFloor = -1.0f;
constexpr float c_fWaterTop = 0.0f;
constexpr float c_fWaterSpeed = 0.5f;
CVector3 const c_vBombAt(4.5f, 0.0f, 4.5f);

double Hidden(CSGLeaf const& a_rLeaf)
{
    return (a_rLeaf.m_ui32Flags & CSGLeaf::eFlagHidden) ? 1.0 : 0.0;
}

bool InBasin(CVector3 const& a_v)
{
    return a_v.x > c_afBasinMin[0] && a_v.x < c_afBasinMax[0] && a_v.z > c_afBasinMin[1] && a_v.z < c_afBasinMax[1];
}

// One stretch of the recorded input: Corlan's stick (direction, pushed or
// not) and the action key stroked on its first frame.
struct SInput
{
    int m_iFrames;
    float m_fX, m_fZ;
    bool m_bPushed;
    bool m_bAction = false;
};

std::vector<SInput> const& Script()
{
    static std::vector<SInput> const s = {
        {20, 0, 1, true},          // Corlan walks up behind the block, pushing into it: offered
        {1, 0, 1, true, true},     // and takes it
        {120, 0, 1, true},         // Grummet gathers, both push, the block slides
        {16, 0, 0, false},         // Corlan lets go of the stick: the block slides on to its end
        {44, 1, 0, true},          // Corlan walks over to the bomb: offered
        {1, 1, 0, true, true},     // and takes it
        {52, 1, 0, true},          // steers it into the wall, which lights it
        {2, -1, 0, true},          // pulls back: let go
        {24, -0.6f, -0.8f, true},  // steps into the basin
        {120, 0, 0, false},        // the bomb explodes, the water rises under him, the bomb pops up again
    };
    return s;
}

std::vector<SInput> ScriptFrames()
{
    std::vector<SInput> frames;
    for (SInput const& s : Script())
    {
        for (int i = 0; i < s.m_iFrames; ++i)
        {
            SInput f = s;
            f.m_bAction = s.m_bAction && i == 0;
            frames.push_back(f);
        }
    }
    return frames;
}

// The level's ground: flat at 0, the basin's floor below; the wall's face
// pushes back whatever reaches past it; cameras and the camera's target
// logged by name when they change; the bomb's explosion trigger is the
// level logic's command to the water work. The sound host's log joins this
// one as things happen, so that the trace keeps their order.
class CSceneOutlet : public kbloc::CBlocOutlet
{
public:
    void GroundContact(CGroundContactDatasIn const&, CGroundContactDatasInOut* a_pOut, CVector3 const* a_pPoints,
                       unsigned a_uCount) override
    {
        for (unsigned u = 0; u < a_uCount; ++u)
        {
            CVector3 const& p = a_pPoints[u];
            bool const bBasin = InBasin(p);
            float const fHeight = bBasin ? c_fBasinFloor : 0.0f;
            CGroundContactDatasInOut& r = a_pOut[u];
            r.m_pMesh = bBasin ? m_pWater : &m_Ground;
            r.m_i32FaceIndex = 0;
            r.m_v3Normal = CVector3(0.0f, 1.0f, 0.0f);
            r.m_i32State = p.y >= fHeight ? CGroundContactDatasInOut::eStateAbove : CGroundContactDatasInOut::eStateBelow;
            r.m_v3Projection = CVector3(p.x, fHeight, p.z);
            r.m_fDistance = std::fabs(p.y - fHeight);
        }
    }
    int SlideOnEdges(CLine const& a_Line, float a_fRadius, float, CSlideGroundEdgeDatasOut& a_rOut) override
    {
        float const fEndX = a_Line.m_vOrigin.x + a_Line.m_vDirection.x;
        if (fEndX + a_fRadius <= c_fWallX)
        {
            return 0;
        }
        a_rOut.m_vCorrection = CVector3(c_fWallX - a_fRadius - fEndX, 0.0f, 0.0f);
        a_rOut.m_fBaseGap = 0.0f;
        return 2;
    }
    IKHkHero* PlayerHero() override { return m_pPlayer; }
    unsigned SendToHero(IKHkHero* a_pHero, unsigned short a_usMessage, void* a_pData) override
    {
        Flush();
        return CBlocOutlet::SendToHero(a_pHero, a_usMessage, a_pData);
    }
    // The footprint to the trace's precision.
    bool ApplyObstacle(CVector3 const&, CVector3 const& a_vMin, CVector3 const& a_vMax, bool a_bOn,
                       bool a_bWide) override
    {
        std::string s = std::string("obstacle ") + (a_bOn ? "on" : "off") + (a_bWide ? " wide" : "");
        for (float f : {a_vMin.x, a_vMin.z, a_vMax.x, a_vMax.z})
        {
            kmeca::PutTrace(s, " %.4f", double(f));
        }
        Log(s);
        return true;
    }
    void SetCameraSector(CKCameraSector* a_pSector, bool a_bActive) override
    {
        if (m_Cameras[a_pSector] != a_bActive)
        {
            Log("camera " + m_Names[a_pSector] + (a_bActive ? " on" : " off"));
        }
        m_Cameras[a_pSector] = a_bActive;
    }
    void SetCameraTarget(CSGLeaf* a_pTarget) override { Log("camera target " + m_Names[a_pTarget]); }
    void Explode(CKExplosionFxData* a_pData, IKSerializable* a_pOwner, uint8_t a_u8OwnerType, uint16_t a_u16Properties,
                 CVector3 const& a_vPosition) override
    {
        Flush();
        CBlocOutlet::Explode(a_pData, a_pOwner, a_u8OwnerType, a_u16Properties, a_vPosition);
    }
    void FireTrigger(CTriggerStarter const& a_Trigger) override
    {
        Flush();
        CBlocOutlet::FireTrigger(a_Trigger);
        if (&a_Trigger == m_pRaiseTrigger && m_pWork)
        {
            EXPECT_EQ(m_pWork->MessageProc(W::c_usMove, nullptr), 0u);
        }
    }
    // The sound host's entries so far, but its per-frame updates, into this log.
    void Flush()
    {
        for (std::string const& s : m_pHost->m_Log)
        {
            if (s.rfind("update ", 0) != 0)
            {
                m_Log.push_back(s);
            }
        }
        m_pHost->m_Log.clear();
    }
    void Log(std::string const& a_s)
    {
        Flush();
        m_Log.push_back(a_s);
    }

    ksl::CSoundHost* m_pHost = nullptr;
    CGround* m_pWater = nullptr;
    CTriggerStarter const* m_pRaiseTrigger = nullptr;
    CKHkWaterWork* m_pWork = nullptr;
    std::map<void const*, std::string> m_Names;

private:
    std::map<void const*, bool> m_Cameras;
};

class CPushSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_B.m_S->SetDictionaries({kchallenge::SChallengeWorld::c_iSounds, CKHkPushBomb::eSoundCount, 4});
        m_Outlet.m_pHost = &m_B.m_S->m_Host;
        for (int i = 0; i < 2; ++i)
        {
            m_B.m_S->m_Host.m_Names[&m_B.m_Sounds.m_aSound[i]] = "bloc" + std::to_string(i);
            m_AllSounds.push_back(&m_B.m_Sounds.m_aSound[i]);
        }
        MakeHeroes();
        MakeBloc();
        MakeBomb();
        MakeWater();
        m_B.m_S->m_Host.m_Log.clear();
        m_Outlet.m_Log.clear();
    }
    void TearDown() override
    {
        m_Bomb.Destroy();
        m_Work.Destroy();
        m_BombSounds.m_ppSounds = nullptr;
        m_BombSounds.m_u32Count = 0;
        m_WaterSounds.m_ppSounds = nullptr;
        m_WaterSounds.m_u32Count = 0;
        m_BombAnims.m_ppAnimations = nullptr;
        m_BombAnims.m_u32Count = 0;
        for (CNode& n : m_aSurfaces)
        {
            n.m_pFirstGeometry = nullptr;
        }
        for (CSGLeaf* p : {static_cast<CSGLeaf*>(&m_BombNode), static_cast<CSGLeaf*>(&m_Arrow),
                           static_cast<CSGLeaf*>(&m_aSurfaces[0]), static_cast<CSGLeaf*>(&m_aSurfaces[1])})
        {
            KMecaDetach(p);
        }
    }

    // Corlan leads, 4 m behind the block's first place; Grummet stands by it.
    void MakeHeroes()
    {
        for (kbloc::CPadHero& h : m_B.m_aHeroes)
        {
            h.m_fStep = c_fDt;
        }
        m_Outlet.m_pPlayer = &m_B.m_aHeroes[0];
        m_B.m_aHeroes[0].m_vDirection = CVector3(0.0f, 0.0f, 1.0f);
        m_B.m_aHeroes[1].m_vDirection = CVector3(0.0f, 0.0f, 1.0f);
        PutHero(0, CVector3(-0.5f, 0.0f, -4.0f));
        PutHero(1, CVector3(1.0f, 0.0f, -3.0f));
        m_Outlet.m_Names[&m_B.m_aHeroNodes[0]] = "corlan";
        m_Outlet.m_Names[static_cast<IKSerializable*>(&m_B.m_Bloc)] = "bloc";
        m_Outlet.m_Names[static_cast<IKSerializable*>(&m_Bomb)] = "bomb";
    }
    // The block world's block, on this level's outlet, with its two camera sectors.
    void MakeBloc()
    {
        m_B.m_Bloc.m_pOutlet = &m_Outlet;
        m_Outlet.m_Triggers = m_B.m_Outlet.m_Triggers;
        m_B.m_D.m_apCameras[0] = &m_aCameras[0];
        m_B.m_D.m_apCameras[1] = &m_aCameras[1];
        m_Outlet.m_Names[&m_aCameras[0]] = "forward";
        m_Outlet.m_Names[&m_aCameras[1]] = "backward";
        m_B.Ready();
    }
    // The bomb lying on the block's right, its run along +x to the wall.
    void MakeBomb()
    {
        for (unsigned i = 0; i < P::eSoundCount; ++i)
        {
            m_B.m_S->Ready(m_aBombSound[i], (1u << 24) | i, "bomb" + std::to_string(i));
            m_apBombSounds[i] = &m_aBombSound[i];
            m_AllSounds.push_back(&m_aBombSound[i]);
        }
        m_BombSounds.m_ppSounds = m_apBombSounds;
        m_BombSounds.m_u32Count = P::eSoundCount;
        for (int i = 0; i < 3; ++i)
        {
            m_aBombClips[i].duration = 1.0f;
            m_apBombClips[i] = &m_aBombClips[i];
        }
        m_BombAnims.m_ppAnimations = m_apBombClips;
        m_BombAnims.m_u32Count = 3;
        float const fHoldOff = 0.5f;
        uint32_t u32HoldOff = 0;
        std::memcpy(&u32HoldOff, &fHoldOff, 4);
        CKTestMemFile push;
        ASSERT_TRUE(kmeca::WritePushCpnt(&push, 2, {u32HoldOff, u32HoldOff}, {&m_BombAnims, &m_BombAnims}));
        CKTestMemFile pushIn(push.m_Bytes);
        ASSERT_EQ(m_BombPush.Load(&pushIn, eSerializationLevel), 1);
        CKTestMemFile cpnt;
        ASSERT_TRUE(kbomb::WriteBombCpnt(&cpnt, kbomb::SBombCpntData{}));
        CKTestMemFile cpntIn(cpnt.m_Bytes);
        ASSERT_EQ(m_BombCpnt.Load(&cpntIn, eSerializationLevel), 1);
        m_BombCpnt.m_pArrow = &m_Arrow;
        m_Wick.m_pNode = &m_BombNode;
        m_Wick.m_v3Offset = CVector3(0.0f, 0.6f, 0.0f);
        kbomb::SBombData d;
        IKSerializable* const apRefs[6] = {&m_Wick, nullptr, &m_BombPush, &m_BombCpnt, nullptr, &m_BombSounds};
        std::copy(std::begin(apRefs), std::end(apRefs), d.m_apRefs);
        d.m_pLeaf = &m_BombNode;
        m_B.m_Root.AttachChild(&m_BombNode);
        m_B.m_Root.AttachChild(&m_Arrow);
        PutNode(m_BombNode, c_vBombAt);
        KMecaSetHidden(&m_Arrow, true);  // shown while steered
        m_Outlet.m_Names[&m_BombNode] = "bomb";
        m_Bomb.m_pOutlet = &m_Outlet;
        m_Outlet.m_Triggers.insert(m_Outlet.m_Triggers.end(), {{&m_Bomb.m_oTriggerTaken, "bomb taken"},
                                                               {&m_Bomb.m_oTriggerFuseLit, "bomb lit"},
                                                               {&m_Bomb.m_oTriggerExplode, "bomb explode"},
                                                               {&m_Bomb.m_oTriggerReleased, "bomb released"}});
        m_Outlet.m_pRaiseTrigger = &m_Bomb.m_oTriggerExplode;
        CKTestMemFile out;
        ASSERT_TRUE(kbomb::WriteBomb(&out, d));
        CKTestMemFile in(out.m_Bytes);
        ASSERT_EQ(m_Bomb.Load(&in, eSerializationLevel), 1);
        m_Bomb.PostLoad(eSerializationLevel);
        m_Bomb.SetDefaultState(false);
        m_Bomb.Start();
        m_Bomb.SectorLoaded(0);
    }
    // The basin's two surface nodes (the first with a plain and a
    // pre-blended geometry, the second with a plain one) and its water ground.
    void MakeWater()
    {
        for (unsigned i = 0; i < 4; ++i)
        {
            m_B.m_S->Ready(m_aWaterSound[i], (2u << 24) | i, "water" + std::to_string(i));
            m_apWaterSounds[i] = &m_aWaterSound[i];
            m_AllSounds.push_back(&m_aWaterSound[i]);
        }
        m_WaterSounds.m_ppSounds = m_apWaterSounds;
        m_WaterSounds.m_u32Count = 4;
        m_aGeometries[0].m_pNext = &m_aGeometries[1];
        m_aGeometries[1].m_ui32RenderingFlags = 0x800;
        m_aGeometries[1].m_pMaterial = &m_PreBlended;
        m_PreBlended.m_ui32Flags = 3u << CMaterial::eFlagFxShift;
        m_aSurfaces[0].m_pFirstGeometry = &m_aGeometries[0];
        m_aSurfaces[1].m_pFirstGeometry = &m_aGeometries[2];
        for (int i = 0; i < 2; ++i)
        {
            m_B.m_Root.AttachChild(&m_aSurfaces[i]);
            PutNode(m_aSurfaces[i], CVector3(4.5f + float(i), c_fBasinFloor, 1.5f + float(i)));
        }
        m_WaterGround.m_ui16Flags = IKHkHero::c_u16GroundWater;
        m_Outlet.m_pWater = &m_WaterGround;
        kwaterwork::SWaterWorkData d;
        d.m_fSpeed = c_fWaterSpeed;
        d.m_fMaxHeight = c_fWaterTop;
        d.m_fMinHeight = c_fBasinFloor;
        d.m_pSounds = &m_WaterSounds;
        d.m_Grounds = {&m_WaterGround};
        d.m_Nodes = {&m_aSurfaces[0], &m_aSurfaces[1]};
        d.m_vSoundPos = CVector3(5.0f, 0.0f, 2.0f);
        m_Work.m_pOutlet = &m_Outlet;
        m_Outlet.m_Triggers.insert(m_Outlet.m_Triggers.end(), {{&m_Work.m_oTriggerMaxReached, "water top"},
                                                               {&m_Work.m_oTriggerMinReached, "water bottom"}});
        m_Outlet.m_pWork = &m_Work;
        CKTestMemFile out;
        ASSERT_TRUE(kwaterwork::WriteWaterWork(&out, d));
        CKTestMemFile in(out.m_Bytes);
        ASSERT_EQ(m_Work.Load(&in, eSerializationLevel), 1);
        m_Work.PostLoad(eSerializationLevel);
        m_Work.SetDefaultState(false);
        m_Work.Start();
        m_Work.SectorLoaded(0);
    }

    // A node hanging on the root at rest: its world matrix is its local one.
    static void PutNode(CSGLeaf& a_rNode, CVector3 const& a_vAt)
    {
        a_rNode.SetLocalMatrixToIdentity();
        KMecaSetLocalPosition(&a_rNode, a_vAt);
        a_rNode.ForceWorldMatrixUpdate();
    }
    // A free hero where he stands on the ground, his node facing his way.
    void PutHero(int a_iHero, CVector3 const& a_vAt)
    {
        kbloc::CPadHero& hero = m_B.m_aHeroes[a_iHero];
        CVector3 v = a_vAt;
        v.y = InBasin(v) ? c_fBasinFloor : 0.0f;
        hero.Put(v);
        CSGLeaf& node = m_B.m_aHeroNodes[a_iHero];
        node.SetLocalAtWithRespectToUp(hero.m_vDirection, CVector3(0.0f, 1.0f, 0.0f));
        node.ForceWorldMatrixUpdate();
    }

    // The frame's strokes: the followers use what was offered them, the
    // player's hero what was offered him when he strokes the action key; his
    // stick is the script's.
    void Strokes(SInput const& a_In)
    {
        kbloc::CPadHero& corlan = m_B.m_aHeroes[0];
        kbloc::CPadHero& grummet = m_B.m_aHeroes[1];
        if (grummet.m_pOffer && !grummet.ExtGetExternController())
        {
            m_Outlet.m_Log.push_back("grummet uses " + m_Outlet.m_Names[grummet.m_pOffer]);
            grummet.m_pOffer->MessageProc(B::c_usUse, &grummet);
        }
        grummet.m_pOffer = nullptr;
        if (a_In.m_bAction && corlan.m_pOffer)
        {
            m_Outlet.m_Log.push_back("corlan uses " + m_Outlet.m_Names[corlan.m_pOffer]);
            EXPECT_EQ(corlan.m_pOffer->MessageProc(B::c_usUse, &corlan), 0u);
            corlan.m_pOffer = nullptr;
        }
        corlan.SetPad(CVector3(a_In.m_fX, 0.0f, a_In.m_fZ), a_In.m_bPushed);
    }
    // The heroes' side of the frame: a held hero is where his node was put;
    // the free player's hero walks by his stick.
    void MoveHeroes(SInput const& a_In)
    {
        // The world matrices the scene graph's update brings up to date.
        m_B.UpdateWorld();
        for (CSGLeaf* p : {static_cast<CSGLeaf*>(&m_BombNode), static_cast<CSGLeaf*>(&m_Arrow),
                           static_cast<CSGLeaf*>(&m_aSurfaces[0]), static_cast<CSGLeaf*>(&m_aSurfaces[1])})
        {
            p->ForceWorldMatrixUpdate();
        }
        for (int h = 0; h < 2; ++h)
        {
            kbloc::CPadHero& hero = m_B.m_aHeroes[h];
            CSGLeaf& node = m_B.m_aHeroNodes[h];
            if (hero.ExtGetExternController())
            {
                node.ForceWorldMatrixUpdate();
                hero.m_vPosition = CVector3(node.WorldMatrix().pos);
                continue;
            }
            CVector3 const vStick(a_In.m_fX, 0.0f, a_In.m_fZ);
            if (h == 0 && a_In.m_bPushed && KVec::Length(vStick) > 0.0f)
            {
                hero.m_vDirection = KVec::Normalized(vStick);
                PutHero(h, KVec::AddScaled(hero.m_vPosition, hero.m_vDirection, c_fWalk * c_fDt));
            }
            else
            {
                PutHero(h, hero.m_vPosition);
            }
        }
    }

    // One line a frame: per hero his node (position, forward) and block
    // link; the block's state, node and leaf; the bomb's state, fuse, node
    // (its scale shows in the right and up rows), hidden flag and arrow; the
    // water's height, accessor, surfaces' heights, geometries' alphas with
    // the translucent flag and the ground's water line; the playing sounds
    // with volume and pitch; then what happened this frame.
    std::string Line(int a_iFrame)
    {
        std::string s;
        kmeca::PutTrace(s, "%3.0f", a_iFrame);
        for (int h = 0; h < 2; ++h)
        {
            kbloc::CPadHero const& hero = m_B.m_aHeroes[h];
            s += h ? " | g" : " | c";
            s += hero.ExtGetExternController() == &m_B.m_Bloc ? "*k" : hero.ExtGetExternController() ? "*b" : "";
            LwMatrix const& m = m_B.m_aHeroNodes[h].WorldMatrix();
            for (float f : {m.pos.x, m.pos.y, m.pos.z, m.at.x, m.at.z})
            {
                kmeca::PutTrace(s, " %.4f", double(f));
            }
            kmeca::PutTrace(s, " L%.0f", m_B.LinkState(h));
        }
        kmeca::PutTrace(s, " | K%.0f", m_B.m_Bloc.GetState());
        kmeca::PutTrace(s, " %.4f", double(m_B.m_Bloc.m_fAbscissa));
        kmeca::PutTraceMatrix(s, m_B.m_Movable.WorldMatrix());
        kmeca::PutTrace(s, " h%.0f", Hidden(m_B.m_Movable));
        CSGLeaf const& leaf = m_B.m_Leaf;
        kmeca::PutTrace(s, " leaf %.4f", double(KMecaWorldMatrix(leaf).pos.y));
        kmeca::PutTrace(s, " | O%.0f", m_Bomb.GetState() == 255 ? 9.0 : m_Bomb.GetState());
        kmeca::PutTrace(s, " f %.4f", double(m_Bomb.m_fTimer));
        LwMatrix const& mb = m_BombNode.LocalMatrix();
        kmeca::PutTraceMatrix(s, mb);
        kmeca::PutTrace(s, " %.4f", double(mb.right.x));
        kmeca::PutTrace(s, " h%.0f", Hidden(m_BombNode));
        kmeca::PutTrace(s, " arrow h%.0f", Hidden(m_Arrow));
        LwMatrix const& ma = m_Arrow.LocalMatrix();
        for (float f : {ma.pos.x, ma.pos.z, ma.at.x, ma.at.z})
        {
            kmeca::PutTrace(s, " %.4f", double(f));
        }
        kmeca::PutTrace(s, " | W%.0f", m_Work.m_uMove);
        kmeca::PutTrace(s, " %.4f", double(m_Work.m_fHeight));
        kmeca::PutTrace(s, " top %.0f", m_Work.ACCES_IsMaxLevel(0));
        for (CNode const& n : m_aSurfaces)
        {
            kmeca::PutTrace(s, " %.4f", double(KMecaWorldMatrix(n).pos.y));
        }
        for (CGeometry const& g : m_aGeometries)
        {
            kmeca::PutTrace(s, " a%.0f", g.m_Color.alpha);
            s += (g.m_ui32RenderingFlags & CGeometry::c_u32AlphaBit) ? "t" : "";
        }
        float fLine = 0.0f;
        std::memcpy(&fLine, &m_WaterGround.m_ui32Value, sizeof fLine);
        kmeca::PutTrace(s, " line %.4f", double(fLine));
        s += " |";
        for (CKSound const* p : m_AllSounds)
        {
            if (p->HasPlayingInstance())
            {
                s += " " + m_B.m_S->m_Host.Name(*p);
                kmeca::PutTrace(s, " %.4f", double(p->GetVolume()));
                kmeca::PutTrace(s, " %.4f", double(p->GetPitch()));
            }
        }
        m_Outlet.Flush();
        // A one-shot is heard in its frame; the host then reports it played out.
        for (CKSound* p : m_AllSounds)
        {
            if (!(p->GetFlags() & CKSound::eFlagLoop))
            {
                m_B.m_S->m_Host.Finish(*p);
            }
        }
        for (std::string const& sEvent : m_Outlet.m_Log)
        {
            s += " ; " + sEvent;
            m_Events.push_back(sEvent);
        }
        m_Outlet.m_Log.clear();
        return s + "\n";
    }

    // A whole frame: the input, the machines in their group's order, the heroes.
    std::string Frame(int a_iFrame, SInput const& a_In)
    {
        Strokes(a_In);
        m_BombNode.m_ui16LastRenderFrame = g_ui16ThisRenderFrame;  // in view
        m_B.m_S->m_Clock.Step(c_fDt);
        m_B.m_Bloc.Update(&m_B.m_S->m_Clock);
        m_Bomb.Update(&m_B.m_S->m_Clock);
        m_Work.Update(&m_B.m_S->m_Clock);
        MoveHeroes(a_In);
        return Line(a_iFrame);
    }

    int Count(std::string const& a_sEvent) const { return int(std::count(m_Events.begin(), m_Events.end(), a_sEvent)); }

    kbloc::SBlocWorld m_B;
    CSceneOutlet m_Outlet;
    CKCameraSector m_aCameras[2];
    std::vector<std::string> m_Events;  // every frame's, in order
    std::vector<CKSound*> m_AllSounds;  // the block's, the bomb's, the water's

    CKSound m_aBombSound[P::eSoundCount];
    CKSound* m_apBombSounds[P::eSoundCount] = {};
    CKSoundDictionaryID m_BombSounds;
    CAnimation m_aBombClips[3];
    CAnimation* m_apBombClips[3] = {};
    CAnimationDictionary m_BombAnims;
    CKPushCpnt m_BombPush;
    CKPushBombCpnt m_BombCpnt;
    CNode m_BombNode;
    CNode m_Arrow;
    CSGHotSpot m_Wick;
    CKHkPushBomb m_Bomb;

    CKSound m_aWaterSound[4];
    CKSound* m_apWaterSounds[4] = {};
    CKSoundDictionaryID m_WaterSounds;
    CGeometry m_aGeometries[3];
    CMaterial m_PreBlended;
    CNode m_aSurfaces[2];
    CGround m_WaterGround;
    CKHkWaterWork m_Work;
};
}  // namespace kpushscene

using kpushscene::CPushSceneTest;

TEST_F(CPushSceneTest, TheBlockTheBombAndTheWaterMatchTheReviewedTrace)
{
    using kpushscene::B;
    using kpushscene::c_fBasinFloor;
    using kpushscene::c_fWallX;
    using kpushscene::c_fWaterTop;
    using kpushscene::c_vBombAt;
    using kpushscene::Hidden;
    using kpushscene::InBasin;
    using kpushscene::P;
    using kpushscene::SInput;
    std::vector<SInput> const frames = kpushscene::ScriptFrames();
    std::vector<std::string> lines;
    float fLitX = 0.0f;
    float fHalfAlpha = -1.0f;
    bool bBothRode = false;
    for (int i = 0; i < int(frames.size()); ++i)
    {
        bool const bWasBurning = (m_Bomb.m_u32Flags & P::eFlagBurning) != 0;
        lines.push_back(Frame(i, frames[size_t(i)]));
        if (!bWasBurning && (m_Bomb.m_u32Flags & P::eFlagBurning))
        {
            fLitX = m_Bomb.m_vPos.x;
        }
        bBothRode = bBothRode || (m_B.m_Bloc.GetState() == B::eStateMoving && m_B.LinkState(0) == B::eLinkPushing &&
                                  m_B.LinkState(1) == B::eLinkPushing);
        if (m_Work.m_fHeight == 0.5f * (c_fBasinFloor + c_fWaterTop))
        {
            fHalfAlpha = float(m_aGeometries[0].m_Color.alpha);
        }
    }

    // What a reviewer checks, whatever the golden file says. The block: both
    // heroes linked, rode it pushing, and were let go at its end.
    EXPECT_TRUE(bBothRode);
    EXPECT_EQ(m_B.m_Bloc.GetState(), B::eStateStatic);
    EXPECT_NEAR(m_B.m_Movable.WorldMatrix().pos.z, 6.0f, 1e-4f);
    for (char const* sz : {"start forward", "arrive finish", "camera forward on", "camera forward off", "bomb taken",
                           "bomb lit", "bomb released", "bomb explode", "water top", "corlan uses bloc",
                           "grummet uses bloc", "corlan uses bomb"})
    {
        EXPECT_EQ(Count(sz), 1) << sz;
    }
    EXPECT_EQ(m_B.LinkState(0), B::eLinkFree);
    EXPECT_EQ(m_B.LinkState(1), B::eLinkFree);
    EXPECT_EQ(m_B.m_aHeroes[0].ExtGetExternController(), nullptr);
    // The bomb: lit by the wall it was pushed into, exploded there at its
    // radius's height, back where it lay, shown and unlit.
    EXPECT_NEAR(fLitX, c_fWallX - 0.5f, 1e-4f);
    EXPECT_EQ(Count("explode 1 248 7.5 0.5 4.5"), 1);
    EXPECT_EQ(m_Bomb.GetState(), P::eStateWaiting);
    EXPECT_EQ(Hidden(m_BombNode), 0.0);
    EXPECT_NEAR(m_BombNode.LocalMatrix().pos.x, c_vBombAt.x, 1e-5f);
    EXPECT_EQ(m_Bomb.m_u32Flags & (P::eFlagBurning | P::eFlagReappearing), 0u);
    // The water: risen to the top under Corlan, half-way at alpha 150.
    EXPECT_TRUE(InBasin(m_B.m_aHeroes[0].ExtGetPos()));
    EXPECT_EQ(m_Work.m_fHeight, c_fWaterTop);
    EXPECT_TRUE(m_Work.ACCES_IsMaxLevel(0));
    EXPECT_EQ(fHalfAlpha, 150.0f);
    EXPECT_EQ(m_aGeometries[1].m_Color.alpha, 255) << "the pre-blended geometry keeps opaque";

    kmeca::ExpectReviewedTrace(std::string(qTestSourceDir()) + "/KMecaPushScene_golden.txt", lines);
}
