// The sample bonuses: the gem model the level's bonus pools show, cooked
// into KModels after the world's models (it shares the world's model writer),
// and level 0's bonus objects, written by the world's level writer through
// the bonus library's own data writers.
#include "tools/qContentMake/qContentBonus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "Commun/K/KBonus/CKBonusCpnt.h"
#include "Corlan2/K/KR5Bonus/CKGrpR5BonusPool.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "Commun/K/KBonus/KTestBonus.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceLife/KTestLife.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
// A gem of crossed boxes: a tall core, a wide band and a point off to one
// side, so that a turning gem is seen to turn.
std::vector<qContentWorld::SModelBox> _qBonusGem()
{
    return {
        {{0.0f, 0.0f, 0.0f}, {0.08f, 0.2f, 0.08f}},
        {{0.0f, 0.0f, 0.0f}, {0.18f, 0.06f, 0.05f}},
        {{0.24f, 0.0f, 0.0f}, {0.06f, 0.04f, 0.04f}},
    };
}

bool _qContentBuildBonus(qSContentContext& a_rContext)
{
    if (!qContentWorld::WriteBoxModel(qContentBonus::c_szGemModel, _qBonusGem()))
    {
        a_rContext.m_sError = std::string("cannot write KModels/") + qContentBonus::c_szGemModel;
        return false;
    }
    return true;
}

qCContentBuilderRegistrar const s_oBonusBuilder("Bonus", 250, &_qContentBuildBonus, {"KModels"});

// ---- Level 0's bonus objects -------------------------------------------------------------

// Existing objects of the running engine the level gives data to: only their
// class is written, so these stand in for them.
using CBonusServiceManager = TKTestClass<0, 1, IKSerializable>;
using CBonusLifeService = TKTestClass<1, 1, IKSerializable>;
using CBonusBeaconService = TKTestClass<1, 11, IKSerializable>;
using CBonusGameManager = TKTestClass<CKR5GameManager::c_uClassType, CKR5GameManager::c_uClassID, IKSerializable>;
using CBonusBundle = TKTestClass<12, 3, IKSerializable>;

using qContentBonus::c_uBonusCount;
using qContentBonus::c_uPools;
// The first bonus of pool p among all the pools' bonuses.
constexpr unsigned _qBonusFirst(unsigned a_uPool)
{
    unsigned u = 0;
    for (unsigned p = 0; p < a_uPool; ++p)
    {
        u += qContentBonus::c_auBonusesPerPool[p];
    }
    return u;
}
static_assert(_qBonusFirst(c_uPools) == c_uBonusCount, "every pool's bonuses counted");
constexpr int32_t c_i32BonusSector = 1;  // the group lives with sector 1, whose loading wakes it
constexpr int32_t c_i32BonusPriority = 100;

// The game's manager's own level record after the common manager's: the
// potion group, the death hook and the weather centre, no other objects,
// videos, textures nor texts, and the interface half's words empty and only
// the in-game HUD named.
bool _qBonusManagerLevelRecord(IKFile* a_pFile, IKSerializable* a_pPotionGroup, IKSerializable* a_pDeathHook,
                               IKSerializable* a_pWeatherCenter, IKSerializable* a_pHud)
{
    IKSerializable* apNone[4] = {};
    IKSerializable* apInterfaces[4] = {nullptr, nullptr, a_pHud, nullptr};  // menus, HUD, boss HUD
    IKSerializable* apFirst[3] = {a_pPotionGroup, a_pDeathHook, nullptr};  // potion group, death hook, registered
    IKSerializable* apLast[2] = {nullptr, a_pWeatherCenter};          // boss group, weather centre
    auto const Zeros = [a_pFile](unsigned a_uCount) {
        bool bOk = true;
        for (unsigned u = 0; u < a_uCount && bOk; ++u)
        {
            uint32_t const u32Zero = 0;
            bOk = a_pFile->Write(&u32Zero, 4) == 4;
        }
        return bOk;
    };
    float const afTimes[2] = {0.0f, 0.0f};
    int16_t const i16NoName = 0;
    return KWriteReferences(a_pFile, apFirst, 3) && Zeros(3) && KWriteReferences(a_pFile, apNone, 3) &&
           a_pFile->Write(afTimes, 8) == 8 && Zeros(2 + 3 + 9) && KWriteReferences(a_pFile, apNone, 3) && Zeros(1) &&
           KWriteReference(a_pFile, nullptr) && Zeros(3) && a_pFile->Write(&i16NoName, 2) == 2 &&
           a_pFile->Write(&i16NoName, 2) == 2 && Zeros(24) && KWriteReference(a_pFile, nullptr) && Zeros(2) &&
           KWriteReferences(a_pFile, apLast, 2) && Zeros(CKR5GameManager::c_uFUIMessageIdCount) &&
           KWriteReferences(a_pFile, apInterfaces, 4);
}

// A bonus node's leaf: hidden until its pool shows it, under the common
// sector's root, with the identity's axes.
bool _qBonusLeaf(IKFile* a_pFile, IKSerializable* a_pParent, IKSerializable* a_pNext)
{
    LwMatrix m = {};
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.flags = lwMATRIXTYPEORTHONORMAL;
    uint32_t const u32Flags = CSGLeaf::eFlagHidden;
    uint8_t const u8Bone = 255;
    return a_pFile->Write(&m, sizeof m) == sizeof m && KWriteReference(a_pFile, a_pParent) &&
           a_pFile->Write(&u32Flags, 4) == 4 && a_pFile->Write(&u8Bone, 1) == 1 && KWriteReference(a_pFile, a_pNext);
}

// The gems hover above their base, bob and turn until caught (behaviour:
// hover, turning), then are collected at once.
kbonus::SCpntData _qBonusTuning()
{
    kbonus::SCpntData d;
    d.m_fCatchDistance = 1.0f;
    d.m_fLifetime = 0.0f;
    // Rotation, hover height, amplitude, frequency, hop, attraction, smoothing,
    // rise, caught rotation, scale, catch radius, catch duration.
    float const af[12] = {0.5f, 0.6f, 0.12f, 0.7f, 0.0f, 20.0f, 0.5f, 2.0f, 180.0f, 1.0f, 0.25f, 0.5f};
    std::copy(std::begin(af), std::end(af), d.m_af);
    d.m_u32Behaviour = 1u | 1u << 2;
    return d;
}
}  // namespace

bool qContentBonus::WriteBeaconKluster(IKFile* a_pFile, SBeaconKluster const& a_K)
{
    float const afSphere[5] = {a_K.m_afSphere[0], a_K.m_afSphere[1], a_K.m_afSphere[2], a_K.m_afSphere[3], 0.0f};
    uint16_t const au16Slots[2] = {uint16_t(a_K.m_u8Slot + 1u), 1};  // kind slots, sets
    uint32_t const u32Count = uint32_t(a_K.m_vRecords.size());
    uint8_t const au8Head[6] = {8, a_K.m_u8BitsPerBeacon, 5, 0, 0, 0};  // beacon size, bits, flat layout, owner value, byte
    uint32_t const u32Skipped = 0;
    bool bOk = KWriteReference(a_pFile, a_K.m_pNext) && a_pFile->Write(afSphere, 20) == 20 &&
               a_pFile->Write(au16Slots, 4) == 4;
    for (unsigned u = 0; u <= a_K.m_u8Slot && bOk; ++u)
    {
        uint8_t const u8Present = u == a_K.m_u8Slot ? 1 : 0;
        bOk = a_pFile->Write(&u8Present, 1) == 1;
    }
    bOk = bOk && a_pFile->Write(&u32Count, 4) == 4 && a_pFile->Write(au8Head, 6) == 6 &&
          a_pFile->Write(&a_K.m_u16FirstBit, 2) == 2 && KWriteReference(a_pFile, a_K.m_pOwner) &&
          a_pFile->Write(&u32Skipped, 4) == 4;
    for (std::array<int16_t, 4> const& r : a_K.m_vRecords)
    {
        bOk = bOk && a_pFile->Write(r.data(), 8) == 8;
    }
    return bOk;
}

struct qContentBonus::CLevelBonuses::SObjects
{
    IKSerializable* m_pCommonRoot = nullptr;
    CBonusServiceManager m_Services;
    CBonusLifeService m_Life;
    CBonusBeaconService m_Beacons;
    CBonusGameManager m_Manager;
    CBonusBundle m_Bundle;
    CKGrpBonus m_Group;
    CKGrpR5BonusPool m_aPools[c_uPools];
    CKBonusCpnt m_aCpnts[c_uPools];
    CKHkBasicBonus m_aBonuses[c_uBonusCount];
    CNode m_aNodes[c_uBonusCount];
    CGeometry m_aGeometries[c_uBonusCount];
    CKBeaconKluster m_aKlusters[2];
    CKR5DiamondHelmet m_Helmet;  // named by its GUID: the game file's first helmet
    IKSerializable* m_pNextBundle = nullptr;
    IKSerializable* m_pHeroGroup = nullptr;
    IKSerializable* m_pEnemyGroup = nullptr;
    IKSerializable* m_pMecaGroup = nullptr;
    IKSerializable* m_pPotionGroup = nullptr;
    IKSerializable* m_pWeatherCenter = nullptr;
    IKSerializable* m_pDeathGroup = nullptr;
    IKSerializable* m_pDeathHook = nullptr;
    IKSerializable* m_pHud = nullptr;
    CKBeaconKluster m_HeroKluster;
    std::vector<std::array<float, 3>> m_vHeroStarts;  // none: no hero kluster
    std::vector<IKSerializable*> m_vMoreServices;
    std::vector<SBeaconKind> m_vMoreKinds;  // other builders' kinds, after the level's own
};

qContentBonus::CLevelBonuses::CLevelBonuses(IKSerializable* a_pCommonRoot) : m_pObjects(std::make_unique<SObjects>())
{
    m_pObjects->m_pCommonRoot = a_pCommonRoot;
    m_pObjects->m_Helmet.m_oGuid = CGuid{{0x4C30, qContentWorld::c_uPlacedHelmetGuidWord, 0, 0}};
}

qContentBonus::CLevelBonuses::~CLevelBonuses() = default;

IKSerializable* qContentBonus::CLevelBonuses::FirstNode() const
{
    return &m_pObjects->m_aNodes[0];
}

IKSerializable* qContentBonus::CLevelBonuses::FirstKluster() const
{
    return &m_pObjects->m_aKlusters[0];
}

void qContentBonus::CLevelBonuses::ChainBundle(IKSerializable* a_pNextBundle)
{
    m_pObjects->m_pNextBundle = a_pNextBundle;
}

void qContentBonus::CLevelBonuses::AddService(IKSerializable* a_pService)
{
    m_pObjects->m_vMoreServices.push_back(a_pService);
}

void qContentBonus::CLevelBonuses::SetHeroGroup(IKSerializable* a_pGroup)
{
    m_pObjects->m_pHeroGroup = a_pGroup;
}

void qContentBonus::CLevelBonuses::SetEnemyGroup(IKSerializable* a_pGroup)
{
    m_pObjects->m_pEnemyGroup = a_pGroup;
}

void qContentBonus::CLevelBonuses::SetMecas(IKSerializable* a_pMecaGroup, IKSerializable* a_pPotionGroup,
                                            IKSerializable* a_pWeatherCenter)
{
    m_pObjects->m_pMecaGroup = a_pMecaGroup;
    m_pObjects->m_pPotionGroup = a_pPotionGroup;
    m_pObjects->m_pWeatherCenter = a_pWeatherCenter;
}

void qContentBonus::CLevelBonuses::SetDeath(IKSerializable* a_pGroup, IKSerializable* a_pHook)
{
    m_pObjects->m_pDeathGroup = a_pGroup;
    m_pObjects->m_pDeathHook = a_pHook;
}

void qContentBonus::CLevelBonuses::SetInGameHud(IKSerializable* a_pHud)
{
    m_pObjects->m_pHud = a_pHud;
}

void qContentBonus::CLevelBonuses::SetHeroBeacons(std::vector<std::array<float, 3>> const& a_vStarts)
{
    m_pObjects->m_vHeroStarts = a_vStarts;
}

uint32_t qContentBonus::CLevelBonuses::AddBeaconKind(SBeaconKind const& a_Kind)
{
    uint32_t u32First = std::size(c_aai16Beacons);  // the gems' bits come first
    for (SBeaconKind const& k : m_pObjects->m_vMoreKinds)
        u32First += uint32_t(k.m_vBits.size());
    m_pObjects->m_vMoreKinds.push_back(a_Kind);
    return u32First;
}

void qContentBonus::CLevelBonuses::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    kwn::SLevelClass services(0, 1, 0), life(1, 1, 0), beacons(1, 11, 0),
        manager(CKR5GameManager::c_uClassType, CKR5GameManager::c_uClassID, 0), bundle(12, 3),
        group(4, CKGrpBonus::c_uClassID), pools(4, CKGrpR5BonusPool::c_uClassID), cpnts(6, CKBonusCpnt::c_uClassID),
        bonuses(2, CKHkBasicBonus::c_uClassID), klusters(12, CKBeaconKluster::c_uClassID),
        helmets(CKR5DiamondHelmet::c_uClassType, CKR5DiamondHelmet::c_uClassID, 1, 1, 0);

    // The life service updates the bonus group through its bundle, and the
    // beacon service tells the pools when sector 1 loads.
    services.m_Level = {{&o.m_Services, [&o](IKFile* f) {
                             std::vector<IKSerializable*> vServices = {&o.m_Life, &o.m_Beacons};
                             vServices.insert(vServices.end(), o.m_vMoreServices.begin(), o.m_vMoreServices.end());
                             auto const u32Count = static_cast<uint32_t>(vServices.size());
                             return f->Write(&u32Count, 4) == 4 && KWriteReferences(f, vServices.data(), u32Count);
                         }}};
    life.m_Level = {{&o.m_Life, [&o](IKFile* f) { return KWriteReference(f, &o.m_Bundle); }}};
    bundle.m_Level = {{&o.m_Bundle, [&o](IKFile* f) {
                           return klife::WriteBundleRecord(f, {o.m_pNextBundle, c_i32BonusPriority, &o.m_Group});
                       }}};
    // The game manager's level objects: the enemy group is its first, the
    // hero group its second, the mechanism group its third, the bonus group
    // its fourth, the death hook's group its fifth; no trigger to start.
    manager.m_Level = {{&o.m_Manager, [&o](IKFile* f) {
                            IKSerializable* apObjects[5] = {o.m_pEnemyGroup, o.m_pHeroGroup, o.m_pMecaGroup, &o.m_Group,
                                                            o.m_pDeathGroup};
                            uint32_t const u32NoTrigger = 0;
                            return KWriteReferences(f, apObjects, 5) && f->Write(&u32NoTrigger, 4) == 4 &&
                                   _qBonusManagerLevelRecord(f, o.m_pPotionGroup, o.m_pDeathHook, o.m_pWeatherCenter,
                                                             o.m_pHud);
                        }}};

    kbonus::SGroupLinks groupLinks;
    groupLinks.m_i32Sector = c_i32BonusSector;
    groupLinks.m_pBundle = &o.m_Bundle;
    groupLinks.m_pFirstChild = &o.m_aPools[0];
    group.m_Level = {{&o.m_Group, [&o, groupLinks](IKFile* f) {
                          return kbonus::WriteBonusGroupBasics(f, 0, nullptr, groupLinks);
                      }}};

    kwn::SLevelClass* pNodes = nullptr;
    kwn::SLevelClass* pGeometries = nullptr;
    for (kwn::SLevelClass& c : a_rClasses)
    {
        pNodes = c.m_uType == 11 && c.m_uId == 3 ? &c : pNodes;
        pGeometries = c.m_uType == 10 && c.m_uId == 2 ? &c : pGeometries;
    }
    for (unsigned p = 0; p < c_uPools; ++p)
    {
        unsigned const uFirst = _qBonusFirst(p);
        unsigned const uEnd = uFirst + c_auBonusesPerPool[p];
        kbonus::SPoolData pool;
        pool.m_u32Type = c_au32PoolTypes[p];
        pool.m_u32Kind = p == 0 ? c_u8GemBeaconKind : c_u8GemBeaconKind + 1u;  // only the gems have beacons
        pool.m_u32Max = c_auBonusesPerPool[p];
        pool.m_fDistance = -1.0f;
        pool.m_pCpnt = &o.m_aCpnts[p];
        pool.m_pFirstHook = &o.m_aBonuses[uFirst];
        pool.m_Links.m_i32Sector = c_i32BonusSector;
        pool.m_Links.m_pParent = &o.m_Group;
        pool.m_Links.m_pSibling = p + 1 < c_uPools ? &o.m_aPools[p + 1] : nullptr;
        pools.m_Level.push_back({&o.m_aPools[p], [pool](IKFile* f) { return kbonus::WritePoolData(f, pool); }});
        cpnts.m_Level.push_back(
            {&o.m_aCpnts[p], [](IKFile* f) { return kbonus::WriteCpntData(f, _qBonusTuning()); }});
        for (unsigned b = uFirst; b < uEnd; ++b)
        {
            kbonus::SBonusData bonus;
            bonus.m_pLeaf = &o.m_aNodes[b];
            bonus.m_pNextHook = b + 1 < uEnd ? &o.m_aBonuses[b + 1] : nullptr;
            bonus.m_pPool = &o.m_aPools[p];
            bonus.m_pCpnt = &o.m_aCpnts[p];
            float const af[7] = {0.0f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  // unlimited, at hover height
            std::copy(std::begin(af), std::end(af), bonus.m_af);
            bonuses.m_Level.push_back({&o.m_aBonuses[b], [bonus](IKFile* f) { return kbonus::WriteBonusData(f, bonus); }});
        }
    }
    for (unsigned b = 0; b < c_uBonusCount && pNodes && pGeometries; ++b)
    {
        IKSerializable* pNext = b + 1 < c_uBonusCount ? &o.m_aNodes[b + 1] : nullptr;
        IKSerializable* pGeometry = &o.m_aGeometries[b];
        IKSerializable* pRoot = o.m_pCommonRoot;
        pNodes->m_Level.push_back({&o.m_aNodes[b], [pRoot, pNext, pGeometry](IKFile* f) {
                                       return _qBonusLeaf(f, pRoot, pNext) && KWriteReference(f, nullptr) &&
                                              KWriteReference(f, pGeometry);
                                   }});
        kgl::SGeometryData data;
        data.m_u32Flags = CGeometry::eFlagNoAtomic;
        data.m_Color = {255, 255, 255, 255};
        data.m_sName = c_szGemGeometryName;
        data.m_sSecondName.clear();
        data.m_i32Index = 0;
        data.m_vPosition = {0.0f, 0.0f, 0.0f};
        pGeometries->m_Level.push_back({&o.m_aGeometries[b], [data](IKFile* f) { return kgl::WriteTestGeometry(f, data); }});
    }

    // The beacon service: one kind (the first pool's, slot 0, not kept across
    // saves) and the level's two sectors, sector 1 with the row's two
    // klusters, one set of four beacons each, one collected bit a beacon.
    // With the heroes' starts, a second kind (the spawn kind, read by the
    // service itself, slot 1) and a third kluster with their set, not
    // collected. Then the other builders' kinds, their sets, bits and klusters.
    bool const bHeroes = !o.m_vHeroStarts.empty();
    beacons.m_Level = {{&o.m_Beacons, [&o, bHeroes](IKFile* f) {
                            uint8_t const u8Cycle = 1;
                            uint32_t const u32Kinds = (bHeroes ? 2 : 1) + uint32_t(o.m_vMoreKinds.size());
                            uint8_t const au8Kind[6] = {0, 0, 0, c_u8GemBeaconKind, 0, 0};
                            uint8_t const au8HeroKind[6] = {0, 0, 1, c_u8HeroBeaconKind, 0, 0};
                            uint32_t const u32Sectors = 2;
                            bool bOk = f->Write(&u8Cycle, 1) == 1 && f->Write(&u32Kinds, 4) == 4 &&
                                       f->Write(au8Kind, 6) == 6 && KWriteReference(f, &o.m_aPools[0]) &&
                                       (!bHeroes || (f->Write(au8HeroKind, 6) == 6 && KWriteReference(f, nullptr)));
                            uint32_t const u32Heroes = uint32_t(o.m_vHeroStarts.size());
                            // Sector 1's sets, beacon bytes, slot bytes and stored bits; its live bits.
                            uint32_t au32Sector1[4] = {bHeroes ? 3u : 2u, (uint32_t(std::size(c_aai16Beacons)) + u32Heroes) * 8,
                                                       bHeroes ? 4u : 2u, uint32_t(std::size(c_aai16Beacons))};
                            std::vector<uint8_t> vBits(std::size(c_aai16Beacons), 0);  // no gem collected
                            std::vector<IKSerializable*> vKlusters = {&o.m_aKlusters[0], &o.m_aKlusters[1]};
                            if (bHeroes)
                                vKlusters.push_back(&o.m_HeroKluster);
                            for (SBeaconKind const& k : o.m_vMoreKinds)
                            {
                                uint8_t const au8More[6] = {0, 0, k.m_u8Slot, k.m_u8Kind, uint8_t(k.m_bPersistent ? 1 : 0), 0};
                                bOk = bOk && f->Write(au8More, 6) == 6 && KWriteReference(f, k.m_pOwner);
                                au32Sector1[0] += k.m_u32Sets;
                                au32Sector1[1] += k.m_u32RecordBytes;
                                au32Sector1[2] += k.m_u32SlotBytes;
                                au32Sector1[3] += uint32_t(k.m_vBits.size());
                                vBits.insert(vBits.end(), k.m_vBits.begin(), k.m_vBits.end());
                                vKlusters.insert(vKlusters.end(), k.m_vKlusters.begin(), k.m_vKlusters.end());
                            }
                            std::vector<uint8_t> vBytes((vBits.size() + 7) / 8, 0);  // bit p: bit p mod 8 of byte p div 8
                            for (size_t p = 0; p < vBits.size(); ++p)
                                vBytes[p / 8] = uint8_t(vBytes[p / 8] | (vBits[p] ? 1u : 0u) << (p % 8));
                            uint32_t const u32Klusters = uint32_t(vKlusters.size()), u32None = 0;
                            uint32_t const au32Sector0[4] = {0, 0, 0, 0};
                            // Sectors from the last.
                            return bOk && f->Write(&u32Sectors, 4) == 4 && f->Write(au32Sector1, 16) == 16 &&
                                   f->Write(vBytes.data(), unsigned(vBytes.size())) == vBytes.size() &&
                                   f->Write(&u32Klusters, 4) == 4 && KWriteReferences(f, vKlusters.data(), u32Klusters) &&
                                   f->Write(au32Sector0, 16) == 16 && f->Write(&u32None, 4) == 4;
                        }}};
    // The other builders' klusters follow the level's own in the chain.
    IKSerializable* const pMoreKlusters = o.m_vMoreKinds.empty() || o.m_vMoreKinds[0].m_vKlusters.empty()
                                              ? nullptr
                                              : o.m_vMoreKinds[0].m_vKlusters[0];
    if (bHeroes)
    {
        IKSerializable* pService = &o.m_Beacons;
        klusters.m_Streams[0].push_back({&o.m_HeroKluster, [&o, pService, pMoreKlusters](IKFile* f) {
            std::vector<std::array<float, 3>> const& v = o.m_vHeroStarts;
            SBeaconKluster k;  // in slot 1, the spawn kind's: none for the gems; no bits
            k.m_pNext = pMoreKlusters;
            for (std::array<float, 3> const& a : v)
                for (unsigned i = 0; i < 3; ++i)
                    k.m_afSphere[i] += a[i] / float(v.size());
            for (std::array<float, 3> const& a : v)
                k.m_afSphere[3] = std::max(k.m_afSphere[3], std::fabs(a[0] - k.m_afSphere[0]) + std::fabs(a[2] - k.m_afSphere[2]) + 0.5f);
            k.m_u8Slot = 1;
            k.m_pOwner = pService;
            for (std::array<float, 3> const& a : v)
            {
                // Tenths of a unit; heading 0 faces +z.
                k.m_vRecords.push_back({int16_t(std::lround(a[0] * 10.0f)), int16_t(std::lround(a[1] * 10.0f)),
                                        int16_t(std::lround(a[2] * 10.0f)), 0});
            }
            return WriteBeaconKluster(f, k);
        }});
    }
    for (unsigned k = 0; k < 2; ++k)
    {
        SBeaconKluster kluster;  // one kind slot, one set, a collected bit a beacon
        kluster.m_pNext = k == 0 ? &o.m_aKlusters[1] : bHeroes ? &o.m_HeroKluster : pMoreKlusters;
        unsigned const uFirst = k * c_uBeaconsPerKluster;
        unsigned const uLast = uFirst + c_uBeaconsPerKluster - 1;
        for (unsigned i = 0; i < 3; ++i)  // centre and radius of the kluster's beacons
            kluster.m_afSphere[i] = 0.05f * (c_aai16Beacons[uFirst][i] + c_aai16Beacons[uLast][i]);
        kluster.m_afSphere[3] = 0.05f * float(c_aai16Beacons[uLast][0] - c_aai16Beacons[uFirst][0]) + 0.5f;
        kluster.m_u8BitsPerBeacon = 1;
        kluster.m_u16FirstBit = uint16_t(uFirst);
        kluster.m_pOwner = &o.m_aPools[0];
        for (unsigned i = uFirst; i <= uLast; ++i)
            kluster.m_vRecords.push_back({c_aai16Beacons[i][0], c_aai16Beacons[i][1], c_aai16Beacons[i][2], 0});
        klusters.m_Streams[0].push_back({&o.m_aKlusters[k], [kluster](IKFile* f) { return WriteBeaconKluster(f, kluster); }});
    }
    // The game file's first diamond helmet stands on a beacon of the row; no trigger fires on its catch.
    helmets.m_GuidObjects = {{&o.m_Helmet, [](IKFile* f) {
                                  uint32_t u32Beacon = 0;
                                  for (unsigned u = 0; u < 4; ++u)
                                      u32Beacon |= uint32_t(c_au8HelmetBeacon[u]) << (8 * u);
                                  uint32_t const u32NoTrigger = 0;
                                  return f->Write(&u32Beacon, 4) == 4 && f->Write(&u32NoTrigger, 4) == 4;
                              }}};
    for (kwn::SLevelClass const& c :
         {services, life, beacons, manager, bundle, group, pools, cpnts, bonuses, klusters, helmets})
    {
        a_rClasses.push_back(c);
    }
}
