// Level 0's passages, written by the world's level writer: the bridge's,
// the car's, the toll's and the door's records by their record writers,
// their nodes by the world's node writer, the event logic that joins the
// toll to the door and the bridge by the trigger and detection writers; and
// the passages' box models.
#include "tools/qContentMake/qContentPassages.h"

#include <string>
#include <utility>

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Door/CKHkFoldawayBridge.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepher.h"
#include "Commun/K/KMeca/Telepher/KTestTelepher.h"
#include "Commun/K/KMeca/Door/CKHkDoor.h"
#include "Commun/K/KMeca/Toll/CKHkToll.h"
#include "Commun/K/KMeca/Toll/KTestToll.h"
#include "K/KCore/CKSrvTrigger.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"
#include "K/KServices/KServiceDetect/CKSrvDetect.h"
#include "K/KServices/KServiceDetect/KTestDetectRecords.h"
#include "K/KServices/KServiceTrigger/CKTrigger.h"
#include "K/KServices/KServiceTrigger/CKTriggerDomain.h"
#include "K/KServices/KServiceTrigger/IKEvaluator.h"
#include "K/KServices/KServiceTrigger/KTestTriggerRecords.h"
#include "tools/qContentMake/qContentMake.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
namespace qcp = qContentPassages;
using qContentWorld::SModelBox;

// With sector 1, as the mechanism group it belongs to.
constexpr int32_t c_i32PassagesSector = 1;

// A plank: a board reaching back a plank's length from its node, which
// stands at its far end once unfolded.
std::vector<SModelBox> _qPassagesPlank()
{
    return {{{0.0f, 0.05f, -0.5f * qcp::c_fPlankLength}, {0.45f, 0.05f, 0.5f * qcp::c_fPlankLength}}};
}

// A railing: a hand rail each side at its node's height over its plank, on posts down to the board.
std::vector<SModelBox> _qPassagesRailing()
{
    float const fHalf = 0.5f * qcp::c_fPlankLength;
    float const fPost = 0.5f * qcp::c_fRailingHeight;
    return {{{0.42f, 0.0f, -fHalf}, {0.03f, 0.03f, fHalf}},
            {{-0.42f, 0.0f, -fHalf}, {0.03f, 0.03f, fHalf}},
            {{0.42f, -fPost, -fHalf}, {0.03f, fPost, 0.03f}},
            {{-0.42f, -fPost, -fHalf}, {0.03f, fPost, 0.03f}}};
}

// The cabin: a box under its node with a hanger up to the cable.
std::vector<SModelBox> _qPassagesCabin()
{
    return {{{0.0f, -0.6f, 0.0f}, {0.5f, 0.5f, 0.5f}}, {{0.0f, 0.5f, 0.0f}, {0.04f, 0.5f, 0.04f}}};
}

// The booth: a hut with a window sill on its front (+z) and a roof.
std::vector<SModelBox> _qPassagesBooth()
{
    return {{{0.0f, 1.0f, 0.0f}, {0.6f, 1.0f, 0.5f}},
            {{0.0f, 0.9f, 0.55f}, {0.4f, 0.04f, 0.08f}},
            {{0.0f, 2.1f, 0.0f}, {0.75f, 0.1f, 0.65f}}};
}

// The door's leaf: across the way along z, with a handle on its -x side.
std::vector<SModelBox> _qPassagesDoor()
{
    return {{{0.0f, 1.1f, 0.0f}, {0.08f, 1.1f, 1.0f}}, {{-0.12f, 1.0f, 0.6f}, {0.04f, 0.06f, 0.12f}}};
}

bool _qContentBuildPassages(qSContentContext& a_rContext)
{
    for (auto const& [szModel, vBoxes] : {std::pair{qcp::c_szPlankModel, _qPassagesPlank()},
                                          std::pair{qcp::c_szRailingModel, _qPassagesRailing()},
                                          std::pair{qcp::c_szCabinModel, _qPassagesCabin()},
                                          std::pair{qcp::c_szBoothModel, _qPassagesBooth()},
                                          std::pair{qcp::c_szDoorModel, _qPassagesDoor()}})
    {
        if (!qContentWorld::WriteBoxModel(szModel, vBoxes))
        {
            a_rContext.m_sError = std::string("cannot write KModels/") + szModel;
            return false;
        }
    }
    return true;
}

qCContentBuilderRegistrar const s_oPassagesBuilder("Passages", 268, &_qContentBuildPassages, {"KModels"});

// Stand-ins for the event logic's classes: the writer needs only their classes.
using CPassagesTriggerService = TKTestClass<CKSrvTrigger::c_uClassType, CKSrvTrigger::c_uClassID, IKSerializable>;
using CPassagesDetectService = TKTestClass<CKSrvDetect::c_uClassType, CKSrvDetect::c_uClassID, IKSerializable>;
constexpr unsigned short c_usFireWorkLaunch = 0x996;  // the firework's launch message
using CPassagesDomain = TKTestClass<12, CKTriggerDomain::c_uClassID, IKSerializable>;
using CPassagesTrigger = TKTestClass<12, CKTrigger::c_uClassID, IKSerializable>;
using CPassagesComparator = TKTestClass<12, CKComparator::c_uClassID, IKSerializable>;

// The door's action bits: crossing from A into B (situation 4) or leaving B
// (3) closes it once it lies behind the camera; every other situation keeps it.
constexpr uint16_t _qPassagesDoorActions()
{
    uint16_t u16 = 0;
    for (uint8_t u8Situation = 0; u8Situation < 7; ++u8Situation)
    {
        bool const bClose = u8Situation == CKHkDoor::eLeftB || u8Situation == CKHkDoor::eAToB;
        u16 = uint16_t(u16 | (bClose ? unsigned(CKHkDoor::eActionCloseBehindCamera) : 2u) << (2u * u8Situation));
    }
    return u16;
}
}  // namespace

std::vector<kgl::STestClip> const& qContentPassages::TollClips()
{
    // Duration, turn, rise: the booth sways as its window opens, stays, speaks and closes.
    static std::vector<kgl::STestClip> const s_Clips = {
        {1.0f, 0.0f, 0.0f}, {0.4f, 5.0f, 0.05f}, {0.3f, 0.0f, 0.0f}, {0.8f, -5.0f, 0.0f}, {0.4f, 0.0f, -0.05f}};
    return s_Clips;
}

struct qContentPassages::CLevelPassages::SObjects
{
    IKSerializable* m_pCommonRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    IKSerializable* m_pNextHook = nullptr;
    CKHkFoldawayBridge m_Bridge;
    CNode m_BridgeNode;
    CNode m_aPlanks[c_u8BridgeSegments];
    CNode m_aRailings[c_u8BridgeSegments];
    CKHkTelepher m_Car;
    CNode m_CarNode;
    CNode m_Cabin;
    CSGHotSpot m_Seat;
    CSGHotSpot m_Entry;
    CKFlaggedPath m_Cable;
    CKLine m_CableLine;
    CGeometry m_aPlankGeometries[c_u8BridgeSegments];
    CGeometry m_aRailingGeometries[c_u8BridgeSegments];
    CGeometry m_CabinGeometry;

    IKSerializable* m_pLeaderMovable = nullptr;
    CKHkToll m_Toll;
    CAnimatedNode m_Booth;
    CGeometry m_BoothGeometry;
    CKBoundingSphere m_TollVolume;
    IKSerializable* m_pTollAnims = nullptr;
    CKHkDoor m_Door;
    CNode m_DoorLeaf;
    CGeometry m_DoorGeometry;

    // The event logic: the toll's paid event, equal to true, fires the
    // trigger that opens the door and unfolds the bridge.
    CPassagesTriggerService m_TriggerService;
    CPassagesDomain m_Domain;
    CPassagesTrigger m_Trigger;
    CPassagesComparator m_Comparator;
    IKSerializable* m_pFireWork = nullptr;  // launched by the paid trigger too, when given
    std::vector<IKSerializable*> m_vSubDomains;  // other builders'
    uint32_t m_u32SubActions = 0;                // their shares of the pools
    uint32_t m_u32SubHandles = 0;
    CKComparedData m_PaidEvent;
    CKComparedData m_True;
    // The door's detector pair over the leader's movable.
    CPassagesDetectService m_DetectService;
    CKDetectedMovable m_Movable;
    CKDetectorEvent m_aDetectors[2];  // zone A, zone B
    CMultiGeometry m_aZones[2];
};

qContentPassages::CLevelPassages::CLevelPassages(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode,
                                                 IKSerializable* a_pNextHook, IKSerializable* a_pLeaderMovable,
                                                 qContentAnimations::CLevelAnimations& a_rAnimations)
    : m_pObjects(std::make_unique<SObjects>())
{
    m_pObjects->m_pLeaderMovable = a_pLeaderMovable;
    uint32_t const u32Toll = a_rAnimations.AddClips(TollClips());
    std::vector<uint32_t> vToll;
    for (uint32_t u = 0; u < TollClips().size(); ++u)
        vToll.push_back(u32Toll + u);
    m_pObjects->m_pTollAnims = a_rAnimations.AddDictionary(vToll);
    m_pObjects->m_pCommonRoot = a_pCommonRoot;
    m_pObjects->m_pNextNode = a_pNextNode;
    m_pObjects->m_pNextHook = a_pNextHook;
    m_pObjects->m_Seat.m_pNode = &m_pObjects->m_Cabin;
    m_pObjects->m_Entry.m_pNode = &m_pObjects->m_CarNode;
    m_pObjects->m_Entry.m_v3Offset = CVector3(c_afEntryOffset[0], c_afEntryOffset[1], c_afEntryOffset[2]);
}

qContentPassages::CLevelPassages::~CLevelPassages() = default;

void qContentPassages::CLevelPassages::LaunchOnPaid(IKSerializable* a_pFireWork)
{
    m_pObjects->m_pFireWork = a_pFireWork;
}

IKSerializable* qContentPassages::CLevelPassages::FirstNode() const
{
    return &m_pObjects->m_BridgeNode;
}

IKSerializable* qContentPassages::CLevelPassages::Hook() const
{
    return &m_pObjects->m_Bridge;
}

IKSerializable* qContentPassages::CLevelPassages::TriggerService() const
{
    return &m_pObjects->m_TriggerService;
}

IKSerializable* qContentPassages::CLevelPassages::DetectService() const
{
    return &m_pObjects->m_DetectService;
}

void qContentPassages::CLevelPassages::AddDomain(IKSerializable* a_pDomain, uint32_t a_u32Actions,
                                                 uint32_t a_u32Handles)
{
    m_pObjects->m_vSubDomains.push_back(a_pDomain);
    m_pObjects->m_u32SubActions += a_u32Actions;
    m_pObjects->m_u32SubHandles += a_u32Handles;
}

void qContentPassages::CLevelPassages::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    using qContentWorld::LevelClass;
    // Room for every class added below: references into the list stay valid.
    a_rClasses.reserve(a_rClasses.size() + 24);

    // The bridge: activated, so that its open message unfolds it; no
    // collision meshes, sounds nor triggers.
    kdoor::SBridgeData d;
    d.m_pLeaf = &o.m_BridgeNode;
    for (uint8_t i = 0; i < qcp::c_u8BridgeSegments; ++i)
    {
        d.m_Segments.push_back({nullptr, &o.m_aRailings[i], nullptr, &o.m_aPlanks[i], nullptr});
    }
    // A railing spring that settles at a slow frame as well as a fast one.
    d.m_afMotion[2] = 40.0f;
    d.m_afMotion[3] = 8.0f;
    d.m_fPlankLength = qcp::c_fPlankLength;
    d.m_fRailingHeight = qcp::c_fRailingHeight;
    d.m_fLastPlankRise = qcp::c_fLastPlankRise;
    IKSerializable* const pCar = &o.m_Car;
    LevelClass(a_rClasses, CKHkFoldawayBridge::c_uClassType, CKHkFoldawayBridge::c_uClassID)
        .m_Level.push_back({&o.m_Bridge, [d, pCar](IKFile* f) {
                                // The machine after it follows it in the group and in
                                // the awake list alike.
                                return khero::WriteHookBasics(f, d.m_pLeaf, pCar, c_i32PassagesSector, pCar,
                                                              IKHkMeca::c_u32FlagActivated) &&
                                       kdoor::WriteBridgeFields(f, d);
                            }});

    // The car: Corlan rides it; no detector (its offer comes from the hero's
    // side), doors, wheel, collision meshes, camera sectors, sounds nor
    // triggers, which it does without.
    ktelepher::STelepherData c;
    c.m_pLeaf = &o.m_CarNode;
    c.m_u8HeroIndex = qcp::c_u8CarRider;
    for (int i = 0; i < 3; ++i)
        c.m_afJumpTarget[i] = qcp::c_afCarJumpTarget[i];
    c.m_apRefs[0] = &o.m_Cabin;
    c.m_apRefs[4] = &o.m_Cable;
    c.m_apRefs[5] = &o.m_Seat;
    c.m_apRefs[7] = &o.m_Entry;
    IKSerializable* const pToll = &o.m_Toll;
    LevelClass(a_rClasses, CKHkTelepher::c_uClassType, CKHkTelepher::c_uClassID)
        .m_Level.push_back({pCar, [c, pToll](IKFile* f) {
                                return khero::WriteHookBasics(f, c.m_pLeaf, pToll, c_i32PassagesSector, pToll,
                                                              IKHkMeca::c_u32FlagActivated) &&
                                       KWriteReference(f, c.m_pDetector) && ktelepher::WriteTelepherFields(f, c);
                            }});

    // The toll: activated, its booth animated by its clips, its volume on
    // the booth's front; no sounds. Paying raises the paid event.
    ktoll::STollData t;
    t.m_apRefs[0] = &o.m_Booth;
    t.m_apRefs[2] = &o.m_Booth;
    t.m_apRefs[3] = o.m_pTollAnims;
    t.m_apRefs[4] = &o.m_TollVolume;
    t.m_u32TriggerCount = 1;
    t.m_pTriggerEntry = &o.m_PaidEvent;
    t.m_u32Price = qcp::c_u32TollPrice;
    t.m_u32Action = 1;
    t.m_afFloats[0] = qcp::c_fTollUseDistance * qcp::c_fTollUseDistance;
    t.m_afFloats[1] = qcp::c_fTollFrontThreshold;
    t.m_afFloats[2] = qcp::c_fTollSpeakDuration;
    IKSerializable* const pDoor = &o.m_Door;
    LevelClass(a_rClasses, CKHkToll::c_uClassType, CKHkToll::c_uClassID)
        .m_Level.push_back({pToll, [t, pDoor](IKFile* f) {
                                return khero::WriteHookBasics(f, t.m_apRefs[0], pDoor, c_i32PassagesSector, pDoor,
                                                              IKHkMeca::c_u32FlagActivated) &&
                                       ktoll::WriteTollFields(f, t);
                            }});

    // The door: activated, moving along its node's forward axis, its
    // detector logic on by default; one pair; no sounds, meshes, second leaf
    // nor blocking objects.
    kdoor::SDoorData dd;
    dd.m_pLeaf = &o.m_DoorLeaf;
    dd.m_u32Flags = IKHkMeca::c_u32FlagActivated | 4u << CKHkDoor::eAxisShift | CKHkDoor::eDefaultDetector;
    dd.m_fOpeningDistance = qcp::c_fDoorOpening;
    dd.m_fSpeed = qcp::c_fDoorSpeed;
    dd.m_u16ActionTable = _qPassagesDoorActions();
    dd.m_ZoneA = {&o.m_aDetectors[0]};
    dd.m_ZoneB = {&o.m_aDetectors[1]};
    IKSerializable* const pNextHook = o.m_pNextHook;
    LevelClass(a_rClasses, CKHkDoor::c_uClassType, CKHkDoor::c_uClassID)
        .m_Level.push_back({pDoor, [dd, pNextHook](IKFile* f) {
                                return khero::WriteHookBasics(f, dd.m_pLeaf, pNextHook, c_i32PassagesSector, pNextHook,
                                                              dd.m_u32Flags) &&
                                       kdoor::WriteDoorFields(f, dd);
                            }});

    // The event logic: one active domain with the trigger, whose comparator
    // finds the paid event equal to true; its actions send the open message
    // with a byte 1 to the door, then to the bridge, and launch the firework
    // when one is given.
    IKSerializable* const pDomain = &o.m_Domain;
    IKSerializable* const pTrigger = &o.m_Trigger;
    IKSerializable* const pComparator = &o.m_Comparator;
    IKSerializable* const pPaid = &o.m_PaidEvent;
    IKSerializable* const pTrue = &o.m_True;
    IKSerializable* const pBridge = &o.m_Bridge;
    std::vector<ktrig::STriggerActionRecord> vActions = {{pDoor, CKHkDoor::c_usOpen, 0, 1},
                                                         {pBridge, CKHkFoldawayBridge::c_usOpen, 0, 1}};
    if (o.m_pFireWork)
    {
        vActions.push_back({o.m_pFireWork, c_usFireWorkLaunch});  // no argument
    }
    uint32_t const u32Actions = uint32_t(vActions.size()) + o.m_u32SubActions;
    uint32_t const u32Handles = 1 + o.m_u32SubHandles;
    LevelClass(a_rClasses, CKSrvTrigger::c_uClassType, CKSrvTrigger::c_uClassID, 0)
        .m_Level.push_back({&o.m_TriggerService, [pDomain, u32Actions, u32Handles](IKFile* f) {
                                // Its actions and the toll's entry, then the sub-domains' shares.
                                return ktrig::WriteTriggerServiceRecord(f, pDomain, u32Actions, u32Handles);
                            }});
    std::vector<IKSerializable*> const vSubs = o.m_vSubDomains;
    LevelClass(a_rClasses, 12, CKTriggerDomain::c_uClassID).m_Level.push_back({pDomain, [pTrigger, vSubs](IKFile* f) {
        return ktrig::WriteDomainRecord(f, 0, CKTriggerDomain::eFlagActive | CKTriggerDomain::eFlagActiveAtStart, vSubs,
                                        {pTrigger});
    }});
    LevelClass(a_rClasses, 12, CKTrigger::c_uClassID).m_Level.push_back({pTrigger, [pComparator, vActions](IKFile* f) {
        return ktrig::WriteTriggerRecord(f, pComparator, vActions);
    }});
    LevelClass(a_rClasses, 12, CKComparator::c_uClassID).m_Level.push_back({pComparator, [pPaid, pTrue](IKFile* f) {
        return ktrig::WriteComparatorRecord(f, nullptr, CKComparedData::eOpEqual, pPaid, pTrue);
    }});
    kwn::SLevelClass& data = LevelClass(a_rClasses, 12, CKComparedData::c_uClassID);
    data.m_Level.push_back({pPaid, [](IKFile* f) { return ktrig::WriteEventRecord(f); }});
    data.m_Level.push_back({pTrue, [](IKFile* f) { return ktrig::WriteBoolConstantRecord(f, 1); }});

    // The door's detectors, stepped by the door alone (no sector lists
    // them), over the movable that follows the leader in sector 1.
    IKSerializable* const pMovable = &o.m_Movable;
    IKSerializable* const pLeaderMovable = o.m_pLeaderMovable;
    LevelClass(a_rClasses, CKSrvDetect::c_uClassType, CKSrvDetect::c_uClassID, 0)
        .m_Level.push_back({&o.m_DetectService, [pMovable](IKFile* f) {
                                return kdetect::WriteDetectServiceRecord(f, {pMovable});
                            }});
    LevelClass(a_rClasses, 12, CKDetectedMovable::c_uClassID).m_Level.push_back({pMovable, [pLeaderMovable](IKFile* f) {
        return kdetect::WriteMovableRecord(f, pLeaderMovable, uint32_t(c_i32PassagesSector));
    }});
    for (unsigned z = 0; z < 2; ++z)
    {
        kdetect::SEventDetectorRecord r;
        r.m_pZone = &o.m_aZones[z];
        r.m_pMovable = pMovable;
        LevelClass(a_rClasses, 12, CKDetectorEvent::c_uClassID).m_Level.push_back({&o.m_aDetectors[z], [r](IKFile* f) {
            return kdetect::WriteEventDetectorRecord(f, r);
        }});
        LevelClass(a_rClasses, 12, CMultiGeometry::c_uClassID).m_Level.push_back({&o.m_aZones[z], [z](IKFile* f) {
            return z == 0 ? kdetect::WriteBoxZoneRecord(f, qcp::c_afDoorZoneAMax, qcp::c_afDoorZoneAMin)
                          : kdetect::WriteBoxZoneRecord(f, qcp::c_afDoorZoneBMax, qcp::c_afDoorZoneBMin);
        }});
    }
    for (CSGHotSpot* pHotSpot : {&o.m_Seat, &o.m_Entry})
    {
        LevelClass(a_rClasses, 12, 173).m_Level.push_back({pHotSpot, [pHotSpot](IKFile* f) {
            return pHotSpot->Save(f, eSerializationLevel) == 1;
        }});
    }
    IKSerializable* const pLine = &o.m_CableLine;
    LevelClass(a_rClasses, 12, 23).m_Level.push_back({&o.m_Cable, [pLine](IKFile* f) {
        return kmeca::WriteTestFlaggedPath(f, pLine, {qcp::c_fCableFirstFlag});
    }});
    LevelClass(a_rClasses, 12, 30).m_Level.push_back({pLine, [](IKFile* f) {
        return kmeca::WriteTestLine(f, {CVector3(qcp::c_afCableStart[0], qcp::c_afCableStart[1], qcp::c_afCableStart[2]),
                                        CVector3(qcp::c_afCableEnd[0], qcp::c_afCableEnd[1], qcp::c_afCableEnd[2])});
    }});

    // The bridge's node under the common sector's root. Each plank hangs
    // under the one before it (the first under the bridge's node), so that
    // unfolding one carries the rest; its railing is its first child, and the
    // next plank the railing's sibling.
    kwn::SLevelClass& nodes = LevelClass(a_rClasses, 11, 3);
    IKSerializable* const pCommon = o.m_pCommonRoot;
    IKSerializable* const pAfter = o.m_pNextNode;
    IKSerializable* const pBridgeNode = &o.m_BridgeNode;
    IKSerializable* const pFirstPlank = &o.m_aPlanks[0];
    IKSerializable* const pCarNode = &o.m_CarNode;
    IKSerializable* const pCabin = &o.m_Cabin;
    nodes.m_Level.push_back({pBridgeNode, [pCommon, pCarNode, pFirstPlank](IKFile* f) {
        return qContentWorld::WriteNode(f, qcp::c_afBridgePos, pCommon, pCarNode, nullptr, pFirstPlank);
    }});
    // The car's node, the bridge's sibling, at the station with the cabin under it.
    IKSerializable* const pBooth = &o.m_Booth;
    nodes.m_Level.push_back({pCarNode, [pCommon, pBooth, pCabin](IKFile* f) {
        return qContentWorld::WriteNode(f, qcp::c_afCableStart, pCommon, pBooth, nullptr, pCabin);
    }});
    IKSerializable* const pCabinGeometry = &o.m_CabinGeometry;
    nodes.m_Level.push_back({pCabin, [pCarNode, pCabinGeometry](IKFile* f) {
        return qContentWorld::WriteNode(f, qcp::c_afCabinOffset, pCarNode, nullptr, pCabinGeometry);
    }});
    // The booth and the door's leaf after the car's node, the toll's volume under the booth.
    IKSerializable* const pDoorLeaf = &o.m_DoorLeaf;
    IKSerializable* const pTollVolume = &o.m_TollVolume;
    IKSerializable* const pBoothGeometry = &o.m_BoothGeometry;
    LevelClass(a_rClasses, 11, 21).m_Level.push_back({pBooth, [pCommon, pDoorLeaf, pBoothGeometry, pTollVolume](IKFile* f) {
        return qContentWorld::WriteAnimatedNode(f, qcp::c_afTollPos, pCommon, pDoorLeaf, pBoothGeometry, pTollVolume);
    }});
    LevelClass(a_rClasses, 11, 14).m_Level.push_back({pTollVolume, [pBooth, pToll](IKFile* f) {
        return qContentWorld::WriteSphereVolume(f, qcp::c_afTollVolume, pBooth, nullptr, 0.5f, pToll);
    }});
    IKSerializable* const pDoorGeometry = &o.m_DoorGeometry;
    nodes.m_Level.push_back({pDoorLeaf, [pCommon, pAfter, pDoorGeometry](IKFile* f) {
        return qContentWorld::WriteNode(f, qcp::c_afDoorPos, pCommon, pAfter, pDoorGeometry);
    }});
    for (uint8_t i = 0; i < qcp::c_u8BridgeSegments; ++i)
    {
        IKSerializable* const pPlank = &o.m_aPlanks[i];
        IKSerializable* const pParent = i == 0 ? pBridgeNode : &o.m_aPlanks[i - 1];
        IKSerializable* const pRailing = &o.m_aRailings[i];
        IKSerializable* const pNextPlank = i + 1 < qcp::c_u8BridgeSegments ? &o.m_aPlanks[i + 1] : nullptr;
        float const afPlank[3] = {0.0f, 0.0f, CKHkFoldawayBridge::c_fClosedPlankStep * float(i)};
        IKSerializable* const pPlankGeometry = &o.m_aPlankGeometries[i];
        IKSerializable* const pRailingGeometry = &o.m_aRailingGeometries[i];
        nodes.m_Level.push_back({pPlank, [pParent, pRailing, afPlank, pPlankGeometry](IKFile* f) {
            return qContentWorld::WriteNode(f, afPlank, pParent, nullptr, pPlankGeometry, pRailing);
        }});
        nodes.m_Level.push_back({pRailing, [pPlank, pNextPlank, pRailingGeometry](IKFile* f) {
            float const afAt[3] = {0.0f, 0.0f, 0.0f};
            return qContentWorld::WriteNode(f, afAt, pPlank, pNextPlank, pRailingGeometry);
        }});
    }

    // The geometries, each naming its converted model.
    std::vector<std::pair<IKSerializable*, char const*>> vGeometries = {
        {&o.m_CabinGeometry, qcp::c_szCabinGeometryName},
        {&o.m_BoothGeometry, qcp::c_szBoothGeometryName},
        {&o.m_DoorGeometry, qcp::c_szDoorGeometryName}};
    for (uint8_t i = 0; i < qcp::c_u8BridgeSegments; ++i)
    {
        vGeometries.push_back({&o.m_aPlankGeometries[i], qcp::c_szPlankGeometryName});
        vGeometries.push_back({&o.m_aRailingGeometries[i], qcp::c_szRailingGeometryName});
    }
    for (auto const& [pGeometry, szName] : vGeometries)
    {
        kgl::SGeometryData const g = qContentWorld::ModelGeometry(szName);
        LevelClass(a_rClasses, 10, 2).m_Level.push_back({pGeometry, [g](IKFile* f) { return kgl::WriteTestGeometry(f, g); }});
    }
}
