// Level 0's passages, written by the world's level writer: the bridge's and
// the car's records by their record writers, their nodes by the world's node
// writer.
#include "tools/qContentMake/qContentPassages.h"

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Door/CKHkFoldawayBridge.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepher.h"
#include "Commun/K/KMeca/Telepher/KTestTelepher.h"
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

// With sector 1, as the mechanism group it belongs to.
constexpr int32_t c_i32PassagesSector = 1;
}  // namespace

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
};

qContentPassages::CLevelPassages::CLevelPassages(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode,
                                                 IKSerializable* a_pNextHook)
    : m_pObjects(std::make_unique<SObjects>())
{
    m_pObjects->m_pCommonRoot = a_pCommonRoot;
    m_pObjects->m_pNextNode = a_pNextNode;
    m_pObjects->m_pNextHook = a_pNextHook;
    m_pObjects->m_Seat.m_pNode = &m_pObjects->m_Cabin;
    m_pObjects->m_Entry.m_pNode = &m_pObjects->m_CarNode;
    m_pObjects->m_Entry.m_v3Offset = CVector3(c_afEntryOffset[0], c_afEntryOffset[1], c_afEntryOffset[2]);
}

qContentPassages::CLevelPassages::~CLevelPassages() = default;

IKSerializable* qContentPassages::CLevelPassages::FirstNode() const
{
    return &m_pObjects->m_BridgeNode;
}

IKSerializable* qContentPassages::CLevelPassages::Hook() const
{
    return &m_pObjects->m_Bridge;
}

void qContentPassages::CLevelPassages::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    using qContentWorld::LevelClass;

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
    IKSerializable* const pNextHook = o.m_pNextHook;
    LevelClass(a_rClasses, CKHkTelepher::c_uClassType, CKHkTelepher::c_uClassID)
        .m_Level.push_back({pCar, [c, pNextHook](IKFile* f) {
                                return khero::WriteHookBasics(f, c.m_pLeaf, pNextHook, c_i32PassagesSector, pNextHook,
                                                              IKHkMeca::c_u32FlagActivated) &&
                                       KWriteReference(f, c.m_pDetector) && ktelepher::WriteTelepherFields(f, c);
                            }});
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
    nodes.m_Level.push_back({pCarNode, [pCommon, pAfter, pCabin](IKFile* f) {
        return qContentWorld::WriteNode(f, qcp::c_afCableStart, pCommon, pAfter, nullptr, pCabin);
    }});
    nodes.m_Level.push_back({pCabin, [pCarNode](IKFile* f) {
        return qContentWorld::WriteNode(f, qcp::c_afCabinOffset, pCarNode, nullptr, nullptr);
    }});
    for (uint8_t i = 0; i < qcp::c_u8BridgeSegments; ++i)
    {
        IKSerializable* const pPlank = &o.m_aPlanks[i];
        IKSerializable* const pParent = i == 0 ? pBridgeNode : &o.m_aPlanks[i - 1];
        IKSerializable* const pRailing = &o.m_aRailings[i];
        IKSerializable* const pNextPlank = i + 1 < qcp::c_u8BridgeSegments ? &o.m_aPlanks[i + 1] : nullptr;
        float const afPlank[3] = {0.0f, 0.0f, CKHkFoldawayBridge::c_fClosedPlankStep * float(i)};
        nodes.m_Level.push_back({pPlank, [pParent, pRailing, afPlank](IKFile* f) {
            return qContentWorld::WriteNode(f, afPlank, pParent, nullptr, nullptr, pRailing);
        }});
        nodes.m_Level.push_back({pRailing, [pPlank, pNextPlank](IKFile* f) {
            float const afAt[3] = {0.0f, 0.0f, 0.0f};
            return qContentWorld::WriteNode(f, afAt, pPlank, pNextPlank, nullptr);
        }});
    }
}
