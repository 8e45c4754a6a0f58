// 200 event detectors (boxes, spheres and gates in turn) over 4 movables
// walking through them in the level's loaded sector: the service side of the
// detection benchmark, shared with the busy level's frame.
#pragma once

#include <cstdlib>

#include "K/KCore/CKLevel.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"
#include "K/KServices/KServiceDetect/CKSrvDetect.h"

namespace kdetbench
{
constexpr int c_iDetectors = 200;
constexpr int c_iMovables = 4;
constexpr float c_fTrack = 40.0f;
constexpr float c_fStep = 0.1f;

// Where zone k sits: along x, on the lane of its movable.
float ZoneX(int a_k)
{
    // The integer division gives the zone's place in its lane, 0 to 49, at a spacing of 40 / 50 =
    // 0.8. Zone 9 is third in lane 1, at x = 2.0 and z = 3; the last zones stand at 39.6.
    return float(a_k / c_iMovables) * (c_fTrack / float(c_iDetectors / c_iMovables)) + 0.4f;
}
float Lane(int a_k)
{
    return float(a_k % c_iMovables) * 3.0f;
}
// Movable m's position at frame f: walking along x, wrapping at the track's end.
float WalkX(int a_m, long a_lFrame)
{
    // The walk repeats every 400 frames. The largest value is 39.9 + 1.11 = 41.01, for movable 3
    // at frame 399, so a single subtraction of the track's length is enough to wrap it.
    float const fX = float(a_lFrame % 400) * c_fStep + float(a_m) * 0.37f;
    return fX >= c_fTrack ? fX - c_fTrack : fX;
}

class CDetectWorld
{
public:
    CDetectWorld()
    {
        for (int k = 0; k < c_iDetectors; ++k)
        {
            CMultiGeometry& zone = m_Zones[k];
            float const fX = ZoneX(k);
            float const fZ = Lane(k);
            // Three kinds over four lanes share no factor, so each lane meets all of them: zones
            // 0, 4 and 8 of lane 0 are a box, a sphere and a quad.
            switch (k % 3)
            {
            case 0:
                zone.m_ui8Kind = CMultiGeometryBasic::eKindBox;
                zone.m_uGeometry.m_oBox.m_vMin = CVector3(fX - 0.3f, -1.0f, fZ - 0.5f);
                zone.m_uGeometry.m_oBox.m_vMax = CVector3(fX + 0.3f, 1.0f, fZ + 0.5f);
                break;
            case 1:
                zone.m_ui8Kind = CMultiGeometryBasic::eKindSphere;
                zone.m_uGeometry.m_oSphere.m_vCenter = CVector3(fX, 0.0f, fZ);
                zone.m_uGeometry.m_oSphere.m_fRadius = 0.4f;
                // Stored by hand as 0.4 * 0.4; change it together with the radius.
                zone.m_uGeometry.m_oSphere.m_fSquaredRadius = 0.16f;
                break;
            default:
                zone.m_ui8Kind = CMultiGeometryBasic::eKindQuad;
                zone.m_uGeometry.m_oQuad.m_vCenter = CVector3(fX, 0.0f, fZ);
                zone.m_uGeometry.m_oQuad.m_vHalfSize = CVector2(1.0f, 1.0f);
                zone.m_uGeometry.m_oQuad.m_ui8Direction = 1;
                break;
            }
            CKDetectorEvent& d = m_Detectors[k];
            d.m_u32Flags = CKDetectorBase::eFlagActive | CKDetectorBase::eFlagActiveByDefault;
            d.m_pZone = &zone;
            d.m_pMovable = &m_Movables[k % c_iMovables];
            for (int t = 0; t < 3; ++t)
            {
                // Each starter points at its own single handle, and that handle at its own event.
                // Detector 5 with starter 2 uses slot 17 in both arrays.
                m_apHandles[k * 3 + t] = &m_Events[k * 3 + t];
                d.m_aStarters[t].m_ppEvents = &m_apHandles[k * 3 + t];
                d.m_aStarters[t].m_ui32Count = 1;
            }
            m_apDetectors[k] = &d;
        }
        for (int m = 0; m < c_iMovables; ++m)
        {
            m_Movables[m].m_pLeaf = &m_Leaves[m];
            // The same number as m_Sector and the PreSectorLoaded call below, which ties the
            // movables to the sector holding the detectors.
            m_Movables[m].m_u32Sector = 0;
            m_apMovables[m] = &m_Movables[m];
        }
        m_SectorDetector.m_ppDetectors = m_apDetectors;
        m_SectorDetector.m_u32DetectorCount = c_iDetectors;
        m_Sector.m_pSectorRef0 = &m_SectorDetector;
        m_Sector.m_ui16Number = 0;
        m_Sector.m_ui16Flags = CKSector::eFlagLoaded;
        // The other arrays are members of this class and are detached in the destructor; this heap
        // block is left with m_Level.
        m_Level.m_vpSectors = static_cast<CKSector**>(std::malloc(sizeof(CKSector*)));
        m_Level.m_vpSectors[0] = &m_Sector;
        m_Level.m_ui32NbSectors = 1;
        m_World.m_pPages->SetCurrentLevel(&m_Level);
        m_Service.m_ppMovables = m_apMovables;
        m_Service.m_u32MovableCount = c_iMovables;
        // The leaves get their frame 0 positions before the service is told of the sector, so it
        // does not start from unplaced movables.
        Place(0);
        m_Service.PreSectorLoaded(0);
    }
    ~CDetectWorld()
    {
        // The service, sector detector and starters point into arrays that are members here.
        // Clearing pointers and counts first means their own destructors find no array to act on.
        m_Service.m_ppMovables = nullptr;
        m_Service.m_u32MovableCount = 0;
        m_SectorDetector.m_ppDetectors = nullptr;
        m_SectorDetector.m_u32DetectorCount = 0;
        for (CKDetectorEvent& d : m_Detectors)
        {
            for (CTriggerStarter& s : d.m_aStarters)
            {
                s.m_ppEvents = nullptr;
                s.m_ui32Count = 0;
            }
        }
        // Takes the level out of the world while m_Level still exists, as m_World outlives it.
        m_World.m_pPages->SetCurrentLevel(nullptr);
    }
    void Place(long a_lFrame)
    {
        for (int m = 0; m < c_iMovables; ++m)
        {
            // Writes the world matrix directly, with no scene graph update. Movable m walks in the
            // lane of the zones whose number leaves m when divided by 4.
            m_Leaves[m].WorldMatrix().pos = {WalkX(m, a_lFrame), 0.0f, Lane(m)};
        }
    }
    // The events raised: consumed so that every frame raises afresh.
    uint64_t TakeEvents()
    {
        uint64_t u64 = 0;
        for (CKComparedData& e : m_Events)
        {
            u64 += e.TakeEvent();
        }
        return u64;
    }

    kgl::CGraphicWorld m_Graphic;  // the scene library the leaves' frames come from
    // Refers into m_Graphic, which has to stay declared above it: that member is built before, and
    // destroyed after, everything below.
    CKTestWorld& m_World = m_Graphic.m_World;
    CSGLeaf m_Leaves[c_iMovables];
    CKDetectedMovable m_Movables[c_iMovables];
    CKDetectedMovable* m_apMovables[c_iMovables];
    CMultiGeometry m_Zones[c_iDetectors];
    CKDetectorEvent m_Detectors[c_iDetectors];
    CKDetectorBase* m_apDetectors[c_iDetectors];
    CKComparedData m_Events[c_iDetectors * 3];
    CKComparedData* m_apHandles[c_iDetectors * 3];
    CKSectorDetector m_SectorDetector;
    CKSector m_Sector;
    CKLevel m_Level;
    CKSrvDetect m_Service;
};
}  // namespace kdetbench
