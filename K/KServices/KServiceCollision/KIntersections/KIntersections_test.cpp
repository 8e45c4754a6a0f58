// Intersection tests: every cell of the kind table on one near and one
// swept geometry, swapped volumes, the tolerances at their edges, and the
// volumes' velocity and collision value as the tests and the files see them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceCollision/KIntersections/KIntersections.h"

namespace
{
// Volumes made by the class factory on frames the test places; size 1 for
// every shape (sphere radius, box half extent, cylinder radius and half height).
class CVolumes
{
public:
    // The destructor body runs before the members are torn down, so the factory inside m_World is
    // still there when the volumes are handed back to it.
    ~CVolumes()
    {
        for (IKBoundingVolume* p : m_Made)
        {
            // Destroy comes before DeleteClass: once the factory has taken the object back, it can
            // no longer be called.
            p->Destroy();
            m_World.m_World.m_Factory.DeleteClass(p);
        }
    }

    // Makes a volume by class id and keeps ownership; callers must not delete the result. An id
    // the factory does not know, or an object that is no volume, records a failure and gives null,
    // which the callers here dereference unchecked, so pass only known ids.
    IKBoundingVolume* Make(unsigned a_uId, uint8_t a_u8Flags = 0)
    {
        auto* p = dynamic_cast<IKBoundingVolume*>(m_World.m_World.m_Factory.CreateClass(11, a_uId));
        if (!p)
        {
            ADD_FAILURE() << "no volume class " << a_uId;
            return nullptr;
        }
        m_Made.push_back(p);
        p->m_ui8BVFlags = a_u8Flags;
        p->m_fRadius = 1.0f;
        // The cast sorts shapes by base class, so aligned, oriented and moving boxes share this
        // branch. A half extent of 1 has a corner at sqrt(3), about 1.732; 1.75 lies just outside
        // it and is exact in binary, which keeps the expected depths exact.
        if (auto* pBox = dynamic_cast<IKBoundingBox*>(p))
        {
            pBox->m_v3HalfExtents = g_unitAllVector;
            p->m_fRadius = 1.75f;
        }
        // The rim of this cylinder is sqrt(2), about 1.414, from its centre, so 1.5 encloses it.
        if (auto* pCylinder = dynamic_cast<CKAACylinder*>(p))
        {
            pCylinder->m_fCylinderRadius = pCylinder->m_fHalfHeight = 1.0f;
            p->m_fRadius = 1.5f;
        }
        return p;
    }

    // A volume of the kind, not moving yet.
    IKBoundingVolume* OfKind(int a_iKind)
    {
        // Indexed by bounding kind, so the order must follow the kind enumeration: kind 2 is class
        // 15, kind 4 is class 7. The check on GetBoundingType below fails if the two drift apart.
        static constexpr unsigned c_auIds[c_iBoundingKindCount] = {14, 18, 15, 17, 7, 24};
        bool const bMoving = a_iKind == IKBoundingVolume::eShapeMovingSphere ||
                             a_iKind == IKBoundingVolume::eShapeMovingAxisAlignedBox;
        IKBoundingVolume* p = Make(c_auIds[a_iKind], bMoving ? IKBoundingVolume::eFlagMoving : 0);
        EXPECT_EQ(p->GetBoundingType(), a_iKind);
        return p;
    }

    // Writes only the position, so a rotation set earlier on the same volume stays. The scene
    // graph update must come after the write, otherwise the tests would run on the old placement.
    static void Place(IKBoundingVolume* a_pBV, CVector3 const& a_vAt)
    {
        a_pBV->LocalMatrix().pos = a_vAt;
        a_pBV->UpdateSceneGraph(true);
    }
    // Turned about y by the angle, at the position.
    static void PlaceTurned(IKBoundingVolume* a_pBV, CVector3 const& a_vAt, float a_fRadians)
    {
        // The three rows stay orthonormal for any angle, and angle 0 gives the unturned axes. An
        // eighth of a turn gives right = (0.707, 0, -0.707) and at = (0.707, 0, 0.707). The rows
        // are written before Place, whose update then covers rotation and position together.
        LwMatrix& m = a_pBV->LocalMatrix();
        float const c = std::cos(a_fRadians);
        float const s = std::sin(a_fRadians);
        m.right = {c, 0.0f, -s};
        m.up = {0.0f, 1.0f, 0.0f};
        m.at = {s, 0.0f, c};
        Place(a_pBV, a_vAt);
    }

    // Must stay a member of this class: the destructor needs its factory to delete the volumes.
    kgl::CGraphicWorld m_World;

private:
    // The owning list; a volume stays alive until the CVolumes object goes, even when a loop has
    // moved on to its next pair.
    std::vector<IKBoundingVolume*> m_Made;
};

// A contact set holding values no test writes, so that untouched fields show.
CContactSet Primed()
{
    // The bit 0x100 lies outside the bits the tests manage and must survive, while the low bits
    // all start set, so a test that forgets to clear them is caught. A hit with mask 0 must
    // therefore leave exactly 0x100.
    CContactSet cs;
    cs.m_ui32Mask = 0x100 | CContactSet::eMaskAll;
    cs.m_fUDeltaTime = -7.0f;
    cs.m_fdInterpenetration = -9.0f;
    // Three different non-zero components, so a kept, a negated and a freshly written normal can
    // be told apart.
    cs.m_v3Normale12 = CVector3(7.0f, 5.0f, 3.0f);
    cs.m_v3WorldContactPoint = CVector3(-4.0f, -5.0f, -6.0f);
    return cs;
}

// Compares without tolerance. That suits fields that were never written and results that must
// agree to the last bit; a NaN on either side fails, since it equals nothing.
void ExpectSameSet(CContactSet const& a_A, CContactSet const& a_B)
{
    EXPECT_EQ(a_A.m_ui32Mask, a_B.m_ui32Mask);
    EXPECT_EQ(a_A.m_fUDeltaTime, a_B.m_fUDeltaTime);
    EXPECT_EQ(a_A.m_fdInterpenetration, a_B.m_fdInterpenetration);
    EXPECT_EQ(a_A.m_v3Normale12, a_B.m_v3Normale12);
    EXPECT_EQ(a_A.m_v3WorldContactPoint, a_B.m_v3WorldContactPoint);
}

void ExpectNear(CVector3 const& a_v, CVector3 const& a_vExpected)
{
    EXPECT_NEAR(a_v.x, a_vExpected.x, 1e-5f);
    EXPECT_NEAR(a_v.y, a_vExpected.y, 1e-5f);
    EXPECT_NEAR(a_v.z, a_vExpected.z, 1e-5f);
}

// What one geometry gives: no contact, or the low mask bits with the normal's
// x (7 and -7: the primed normal kept or negated; else along x) and the
// interpenetration or contact time, whichever the mask holds.
struct SOutcome
{
    // When false, the other three fields are not looked at and the contact set must still be as
    // primed.
    bool m_bHit;
    // Read from the rows below: 1 is the contact time, 2 the interpenetration, 4 the normal and 8
    // the contact point. So 14 is a static contact with depth, normal and point, and 13 a forecast
    // with time, normal and point.
    uint32_t m_u32Mask;
    float m_fNormalX;
    // One number serves for both time and depth, so an outcome can hold only one of the two mask
    // bits.
    float m_fValue;
};
constexpr SOutcome c_Miss = {false, 0, 0.0f, 0.0f};

// Checks the written fields against the outcome and the unwritten ones against the primed values.
// The contact point is only checked for being left alone; its position is covered by the edge
// cases further down.
void ExpectOutcome(CContactSet const& a_cs, bool a_bHit, SOutcome const& a_Expected)
{
    CContactSet const primed = Primed();
    // A failed ASSERT leaves this helper only; the caller's loop goes on with the next geometry.
    ASSERT_EQ(a_bHit, a_Expected.m_bHit);
    if (!a_bHit)
    {
        ExpectSameSet(a_cs, primed);
        return;
    }
    EXPECT_EQ(a_cs.m_ui32Mask, 0x100 | a_Expected.m_u32Mask);
    // No unit normal has an x of 7, so that value can serve as a marker. The factor is then
    // exactly 1 or -1, which allows the comparison without tolerance.
    if (a_Expected.m_fNormalX == 7.0f || a_Expected.m_fNormalX == -7.0f)
    {
        float const f = a_Expected.m_fNormalX / 7.0f;
        EXPECT_EQ(a_cs.m_v3Normale12, CVector3(7.0f * f, 5.0f * f, 3.0f * f));
    }
    else
    {
        ExpectNear(a_cs.m_v3Normale12, CVector3(a_Expected.m_fNormalX, 0.0f, 0.0f));
    }
    if (a_Expected.m_u32Mask & CContactSet::eMaskContactTime)
    {
        EXPECT_NEAR(a_cs.m_fUDeltaTime, a_Expected.m_fValue, 1e-6f);
    }
    else
    {
        EXPECT_EQ(a_cs.m_fUDeltaTime, primed.m_fUDeltaTime);
    }
    if (a_Expected.m_u32Mask & CContactSet::eMaskInterpenetration)
    {
        EXPECT_NEAR(a_cs.m_fdInterpenetration, a_Expected.m_fValue, 1e-6f);
    }
    else
    {
        EXPECT_EQ(a_cs.m_fdInterpenetration, primed.m_fdInterpenetration);
    }
    if (!(a_Expected.m_u32Mask & CContactSet::eMaskContactPoint))
    {
        EXPECT_EQ(a_cs.m_v3WorldContactPoint, primed.m_v3WorldContactPoint);
    }
}

// Volume 1 at the origin, volume 2 along +x: near (1.5 away, both standing),
// or swept (3 away; a moving volume 1 moves by +2, a moving volume 2 by -2).
void SetUpPair(IKBoundingVolume* a_p1, IKBoundingVolume* a_p2, bool a_bSwept)
{
    // The velocities below are set for the near case too. Moving spheres still give the static
    // depth there, because they overlap at the start, and a moving box against another box gives
    // no contact. Swept, the gap is 3 - 1 - 1 = 1: one mover covers 2 and touches at 0.5, two
    // movers close at 4 and touch at 0.25.
    CVolumes::Place(a_p1, g_nullVector);
    CVolumes::Place(a_p2, CVector3(a_bSwept ? 3.0f : 1.5f, 0.0f, 0.0f));
    a_p1->SetVelocity(CVector3(2.0f, 0.0f, 0.0f));
    a_p2->SetVelocity(CVector3(-2.0f, 0.0f, 0.0f));
}

// One cell of the table: the kinds of volume 1 (row) and volume 2 (column), the function that must
// stand there, and what it gives on both geometries.
struct SCell
{
    int m_iKind1, m_iKind2;
    TIntersectionTest m_pTest;
    SOutcome m_Near, m_Swept;
};

// Static sphere, box and cylinder contacts, with the depth; a box or a
// cylinder met as a sphere of bounding radius 1.75 overlaps by 1.25.
constexpr SOutcome c_Push = {true, 14, 1.0f, 0.5f};
constexpr SOutcome c_PushBounding = {true, 14, 1.0f, 1.25f};
// Forecasts: one volume moves by 2 over a gap of 1, or both do.
constexpr SOutcome c_Half = {true, 13, 1.0f, 0.5f};
constexpr SOutcome c_Quarter = {true, 13, 1.0f, 0.25f};
// Mask 5 is time and normal without a contact point: two boxes meeting face to face give no single
// point.
constexpr SOutcome c_BoxHalf = {true, 5, 1.0f, 0.5f};
constexpr SOutcome c_BoxQuarter = {true, 5, 1.0f, 0.25f};
// Oriented boxes report only that they meet, with mask 0 and no normal written.
constexpr SOutcome c_OrientedKeep = {true, 0, 7.0f, 0.0f};
// With the aligned box first, the normal comes out negated even though it was never computed, so
// the primed (7, 5, 3) turns into (-7, -5, -3).
constexpr SOutcome c_OrientedNegate = {true, 0, -7.0f, 0.0f};

// Lists the 36 pairs by hand, rather than deriving them, so the table is checked against an
// independent source. A new kind needs a new row and column here, or the coverage check at the end
// of the first test fails.
std::vector<SCell> const& Cells()
{
    // A moving box is forecast only against other aligned boxes. Against a sphere it uses the
    // static test and misses when swept; against a moving sphere it counts as standing, so {4, 2}
    // gives 0.5 and not 0.25. Cylinders have static tests only, so their swept column is a miss
    // throughout. Two boxes of which one moves miss when near, because the box forecast reports no
    // contact for boxes that already overlap.
    static std::vector<SCell> const s_Cells = {
        {0, 0, FindSphere_Sphere_StaticIntersection, c_Push, c_Miss},
        {0, 1, FindSphere_OBB_StaticIntersection, c_Push, c_Miss},
        {0, 2, FindStaticSphere_DynamicSphere_ForecastIntersection, c_Push, c_Half},
        {0, 3, FindSphere_AABB_StaticIntersection, c_Push, c_Miss},
        {0, 4, FindSphere_AABB_StaticIntersection, c_Push, c_Miss},
        {0, 5, FindSphere_AACylinder_StaticIntersection, c_Push, c_Miss},
        {1, 0, FindOBB_Sphere_StaticIntersection, c_Push, c_Miss},
        {1, 1, FindOBB_OBB_StaticIntersection, c_OrientedKeep, c_Miss},
        {1, 2, FindStaticOBB_DynamicSphere_ForecastIntersection, c_Push, c_Half},
        {1, 3, FindOBB_AABB_StaticIntersection, c_OrientedKeep, c_Miss},
        {1, 4, FindOBB_AABB_StaticIntersection, c_OrientedKeep, c_Miss},
        {1, 5, FindSphere_AACylinder_StaticIntersection, c_PushBounding, c_Miss},
        {2, 0, FindDynamicSphere_StaticSphere_ForecastIntersection, c_Push, c_Half},
        {2, 1, FindDynamicSphere_StaticOBB_ForecastIntersection, c_Push, c_Half},
        {2, 2, FindDynamicSphere_DynamicSphere_ForecastIntersection, c_Push, c_Quarter},
        {2, 3, FindDynamicSphere_StaticAABB_ForecastIntersection, c_Push, c_Half},
        {2, 4, FindDynamicSphere_StaticAABB_ForecastIntersection, c_Push, c_Half},
        {2, 5, FindSphere_AACylinder_StaticIntersection, c_Push, c_Miss},
        {3, 0, FindAABB_Sphere_StaticIntersection, c_Push, c_Miss},
        {3, 1, FindAABB_OBB_StaticIntersection, c_OrientedNegate, c_Miss},
        {3, 2, FindStaticAABB_DynamicSphere_ForecastIntersection, c_Push, c_Half},
        {3, 3, FindAABB_AABB_StaticIntersection, {true, 8, 7.0f, 0.0f}, c_Miss},
        {3, 4, FindStaticAABB_DynamicAABB_ForecastIntersection, c_Miss, c_BoxHalf},
        {3, 5, FindSphere_AACylinder_StaticIntersection, c_PushBounding, c_Miss},
        {4, 0, FindAABB_Sphere_StaticIntersection, c_Push, c_Miss},
        {4, 1, FindAABB_OBB_StaticIntersection, c_OrientedNegate, c_Miss},
        {4, 2, FindStaticAABB_DynamicSphere_ForecastIntersection, c_Push, c_Half},
        {4, 3, FindDynamicAABB_StaticAABB_ForecastIntersection, c_Miss, c_BoxHalf},
        {4, 4, FindDynamicAABB_DynamicAABB_ForecastIntersection, c_Miss, c_BoxQuarter},
        {4, 5, FindSphere_AACylinder_StaticIntersection, c_PushBounding, c_Miss},
        {5, 0, FindAACylinder_Sphere_StaticIntersection, c_Push, c_Miss},
        {5, 1, FindAACylinder_Sphere_StaticIntersection, c_PushBounding, c_Miss},
        {5, 2, FindAACylinder_Sphere_StaticIntersection, c_Push, c_Miss},
        {5, 3, FindAACylinder_Sphere_StaticIntersection, c_PushBounding, c_Miss},
        {5, 4, FindAACylinder_Sphere_StaticIntersection, c_PushBounding, c_Miss},
        {5, 5, FindAACylinder_AACylinder_StaticIntersection, {true, 6, 1.0f, 0.5f}, c_Miss},
    };
    return s_Cells;
}
}  // namespace

TEST(KIntersectionsTest, EachCellOfTheKindTableRunsItsTest)
{
    CVolumes volumes;
    // Starts out null, so a cell that FillIntersectionTests leaves out shows up as a wrong
    // function in the comparison below.
    TIntersectionTest aTable[c_iBoundingKindCount][c_iBoundingKindCount] = {};
    FillIntersectionTests(aTable);
    // Marks the pairs the list covers; without it, a row missing from Cells() would go unnoticed.
    bool abReached[c_iBoundingKindCount][c_iBoundingKindCount] = {};
    for (SCell const& c : Cells())
    {
        SCOPED_TRACE(testing::Message() << "cell " << c.m_iKind1 << ", " << c.m_iKind2);
        abReached[c.m_iKind1][c.m_iKind2] = true;
        EXPECT_EQ(aTable[c.m_iKind1][c.m_iKind2], c.m_pTest);
        IKBoundingVolume* p1 = volumes.OfKind(c.m_iKind1);
        IKBoundingVolume* p2 = volumes.OfKind(c.m_iKind2);
        // Both geometries reuse the same two volumes. That works because SetUpPair sets position
        // and velocity anew; the contact set has to be primed again for each run.
        for (bool bSwept : {false, true})
        {
            SCOPED_TRACE(bSwept ? "swept" : "near");
            SetUpPair(p1, p2, bSwept);
            CContactSet cs = Primed();
            bool const bHit = aTable[c.m_iKind1][c.m_iKind2](p1, p2, &cs);
            ExpectOutcome(cs, bHit, bSwept ? c.m_Swept : c.m_Near);
        }
    }
    for (int i = 0; i < c_iBoundingKindCount; ++i)
    {
        for (int j = 0; j < c_iBoundingKindCount; ++j)
        {
            EXPECT_TRUE(abReached[i][j]) << i << ", " << j;
        }
    }
}

// Runs each pair of different kinds through cell [k1][k2] and through [k2][k1] with the arguments
// exchanged. Time, depth, point and mask must be identical and the normal exactly opposite.
TEST(KIntersectionsTest, SwappingTheVolumesNegatesTheNormalOnly)
{
    // Every pair of kinds both ways, on the cells' two geometries and on an
    // offset off the axes, standing and swept.
    CVolumes volumes;
    // Unit spheres overlap at the third offset, whose length is about 1.36, and are apart at the
    // fourth, about 2.62, where only movement can bring them together.
    CVector3 const avOffsets[] = {CVector3(1.5f, 0.0f, 0.0f), CVector3(3.0f, 0.0f, 0.0f),
                                  CVector3(1.1f, 0.4f, -0.7f), CVector3(2.2f, 0.6f, -1.3f)};
    int iContacts = 0;
    for (int k1 = 0; k1 < c_iBoundingKindCount; ++k1)
    {
        // Starting at k1 + 1 gives 15 pairs of different kinds, which makes 60 runs over the four
        // offsets.
        for (int k2 = k1 + 1; k2 < c_iBoundingKindCount; ++k2)
        {
            IKBoundingVolume* p1 = volumes.OfKind(k1);
            IKBoundingVolume* p2 = volumes.OfKind(k2);
            for (CVector3 const& vOffset : avOffsets)
            {
                SCOPED_TRACE(testing::Message() << k1 << ", " << k2 << " at " << vOffset.x << " " << vOffset.y);
                CVolumes::Place(p1, g_nullVector);
                CVolumes::Place(p2, vOffset);
                p1->SetVelocity(CVector3(1.5f, -0.2f, 0.3f));
                p2->SetVelocity(CVector3(-1.0f, 0.1f, 0.4f));
                CContactSet forward = Primed();
                CContactSet backward = Primed();
                // These calls go through the shared table g_aIntersectionTests and not a locally
                // filled one, so they also show that it is ready for use.
                bool const bForward = g_aIntersectionTests[k1][k2](p1, p2, &forward);
                bool const bBackward = g_aIntersectionTests[k2][k1](p2, p1, &backward);
                ASSERT_EQ(bForward, bBackward);
                if (bForward)
                {
                    ++iContacts;
                    // Negated only after a hit, since a miss writes nothing and both sets still
                    // hold the primed normal. It also fits the oriented boxes: one order keeps (7,
                    // 5, 3), the other negates it, and this turns it back.
                    backward.m_v3Normale12 = CVector3(-backward.m_v3Normale12.x, -backward.m_v3Normale12.y,
                                                      -backward.m_v3Normale12.z);
                }
                ExpectSameSet(forward, backward);
            }
        }
    }
    // Guards against the comparison passing on misses alone: at least half of the 60 runs must be
    // real contacts.
    EXPECT_GE(iContacts, 30);  // most pairs meet on one geometry at least
}

namespace
{
// One edge case: two volumes (class id, flags, position, velocity, and the
// shape's size where it is not 1), the test to run, and what it must give.
struct SVolumeSetUp
{
    unsigned m_uId;
    uint8_t m_u8Flags;
    CVector3 m_vAt;
    CVector3 m_vVelocity;
    CVector3 m_vSize;  // half extents, or cylinder radius and half height in x and y, or radius in x
    float m_fTurn = 0.0f;  // radians about y
};
// The expected values start at 0, which is enough for a miss, where they are not read. A hit must
// spell out all of them, with the primed value for a field the mask leaves out.
struct SEdge
{
    char const* m_pName;
    SVolumeSetUp m_1, m_2;
    TIntersectionTest m_pTest;
    bool m_bHit;
    uint32_t m_u32Mask = 0;
    float m_fTime = 0.0f, m_fDepth = 0.0f;
    CVector3 m_vNormal = {}, m_vPoint = {};  // primed values where the mask leaves them
};

// Makes the volume and replaces the unit size from Make by the row's own. The bounding radius is
// computed exactly here, for example sqrt(1 + 1 + 4), about 2.449, for half extents (1, 1, 2), and
// not rounded up as in Make.
void PlaceVolume(CVolumes& a_Volumes, IKBoundingVolume*& a_p, SVolumeSetUp const& a_S)
{
    a_p = a_Volumes.Make(a_S.m_uId, a_S.m_u8Flags);
    if (auto* pBox = dynamic_cast<IKBoundingBox*>(a_p))
    {
        pBox->m_v3HalfExtents = a_S.m_vSize;
        a_p->m_fRadius = std::sqrt(a_S.m_vSize.x * a_S.m_vSize.x + a_S.m_vSize.y * a_S.m_vSize.y +
                                   a_S.m_vSize.z * a_S.m_vSize.z);
    }
    else if (auto* pCylinder = dynamic_cast<CKAACylinder*>(a_p))
    {
        // Only x and y count for a cylinder, so a row's z may hold anything; a sphere likewise
        // uses x alone.
        pCylinder->m_fCylinderRadius = a_S.m_vSize.x;
        pCylinder->m_fHalfHeight = a_S.m_vSize.y;
        a_p->m_fRadius = std::sqrt(a_S.m_vSize.x * a_S.m_vSize.x + a_S.m_vSize.y * a_S.m_vSize.y);
    }
    else
    {
        a_p->m_fRadius = a_S.m_vSize.x;
    }
    // A row without a turn passes angle 0, which writes the unturned axes.
    CVolumes::PlaceTurned(a_p, a_S.m_vAt, a_S.m_fTurn);
    a_p->SetVelocity(a_S.m_vVelocity);
}
}  // namespace

// Runs single tests directly, not through the table, on geometries where a comparison, a tie or a
// zero length decides the result.
TEST(KIntersectionsTest, EdgesOfTheToleranceRules)
{
    constexpr uint8_t c_u8Moving = IKBoundingVolume::eFlagMoving;
    CVector3 const vOne = g_unitAllVector;
    float const c_fEighth = 0.78539816f;
    // Equals the right row that PlaceTurned writes for this angle, so expected normals and points
    // can be given along the turned box's own axis.
    CVector3 const vRight(std::cos(c_fEighth), 0, -std::sin(c_fEighth));
    auto Along = [](CVector3 const& a_v, float a_f) { return CVector3(a_v.x * a_f, a_v.y * a_f, a_v.z * a_f); };
    // Serves as the origin, as zero velocity and, in the last row, as size 0.
    CVector3 const vStill = g_nullVector;
    CContactSet const primed = Primed();
    // The four primed values below stand in a row wherever the test must leave that field alone.
    CVector3 const vKeep = primed.m_v3Normale12;
    CVector3 const vNoPoint = primed.m_v3WorldContactPoint;
    float const fNoTime = primed.m_fUDeltaTime;
    float const fNoDepth = primed.m_fdInterpenetration;
    // Rows often come in pairs around a limit. Spheres exactly 2 apart miss, while cylinders at
    // the same distance hit with depth 0. Spheres offset by 1 in y touch when x falls to sqrt(3),
    // about 1.7320508, so a start at 2.7320512 and a move of -1 touch just past u = 1 and still
    // count, while 2.7320608 gives about 1.00001 and does not.
    SEdge const aEdges[] = {
        {"spheres exactly R apart do not touch", {14, 0, vStill, vStill, vOne},
         {14, 0, CVector3(2, 0, 0), vStill, vOne}, FindSphere_Sphere_StaticIntersection, false},
        {"cylinders exactly R apart touch", {24, 0, vStill, vStill, vOne}, {24, 0, CVector3(0, 0.5f, 2), vStill, vOne},
         FindAACylinder_AACylinder_StaticIntersection, true, 6, fNoTime, 0.0f, CVector3(0, 0, 1), vNoPoint},
        {"cylinders one above the other touch", {24, 0, vStill, vStill, vOne},
         {24, 0, CVector3(0, 2, 0), vStill, vOne}, FindAACylinder_AACylinder_StaticIntersection, true, 2, fNoTime,
         2.0f, vKeep, vNoPoint},
        {"spheres with one centre", {14, 0, CVector3(1, 2, 3), vStill, vOne},
         {14, 0, CVector3(1, 2, 3), vStill, CVector3(0.5f, 0, 0)}, FindSphere_Sphere_StaticIntersection, true, 10,
         fNoTime, 1.5f, vKeep, CVector3(1, 2, 3)},
        {"spheres overlapping: point in the middle of the overlap", {14, 0, vStill, vStill, CVector3(2, 0, 0)},
         {14, 0, CVector3(0, 2.5f, 0), vStill, vOne}, FindSphere_Sphere_StaticIntersection, true, 14, fNoTime, 0.5f,
         CVector3(0, 1, 0), CVector3(0, 1.75f, 0)},
        {"moving spheres touching at the start", {15, c_u8Moving, vStill, CVector3(5, 0, 0), vOne},
         {15, c_u8Moving, vStill, CVector3(-5, 0, 0), vOne}, FindDynamicSphere_DynamicSphere_ForecastIntersection,
         true, 10, fNoTime, 2.0f, vKeep, vStill},
        {"centre half way on x and y takes the x face", {17, 0, vStill, vStill, CVector3(1, 1, 2)},
         {14, 0, CVector3(0, 0, 0.5f), vStill, CVector3(0.5f, 0, 0)}, FindAABB_Sphere_StaticIntersection, true, 6,
         fNoTime, 1.5f, CVector3(1, 0, 0), vNoPoint},
        {"centre nearest the lower y face", {17, 0, vStill, vStill, CVector3(1, 1, 2)},
         {14, 0, CVector3(0.1f, -0.75f, 0), vStill, CVector3(0.5f, 0, 0)}, FindAABB_Sphere_StaticIntersection, true,
         6, fNoTime, 0.75f, CVector3(0, -1, 0), vNoPoint},
        {"centre on a face: depth only", {17, 0, vStill, vStill, vOne}, {14, 0, CVector3(0, 0, 1), vStill,
         CVector3(0.5f, 0, 0)}, FindAABB_Sphere_StaticIntersection, true, 2, fNoTime, 0.5f, vKeep, vNoPoint},
        {"centre inside an oriented box not turned", {18, 0, vStill, vStill, CVector3(1, 1, 2)},
         {14, 0, CVector3(0, 0, 0.5f), vStill, CVector3(0.5f, 0, 0)}, FindOBB_Sphere_StaticIntersection, true, 6,
         fNoTime, 1.5f, CVector3(1, 0, 0), vNoPoint},
        {"moving sphere starting inside a box gets the static result", {17, 0, vStill, vStill, vOne},
         {15, c_u8Moving, CVector3(0.2f, 0, 0), CVector3(0.1f, 0, 0), CVector3(0.5f, 0, 0)},
         FindStaticAABB_DynamicSphere_ForecastIntersection, true, 6, fNoTime, 1.3f, CVector3(1, 0, 0), vNoPoint},
        {"moving sphere overlapping a box at the start", {17, 0, vStill, vStill, vOne},
         {15, c_u8Moving, CVector3(1.2f, 0, 0), CVector3(0.1f, 0, 0), CVector3(0.5f, 0, 0)},
         FindStaticAABB_DynamicSphere_ForecastIntersection, true, 14, fNoTime, 0.3f, CVector3(1, 0, 0),
         CVector3(0.85f, 0, 0)},
        {"corner crossed: x entered last", {17, 0, vStill, vStill, vOne},
         {15, c_u8Moving, CVector3(-3, 0, -2.5f), CVector3(4, 0, 4), CVector3(0.5f, 0, 0)},
         FindStaticAABB_DynamicSphere_ForecastIntersection, true, 13, 0.375f, fNoDepth, CVector3(-1, 0, 0),
         CVector3(-1, 0, -1)},
        {"corner crossed: z entered last", {17, 0, vStill, vStill, vOne},
         {15, c_u8Moving, CVector3(3, 0, -4), CVector3(-4, 0, 4), CVector3(0.5f, 0, 0)},
         FindStaticAABB_DynamicSphere_ForecastIntersection, true, 13, 0.625f, fNoDepth, CVector3(0, 0, -1),
         CVector3(0.5f, 0, -1.0f)},
        {"corner crossed through its edge: the first axis", {17, 0, vStill, vStill, vOne},
         {15, c_u8Moving, CVector3(-3, 0, -3), CVector3(4, 0, 4), CVector3(0.5f, 0, 0)},
         FindStaticAABB_DynamicSphere_ForecastIntersection, true, 13, 0.375f, fNoDepth, CVector3(-1, 0, 0),
         CVector3(-1, 0, -1.5f)},
        // An oriented box turned an eighth about y: its rows are the axes.
        {"sphere off a turned box's right face", {18, 0, vStill, vStill, vOne, c_fEighth},
         {14, 0, Along(vRight, 1.3f), vStill, CVector3(0.5f, 0, 0)}, FindOBB_Sphere_StaticIntersection, true, 14,
         fNoTime, 0.2f, vRight, Along(vRight, 0.9f)},
        {"sphere in the corner of the box not turned, apart from the turned one", {18, 0, vStill, vStill, vOne,
         c_fEighth}, {14, 0, CVector3(1.2f, 0, 1.2f), vStill, CVector3(0.5f, 0, 0)},
         FindOBB_Sphere_StaticIntersection, false},
        {"turned boxes apart along the first box's at axis", {18, 0, vStill, vStill, vOne, c_fEighth},
         {18, 0, CVector3(1.9f, 0, 1.9f), vStill, vOne}, FindOBB_OBB_StaticIntersection, false},
        {"turned box meeting a box not turned: mask 0, nothing else written", {18, 0, vStill, vStill, vOne,
         c_fEighth}, {17, 0, CVector3(2.3f, 0, 0), vStill, vOne}, FindOBB_AABB_StaticIntersection, true, 0, fNoTime,
         fNoDepth, vKeep, vNoPoint},
        {"turned boxes meeting", {18, 0, vStill, vStill, vOne, c_fEighth},
         {18, 0, CVector3(1.9f, 0.5f, 1.2f), vStill, vOne, 0.3f}, FindOBB_OBB_StaticIntersection, true, 0, fNoTime,
         fNoDepth, vKeep, vNoPoint},
        {"sphere swept into a turned box", {18, 0, vStill, vStill, vOne, c_fEighth},
         {15, c_u8Moving, CVector3(-4, 0, 0.5f), CVector3(4, 0, 0), CVector3(0.5f, 0, 0)},
         FindStaticOBB_DynamicSphere_ForecastIntersection, true, 13, 0.594670f, fNoDepth, Along(vRight, -1.0f),
         CVector3(-1.267767f, 0, 0.146447f)},
        {"oriented box: swept spheres apart", {18, 0, vStill, vStill, vOne},
         {15, c_u8Moving, CVector3(0, 6, 0), CVector3(3, 0, 0), CVector3(0.5f, 0, 0)},
         FindStaticOBB_DynamicSphere_ForecastIntersection, false},
        {"moving sphere stopping short of a box", {17, 0, vStill, vStill, vOne},
         {15, c_u8Moving, CVector3(-3, 0, 0), CVector3(1, 0, 0), CVector3(0.5f, 0, 0)},
         FindStaticAABB_DynamicSphere_ForecastIntersection, false},
        {"boxes overlapping at the start", {17, 0, vStill, vStill, vOne}, {7, c_u8Moving, CVector3(1.5f, 0, 0),
         CVector3(-1, 0, 0), vOne}, FindStaticAABB_DynamicAABB_ForecastIntersection, false},
        {"boxes touching at the start", {17, 0, vStill, vStill, vOne}, {7, c_u8Moving, CVector3(2, 0, 0),
         CVector3(-1, 0, 0), vOne}, FindStaticAABB_DynamicAABB_ForecastIntersection, false},
        {"box moving away", {17, 0, vStill, vStill, vOne}, {7, c_u8Moving, CVector3(3, 0, 0), CVector3(1, 0, 0),
         vOne}, FindStaticAABB_DynamicAABB_ForecastIntersection, false},
        {"box passing beside", {17, 0, vStill, vStill, vOne}, {7, c_u8Moving, CVector3(3, 0, 2.5f),
         CVector3(-2, 0, 0), vOne}, FindStaticAABB_DynamicAABB_ForecastIntersection, false},
        {"box arriving from below", {17, 0, vStill, vStill, vOne}, {7, c_u8Moving, CVector3(0.5f, -4, 0),
         CVector3(0, 4, 0), vOne}, FindStaticAABB_DynamicAABB_ForecastIntersection, true, 5, 0.5f, fNoDepth,
         CVector3(0, -1, 0), vNoPoint},
        // Grazing, so that the swept pre-test on x lets u past 1 through.
        {"sphere at u = 1.0000005 counts", {14, 0, vStill, vStill, vOne},
         {15, c_u8Moving, CVector3(2.7320512f, 1, 0), CVector3(-1, 0, 0), vOne},
         FindStaticSphere_DynamicSphere_ForecastIntersection, true, 13, 1.0000005f, fNoDepth,
         CVector3(0.8660254f, 0.5f, 0), CVector3(0.8660254f, 0.5f, 0)},
        {"sphere at u = 1.00001 does not", {14, 0, vStill, vStill, vOne},
         {15, c_u8Moving, CVector3(2.7320608f, 1, 0), CVector3(-1, 0, 0), vOne},
         FindStaticSphere_DynamicSphere_ForecastIntersection, false},
        {"spheres moving apart", {15, c_u8Moving, vStill, CVector3(-0.5f, 0, -0.5f), vOne},
         {15, c_u8Moving, CVector3(1.5f, 0, 1.5f), CVector3(0.5f, 0, 0.5f), vOne},
         FindDynamicSphere_DynamicSphere_ForecastIntersection, false},
        {"spheres moving together, side by side", {15, c_u8Moving, vStill, CVector3(1, 0, 0), vOne},
         {15, c_u8Moving, CVector3(1.5f, 0, 1.5f), CVector3(1, 0, 0), vOne},
         FindDynamicSphere_DynamicSphere_ForecastIntersection, false},
        {"sphere above a cylinder", {24, 0, vStill, vStill, vOne}, {14, 0, CVector3(0.5f, 1.5f, 0), vStill, vOne},
         FindAACylinder_Sphere_StaticIntersection, true, 14, fNoTime, 0.5f, CVector3(0, 1, 0),
         CVector3(0.5f, 0.75f, 0)},
        {"sphere beside a cylinder's rim", {24, 0, vStill, vStill, vOne},
         {14, 0, CVector3(1.3f, -1.4f, 0), vStill, vOne}, FindAACylinder_Sphere_StaticIntersection, true, 14,
         fNoTime, 0.5f, CVector3(0.6f, -0.8f, 0), CVector3(0.85f, -0.8f, 0)},
        {"sphere beyond a cylinder's rim", {24, 0, vStill, vStill, vOne},
         {14, 0, CVector3(1.8f, -1.8f, 0), vStill, vOne}, FindAACylinder_Sphere_StaticIntersection, false},
        {"centre inside a cylinder", {24, 0, vStill, vStill, CVector3(1, 2, 0)},
         {14, 0, CVector3(0, 0.5f, 0.6f), vStill, CVector3(0.5f, 0, 0)}, FindAACylinder_Sphere_StaticIntersection,
         true, 14, fNoTime, 0.5f + std::sqrt(1.5f * 1.5f + 0.4f * 0.4f),
         CVector3(0, 1.5f / std::sqrt(2.41f), 0.4f / std::sqrt(2.41f)), CVector3(0, 0.5f, 0.6f)},
        {"centre on a cylinder's axis", {24, 0, vStill, vStill, CVector3(1, 2, 0)},
         {14, 0, CVector3(0, -1.5f, 0), vStill, CVector3(0.5f, 0, 0)}, FindAACylinder_Sphere_StaticIntersection,
         true, 14, fNoTime, 0.5f + std::sqrt(0.25f + 1.0f),
         CVector3(1.0f / std::sqrt(1.25f), -0.5f / std::sqrt(1.25f), 0), CVector3(0, -1.5f, 0)},
        {"centre exactly on a cylinder's rim", {24, 0, vStill, vStill, vOne},
         {14, 0, CVector3(0, 1, 1), vStill, CVector3(0.5f, 0, 0)}, FindAACylinder_Sphere_StaticIntersection, true, 10,
         fNoTime, 0.5f, vKeep, CVector3(0, 1, 1)},
        {"boxes overlapping: point in the overlap's centre", {17, 0, vStill, vStill, vOne},
         {17, 0, CVector3(1.5f, -1, 0.5f), vStill, vOne}, FindAABB_AABB_StaticIntersection, true, 8, fNoTime,
         fNoDepth, vKeep, CVector3(0.75f, -0.5f, 0.25f)},
        {"boxes touching on a face", {17, 0, vStill, vStill, vOne}, {17, 0, CVector3(2, 0, 0), vStill, vOne},
         FindAABB_AABB_StaticIntersection, false},
        // Points meeting have no line of centres: the normal is kept, never a NaN.
        {"spheres of radius 0 meeting", {14, 0, vStill, vStill, vStill},
         {15, c_u8Moving, CVector3(-1, 0, 0), CVector3(2, 0, 0), vStill},
         FindStaticSphere_DynamicSphere_ForecastIntersection, true, 9, 0.5f, fNoDepth, vKeep, vStill},
    };
    CVolumes volumes;
    for (SEdge const& e : aEdges)
    {
        SCOPED_TRACE(e.m_pName);
        IKBoundingVolume* p1 = nullptr;
        IKBoundingVolume* p2 = nullptr;
        PlaceVolume(volumes, p1, e.m_1);
        PlaceVolume(volumes, p2, e.m_2);
        CContactSet cs = Primed();
        // An ASSERT in the test body ends the test, so a wrong hit or miss hides the rows after
        // it.
        ASSERT_EQ(e.m_pTest(p1, p2, &cs), e.m_bHit);
        if (!e.m_bHit)
        {
            // A miss must leave the set exactly as primed, including the low mask bits.
            ExpectSameSet(cs, primed);
            continue;
        }
        EXPECT_EQ(cs.m_ui32Mask, 0x100 | e.m_u32Mask);
        // Tight enough to tell 1.0000005 from a time clamped to 1. For the corner rows, the box
        // grown by the radius reaches 1.5: from (-3, 0, -2.5) with a move of 4 on both axes, x
        // enters at 1.5 / 4 = 0.375 and z at 1 / 4 = 0.25, and the later entry is the contact.
        EXPECT_NEAR(cs.m_fUDeltaTime, e.m_fTime, 2e-7f);
        // For a centre inside a box, the depth is the way to the nearest face plus the radius: x =
        // 0.2 gives 0.8 + 0.5 = 1.3. Inside a cylinder it is measured to the rim: 1.5 below the
        // top and 0.4 from the side give sqrt(2.41) + 0.5.
        EXPECT_NEAR(cs.m_fdInterpenetration, e.m_fDepth, 1e-6f);
        // Where no direction exists, as with coinciding centres or a centre on a face or rim, the
        // row expects the primed normal, so a division by zero length would show here as a NaN.
        ExpectNear(cs.m_v3Normale12, e.m_vNormal);
        // The point lies in the middle of the overlap: a sphere of radius 2 at the origin and one
        // of radius 1 at y = 2.5 share 1.5 to 2, hence 1.75.
        ExpectNear(cs.m_v3WorldContactPoint, e.m_vPoint);
    }
}

// Ties the velocity a volume reports to the motion its forecast uses. Kinds that cannot move must
// report zero whatever was set, and must not reach the partner.
TEST(KIntersectionsTest, AVolumesVelocityIsTheDisplacementItsForecastUses)
{
    // Volume 2 three away from its partner (gap 1); a moving one closes it at 1 / speed.
    struct SRow
    {
        unsigned m_uId;
        uint8_t m_u8Flags;
        unsigned m_uPartnerId;
        bool m_bMoving;
    };
    constexpr uint8_t c_u8Moving = IKBoundingVolume::eFlagMoving;
    // A moving volume gets a standing partner of its own shape, so its speed alone closes the gap;
    // the standing kinds are paired with themselves.
    SRow const aRows[] = {
        {15, c_u8Moving, 14, true},  {7, c_u8Moving, 17, true},  {14, 0, 14, false},
        {17, 0, 17, false},          {18, 0, 18, false},         {24, 0, 24, false},
    };
    CVolumes volumes;
    for (SRow const& r : aRows)
    {
        SCOPED_TRACE(r.m_uId);
        IKBoundingVolume* pPartner = volumes.Make(r.m_uPartnerId);
        IKBoundingVolume* pVolume = volumes.Make(r.m_uId, r.m_u8Flags);
        CVolumes::Place(pPartner, g_nullVector);
        CVolumes::Place(pVolume, CVector3(3, 0, 0));
        // Looked up by the types the volumes report, with the partner as volume 1, so the moving
        // volume is the second argument.
        TIntersectionTest const pTest =
            g_aIntersectionTests[pPartner->GetBoundingType()][pVolume->GetBoundingType()];
        // Two speeds show that the time follows the velocity: the gap of 1 closes at 0.5 for speed
        // 2 and at 0.25 for speed 4.
        for (float fSpeed : {2.0f, 4.0f})
        {
            CVector3 const vVelocity(-fSpeed, 0, 0);
            pVolume->SetVelocity(vVelocity);
            // SetVelocity may be called on a standing volume; it has no effect on what GetVelocity
            // returns.
            EXPECT_EQ(pVolume->GetVelocity(), r.m_bMoving ? vVelocity : g_nullVector);
            CContactSet cs = Primed();
            bool const bHit = pTest(pPartner, pVolume, &cs);
            ASSERT_EQ(bHit, r.m_bMoving);
            if (bHit)
            {
                EXPECT_NEAR(cs.m_fUDeltaTime, 1.0f / fSpeed, 1e-6f);
            }
        }
        // After the loop this holds the last velocity, (-4, 0, 0), and the stored displacement
        // must be the same vector.
        if (auto* pSphere = dynamic_cast<CKDynamicBoundingSphere*>(pVolume))
        {
            EXPECT_EQ(pSphere->m_v3Displacement, pSphere->GetVelocity());
        }
        if (auto* pBox = dynamic_cast<CKDynamicAABB*>(pVolume))
        {
            EXPECT_EQ(pBox->m_v3Displacement, pBox->GetVelocity());
        }
    }
}

// With the tracking flag the velocity is not set from outside but comes from the change of
// position between two UpdateAndExtract calls.
TEST(KIntersectionsTest, ATrackingSphereMovesByItsFramesMoveFromWhereItWas)
{
    CVolumes volumes;
    IKBoundingVolume* pStill = volumes.Make(14);
    IKBoundingVolume* pTracking =
        volumes.Make(15, IKBoundingVolume::eFlagMoving | IKBoundingVolume::eFlagTracksMotion);
    auto* pSphere = static_cast<CKDynamicBoundingSphere*>(pTracking);
    CVolumes::Place(pStill, CVector3(2.5f, 0, 0));
    CVolumes::Place(pTracking, g_nullVector);
    // The first call fixes the starting position at the origin. It must come before the second
    // placement, or there would be no move to measure.
    pSphere->UpdateAndExtract(nullptr, nullptr);
    EXPECT_EQ(pTracking->GetVelocity(), g_nullVector);
    CVolumes::Place(pTracking, CVector3(1, 0, 0.25f));
    pSphere->UpdateAndExtract(nullptr, nullptr);
    EXPECT_EQ(pTracking->GetVelocity(), CVector3(1, 0, 0.25f));
    // Swept from the origin, it meets the still sphere half way; from its frame
    // it would already overlap.
    CContactSet cs = Primed();
    // The moving sphere is at (t, 0, 0.25t) and touches when its distance to (2.5, 0, 0) is 2, so
    // 1.0625t² - 5t + 2.25 = 0 and t is about 0.504. At the end of the move the centres are only
    // about 1.52 apart, which a sweep from there would report as an overlap.
    ASSERT_TRUE(g_aIntersectionTests[2][0](pTracking, pStill, &cs));
    // The mask 13 has the time bit and not the depth bit, which proves that the forecast ran and
    // not the static fallback.
    EXPECT_EQ(cs.m_ui32Mask, 0x100u | 13u);
    EXPECT_GT(cs.m_fUDeltaTime, 0.49f);
    EXPECT_LT(cs.m_fUDeltaTime, 0.52f);
}

namespace
{
// The leaf's part of a volume record: a matrix, no parent, flags 0, no bone, no next.
kwn::Bytes LeafPart()
{
    // The order and width of these writes must match what Load reads, as the record has no field
    // names to recover by.
    kwn::COut out(nullptr);
    // Cleared first, so that the position and the elements off the diagonal are 0; with the
    // diagonal set to 1 this is the identity.
    LwMatrix m = {};
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.flags = lwMATRIXTYPEORTHONORMAL;
    EXPECT_TRUE(out.Put(m));
    EXPECT_TRUE(KWriteReference(out.File(), nullptr));
    EXPECT_TRUE(out.Put(uint32_t(0)));
    EXPECT_TRUE(out.Put(uint8_t(255)));
    EXPECT_TRUE(KWriteReference(out.File(), nullptr));
    return out.Take();
}
}  // namespace

// Saves a volume with two different collision values, compares the bytes, then loads one save into
// another volume that holds a third value.
TEST(KIntersectionsTest, TheCollisionValueIsNeitherSavedNorLoaded)
{
    CVolumes volumes;
    for (unsigned uId : {14u, 15u, 6u, 17u, 7u, 18u, 24u})
    {
        SCOPED_TRACE(uId);
        IKBoundingVolume* pVolume = volumes.Make(uId);
        EXPECT_EQ(pVolume->m_ui32CollisionValue, 0u);
        kwn::Bytes aSaves[2];
        // Two values with different bytes: if the value were written anywhere, the two saves would
        // differ.
        uint32_t const au32Values[2] = {0xA5A5A5A5u, 0x0000002Au};
        for (int i = 0; i < 2; ++i)
        {
            pVolume->m_ui32CollisionValue = au32Values[i];
            kwn::COut out(nullptr);
            ASSERT_EQ(pVolume->Save(out.File(), eSerializationLevel), 1);
            aSaves[i] = out.Take();
        }
        EXPECT_EQ(aSaves[0], aSaves[1]);

        // The saved fields after a leaf part load back, and the value is 0 again.
        kwn::Bytes record = LeafPart();
        // Drops the matrix at the front of the save and puts the leaf part, which brings its own
        // matrix, in its place, giving the layout that Load expects.
        record.insert(record.end(), aSaves[0].begin() + sizeof(LwMatrix), aSaves[0].end());
        // The record is declared before the block and the file, so it outlives both while they
        // read from it.
        CFileInMem block;
        block.Create(record.data(), unsigned(record.size()));
        CKFileMem file;
        // In memory mode the name argument carries the address of the block, not a path, hence the
        // cast.
        ASSERT_TRUE(file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenRead, nullptr));
        IKBoundingVolume* pLoaded = volumes.Make(uId);
        // Set to non-zero first, so that the 0 found afterwards must come from Load and not from
        // the volume's creation.
        pLoaded->m_ui32CollisionValue = 7;
        ASSERT_EQ(pLoaded->Load(&file, eSerializationLevel), 1);
        EXPECT_EQ(pLoaded->m_ui32CollisionValue, 0u);
        // Load must consume the record to its last byte; a field read too many or too few would
        // leave the position elsewhere.
        EXPECT_EQ(size_t(file.Tell()), record.size());
    }
}
