// The sample corridor formation: its box models, cooked into KModels after
// the world's models (it shares the world's model writer), and level 0's
// corridor objects, written by the world's level writer through the
// formation's, the projectile types' and the scene graph's own data writers.
#include "tools/qContentMake/qContentCorridor.h"

#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KBonus/KTestBonus.h"
#include "Commun/K/KEnemy/CKHkCorridorEnemy.h"
#include "Commun/K/KEnemy/KTestCorridor.h"
#include "Commun/K/KProjectiles/CKProjectileTypeBallisticPFX.h"
#include "Commun/K/KProjectiles/KTestProjectileTypes.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestMeshes.h"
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
using qContentWorld::SModelBox;
namespace qc = qContentCorridor;

// ---- Models --------------------------------------------------------------------------------

// Where file k of a row stands across the formation.
float _qCorridorFileX(unsigned a_uFile)
{
    return (float(a_uFile) - float(qc::c_uSoldiers) / 2.0f + 0.5f) * qc::c_fFileSpacing;
}

// A row in its own frame: five soldiers across x, facing +z, within one row
// spacing along z, each with a shield held to the front and off to its
// right, under the row's stretch of roof.
std::vector<SModelBox> _qCorridorRow()
{
    std::vector<SModelBox> v;
    float const fHalfRow = qc::c_fRowSpacing / 2.0f;
    for (unsigned k = 0; k < qc::c_uSoldiers; ++k)
    {
        float const x = _qCorridorFileX(k);
        v.push_back({{x, 0.6f, fHalfRow}, {0.17f, 0.6f, 0.14f}});
        v.push_back({{x, 1.32f, fHalfRow}, {0.12f, 0.12f, 0.12f}});
        v.push_back({{x + 0.08f, 0.8f, fHalfRow + 0.2f}, {0.16f, 0.28f, 0.03f}});
    }
    float const fHalfWidth = float(qc::c_uSoldiers) * qc::c_fFileSpacing / 2.0f;
    v.push_back({{0.0f, qc::c_fBodyHeight + 0.06f, fHalfRow}, {fHalfWidth, 0.06f, fHalfRow - 0.03f}});
    return v;
}

// An end's shield wall, outward along -z, with a crest to one side.
std::vector<SModelBox> _qCorridorEnd()
{
    float const fHalfWidth = float(qc::c_uSoldiers) * qc::c_fFileSpacing / 2.0f;
    return {
        {{0.0f, qc::c_fBodyHeight / 2.0f, -0.08f}, {fHalfWidth, qc::c_fBodyHeight / 2.0f, 0.06f}},
        {{0.6f, qc::c_fBodyHeight + 0.15f, -0.08f}, {0.3f, 0.15f, 0.06f}},
    };
}

// The figure on the roof, its club held out to one side.
std::vector<SModelBox> _qCorridorTop()
{
    float const y = qc::c_fTopHeight;
    return {
        {{0.0f, y + 0.4f, 0.0f}, {0.22f, 0.4f, 0.18f}},
        {{0.0f, y + 0.95f, 0.0f}, {0.14f, 0.14f, 0.14f}},
        {{0.42f, y + 0.55f, 0.0f}, {0.22f, 0.05f, 0.05f}},
    };
}

// An end's spears: one a file, shafts along +z from the tips at z = 0.
std::vector<SModelBox> _qCorridorSpears()
{
    std::vector<SModelBox> v;
    float const fHalfReach = qc::c_fSpearReach / 2.0f;
    for (unsigned k = 0; k < qc::c_uSoldiers; ++k)
    {
        float const x = _qCorridorFileX(k);
        v.push_back({{x, 0.0f, fHalfReach}, {0.03f, 0.03f, fHalfReach}});
        v.push_back({{x, 0.0f, 0.08f}, {0.07f, 0.07f, 0.08f}});
    }
    return v;
}

std::vector<SModelBox> _qCorridorThrown()
{
    return {{{0.0f, 0.0f, 0.0f}, {0.17f, 0.45f, 0.14f}}, {{0.0f, 0.57f, 0.0f}, {0.12f, 0.12f, 0.12f}}};
}

std::vector<SModelBox> _qCorridorHelmet()
{
    return {{{0.0f, 0.0f, 0.0f}, {0.14f, 0.08f, 0.14f}}, {{0.0f, 0.12f, 0.04f}, {0.03f, 0.05f, 0.12f}}};
}

bool _qContentBuildCorridor(qSContentContext& a_rContext)
{
    struct SCorridorModel
    {
        char const* m_szStream;
        std::vector<SModelBox> m_vBoxes;
    };
    SCorridorModel const aModels[] = {
        {qc::c_szRowModel, _qCorridorRow()},       {qc::c_szEndModel, _qCorridorEnd()},
        {qc::c_szTopModel, _qCorridorTop()},       {qc::c_szSpearModel, _qCorridorSpears()},
        {qc::c_szThrownModel, _qCorridorThrown()}, {qc::c_szHelmetModel, _qCorridorHelmet()},
    };
    for (SCorridorModel const& r : aModels)
    {
        if (!qContentWorld::WriteBoxModel(r.m_szStream, r.m_vBoxes))
        {
            a_rContext.m_sError = std::string("cannot write KModels/") + r.m_szStream;
            return false;
        }
    }
    return true;
}

qCContentBuilderRegistrar const s_oCorridorBuilder("Corridor", 260, &_qContentBuildCorridor, {"KModels"});

// ---- Level 0's corridor objects ---------------------------------------------------------------

// Objects of the running engine the level only names, and classes whose
// objects are written by the writers below: only their class is needed.
using CCorridorHook = TKTestClass<2, CKHkCorridorEnemy::c_uClassID, IKSerializable>;
using CCorridorCpnt = TKTestClass<6, CKCorridorEnemyCpnt::c_uClassID, IKSerializable>;
using CCorridorGroup = TKTestClass<4, 99, IKSerializable>;  // the common base group: any hook
using CCorridorBundle = TKTestClass<12, 3, IKSerializable>;
using CCorridorProjectiles = TKTestClass<1, 13, IKSerializable>;
using CCorridorBallistic = TKTestClass<12, CKProjectileTypeBallisticPFX::c_uClassID, IKSerializable>;
using CCorridorMesh = TKTestClass<12, 14, IKSerializable>;
using CCorridorAnimated = TKTestClass<11, 21, IKSerializable>;
using CCorridorBox = TKTestClass<11, 17, IKSerializable>;

constexpr unsigned c_uCorridorVolumes = 5;  // top, body, roof, end 0's spears, end 1's spears
constexpr unsigned c_uCorridorShots = qc::c_u8ThrownCapacity + qc::c_u8HelmetCapacity;
constexpr int32_t c_i32CorridorPriority = 110;  // after the bonus group's bundle

// A scene leaf's opening: axes, position, parent, flags, no bone, next sibling.
bool _qCorridorLeaf(IKFile* a_pFile, LwV3d const& a_vRight, LwV3d const& a_vAt, LwV3d const& a_vPos,
                    IKSerializable* a_pParent, uint32_t a_u32Flags, IKSerializable* a_pNext)
{
    LwMatrix m = {};
    m.right = a_vRight;
    m.up.y = 1.0f;
    m.at = a_vAt;
    m.pos = a_vPos;
    m.flags = lwMATRIXTYPEORTHONORMAL;
    uint8_t const u8Bone = 255;
    return a_pFile->Write(&m, sizeof m) == sizeof m && KWriteReference(a_pFile, a_pParent) &&
           a_pFile->Write(&a_u32Flags, 4) == 4 && a_pFile->Write(&u8Bone, 1) == 1 && KWriteReference(a_pFile, a_pNext);
}

// A node at the origin of its parent with the identity's axes (the formation
// places its parts itself): leaf, first child, first geometry.
kwn::Writer _qCorridorNode(IKSerializable* a_pParent, uint32_t a_u32Flags, IKSerializable* a_pNext,
                           IKSerializable* a_pFirstChild, IKSerializable* a_pGeometry)
{
    return [=](IKFile* f) {
        return _qCorridorLeaf(f, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, a_pParent, a_u32Flags,
                              a_pNext) &&
               KWriteReference(f, a_pFirstChild) && KWriteReference(f, a_pGeometry);
    };
}

// An animated node of the formation: a node without bone children, without
// a skeleton (box figures have no bones) and without bone names.
kwn::Writer _qCorridorAnimatedNode(IKSerializable* a_pParent, IKSerializable* a_pNext, IKSerializable* a_pFirstChild,
                                   IKSerializable* a_pGeometry)
{
    kwn::Writer const node = _qCorridorNode(a_pParent, 0, a_pNext, a_pFirstChild, a_pGeometry);
    return [node](IKFile* f) {
        int32_t const i32Bones = 0;
        uint32_t const u32Names = 0;
        return node(f) && KWriteReference(f, nullptr) && f->Write(&i32Bones, 4) == 4 && f->Write(&u32Names, 4) == 4;
    };
}

// A geometry named for a converted model, drawn by the general engine.
kwn::Writer _qCorridorGeometry(char const* a_szModel)
{
    std::string sName = std::string("X:\\Work\\datazorb\\") + a_szModel;
    sName.replace(sName.size() - std::strlen(".fbx"), std::strlen(".fbx"), ".KIF");
    for (char& c : sName)
        c = c == '/' ? '\\' : c;
    kgl::SGeometryData data;
    data.m_u32Flags = CGeometry::eFlagNoAtomic;
    data.m_Color = {255, 255, 255, 255};
    data.m_sName = sName;
    data.m_sSecondName.clear();
    data.m_i32Index = 0;
    data.m_vPosition = {0.0f, 0.0f, 0.0f};
    return [data](IKFile* f) { return kgl::WriteTestGeometry(f, data); };
}

// A volume of the formation, owned by it: the formation sizes and places it.
kwn::Writer _qCorridorVolume(IKSerializable* a_pParent, IKSerializable* a_pNext, IKSerializable* a_pOwner)
{
    kwn::Writer const leaf = [=](IKFile* f) {
        return _qCorridorLeaf(f, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, a_pParent, 0, a_pNext);
    };
    return [leaf, a_pOwner](IKFile* f) {
        uint8_t const au8Kind[4] = {0, 0, 0, 0};  // flags, type, properties
        float const fRadius = 1.0f;
        float const afHalf[3] = {0.5f, 0.5f, 0.5f};
        return leaf(f) && f->Write(au8Kind, 4) == 4 && f->Write(&fRadius, 4) == 4 && KWriteReference(f, a_pOwner) &&
               f->Write(afHalf, 12) == 12;
    };
}

// The formation's tuning: rows a metre apart, files 0.7 m apart; it marches
// at 1.5 m/s within 6.5 m forward and 1 m back of its base, thrusts 1.2 m
// spears at 3 m/s, and throws its soldiers a few metres when a row falls.
CKHkCorridorEnemy::STuning _qCorridorTuning()
{
    CKHkCorridorEnemy::STuning t;
    t.m_fRowSpacing = qc::c_fRowSpacing;
    t.m_fFileSpacing = qc::c_fFileSpacing;
    t.m_fBodyHeight = qc::c_fBodyHeight;
    t.m_fMoveStartDelay = 0.3f;
    t.m_fMoveSpeed = 1.5f;
    t.m_fForwardLimit = 6.5f;
    t.m_fBackwardLimit = 1.0f;
    t.m_fAttackDelay = 0.3f;
    t.m_fSpearSpeed = 3.0f;
    t.m_fSpearReach = qc::c_fSpearReach;
    t.m_fSpearHeight = qc::c_fSpearHeight;
    t.m_fSpearVolumeHeight = 0.3f;
    t.m_fTopHeight = qc::c_fTopHeight;
    t.m_fTopLength = 0.6f;
    t.m_fTopFollowSpeed = 1.5f;
    t.m_fTiltStiffness = 30.0f;
    t.m_fTiltDamping = 3.0f;
    t.m_fTiltAngle = 0.3f;
    t.m_fTopMargin = 0.5f;
    t.m_fHitWaveSpeed = 8.0f;
    t.m_fThrowSpread = 0.6f;
    t.m_fSecondVolleySpread = 0.5f;
    t.m_fThrowBaseSpeed = 4.0f;
    t.m_fThrowBonusA = 2.0f;
    t.m_fThrowBonusB = 1.0f;
    t.m_fThrowDistanceFactor = 0.5f;
    t.m_fHelmetMinSpeed = 3.0f;
    t.m_fHelmetMaxSpeed = 6.0f;
    t.m_fHitWaveRange = 3.0f;
    t.m_fHitPitchVariation = 0.1f;
    t.m_fTopHitPitchVariation = 0.2f;
    t.m_fEndWalkAnimSpeed = 1.5f;
    t.m_fTopAnimSpeedFactor = 1.0f;
    return t;
}

// The class of the list with this type and id, added when it is not there.
}  // namespace

struct qContentCorridor::CLevelCorridor::SObjects
{
    IKSerializable* m_pSectorRoot = nullptr;
    IKSerializable* m_pSector = nullptr;
    CCorridorHook m_Hook;
    CCorridorCpnt m_Cpnt;
    CCorridorGroup m_Group;
    CCorridorBundle m_Bundle;
    CCorridorProjectiles m_Service;
    CCorridorBallistic m_aTypes[2];  // thrown soldiers, helmets
    std::vector<IKSerializable*> m_vOtherTypes;  // other builders', written by them
    CCorridorMesh m_aMeshes[2];
    CNode m_Formation;
    CCorridorAnimated m_aRows[c_uRows];
    CCorridorAnimated m_aEnds[2];
    CCorridorAnimated m_Top;
    CNode m_aSpears[2];
    CCorridorBox m_aVolumes[c_uCorridorVolumes];
    CNode m_aShots[c_uCorridorShots];  // the thrown soldiers', then the helmets'
    CGeometry m_aRowGeometries[c_uRows];
    CGeometry m_aEndGeometries[2];
    CGeometry m_TopGeometry;
    CGeometry m_aSpearGeometries[2];
    CGeometry m_aShotGeometries[c_uCorridorShots];
};

qContentCorridor::CLevelCorridor::CLevelCorridor(IKSerializable* a_pSectorRoot, IKSerializable* a_pSector)
    : m_pObjects(std::make_unique<SObjects>())
{
    m_pObjects->m_pSectorRoot = a_pSectorRoot;
    m_pObjects->m_pSector = a_pSector;
}

qContentCorridor::CLevelCorridor::~CLevelCorridor() = default;

IKSerializable* qContentCorridor::CLevelCorridor::FirstNode() const
{
    return &m_pObjects->m_Formation;
}

IKSerializable* qContentCorridor::CLevelCorridor::Bundle() const
{
    return &m_pObjects->m_Bundle;
}

IKSerializable* qContentCorridor::CLevelCorridor::ProjectileService() const
{
    return &m_pObjects->m_Service;
}

void qContentCorridor::CLevelCorridor::AddProjectileType(IKSerializable* a_pType)
{
    m_pObjects->m_vOtherTypes.push_back(a_pType);
}

void qContentCorridor::CLevelCorridor::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    // Room for every class added below: references into the list stay valid.
    a_rClasses.reserve(a_rClasses.size() + 16);

    // The formation: its data through its own writer, in a group of its own
    // whose bundle the life service updates once sector 1 is loaded.
    kcorridor::SCorridorData d;
    d.m_i32Sector = c_i32Sector;
    d.m_pLeaf = &o.m_Formation;
    d.m_apLinks[4] = &o.m_Top;
    for (unsigned v = 0; v < 3; ++v)
        d.m_apLinks[5 + v] = &o.m_aVolumes[v];
    d.m_apLinks[9] = &o.m_aTypes[0];
    d.m_apLinks[10] = &o.m_aTypes[1];
    d.m_pComponent = &o.m_Cpnt;
    d.m_Tuning = _qCorridorTuning();
    d.m_fEndAttackDelay = 0.5f;
    // Soldiers, hits per end, end hit reaction and properties, top hit
    // reaction and properties, bonus spread, no soldier jumps out (no squad).
    uint8_t const au8Bytes[9] = {uint8_t(c_uSoldiers), c_u8HitsPerEnd, 1, 0, 1, 0, c_u8BonusSpread, 0, 0};
    std::memcpy(d.m_au8Bytes, au8Bytes, 9);
    for (CCorridorAnimated& r : o.m_aRows)
        d.m_Rows.push_back(&r);
    for (unsigned e = 0; e < 2; ++e)
    {
        d.m_apEnds[e][0] = &o.m_aEnds[e];
        d.m_apEnds[e][1] = &o.m_aSpears[e];
        d.m_apEnds[e][2] = &o.m_aVolumes[3 + e];
        d.m_apEnds[e][3] = &o.m_aMeshes[e];
    }
    d.m_Actions = {{0, 0, c_fWaitSeconds}, {1, 0, c_fMoveRows}, {2, 2, 0.0f}, {1, 0, -c_fMoveRows}};
    d.m_vBase = CVector3(c_afBase[0], c_afBase[1], c_afBase[2]);
    qContentWorld::LevelClass(a_rClasses, 2, CKHkCorridorEnemy::c_uClassID)
        .m_Level.push_back({&o.m_Hook, [d](IKFile* f) { return kcorridor::WriteCorridorData(f, d); }});
    qContentWorld::LevelClass(a_rClasses, 6, CKCorridorEnemyCpnt::c_uClassID).m_Level.push_back({&o.m_Cpnt, [](IKFile* f) {
        IKSerializable* const apNoEffects[4] = {nullptr, nullptr, nullptr, nullptr};
        return kcorridor::WriteCorridorCpnt(f, apNoEffects);
    }});
    kbonus::SGroupLinks links;
    links.m_i32Sector = c_i32Sector;
    links.m_pBundle = &o.m_Bundle;
    qContentWorld::LevelClass(a_rClasses, 4, 99).m_Level.push_back(
        {&o.m_Group, [&o, links](IKFile* f) { return kbonus::WriteBonusGroupBasics(f, 0, &o.m_Hook, links); }});
    qContentWorld::LevelClass(a_rClasses, 12, 3).m_Level.push_back({&o.m_Bundle, [&o](IKFile* f) {
        return klife::WriteBundleRecord(f, {nullptr, c_i32CorridorPriority, &o.m_Group, &o.m_Hook, nullptr});
    }});

    // The two ballistic types the projectile service drives: soldiers and
    // helmets flying under gravity, gone after a second and a half.
    qContentWorld::LevelClass(a_rClasses, 1, 13, 0).m_Level.push_back({&o.m_Service, [&o](IKFile* f) {
        uint8_t const u8Count = uint8_t(2 + o.m_vOtherTypes.size());
        bool bOk = f->Write(&u8Count, 1) == 1 && KWriteReference(f, &o.m_aTypes[0]) && KWriteReference(f, &o.m_aTypes[1]);
        for (IKSerializable* pType : o.m_vOtherTypes)
        {
            bOk = bOk && KWriteReference(f, pType);
        }
        return bOk;
    }});
    kwn::SLevelClass& types = qContentWorld::LevelClass(a_rClasses, 12, CKProjectileTypeBallisticPFX::c_uClassID);
    for (unsigned t = 0; t < 2; ++t)
    {
        kproj::SBallisticData b;
        b.m_u8Capacity = t == 0 ? c_u8ThrownCapacity : c_u8HelmetCapacity;
        b.m_u32Flags = CKProjectileTypeBallisticPFX::eFlagDieOld;
        float const afTuning[7] = {9.8f, 0.3f, 0.0f, 1.5f, 0.3f, 1.0f, 0.1f};  // g, e, drag, life, radius, threshold, trail
        std::memcpy(b.m_afTuning, afTuning, sizeof afTuning);
        b.m_u16Properties = 0;
        b.m_u8Kind = 0;
        unsigned const uFirst = t == 0 ? 0u : c_u8ThrownCapacity;
        for (unsigned s = uFirst; s < uFirst + b.m_u8Capacity; ++s)
            b.m_Nodes.push_back(&o.m_aShots[s]);
        b.m_u32HitIndex = 0;
        types.m_Level.push_back({&o.m_aTypes[t], [b](IKFile* f) { return kproj::WriteBallistic(f, b, false); }});
    }

    // The ends' collision meshes: a wall across each end where the formation
    // starts, in sector 1.
    kwn::SLevelClass& meshes = qContentWorld::LevelClass(a_rClasses, 12, 14);
    float const fHalfWidth = float(c_uSoldiers) * c_fFileSpacing / 2.0f;
    for (unsigned e = 0; e < 2; ++e)
    {
        float const x = c_afBase[0] + (e == 0 ? 0.0f : float(c_uRows) * c_fRowSpacing);
        float const z = c_afBase[2];
        kwn::SMeshData mesh;
        mesh.m_Vertices = {CVector3(x, 0.0f, z - fHalfWidth), CVector3(x, 0.0f, z + fHalfWidth),
                           CVector3(x, c_fBodyHeight, z + fHalfWidth), CVector3(x, c_fBodyHeight, z - fHalfWidth)};
        mesh.m_Faces = {{0, 1, 2}, {0, 2, 3}};
        mesh.m_vMin = CVector3(x, 0.0f, z - fHalfWidth);
        mesh.m_vMax = CVector3(x, c_fBodyHeight, z + fHalfWidth);
        mesh.m_pSector = o.m_pSector;
        meshes.m_Level.push_back({&o.m_aMeshes[e], kwn::CollisionMeshData(mesh)});
    }

    // Sector 1's nodes: the formation under the sector's root, followed by
    // the hidden thrown soldiers and helmets; under the formation its rows,
    // end figures (the roof figure under end 0's), spears and volumes.
    kwn::SLevelClass& nodes = qContentWorld::LevelClass(a_rClasses, 11, 3);
    kwn::SLevelClass& geometries = qContentWorld::LevelClass(a_rClasses, 10, 2);
    kwn::SLevelClass& animated = qContentWorld::LevelClass(a_rClasses, 11, 21);
    kwn::SLevelClass& volumes = qContentWorld::LevelClass(a_rClasses, 11, 17);
    nodes.m_Streams[0].push_back({&o.m_Formation, [&o](IKFile* f) {
        LwV3d const vAt = {c_afColumn[0], c_afColumn[1], c_afColumn[2]};
        LwV3d const vRight = {vAt.z, 0.0f, -vAt.x};  // up x at
        LwV3d const vBase = {c_afBase[0], c_afBase[1], c_afBase[2]};
        return _qCorridorLeaf(f, vRight, vAt, vBase, o.m_pSectorRoot, 0, &o.m_aShots[0]) &&
               KWriteReference(f, &o.m_aRows[0]) && KWriteReference(f, nullptr);
    }});
    std::vector<IKSerializable*> vChildren;
    for (CCorridorAnimated& r : o.m_aRows)
        vChildren.push_back(&r);
    vChildren.insert(vChildren.end(), {&o.m_aEnds[0], &o.m_aEnds[1], &o.m_aSpears[0], &o.m_aSpears[1]});
    for (CCorridorBox& v : o.m_aVolumes)
        vChildren.push_back(&v);
    auto const Next = [&vChildren](size_t i) { return i + 1 < vChildren.size() ? vChildren[i + 1] : nullptr; };
    for (unsigned r = 0; r < c_uRows; ++r)
    {
        animated.m_Streams[0].push_back(
            {&o.m_aRows[r], _qCorridorAnimatedNode(&o.m_Formation, Next(r), nullptr, &o.m_aRowGeometries[r])});
        geometries.m_Streams[0].push_back({&o.m_aRowGeometries[r], _qCorridorGeometry(c_szRowModel)});
    }
    for (unsigned e = 0; e < 2; ++e)
    {
        animated.m_Streams[0].push_back({&o.m_aEnds[e], _qCorridorAnimatedNode(&o.m_Formation, Next(c_uRows + e),
                                                                               e == 0 ? &o.m_Top : nullptr,
                                                                               &o.m_aEndGeometries[e])});
        geometries.m_Streams[0].push_back({&o.m_aEndGeometries[e], _qCorridorGeometry(c_szEndModel)});
        nodes.m_Streams[0].push_back({&o.m_aSpears[e], _qCorridorNode(&o.m_Formation, CSGLeaf::eFlagHidden,
                                                                      Next(c_uRows + 2 + e), nullptr,
                                                                      &o.m_aSpearGeometries[e])});
        geometries.m_Streams[0].push_back({&o.m_aSpearGeometries[e], _qCorridorGeometry(c_szSpearModel)});
    }
    animated.m_Streams[0].push_back({&o.m_Top, _qCorridorAnimatedNode(&o.m_aEnds[0], nullptr, nullptr, &o.m_TopGeometry)});
    geometries.m_Streams[0].push_back({&o.m_TopGeometry, _qCorridorGeometry(c_szTopModel)});
    for (unsigned v = 0; v < c_uCorridorVolumes; ++v)
        volumes.m_Streams[0].push_back({&o.m_aVolumes[v], _qCorridorVolume(&o.m_Formation, Next(c_uRows + 4 + v), &o.m_Hook)});
    for (unsigned s = 0; s < c_uCorridorShots; ++s)
    {
        IKSerializable* pNext = s + 1 < c_uCorridorShots ? &o.m_aShots[s + 1] : nullptr;
        nodes.m_Streams[0].push_back(
            {&o.m_aShots[s], _qCorridorNode(o.m_pSectorRoot, CSGLeaf::eFlagHidden, pNext, nullptr, &o.m_aShotGeometries[s])});
        geometries.m_Streams[0].push_back(
            {&o.m_aShotGeometries[s], _qCorridorGeometry(s < c_u8ThrownCapacity ? c_szThrownModel : c_szHelmetModel)});
    }
}
