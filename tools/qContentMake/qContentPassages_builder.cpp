// Level 0's passages, written by the world's level writer: the bridge's
// record by the bridge's record writer, its nodes by the world's node writer.
#include "tools/qContentMake/qContentPassages.h"

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Door/CKHkFoldawayBridge.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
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
};

qContentPassages::CLevelPassages::CLevelPassages(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode,
                                                 IKSerializable* a_pNextHook)
    : m_pObjects(std::make_unique<SObjects>())
{
    m_pObjects->m_pCommonRoot = a_pCommonRoot;
    m_pObjects->m_pNextNode = a_pNextNode;
    m_pObjects->m_pNextHook = a_pNextHook;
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
    IKSerializable* const pNextHook = o.m_pNextHook;
    LevelClass(a_rClasses, CKHkFoldawayBridge::c_uClassType, CKHkFoldawayBridge::c_uClassID)
        .m_Level.push_back({&o.m_Bridge, [d, pNextHook](IKFile* f) {
                                // The machine after it follows it in the group and in
                                // the awake list alike.
                                return khero::WriteHookBasics(f, d.m_pLeaf, pNextHook, c_i32PassagesSector, pNextHook,
                                                              IKHkMeca::c_u32FlagActivated) &&
                                       kdoor::WriteBridgeFields(f, d);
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
    nodes.m_Level.push_back({pBridgeNode, [pCommon, pAfter, pFirstPlank](IKFile* f) {
        return qContentWorld::WriteNode(f, qcp::c_afBridgePos, pCommon, pAfter, nullptr, pFirstPlank);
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
