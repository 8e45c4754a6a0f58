// Level 0's pushed things, written by the world's level writer: the block's,
// plate's, tank's and bomb's records and their components' by their record
// writers, their nodes by the world's node writers, the grounds by the mesh
// writers, the event logic that joins the plate to the tank by the trigger
// writers; and their box models, cooked into KModels after the world's.
#include "tools/qContentMake/qContentPushed.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/MovableBloc/CKHkMovableBloc.h"
#include "Commun/K/KMeca/MovableBloc/KTestMovableBloc.h"
#include "Commun/K/KMeca/PushBomb/CKHkPushBomb.h"
#include "Commun/K/KMeca/PushBomb/KTestPushBomb.h"
#include "Commun/K/KMeca/Switch/CKHkPressionStone.h"
#include "Commun/K/KMeca/Switch/KTestSwitch.h"
#include "Commun/K/KMeca/WaterWork/CKHkWaterWork.h"
#include "Commun/K/KMeca/WaterWork/KTestWaterWork.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestMeshes.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceTrigger/CKTrigger.h"
#include "K/KServices/KServiceTrigger/CKTriggerDomain.h"
#include "K/KServices/KServiceTrigger/IKEvaluator.h"
#include "K/KServices/KServiceTrigger/KTestTriggerRecords.h"
#include "tools/qContentMake/qContentAnimations.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentMeca.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
namespace qcpu = qContentPushed;
using qContentWorld::SModelBox;

// With sector 1, as the mechanism group they belong to.
constexpr int32_t c_i32PushedSector = 1;
constexpr uint8_t c_u8Heroes = 3;  // the level's hero group

char const* const c_szYardGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Yard.KIF";
char const* const c_szBlocGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_PushBlock.KIF";
char const* const c_szPlateGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_PressurePlate.KIF";
char const* const c_szTankGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_Tank.KIF";
char const* const c_szBombGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_PushBomb.KIF";
char const* const c_szArrowGeometryName = "X:\\Work\\datazorb\\Decor\\Level0\\Level0_BombArrow.KIF";

float _qPushedMid(unsigned a_uAxis)
{
    return 0.5f * (qcpu::c_afYardMin[a_uAxis] + qcpu::c_afYardMax[a_uAxis]);
}
float _qPushedHalf(unsigned a_uAxis)
{
    return 0.5f * (qcpu::c_afYardMax[a_uAxis] - qcpu::c_afYardMin[a_uAxis]);
}

// The yard: a thin slab whose top is the floor's height, round its node.
std::vector<SModelBox> _qPushedYard()
{
    return {{{0.0f, -0.05f, 0.0f}, {_qPushedHalf(0), 0.05f, _qPushedHalf(1)}}};
}

// The block: a cube standing on its node with a band round it and a knob
// on its top's front right, so that its turn is seen.
std::vector<SModelBox> _qPushedBloc()
{
    float const h = qcpu::c_fBlocHalf;
    return {{{0.0f, h, 0.0f}, {h, h, h}},
            {{0.0f, h, 0.0f}, {h + 0.03f, 0.08f, h + 0.03f}},
            {{0.25f, 2.0f * h + 0.05f, 0.25f}, {0.1f, 0.05f, 0.1f}}};
}

// The plate: a slab just over the yard and a peg on its front edge.
std::vector<SModelBox> _qPushedPlate()
{
    float const h = qcpu::c_fPlateHalf - 0.05f;
    return {{{0.0f, 0.02f, 0.0f}, {h, 0.02f, h}}, {{0.0f, 0.05f, h - 0.05f}, {0.05f, 0.01f, 0.05f}}};
}

// The tank: four walls round its floor, the far one taller.
std::vector<SModelBox> _qPushedTank()
{
    float const x = qcpu::c_afTankHalf[0], z = qcpu::c_afTankHalf[1], w = 0.05f, y = 0.5f * qcpu::c_fTankWall;
    return {{{x + w, y, 0.0f}, {w, y, z + 2.0f * w}},
            {{-x - w, y, 0.0f}, {w, y, z + 2.0f * w}},
            {{0.0f, y, -z - w}, {x, y, w}},
            {{0.0f, y + 0.2f, z + w}, {x, y + 0.2f, w}}};
}

// The bomb: a round body (boxes crossed), its cap and its wick off centre.
std::vector<SModelBox> _qPushedBomb()
{
    float const r = qcpu::c_fBombRadius;
    return {{{0.0f, r, 0.0f}, {r, 0.7f * r, 0.7f * r}},
            {{0.0f, r, 0.0f}, {0.7f * r, r, 0.7f * r}},
            {{0.0f, r, 0.0f}, {0.7f * r, 0.7f * r, r}},
            {{0.0f, 2.0f * r + 0.03f, 0.0f}, {0.06f, 0.03f, 0.06f}},
            {{0.05f, 2.0f * r + 0.12f, 0.0f}, {0.02f, 0.08f, 0.02f}}};
}

// The steering arrow: a flat shaft and head ahead of the bomb along its z.
std::vector<SModelBox> _qPushedArrow()
{
    return {{{0.0f, 0.02f, 0.7f}, {0.05f, 0.01f, 0.25f}}, {{0.0f, 0.02f, 1.05f}, {0.15f, 0.01f, 0.1f}}};
}

bool _qContentBuildPushed(qSContentContext& a_rContext)
{
    for (auto const& [szModel, vBoxes] : {std::pair{qcpu::c_szYardModel, _qPushedYard()},
                                          std::pair{qcpu::c_szBlocModel, _qPushedBloc()},
                                          std::pair{qcpu::c_szPlateModel, _qPushedPlate()},
                                          std::pair{qcpu::c_szTankModel, _qPushedTank()},
                                          std::pair{qcpu::c_szBombModel, _qPushedBomb()},
                                          std::pair{qcpu::c_szArrowModel, _qPushedArrow()}})
    {
        if (!qContentWorld::WriteBoxModel(szModel, vBoxes))
        {
            a_rContext.m_sError = std::string("cannot write KModels/") + szModel;
            return false;
        }
    }
    return true;
}

qCContentBuilderRegistrar const s_oPushedBuilder("Pushed", 268, &_qContentBuildPushed, {"KModels"});

// Stand-ins for the grounds and the event logic's classes: the writers need only their classes.
using CPushedGround = TKTestClass<12, 18, IKSerializable>;
using CPushedDomain = TKTestClass<12, CKTriggerDomain::c_uClassID, IKSerializable>;
using CPushedTrigger = TKTestClass<12, CKTrigger::c_uClassID, IKSerializable>;
using CPushedComparator = TKTestClass<12, CKComparator::c_uClassID, IKSerializable>;

// A value's bits as the push data's word holds it.
uint32_t _qPushedBits(float a_f)
{
    uint32_t u = 0;
    std::memcpy(&u, &a_f, 4);
    return u;
}

// A flat square ground at the yard's height, of the kind heroes accept.
kwn::SMeshData _qPushedSquare(float a_fX, float a_fZ, float a_fHalfX, float a_fHalfZ, IKSerializable* a_pSector)
{
    kwn::SMeshData d;
    float const x0 = a_fX - a_fHalfX, x1 = a_fX + a_fHalfX, z0 = a_fZ - a_fHalfZ, z1 = a_fZ + a_fHalfZ;
    d.m_Vertices = {{x0, 0.0f, z0}, {x0, 0.0f, z1}, {x1, 0.0f, z1}, {x1, 0.0f, z0}};
    d.m_Faces = {{0, 1, 2}, {0, 2, 3}};
    d.m_vMin = {x0, 0.0f, z0};
    d.m_vMax = {x1, 0.0f, z1};
    d.m_u16Flags = 0x1;
    d.m_pSector = a_pSector;
    return d;
}
}  // namespace

struct qContentPushed::CLevelPushed::SObjects
{
    IKSerializable* m_pCommonRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    IKSerializable* m_pNextHook = nullptr;
    IKSerializable* m_pSector = nullptr;
    CNode m_Yard;
    CGeometry m_YardGeometry;
    CPushedGround m_YardGround;

    // The block: its movable node on the path, the drawn cube mounted on it,
    // a place on each face to push from, the push data and the path.
    CKHkMovableBloc m_Bloc;
    CKMovableBlocCpnt m_BlocCpnt;
    CKPushCpnt m_BlocPush;
    CNode m_BlocMovable;
    CNode m_BlocLeaf;
    CGeometry m_BlocGeometry;
    CSGHotSpot m_aPlaces[2];  // behind it facing +z, in front facing -z
    CSGHotSpot m_Mount;
    CSGHotSpot m_FallenMount;
    CKFlaggedPath m_Path;
    CKLine m_Line;
    IKSerializable* m_pPushAnims = nullptr;

    // The plate: its frame node, the sinking plate under it and its ground.
    CKHkPressionStone m_Stone;
    CNode m_StoneFrame;
    CNode m_Plate;
    CGeometry m_PlateGeometry;
    CPushedGround m_PlateGround;

    // The tank with its two surfaces and its water ground.
    CKHkWaterWork m_Work;
    CNode m_Tank;
    CGeometry m_TankGeometry;
    CNode m_aSurfaces[2];
    CGeometry m_aSurfaceGeometries[2];
    CPushedGround m_WaterGround;

    // The bomb: its node, its body volume, its wick and its arrow.
    CKHkPushBomb m_Bomb;
    CKPushBombCpnt m_BombCpnt;
    CKPushCpnt m_BombPush;
    CNode m_BombNode;
    CGeometry m_BombGeometry;
    CKBoundingSphere m_BombVolume;
    CSGHotSpot m_Wick;
    CNode m_Arrow;
    CGeometry m_ArrowGeometry;
    IKSerializable* m_pBombAnims = nullptr;

    // The event logic: the plate's event, equal to true, fires the trigger
    // that moves the tank's water.
    CPushedDomain m_Domain;
    CPushedTrigger m_Trigger;
    CPushedComparator m_Comparator;
    CKComparedData m_PressedEvent;
    CKComparedData m_True;
};

qContentPushed::CLevelPushed::CLevelPushed(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode,
                                           IKSerializable* a_pNextHook,
                                           qContentAnimations::CLevelAnimations& a_rAnimations)
    : m_pObjects(std::make_unique<SObjects>())
{
    SObjects& o = *m_pObjects;
    o.m_pCommonRoot = a_pCommonRoot;
    o.m_pNextNode = a_pNextNode;
    o.m_pNextHook = a_pNextHook;
    // Still clips: holding and pushing the block; the bomb's idle, push and turn.
    uint32_t const u32Push = a_rAnimations.AddClips({{c_afPushClips[0]}, {c_afPushClips[1]}, {0.6f}});
    o.m_pPushAnims = a_rAnimations.AddDictionary({u32Push, u32Push + 1});
    o.m_pBombAnims = a_rAnimations.AddDictionary({u32Push, u32Push + 1, u32Push + 2});
    for (unsigned i = 0; i < 2; ++i)
    {
        o.m_aPlaces[i].m_pNode = &o.m_BlocMovable;
        o.m_aPlaces[i].m_v3Offset = CVector3(0.0f, 0.0f, i == 0 ? -c_fBlocHalf : c_fBlocHalf);
    }
    o.m_aPlaces[1].m_qOrientation = CQuaternion{0.0f, 1.0f, 0.0f, 0.0f};  // half a turn about y
    o.m_Mount.m_pNode = &o.m_BlocMovable;
    // Tipped over, the cube lies on its side with its centre a half side up.
    o.m_FallenMount.m_pNode = &o.m_BlocMovable;
    o.m_FallenMount.m_v3Offset = CVector3(0.0f, c_fBlocHalf, -c_fBlocHalf);
    o.m_Wick.m_pNode = &o.m_BombNode;
    o.m_Wick.m_v3Offset = CVector3(0.05f, 2.0f * c_fBombRadius + 0.2f, 0.0f);
}

qContentPushed::CLevelPushed::~CLevelPushed() = default;

IKSerializable* qContentPushed::CLevelPushed::FirstNode() const
{
    return &m_pObjects->m_Yard;
}

IKSerializable* qContentPushed::CLevelPushed::Hook() const
{
    return &m_pObjects->m_Bloc;
}

IKSerializable* qContentPushed::CLevelPushed::Domain() const
{
    return &m_pObjects->m_Domain;
}

std::vector<IKSerializable*> qContentPushed::CLevelPushed::Grounds(IKSerializable* a_pSector)
{
    m_pObjects->m_pSector = a_pSector;
    return {&m_pObjects->m_PlateGround, &m_pObjects->m_WaterGround, &m_pObjects->m_YardGround};
}

void qContentPushed::CLevelPushed::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    using qContentWorld::LevelClass;
    // Room for every class added below: references into the list stay valid.
    a_rClasses.reserve(a_rClasses.size() + 24);
    IKSerializable* const pStone = &o.m_Stone;
    IKSerializable* const pWork = &o.m_Work;
    IKSerializable* const pBomb = &o.m_Bomb;
    IKSerializable* const pNextHook = o.m_pNextHook;

    // The block: activated, at rest at its path's start; pushed from either
    // face; no collision mesh, dust, camera sectors, sounds nor triggers.
    kbloc::SBlocCpntData bc;
    float const afBloc[8] = {c_fPushAngle,       c_fStartDelay,  c_fLinkDistance, c_fBlocMaxSpeed,
                             c_fBlocAcceleration, 5.0f,          c_fLinkTimeOut,  1.5f};  // .. turn speed .. fall height
    std::copy(std::begin(afBloc), std::end(afBloc), bc.m_afValues);
    LevelClass(a_rClasses, CKMovableBlocCpnt::c_uClassType, CKMovableBlocCpnt::c_uClassID)
        .m_Level.push_back({&o.m_BlocCpnt, [bc](IKFile* f) { return kbloc::WriteBlocCpnt(f, bc); }});
    kbloc::SBlocData b;
    b.m_pLeaf = &o.m_BlocMovable;
    b.m_u32Flags = IKHkMeca::c_u32FlagActivated;
    IKSerializable* const apBlocRefs[6] = {&o.m_BlocPush, &o.m_BlocCpnt, &o.m_BlocMovable, &o.m_BlocLeaf, nullptr,
                                           nullptr};
    std::copy(std::begin(apBlocRefs), std::end(apBlocRefs), b.m_apRefs);
    b.m_HotSpots = {&o.m_aPlaces[0], &o.m_aPlaces[1]};
    b.m_apMounts[0] = &o.m_Mount;
    b.m_apMounts[1] = &o.m_FallenMount;
    b.m_pPath = &o.m_Path;
    float const afBlocValues[6] = {c_fBlocHalf + 0.1f, 20.0f, 8.0f, 6.0f, 5.0f, 2.0f};  // footprint .. teleport distance
    std::copy(std::begin(afBlocValues), std::end(afBlocValues), b.m_afValues);
    LevelClass(a_rClasses, CKHkMovableBloc::c_uClassType, CKHkMovableBloc::c_uClassID)
        .m_Level.push_back({&o.m_Bloc, [b, pStone](IKFile* f) {
                                // The machines after it follow it in the group and in the awake list alike.
                                return khero::WriteHookBasics(f, b.m_pLeaf, pStone, c_i32PushedSector, pStone,
                                                              b.m_u32Flags) &&
                                       kbloc::WriteBlocFields(f, b);
                            }});
    // Every hero of the group holds off the block and the bomb alike, with the same clips.
    IKSerializable* const pPushAnims = o.m_pPushAnims;
    IKSerializable* const pBombAnims = o.m_pBombAnims;
    kwn::SLevelClass& push = LevelClass(a_rClasses, CKPushCpnt::c_uClassType, CKPushCpnt::c_uClassID);
    for (auto const& [pCpnt, pAnims] : {std::pair{&o.m_BlocPush, pPushAnims}, std::pair{&o.m_BombPush, pBombAnims}})
    {
        IKSerializable* const p = pAnims;
        push.m_Level.push_back({pCpnt, [p](IKFile* f) {
            return kmeca::WritePushCpnt(f, c_u8Heroes, std::vector<uint32_t>(c_u8Heroes, _qPushedBits(c_fHoldOff)),
                                        std::vector<IKSerializable*>(c_u8Heroes, p));
        }});
    }
    for (CSGHotSpot* pHotSpot : {&o.m_aPlaces[0], &o.m_aPlaces[1], &o.m_Mount, &o.m_FallenMount, &o.m_Wick})
    {
        LevelClass(a_rClasses, 12, 173).m_Level.push_back({pHotSpot, [pHotSpot](IKFile* f) {
            return pHotSpot->Save(f, eSerializationLevel) == 1;
        }});
    }
    IKSerializable* const pLine = &o.m_Line;
    LevelClass(a_rClasses, 12, 23).m_Level.push_back({&o.m_Path, [pLine](IKFile* f) {
        return kmeca::WriteTestFlaggedPath(f, pLine);
    }});
    LevelClass(a_rClasses, 12, 30).m_Level.push_back({pLine, [](IKFile* f) {
        CVector3 const vStart(c_afBlocStart[0], c_afBlocStart[1], c_afBlocStart[2]);
        return kmeca::WriteTestLine(f, {vStart, CVector3(vStart.x, vStart.y, vStart.z + c_fBlocPath)});
    }});

    // The plate: activated, pressed by machines alone; what presses it
    // raises the event that moves the water. No sounds, second ground nor
    // other triggers; it rises again once nothing stands on it.
    kswitch::SStoneData s;
    s.m_pLeaf = &o.m_StoneFrame;
    s.m_u32Flags = IKHkMeca::c_u32FlagActivated | CKHkPressionStone::c_u32FlagByMecas | CKHkPressionStone::c_u32FlagMayRise;
    s.m_pPlate = &o.m_Plate;
    s.m_apGrounds[0] = &o.m_PlateGround;
    s.m_fPressedDepth = c_fPlateDepth;
    s.m_fRiseSpeed = s.m_fPressSpeed = c_fPlateSpeed;
    s.m_u16HeroMask = 0;
    s.m_aTriggers[1] = {&o.m_PressedEvent};
    LevelClass(a_rClasses, CKHkPressionStone::c_uClassType, CKHkPressionStone::c_uClassID)
        .m_Level.push_back({pStone, [s, pWork](IKFile* f) {
                                return khero::WriteHookBasics(f, s.m_pLeaf, pWork, c_i32PushedSector, pWork, s.m_u32Flags) &&
                                       kswitch::WriteStoneFields(f, s);
                            }});

    // The tank: activated, its water at the bottom; one ground, two
    // surfaces; no sounds nor triggers.
    kwaterwork::SWaterWorkData w;
    w.m_pLeaf = &o.m_Tank;
    w.m_u32Flags = IKHkMeca::c_u32FlagActivated;
    w.m_fSpeed = c_fWaterSpeed;
    w.m_fMaxHeight = c_fWaterHigh;
    w.m_fMinHeight = c_fWaterLow;
    w.m_Grounds = {&o.m_WaterGround};
    w.m_Nodes = {&o.m_aSurfaces[0], &o.m_aSurfaces[1]};
    w.m_vSoundPos = CVector3(c_afTankPos[0], c_afTankPos[1], c_afTankPos[2]);
    w.m_fMinAlpha = c_afWaterAlphas[0];
    w.m_fMaxAlpha = c_afWaterAlphas[1];
    LevelClass(a_rClasses, CKHkWaterWork::c_uClassType, CKHkWaterWork::c_uClassID)
        .m_Level.push_back({pWork, [w, pBomb](IKFile* f) {
                                return khero::WriteHookBasics(f, w.m_pLeaf, pBomb, c_i32PushedSector, pBomb, w.m_u32Flags) &&
                                       kwaterwork::WriteWaterWorkFields(f, w);
                            }});

    // The bomb: present and activated, lying free; its body volume, wick and
    // arrow; no activation effect, sounds nor triggers.
    kbomb::SBombCpntData bd;
    bd.m_afValues[3] = c_fBombRadius;
    bd.m_afValues[4] = c_fBombRadius + 0.1f;  // its footprint's half width
    bd.m_pArrow = &o.m_Arrow;
    LevelClass(a_rClasses, CKPushBombCpnt::c_uClassType, CKPushBombCpnt::c_uClassID)
        .m_Level.push_back({&o.m_BombCpnt, [bd](IKFile* f) { return kbomb::WriteBombCpnt(f, bd); }});
    kbomb::SBombData d;
    d.m_pLeaf = &o.m_BombNode;
    d.m_u32Flags = IKHkMeca::c_u32FlagActivated;
    IKSerializable* const apBombRefs[6] = {&o.m_Wick, nullptr, &o.m_BombPush, &o.m_BombCpnt, &o.m_BombVolume, nullptr};
    std::copy(std::begin(apBombRefs), std::end(apBombRefs), d.m_apRefs);
    LevelClass(a_rClasses, CKHkPushBomb::c_uClassType, CKHkPushBomb::c_uClassID)
        .m_Level.push_back({pBomb, [d, pNextHook](IKFile* f) {
                                return khero::WriteHookBasics(f, d.m_pLeaf, pNextHook, c_i32PushedSector, pNextHook,
                                                              d.m_u32Flags) &&
                                       kbomb::WriteBombFields(f, d);
                            }});

    // The event logic: its domain, active from the start, with the trigger
    // whose comparator finds the plate's event equal to true; its action
    // moves the water.
    IKSerializable* const pTrigger = &o.m_Trigger;
    IKSerializable* const pComparator = &o.m_Comparator;
    IKSerializable* const pPressed = &o.m_PressedEvent;
    IKSerializable* const pTrue = &o.m_True;
    LevelClass(a_rClasses, 12, CKTriggerDomain::c_uClassID).m_Level.push_back({&o.m_Domain, [pTrigger](IKFile* f) {
        return ktrig::WriteDomainRecord(f, 0, CKTriggerDomain::eFlagActive | CKTriggerDomain::eFlagActiveAtStart, {},
                                        {pTrigger});
    }});
    LevelClass(a_rClasses, 12, CKTrigger::c_uClassID).m_Level.push_back({pTrigger, [pComparator, pWork](IKFile* f) {
        return ktrig::WriteTriggerRecord(f, pComparator, {{pWork, CKHkWaterWork::c_usMove}});
    }});
    LevelClass(a_rClasses, 12, CKComparator::c_uClassID).m_Level.push_back({pComparator, [pPressed, pTrue](IKFile* f) {
        return ktrig::WriteComparatorRecord(f, nullptr, CKComparedData::eOpEqual, pPressed, pTrue);
    }});
    kwn::SLevelClass& data = LevelClass(a_rClasses, 12, CKComparedData::c_uClassID);
    data.m_Level.push_back({pPressed, [](IKFile* f) { return ktrig::WriteEventRecord(f); }});
    data.m_Level.push_back({pTrue, [](IKFile* f) { return ktrig::WriteBoolConstantRecord(f, 1); }});

    // The grounds: the plate's square, the tank's floor of the water kind
    // with its water line in its value, the yard.
    if (o.m_pSector)
    {
        kwn::SLevelClass& grounds = LevelClass(a_rClasses, 12, 18);
        grounds.m_Level.push_back(
            {&o.m_PlateGround, kwn::GroundData(_qPushedSquare(c_afPlatePos[0], c_afPlatePos[2], c_fPlateHalf,
                                                              c_fPlateHalf, o.m_pSector))});
        kwn::SMeshData water = _qPushedSquare(c_afTankPos[0], c_afTankPos[2], c_afTankHalf[0], c_afTankHalf[1], o.m_pSector);
        water.m_u16Flags = 0x1 | IKHkHero::c_u16GroundWater;
        std::memcpy(&water.m_u32Value, &c_fWaterLow, 4);
        grounds.m_Level.push_back({&o.m_WaterGround, kwn::GroundData(water)});
        grounds.m_Level.push_back(
            {&o.m_YardGround, kwn::GroundData(_qPushedSquare(_qPushedMid(0), _qPushedMid(1), _qPushedHalf(0),
                                                             _qPushedHalf(1), o.m_pSector))});
    }

    // The nodes under the common sector's root, one after another: the
    // yard, the block's movable with the drawn cube under it, the plate's
    // frame with the plate, the tank, its surfaces, the bomb with its volume,
    // its arrow (hidden until the bomb is steered).
    IKSerializable* const pCommon = o.m_pCommonRoot;
    kwn::SLevelClass& nodes = LevelClass(a_rClasses, 11, 3);
    struct SNode
    {
        CNode* m_pNode;
        float m_afAt[3];
        IKSerializable* m_pGeometry;
        IKSerializable* m_pFirstChild;
        IKSerializable* m_pParent;
        IKSerializable* m_pNext;
        uint32_t m_u32Flags;
    };
    float const afOrigin[3] = {0.0f, 0.0f, 0.0f};
    float const afYard[3] = {_qPushedMid(0), 0.0f, _qPushedMid(1)};
    std::vector<SNode> const vNodes = {
        {&o.m_Yard, {afYard[0], afYard[1], afYard[2]}, &o.m_YardGeometry, nullptr, pCommon, &o.m_BlocMovable, 0},
        {&o.m_BlocMovable, {c_afBlocStart[0], c_afBlocStart[1], c_afBlocStart[2]}, nullptr, &o.m_BlocLeaf, pCommon,
         &o.m_StoneFrame, 0},
        {&o.m_BlocLeaf, {afOrigin[0], afOrigin[1], afOrigin[2]}, &o.m_BlocGeometry, nullptr, &o.m_BlocMovable, nullptr, 0},
        {&o.m_StoneFrame, {c_afPlatePos[0], c_afPlatePos[1], c_afPlatePos[2]}, nullptr, &o.m_Plate, pCommon, &o.m_Tank, 0},
        {&o.m_Plate, {afOrigin[0], afOrigin[1], afOrigin[2]}, &o.m_PlateGeometry, nullptr, &o.m_StoneFrame, nullptr, 0},
        {&o.m_Tank, {c_afTankPos[0], c_afTankPos[1], c_afTankPos[2]}, &o.m_TankGeometry, nullptr, pCommon,
         &o.m_aSurfaces[0], 0},
        {&o.m_aSurfaces[0], {c_afTankPos[0], c_fWaterLow, c_afTankPos[2] + c_afSurfaceZ[0]}, &o.m_aSurfaceGeometries[0],
         nullptr, pCommon, &o.m_aSurfaces[1], 0},
        {&o.m_aSurfaces[1], {c_afTankPos[0], c_fWaterLow, c_afTankPos[2] + c_afSurfaceZ[1]}, &o.m_aSurfaceGeometries[1],
         nullptr, pCommon, &o.m_BombNode, 0},
        {&o.m_BombNode, {c_afBombPos[0], c_afBombPos[1], c_afBombPos[2]}, &o.m_BombGeometry, &o.m_BombVolume, pCommon,
         &o.m_Arrow, 0},
        {&o.m_Arrow, {c_afBombPos[0], c_afBombPos[1], c_afBombPos[2]}, &o.m_ArrowGeometry, nullptr, pCommon,
         o.m_pNextNode, CSGLeaf::eFlagHidden},
    };
    for (SNode const& n : vNodes)
    {
        nodes.m_Level.push_back({n.m_pNode, [n](IKFile* f) {
            return qContentWorld::WriteNode(f, n.m_afAt, n.m_pParent, n.m_pNext, n.m_pGeometry, n.m_pFirstChild,
                                            n.m_u32Flags);
        }});
    }
    IKSerializable* const pBombNode = &o.m_BombNode;
    LevelClass(a_rClasses, 11, 14).m_Level.push_back({&o.m_BombVolume, [pBombNode, pBomb](IKFile* f) {
        float const afBody[3] = {0.0f, c_fBombRadius, 0.0f};
        return qContentWorld::WriteSphereVolume(f, afBody, pBombNode, nullptr, c_fBombRadius, pBomb);
    }});

    // The geometries, each naming its converted model; the surfaces the level's water.
    std::vector<std::pair<IKSerializable*, char const*>> const vGeometries = {
        {&o.m_YardGeometry, c_szYardGeometryName},
        {&o.m_BlocGeometry, c_szBlocGeometryName},
        {&o.m_PlateGeometry, c_szPlateGeometryName},
        {&o.m_TankGeometry, c_szTankGeometryName},
        {&o.m_aSurfaceGeometries[0], qContentMeca::c_szWaterGeometryName},
        {&o.m_aSurfaceGeometries[1], qContentMeca::c_szWaterGeometryName},
        {&o.m_BombGeometry, c_szBombGeometryName},
        {&o.m_ArrowGeometry, c_szArrowGeometryName}};
    for (auto const& [pGeometry, szName] : vGeometries)
    {
        kgl::SGeometryData const g = qContentWorld::ModelGeometry(szName);
        LevelClass(a_rClasses, 10, 2).m_Level.push_back({pGeometry, [g](IKFile* f) { return kgl::WriteTestGeometry(f, g); }});
    }
}
