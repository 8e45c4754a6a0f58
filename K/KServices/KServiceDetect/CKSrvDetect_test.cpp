// Detectors and the detection service: gate crossings over the six
// directions and the rectangle's edges, box and sphere zones with their
// entered/inside/left bits and starters, activation by message, game state
// and default, accessors, the sector detectors the service steps through
// the level's loaded sectors, music detectors, and bad level data.
#include "K/KServices/KServiceDetect/CKSrvDetect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSrvMusic.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"
#include "K/KServices/KServiceMusic/CKMusicPlayList.h"

namespace
{
using Bytes = std::vector<unsigned char>;

// Appends the value's bytes as they lie in memory, so the argument's type sets the width:
// uint32_t(7) adds four bytes. Callers cast their literals for that reason.
template <class T>
void Put(Bytes& a_rOut, T a_Value)
{
    unsigned char const* p = reinterpret_cast<unsigned char const*>(&a_Value);
    a_rOut.insert(a_rOut.end(), p, p + sizeof a_Value);
}

// The half sizes belong to the two axes the gate doesn't cross, in x, y, z order. For direction 1,
// which crosses x, the opening is y 1.5 to 2.5 and z 2.75 to 3.25, in the plane x = 1.
CAAQuad Gate(uint8_t a_u8Direction)
{
    CAAQuad q;
    q.m_vCenter = CVector3(1.0f, 2.0f, 3.0f);
    q.m_vHalfSize = CVector2(0.5f, 0.25f);
    q.m_ui8Direction = a_u8Direction;
    return q;
}

// A point at signed distance a_fD from the gate's plane along its axis, with
// offsets a_fA and a_fB from the centre on the first and second remaining axes.
CVector3 At(uint8_t a_u8Direction, float a_fD, float a_fA, float a_fB)
{
    CVector3 v(1.0f, 2.0f, 3.0f);
    float* af[3] = {&v.x, &v.y, &v.z};
    // Two directions share an axis: 0 and 1 give x, 2 and 3 give y, 4 and 5 give z. The remainder
    // keeps the index within the three pointers of af.
    unsigned const uAxis = (a_u8Direction % 6) >> 1;
    // The remaining axes in ascending order: y and z for axis 0, x and z for axis 1, x and y for
    // axis 2. This has to agree with the order in which the gate reads its half sizes, or the edge
    // cases below would test the wrong edge.
    unsigned const uA = uAxis == 0 ? 1 : 0;
    unsigned const uB = uAxis == 2 ? 1 : 2;
    *af[uAxis] += a_fD;
    *af[uA] += a_fA;
    *af[uB] += a_fB;
    return v;
}

TEST(CGateTest, CrossesOnlyFromStrictlyBeforeItsPlaneInItsDirectionInsideItsOpenRectangle)
{
    struct Case
    {
        float m_fFrom;
        float m_fTo;
        float m_fA;
        float m_fB;
        bool m_bCrosses;
        char const* m_szWhat;
    };
    // Distances are negative before the plane and positive behind it. The centre, the half sizes
    // 0.5 and 0.25 and their sums are exact in binary floating point, so the edge cases lie
    // exactly on the edge. The corner at 0.49 and 0.24 would fail if the two half sizes were
    // swapped.
    Case const aCases[] = {
        {-1.0f, 1.0f, 0.0f, 0.0f, true, "through the middle"},
        {-1.0f, 0.0f, 0.0f, 0.0f, true, "ending on the plane"},
        {0.0f, 1.0f, 0.0f, 0.0f, false, "starting on the plane"},
        {1.0f, -1.0f, 0.0f, 0.0f, false, "the other way"},
        {-1.0f, -0.5f, 0.0f, 0.0f, false, "stopping before"},
        {-1.0f, 1.0f, 0.49f, 0.24f, true, "inside a corner"},
        {-1.0f, 1.0f, 0.5f, 0.0f, false, "on the a edge"},
        {-1.0f, 1.0f, -0.5f, 0.0f, false, "on the other a edge"},
        {-1.0f, 1.0f, 0.0f, 0.25f, false, "on the b edge"},
        {-1.0f, 1.0f, 0.3f, 0.3f, false, "beyond b, inside a"},
        {-1.0f, -1.0f, 0.0f, 0.0f, false, "parallel before"},
        {0.0f, 0.0f, 0.0f, 0.0f, false, "parallel on the plane"},
    };
    for (uint8_t u8Direction = 0; u8Direction < 6; ++u8Direction)
    {
        // Mirrors the table for the even directions. In direction 0 the first case runs from x = 2
        // down to x = 0, in direction 1 from x = 0 up to x = 2, and both must cross.
        float const fSign = (u8Direction & 1) ? 1.0f : -1.0f;  // even directions cross decreasing
        for (Case const& c : aCases)
        {
            CVector3 const vA = At(u8Direction, fSign * c.m_fFrom, c.m_fA, c.m_fB);
            CVector3 const vB = At(u8Direction, fSign * c.m_fTo, c.m_fA, c.m_fB);
            EXPECT_EQ(KGateCrossed(Gate(u8Direction), vA, vB), c.m_bCrosses)
                << "direction " << int(u8Direction) << ": " << c.m_szWhat;
        }
    }
    // A slanted segment meeting the plane inside while both ends lie outside on a.
    EXPECT_TRUE(KGateCrossed(Gate(1), At(1, -1.0f, -1.4f, 0.0f), At(1, 1.0f, 1.4f, 0.0f)));
    // The reverse of the slanted case: the start lies inside on a, but halfway along, at the
    // plane, the offset is 1, beyond the half size 0.5. What counts is the meeting point and not
    // either end.
    EXPECT_FALSE(KGateCrossed(Gate(1), At(1, -1.0f, 0.0f, 0.0f), At(1, 1.0f, 2.0f, 0.0f)));
    // Numbers outside 0 to 5 name no direction, so such a gate must stay uncrossed by a segment
    // through its centre along any axis, either way.
    for (uint8_t u8Direction : {uint8_t(6), uint8_t(255)})
    {
        for (uint8_t u8As = 0; u8As < 6; ++u8As)
        {
            EXPECT_FALSE(KGateCrossed(Gate(u8Direction), At(u8As, -1.0f, 0, 0), At(u8As, 1.0f, 0, 0)));
            EXPECT_FALSE(KGateCrossed(Gate(u8Direction), At(u8As, 1.0f, 0, 0), At(u8As, -1.0f, 0, 0)));
        }
    }
    // Comparisons with NaN are false, so a crossing test has to be written such that this ends in
    // "not crossed" instead of slipping past a negated check.
    float const fNan = std::nanf("");
    EXPECT_FALSE(KGateCrossed(Gate(1), CVector3(fNan, 2.0f, 3.0f), At(1, 1.0f, 0, 0)));
}

// A world with one movable on a leaf and event detectors whose starters each
// raise their own compared data.
class CDetectTest : public ::testing::Test
{
protected:
    // Both are needed for the detectors to see the movable where MoveTo puts it; without the leaf
    // or the active flag it counts as standing at the origin.
    void SetUp() override
    {
        m_Movable.m_pLeaf = &m_Leaf;
        m_Movable.m_u8Active = 1;
    }
    // The starters point into m_Handles, which is declared after m_Events and so is destroyed
    // before it. They are emptied here so that no detector is left naming freed storage while it
    // is being destroyed.
    void TearDown() override
    {
        for (CKDetectorEvent& d : m_Events)
        {
            for (CTriggerStarter& s : d.m_aStarters)
            {
                s.m_ppEvents = nullptr;
                s.m_ui32Count = 0;
            }
        }
    }
    // Changes the leaf's matrix alone. The position recorded in the movable, from which gates
    // measure, stays behind until UpdateDetectedMovable runs.
    void MoveTo(float x, float y, float z) { m_Leaf.WorldMatrix().pos = {x, y, z}; }
    // A cube from 0 to 2 on each axis. The origin is one of its corners and faces count as inside,
    // so a movable that is inactive or has no leaf is inside this box.
    CMultiGeometry& Box()
    {
        CMultiGeometry& g = m_Zones.emplace_back();
        g.m_ui8Kind = CMultiGeometryBasic::eKindBox;
        g.m_uGeometry.m_oBox.m_vMin = CVector3(0.0f, 0.0f, 0.0f);
        g.m_uGeometry.m_oBox.m_vMax = CVector3(2.0f, 2.0f, 2.0f);
        return g;
    }
    // The default flags are bit 4, active, and bit 5, active by default. Each call adds one entry
    // to m_Events, m_Data and m_Handles, so the number of the call, from 0, is the index that
    // Fired takes.
    CKDetectorEvent& Event(CMultiGeometry& a_rZone, uint32_t a_u32Flags = 0x30)
    {
        CKDetectorEvent& d = m_Events.emplace_back();
        d.m_u32Flags = a_u32Flags;
        d.m_pZone = &a_rZone;
        d.m_pMovable = &m_Movable;
        m_Data.emplace_back();
        m_Handles.emplace_back();
        for (int t = 0; t < 3; ++t)
        {
            // A starter takes an array of pointers, not the data itself, so each type gets an
            // array of one pointer, kept in the fixture. The three data are separate, which lets
            // Fired tell the types apart.
            CKComparedData*& rHandle = m_Handles.back()[t];
            rHandle = &m_Data.back()[t];
            d.m_aStarters[t].m_ppEvents = &rHandle;
            d.m_aStarters[t].m_ui32Count = 1;
        }
        return d;
    }
    // Which starters fired since last asked: "E", "I", "L" in type order.
    std::string Fired(size_t a_uDetector)
    {
        std::string s;
        char const acNames[3] = {'E', 'I', 'L'};
        for (int t = 0; t < 3; ++t)
        {
            // Asking also consumes the event. A step whose events aren't read leaves them for the
            // next call, so the tests read after the steps they care about.
            if (m_Data[a_uDetector][t].TakeEvent())
            {
                s += acNames[t];
            }
        }
        return s;
    }

    kgl::CGraphicWorld m_Graphic;
    CKTestWorld& m_World = m_Graphic.m_World;
    CSGLeaf m_Leaf;
    CKDetectedMovable m_Movable;
    // Deques because adding at the end leaves the existing elements where they are. Detectors keep
    // addresses of zones and starters keep addresses of handles, and a growing vector would
    // invalidate both.
    std::deque<CMultiGeometry> m_Zones;
    std::deque<CKDetectorEvent> m_Events;
    std::deque<std::array<CKComparedData, 3>> m_Data;
    std::deque<std::array<CKComparedData*, 3>> m_Handles;
};

TEST_F(CDetectTest, BoxFacesCountAsInsideAndTransitionsFireTheirStarters)
{
    CKDetectorEvent& d = Event(Box());
    struct Step
    {
        CVector3 m_vAt;
        uint32_t m_u32Bits;
        char const* m_szFired;
    };
    // Bit 1 is entered, bit 2 inside and bit 3 left. Coming in sets 2 + 4 = 6, staying leaves 4,
    // going out gives 8 for one step, and the step after that gives 0. The second and third points
    // are opposite corners of the box; 2.01 is just past a face.
    Step const aSteps[] = {
        {CVector3(-1.0f, 1.0f, 1.0f), 0x0, ""},      {CVector3(2.0f, 2.0f, 2.0f), 0x6, "EI"},
        {CVector3(0.0f, 0.0f, 0.0f), 0x4, "I"},      {CVector3(1.0f, 2.01f, 1.0f), 0x8, "L"},
        {CVector3(1.0f, 1.0f, 3.0f), 0x0, ""},
    };
    for (Step const& s : aSteps)
    {
        MoveTo(s.m_vAt.x, s.m_vAt.y, s.m_vAt.z);
        d.Detect();
        EXPECT_EQ(d.m_u32Flags & 0xE, s.m_u32Bits) << s.m_vAt.x << " " << s.m_vAt.y << " " << s.m_vAt.z;
        EXPECT_EQ(Fired(0), s.m_szFired) << s.m_vAt.x << " " << s.m_vAt.y << " " << s.m_vAt.z;
    }
}

TEST_F(CDetectTest, SphereUsesProximityAndAnInactiveOrLeaflessMovableSitsAtTheOrigin)
{
    CMultiGeometry& sphere = m_Zones.emplace_back();
    sphere.m_ui8Kind = CMultiGeometryBasic::eKindSphere;
    // The origin is 0.5 from this centre, inside the radius of 1, so the inactive and the leafless
    // movable must both be reported as inside.
    sphere.m_uGeometry.m_oSphere.m_vCenter = CVector3(0.5f, 0.0f, 0.0f);
    sphere.m_uGeometry.m_oSphere.m_fRadius = 1.0f;
    sphere.m_uGeometry.m_oSphere.m_fSquaredRadius = 1.0f;
    CKDetectorEvent& d = Event(sphere);
    MoveTo(10.0f, 0.0f, 0.0f);
    d.Detect();
    EXPECT_EQ(Fired(0), "");
    m_Movable.m_u8Active = 0;
    d.Detect();
    EXPECT_EQ(Fired(0), "EI") << "inactive: seen at the origin, inside";
    m_Movable.m_u8Active = 1;
    // From the centre this is 0.7 on x and 0.8 on y: 0.49 + 0.64 = 1.13, more than the squared
    // radius of 1. A test against the sphere's bounding box would wrongly keep it inside.
    MoveTo(1.2f, 0.8f, 0.0f);  // within the radius on each axis, beyond it in distance
    d.Detect();
    EXPECT_EQ(Fired(0), "L");
    m_Movable.m_pLeaf = nullptr;
    d.Detect();
    EXPECT_EQ(Fired(0), "EI");
}

TEST_F(CDetectTest, DeactivationClearsAtTheNextStepAndReactivationInsideEntersAgain)
{
    CKDetectorEvent& d = Event(Box());
    MoveTo(1.0f, 1.0f, 1.0f);
    d.Detect();
    EXPECT_EQ(Fired(0), "EI");
    // The message changes the active bit at once but leaves the transition bits to the next
    // Detect. Readers don't see stale bits in between, because GetDetectionType also asks for the
    // active state.
    EXPECT_EQ(d.MessageProc(CKDetectorBase::c_usDeactivate, nullptr), 0u);
    EXPECT_EQ(d.m_u32Flags & 0xE, 0x6u) << "until the next step";
    EXPECT_FALSE(d.GetDetectionType(CKDetectorBase::eInside)) << "inactive answers false";
    // An inactive step clears the bits without raising the left event, although the movable was
    // inside.
    d.Detect();
    EXPECT_EQ(d.m_u32Flags & 0xE, 0x0u);
    EXPECT_EQ(Fired(0), "");
    EXPECT_EQ(d.MessageProc(CKDetectorBase::c_usActivate, nullptr), 0u);
    // The movable hasn't moved, but with the inside bit cleared this step counts as coming in
    // again.
    d.Detect();
    EXPECT_EQ(Fired(0), "EI");
    EXPECT_EQ(d.MessageProc(0x1102, nullptr), 1u);

    struct Case
    {
        uint32_t m_u32Kind;
        uint32_t m_u32Value;
        int m_iAnswer;
        bool m_bActive;
    };
    // Every case starts active, so value 1 is the one that shows a change. An unknown value or
    // kind is answered with 0 and must leave the state alone.
    for (Case c : {Case{50000, 1, 1, false}, Case{50000, 0, 1, true}, Case{50000, 2, 0, true}, Case{4, 1, 0, true}})
    {
        d.SetActive(true);
        SApplyGameState state{c.m_u32Kind, c.m_u32Value};
        EXPECT_EQ(d.SetGameState(&state), c.m_iAnswer) << c.m_u32Kind << " " << c.m_u32Value;
        EXPECT_EQ(d.IsActive(), c.m_bActive) << c.m_u32Kind << " " << c.m_u32Value;
    }
    // With the default bit off and the detector active, the two calls can be told apart: true
    // keeps the present state, false goes back to the default.
    d.m_u32Flags &= ~uint32_t(CKDetectorBase::eFlagActiveByDefault);
    d.SetDefaultState(true);
    EXPECT_TRUE(d.IsActive());
    d.SetDefaultState(false);
    EXPECT_FALSE(d.IsActive()) << "back to its default";
}

TEST_F(CDetectTest, AccessorsActiveAndPresent)
{
    CKDetectorEvent& d = Event(Box());
    CKDetectorMusic music;
    MoveTo(1.0f, 1.0f, 1.0f);
    d.Detect();
    struct Case
    {
        CKDetectorBase* m_pDetector;
        uint32_t m_u32Id;
        int m_iAnswer;
    };
    // GetInfo answers 0 when it has an accessor for the number and 1 when it has none, and then
    // the pointer must stay null. Number 2 is the active state, which both kinds have; number 100
    // is presence, which the music detector lacks. The result type is boolean either way.
    for (Case c : {Case{&d, 2, 0}, Case{&d, 100, 0}, Case{&d, 1, 1}, Case{&d, 999, 1}, Case{&music, 2, 0},
                   Case{&music, 100, 1}})
    {
        CKAccessorPointerInfoData info(c.m_u32Id);
        EXPECT_EQ(c.m_pDetector->GetInfo(&info, eGetInfoAccessor), c.m_iAnswer) << c.m_u32Id;
        EXPECT_EQ(info.m_pfAccessor != nullptr, c.m_iAnswer == 0) << c.m_u32Id;
        EXPECT_EQ(info.m_u32Result, uint32_t(eValueBool));
    }
    CKAccessorPointerInfoData present(100);
    d.GetInfo(&present, eGetInfoAccessor);
    EXPECT_EQ(present.m_pfAccessor(&d, 0).m_au8[0], 1);
    d.SetActive(false);
    EXPECT_EQ(present.m_pfAccessor(&d, 0).m_au8[0], 0) << "inside but inactive";
    CKAccessorPointerInfoData active(2);
    d.GetInfo(&active, eGetInfoAccessor);
    EXPECT_EQ(active.m_pfAccessor(&d, 0).m_au8[0], 0);
}

TEST_F(CDetectTest, TheServiceStepsLoadedSectorsLastFirstThenRecordsTheMovables)
{
    // Sector 0 names its detector in its first reference, sector 1 in its
    // second; sector 2 has none.
    CMultiGeometry& gate = m_Zones.emplace_back();
    gate.m_ui8Kind = CMultiGeometryBasic::eKindQuad;
    gate.m_uGeometry.m_oQuad = Gate(1);  // x increasing through x = 1
    CKDetectorEvent& d0 = Event(gate);
    CKDetectorEvent& d1 = Event(Box());
    // The usual 0x30 plus bit 8. It has the same kind of box and the same movable as d1 and stands
    // in the same sector list, so the flag alone accounts for its silence.
    CKDetectorEvent& skipped = Event(Box(), 0x130);
    CKSectorDetector sd0, sd1;
    sd0.m_ppDetectors = new CKDetectorBase*[1]{&d0};
    sd0.m_u32DetectorCount = 1;
    sd1.m_ppDetectors = new CKDetectorBase*[2]{&skipped, &d1};
    sd1.m_u32DetectorCount = 2;
    CKSector s0, s1, s2;
    s0.m_pSectorRef0 = &sd0;
    s1.m_pSectorRef0 = &gate;  // not a sector detector
    s1.m_pSectorRef1 = &sd1;
    EXPECT_EQ(s0.GetSectorDetector(), &sd0);
    EXPECT_EQ(s1.GetSectorDetector(), &sd1);
    EXPECT_EQ(s2.GetSectorDetector(), nullptr);
    CKLevel level;
    level.m_vpSectors = static_cast<CKSector**>(std::malloc(3 * sizeof(CKSector*)));
    level.m_vpSectors[0] = &s0;
    level.m_vpSectors[1] = &s1;
    level.m_vpSectors[2] = &s2;
    level.m_ui32NbSectors = 3;
    level.m_i32CurrentSector = 1;
    s0.m_ui16Number = 0;
    s1.m_ui16Number = 1;
    s0.m_ui16Flags = s1.m_ui16Flags = CKSector::eFlagLoaded;
    m_World.m_pPages->SetCurrentLevel(&level);

    CKSrvDetect service;
    // Made with new[] because the service's Destroy frees the array with delete[]. The movable it
    // names belongs to the fixture and isn't deleted there.
    service.m_ppMovables = new CKDetectedMovable*[1]{&m_Movable};
    service.m_u32MovableCount = 1;
    // Starts inactive so that its activation, and the recorded x of 0.5, can be put down to
    // PreSectorLoaded.
    m_Movable.m_u8Active = 0;
    m_Movable.m_u32Sector = 1;
    MoveTo(0.5f, 2.0f, 3.0f);
    service.PreSectorLoaded(1);
    EXPECT_EQ(m_Movable.m_u8Active, 1);
    EXPECT_EQ(m_Movable.m_avRecorded[0].x, 0.5f);

    // The segment runs from the recorded x = 0.5 to x = 1, and ending on the plane counts. A gate
    // raises entered without inside. At z = 3 the point is still outside the box, which ends at 2.
    MoveTo(1.0f, 2.0f, 3.0f);  // onto the gate's plane: crosses
    service.Update(nullptr);
    EXPECT_EQ(Fired(0), "E");
    EXPECT_EQ(m_Movable.m_avRecorded[0].x, 1.0f) << "recorded after the detectors";
    MoveTo(1.5f, 1.0f, 1.0f);  // from on the plane: no second crossing; into the box
    service.Update(nullptr);
    EXPECT_EQ(Fired(0), "");
    EXPECT_EQ(Fired(1), "EI");
    EXPECT_EQ(Fired(2), "") << "bit 8: not stepped by its sector";
    MoveTo(1.5f, 2.0f, 3.0f);  // out of the box, beyond the gate
    service.Update(nullptr);
    EXPECT_EQ(Fired(0), "");
    EXPECT_EQ(Fired(1), "L");
    // From x = 1.5 to x = 0.5 through the gate's centre. Crossing against the direction is
    // reported as left.
    MoveTo(0.5f, 2.0f, 3.0f);  // back through the gate the other way
    service.Update(nullptr);
    EXPECT_EQ(Fired(0), "L");

    // The bits are set by hand, so finding them clear afterwards is the work of UpdateInitialize.
    // It doesn't touch d0's active state, which SetDefaultState then restores from bit 5.
    d1.m_u32Flags |= CKDetectorBase::eFlagEvents;
    d0.SetActive(false);
    service.UpdateInitialize();
    EXPECT_EQ(d1.m_u32Flags & 0xE, 0u);
    service.SetDefaultState(false);
    EXPECT_TRUE(d0.IsActive());
    service.SectorUnload(1);
    EXPECT_EQ(m_Movable.m_u8Active, 0);

    // Only sector 0 loaded: sector 1's detectors rest.
    level.m_i32CurrentSector = 0;
    s1.m_ui16Flags = 0;
    MoveTo(10.0f, 10.0f, 10.0f);
    d1.m_u32Flags = 0x34;
    service.Update(nullptr);
    EXPECT_EQ(d1.m_u32Flags & 0xE, 0x4u);
    // The level is local to this test while the yellow pages belong to the fixture's world, so
    // they mustn't keep its address.
    m_World.m_pPages->SetCurrentLevel(nullptr);
}

TEST_F(CDetectTest, EverySectorStepSeesTheMovableWhereAndAsItIsThen)
{
    // Two detectors of sector A and one of sector B watch the same movable.
    CMultiGeometry& box = Box();
    CKDetectorEvent& a0 = Event(box);
    CKDetectorEvent& a1 = Event(box);
    CKDetectorEvent& b = Event(box);
    CKSectorDetector sa, sb;
    sa.m_ppDetectors = new CKDetectorBase*[2]{&a0, &a1};
    sa.m_u32DetectorCount = 2;
    sb.m_ppDetectors = new CKDetectorBase*[1]{&b};
    sb.m_u32DetectorCount = 1;

    MoveTo(1.0f, 1.0f, 1.0f);
    // Guards against keeping a movable's place from one sector's step to the next: the detectors
    // of one list agree with each other, yet a move between two steps has to be seen by the
    // second.
    sa.UpdateDetections(nullptr);
    EXPECT_EQ(Fired(0), "EI");
    EXPECT_EQ(Fired(1), "EI");
    MoveTo(3.0f, 1.0f, 1.0f);  // out, between the two sectors' steps
    sb.UpdateDetections(nullptr);
    EXPECT_EQ(Fired(2), "") << "sector B sees it where it is now";
    sa.UpdateDetections(nullptr);
    EXPECT_EQ(Fired(0), "L");
    EXPECT_EQ(Fired(1), "L");
    m_Movable.m_u8Active = 0;  // seen at the origin, a corner of the box
    sa.UpdateDetections(nullptr);
    EXPECT_EQ(Fired(0), "EI");
    EXPECT_EQ(Fired(1), "EI");
    m_Movable.m_u8Active = 1;
    // The leaf still stands at x = 3, so becoming active again takes the movable from the origin,
    // inside, to a place outside.
    sa.UpdateDetections(nullptr);
    EXPECT_EQ(Fired(0), "L");
    // Stepped on its own, a detector reads the leaf as well.
    MoveTo(1.0f, 1.0f, 1.0f);
    a0.Detect();
    EXPECT_EQ(Fired(0), "EI");
}

TEST_F(CDetectTest, AMusicDetectorThatActsStopsTheOnesAfterItThatFrame)
{
    CKSrvMusic music;
    music.m_u8PriorityLevels = 2;
    // One waiting slot for each of the two priority levels. Play list a keeps level 0 and b gets
    // level 1, so each detector's effect shows in a slot of its own.
    music.m_ppWaiting = new CKMusicPlayList*[2]();
    music.m_bEnabled = false;  // lists only wait: no streams needed
    CKMusicPlayList a, b;
    a.m_u8Flags = b.m_u8Flags = CKMusicPlayList::eFlagLoop;
    b.m_u8Priority = 1;
    music.m_ppPlayLists = new CKMusicPlayList*[2]{&a, &b};
    music.m_u32PlayListCount = 2;
    CMultiGeometry& box = Box();
    CKDetectorMusic m0, m1;
    for (CKDetectorMusic* p : {&m0, &m1})
    {
        p->m_u32Flags = 0x30;
        p->m_pZone = &box;
        p->m_pMovable = &m_Movable;
    }
    // Leads m1 to the second play list, b, while m0 leads to a, as the waiting slots show below.
    m1.m_u32Value = 1;
    music.m_ppDetectors = new CKDetectorBase*[2]{&m0, &m1};
    music.m_u32DetectorCount = 2;
    MoveTo(1.0f, 1.0f, 1.0f);
    // Both detectors contain the movable, but m0 comes first and acts, which ends the pass. The
    // untouched bits of m1 show that it wasn't even stepped.
    music.Update(nullptr);
    EXPECT_EQ(music.m_ppWaiting[0], &a);
    EXPECT_EQ(music.m_ppWaiting[1], nullptr) << "the second detector was not evaluated";
    EXPECT_EQ(m1.m_u32Flags & 0xE, 0u);
    // An inactive detector doesn't act, so the pass now goes on to m1.
    m0.SetActive(false);
    music.Update(nullptr);
    EXPECT_EQ(music.m_ppWaiting[1], &b);

    // Listed in a sector without bit 8 as well: its sector steps it too.
    CKSectorDetector sector;
    sector.m_ppDetectors = new CKDetectorBase*[1]{&m1};
    sector.m_u32DetectorCount = 1;
    // Emptied so that b can only have come back through the sector's own step.
    music.m_ppWaiting[1] = nullptr;
    sector.UpdateDetections(nullptr);
    EXPECT_EQ(music.m_ppWaiting[1], &b);
    music.m_ppDetectors[0] = nullptr;  // owned by the test
}

TEST_F(CDetectTest, LoadsCheckKindsAndFailOnShortData)
{
    CKDetectorEvent other;
    CMultiGeometryBasic basic;
    CMultiGeometry& zone = Box();
    // The records below refer to objects by their index here: 0 is a full zone, 1 the movable, 2 a
    // geometry of the basic class alone and 3 a detector.
    std::vector<IKSerializable*> objects{&zone, &m_Movable, &basic, &other};
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    // Seven 32-bit words, 28 bytes. The same function serves the good record, the ones with wrong
    // kinds and the cut ones, so that they differ in nothing else.
    auto record = [](uint32_t a_u32Zone, uint32_t a_u32Movable) {
        Bytes out;
        Put(out, uint32_t(0x20));
        Put(out, a_u32Zone);
        Put(out, a_u32Movable);
        Put(out, uint32_t(7));
        for (int i = 0; i < 3; ++i)
        {
            Put(out, uint32_t(0));
        }
        return out;
    };
    CKDetectorEvent d;
    CKTestMemFile good(record(0, 1), &loading);
    ASSERT_EQ(d.Load(&good, eSerializationLevel), 1);
    EXPECT_EQ(d.m_pZone, &zone);
    EXPECT_TRUE(d.IsActive()) << "bit 4 takes bit 5";
    // In turn: a basic geometry as the zone, a detector as the zone, and a detector as the
    // movable. The first shows that the zone check wants the derived class, not merely some
    // geometry.
    for (auto [zoneRef, movableRef] : {std::pair{2u, 1u}, std::pair{3u, 1u}, std::pair{0u, 3u}})
    {
        CKTestMemFile bad(record(zoneRef, movableRef), &loading);
        EXPECT_EQ(d.Load(&bad, eSerializationLevel), 0) << zoneRef << " " << movableRef;
    }
    KForEachStrictPrefix(record(0, 1), [&](Bytes const& a_Prefix, size_t a_uLength) {
        CKDetectorEvent e;
        CKTestMemFile f(a_Prefix, &loading);
        EXPECT_EQ(e.Load(&f, eSerializationLevel), 0) << a_uLength;
    });
    // A sector detector's list holds detectors only.
    Bytes sector;
    // Two detectors, both of them object 3, then one further object, the zone. The same reference
    // may stand in the list twice.
    Put(sector, uint32_t(2));
    Put(sector, uint32_t(3));
    Put(sector, uint32_t(3));
    Put(sector, uint32_t(1));
    Put(sector, uint32_t(0));
    CKSectorDetector sd;
    CKTestMemFile sf(sector, &loading);
    ASSERT_EQ(sd.Load(&sf, eSerializationLevel), 1);
    EXPECT_EQ(sd.m_ppDetectors[1], &other);
    // Byte 4 is the low byte of the first detector reference, after the four bytes of the count,
    // so on a little-endian machine 3 becomes 0 and the reference names the zone.
    sector[4] = 0;  // a zone in the detector list
    CKTestMemFile wrong(sector, &loading);
    EXPECT_EQ(sd.Load(&wrong, eSerializationLevel), 0);
    KForEachStrictPrefix(sector, [&](Bytes const& a_Prefix, size_t a_uLength) {
        CKSectorDetector s;
        CKTestMemFile f(a_Prefix, &loading);
        EXPECT_EQ(s.Load(&f, eSerializationLevel), 0) << a_uLength;
    });
    // A count with nothing behind it. With 8-byte pointers an array for it would take about 34 GB,
    // so the load has to refuse the count before it allocates.
    Bytes huge;
    Put(huge, uint32_t(0xFFFFFFFF));
    CKTestMemFile hf(huge, &loading);
    CKSrvDetect service;
    EXPECT_EQ(service.Load(&hf, eSerializationLevel), 0);
}

TEST(CDetectRegistrationTest, KindsAnswerTheirIdentsAndBases)
{
    CKTestWorld world;
    struct Case
    {
        unsigned m_uType;
        unsigned m_uId;
        std::vector<unsigned> m_Kinds;
    };
    // The idents are the class id times 64 plus the class type: 19 * 64 + 1 = 1217, 160 * 64 + 12
    // = 10252. Further entries are base classes, so 160 and 189 both also answer to 9996, and a
    // bare 1 or 12 is the base of the type.
    for (Case const& c : {Case{1, 19, {1217, 1}}, Case{12, 156, {9996, 12}}, Case{12, 157, {10060, 12}},
                          Case{12, 158, {10124, 12620, 12}}, Case{12, 160, {10252, 9996, 12}},
                          Case{12, 161, {10316, 12}}, Case{12, 189, {12108, 9996, 12}}, Case{1, 20, {1281, 1}},
                          Case{12, 187, {11980, 12}}})
    {
        IKBaseClass* p = world.m_Factory.CreateClass(c.m_uType, c.m_uId);
        ASSERT_NE(p, nullptr) << c.m_uId;
        for (unsigned uKind : c.m_Kinds)
        {
            EXPECT_TRUE(p->IsKindOfClass(uKind)) << c.m_uId << " " << uKind;
        }
        // A class mustn't claim the ident of one it doesn't derive from. 10252 is the event
        // detector itself, so that one is asked for 12108 instead, which shares its base 9996.
        EXPECT_FALSE(p->IsKindOfClass(c.m_uId == 160 ? 12108 : 10252)) << c.m_uId;
        world.m_Factory.DeleteClass(p);
    }
}
}  // namespace

namespace
{
// Level data may list a sector detector among its own objects, directly or
// through another: the game-state registration still ends.
TEST(CSectorDetectorTest, GameStateRegistrationEndsOnListsThatLoop)
{
    CKTestWorld world;
    CKDetectorEvent detector;
    CKSectorDetector a, b;
    a.m_ppDetectors = new CKDetectorBase*[1]{&detector};
    a.m_u32DetectorCount = 1;
    // Makes two loops: a lists itself, and a lists b, which lists a. A registration that followed
    // the lists without noticing where it had been would recurse until the stack ran out.
    a.m_ppObjects = new IKSerializable*[2]{&a, &b};
    a.m_u32ObjectCount = 2;
    b.m_ppObjects = new IKSerializable*[1]{&a};
    b.m_u32ObjectCount = 1;
    EXPECT_EQ(a.RecursiveRegistration(eSerializationActivePlayer), 1);
    // Enters the same loop at its other member, after one complete run from a.
    EXPECT_EQ(b.RecursiveRegistration(eSerializationActivePlayer), 1);
}
}  // namespace
