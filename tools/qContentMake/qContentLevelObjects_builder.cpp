// Level 0's last level objects, written by the world's level writer: the
// slot machine's, the shopping area's, the creature's, the decor's, the
// firework's and the sequencer's records by their record writers, their
// nodes by the world's node writers, the sequencer's component and the
// creature's zone volume in their own formats; their box models (the wheel's
// sectors laid out by code) cooked into KModels after the world's models.
#include "tools/qContentMake/qContentLevelObjects.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Commun/K/KBonus/CKBonusSpitterCpnt.h"
#include "Commun/K/KBonus/KTestBonus.h"
#include "Commun/K/KDynamicObject/CKHkDynamicObject.h"
#include "Commun/K/KDynamicObject/KTestDynamicObject.h"
#include "Commun/K/KFireWork/CKHkFireWork.h"
#include "Commun/K/KFireWork/KTestFireWork.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/SlotMachine/CKHkSlotMachine.h"
#include "Commun/K/KMeca/SlotMachine/KTestSlotMachine.h"
#include "Commun/K/KMovableCharacter/CKHkMovableCharacter.h"
#include "Commun/K/KMovableCharacter/KTestMovableCharacter.h"
#include "Commun/K/KParticlesSequencer/CKHkParticlesSequencer.h"
#include "Commun/K/KParticlesSequencer/KTestParticlesSequencer.h"
#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "Corlan2/K/KR5Meca/CKHkShoppingArea.h"
#include "Corlan2/K/KR5Meca/KTestShoppingArea.h"
#include "K/KBasic/KReference.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceFx/Effects/Components/CKParticlesSequencerCpnt.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
namespace qclo = qContentLevelObjects;
constexpr int32_t c_i32Sector = 1;  // the hooks wake with sector 1, like the other machines

// The machine's body: a cabinet with a lever on its right, so that its side is seen.
std::vector<qContentWorld::SModelBox> _qLevelObjectsSlotBoxes()
{
    return {
        {{0.0f, 0.8f, 0.0f}, {0.5f, 0.8f, 0.4f}},
        {{0.6f, 1.2f, 0.0f}, {0.05f, 0.3f, 0.05f}},
        {{0.6f, 1.55f, 0.0f}, {0.1f, 0.1f, 0.1f}},
    };
}

// The wheel: a hub on the x axis and its sectors around it, each a block at
// its angle, the first one larger, so that its turn is seen.
std::vector<qContentWorld::SModelBox> _qLevelObjectsWheelBoxes()
{
    std::vector<qContentWorld::SModelBox> v = {{{0.0f, 0.0f, 0.0f}, {0.05f, 0.08f, 0.08f}}};
    for (uint8_t u = 0; u < qclo::c_u8WheelSectors; ++u)
    {
        float const a = 6.2831855f * float(u) / float(qclo::c_u8WheelSectors);
        float const fHalf = u == 0 ? 0.09f : 0.06f;
        v.push_back({{0.0f, 0.28f * std::cos(a), 0.28f * std::sin(a)}, {0.04f, fHalf, fHalf}});
    }
    return v;
}

// The shopping marker: a post with a flag on one side.
std::vector<qContentWorld::SModelBox> _qLevelObjectsShopBoxes()
{
    return {
        {{0.0f, 0.75f, 0.0f}, {0.05f, 0.75f, 0.05f}},
        {{0.25f, 1.3f, 0.0f}, {0.2f, 0.15f, 0.02f}},
    };
}

// The creature: a body with its head forward (+z).
std::vector<qContentWorld::SModelBox> _qLevelObjectsCreatureBoxes()
{
    return {
        {{0.0f, 0.15f, 0.0f}, {0.12f, 0.1f, 0.2f}},
        {{0.0f, 0.3f, 0.22f}, {0.08f, 0.08f, 0.08f}},
    };
}

// The windmill's sails: two crossed blades, one longer.
std::vector<qContentWorld::SModelBox> _qLevelObjectsDecorBoxes()
{
    return {
        {{0.0f, 0.0f, 0.0f}, {0.1f, 0.1f, 0.1f}},
        {{0.0f, 0.9f, 0.0f}, {0.08f, 0.8f, 0.02f}},
        {{0.0f, -0.6f, 0.0f}, {0.08f, 0.5f, 0.02f}},
        {{0.7f, 0.0f, 0.0f}, {0.6f, 0.08f, 0.02f}},
        {{-0.7f, 0.0f, 0.0f}, {0.6f, 0.08f, 0.02f}},
    };
}

bool _qContentBuildLevelObjects(qSContentContext& a_rContext)
{
    for (auto const& [szModel, vBoxes] : {std::pair{qclo::c_szSlotModel, _qLevelObjectsSlotBoxes()},
                                          std::pair{qclo::c_szWheelModel, _qLevelObjectsWheelBoxes()},
                                          std::pair{qclo::c_szShopModel, _qLevelObjectsShopBoxes()},
                                          std::pair{qclo::c_szCreatureModel, _qLevelObjectsCreatureBoxes()},
                                          std::pair{qclo::c_szDecorModel, _qLevelObjectsDecorBoxes()}})
    {
        if (!qContentWorld::WriteBoxModel(szModel, vBoxes))
        {
            a_rContext.m_sError = std::string("cannot write KModels/") + szModel;
            return false;
        }
    }
    return true;
}

qCContentBuilderRegistrar const s_oLevelObjectsBuilder("LevelObjects", 269, &_qContentBuildLevelObjects, {"KModels"});

// An axis-aligned box volume (11, 17): the sphere volume's fields with the
// box shape, then its half extents.
bool _qLevelObjectsBoxVolume(IKFile* a_pFile, float const (&a_afAt)[3], IKSerializable* a_pParent,
                             IKSerializable* a_pNext, float const (&a_afHalf)[3])
{
    uint8_t const au8FlagsAndShape[2] = {0, IKBoundingVolume::eShapeAxisAlignedBox};
    uint16_t const u16Properties = 0;
    float const fRadius = std::sqrt(a_afHalf[0] * a_afHalf[0] + a_afHalf[1] * a_afHalf[1] + a_afHalf[2] * a_afHalf[2]);
    return qContentWorld::WriteLeaf(a_pFile, a_afAt, a_pParent, a_pNext) && a_pFile->Write(au8FlagsAndShape, 2) == 2 &&
           a_pFile->Write(&u16Properties, 2) == 2 && a_pFile->Write(&fRadius, 4) == 4 &&
           KWriteReference(a_pFile, nullptr) && a_pFile->Write(a_afHalf, 12) == 12;
}

// The sequencer's component: no emitter, one plain sequence of one step at
// 0 and no track, its origin the identity (what it plays is its timing).
bool _qLevelObjectsSequences(IKFile* a_pFile)
{
    uint16_t const au16Counts[2] = {0, 1};
    uint8_t const u8Loop = 0;
    float const fDuration = qclo::c_fSequenceDuration;
    uint16_t const au16Sizes[2] = {1, 0};  // steps, tracks
    float const fTime = 0.0f;
    CMatrix34 origin;
    origin.right.x = origin.up.y = origin.at.z = 1.0f;
    return a_pFile->Write(au16Counts, 4) == 4 && a_pFile->Write(&u8Loop, 1) == 1 && a_pFile->Write(&fDuration, 4) == 4 &&
           a_pFile->Write(au16Sizes, 4) == 4 && a_pFile->Write(&fTime, 4) == 4 && a_pFile->Write(&origin, 64) == 64;
}
}  // namespace

std::vector<kgl::STestClip> const& qContentLevelObjects::SlotClips()
{
    // Duration, turn, rise: the cabinet stands, rocks as the lever is pulled, and rocks back.
    static std::vector<kgl::STestClip> const s_Clips = {{1.0f, 0.0f, 0.0f}, {0.4f, 4.0f, 0.0f}, {0.4f, -4.0f, 0.0f}};
    return s_Clips;
}

struct qContentLevelObjects::CLevelObjects::SObjects
{
    IKSerializable* m_pCommonRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    IKSerializable* m_pNextHook = nullptr;
    IKSerializable* m_pSlotAnims = nullptr;
    CKHkSlotMachine m_Slot;
    CAnimatedNode m_SlotNode;
    CNode m_Wheel;
    CKBonusSpitterCpnt m_Spitter;
    CKSMCpnt m_SM;
    CKHkShoppingArea m_Shop;
    CNode m_ShopNode;
    CKR5ShoppingArea m_Area;  // the game file's, named by its GUID
    CKHkMovableCharacter m_Creature;
    CNode m_CreatureNode;
    CKAABB m_Zone;
    CKHkDynamicObject m_Decor;
    CNode m_DecorNode;
    CKHkFireWork m_Fire;
    CNode m_FireNode;
    CKHkParticlesSequencer m_Sequencer;
    CNode m_SequencerNode;
    CKParticlesSequencerCpnt m_SequencerCpnt;
    CGeometry m_aGeometries[5];  // body, wheel, marker, creature, decor
};

qContentLevelObjects::CLevelObjects::CLevelObjects(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode,
                                                   IKSerializable* a_pNextHook,
                                                   qContentAnimations::CLevelAnimations& a_rAnimations)
    : m_pObjects(std::make_unique<SObjects>())
{
    SObjects& o = *m_pObjects;
    o.m_pCommonRoot = a_pCommonRoot;
    o.m_pNextNode = a_pNextNode;
    o.m_pNextHook = a_pNextHook;
    uint32_t const u32First = a_rAnimations.AddClips(SlotClips());
    std::vector<uint32_t> vClips;
    for (uint32_t u = 0; u < SlotClips().size(); ++u)
        vClips.push_back(u32First + u);
    o.m_pSlotAnims = a_rAnimations.AddDictionary(vClips);
    o.m_Area.m_oGuid = CGuid{{0x4C30, c_uShoppingAreaGuidWord, 0, 0}};
}

qContentLevelObjects::CLevelObjects::~CLevelObjects() = default;

IKSerializable* qContentLevelObjects::CLevelObjects::FirstNode() const
{
    return &m_pObjects->m_SlotNode;
}

IKSerializable* qContentLevelObjects::CLevelObjects::Hook() const
{
    return &m_pObjects->m_Slot;
}

IKSerializable* qContentLevelObjects::CLevelObjects::FireWork() const
{
    return &m_pObjects->m_Fire;
}

void qContentLevelObjects::CLevelObjects::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    using qContentWorld::LevelClass;
    IKSerializable* const pCommon = o.m_pCommonRoot;

    // The slot machine: gain 1 only, the price and the helmets above; its
    // spitter throws from above the machine, one bonus every half second.
    kslot::SSlotMachineData slot;
    IKSerializable* const apSlotRefs[10] = {&o.m_SlotNode, nullptr,     &o.m_Wheel, nullptr, &o.m_Spitter,
                                            o.m_pSlotAnims, nullptr,    nullptr,    &o.m_SM, nullptr};
    std::copy(apSlotRefs, apSlotRefs + 10, slot.m_apRefs);
    slot.m_u32Price = c_u32SlotPrice;
    slot.m_au32Weights[0] = slot.m_au32Weights[2] = 0;
    slot.m_au32Weights[1] = 1;
    slot.m_u32Helmets = c_u32SlotHelmets;
    slot.m_u32Multipliers = 0;
    slot.m_fObstacleHalfSize = 0.6f;
    IKSerializable* const pShop = &o.m_Shop;
    LevelClass(a_rClasses, CKHkSlotMachine::c_uClassType, CKHkSlotMachine::c_uClassID)
        .m_Level.push_back({&o.m_Slot, [slot, pShop](IKFile* f) {
                                return khero::WriteHookBasics(f, slot.m_apRefs[0], pShop, c_i32Sector, pShop) &&
                                       kslot::WriteSlotMachineFields(f, slot);
                            }});
    kslot::SSMCpntData sm;
    sm.m_fUseDistance = 1.5f;
    sm.m_fFrontThreshold = 0.5f;
    LevelClass(a_rClasses, CKSMCpnt::c_uClassType, CKSMCpnt::c_uClassID)
        .m_Level.push_back({&o.m_SM, [sm](IKFile* f) { return kslot::WriteSMCpnt(f, sm); }});
    kbonus::SSpitterData spitter;
    float const(&p)[3] = c_afSlotPos;
    float const af[8] = {p[0], p[1] + 1.0f, p[2], 0.0f, 4.0f, 2.0f, 0.5f, 0.5f};  // position, throw, interval, spread
    std::copy(af, af + 8, spitter.m_af);
    spitter.m_List.clear();
    LevelClass(a_rClasses, CKBonusSpitterCpnt::c_uClassType, CKBonusSpitterCpnt::c_uClassID)
        .m_Level.push_back({&o.m_Spitter, [spitter](IKFile* f) { return kbonus::WriteSpitterData(f, spitter); }});

    // The shopping marker, naming the game file's area.
    kr5shop::SShoppingAreaData shop;
    shop.m_apRefs[0] = &o.m_ShopNode;
    shop.m_apRefs[1] = &o.m_Area;
    shop.m_fRadius = c_fShopRadius;
    shop.m_fSpinSpeed = c_fShopSpin;
    shop.m_fPulsePeriod = 2.0f;
    shop.m_fPulseAmplitude = 0.1f;
    IKSerializable* const pCreature = &o.m_Creature;
    LevelClass(a_rClasses, CKHkShoppingArea::c_uClassType, CKHkShoppingArea::c_uClassID)
        .m_Level.push_back({pShop, [shop, pCreature](IKFile* f) {
                                return khero::WriteHookBasics(f, shop.m_apRefs[0], pCreature, c_i32Sector, pCreature) &&
                                       kr5shop::WriteShoppingAreaFields(f, shop);
                            }});
    kwn::SLevelClass area(CKR5ShoppingArea::c_uClassType, CKR5ShoppingArea::c_uClassID, 1, 1, 0);
    area.m_GuidObjects = {{&o.m_Area, [](IKFile*) { return true; }}};  // resident: its level part is empty
    a_rClasses.push_back(area);

    // The creature: a walker roaming its zone towards targets 1 to 2 m away, waiting now and then.
    kmovable::SMovableData creature;
    creature.m_u32Flags = CKHkMovableCharacter::eWalker | CKHkMovableCharacter::eMayWait;
    creature.m_vInitialPos = CVector3(c_afCreatureStart[0], c_afCreatureStart[1], c_afCreatureStart[2]);
    float* const pf = creature.m_afFloats;
    pf[kmovable::eHeading] = 0.0f;
    pf[kmovable::eMoveSpeed] = c_fCreatureSpeed;
    pf[kmovable::eAcceleration] = 3.0f;
    pf[kmovable::eTurnRate] = 3.0f;
    pf[kmovable::eRangeMin] = 1.0f;
    pf[kmovable::eRangeMax] = 2.0f;
    pf[kmovable::eMaxDeviation] = 1.0f;
    pf[kmovable::eWaitProbability] = 0.3f;
    pf[kmovable::eWaitMin] = 0.5f;
    pf[kmovable::eWaitMax] = 1.5f;
    creature.m_apRefs[4] = &o.m_Zone;
    IKSerializable* const pCreatureNode = &o.m_CreatureNode;
    IKSerializable* const pDecor = &o.m_Decor;
    LevelClass(a_rClasses, CKHkMovableCharacter::c_uClassType, CKHkMovableCharacter::c_uClassID)
        .m_Level.push_back({pCreature, [creature, pCreatureNode, pDecor](IKFile* f) {
                                return khero::WriteHookBasics(f, pCreatureNode, pDecor, c_i32Sector, pDecor) &&
                                       kmovable::WriteMovableFields(f, creature);
                            }});

    // The decor: its sails spinning about their axis (the node's z), scale 1.
    kdynamic::SDynamicData decor;
    decor.m_u32Flags = CKHkDynamicObject::eSpin | (2u << CKHkDynamicObject::eSpinAxisShift);
    decor.m_fSpinSpeed = c_fDecorSpin;
    decor.m_fSpinDuration = 1.0e9f;
    decor.m_Matrix.pos = LwV3d{c_afDecorPos[0], c_afDecorPos[1], c_afDecorPos[2]};
    IKSerializable* const pDecorNode = &o.m_DecorNode;
    IKSerializable* const pFire = &o.m_Fire;
    LevelClass(a_rClasses, CKHkDynamicObject::c_uClassType, CKHkDynamicObject::c_uClassID)
        .m_Level.push_back({pDecor, [decor, pDecorNode, pFire](IKFile* f) {
                                return khero::WriteHookBasics(f, pDecorNode, pFire, c_i32Sector, pFire) &&
                                       kdynamic::WriteDynamicObjectFields(f, decor);
                            }});

    // The firework: a rocket of a second straight up, bursting into its sparks; no trails drawn yet.
    kfirework::SFireWorkData fire;
    fire.m_Rocket.m_vSpread = CVector3(0.1f, 0.0f, 0.1f);
    fire.m_Spark.m_fCountBase = float(c_u32FireWorkSparks);
    fire.m_Spark.m_fCountExtra = 0.0f;
    IKSerializable* const pFireNode = &o.m_FireNode;
    IKSerializable* const pSequencer = &o.m_Sequencer;
    LevelClass(a_rClasses, CKHkFireWork::c_uClassType, CKHkFireWork::c_uClassID)
        .m_Level.push_back({pFire, [fire, pFireNode, pSequencer](IKFile* f) {
                                return khero::WriteHookBasics(f, pFireNode, pSequencer, c_i32Sector, pSequencer) &&
                                       kfirework::WriteFireWorkFields(f, fire);
                            }});

    // The sequencer and its component: no end trigger, no sequence by default.
    kseqhook::SSequencerData seq;
    seq.m_pCpnt = &o.m_SequencerCpnt;
    IKSerializable* const pSequencerNode = &o.m_SequencerNode;
    IKSerializable* const pNextHook = o.m_pNextHook;
    LevelClass(a_rClasses, CKHkParticlesSequencer::c_uClassType, CKHkParticlesSequencer::c_uClassID)
        .m_Level.push_back({pSequencer, [seq, pSequencerNode, pNextHook](IKFile* f) {
                                return khero::WriteHookBasics(f, pSequencerNode, pNextHook, c_i32Sector, pNextHook) &&
                                       kseqhook::WriteParticlesSequencerFields(f, seq);
                            }});
    LevelClass(a_rClasses, CKParticlesSequencerCpnt::c_uClassType, CKParticlesSequencerCpnt::c_uClassID)
        .m_Level.push_back({&o.m_SequencerCpnt, [](IKFile* f) { return _qLevelObjectsSequences(f); }});

    // Their nodes under the common sector's root, in this order: the machine
    // (animated, its wheel under it), the marker, the creature, the zone, the
    // decor, the firework's and the sequencer's.
    IKSerializable* const pSlotNode = &o.m_SlotNode;
    IKSerializable* const pWheel = &o.m_Wheel;
    IKSerializable* const pShopNode = &o.m_ShopNode;
    IKSerializable* const pZone = &o.m_Zone;
    IKSerializable* const pAfter = o.m_pNextNode;
    IKSerializable* const apGeometries[5] = {&o.m_aGeometries[0], &o.m_aGeometries[1], &o.m_aGeometries[2],
                                             &o.m_aGeometries[3], &o.m_aGeometries[4]};
    LevelClass(a_rClasses, 11, 21).m_Level.push_back({pSlotNode, [pCommon, pShopNode, apGeometries, pWheel](IKFile* f) {
        return qContentWorld::WriteAnimatedNode(f, c_afSlotPos, pCommon, pShopNode, apGeometries[0], pWheel);
    }});
    kwn::SLevelClass& nodes = LevelClass(a_rClasses, 11, 3);
    nodes.m_Level.push_back({pWheel, [pSlotNode, apGeometries](IKFile* f) {
        return qContentWorld::WriteNode(f, c_afWheelOffset, pSlotNode, nullptr, apGeometries[1]);
    }});
    nodes.m_Level.push_back({pShopNode, [pCommon, pCreatureNode, apGeometries](IKFile* f) {
        return qContentWorld::WriteNode(f, c_afShopPos, pCommon, pCreatureNode, apGeometries[2]);
    }});
    nodes.m_Level.push_back({pCreatureNode, [pCommon, pZone, apGeometries](IKFile* f) {
        return qContentWorld::WriteNode(f, c_afCreatureStart, pCommon, pZone, apGeometries[3]);
    }});
    LevelClass(a_rClasses, 11, 17).m_Level.push_back({pZone, [pCommon, pDecorNode](IKFile* f) {
        return _qLevelObjectsBoxVolume(f, c_afZoneCentre, pCommon, pDecorNode, c_afZoneHalf);
    }});
    nodes.m_Level.push_back({pDecorNode, [pCommon, pFireNode, apGeometries](IKFile* f) {
        return qContentWorld::WriteNode(f, c_afDecorPos, pCommon, pFireNode, apGeometries[4]);
    }});
    nodes.m_Level.push_back({pFireNode, [pCommon, pSequencerNode](IKFile* f) {
        return qContentWorld::WriteNode(f, c_afFireWorkPos, pCommon, pSequencerNode, nullptr);
    }});
    nodes.m_Level.push_back({pSequencerNode, [pCommon, pAfter](IKFile* f) {
        float const afHere[3] = {0.0f, 1.0f, 0.0f};
        return qContentWorld::WriteNode(f, afHere, pCommon, pAfter, nullptr);
    }});
    char const* const aszGeometries[5] = {c_szSlotGeometryName, c_szWheelGeometryName, c_szShopGeometryName,
                                          c_szCreatureGeometryName, c_szDecorGeometryName};
    for (int i = 0; i < 5; ++i)
    {
        kgl::SGeometryData const g = qContentWorld::ModelGeometry(aszGeometries[i]);
        LevelClass(a_rClasses, 10, 2).m_Level.push_back({apGeometries[i], [g](IKFile* f) { return kgl::WriteTestGeometry(f, g); }});
    }
}
