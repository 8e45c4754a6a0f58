// Skeletons: bone look-up by name, the parent-first order and hierarchy
// listing, building and bind-pose conversions, refused parent data, mesh
// binding by skin name and soft skinning with its guards.
#include "Common/Render/qSkeleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Containers/qBuffer.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/qAnimMapping.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Bones given as (name, parent), with identity matrices.
void _qSkeletonFill(qCSkeleton& a_ro, std::vector<std::pair<char const*, unsigned int>> const& a_v)
{
    // A bone's place in the list becomes its id, and the parent values refer to those ids. A
    // parent may come later in the list, as with {"X", 1} before "Y".
    for (auto const& r : a_v)
        a_ro._AddBone(qCTStr<char>(r.first))->m_uParent = r.second;
    // Comes after all the parents are set, because the converter's order is derived from them
    // here.
    a_ro.EndModification();
}

qCMatrix4 _qSkeletonTranslation(float a_fX, float a_fY, float a_fZ)
{
    // Writing just the translation row relies on a default-constructed matrix being the identity.
    qCMatrix4 m;
    m.m_af[3][0] = a_fX;
    m.m_af[3][1] = a_fY;
    m.m_af[3][2] = a_fZ;
    return m;
}

// A quarter turn about z (x goes to y), then the translation.
qCMatrix4 _qSkeletonQuarterZ(float a_fX, float a_fY)
{
    // Points are row vectors, so row 0 is where x goes, (0, 1, 0), and row 1 where y goes, (-1, 0,
    // 0). The translation is added after the turn and is not turned itself: with (1, 0), the point
    // (0, 2) becomes (-2, 0) and then (-1, 0).
    qCMatrix4 m = _qSkeletonTranslation(a_fX, a_fY, 0.0f);
    m.m_af[0][0] = 0.0f;
    m.m_af[0][1] = 1.0f;
    m.m_af[1][0] = -1.0f;
    m.m_af[1][1] = 0.0f;
    return m;
}

// The tolerance is absolute and applies per component. The label tells apart the failures of
// checks that run in loops.
void _qSkeletonExpectNear(qCVec3 const& a_v, qCVec3 const& a_vExpected, char const* a_szWhat)
{
    EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, 1e-5f) << a_szWhat;
}

// The binding tests hand the skeleton over as a resource pointer, so they request a dynamic one
// instead of using a local object. The result can be null and is checked by the caller.
qCTResourcePtr<qCSkeleton> _qSkeletonDynamic()
{
    return qCSkeleton::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCSkeleton>::MetaClass(), false),
        qCRscRequest::Default);
}
}  // namespace

// A query without ':' is compared with the part of each bone name after its last ':', a query with
// ':' with the whole name.
TEST(qCSkeleton, FindBoneIdCutsBoneNamesAfterTheLastColonUnlessTheQueryHoldsOne)
{
    qCSkeleton o;
    _qSkeletonFill(o, {{"", qCBone::c_uNone}, {"B:A:Hips", 0}, {"A:Hips", 0}, {"Spine:", 0}, {"Leg", 0}});
    struct qSCase
    {
        char const* szQuery;
        unsigned int uExpected;
    };
    // Bones 1 and 2 both cut to "Hips", and the lower id wins. The empty query finds nothing
    // although bone 0 is unnamed and "Spine:" cuts to the empty text.
    qSCase const aCases[] = {
        {"", qCBone::c_uNone},     // even beside an unnamed bone
        {"Hips", 1},               // after the last ':' of "B:A:Hips"
        {"A:Hips", 2},             // whole: "B:A:Hips" is not it
        {"B:A:Hips", 1},
        {"Spine", qCBone::c_uNone}, // "Spine:" cuts to the empty text
        {"Leg", 4},
        {"Arm", qCBone::c_uNone},
    };
    for (qSCase const& r : aCases)
        EXPECT_EQ(o.FindBoneId(qCTStr<char>(r.szQuery)), r.uExpected) << '"' << r.szQuery << '"';
}

TEST(qCSkeleton, ParentFirstOrderAndHierarchyListing)
{
    qCSkeleton o;
    // R has the children A and C, and B hangs under A. Depth-first and level-by-level walks
    // therefore give different orders, and the two listings below need one each.
    _qSkeletonFill(o, {{"R", qCBone::c_uNone}, {"A", 0}, {"B", 1}, {"C", 0}});
    qCTVector<unsigned int> vuOrder;
    o.FlattenMatricesIndices(vuOrder);
    ASSERT_EQ(vuOrder.GetLength(), 4u);
    // Level by level: R, then A and C (ids 1 and 3), then B (id 2). A parent's matrix is thus
    // ready before its children need it.
    EXPECT_EQ((std::vector<unsigned int>{vuOrder[0], vuOrder[1], vuOrder[2], vuOrder[3]}),
              (std::vector<unsigned int>{0, 1, 3, 2}));
    // EndModification bound the converter to the same order and the parents.
    ASSERT_EQ(o.m_oConverter.m_vuOrder.GetLength(), 4u);
    // The order is indexed by position: the third bone to process is bone 3.
    EXPECT_EQ(o.m_oConverter.m_vuOrder[2], 3u);
    // The parents are indexed by bone id, not by position in the order. Bone 2 (B) has parent 1,
    // whereas the bone at position 2 is C, whose parent is 0.
    EXPECT_EQ(o.m_oConverter.m_vuParents[2], 1u);
    EXPECT_EQ(o.m_oConverter.m_vuParents[0], qCBone::c_uNone);

    qCTVector<qCTString<char>> vNames;
    // This listing goes depth-first, so B follows A directly, and the prefix is repeated once per
    // level below the root.
    o.GetHierarchySortedBones(vNames, qCTStr<char>("."));
    std::vector<std::string> vs;
    for (unsigned int u = 0; u < vNames.GetLength(); ++u)
        vs.emplace_back(vNames[u].m_sz);
    EXPECT_EQ(vs, (std::vector<std::string>{"R", ".A", "..B", ".C"}));
    vNames.Clear();
    // Starting from a bone lists what lies below it without the bone itself. The depth still
    // counts from the root, hence two dashes for B and not one.
    o.GetHierarchySortedBones(o.m_vBones[1], vNames, qCTStr<char>("-"));
    ASSERT_EQ(vNames.GetLength(), 1u);
    EXPECT_STREQ(vNames[0].m_sz, "--B");

    // The relation reaches through several levels (B is under R by way of A), and a bone does not
    // count as its own child.
    EXPECT_TRUE(o.m_vBones[2].IsChildOf(o.m_vBones[0]));
    EXPECT_FALSE(o.m_vBones[2].IsChildOf(o.m_vBones[2]));
    EXPECT_FALSE(o.m_vBones[0].IsChildOf(o.m_vBones[2]));
    EXPECT_EQ(o.m_vBones[2].GetParent(), &o.m_vBones[1]);
    EXPECT_EQ(o.m_vBones[0].GetParent(), nullptr);

    EXPECT_EQ(o.GetFirstRootBoneId(), 0u);
    qCSkeleton oEmpty;
    // An empty skeleton also answers 0, so the result alone does not prove that a bone 0 exists.
    EXPECT_EQ(oEmpty.GetFirstRootBoneId(), 0u);
    qCSkeleton oSecondRoot;
    // Bone 0 has a parent with a higher id, so the search has to pass it and stop at bone 1.
    _qSkeletonFill(oSecondRoot, {{"X", 1}, {"Y", qCBone::c_uNone}});
    EXPECT_EQ(oSecondRoot.GetFirstRootBoneId(), 1u);
}

TEST(qCSkeleton, BuildingConvertsBindPosesBothWaysAndBoundsTheBones)
{
    qCSkeleton o;
    o.BeginModification();
    EXPECT_TRUE(o.m_bBeingModified);
    qCBone* pRoot = o._AddBone(qCTStr<char>("Root"));
    // Setting the local matrix also refreshes the bind key. The product of z and w checked below
    // is 0.5 for a quaternion and for its negative, which stand for the same turn.
    pRoot->_SetLocalBindPoseMatrix(_qSkeletonQuarterZ(1.0f, 0.0f));
    // The bind key follows: a quarter turn about z is (0, 0, sin 45°, cos 45°).
    EXPECT_NEAR(pRoot->m_oBindKey.m_qRotation.m_fZ * pRoot->m_oBindKey.m_qRotation.m_fW, 0.5f, 1e-5f);
    _qSkeletonExpectNear(pRoot->m_oBindKey.m_v3Translation, qCVec3(1.0f, 0.0f, 0.0f), "Root bind key");
    // From here the bones are reached by index and no longer through pRoot, which holds even if
    // the array moves as it grows.
    o._AddBone(qCTStr<char>("Mid"));
    o._AddBone(qCTStr<char>("Tip"));
    o.m_vBones[1].m_uParent = 0;
    o.m_vBones[1]._SetLocalBindPoseMatrix(_qSkeletonTranslation(0.0f, 2.0f, 0.0f));
    o.m_vBones[2].m_uParent = 1;
    o.m_vBones[2]._SetLocalBindPoseMatrix(_qSkeletonQuarterZ(0.0f, 3.0f));
    // One pass is enough because each parent has a lower index than its child: a world matrix is
    // built from the parent's finished one, and the inverse is then taken from that world matrix.
    for (qCBone& r : o.m_vBones)
    {
        r._CalcWorldBindPoseMatrixFromLocal();
        r._CalcInverseBindPoseMatrix();
    }
    o.EndModification();
    EXPECT_FALSE(o.m_bBeingModified);
    EXPECT_EQ(o.m_vBones[1].m_pOwner, &o);

    // Mid: (0, 2) turned a quarter → (-2, 0), then (1, 0). Tip: (0, 3) turned
    // twice (by Root only) → (-3, 0), plus Mid's place.
    _qSkeletonExpectNear(o.m_vBones[1].m_oWorldBindPose.GetTranslation(), qCVec3(-1.0f, 0.0f, 0.0f), "Mid world");
    // Seen from Root, Tip lies at (0, 2) + (0, 3) = (0, 5), which turns to (-5, 0) and moves by
    // (1, 0) to (-4, 0). Tip's own quarter turn does not shift its own origin.
    _qSkeletonExpectNear(o.m_vBones[2].m_oWorldBindPose.GetTranslation(), qCVec3(-4.0f, 0.0f, 0.0f), "Tip world");
    // EndModification took the box from the world positions, whose x values are 1, -1 and -4. It
    // is flat in y and z.
    EXPECT_EQ(o.m_oBindPoseBox, qCBox3(qCVec3(-4.0f, 0.0f, 0.0f), qCVec3(1.0f, 0.0f, 0.0f)));

    // Inverse then world is the identity; local from world gives back the local.
    for (unsigned int u = 0; u < 3; ++u)
    {
        qCMatrix4 mProduct;
        mProduct.Mul(o.m_vBones[u].m_oWorldBindPose, o.m_vBones[u].m_oInvBindPose);
        for (unsigned int i = 0; i < 4; ++i)
            for (unsigned int j = 0; j < 4; ++j)
                EXPECT_NEAR(mProduct.m_af[i][j], qCMatrix4::Identity.m_af[i][j], 1e-5f) << u;
        // Copied first, because the recalculation overwrites the local matrix.
        qCMatrix4 const mLocal = o.m_vBones[u].m_oLocalBindPose;
        // Reset so that the check below shows the call rewrites the key as well as the matrix.
        o.m_vBones[u].m_oBindKey = qCAnimKeyTr();
        o.m_vBones[u]._CalcLocalBindPoseMatrixFromWorld();
        _qSkeletonExpectNear(o.m_vBones[u].m_oBindKey.m_v3Translation, mLocal.GetTranslation(), "bind key from world");
        for (unsigned int i = 0; i < 4; ++i)
            for (unsigned int j = 0; j < 4; ++j)
                EXPECT_NEAR(o.m_vBones[u].m_oLocalBindPose.m_af[i][j], mLocal.m_af[i][j], 1e-5f) << u;
    }

    // A singular world bind pose: the inverse holds a copy of it.
    qCBone& rFlat = *o._AddBone(qCTStr<char>("Flat"));
    // The identity with a zero on its diagonal has determinant 0 and so no inverse.
    qCMatrix4 mFlat;
    mFlat.m_af[2][2] = 0.0f;
    rFlat._SetWorldBindPoseMatrix(mFlat);
    rFlat._CalcInverseBindPoseMatrix();
    // An exact comparison fits here, as the fallback copies the matrix without any arithmetic.
    EXPECT_EQ(rFlat.m_oInvBindPose, mFlat);

    // Without bones the box is all zeros, not the empty box.
    qCSkeleton oEmpty;
    // A box that is clearly not zero, so that the zeros can come only from EndModification.
    oEmpty.m_oBindPoseBox = qCBox3(qCVec3(5.0f), qCVec3(6.0f));
    oEmpty.EndModification();
    EXPECT_EQ(oEmpty.m_oBindPoseBox, qCBox3(qCVec3(0.0f), qCVec3(0.0f)));
}

TEST(qCSkeleton, ParentsOutsideTheBonesOrInACycleAreRefusedOnLoad)
{
    struct qSCase
    {
        char const* szWhat;
        std::vector<unsigned int> vuParents;
        bool bLoads;
    };
    // With two bones, 2 is the first id out of range. The two cycles with a root stay within
    // range, so a range check alone would accept them. The "none" value marks a root and does not
    // count as out of range.
    qSCase const aCases[] = {
        {"tree", {qCBone::c_uNone, 0, 1, 0}, true},
        {"two roots", {qCBone::c_uNone, qCBone::c_uNone, 1}, true},
        {"parent past the bones", {qCBone::c_uNone, 2}, false},
        {"own parent", {qCBone::c_uNone, 1}, false},
        {"cycle of two", {qCBone::c_uNone, 2, 1}, false},
        {"no root at all", {1, 0}, false},
    };
    for (qSCase const& r : aCases)
    {
        // Saved without EndModification, so the parents reach the writers just as the table gives
        // them and the refusal is left to loading.
        qCSkeleton oSaved;
        for (unsigned int u = 0; u < r.vuParents.size(); ++u)
            oSaved._AddBone(qCTStr<char>("B"))->m_uParent = r.vuParents[u];
        qCSkeleton oText, oBinary;
        EXPECT_EQ(qTestLoadText(qTestSaveText(oSaved), oText), r.bLoads) << r.szWhat;
        EXPECT_EQ(qTestLoadBinary(qTestSaveBinary(oSaved), oBinary), r.bLoads) << r.szWhat;
        if (r.bLoads)
        {
            // An order as long as the bone list means the walk reached the bones under both roots
            // too.
            EXPECT_EQ(oText.m_oConverter.m_vuOrder.GetLength(), r.vuParents.size()) << r.szWhat;
        }
    }
}

TEST(qCSkeleton, AVeryDeepChainIsOrderedWithoutRecursion)
{
    // One bone under the other: a recursive walk would exhaust the stack.
    unsigned int const uCount = 200000;
    qCSkeleton o;
    // The bones are made directly, without names or EndModification, as both walks below work from
    // the parent ids.
    o.m_vBones.SetLength(uCount, true);
    for (unsigned int u = 0; u < uCount; ++u)
        o.m_vBones[u].m_uParent = u == 0 ? qCBone::c_uNone : u - 1;
    qCTVector<unsigned int> vuOrder;
    o.FlattenMatricesIndices(vuOrder);
    ASSERT_EQ(vuOrder.GetLength(), uCount);
    EXPECT_EQ(vuOrder[uCount - 1], uCount - 1);
    qCTVector<qCTString<char>> vNames;
    // The empty prefix matters: even one character per level would add up to 200000 * 199999 / 2,
    // about 20 billion characters.
    o.GetHierarchySortedBones(vNames, qCTStr<char>());
    EXPECT_EQ(vNames.GetLength(), uCount);
}

TEST(qCMeshToSkeletonMapping, MeshNamesMatchSkinNamesAfterTheFirstColon)
{
    qCTResourcePtr<qCSkeleton> pSkeleton = _qSkeletonDynamic();
    ASSERT_NE(pSkeleton.Get(), nullptr);
    _qSkeletonFill(*pSkeleton, {{"Root", qCBone::c_uNone}, {"Arm", 0}, {"Leg", 0}});
    // These skin names, not the bone names, decide the match: bone 2 is called "Leg" but is found
    // through "Sub:Foot".
    pSkeleton->m_vBones[0].m_sSkinName = "Other:Root"_qs;
    pSkeleton->m_vBones[1].m_sSkinName = "Other:Arm"_qs;
    pSkeleton->m_vBones[2].m_sSkinName = "Leg:Sub:Foot"_qs;

    qSTriangleMesh oMesh;
    for (char const* sz : {"Rig:Arm", "Root", "X:Sub:Foot"})
        oMesh.m_vsBoneNames.AddParam(qCTString<char>(sz));
    qCMeshToSkeletonMapping oMap;
    EXPECT_TRUE(oMap.Bind(oMesh, pSkeleton));
    ASSERT_EQ(oMap.m_vuMeshToSkeleton.GetLength(), 3u);
    EXPECT_EQ(oMap.m_vuMeshToSkeleton[0], 1u);
    EXPECT_EQ(oMap.m_vuMeshToSkeleton[1], 0u);   // "Root" has no ':'; "Other:Root" cuts to "Root"
    EXPECT_EQ(oMap.m_vuMeshToSkeleton[2], 2u);   // "Sub:Foot" on both sides
    ASSERT_EQ(oMap.m_vuSkeletonToMesh.GetLength(), 3u);
    // The reverse direction: skeleton bone 1 (Arm) is mesh bone 0.
    EXPECT_EQ(oMap.m_vuSkeletonToMesh[1], 0u);

    oMesh.m_vsBoneNames.AddParam(qCTString<char>("Rig:Tail"));
    // One unmatched name makes the result false, but the mapping is still filled, with c_uNone in
    // the unmatched place. A false result therefore does not mean an empty mapping.
    EXPECT_FALSE(oMap.Bind(oMesh, pSkeleton));
    EXPECT_EQ(oMap.m_vuMeshToSkeleton[3], qCMeshToSkeletonMapping::c_uNone);
    EXPECT_EQ(oMap.m_vuMeshToSkeleton[0], 1u);   // the others still bound

    // Without a skeleton the mesh side still has one entry per mesh bone, four by now, while the
    // skeleton side is empty.
    EXPECT_FALSE(oMap.Bind(oMesh, qCTResourcePtr<qCSkeleton>()));
    EXPECT_EQ(oMap.m_vuMeshToSkeleton.GetLength(), 4u);
    EXPECT_EQ(oMap.m_vuSkeletonToMesh.GetLength(), 0u);
    oMap.Clear();
    EXPECT_EQ(oMap.m_vuMeshToSkeleton.GetLength(), 0u);
}

namespace
{
// Root at the origin, Mid at (0, 1, 0); a vertical strip of vertices at
// y = 0, 0.5, 1, 1.5, 2 (x 0.5), Root below the joint, Mid above, half and half at it.
struct qSSkinStrip
{
    qCSkeleton oSkeleton;
    qSTriangleMesh oSource;
    qCMeshToSkeletonMapping oMap;

    qSSkinStrip()
    {
        oSkeleton._AddBone(qCTStr<char>("Root"));
        qCBone& rMid = *oSkeleton._AddBone(qCTStr<char>("Mid"));
        rMid.m_uParent = 0;
        // The world matrix is set directly, so the inverse has to be calculated after it. That
        // inverse takes a vertex into Mid's space by lowering y by 1. Root keeps its default
        // matrices.
        rMid._SetWorldBindPoseMatrix(_qSkeletonTranslation(0.0f, 1.0f, 0.0f));
        rMid._CalcInverseBindPoseMatrix();
        oSkeleton.EndModification();
        // The mesh lists its bones in the opposite order to the skeleton, so confusing a mesh bone
        // index with a skeleton bone id would bend the wrong half. The mapping is filled by hand,
        // in the mesh-to-skeleton direction alone.
        oSource.m_vsBoneNames.AddParam(qCTString<char>("Mid"));
        oSource.m_vsBoneNames.AddParam(qCTString<char>("Root"));
        oMap.m_vuMeshToSkeleton.AddParam(1u);
        oMap.m_vuMeshToSkeleton.AddParam(0u);
        // The vertices come before the layer, because the loop below writes one weight entry per
        // vertex without sizing the layer's data.
        oSource.AddVertices(5);
        auto* pLayer = oSource.AddVertexLayerT<qCSkinningVertexLayer>(qIVertexLayer::c_sNameSkinning);
        // Vertex v lies at y = 0.5 * v, so v = 2 is the one at the joint.
        float const afMidWeight[5] = {0.0f, 0.0f, 0.5f, 1.0f, 1.0f};
        for (unsigned int v = 0; v < 5; ++v)
        {
            oSource.m_vVertices[v].m_v3Position = qCVec3(0.5f, 0.5f * float(v), 0.0f);
            oSource.m_vVertices[v].m_v3Normal = qCVec3(1.0f, 0.0f, 0.0f);
            qSSkinningWeights& r = pLayer->m_vtData[v];
            r.m_auIndices[0] = 0;   // mesh bone 0 is Mid
            r.m_auIndices[1] = 1;
            r.m_afWeights[0] = afMidWeight[v];
            r.m_afWeights[1] = 1.0f - afMidWeight[v];
        }
    }
};
}  // namespace

TEST(qCSkeleton, SoftSkinningBendsAStripAtItsJointAndSkipsWhatItCannotReach)
{
    qSSkinStrip o;
    // Root still, Mid turned a quarter about z at its bind place.
    qCMatrix4 amPose[2] = {qCMatrix4::Identity, _qSkeletonQuarterZ(0.0f, 1.0f)};
    qSTriangleMesh oTarget;
    oTarget.AddVertices(5);
    // Vertex 2 shows the blend. Root leaves (0.5, 1) in place. Mid takes it to (0.5, 0) in its own
    // space, turns it to (0, 0.5) and moves it to (0, 1.5). Half of each gives (0.25, 0.5) + (0,
    // 0.75) = (0.25, 1.25).
    o.oSkeleton.SoftSkinMesh(o.oSource, oTarget, qCTBuffer<qCMatrix4>(amPose, 2), o.oMap);
    // By hand: above the joint (0.5, y) → (−(y − 1), 1 + 0.5); normals x → y.
    qCVec3 const avPositions[5] = {{0.5f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.25f, 1.25f, 0.0f},
                                   {-0.5f, 1.5f, 0.0f}, {-1.0f, 1.5f, 0.0f}};
    // The joint's normal is the plain average of (1, 0) and (0, 1), so its length is about 0.71.
    qCVec3 const avNormals[5] = {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f},
                                 {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    for (unsigned int v = 0; v < 5; ++v)
    {
        _qSkeletonExpectNear(oTarget.m_vVertices[v].m_v3Position, avPositions[v], "position");
        _qSkeletonExpectNear(oTarget.m_vVertices[v].m_v3Normal, avNormals[v], "normal (not normalized)");
    }

    // Guards: an influence bound to no bone, a pose shorter than the bones,
    // a smaller target. The unreachable influences add nothing.
    struct qSCase
    {
        char const* szWhat;
        // The number of matrices handed over and of vertices in the target.
        unsigned int uPose, uTarget;
        // The skeleton bone that mesh bone 0 (Mid) is bound to; 1 is the right one.
        unsigned int uMidBinding;
        qCVec3 vLast;   // vertex 4 when skinned
    };
    // The first three cases each cut off Mid, so vertex 4, which follows Mid alone, ends at zero.
    // The last has a valid binding but no vertex 4, so its vLast is not read.
    qSCase const aCases[] = {
        {"unbound mesh bone", 2, 5, qCMeshToSkeletonMapping::c_uNone, {0.0f, 0.0f, 0.0f}},
        {"mesh bone past the skeleton", 2, 5, 7, {0.0f, 0.0f, 0.0f}},
        {"pose shorter than the bones", 1, 5, 1, {0.0f, 0.0f, 0.0f}},
        {"smaller target", 2, 3, 1, {9.0f, 9.0f, 9.0f}},
    };
    for (qSCase const& r : aCases)
    {
        // Set anew for each case, so no binding carries over from the one before.
        o.oMap.m_vuMeshToSkeleton[0] = r.uMidBinding;
        qSTriangleMesh oSmall;
        oSmall.AddVertices(r.uTarget);
        // The nines tell a vertex written as zero from one that was left alone.
        for (unsigned int v = 0; v < r.uTarget; ++v)
            oSmall.m_vVertices[v].m_v3Position = qCVec3(9.0f, 9.0f, 9.0f);
        o.oSkeleton.SoftSkinMesh(o.oSource, oSmall, qCTBuffer<qCMatrix4>(amPose, r.uPose), o.oMap);
        // Vertex 0 has its full weight on Root, which stays reachable in all four cases.
        _qSkeletonExpectNear(oSmall.m_vVertices[0].m_v3Position, avPositions[0], r.szWhat);
        if (r.uTarget == 5)
        {
            _qSkeletonExpectNear(oSmall.m_vVertices[4].m_v3Position, r.vLast, r.szWhat);
            // The remaining weight is not scaled back up to 1: Root's half of (0.5, 1) is what is
            // left.
            _qSkeletonExpectNear(oSmall.m_vVertices[2].m_v3Position, qCVec3(0.25f, 0.5f, 0.0f), r.szWhat);
        }
        else
            _qSkeletonExpectNear(oSmall.m_vVertices[2].m_v3Position, avPositions[2], r.szWhat);
    }
    o.oMap.m_vuMeshToSkeleton.Clear();   // mapping shorter than the mesh's bones
    // The target still holds the positions of the first call, so a zero here shows that the vertex
    // was written again.
    o.oSkeleton.SoftSkinMesh(o.oSource, oTarget, qCTBuffer<qCMatrix4>(amPose, 2), o.oMap);
    _qSkeletonExpectNear(oTarget.m_vVertices[0].m_v3Position, qCVec3(0.0f, 0.0f, 0.0f), "no mapping");
}

namespace
{
// A bone's body as stored: its names, then the inverse, world and local bind
// poses (each an identity with the given translation row), then its parent.
std::string _qSkeletonBoneText(char const* a_szName, char const* a_szSkin, float const (&a_afRows)[3][3],
                               char const* a_szParent)
{
    // The fields carry no names of their own, so their order is what assigns them, and it has to
    // match the order in which a bone is read.
    std::string s = std::string("{\ns|=") + a_szName + "\ns|=" + a_szSkin + "\n";
    for (unsigned int m = 0; m < 3; ++m)
        for (unsigned int u = 0; u < 16; ++u)
        {
            // The 16 values run row by row. Elements 12 to 14 are the translation; the diagonal is
            // at 0, 5, 10 and 15, the multiples of 5.
            float const f = u >= 12 && u < 15 ? a_afRows[m][u - 12] : (u % 5 == 0 ? 1.0f : 0.0f);
            s += "f|value[]=" + std::to_string(f) + "\n";
        }
    return s + "u|=" + a_szParent + "\n}\n";
}
}  // namespace

TEST(qCSkeleton, AHandWrittenFileLoadsFieldByFieldAtBothMinorVersions)
{
    // The three translations of a bone differ and do not agree with each other as poses, so a
    // swapped matrix, or one recalculated on loading, would show. 4294967295 is c_uNone written
    // out.
    std::string const sBones = std::string("// typeof(_qCVector)\nu|Vector.Length=2\nVector[0]=C4\n") +
                               _qSkeletonBoneText("Rig:Root", "Skin:Root", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, "4294967295") +
                               "Vector[1]=C4\n" +
                               _qSkeletonBoneText("Rig:Arm", "Skin:Arm", {{-1, -2, -3}, {-4, 15, 16}, {17, 18, 19}}, "0");
    for (unsigned int uMinor = 0; uMinor < 2; ++uMinor)
    {
        // Between the two passes the header differs just in the skeleton's minor version. From
        // minor 1 on, six floats follow the bones: the box minimum, then its maximum.
        std::string const sText = std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=5\n") +
                                  "*Class0=qCSkeleton[5655](1." + std::to_string(uMinor) + ")<[6070]\n" +
                                  "*Class1=qIResource[6070](1.1)<[126890]\n*Class2=qIApiObject[126890](1.0)<[1941868]\n"
                                  "*Class3=qISerializable[1941868](1.0)\n*Class4=qCBone[5652](1.0)<[1941868]\n"
                                  "*Objects=0\nObject=C0\n{\n" +
                                  sBones + (uMinor >= 1 ? "f|=-10\nf|=-20\nf|=-30\nf|=10\nf|=20\nf|=30\n" : "") + "}\n";
        qCSkeleton o;
        ASSERT_TRUE(qTestLoadText(sText, o)) << uMinor;
        ASSERT_EQ(o.GetBoneCount(), 2u);
        qCBone const& r = o.m_vBones[1];
        EXPECT_STREQ(o.m_vBones[0].m_sName.m_sz, "Rig:Root");
        EXPECT_STREQ(o.m_vBones[0].m_sSkinName.m_sz, "Skin:Root");
        EXPECT_EQ(o.m_vBones[0].m_uParent, qCBone::c_uNone);
        EXPECT_STREQ(r.m_sName.m_sz, "Rig:Arm");
        EXPECT_STREQ(r.m_sSkinName.m_sz, "Skin:Arm");
        EXPECT_EQ(r.m_uParent, 0u);
        // The owner is not part of the text, so loading has to set it.
        EXPECT_EQ(r.m_pOwner, &o);
        _qSkeletonExpectNear(r.m_oInvBindPose.GetTranslation(), qCVec3(-1, -2, -3), "inverse bind pose");
        _qSkeletonExpectNear(r.m_oWorldBindPose.GetTranslation(), qCVec3(-4, 15, 16), "world bind pose");
        _qSkeletonExpectNear(r.m_oLocalBindPose.GetTranslation(), qCVec3(17, 18, 19), "local bind pose");
        // 1.0 data has no box: it comes from the world bind-pose positions.
        qCVec3 const vMin = uMinor >= 1 ? qCVec3(-10, -20, -30) : qCVec3(-4, 5, 6);
        // For minor 0 the world positions (4, 5, 6) and (-4, 15, 16) give the corners component by
        // component. The stored box of minor 1 does not fit these bones, which shows that it is
        // taken as it is.
        qCVec3 const vMax = uMinor >= 1 ? qCVec3(10, 20, 30) : qCVec3(4, 15, 16);
        _qSkeletonExpectNear(o.m_oBindPoseBox.m_v3Min, vMin, "box minimum");
        _qSkeletonExpectNear(o.m_oBindPoseBox.m_v3Max, vMax, "box maximum");
        // Loading binds the converter too, without a call to EndModification from here.
        EXPECT_EQ(o.m_oConverter.m_vuParents[1], 0u);
    }
}
