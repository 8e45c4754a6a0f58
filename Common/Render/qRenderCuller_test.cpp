// Render cullers, one table per culler and shape: straddling and touching
// shapes are kept, no planes cull nothing, occlusion sets hide what lies
// wholly inside them, and the cone culler is precise at small angles.
#include "Common/Render/qRenderCuller.h"

#include <gtest/gtest.h>

#include <limits>

#include "Common/Math/qPlane.h"

namespace
{
// The cube [-1, 1]^3 as a frustum: outward normals, n.p > d is outside.
qCFrustum _qCullerCube(float a_fHalf)
{
    qCFrustum o;
    // The order is -x, +x, +y, -y, -z, +z, and the last test replaces index 3, the -y plane. All
    // six share the distance: with a half size of 1 the first plane puts -x > 1 outside, that is x
    // below -1.
    qCVec3 const av[6] = {qCVec3(-1, 0, 0), qCVec3(1, 0, 0), qCVec3(0, 1, 0),
                          qCVec3(0, -1, 0), qCVec3(0, 0, -1), qCVec3(0, 0, 1)};
    for (unsigned int i = 0; i < 6; ++i)
        o.m_aPlanes[i] = qCPlane(av[i], a_fHalf);
    return o;
}

// The same cube as a plane set, used as the volume behind an occluder.
qCPlaneSet _qCullerCubeSet(float a_fHalf)
{
    qCFrustum const o = _qCullerCube(a_fHalf);
    qCPlaneSet oSet;
    for (unsigned int i = 0; i < 6; ++i)
        oSet.m_aPlanes[i] = o.m_aPlanes[i];
    // Needed besides the planes: a set whose count is 0 is taken as having none.
    oSet.m_uCount = 6;
    return oSet;
}

qCBox3 _qCullerBox(qCVec3 const& a_vCentre, float a_fHalf)
{
    return qCBox3(a_vCentre - qCVec3(a_fHalf), a_vCentre + qCVec3(a_fHalf));
}

// One row per shape: the name goes into the failure message and m_bCulled is the expected answer.
// The sphere and cone rows below work the same way.
struct qSCullerBoxCase
{
    char const* m_szName;
    qCBox3 m_oBox;
    bool m_bCulled;
};
struct qSCullerSphereCase
{
    char const* m_szName;
    qCVec3 m_vCentre;
    float m_fRadius;
    bool m_bCulled;
};
struct qSCullerConeCase
{
    char const* m_szName;
    qCVec3 m_vApex, m_vAxis;
    float m_fLength, m_fAngle;
    bool m_bCulled;
};

// Expectations for the cube with half size 1. The box outside +x starts at 1.5, beyond the plane
// at 1, while the straddling one starts at 0.5 and is kept. The box around everything has no plane
// with all of it outside.
qSCullerBoxCase const c_aCullerFrustumBoxes[] = {
    {"inside", _qCullerBox(qCVec3(0.0f), 0.5f), false},
    {"straddling +x", _qCullerBox(qCVec3(1.0f, 0.0f, 0.0f), 0.5f), false},
    {"straddling a corner", _qCullerBox(qCVec3(1.0f, -1.0f, 1.0f), 0.5f), false},
    {"outside +x", _qCullerBox(qCVec3(2.0f, 0.0f, 0.0f), 0.5f), true},
    {"outside -z", _qCullerBox(qCVec3(0.0f, 0.0f, -3.0f), 0.5f), true},
    {"around everything", _qCullerBox(qCVec3(0.0f), 5.0f), false},
};
qSCullerSphereCase const c_aCullerFrustumSpheres[] = {
    {"inside", qCVec3(0.0f), 0.5f, false},
    {"touching from outside", qCVec3(2.0f, 0.0f, 0.0f), 1.0f, false},
    {"just outside", qCVec3(2.01f, 0.0f, 0.0f), 1.0f, true},
    {"outside -y", qCVec3(0.0f, -4.0f, 0.0f), 1.0f, true},
};
// An apex outside is not enough to cull: from x = 3 a cone of length 5 pointing back reaches x =
// -2, through the whole cube. Turned round, it stays beyond the plane.
qSCullerConeCase const c_aCullerFrustumCones[] = {
    {"from the centre", qCVec3(0.0f), qCVec3(1, 0, 0), 5.0f, 0.3f, false},
    {"pointing in from outside", qCVec3(3.0f, 0.0f, 0.0f), qCVec3(-1, 0, 0), 5.0f, 0.3f, false},
    {"pointing away outside", qCVec3(3.0f, 0.0f, 0.0f), qCVec3(1, 0, 0), 5.0f, 0.3f, true},
};

// Shared by the frustum culler and by the plane-sets culler without occlusion sets, which must
// give the same answers; a_szWho tells them apart in a failure.
template <class C>
void _qCullerCheckFrustumTables(C const& a_roCuller, char const* a_szWho)
{
    for (qSCullerBoxCase const& r : c_aCullerFrustumBoxes)
        EXPECT_EQ(a_roCuller.IsBoxCulled(r.m_oBox), r.m_bCulled) << a_szWho << ": box " << r.m_szName;
    for (qSCullerSphereCase const& r : c_aCullerFrustumSpheres)
        EXPECT_EQ(a_roCuller.IsSphereCulled(r.m_vCentre, r.m_fRadius), r.m_bCulled) << a_szWho << ": sphere " << r.m_szName;
    for (qSCullerConeCase const& r : c_aCullerFrustumCones)
        EXPECT_EQ(a_roCuller.IsConeCulled(r.m_vApex, r.m_vAxis, r.m_fLength, r.m_fAngle), r.m_bCulled)
            << a_szWho << ": cone " << r.m_szName;
}

// Plays the owner of the occlusion sets: it records what Setup passes and rebuilds the sets of the
// culler it points to.
struct qSCullerCallbackTarget
{
    qCPlanesetsRenderCuller* m_pCuller = nullptr;
    qCRenderCullerSetupParam m_oSeen;
    unsigned int m_uCalls = 0;
    void OnSetup(qCRenderCullerSetupParam const& a_ro)
    {
        // Copies the pointers, not the matrix and the frustum behind them. The test may compare
        // them later because both objects are its own locals.
        m_oSeen = a_ro;
        ++m_uCalls;
        // Cleared first, so that a repeated setup doesn't pile up sets.
        m_pCuller->m_vOcclusionSets.Clear();
        // The empty set comes before the real one, so the test also shows that the loop goes on
        // past it.
        m_pCuller->m_vOcclusionSets.AddParam(qCPlaneSet());                 // no planes: hides nothing
        m_pCuller->m_vOcclusionSets.AddParam(_qCullerCubeSet(0.5f));
    }
};
} // namespace

TEST(qCFrustumRenderCuller, CullsWhatLiesOutsideOnePlane)
{
    qCFrustumRenderCuller oCuller;
    // Before Setup there are no planes and no lanes, so the box test goes through the empty plane
    // set and keeps everything.
    for (qSCullerBoxCase const& r : c_aCullerFrustumBoxes)
        EXPECT_FALSE(oCuller.IsBoxCulled(r.m_oBox)) << "before setup: " << r.m_szName;
    oCuller.Setup(qCMatrix4(), _qCullerCube(1.0f), qCVec3(0.0f), 0.1f, 100.0f);
    EXPECT_EQ(oCuller.m_oPlanes.m_uCount, 6u);
    _qCullerCheckFrustumTables(oCuller, "frustum");
    // The planes still equal those of the setup; only the count differs, and it alone must send
    // the box test back to the plane set.
    oCuller.m_oPlanes.m_uCount = 0;
    for (qSCullerBoxCase const& r : c_aCullerFrustumBoxes)
        EXPECT_FALSE(oCuller.IsBoxCulled(r.m_oBox)) << "no planes: " << r.m_szName;
    for (qSCullerSphereCase const& r : c_aCullerFrustumSpheres)
        EXPECT_FALSE(oCuller.IsSphereCulled(r.m_vCentre, r.m_fRadius)) << "no planes: " << r.m_szName;
}

TEST(qCPlanesetsRenderCuller, WithoutOcclusionSetsItIsTheFrustumThenInsideASetHides)
{
    qCPlanesetsRenderCuller oCuller;
    // No callback is set yet, so Setup only copies the planes and the list of occlusion sets stays
    // empty.
    oCuller.Setup(qCMatrix4(), _qCullerCube(1.0f), qCVec3(0.0f), 0.1f, 100.0f);
    _qCullerCheckFrustumTables(oCuller, "no occlusion set");

    qSCullerCallbackTarget oTarget;
    // Set before Setup runs, as the callback writes into the culler through this pointer.
    oTarget.m_pCuller = &oCuller;
    oCuller.m_oSetupCallback = qCTCall1<qCRenderCullerSetupParam const&>(&oTarget, &qSCullerCallbackTarget::OnSetup);
    qCMatrix4 mView;
    mView.m_af[3][2] = 4.0f;
    qCFrustum const oFrustum = _qCullerCube(1.0f);
    oCuller.Setup(mView, oFrustum, qCVec3(1.0f, 2.0f, 3.0f), 0.25f, 50.0f);
    ASSERT_EQ(oTarget.m_uCalls, 1u);
    // The addresses are compared, as the parameter refers to the caller's own matrix and frustum;
    // position and distances are passed by value.
    EXPECT_EQ(oTarget.m_oSeen.m_pView, &mView);
    EXPECT_EQ(oTarget.m_oSeen.m_pFrustum, &oFrustum);
    EXPECT_EQ(oTarget.m_oSeen.m_vPosition, qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(oTarget.m_oSeen.m_fNear, 0.25f);
    EXPECT_EQ(oTarget.m_oSeen.m_fFar, 50.0f);

    // The volume is the cube with half size 0.5 inside the frustum cube with half size 1. The
    // straddling box spans x from 0.25 to 0.75 and is only partly hidden; the box beside it spans
    // y from 0.7 to 0.9, outside the volume but still in view.
    qSCullerBoxCase const aBoxes[] = {
        {"inside the occluder's volume", _qCullerBox(qCVec3(0.0f), 0.25f), true},
        {"straddling the volume", _qCullerBox(qCVec3(0.5f, 0.0f, 0.0f), 0.25f), false},
        {"outside the frustum", _qCullerBox(qCVec3(3.0f, 0.0f, 0.0f), 0.25f), true},
        {"in the frustum, beside the volume", _qCullerBox(qCVec3(0.0f, 0.8f, 0.0f), 0.1f), false},
    };
    for (qSCullerBoxCase const& r : aBoxes)
        EXPECT_EQ(oCuller.IsBoxCulled(r.m_oBox), r.m_bCulled) << r.m_szName;
    EXPECT_TRUE(oCuller.IsSphereCulled(qCVec3(0.0f), 0.25f));
    EXPECT_FALSE(oCuller.IsSphereCulled(qCVec3(0.0f), 0.5f));   // reaches the volume's faces
    EXPECT_FALSE(oCuller.IsSphereCulled(qCVec3(0.0f, 0.8f, 0.0f), 0.1f));
    // A length of 0.2 stays within the 0.5 volume; a length of 0.9 in the next check leaves it
    // through the +x face.
    EXPECT_TRUE(oCuller.IsConeCulled(qCVec3(0.0f), qCVec3(1, 0, 0), 0.2f, 0.3f));
    EXPECT_FALSE(oCuller.IsConeCulled(qCVec3(0.0f), qCVec3(1, 0, 0), 0.9f, 0.3f));
}

TEST(qCSphereRenderCuller, KeepsWhatTouchesItsSphere)
{
    qCSphereRenderCuller oCuller;
    oCuller.m_fRadius = 1.0f;
    // This culler's Setup is empty: neither the small frustum nor the position 9 may move or
    // resize the sphere.
    oCuller.Setup(qCMatrix4(), _qCullerCube(0.1f), qCVec3(9.0f), 1.0f, 2.0f);   // changes nothing
    EXPECT_EQ(oCuller.m_vCentre, qCVec3(0.0f));
    // The sum of the radii against the distance 2: with 1 they just meet, with 0.99 a gap of 0.01
    // remains.
    qSCullerSphereCase const aSpheres[] = {
        {"touching", qCVec3(2.0f, 0.0f, 0.0f), 1.0f, false},
        {"just apart", qCVec3(2.0f, 0.0f, 0.0f), 0.99f, true},
        {"inside", qCVec3(0.1f, 0.0f, 0.0f), 0.1f, false},
        {"far", qCVec3(0.0f, 10.0f, 0.0f), 2.0f, true},
    };
    for (qSCullerSphereCase const& r : aSpheres)
        EXPECT_EQ(oCuller.IsSphereCulled(r.m_vCentre, r.m_fRadius), r.m_bCulled) << r.m_szName;
    // The nearest point of the box counts. For the corner (0.8, 0.8, 0.8) the squared distance is
    // 1.92, more than 1, although each coordinate alone is below the radius; for (0.5, 0.5, 0.5)
    // it is 0.75 and the box is kept.
    qSCullerBoxCase const aBoxes[] = {
        {"touching face", qCBox3(qCVec3(1.0f, -0.5f, -0.5f), qCVec3(2.0f, 0.5f, 0.5f)), false},
        {"apart", qCBox3(qCVec3(1.1f, -0.5f, -0.5f), qCVec3(2.0f, 0.5f, 0.5f)), true},
        {"corner near but outside", qCBox3(qCVec3(0.8f), qCVec3(2.0f)), true},
        {"corner inside", qCBox3(qCVec3(0.5f), qCVec3(2.0f)), false},
        {"around it", _qCullerBox(qCVec3(0.0f), 3.0f), false},
    };
    for (qSCullerBoxCase const& r : aBoxes)
        EXPECT_EQ(oCuller.IsBoxCulled(r.m_oBox), r.m_bCulled) << r.m_szName;
    // The cone passing beside runs 2 away from the centre and is at most about 0.3 wide where it
    // passes, so it doesn't reach the sphere of radius 1.
    qSCullerConeCase const aCones[] = {
        {"through it", qCVec3(-3.0f, 0.0f, 0.0f), qCVec3(1, 0, 0), 5.0f, 0.1f, false},
        {"pointing away", qCVec3(3.0f, 0.0f, 0.0f), qCVec3(1, 0, 0), 5.0f, 0.1f, true},
        {"passing beside", qCVec3(-3.0f, 2.0f, 0.0f), qCVec3(1, 0, 0), 6.0f, 0.1f, true},
    };
    for (qSCullerConeCase const& r : aCones)
        EXPECT_EQ(oCuller.IsConeCulled(r.m_vApex, r.m_vAxis, r.m_fLength, r.m_fAngle), r.m_bCulled) << r.m_szName;
}

TEST(qCConeRenderCuller, CullsOutsideItsConeAndNeverACone)
{
    qCConeRenderCuller oCuller;
    oCuller.m_vAxis = qCVec3(1.0f, 0.0f, 0.0f);
    oCuller.m_fLength = 10.0f;
    oCuller.m_fAngle = 0.01f;               // a thin cone: the small-angle rows
    // At x = 5 the cone is at most about 0.05 wide, and the box beside it starts at y = 0.95. The
    // one past the base starts at x = 11.5, beyond the length of 10.
    qSCullerBoxCase const aBoxes[] = {
        {"on the axis", _qCullerBox(qCVec3(5.0f, 0.0f, 0.0f), 0.05f), false},
        {"beside a thin cone", _qCullerBox(qCVec3(5.0f, 1.0f, 0.0f), 0.05f), true},
        {"behind the apex", _qCullerBox(qCVec3(-3.0f, 0.0f, 0.0f), 0.5f), true},
        {"past the base", _qCullerBox(qCVec3(12.0f, 0.0f, 0.0f), 0.5f), true},
        {"around the apex", _qCullerBox(qCVec3(0.0f), 0.5f), false},
    };
    for (qSCullerBoxCase const& r : aBoxes)
        EXPECT_EQ(oCuller.IsBoxCulled(r.m_oBox), r.m_bCulled) << r.m_szName;
    // At 1 off the axis, a radius of 0.5 stays clear of the thin cone, while a radius of 1 reaches
    // the axis itself. A sphere of radius 0 on the apex still counts as touching.
    qSCullerSphereCase const aSpheres[] = {
        {"on the axis", qCVec3(5.0f, 0.0f, 0.0f), 0.01f, false},
        {"beside", qCVec3(5.0f, 1.0f, 0.0f), 0.5f, true},
        {"reaching the side", qCVec3(5.0f, 1.0f, 0.0f), 1.0f, false},
        {"at the apex", qCVec3(0.0f), 0.0f, false},
        {"past the base", qCVec3(11.0f, 0.0f, 0.0f), 0.5f, true},
    };
    for (qSCullerSphereCase const& r : aSpheres)
        EXPECT_EQ(oCuller.IsSphereCulled(r.m_vCentre, r.m_fRadius), r.m_bCulled) << r.m_szName;
    // The rows' own m_bCulled is ignored here: also the cone marked as culled for the frustum has
    // to be kept.
    for (qSCullerConeCase const& r : c_aCullerFrustumCones)
        EXPECT_FALSE(oCuller.IsConeCulled(r.m_vApex, r.m_vAxis, r.m_fLength, r.m_fAngle)) << r.m_szName;
    EXPECT_FALSE(oCuller.IsConeCulled(qCVec3(100.0f), qCVec3(0, 1, 0), 1.0f, 0.1f));
}

// The frustum culler's own box loop answers as the plane set's test on a table
// of tilted planes (zero and negative normal components, several counts) and
// boxes inside, outside, straddling, touching, flat and inverted.
TEST(qCFrustumRenderCuller, ItsBoxTestAnswersAsThePlaneSets)
{
    // Written straight into m_oPlanes without a Setup, so these queries run through the plane
    // set's own test for each count.
    qCPlane const aPlanes[] = {
        qCPlane(qCVec3(1, 0, 0), 1.0f),          qCPlane(qCVec3(-1, 0, 0), 1.0f),
        qCPlane(qCVec3(0.6f, -0.8f, 0), 0.5f),   qCPlane(qCVec3(0, 0.6f, 0.8f), 0.0f),
        qCPlane(qCVec3(-0.6f, 0, -0.8f), -0.25f), qCPlane(qCVec3(0, -1, 0), 2.0f)};
    // The fifth box is a single point, the sixth has its minimum above its maximum, and the last
    // has no height in z.
    qCBox3 const aBoxes[] = {
        qCBox3(qCVec3(-0.5f), qCVec3(0.5f)),                        qCBox3(qCVec3(1.0f, 0, 0), qCVec3(2.0f, 1, 1)),
        qCBox3(qCVec3(1.5f, -0.5f, -0.5f), qCVec3(3.0f, 0.5f, 0.5f)), qCBox3(qCVec3(-3.0f), qCVec3(-1.5f)),
        qCBox3(qCVec3(0.0f), qCVec3(0.0f)),                         qCBox3(qCVec3(2.0f), qCVec3(1.0f)),
        qCBox3(qCVec3(-0.2f, 0.9f, 0.3f), qCVec3(0.2f, 1.1f, 2.0f)),  qCBox3(qCVec3(-5.0f, -5.0f, 0.4f), qCVec3(5.0f, 5.0f, 0.4f))};
    // From no plane to all six, each time with a fresh culler, so that no earlier state is carried
    // over.
    for (unsigned int uCount = 0; uCount <= 6; ++uCount)
    {
        qCFrustumRenderCuller oCuller;
        for (unsigned int i = 0; i < 6; ++i)
            oCuller.m_oPlanes.m_aPlanes[i] = aPlanes[i];
        oCuller.m_oPlanes.m_uCount = uCount;
        unsigned int uCulled = 0;
        for (unsigned int b = 0; b < sizeof(aBoxes) / sizeof(aBoxes[0]); ++b)
        {
            EXPECT_EQ(oCuller.IsBoxCulled(aBoxes[b]), oCuller.m_oPlanes.IsBoxOutside(aBoxes[b])) << uCount << " " << b;
            // The boolean adds 0 or 1, which gives the number of culled boxes.
            uCulled += oCuller.IsBoxCulled(aBoxes[b]);
        }
        // Asked only of the full set: with fewer planes it may be right to cull nothing, and with
        // 0 it has to be.
        if (uCount == 6)
        {
            EXPECT_GT(uCulled, 0u);   // the table reaches both answers
            EXPECT_LT(uCulled, sizeof(aBoxes) / sizeof(aBoxes[0]));
        }
    }
}

// Set up from a frustum, the culler tests its six planes side by side: the
// same answers as the plane set for tilted planes, a -0 and a NaN normal
// component, boxes touching a plane exactly and boxes with NaN or infinite
// bounds; planes written after the setup are the ones tested.
TEST(qCFrustumRenderCuller, SetUpItAnswersAsThePlaneSetAndFollowsLaterPlanes)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    // In the second set, -0 counts as not negative and selects the minimum. The NaN component
    // makes its plane's dot product NaN, so that plane never puts a box outside.
    qCPlane const aaPlanes[][6] = {
        {qCPlane(qCVec3(1, 0, 0), 1.0f), qCPlane(qCVec3(-1, 0, 0), 1.0f), qCPlane(qCVec3(0.6f, -0.8f, 0), 0.5f),
         qCPlane(qCVec3(0, 0.6f, 0.8f), 0.0f), qCPlane(qCVec3(-0.6f, 0, -0.8f), -0.25f), qCPlane(qCVec3(0, -1, 0), 2.0f)},
        {qCPlane(qCVec3(-0.0f, 1, 0), 1.0f), qCPlane(qCVec3(0, -0.0f, -1), 1.0f), qCPlane(qCVec3(fNaN, 1, 0), 0.5f),
         qCPlane(qCVec3(0, 0, 1), 2.0f), qCPlane(qCVec3(1, 1, 0), 0.0f), qCPlane(qCVec3(0.0f, -1, -0.0f), 1.5f)}};
    // Besides the ordinary boxes, some have a NaN or infinite bound. An infinite bound times a
    // zero component is NaN as well, and both ways of testing have to treat it alike.
    qCBox3 const aBoxes[] = {
        qCBox3(qCVec3(-0.5f), qCVec3(0.5f)),                          qCBox3(qCVec3(1.0f, 0, 0), qCVec3(2.0f, 1, 1)),
        qCBox3(qCVec3(1.5f, -0.5f, -0.5f), qCVec3(3.0f, 0.5f, 0.5f)), qCBox3(qCVec3(-3.0f), qCVec3(-1.5f)),
        qCBox3(qCVec3(0.0f), qCVec3(0.0f)),                           qCBox3(qCVec3(2.0f), qCVec3(1.0f)),
        qCBox3(qCVec3(-0.2f, 0.9f, 0.3f), qCVec3(0.2f, 1.1f, 2.0f)),  qCBox3(qCVec3(0.0f, 1.0f, 0.0f), qCVec3(0.5f, 3.0f, 0.5f)),
        qCBox3(qCVec3(fNaN, 0, 0), qCVec3(1.0f)),                     qCBox3(qCVec3(-fInf), qCVec3(fInf)),
        qCBox3(qCVec3(4.0f, -fInf, 0), qCVec3(5.0f, fInf, 1)),        qCBox3(qCVec3(0.0f, 2.0f, 0), qCVec3(fInf, 3.0f, 1))};
    for (unsigned int uSet = 0; uSet < 2; ++uSet)
    {
        qCFrustum oFrustum;
        for (unsigned int i = 0; i < 6; ++i)
            oFrustum.m_aPlanes[i] = aaPlanes[uSet][i];
        qCFrustumRenderCuller oCuller;
        // The planes are left alone after this, so where SSE2 is available the queries below use
        // the lanes, and the comparison is between two different routes.
        oCuller.Setup(qCMatrix4(), oFrustum, qCVec3(0.0f), 0.1f, 100.0f);
        unsigned int uCulled = 0;
        for (unsigned int b = 0; b < sizeof(aBoxes) / sizeof(aBoxes[0]); ++b)
        {
            EXPECT_EQ(oCuller.IsBoxCulled(aBoxes[b]), oCuller.m_oPlanes.IsBoxOutside(aBoxes[b])) << uSet << " " << b;
            uCulled += oCuller.IsBoxCulled(aBoxes[b]);
        }
        // With twelve boxes the limits ask for at least two culled and at least two kept, so a
        // test that gives one constant answer can't pass.
        EXPECT_GT(uCulled, 1u) << uSet;   // the table reaches both answers
        EXPECT_LT(uCulled, sizeof(aBoxes) / sizeof(aBoxes[0]) - 1) << uSet;
    }
    // A plane turned after the setup decides from then on.
    qCFrustumRenderCuller oCuller;
    oCuller.Setup(qCMatrix4(), _qCullerCube(1.0f), qCVec3(0.0f), 0.1f, 100.0f);
    qCBox3 const oInside = _qCullerBox(qCVec3(0.0f), 0.5f);
    // Kept at first, so the change of answer below can only come from the new plane.
    EXPECT_FALSE(oCuller.IsBoxCulled(oInside));
    // The lanes still hold the old plane, and the mismatch makes the box test use the plane set.
    // The box reaches up to y = 0.5, which gives -0.5 > -2, so it lies outside.
    oCuller.m_oPlanes.m_aPlanes[3] = qCPlane(qCVec3(0, -1, 0), -2.0f);   // everything below y = 2 is outside
    EXPECT_TRUE(oCuller.IsBoxCulled(oInside));
}
