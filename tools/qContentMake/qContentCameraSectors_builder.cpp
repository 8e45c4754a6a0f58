// Level 0's camera objects, written by the world's level writer: the camera
// service's record, a floor-wide sector with a fixed overview camera, and a
// second sector over the props whose tracks are a passive path track riding
// a spline above them and a fix track at the floor's far corner, chosen by
// their nearness to the target; the stand-in target the service follows.
#include "tools/qContentMake/qContentCameraSectors.h"
#include "tools/qContentMake/qContentWorld.h"

#include <cstdint>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/src/plcore/LwMatrix.h"

namespace
{
// The running engine's camera service exists before the level: only its class
// is written. The level makes the others, which these stand in for.
using CCameraSectorsService = TKTestClass<1, 3, IKSerializable>;
using CCameraSectorsSector = TKTestClass<12, 8, IKSerializable>;
using CCameraSectorsFixed = TKTestClass<7, 1, IKSerializable>;
using CCameraSectorsFix = TKTestClass<7, 6, IKSerializable>;
using CCameraSectorsPassive = TKTestClass<7, 10, IKSerializable>;
using CCameraSectorsSpline = TKTestClass<12, 31, IKSerializable>;

constexpr unsigned c_uSmoothSets = 13;
constexpr unsigned c_uSecuritizeSets = 10;
constexpr unsigned c_uCollisionSets = 10;
constexpr unsigned c_uSplineSamples = 13;
constexpr uint8_t c_u8SectorActive = 0x3;     // active, and from the start
constexpr uint8_t c_u8ClosestToTarget = 1;    // the sector's distance rule
constexpr uint32_t c_u32SmoothCameraAndTarget = 0x60;
constexpr uint32_t c_u32SmoothTarget = 0x40;

bool _qCameraSectorsPut(IKFile* a_pFile, void const* a_pData, unsigned a_uSize)
{
    return a_pFile->Write(a_pData, a_uSize) == a_uSize;
}

bool _qCameraSectorsFloats(IKFile* a_pFile, std::vector<float> const& a_v)
{
    return _qCameraSectorsPut(a_pFile, a_v.data(), unsigned(a_v.size() * 4));
}

// A track's shared record: flags, smoothing and securing sets, far clip,
// field of view, position, target, the next track, the collision set.
bool _qCameraSectorsBase(IKFile* a_pFile, uint32_t a_u32Flags, float a_fFov, float const* a_pfPosition,
                         float const* a_pfTarget, IKSerializable* a_pNext)
{
    uint8_t const au8Sets[3] = {0, 0, 0};
    uint8_t const u8CollisionSet = 0;
    return _qCameraSectorsPut(a_pFile, &a_u32Flags, 4) && _qCameraSectorsPut(a_pFile, au8Sets, 3) &&
           _qCameraSectorsFloats(a_pFile, {100.0f, a_fFov}) && _qCameraSectorsPut(a_pFile, a_pfPosition, 12) &&
           _qCameraSectorsPut(a_pFile, a_pfTarget, 12) && KWriteReference(a_pFile, a_pNext) &&
           _qCameraSectorsPut(a_pFile, &u8CollisionSet, 1);
}

// A camera sector: flags, box (maximum corner, then minimum), its tracks,
// the transition (cosine, 0.6 s) and the choice rules.
bool _qCameraSectorsSector(IKFile* a_pFile, std::vector<float> const& a_vBox,
                           std::vector<IKSerializable*> const& a_vTracks, uint8_t a_u8DistanceRule)
{
    auto const u32Count = uint32_t(a_vTracks.size());
    uint8_t const au8Tail[3] = {1, a_u8DistanceRule, 0};
    float const fDuration = 0.6f;
    bool bOk = _qCameraSectorsPut(a_pFile, &c_u8SectorActive, 1) && _qCameraSectorsFloats(a_pFile, a_vBox) &&
               _qCameraSectorsPut(a_pFile, &u32Count, 4);
    for (IKSerializable* p : a_vTracks)
        bOk = bOk && KWriteReference(a_pFile, p);
    return bOk && _qCameraSectorsPut(a_pFile, &fDuration, 4) && _qCameraSectorsPut(a_pFile, au8Tail, 3);
}

// The stand-in target's leaf: the identity's axes at its start, under the
// common sector's root, shown (it draws nothing: no geometry).
bool _qCameraSectorsLeaf(IKFile* a_pFile, IKSerializable* a_pParent, IKSerializable* a_pNext)
{
    LwMatrix m = {};
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.pos.x = qContentCameraSectors::c_afTargetStart[0];
    m.pos.y = qContentCameraSectors::c_afTargetStart[1];
    m.pos.z = qContentCameraSectors::c_afTargetStart[2];
    m.flags = lwMATRIXTYPEORTHONORMAL;
    uint32_t const u32Flags = 0;
    uint8_t const u8Bone = 255;
    return _qCameraSectorsPut(a_pFile, &m, sizeof m) && KWriteReference(a_pFile, a_pParent) &&
           _qCameraSectorsPut(a_pFile, &u32Flags, 4) && _qCameraSectorsPut(a_pFile, &u8Bone, 1) &&
           KWriteReference(a_pFile, a_pNext);
}

// The class of the list with this type and id, added when it is not there.
}  // namespace

struct qContentCameraSectors::CLevelCameras::SObjects
{
    IKSerializable* m_pCommonRoot = nullptr;
    IKSerializable* m_pNextSibling = nullptr;
    CCameraSectorsService m_Service;
    CCameraSectorsSector m_Overview;
    CCameraSectorsSector m_Props;
    CCameraSectorsFixed m_OverviewCamera;
    CCameraSectorsPassive m_Passive;
    CCameraSectorsFix m_Fix;
    CCameraSectorsSpline m_Spline;
    CNode m_Target;
};

qContentCameraSectors::CLevelCameras::CLevelCameras(IKSerializable* a_pCommonRoot, IKSerializable* a_pNextSibling)
    : m_pObjects(std::make_unique<SObjects>())
{
    m_pObjects->m_pCommonRoot = a_pCommonRoot;
    m_pObjects->m_pNextSibling = a_pNextSibling;
}

qContentCameraSectors::CLevelCameras::~CLevelCameras() = default;

IKSerializable* qContentCameraSectors::CLevelCameras::TargetNode() const
{
    return &m_pObjects->m_Target;
}

IKSerializable* qContentCameraSectors::CLevelCameras::Service() const
{
    return &m_pObjects->m_Service;
}

IKSerializable* qContentCameraSectors::CLevelCameras::FixTrack() const
{
    return &m_pObjects->m_Fix;
}

void qContentCameraSectors::CLevelCameras::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    a_rClasses.reserve(a_rClasses.size() + 8);  // references into the list stay valid

    // The service: the track chain, one mode (the props sector before the
    // floor-wide one, so that it wins inside its box), the target, its tuning.
    qContentWorld::LevelClass(a_rClasses, 1, 3, 0).m_Level.push_back({&o.m_Service, [&o](IKFile* f) {
        uint32_t const u32Modes = 1, u32Sectors = 2, u32Kept = 0;
        std::vector<float> vTables;
        for (unsigned u = 0; u < c_uSmoothSets; ++u)
            vTables.insert(vTables.end(), {9.0f, 9.0f, 9.0f});  // friction per camera axis
        for (unsigned u = 0; u < c_uSmoothSets; ++u)
            vTables.insert(vTables.end(), {40.0f, 30.0f, 20.0f});  // stiffness
        vTables.resize(vTables.size() + 5 * c_uSecuritizeSets, 0.0f);  // no track secures the target
        std::vector<float> vTail(1 + 6 * c_uCollisionSets, 0.0f);  // no track repairs
        vTail.insert(vTail.end(), {8.0f, 30.0f, 3.0f});             // freeze friction, stiffness, anti-twist
        return KWriteReference(f, &o.m_OverviewCamera) && _qCameraSectorsPut(f, &u32Modes, 4) &&
               _qCameraSectorsPut(f, &u32Sectors, 4) && KWriteReference(f, &o.m_Props) &&
               KWriteReference(f, &o.m_Overview) && KWriteReference(f, &o.m_Target) &&
               _qCameraSectorsFloats(f, vTables) && KWriteReference(f, nullptr) && KWriteReference(f, nullptr) &&
               _qCameraSectorsFloats(f, vTail) && _qCameraSectorsPut(f, &u32Kept, 4);
    }});

    kwn::SLevelClass& sectors = qContentWorld::LevelClass(a_rClasses, 12, 8);
    sectors.m_Level.push_back({&o.m_Overview, [&o](IKFile* f) {
        return _qCameraSectorsSector(f, {10.0f, 10.0f, 10.0f, -10.0f, -5.0f, -10.0f}, {&o.m_OverviewCamera}, 0);
    }});
    sectors.m_Level.push_back({&o.m_Props, [&o](IKFile* f) {
        return _qCameraSectorsSector(f, {c_afPropsMax[0], 10.0f, c_afPropsMax[1], c_afPropsMin[0], -5.0f, c_afPropsMin[1]},
                                     {&o.m_Passive, &o.m_Fix}, c_u8ClosestToTarget);
    }});

    qContentWorld::LevelClass(a_rClasses, 7, 1).m_Level.push_back({&o.m_OverviewCamera, [&o](IKFile* f) {
        float const fRoll = 0.0f;
        return _qCameraSectorsBase(f, 0, 60.0f, c_afOverviewPosition, c_afOverviewTarget, &o.m_Passive) &&
               _qCameraSectorsPut(f, &fRoll, 4);
    }});
    // Rides the spline keeping 2 to 4 from the look-at point, 0.5 above the
    // spline (never above the target plus 4), smoothed by the service.
    qContentWorld::LevelClass(a_rClasses, 7, 10).m_Level.push_back({&o.m_Passive, [&o](IKFile* f) {
        float const afAt[3] = {0.0f, c_fSplineHeight, c_fSplineZ};
        uint8_t const u8KeepDistanceFromProjection = 1;
        return _qCameraSectorsBase(f, c_u32SmoothCameraAndTarget, 65.0f, afAt, c_afOverviewTarget, &o.m_Fix) &&
               KWriteReference(f, &o.m_Spline) &&
               _qCameraSectorsFloats(f, {1.0f, 4.0f, 16.0f, 4.0f, 20.0f, 8.0f, 6.0f, 0.5f, 0.0f, 0.0f, 0.0f}) &&
               _qCameraSectorsPut(f, &u8KeepDistanceFromProjection, 1);
    }});
    qContentWorld::LevelClass(a_rClasses, 7, 6).m_Level.push_back({&o.m_Fix, [](IKFile* f) {
        return _qCameraSectorsBase(f, c_u32SmoothTarget, 55.0f, c_afFarCorner, c_afOverviewTarget, nullptr) &&
               _qCameraSectorsFloats(f, {1.0f, 0.0f});  // look-at height, roll
    }});
    // The spline: one segment, its length, the sampling step, a byte, one
    // control point, then the samples at equal distances along x.
    qContentWorld::LevelClass(a_rClasses, 12, 31).m_Level.push_back({&o.m_Spline, [](IKFile* f) {
        uint8_t const u8Segments = 1, u8Byte = 0;
        float const fLength = 2.0f * c_fSplineHalfLength;
        float const fStep = fLength / float(c_uSplineSamples - 1);
        uint32_t const u32Controls = 1, u32Samples = c_uSplineSamples;
        float const afControl[3] = {0.0f, c_fSplineHeight, c_fSplineZ};
        std::vector<float> vSamples;
        for (unsigned u = 0; u < c_uSplineSamples; ++u)
            vSamples.insert(vSamples.end(), {-c_fSplineHalfLength + fStep * float(u), c_fSplineHeight, c_fSplineZ});
        return _qCameraSectorsPut(f, &u8Segments, 1) && _qCameraSectorsFloats(f, {fLength, fStep}) &&
               _qCameraSectorsPut(f, &u8Byte, 1) && _qCameraSectorsPut(f, &u32Controls, 4) &&
               _qCameraSectorsPut(f, afControl, 12) && _qCameraSectorsPut(f, &u32Samples, 4) &&
               _qCameraSectorsFloats(f, vSamples);
    }});
    IKSerializable* const pRoot = o.m_pCommonRoot;
    IKSerializable* const pNext = o.m_pNextSibling;
    qContentWorld::LevelClass(a_rClasses, 11, 3).m_Level.push_back({&o.m_Target, [pRoot, pNext](IKFile* f) {
        return _qCameraSectorsLeaf(f, pRoot, pNext) && KWriteReference(f, nullptr) && KWriteReference(f, nullptr);
    }});
}
