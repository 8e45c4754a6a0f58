// Level 0's catapult, with its box models cooked into KModels after the
// world's: written by the world's level writer, the catapult's record by the
// catapult's record writer, its seat by the hot spot's own Save, its paths by
// the path writers, its nodes and volumes by the world's node writers, its
// clips and dictionaries through the level's animations.
#include "tools/qContentMake/qContentCatapult.h"

#include <string>
#include <utility>

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Catapult/CKHkCatapult.h"
#include "Commun/K/KMeca/Catapult/KTestCatapult.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KBasic/KReference.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "tools/qContentMake/qContentAnimations.h"
#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
namespace qcc = qContentCatapult;

// The frame: a base, two posts and the arm with its bucket at the seat, so
// that the side it throws from is seen.
std::vector<qContentWorld::SModelBox> _qCatapultFrameBoxes()
{
    return {
        {{0.0f, 0.1f, 0.0f}, {1.0f, 0.1f, 0.6f}},
        {{-0.3f, 0.5f, 0.45f}, {0.08f, 0.4f, 0.08f}},
        {{-0.3f, 0.5f, -0.45f}, {0.08f, 0.4f, 0.08f}},
        {{0.0f, 0.75f, 0.0f}, {0.7f, 0.06f, 0.1f}},
        {{0.0f, 0.9f, 0.0f}, {0.3f, 0.1f, 0.3f}},
    };
}

// The winch: a drum along z with a handle off its axis, so that its turn is seen.
std::vector<qContentWorld::SModelBox> _qCatapultWinchBoxes()
{
    return {
        {{0.0f, 0.0f, 0.0f}, {0.2f, 0.2f, 0.4f}},
        {{0.0f, 0.3f, 0.45f}, {0.04f, 0.12f, 0.04f}},
    };
}

// The palette: a paddle on a short stem.
std::vector<qContentWorld::SModelBox> _qCatapultPaletteBoxes()
{
    return {
        {{0.0f, 0.15f, 0.0f}, {0.05f, 0.15f, 0.05f}},
        {{0.0f, 0.4f, 0.0f}, {0.05f, 0.15f, 0.3f}},
    };
}

bool _qContentBuildCatapult(qSContentContext& a_rContext)
{
    for (auto const& [szModel, vBoxes] : {std::pair{qcc::c_szFrameModel, _qCatapultFrameBoxes()},
                                          std::pair{qcc::c_szWinchModel, _qCatapultWinchBoxes()},
                                          std::pair{qcc::c_szPaletteModel, _qCatapultPaletteBoxes()}})
    {
        if (!qContentWorld::WriteBoxModel(szModel, vBoxes))
        {
            a_rContext.m_sError = std::string("cannot write KModels/") + szModel;
            return false;
        }
    }
    return true;
}

qCContentBuilderRegistrar const s_oCatapultBuilder("Catapult", 266, &_qContentBuildCatapult, {"KModels"});

// With sector 1, as the mechanism group it belongs to.
constexpr int32_t c_i32CatapultSector = 1;

std::vector<CVector3> _qCatapultPoints(float const (&a_aaf)[3][3])
{
    std::vector<CVector3> v;
    for (float const(&af)[3] : a_aaf)
        v.emplace_back(af[0], af[1], af[2]);
    return v;
}
}  // namespace

std::vector<kgl::STestClip> const& qContentCatapult::CatapultClips()
{
    // Duration, turn of its bone about y, rise: the arm swings back while it
    // winds and forward as it throws.
    static std::vector<kgl::STestClip> const s_Clips = {
        {1.0f, 0.0f, 0.0f}, {0.6f, 0.0f, -0.1f}, {0.3f, 10.0f, 0.0f},
        {1.5f, -60.0f, 0.0f}, {0.3f, 120.0f, 0.2f}, {0.6f, -60.0f, -0.2f},
    };
    return s_Clips;
}

std::vector<kgl::STestClip> const& qContentCatapult::RiderClips()
{
    static std::vector<kgl::STestClip> const s_Clips = {{0.5f, 0.0f, -0.3f}, {1.0f, 20.0f, 0.0f}, {0.8f, 360.0f, 0.0f}};
    return s_Clips;
}

struct qContentCatapult::CLevelCatapult::SObjects
{
    IKSerializable* m_pCommonRoot = nullptr;
    IKSerializable* m_pNextNode = nullptr;
    CKHkCatapult m_Catapult;
    CAnimatedNode m_Frame;
    CAnimatedNode m_Winch;
    CNode m_Palette;
    CGeometry m_aGeometries[3];  // the frame's, the winch's, the palette's
    CKBoundingSphere m_Entrance;
    CKBoundingSphere m_PaletteVolume;
    CSGHotSpot m_Seat;
    CKFlaggedPath m_aPaths[2];  // the full flight, the short one
    CKLine m_aLines[2];
    IKSerializable* m_pCatapultAnims = nullptr;
    IKSerializable* m_pRiderAnims = nullptr;
};

qContentCatapult::CLevelCatapult::CLevelCatapult(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextNode,
                                                 qContentAnimations::CLevelAnimations& a_rAnimations)
    : m_pObjects(std::make_unique<SObjects>())
{
    SObjects& o = *m_pObjects;
    o.m_pCommonRoot = a_pCommonRoot;
    o.m_pNextNode = a_pNextNode;
    // The winch plays the catapult's clips, as the catapult starts both together.
    uint32_t const u32Catapult = a_rAnimations.AddClips(CatapultClips());
    std::vector<uint32_t> vCatapult;
    for (uint32_t u = 0; u < CatapultClips().size(); ++u)
        vCatapult.push_back(u32Catapult + u);
    o.m_pCatapultAnims = a_rAnimations.AddDictionary(vCatapult);
    uint32_t const u32Rider = a_rAnimations.AddClips(RiderClips());
    std::vector<uint32_t> vRider;
    for (uint32_t u = 0; u < RiderClips().size(); ++u)
        vRider.push_back(u32Rider + u);
    o.m_pRiderAnims = a_rAnimations.AddDictionary(vRider);
    o.m_Seat.m_pNode = &o.m_Frame;
    o.m_Seat.m_v3Offset = CVector3(qcc::c_afSeat[0], qcc::c_afSeat[1], qcc::c_afSeat[2]);
}

qContentCatapult::CLevelCatapult::~CLevelCatapult() = default;

IKSerializable* qContentCatapult::CLevelCatapult::FirstNode() const
{
    return &m_pObjects->m_Frame;
}

IKSerializable* qContentCatapult::CLevelCatapult::Hook() const
{
    return &m_pObjects->m_Catapult;
}

void qContentCatapult::CLevelCatapult::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    using qContentWorld::LevelClass;

    // The catapult: its hook basics (the last hook of the mechanism group,
    // awake with it) and its record; no sounds, effects, camera sector,
    // collision mesh nor triggers.
    kmeca::SCatapultRecord r;
    r.m_pWinchNode = &o.m_Winch;
    r.m_pPaletteNode = &o.m_Palette;
    r.m_pEntranceVolume = &o.m_Entrance;
    r.m_pPaletteVolume = &o.m_PaletteVolume;
    r.m_u32Rider = qcc::c_u32Rider;
    r.m_u32Turns = qcc::c_u32Turns;
    r.m_pCatapultAnims = o.m_pCatapultAnims;
    r.m_pHeroAnims = o.m_pRiderAnims;
    r.m_pWinchAnims = o.m_pCatapultAnims;
    r.m_pPath = &o.m_aPaths[0];
    r.m_pShortPath = &o.m_aPaths[1];
    r.m_fHitImpulse = qcc::c_fHitImpulse;
    r.m_pHotSpot = &o.m_Seat;
    r.m_fObstacleHalfSize = 1.0f;
    r.m_fMaxSpeed = qcc::c_fMaxSpeed;
    r.m_fMinSpeed = qcc::c_fMinSpeed;
    IKSerializable* const pFrame = &o.m_Frame;
    LevelClass(a_rClasses, CKHkCatapult::c_uClassType, CKHkCatapult::c_uClassID)
        .m_Level.push_back({&o.m_Catapult, [r, pFrame](IKFile* f) {
                                return khero::WriteHookBasics(f, pFrame, nullptr, c_i32CatapultSector, nullptr) &&
                                       kmeca::WriteCatapultFields(f, r);
                            }});
    CSGHotSpot* const pSeat = &o.m_Seat;
    LevelClass(a_rClasses, 12, 173).m_Level.push_back({pSeat, [pSeat](IKFile* f) {
        return pSeat->Save(f, eSerializationLevel) == 1;
    }});
    for (unsigned p = 0; p < 2; ++p)
    {
        IKSerializable* const pLine = &o.m_aLines[p];
        LevelClass(a_rClasses, 12, 23).m_Level.push_back({&o.m_aPaths[p], [pLine](IKFile* f) {
            return kmeca::WriteTestFlaggedPath(f, pLine);
        }});
        std::vector<CVector3> const vPoints = _qCatapultPoints(p == 0 ? qcc::c_aafFlight : qcc::c_aafShortFlight);
        LevelClass(a_rClasses, 12, 30).m_Level.push_back({pLine, [vPoints](IKFile* f) {
            return kmeca::WriteTestLine(f, vPoints);
        }});
    }

    // The frame under the common sector's root, with the winch, the palette
    // and the two volumes under it, in that order.
    IKSerializable* const pCommon = o.m_pCommonRoot;
    IKSerializable* const pAfter = o.m_pNextNode;
    IKSerializable* const pWinch = &o.m_Winch;
    IKSerializable* const pPalette = &o.m_Palette;
    IKSerializable* const pEntrance = &o.m_Entrance;
    IKSerializable* const pPaletteVolume = &o.m_PaletteVolume;
    IKSerializable* const pHook = &o.m_Catapult;
    IKSerializable* const apGeometries[3] = {&o.m_aGeometries[0], &o.m_aGeometries[1], &o.m_aGeometries[2]};
    kwn::SLevelClass& animated = LevelClass(a_rClasses, 11, 21);
    animated.m_Level.push_back({pFrame, [pCommon, pAfter, pWinch, g = apGeometries[0]](IKFile* f) {
        return qContentWorld::WriteAnimatedNode(f, qcc::c_afPos, pCommon, pAfter, g, pWinch);
    }});
    animated.m_Level.push_back({pWinch, [pFrame, pPalette, g = apGeometries[1]](IKFile* f) {
        return qContentWorld::WriteAnimatedNode(f, qcc::c_afWinch, pFrame, pPalette, g, nullptr);
    }});
    LevelClass(a_rClasses, 11, 3).m_Level.push_back({pPalette, [pFrame, pEntrance, g = apGeometries[2]](IKFile* f) {
        return qContentWorld::WriteNode(f, qcc::c_afPalette, pFrame, pEntrance, g);
    }});
    LevelClass(a_rClasses, 11, 14).m_Level.push_back({pEntrance, [pFrame, pPaletteVolume, pHook](IKFile* f) {
        return qContentWorld::WriteSphereVolume(f, qcc::c_afEntrance, pFrame, pPaletteVolume, qcc::c_fEntranceRadius,
                                                pHook);
    }});
    LevelClass(a_rClasses, 11, 14).m_Level.push_back({pPaletteVolume, [pFrame, pHook](IKFile* f) {
        return qContentWorld::WriteSphereVolume(f, qcc::c_afPalette, pFrame, nullptr, qcc::c_fPaletteRadius, pHook);
    }});
    char const* const aszNames[3] = {qcc::c_szFrameGeometryName, qcc::c_szWinchGeometryName,
                                     qcc::c_szPaletteGeometryName};
    for (unsigned g = 0; g < 3; ++g)
    {
        kgl::SGeometryData const data = qContentWorld::ModelGeometry(aszNames[g]);
        LevelClass(a_rClasses, 10, 2).m_Level.push_back({apGeometries[g], [data](IKFile* f) {
            return kgl::WriteTestGeometry(f, data);
        }});
    }
}
