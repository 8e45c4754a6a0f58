// Level 0's breakable things, written by the world's level writer: the crate
// group, its component and hooks by the crate record writers, the wall by
// the crumbly zone's, the food baskets' group, component and holders by the holder
// record writers; their nodes, leaves and volumes by the world's node
// writers, their beacons in klusters of sector 1 beside the bonus row; and
// their box models.
#include "tools/qContentMake/qContentBreakables.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <utility>

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/BonusHolder/CKHkBonusHolder.h"
#include "Commun/K/KMeca/BonusHolder/KTestBonusHolder.h"
#include "Commun/K/KMeca/Crate/CKHkCrate.h"
#include "Commun/K/KMeca/Crate/KTestCrate.h"
#include "Commun/K/KMeca/CrumblyZone/KTestCrumblyZone.h"
#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Corlan2/K/KR5Meca/CKHkR5BossTrap.h"
#include "Corlan2/K/KR5Meca/CKHkR5CrumblyZone.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceLife/KTestLife.h"
#include "tools/qContentMake/qContentAnimations.h"
#include "tools/qContentMake/qContentBonus.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
namespace qcbr = qContentBreakables;
using qContentWorld::SModelBox;

// With sector 1, as the beacons they stand on.
constexpr int32_t c_i32BreakablesSector = 1;
constexpr int32_t c_ai32BreakablesPriorities[2] = {104, 105};  // the crates' bundle, the baskets'
constexpr unsigned c_uCrateBeacons = std::size(qcbr::c_aCrateBeacons);
constexpr unsigned c_uBasketBeacons = std::size(qcbr::c_aBasketBeacons);
constexpr uint8_t c_u8BeaconBits = 8;  // a byte a beacon: the crates' seven bits, a basket's content

// A crate: a box centred on its leaf, a lid band and a plank on its +x side.
std::vector<SModelBox> _qBreakablesCrate()
{
    float const h = 0.5f * qcbr::c_fCrateHeight;
    return {{{0.0f, 0.0f, 0.0f}, {h, h, h}},
            {{0.0f, h - 0.04f, 0.0f}, {h + 0.02f, 0.04f, h + 0.02f}},
            {{h + 0.01f, 0.0f, 0.1f}, {0.02f, h - 0.06f, 0.05f}}};
}

// The wall standing on its node, a coping on top and a buttress at its -x end.
std::vector<SModelBox> _qBreakablesWall()
{
    float const(&w)[3] = qcbr::c_afWallHalf;
    return {{{0.0f, w[1], 0.0f}, {w[0], w[1], w[2]}},
            {{0.0f, 2.0f * w[1] + 0.05f, 0.0f}, {w[0] + 0.05f, 0.05f, w[2] + 0.05f}},
            {{0.2f - w[0], 0.5f * w[1], w[2] + 0.1f}, {0.15f, 0.5f * w[1], 0.1f}}};
}

// What is left of it: low heaps, the biggest at the -x end.
std::vector<SModelBox> _qBreakablesRubble()
{
    return {{{-0.5f, 0.12f, 0.0f}, {0.45f, 0.12f, 0.3f}},
            {{0.3f, 0.08f, 0.1f}, {0.35f, 0.08f, 0.25f}},
            {{0.85f, 0.05f, -0.2f}, {0.15f, 0.05f, 0.2f}}};
}

// A basket on its node with a handle across, and a loaf showing on one side.
std::vector<SModelBox> _qBreakablesBasket()
{
    return {{{0.0f, 0.15f, 0.0f}, {0.3f, 0.15f, 0.22f}},
            {{0.0f, 0.31f, 0.0f}, {0.32f, 0.02f, 0.24f}},
            {{0.26f, 0.44f, 0.0f}, {0.02f, 0.12f, 0.02f}},
            {{-0.26f, 0.44f, 0.0f}, {0.02f, 0.12f, 0.02f}},
            {{0.0f, 0.57f, 0.0f}, {0.28f, 0.02f, 0.02f}},
            {{0.14f, 0.36f, 0.1f}, {0.09f, 0.05f, 0.06f}}};
}

bool _qContentBuildBreakables(qSContentContext& a_rContext)
{
    for (auto const& [szModel, vBoxes] : {std::pair{qcbr::c_szCrateModel, _qBreakablesCrate()},
                                          std::pair{qcbr::c_szWallModel, _qBreakablesWall()},
                                          std::pair{qcbr::c_szRubbleModel, _qBreakablesRubble()},
                                          std::pair{qcbr::c_szBasketModel, _qBreakablesBasket()}})
    {
        if (!qContentWorld::WriteBoxModel(szModel, vBoxes))
        {
            a_rContext.m_sError = std::string("cannot write KModels/") + szModel;
            return false;
        }
    }
    return true;
}

qCContentBuilderRegistrar const s_oBreakablesBuilder("Breakables", 268, &_qContentBuildBreakables, {"KModels"});

using CBreakablesBundle = TKTestClass<12, 3, IKSerializable>;

uint16_t _qCrateWord(qcbr::SCrateBeacon const& a_B)
{
    return uint16_t(a_B.m_u8Crates | a_B.m_u8Bonuses << 3 | a_B.m_u8Layout << 6);  // bonus kind index 0
}

// A kluster's sphere round its beacons (tenths), with room for what stands on them.
void _qBreakablesSphere(qContentBonus::SBeaconKluster& a_rK, float a_fRoom)
{
    float afMin[3] = {1e9f, 1e9f, 1e9f}, afMax[3] = {-1e9f, -1e9f, -1e9f};
    for (std::array<int16_t, 4> const& r : a_rK.m_vRecords)
    {
        for (unsigned i = 0; i < 3; ++i)
        {
            afMin[i] = std::min(afMin[i], 0.1f * float(r[i]));
            afMax[i] = std::max(afMax[i], 0.1f * float(r[i]));
        }
    }
    float fHalf = 0.0f;
    for (unsigned i = 0; i < 3; ++i)
    {
        a_rK.m_afSphere[i] = 0.5f * (afMin[i] + afMax[i]);
        fHalf = std::max(fHalf, 0.5f * (afMax[i] - afMin[i]));
    }
    a_rK.m_afSphere[1] += 0.5f * a_fRoom;
    a_rK.m_afSphere[3] = fHalf + a_fRoom;
}
}  // namespace

std::vector<kgl::STestClip> const& qContentBreakables::BasketClips()
{
    // Duration, turn, rise: the basket sits, rocks when hit, squashes when stood on.
    static std::vector<kgl::STestClip> const s_Clips = {{1.0f, 0.0f, 0.0f}, {0.3f, 8.0f, 0.04f}, {0.4f, 0.0f, -0.1f}};
    return s_Clips;
}

struct qContentBreakables::CLevelBreakables::SObjects
{
    IKSerializable* m_pCommonRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    IKSerializable* m_pNextHook = nullptr;
    IKSerializable* m_pNextBundle = nullptr;
    CBreakablesBundle m_aBundles[2];  // the crates', the baskets'

    // The crates.
    CKCrateCpnt m_CrateCpnt;
    CKGrpCrate m_CrateGroup;
    CKHkCrate m_aCrateHooks[c_uCrateHooks];
    CNode m_aCrateNodes[c_uCrateHooks];
    CNode m_aCrateLeaves[c_uCrateLeaves];
    CKBoundingSphere m_aCrateVolumes[c_uCrateLeaves];
    CGeometry m_aCrateGeometries[c_uCrateLeaves];
    CKBeaconKluster m_aCrateKlusters[c_uCrateSets];
    qContentBonus::SBeaconKluster m_aCrateSets[c_uCrateSets];

    // The wall, its node with both looks and its hit volume under it.
    CKHkR5CrumblyZone m_Wall;
    CNode m_WallNode;
    CNode m_WallIntact;
    CNode m_WallBroken;
    CGeometry m_WallGeometry;
    CGeometry m_RubbleGeometry;
    CKBoundingSphere m_WallVolume;

    // The food baskets.
    CKGrpR5FoodBasket m_Baskets;
    CKBonusHolderCpnt m_BasketCpnt;
    CKExplosionFxData m_BasketBlast;  // no effect class: an emptied basket bursts unseen
    CKHkBonusHolder m_aBasketHooks[c_uBasketHooks];
    CAnimatedNode m_aBasketNodes[c_uBasketHooks];
    CGeometry m_aBasketGeometries[c_uBasketHooks];
    CKBoundingSphere m_aBasketVolumes[c_uBasketHooks];
    IKSerializable* m_pBasketAnims = nullptr;
    CKBeaconKluster m_BasketKluster;
    qContentBonus::SBeaconKluster m_BasketSet;
};

qContentBreakables::CLevelBreakables::CLevelBreakables(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode,
                                                       IKSerializable* a_pNextHook,
                                                       qContentAnimations::CLevelAnimations& a_rAnimations,
                                                       qContentBonus::CLevelBonuses& a_rBonuses)
    : m_pObjects(std::make_unique<SObjects>())
{
    SObjects& o = *m_pObjects;
    o.m_pCommonRoot = a_pCommonRoot;
    o.m_pNextNode = a_pNextNode;
    o.m_pNextHook = a_pNextHook;
    uint32_t const u32Clips = a_rAnimations.AddClips(BasketClips());
    o.m_pBasketAnims = a_rAnimations.AddDictionary({u32Clips, u32Clips + 1, u32Clips + 2});

    // The crate beacons, a set a kluster in slot 2, a byte of live bits
    // each: its crates and bonuses, no hook yet.
    qContentBonus::SBeaconKind crates;
    crates.m_u8Kind = c_u8CrateBeaconKind;
    crates.m_u8Slot = c_u8CrateSlot;
    crates.m_bPersistent = true;
    crates.m_pOwner = &o.m_CrateCpnt;
    crates.m_u32Sets = c_uCrateSets;
    crates.m_u32RecordBytes = c_uCrateBeacons * 8;
    crates.m_u32SlotBytes = c_uCrateSets * (c_u8CrateSlot + 1u);
    for (SCrateBeacon const& b : c_aCrateBeacons)
    {
        uint32_t const u32Field = b.m_u8Crates | b.m_u8Bonuses << 3;
        for (unsigned j = 0; j < c_u8BeaconBits; ++j)
            crates.m_vBits.push_back(uint8_t(u32Field >> j & 1u));
    }
    for (unsigned s = 0; s < c_uCrateSets; ++s)
        crates.m_vKlusters.push_back(&o.m_aCrateKlusters[s]);
    uint32_t const u32CrateBits = a_rBonuses.AddBeaconKind(crates);
    // The baskets' beacons: one set in slot 3, a basket's content its byte.
    qContentBonus::SBeaconKind baskets;
    baskets.m_u8Kind = CKGrpR5FoodBasket::c_u8BeaconKind;
    baskets.m_u8Slot = c_u8BasketSlot;
    baskets.m_bPersistent = true;
    baskets.m_pOwner = &o.m_Baskets;
    baskets.m_vKlusters = {&o.m_BasketKluster};
    baskets.m_u32Sets = 1;
    baskets.m_u32RecordBytes = c_uBasketBeacons * 8;
    baskets.m_u32SlotBytes = c_u8BasketSlot + 1u;
    for (SBasketBeacon const& b : c_aBasketBeacons)
        for (unsigned j = 0; j < c_u8BeaconBits; ++j)
            baskets.m_vBits.push_back(uint8_t(b.m_u8Content >> j & 1u));
    uint32_t const u32BasketBits = a_rBonuses.AddBeaconKind(baskets);

    unsigned uBeacon = 0;
    for (unsigned s = 0; s < c_uCrateSets; ++s)
    {
        qContentBonus::SBeaconKluster& k = o.m_aCrateSets[s];
        k.m_pNext = s + 1 < c_uCrateSets ? &o.m_aCrateKlusters[s + 1] : static_cast<IKSerializable*>(&o.m_BasketKluster);
        k.m_u8Slot = c_u8CrateSlot;
        k.m_u8BitsPerBeacon = c_u8BeaconBits;
        k.m_u16FirstBit = uint16_t(u32CrateBits + uBeacon * c_u8BeaconBits);
        k.m_pOwner = &o.m_CrateCpnt;
        for (unsigned i = 0; i < c_auCrateSetSizes[s]; ++i, ++uBeacon)
        {
            SCrateBeacon const& b = c_aCrateBeacons[uBeacon];
            k.m_vRecords.push_back({b.m_ai16At[0], b.m_ai16At[1], b.m_ai16At[2], int16_t(_qCrateWord(b))});
        }
        _qBreakablesSphere(k, 3.0f * c_fCrateHeight);
    }
    qContentBonus::SBeaconKluster& k = o.m_BasketSet;
    k.m_u8Slot = c_u8BasketSlot;
    k.m_u8BitsPerBeacon = c_u8BeaconBits;
    k.m_u16FirstBit = uint16_t(u32BasketBits);
    k.m_pOwner = &o.m_Baskets;
    for (SBasketBeacon const& b : c_aBasketBeacons)
    {
        uint16_t const u16Tail = uint16_t(uint8_t(b.m_i8Yaw) | b.m_u8Content << 8);  // yaw, then content
        k.m_vRecords.push_back({b.m_ai16At[0], b.m_ai16At[1], b.m_ai16At[2], int16_t(u16Tail)});
    }
    _qBreakablesSphere(k, 1.0f);

    // The wall, written from its fields: the game's crumbly zone of
    // structure 3 that every hero cracks and none breaks outright; it shakes
    // along x and y; no sounds, particles, debris, grounds nor triggers.
    CKHkR5CrumblyZone& w = o.m_Wall;
    w.m_pIntactLeaf = &o.m_WallIntact;
    w.m_pBrokenLeaf = &o.m_WallBroken;
    w.m_pHitVolume = &o.m_WallVolume;
    w.m_fShakeAmplitude = c_fWallShakeAmplitude;
    w.m_fShakeDuration = c_fWallShakeDuration;
    w.m_fShakeSpeed = c_fWallShakeSpeed;
    w.m_uZoneFlags = uint32_t(c_u8WallStructure) << CKHkCrumblyZone::eZoneInitStructureShift |
                     0u << CKHkCrumblyZone::eZoneAxesShift;
    w.m_uInitCrackHeroMask = 0x7;
    w.m_uInitBrakeHeroMask = 0;
}

qContentBreakables::CLevelBreakables::~CLevelBreakables() = default;

IKSerializable* qContentBreakables::CLevelBreakables::FirstNode() const
{
    return &m_pObjects->m_WallNode;
}

IKSerializable* qContentBreakables::CLevelBreakables::Hook() const
{
    return &m_pObjects->m_Wall;
}

IKSerializable* qContentBreakables::CLevelBreakables::Bundle() const
{
    return &m_pObjects->m_aBundles[0];
}

void qContentBreakables::CLevelBreakables::ChainBundle(IKSerializable* a_pNextBundle)
{
    m_pObjects->m_pNextBundle = a_pNextBundle;
}

void qContentBreakables::CLevelBreakables::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    using qContentWorld::LevelClass;
    // Room for every class added below: references into the list stay valid.
    a_rClasses.reserve(a_rClasses.size() + 16);
    khero::SGroupLinks crateLinks;
    crateLinks.m_i32Sector = c_i32BreakablesSector;
    crateLinks.m_pBundle = &o.m_aBundles[0];
    khero::SGroupLinks basketLinks;
    basketLinks.m_i32Sector = c_i32BreakablesSector;
    basketLinks.m_pBundle = &o.m_aBundles[1];

    // The crate group, always awake with its hooks; its component: the pool
    // of leaves, the beacon kind, the layouts, helmets for every kind index
    // but 0's none, and the stacks put back when the level restarts.
    IKSerializable* const pCrateCpnt = &o.m_CrateCpnt;
    IKSerializable* const pFirstCrateHook = &o.m_aCrateHooks[0];
    LevelClass(a_rClasses, CKGrpCrate::c_uClassType, CKGrpCrate::c_uClassID)
        .m_Level.push_back({&o.m_CrateGroup, [crateLinks, pFirstCrateHook, pCrateCpnt](IKFile* f) {
                                return khero::WriteGroupBasics(f, pFirstCrateHook, crateLinks) &&
                                       kcrate::WriteCrateGroupFields(f, pCrateCpnt);
                            }});
    kcrate::SCpntRecord c;
    c.m_pGroup = &o.m_CrateGroup;
    c.m_pFirstFree = &o.m_aCrateLeaves[0];
    c.m_u32BeaconType = c_u8CrateBeaconKind;
    c.m_fHeight = c_fCrateHeight;
    c.m_fGravity = c_fCrateGravity;
    c.m_fLandingSpeed = c_fCrateLandingSpeed;
    c.m_u8DebrisCount = 0;
    for (unsigned l = 0; l < 2; ++l)
    {
        for (unsigned i = 0; i < 3; ++i)
        {
            c.m_afPositions[l][i][0] = c_aaafCrateLayouts[l][i][0];
            c.m_afPositions[l][i][1] = c_aaafCrateLayouts[l][i][1];
            c.m_afAngles[l][i] = c_aafCrateAngles[l][i];
        }
    }
    c.m_ai32Kinds[0] = c_i32CrateBonusKind;
    for (unsigned i = 1; i < 4; ++i)
        c.m_ai32Kinds[i] = -1;
    c.m_u16Flags = CKCrateCpnt::eFlagResetOnFirstLoad;
    c.m_u8Reserved = 0;
    LevelClass(a_rClasses, CKCrateCpnt::c_uClassType, CKCrateCpnt::c_uClassID)
        .m_Level.push_back({pCrateCpnt, [c](IKFile* f) { return kcrate::WriteCrateCpnt(f, c); }});
    for (unsigned h = 0; h < c_uCrateHooks; ++h)
    {
        IKSerializable* const pNode = &o.m_aCrateNodes[h];
        IKSerializable* const pNext = h + 1 < c_uCrateHooks ? &o.m_aCrateHooks[h + 1] : nullptr;
        // No stack ground: the level has no collision service to stand on it.
        LevelClass(a_rClasses, CKHkCrate::c_uClassType, CKHkCrate::c_uClassID)
            .m_Level.push_back({&o.m_aCrateHooks[h], [pNode, pNext, pCrateCpnt](IKFile* f) {
                                    return khero::WriteHookBasics(f, pNode, pNext, c_i32BreakablesSector, pNext) &&
                                           kcrate::WriteCrateHookFields(f, nullptr, pCrateCpnt);
                                }});
    }

    // The wall, a machine of the mechanism group, the next one after it.
    IKSerializable* const pWallNode = &o.m_WallNode;
    IKSerializable* const pNextHook = o.m_pNextHook;
    CKHkR5CrumblyZone* const pWall = &o.m_Wall;
    LevelClass(a_rClasses, CKHkR5CrumblyZone::c_uClassType, CKHkR5CrumblyZone::c_uClassID)
        .m_Level.push_back({pWall, [pWallNode, pNextHook, pWall](IKFile* f) {
                                return khero::WriteHookBasics(f, pWallNode, pNextHook, c_i32BreakablesSector, pNextHook,
                                                              IKHkMeca::c_u32FlagActivated) &&
                                       kcrumbly::WriteZoneFields(f, *pWall);
                            }});

    // The food baskets: the group refills its baskets when sector 1 loads;
    // its two holders start asleep in its bundle and wake on beacons.
    IKSerializable* const pBaskets = &o.m_Baskets;
    IKSerializable* const pBasketCpnt = &o.m_BasketCpnt;
    std::vector<IKSerializable*> vHolders;
    for (CKHkBonusHolder& h : o.m_aBasketHooks)
        vHolders.push_back(&h);
    LevelClass(a_rClasses, CKGrpR5FoodBasket::c_uClassType, CKGrpR5FoodBasket::c_uClassID)
        .m_Level.push_back({pBaskets, [basketLinks, vHolders, pBaskets, pBasketCpnt](IKFile* f) {
                                return khero::WriteGroupBasics(f, vHolders[0], basketLinks,
                                                               IKGrpBonusHolder::c_u32FlagRefillOnLoad) &&
                                       kholder::WriteHolderGroupFields(f, 0, pBaskets, vHolders, pBasketCpnt);
                            }});
    kholder::SHolderCpntRecord hc;
    hc.m_fRadius = c_fBasketRadius;
    hc.m_fUpSpeed = c_fBasketBonusUpSpeed;
    hc.m_fSpeed = c_fBasketBonusSpeed;
    hc.m_fFan = c_fBasketFan;
    hc.m_i32Kind = c_i32BasketBonusKind;
    hc.m_fFxHeight = 0.5f;
    CKExplosionFxData* const pBlast = &o.m_BasketBlast;
    LevelClass(a_rClasses, CKBonusHolderCpnt::c_uClassType, CKBonusHolderCpnt::c_uClassID)
        .m_Level.push_back({pBasketCpnt, [hc, pBlast](IKFile* f) { return kholder::WriteHolderCpnt(f, hc, *pBlast); }});
    for (unsigned h = 0; h < c_uBasketHooks; ++h)
    {
        kholder::SHolderRefs r;
        r.m_pGroup = pBaskets;
        r.m_apRefs[1] = &o.m_aBasketVolumes[h];
        r.m_apRefs[6] = o.m_pBasketAnims;
        IKSerializable* const pNode = &o.m_aBasketNodes[h];
        IKSerializable* const pNext = h + 1 < c_uBasketHooks ? vHolders[h + 1] : nullptr;
        LevelClass(a_rClasses, CKHkBonusHolder::c_uClassType, CKHkBonusHolder::c_uClassID)
            .m_Level.push_back({vHolders[h], [pNode, pNext, r](IKFile* f) {
                                    return khero::WriteHookBasics(f, pNode, pNext, c_i32BreakablesSector, pNext,
                                                                  eLifeAsleep) &&
                                           kholder::WriteHolderFields(f, r);
                                }});
    }

    // The bundles: the crates' with its hooks awake, the baskets' with its holders asleep.
    IKSerializable* const apGroups[2] = {&o.m_CrateGroup, pBaskets};
    IKSerializable* const apAwake[2] = {pFirstCrateHook, nullptr};
    IKSerializable* const apAsleep[2] = {nullptr, vHolders[0]};
    for (unsigned b = 0; b < 2; ++b)
    {
        klife::SBundleData d{b == 0 ? &o.m_aBundles[1] : o.m_pNextBundle, c_ai32BreakablesPriorities[b], apGroups[b],
                             apAwake[b], apAsleep[b]};
        LevelClass(a_rClasses, 12, 3).m_Level.push_back({&o.m_aBundles[b], [d](IKFile* f) {
            return klife::WriteBundleRecord(f, d);
        }});
    }

    // The klusters, in sector 1's stream after the bonus row's.
    kwn::SLevelClass& klusters = LevelClass(a_rClasses, CKBeaconKluster::c_uClassType, CKBeaconKluster::c_uClassID);
    for (unsigned s = 0; s < c_uCrateSets; ++s)
    {
        qContentBonus::SBeaconKluster const set = o.m_aCrateSets[s];
        klusters.m_Streams[0].push_back({&o.m_aCrateKlusters[s], [set](IKFile* f) {
            return qContentBonus::WriteBeaconKluster(f, set);
        }});
    }
    qContentBonus::SBeaconKluster const baskets = o.m_BasketSet;
    klusters.m_Streams[0].push_back({&o.m_BasketKluster, [baskets](IKFile* f) {
        return qContentBonus::WriteBeaconKluster(f, baskets);
    }});

    // The nodes under the common root: the wall's (its two looks and its
    // volume under it), the crate hooks' (hidden until placed), the
    // baskets' (hidden until a holder wakes), then the next builder's. The
    // crate leaves hang nowhere: they are the pool, linked through their
    // sibling links, hidden, each with its volume.
    kwn::SLevelClass& nodes = LevelClass(a_rClasses, 11, 3);
    IKSerializable* const pCommon = o.m_pCommonRoot;
    IKSerializable* const pIntact = &o.m_WallIntact;
    IKSerializable* const pBroken = &o.m_WallBroken;
    IKSerializable* const pWallVolume = &o.m_WallVolume;
    IKSerializable* const pFirstCrateNode = &o.m_aCrateNodes[0];
    nodes.m_Level.push_back({pWallNode, [pCommon, pFirstCrateNode, pIntact](IKFile* f) {
        return qContentWorld::WriteNode(f, c_afWallPos, pCommon, pFirstCrateNode, nullptr, pIntact);
    }});
    IKSerializable* const pWallGeometry = &o.m_WallGeometry;
    IKSerializable* const pRubbleGeometry = &o.m_RubbleGeometry;
    float const afOn[3] = {0.0f, 0.0f, 0.0f};
    nodes.m_Level.push_back({pIntact, [pWallNode, pBroken, pWallGeometry, afOn](IKFile* f) {
        return qContentWorld::WriteNode(f, afOn, pWallNode, pBroken, pWallGeometry);
    }});
    nodes.m_Level.push_back({pBroken, [pWallNode, pWallVolume, pRubbleGeometry, afOn](IKFile* f) {
        return qContentWorld::WriteNode(f, afOn, pWallNode, pWallVolume, pRubbleGeometry, nullptr, CSGLeaf::eFlagHidden);
    }});
    kwn::SLevelClass& volumes = LevelClass(a_rClasses, 11, 14);
    volumes.m_Level.push_back({pWallVolume, [pWallNode, pWall](IKFile* f) {
        return qContentWorld::WriteSphereVolume(f, c_afWallVolume, pWallNode, nullptr, c_fWallVolumeRadius, pWall);
    }});
    IKSerializable* const pFirstBasket = &o.m_aBasketNodes[0];
    for (unsigned h = 0; h < c_uCrateHooks; ++h)
    {
        IKSerializable* const pNext = h + 1 < c_uCrateHooks ? static_cast<IKSerializable*>(&o.m_aCrateNodes[h + 1]) : pFirstBasket;
        nodes.m_Level.push_back({&o.m_aCrateNodes[h], [pCommon, pNext, afOn](IKFile* f) {
            return qContentWorld::WriteNode(f, afOn, pCommon, pNext, nullptr, nullptr, CSGLeaf::eFlagHidden);
        }});
    }
    kwn::SLevelClass& animated = LevelClass(a_rClasses, 11, 21);
    for (unsigned h = 0; h < c_uBasketHooks; ++h)
    {
        IKSerializable* const pNode = &o.m_aBasketNodes[h];
        IKSerializable* const pNext = h + 1 < c_uBasketHooks ? &o.m_aBasketNodes[h + 1] : o.m_pNextNode;
        IKSerializable* const pGeometry = &o.m_aBasketGeometries[h];
        IKSerializable* const pVolume = &o.m_aBasketVolumes[h];
        IKSerializable* const pHolder = vHolders[h];
        animated.m_Level.push_back({pNode, [pCommon, pNext, pGeometry, pVolume, afOn](IKFile* f) {
            return qContentWorld::WriteAnimatedNode(f, afOn, pCommon, pNext, pGeometry, pVolume);
        }});
        volumes.m_Level.push_back({pVolume, [pNode, pHolder](IKFile* f) {
            return qContentWorld::WriteSphereVolume(f, c_afBasketVolume, pNode, nullptr, c_fBasketRadius, pHolder);
        }});
    }
    for (unsigned l = 0; l < c_uCrateLeaves; ++l)
    {
        IKSerializable* const pLeaf = &o.m_aCrateLeaves[l];
        IKSerializable* const pNext = l + 1 < c_uCrateLeaves ? &o.m_aCrateLeaves[l + 1] : nullptr;
        IKSerializable* const pGeometry = &o.m_aCrateGeometries[l];
        IKSerializable* const pVolume = &o.m_aCrateVolumes[l];
        nodes.m_Level.push_back({pLeaf, [pNext, pGeometry, pVolume, afOn](IKFile* f) {
            return qContentWorld::WriteNode(f, afOn, nullptr, pNext, pGeometry, pVolume, CSGLeaf::eFlagHidden);
        }});
        volumes.m_Level.push_back({pVolume, [pLeaf, pCrateCpnt, afOn](IKFile* f) {
            return qContentWorld::WriteSphereVolume(f, afOn, pLeaf, nullptr, 0.5f * c_fCrateHeight, pCrateCpnt);
        }});
    }

    // The geometries, each naming its converted model.
    std::vector<std::pair<IKSerializable*, char const*>> vGeometries = {{pWallGeometry, c_szWallGeometryName},
                                                                        {pRubbleGeometry, c_szRubbleGeometryName}};
    for (CGeometry& g : o.m_aCrateGeometries)
        vGeometries.push_back({&g, c_szCrateGeometryName});
    for (CGeometry& g : o.m_aBasketGeometries)
        vGeometries.push_back({&g, c_szBasketGeometryName});
    for (auto const& [pGeometry, szName] : vGeometries)
    {
        kgl::SGeometryData const g = qContentWorld::ModelGeometry(szName);
        LevelClass(a_rClasses, 10, 2).m_Level.push_back({pGeometry, [g](IKFile* f) { return kgl::WriteTestGeometry(f, g); }});
    }
}
