// Level 0's challenge, written by the world's level writer: the board's,
// the counter's, the digit pool's, the stone's, the lever's and the
// checkpoint's records by their record writers, their nodes by the world's
// node writers and the board's zone by the detection writers; and their box
// models, the numerals drawn by the counter's own numeral writer.
#include "tools/qContentMake/qContentChallenge.h"

#include <string>
#include <utility>

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Counter/CKHkCounter.h"
#include "Commun/K/KMeca/Counter/KTestCounter.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTarget.h"
#include "Commun/K/KMeca/EnemyTarget/KTestEnemyTarget.h"
#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/Switch/CKHkActivator.h"
#include "Commun/K/KMeca/Switch/CKHkCheckPoint.h"
#include "Commun/K/KMeca/Switch/CKHkPressionStone.h"
#include "Commun/K/KMeca/Switch/KTestSwitch.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestMeshes.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"
#include "K/KServices/KServiceDetect/KTestDetectRecords.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
namespace qcch = qContentChallenge;
using qContentWorld::SModelBox;

// With sector 1, as the mechanism group it belongs to.
constexpr int32_t c_i32ChallengeSector = 1;

// The board: a round-cornered plate facing +z on an axle, with a ring
// painted on its face, so that its spin about x is seen.
std::vector<SModelBox> _qChallengeBoard()
{
    return {{{0.0f, 0.0f, 0.0f}, {0.7f, 0.7f, 0.06f}},
            {{0.0f, 0.45f, 0.08f}, {0.35f, 0.06f, 0.02f}},
            {{0.0f, -0.45f, 0.08f}, {0.35f, 0.06f, 0.02f}},
            {{0.45f, 0.0f, 0.08f}, {0.06f, 0.35f, 0.02f}},
            {{-0.45f, 0.0f, 0.08f}, {0.06f, 0.35f, 0.02f}},
            {{0.0f, 0.0f, 0.0f}, {0.85f, 0.05f, 0.05f}}};
}

// The stand the board turns in: two posts from the floor up to the axle.
std::vector<SModelBox> _qChallengeStand()
{
    return {{{0.9f, -0.4f, 0.0f}, {0.06f, 0.6f, 0.06f}}, {{-0.9f, -0.4f, 0.0f}, {0.06f, 0.6f, 0.06f}}};
}

// The stone's frame: four low rails round its plate.
std::vector<SModelBox> _qChallengeStone()
{
    float const h = qcch::c_fStoneHalf;
    return {{{0.0f, 0.03f, h}, {h, 0.03f, 0.05f}},
            {{0.0f, 0.03f, -h}, {h, 0.03f, 0.05f}},
            {{h, 0.03f, 0.0f}, {0.05f, 0.03f, h}},
            {{-h, 0.03f, 0.0f}, {0.05f, 0.03f, h}}};
}

// The plate, its top at the stone's ground at rest.
std::vector<SModelBox> _qChallengePlate()
{
    float const h = qcch::c_fStoneHalf - 0.05f;
    return {{{0.0f, 0.5f * qcch::c_fStoneTop, 0.0f}, {h, 0.5f * qcch::c_fStoneTop, h}}};
}

// The lever: a block on the floor, a stick leaning from it to the +x side, its knob.
std::vector<SModelBox> _qChallengeLever()
{
    return {{{0.0f, 0.2f, 0.0f}, {0.3f, 0.2f, 0.3f}},
            {{0.25f, 0.7f, 0.0f}, {0.25f, 0.05f, 0.05f}},
            {{0.5f, 0.7f, 0.0f}, {0.1f, 0.1f, 0.1f}}};
}

// The checkpoint: a post with a banner on its +x side.
std::vector<SModelBox> _qChallengeCheckPoint()
{
    return {{{0.0f, 1.0f, 0.0f}, {0.06f, 1.0f, 0.06f}}, {{0.35f, 1.7f, 0.0f}, {0.3f, 0.2f, 0.02f}}};
}

// A numeral's model: the counter's numeral writer's boxes.
std::vector<SModelBox> _qChallengeDigit(unsigned a_uDigit)
{
    std::vector<SModelBox> v;
    for (kcounter::SDigitBox const& r : kcounter::DigitBoxes(a_uDigit))
        v.push_back({{r.m_afCentre[0], r.m_afCentre[1], r.m_afCentre[2]}, {r.m_afHalf[0], r.m_afHalf[1], r.m_afHalf[2]}});
    return v;
}

// The converted model's geometry name for a model of KModels.
std::string _qChallengeGeometryName(char const* a_szModel)
{
    std::string s = std::string("X:\\Work\\datazorb\\") + a_szModel;
    for (char& c : s)
        c = c == '/' ? '\\' : c;
    return s.substr(0, s.size() - 4) + ".KIF";
}

bool _qContentBuildChallenge(qSContentContext& a_rContext)
{
    std::vector<std::pair<char const*, std::vector<SModelBox>>> vModels = {
        {qcch::c_szBoardModel, _qChallengeBoard()},   {qcch::c_szStandModel, _qChallengeStand()},
        {qcch::c_szStoneModel, _qChallengeStone()},   {qcch::c_szPlateModel, _qChallengePlate()},
        {qcch::c_szLeverModel, _qChallengeLever()},   {qcch::c_szCheckPointModel, _qChallengeCheckPoint()}};
    for (unsigned d = 0; d < qcch::c_uDigitModels; ++d)
        vModels.push_back({qcch::DigitModels()[d], _qChallengeDigit(d)});
    for (auto const& [szModel, vBoxes] : vModels)
    {
        if (!qContentWorld::WriteBoxModel(szModel, vBoxes))
        {
            a_rContext.m_sError = std::string("cannot write KModels/") + szModel;
            return false;
        }
    }
    return true;
}

qCContentBuilderRegistrar const s_oChallengeBuilder("Challenge", 268, &_qContentBuildChallenge, {"KModels"});

using CChallengeGround = TKTestClass<12, 18, IKSerializable>;  // the writer needs only its class
}  // namespace

std::vector<char const*> const& qContentChallenge::DigitModels()
{
    static std::vector<char const*> const s_v = {
        "Decor/Level0/Level0_Digit0.fbx", "Decor/Level0/Level0_Digit1.fbx", "Decor/Level0/Level0_Digit2.fbx",
        "Decor/Level0/Level0_Digit3.fbx", "Decor/Level0/Level0_Digit4.fbx", "Decor/Level0/Level0_Digit5.fbx",
        "Decor/Level0/Level0_Digit6.fbx", "Decor/Level0/Level0_Digit7.fbx", "Decor/Level0/Level0_Digit8.fbx",
        "Decor/Level0/Level0_Digit9.fbx"};
    return s_v;
}

std::vector<kgl::STestClip> const& qContentChallenge::LeverClips()
{
    // Duration, turn, rise: the handle swings a quarter turn round in half a second.
    static std::vector<kgl::STestClip> const s_Clips = {{0.5f, 90.0f, 0.0f}};
    return s_Clips;
}

struct qContentChallenge::CLevelChallenge::SObjects
{
    IKSerializable* m_pCommonRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    IKSerializable* m_pNextHook = nullptr;
    IKSerializable* m_pLeaderSeen = nullptr;
    IKSerializable* m_pSpawnPoint = nullptr;
    IKSerializable* m_pStoneSector = nullptr;

    // The board, its stand (the front node) and hit volume, its zone.
    CKHkEnemyTarget m_Target;
    CNode m_Board;
    CNode m_Stand;
    CKBoundingSphere m_BoardVolume;
    CKDetectorEvent m_Detector;
    CMultiGeometry m_Zone;
    // The counter, its anchor and its pool of one model of each numeral.
    CKHkCounter m_Counter;
    CNode m_Anchor;
    CKNumber m_Number;
    CNode m_aDigits[c_uDigitModels];
    // The stone with its plate and ground.
    CKHkPressionStone m_Stone;
    CNode m_StoneNode;
    CNode m_Plate;
    CChallengeGround m_StoneGround;
    // The lever, animated by its clip, with its hit volume.
    CKHkActivator m_Lever;
    CAnimatedNode m_LeverNode;
    CKBoundingSphere m_LeverVolume;
    IKSerializable* m_pLeverAnims = nullptr;
    // The checkpoint.
    CKHkCheckPoint m_CheckPoint;
    CNode m_CheckPointNode;

    CGeometry m_BoardGeometry, m_StandGeometry, m_StoneGeometry, m_PlateGeometry, m_LeverGeometry, m_CheckPointGeometry;
    CGeometry m_aDigitGeometries[c_uDigitModels];
};

qContentChallenge::CLevelChallenge::CLevelChallenge(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode,
                                                    IKSerializable* a_pNextHook, IKSerializable* a_pLeaderSeen,
                                                    IKSerializable* a_pSpawnPoint,
                                                    qContentAnimations::CLevelAnimations& a_rAnimations)
    : m_pObjects(std::make_unique<SObjects>())
{
    SObjects& o = *m_pObjects;
    o.m_pCommonRoot = a_pCommonRoot;
    o.m_pNextNode = a_pNextNode;
    o.m_pNextHook = a_pNextHook;
    o.m_pLeaderSeen = a_pLeaderSeen;
    o.m_pSpawnPoint = a_pSpawnPoint;
    uint32_t const u32Lever = a_rAnimations.AddClips(LeverClips());
    o.m_pLeverAnims = a_rAnimations.AddDictionary({u32Lever});
}

qContentChallenge::CLevelChallenge::~CLevelChallenge() = default;

IKSerializable* qContentChallenge::CLevelChallenge::FirstNode() const
{
    return &m_pObjects->m_Board;
}

IKSerializable* qContentChallenge::CLevelChallenge::Hook() const
{
    return &m_pObjects->m_Target;
}

IKSerializable* qContentChallenge::CLevelChallenge::StoneGround(IKSerializable* a_pSector)
{
    m_pObjects->m_pStoneSector = a_pSector;
    return &m_pObjects->m_StoneGround;
}

void qContentChallenge::CLevelChallenge::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    using qContentWorld::LevelClass;
    // Room for every class added below: references into the list stay valid.
    a_rClasses.reserve(a_rClasses.size() + 16);
    IKSerializable* const pCounter = &o.m_Counter;
    IKSerializable* const pStone = &o.m_Stone;
    IKSerializable* const pLever = &o.m_Lever;
    IKSerializable* const pCheckPoint = &o.m_CheckPoint;
    IKSerializable* const pNextHook = o.m_pNextHook;
    uint32_t const u32On = IKHkMeca::c_u32FlagActivated;

    // The board: activated, its zone the detector, driving its counter; no
    // sounds, lock marker nor events for its hit and full triggers (the
    // level's event logic has nothing for them to drive yet).
    kenemytarget::STargetData t;
    t.m_pLeaf = &o.m_Board;
    t.m_pDetector = &o.m_Detector;
    t.m_u8TurnsPerHit = qcch::c_u8TurnsPerHit;
    t.m_u8EnemiesNeeded = qcch::c_u8EnemiesNeeded;
    t.m_fLockAngle = qcch::c_fLockAngle;
    t.m_fSpinSpeed = qcch::c_fSpinSpeed;
    t.m_pHitVolume = &o.m_BoardVolume;
    t.m_pCounter = pCounter;
    t.m_pFrontNode = &o.m_Stand;
    LevelClass(a_rClasses, CKHkEnemyTarget::c_uClassType, CKHkEnemyTarget::c_uClassID)
        .m_Level.push_back({&o.m_Target, [t, pCounter, u32On](IKFile* f) {
                                return khero::WriteHookBasics(f, t.m_pLeaf, pCounter, c_i32ChallengeSector, pCounter,
                                                              u32On) &&
                                       KWriteReference(f, t.m_pDetector) && kenemytarget::WriteEnemyTargetFields(f, t);
                            }});

    // The counter: driven by the board, in 3D, counting the enemies it still
    // needs; no node of its own, detector nor sounds.
    kcounter::SCounterData c;
    c.m_pNumber = &o.m_Number;
    c.m_fShowDistance = qcch::c_fShowDistance;
    c.m_fFadeDistance = qcch::c_fFadeDistance;
    c.m_fInitDigitSize = qcch::c_fDigitSize;
    c.m_pAnchor = &o.m_Anchor;
    c.m_Entries = {{&o.m_Target, 0, CKHkEnemyTarget::c_u32AccessorEnemiesLeft}};
    c.m_bDriven = 1;
    c.m_b3DMode = 1;
    LevelClass(a_rClasses, CKHkCounter::c_uClassType, CKHkCounter::c_uClassID)
        .m_Level.push_back({pCounter, [c, pStone, u32On](IKFile* f) {
                                return khero::WriteHookBasics(f, nullptr, pStone, c_i32ChallengeSector, pStone, u32On) &&
                                       KWriteReference(f, nullptr) && kcounter::WriteCounterFields(f, c);
                            }});
    std::vector<IKSerializable*> vDigits;
    for (CNode& r : o.m_aDigits)
        vDigits.push_back(&r);
    LevelClass(a_rClasses, CKNumber::c_uClassType, CKNumber::c_uClassID)
        .m_Level.push_back({&o.m_Number, [vDigits](IKFile* f) {
            return kcounter::WriteNumber(f, vDigits, std::vector<float>(qcch::c_uDigitModels, 1.0f));
        }});

    // The stone: activated, pressed by any hero, rising again; no sounds nor
    // events for its triggers.
    kswitch::SStoneData s;
    s.m_pLeaf = &o.m_StoneNode;
    s.m_u32Flags = u32On | CKHkPressionStone::c_u32FlagMayRise | CKHkPressionStone::c_u32FlagByHeroes;
    s.m_pPlate = &o.m_Plate;
    s.m_apGrounds[0] = &o.m_StoneGround;
    s.m_fPressedDepth = qcch::c_fStoneDepth;
    s.m_fRiseSpeed = qcch::c_fStoneSpeed;
    s.m_fPressSpeed = qcch::c_fStoneSpeed;
    LevelClass(a_rClasses, CKHkPressionStone::c_uClassType, CKHkPressionStone::c_uClassID)
        .m_Level.push_back({pStone, [s, pLever](IKFile* f) {
                                return khero::WriteHookBasics(f, s.m_pLeaf, pLever, c_i32ChallengeSector, pLever,
                                                              s.m_u32Flags) &&
                                       kswitch::WriteStoneFields(f, s);
                            }});
    if (o.m_pStoneSector)
    {
        // Its ground: a square at the plate's top, of the kind heroes accept.
        kwn::SMeshData g;
        float const(&p)[3] = qcch::c_afStonePos;
        float const h = qcch::c_fStoneHalf, y = p[1] + qcch::c_fStoneTop;
        g.m_Vertices = {{p[0] - h, y, p[2] - h}, {p[0] - h, y, p[2] + h}, {p[0] + h, y, p[2] + h}, {p[0] + h, y, p[2] - h}};
        g.m_Faces = {{0, 1, 2}, {0, 2, 3}};
        g.m_vMin = {p[0] - h, y, p[2] - h};
        g.m_vMax = {p[0] + h, y, p[2] + h};
        g.m_u16Flags = 0x1;
        g.m_pSector = o.m_pStoneSector;
        LevelClass(a_rClasses, 12, 18).m_Level.push_back({&o.m_StoneGround, kwn::GroundData(g)});
    }

    // The lever: activated, momentary, offered to a facing leader; its clip
    // on its animated node; switched on by an attack volume touching its hit
    // volume; no sounds, meshes, particles, activation effect nor events.
    kswitch::SActivatorData l;
    l.m_pLeaf = &o.m_LeverNode;
    l.m_u32Flags = u32On | CKHkActivator::c_u32FlagMomentary | CKHkActivator::c_u32FlagOffered;
    l.m_u32Action = qcch::c_u32LeverAction;
    l.m_pAnimations = o.m_pLeverAnims;
    l.m_pHitVolume = &o.m_LeverVolume;
    LevelClass(a_rClasses, CKHkActivator::c_uClassType, CKHkActivator::c_uClassID)
        .m_Level.push_back({pLever, [l, pCheckPoint](IKFile* f) {
                                return khero::WriteHookBasics(f, l.m_pLeaf, pCheckPoint, c_i32ChallengeSector,
                                                              pCheckPoint, l.m_u32Flags) &&
                                       kswitch::WriteActivatorFields(f, l);
                            }});

    // The checkpoint: saving at the game file's spawn point; no mesh.
    kswitch::SCheckPointData k;
    k.m_pLeaf = &o.m_CheckPointNode;
    k.m_fUseDistance = qcch::c_fCheckPointUseDistance;
    k.m_u32Action = qcch::c_u32CheckPointAction;
    k.m_pSpawnPoint = o.m_pSpawnPoint;
    LevelClass(a_rClasses, CKHkCheckPoint::c_uClassType, CKHkCheckPoint::c_uClassID)
        .m_Level.push_back({pCheckPoint, [k, pNextHook, u32On](IKFile* f) {
                                return khero::WriteHookBasics(f, k.m_pLeaf, pNextHook, c_i32ChallengeSector, pNextHook,
                                                              u32On) &&
                                       kswitch::WriteCheckPointFields(f, k);
                            }});

    // The board's zone over the leader's detected movable, detected by the
    // board alone (no sector lists it).
    kdetect::SEventDetectorRecord d;
    d.m_pZone = &o.m_Zone;
    d.m_pMovable = o.m_pLeaderSeen;
    LevelClass(a_rClasses, 12, CKDetectorEvent::c_uClassID).m_Level.push_back({&o.m_Detector, [d](IKFile* f) {
        return kdetect::WriteEventDetectorRecord(f, d);
    }});
    LevelClass(a_rClasses, 12, CMultiGeometry::c_uClassID).m_Level.push_back({&o.m_Zone, [](IKFile* f) {
        return kdetect::WriteBoxZoneRecord(f, qcch::c_afZoneMax, qcch::c_afZoneMin);
    }});

    // The nodes under the common sector's root, one after another: the
    // board (its hit volume under it), its stand, the counter's anchor, the
    // numerals (hidden until shown), the stone (its plate under it), the
    // lever (its volume under it) and the checkpoint.
    kwn::SLevelClass& nodes = LevelClass(a_rClasses, 11, 3);
    IKSerializable* const pRoot = o.m_pCommonRoot;
    float const afOrigin[3] = {0.0f, 0.0f, 0.0f};
    IKSerializable* const pBoard = &o.m_Board;
    IKSerializable* const pStand = &o.m_Stand;
    IKSerializable* const pBoardVolume = &o.m_BoardVolume;
    IKSerializable* const pBoardGeometry = &o.m_BoardGeometry;
    IKSerializable* const pStandGeometry = &o.m_StandGeometry;
    nodes.m_Level.push_back({pBoard, [pRoot, pStand, pBoardGeometry, pBoardVolume](IKFile* f) {
        return qContentWorld::WriteNode(f, qcch::c_afBoardPos, pRoot, pStand, pBoardGeometry, pBoardVolume);
    }});
    IKSerializable* const pAnchor = &o.m_Anchor;
    nodes.m_Level.push_back({pStand, [pRoot, pAnchor, pStandGeometry](IKFile* f) {
        return qContentWorld::WriteNode(f, qcch::c_afBoardPos, pRoot, pAnchor, pStandGeometry);
    }});
    IKSerializable* const pTarget = &o.m_Target;
    LevelClass(a_rClasses, 11, 14).m_Level.push_back({pBoardVolume, [pBoard, pTarget, afOrigin](IKFile* f) {
        return qContentWorld::WriteSphereVolume(f, afOrigin, pBoard, nullptr, 0.9f, pTarget);
    }});
    nodes.m_Level.push_back({pAnchor, [pRoot, afOrigin, pFirst = vDigits[0]](IKFile* f) {
        return qContentWorld::WriteNode(f, afOrigin, pRoot, pFirst, nullptr);
    }});
    IKSerializable* const pStoneNode = &o.m_StoneNode;
    for (unsigned u = 0; u < qcch::c_uDigitModels; ++u)
    {
        IKSerializable* const pNext = u + 1 < qcch::c_uDigitModels ? vDigits[u + 1] : pStoneNode;
        IKSerializable* const pGeometry = &o.m_aDigitGeometries[u];
        nodes.m_Level.push_back({vDigits[u], [pRoot, pNext, pGeometry, afOrigin](IKFile* f) {
            return qContentWorld::WriteNode(f, afOrigin, pRoot, pNext, pGeometry, nullptr, CSGLeaf::eFlagHidden);
        }});
    }
    IKSerializable* const pPlate = &o.m_Plate;
    IKSerializable* const pLeverNode = &o.m_LeverNode;
    IKSerializable* const pStoneGeometry = &o.m_StoneGeometry;
    IKSerializable* const pPlateGeometry = &o.m_PlateGeometry;
    nodes.m_Level.push_back({pStoneNode, [pRoot, pLeverNode, pStoneGeometry, pPlate](IKFile* f) {
        return qContentWorld::WriteNode(f, qcch::c_afStonePos, pRoot, pLeverNode, pStoneGeometry, pPlate);
    }});
    nodes.m_Level.push_back({pPlate, [pStoneNode, pPlateGeometry, afOrigin](IKFile* f) {
        return qContentWorld::WriteNode(f, afOrigin, pStoneNode, nullptr, pPlateGeometry);
    }});
    IKSerializable* const pCheckPointNode = &o.m_CheckPointNode;
    IKSerializable* const pLeverVolume = &o.m_LeverVolume;
    IKSerializable* const pLeverGeometry = &o.m_LeverGeometry;
    LevelClass(a_rClasses, 11, 21)
        .m_Level.push_back({pLeverNode, [pRoot, pCheckPointNode, pLeverGeometry, pLeverVolume](IKFile* f) {
            return qContentWorld::WriteAnimatedNode(f, qcch::c_afLeverPos, pRoot, pCheckPointNode, pLeverGeometry,
                                                    pLeverVolume);
        }});
    LevelClass(a_rClasses, 11, 14).m_Level.push_back({pLeverVolume, [pLeverNode, pLever](IKFile* f) {
        float const afKnob[3] = {0.5f, 0.7f, 0.0f};
        return qContentWorld::WriteSphereVolume(f, afKnob, pLeverNode, nullptr, qcch::c_fLeverVolume, pLever);
    }});
    IKSerializable* const pAfter = o.m_pNextNode;
    IKSerializable* const pCheckPointGeometry = &o.m_CheckPointGeometry;
    nodes.m_Level.push_back({pCheckPointNode, [pRoot, pAfter, pCheckPointGeometry](IKFile* f) {
        return qContentWorld::WriteNode(f, qcch::c_afCheckPointPos, pRoot, pAfter, pCheckPointGeometry);
    }});

    // The geometries, each naming its converted model.
    std::vector<std::pair<IKSerializable*, std::string>> vGeometries = {
        {&o.m_BoardGeometry, _qChallengeGeometryName(qcch::c_szBoardModel)},
        {&o.m_StandGeometry, _qChallengeGeometryName(qcch::c_szStandModel)},
        {&o.m_StoneGeometry, _qChallengeGeometryName(qcch::c_szStoneModel)},
        {&o.m_PlateGeometry, _qChallengeGeometryName(qcch::c_szPlateModel)},
        {&o.m_LeverGeometry, _qChallengeGeometryName(qcch::c_szLeverModel)},
        {&o.m_CheckPointGeometry, _qChallengeGeometryName(qcch::c_szCheckPointModel)}};
    for (unsigned u = 0; u < qcch::c_uDigitModels; ++u)
        vGeometries.push_back({&o.m_aDigitGeometries[u], _qChallengeGeometryName(DigitModels()[u])});
    for (auto const& [pGeometry, sName] : vGeometries)
    {
        kgl::SGeometryData const g = qContentWorld::ModelGeometry(sName.c_str());
        LevelClass(a_rClasses, 10, 2).m_Level.push_back({pGeometry, [g](IKFile* f) {
            return kgl::WriteTestGeometry(f, g);
        }});
    }
}
