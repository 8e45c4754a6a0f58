// Level 0's potion stone, with its block and glow box models cooked into
// KModels after the world's: written by the world's level writer, the
// stone's and its component's records by the stone's record writers, its
// nodes by the world's node writers, its clips and dictionary through the
// level's animations.
#include "tools/qContentMake/qContentPotionStone.h"

#include <string>
#include <utility>

#include "Corlan2/K/KR5Meca/CKHkR5PotionStone.h"
#include "Corlan2/K/KR5Meca/KTestR5Meca.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "tools/qContentMake/qContentAnimations.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
namespace qcps = qContentPotionStone;

// The block: a squat stone with a notch on one side and a cap, so that its
// facing is seen.
std::vector<qContentWorld::SModelBox> _qStoneBlockBoxes()
{
    return {
        {{0.0f, 0.3f, 0.0f}, {0.5f, 0.3f, 0.4f}},
        {{0.0f, 0.65f, 0.0f}, {0.3f, 0.05f, 0.25f}},
        {{0.45f, 0.3f, 0.0f}, {0.1f, 0.1f, 0.1f}},
    };
}

// The glow: a column with a ring of three blades, so that its turn is seen.
std::vector<qContentWorld::SModelBox> _qStoneGlowBoxes()
{
    return {
        {{0.0f, 1.0f, 0.0f}, {0.06f, 0.3f, 0.06f}},
        {{0.25f, 1.1f, 0.0f}, {0.15f, 0.02f, 0.04f}},
        {{-0.12f, 1.1f, 0.2f}, {0.04f, 0.02f, 0.15f}},
    };
}

bool _qContentBuildPotionStone(qSContentContext& a_rContext)
{
    for (auto const& [szModel, vBoxes] :
         {std::pair{qcps::c_szStoneModel, _qStoneBlockBoxes()}, std::pair{qcps::c_szGlowModel, _qStoneGlowBoxes()}})
    {
        if (!qContentWorld::WriteBoxModel(szModel, vBoxes))
        {
            a_rContext.m_sError = std::string("cannot write KModels/") + szModel;
            return false;
        }
    }
    return true;
}

qCContentBuilderRegistrar const s_oPotionStoneBuilder("PotionStone", 268, &_qContentBuildPotionStone, {"KModels"});

// With sector 1, as the mechanism group it belongs to.
constexpr int32_t c_i32StoneSector = 1;
}  // namespace

std::vector<kgl::STestClip> const& qContentPotionStone::StoneClips()
{
    // Duration, turn of its bone about y, rise.
    static std::vector<kgl::STestClip> const s_Clips = {{1.0f, 0.0f, 0.0f}, {1.0f, 180.0f, 0.4f}};
    return s_Clips;
}

struct qContentPotionStone::CLevelPotionStone::SObjects
{
    IKSerializable* m_pCommonRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    IKSerializable* m_pNextHook = nullptr;
    CKHkR5PotionStone m_Stone;
    CKR5PotionStoneCpnt m_Cpnt;
    CNode m_Block;
    CAnimatedNode m_Glow;
    CGeometry m_aGeometries[2];  // the block's, the glow's
    IKSerializable* m_pAnims = nullptr;
};

qContentPotionStone::CLevelPotionStone::CLevelPotionStone(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode,
                                                          IKSerializable* a_pNextHook,
                                                          qContentAnimations::CLevelAnimations& a_rAnimations)
    : m_pObjects(std::make_unique<SObjects>())
{
    SObjects& o = *m_pObjects;
    o.m_pCommonRoot = a_pCommonRoot;
    o.m_pNextNode = a_pNextNode;
    o.m_pNextHook = a_pNextHook;
    uint32_t const u32First = a_rAnimations.AddClips(StoneClips());
    o.m_pAnims = a_rAnimations.AddDictionary({u32First, u32First + 1});
    // Short, thin arcs that split a little and rebuild often.
    CKElectricArcFxData& rArc = o.m_Cpnt.ArcData;
    rArc.m_fLifetime = 0.3f;
    rArc.m_fHalfWidth = 0.04f;
    rArc.m_fSplitAmplitude = 0.2f;
    rArc.m_fRebuildPeriod = 0.05f;
}

qContentPotionStone::CLevelPotionStone::~CLevelPotionStone() = default;

IKSerializable* qContentPotionStone::CLevelPotionStone::FirstNode() const
{
    return &m_pObjects->m_Block;
}

IKSerializable* qContentPotionStone::CLevelPotionStone::Hook() const
{
    return &m_pObjects->m_Stone;
}

void qContentPotionStone::CLevelPotionStone::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    using qContentWorld::LevelClass;

    // The stone: its hook basics (a hook of the mechanism group, awake with
    // it, enabled from the start), its dictionary, glow and component; no
    // sounds, volume nor triggers; two arc places.
    kr5meca::SStoneRecord d;
    d.m_apRefs[0] = &o.m_Block;
    d.m_apRefs[1] = o.m_pAnims;
    d.m_apRefs[4] = &o.m_Glow;
    d.m_apRefs[6] = &o.m_Cpnt;
    for (float const(&af)[8] : qcps::c_aafArcs)
    {
        d.m_Arcs.push_back(std::vector<float>(std::begin(af), std::end(af)));
    }
    d.m_u8Odds = qcps::c_u8ArcSoundOdds;
    d.m_pNextHook = o.m_pNextHook;
    d.m_i32Sector = c_i32StoneSector;
    LevelClass(a_rClasses, CKHkR5PotionStone::c_uClassType, CKHkR5PotionStone::c_uClassID)
        .m_Level.push_back({&o.m_Stone, [d](IKFile* f) { return kr5meca::WriteStone(f, d); }});
    CKR5PotionStoneCpnt* const pCpnt = &o.m_Cpnt;
    LevelClass(a_rClasses, CKR5PotionStoneCpnt::c_uClassType, CKR5PotionStoneCpnt::c_uClassID)
        .m_Level.push_back({pCpnt, [pCpnt](IKFile* f) {
            return kr5meca::WriteStoneCpnt(f, qcps::c_fRadius, qcps::c_fSpawnRatio, pCpnt->ArcData);
        }});

    // The block, then the glow, under the common sector's root.
    IKSerializable* const pCommon = o.m_pCommonRoot;
    IKSerializable* const pAfter = o.m_pNextNode;
    IKSerializable* const pGlow = &o.m_Glow;
    IKSerializable* const apGeometries[2] = {&o.m_aGeometries[0], &o.m_aGeometries[1]};
    LevelClass(a_rClasses, 11, 3).m_Level.push_back({&o.m_Block, [pCommon, pGlow, g = apGeometries[0]](IKFile* f) {
        return qContentWorld::WriteNode(f, qcps::c_afPos, pCommon, pGlow, g);
    }});
    LevelClass(a_rClasses, 11, 21).m_Level.push_back({pGlow, [pCommon, pAfter, g = apGeometries[1]](IKFile* f) {
        return qContentWorld::WriteAnimatedNode(f, qcps::c_afPos, pCommon, pAfter, g, nullptr);
    }});
    char const* const aszNames[2] = {qcps::c_szStoneGeometryName, qcps::c_szGlowGeometryName};
    for (unsigned u = 0; u < 2; ++u)
    {
        kgl::SGeometryData const data = qContentWorld::ModelGeometry(aszNames[u]);
        LevelClass(a_rClasses, 10, 2).m_Level.push_back({apGeometries[u], [data](IKFile* f) {
            return kgl::WriteTestGeometry(f, data);
        }});
    }
}
