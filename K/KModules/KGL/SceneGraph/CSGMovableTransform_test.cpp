// The movable's transform operations as one table: the local matrix each
// leaves, and the dirty marks it leaves on the frame and its hierarchy root;
// the rows that find nothing to do change neither.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwFrame.h"

namespace
{
// Builds a pure rotation with the library's own routine, so expected matrices turn the same way as
// the code under test. The replace mode overwrites the zeroed matrix, so nothing of its former
// contents enters the result. The scene library must be open when this is called.
LwMatrix TransformRotation(CVector3 const& a_vAxis, float a_fDegrees)
{
    LwMatrix m = {};
    LwMatrixRotate(&m, &a_vAxis, a_fDegrees, lwCOMBINEREPLACE);
    return m;
}

// Row vectors are multiplied from the left, so a_a is applied first and a_b after it. Swapping the
// arguments would turn or move in the wrong frame.
LwMatrix TransformProduct(LwMatrix const& a_a, LwMatrix const& a_b)
{
    LwMatrix m;
    LwMatrixMultiply(&m, &a_a, &a_b);
    return m;
}

// Compares the three axes and the position within 1e-5, but not the matrix flags. Tests that care
// about the type flags or about exact bytes check those separately. A mismatch is reported with
// the row's name and the run goes on.
void ExpectTransformRows(LwMatrix const& a_Actual, LwMatrix const& a_Expected, std::string const& a_sRow)
{
    LwV3d const* actual[4] = {&a_Actual.right, &a_Actual.up, &a_Actual.at, &a_Actual.pos};
    LwV3d const* expected[4] = {&a_Expected.right, &a_Expected.up, &a_Expected.at, &a_Expected.pos};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(actual[i]->x, expected[i]->x, 1e-5) << a_sRow << " row " << i;
        EXPECT_NEAR(actual[i]->y, expected[i]->y, 1e-5) << a_sRow << " row " << i;
        EXPECT_NEAR(actual[i]->z, expected[i]->z, 1e-5) << a_sRow << " row " << i;
    }
}

// The dirty list is a ring closed by its head inside the engine instance, so the walk ends when it
// comes back to the head, not at a null. The link is embedded in the frame, so comparing addresses
// is enough to find the root.
bool TransformRootListed(LwFrame* a_pRoot)
{
    LwLLLink* pHead = &LwEngineInstance->m_lDirtyFrameList;
    for (LwLLLink* p = pHead->m_pNext; p != pHead; p = p->m_pNext)
    {
        if (p == &a_pRoot->dirtyLink)
        {
            return true;
        }
    }
    return false;
}

// Takes the matrix by value, so the caller's copy keeps its own position.
LwMatrix TransformWithPos(LwMatrix a_m, LwV3d const& a_vPos)
{
    a_m.pos = a_vPos;
    return a_m;
}
}  // namespace

TEST(CSGMovableTransformTest, EachOperationAsOneTable)
{
    // The world comes first because it opens the scene library: nodes built without it get no
    // frame. Locals are destroyed in reverse order, so the nodes also go before the library
    // closes.
    kgl::CGraphicWorld w;
    ASSERT_NE(w.m_pRenderer, nullptr);
    CSGBranch parent;
    CSGLeaf leaf;
    // With a parent above it the leaf is not its own hierarchy root, so the marks on the changed
    // frame and those on the root can be told apart.
    parent.AttachChild(&leaf);

    CVector3 const vY(0.0f, 1.0f, 0.0f), vZ(0.0f, 0.0f, 1.0f), vX(1.0f, 0.0f, 0.0f), vPos(1.0f, 2.0f, 3.0f);
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    CVector3 const vNaN(fNaN, 0.0f, 0.0f);
    // Neither the rotation nor the position is trivial, so an operation that wrongly resets or
    // keeps part of the matrix shows up in the comparison.
    LwMatrix const start = TransformWithPos(TransformRotation(vY, 30.0f), vPos);
    LwMatrix identity = {};
    identity.right.x = identity.up.y = identity.at.z = 1.0f;
    LwMatrix const rotZ = TransformRotation(vZ, 90.0f);
    LwMatrix given = TransformWithPos(TransformRotation(vX, 45.0f), {4.0f, 5.0f, 6.0f});
    CMatrix34 const mGiven(given);
    // SetLocalScale with three factors replaces the axes, so the 30 degree turn of the start
    // disappears and just the diagonal 2, 3, 4 remains. The position stays at (1, 2, 3).
    LwMatrix scale234 = {};
    scale234.right.x = 2.0f;
    scale234.up.y = 3.0f;
    scale234.at.z = 4.0f;
    scale234.pos = vPos;
    // LocalScale multiplies what is there: the three axis rows double, the rotation survives and
    // the position is not scaled.
    LwMatrix doubled = start;
    for (LwV3d* pRow : {&doubled.right, &doubled.up, &doubled.at})
    {
        LwV3dScale(pRow, pRow, 2.0f);
    }
    // A turn about the node's own position must leave that position fixed, so the product's moved
    // position is replaced by the old one.
    LwMatrix const turnedInPlace = TransformWithPos(TransformProduct(start, rotZ), vPos);
    // About the origin: the position turns with the node.
    LwMatrix const turnedAboutOrigin = TransformProduct(start, rotZ);
    // The start goes first, then the given matrix, position included. The 45 degree turn about x
    // leaves x at 1 and the given move adds 4, so the new position has x = 5.
    LwMatrix const transformed = TransformProduct(start, given);
    LwMatrix mapped = identity;  // x onto y, from the identity: a quarter turn about z
    mapped.right = {0.0f, 1.0f, 0.0f};
    mapped.up = {-1.0f, 0.0f, 0.0f};
    mapped.pos = vPos;
    // The target (-5, 2, 3) minus the position (1, 2, 3) is (-6, 0, 0), normalised to (-1, 0, 0)
    // for at. Right is up x at = (0, 1, 0) x (-1, 0, 0) = (0, 0, 1), and up stays (0, 1, 0).
    LwMatrix lookAt = identity;  // looking down -x from vPos with y up
    lookAt.at = {-1.0f, 0.0f, 0.0f};
    lookAt.right = {0.0f, 0.0f, 1.0f};
    lookAt.pos = vPos;

    struct Row
    {
        // The name does more than label failures: a row whose name contains "parallel" must also
        // answer false and keep its matrix byte for byte.
        char const* m_szName;
        LwMatrix const* m_pStart;
        std::function<bool(CSGMovable&)> m_Operation;  // what a SetLocal...WithRespectTo... answers; else true
        LwMatrix const* m_pExpected;                   // null: the start is kept
        // True asks for the dirty marks on frame and root; false asks for no marks and an
        // unchanged matrix. With true and a null expected matrix, the result is compared with the
        // start just for the "parallel" rows.
        bool m_bMarks;
    };
    // Gives operations without a result the signature of those that answer a bool. The inner
    // callable is copied, but what it captured by reference still lives in the test body, so the
    // rows must not outlive it.
    auto Op = [](auto a_f) { return std::function<bool(CSGMovable&)>([a_f](CSGMovable& m) { a_f(m); return true; }); };
    LwMatrix const* pIdentityStart = &identity;
    LwMatrix identityAtPos = identity;
    identityAtPos.pos = vPos;
    // MapFrame compares directions, not lengths: (3, 0, 0) is the same way as x and changes
    // nothing. Zero and NaN vectors name no direction and are dropped before any mark is set. In
    // "up along sight" the line of sight is (1, 9, 3) - (1, 2, 3) = (0, 7, 0), parallel to up, so
    // no right axis can be formed. The "parallel" SetLocal rows differ from these: they refuse too
    // and keep the matrix, yet the marks are still set.
    Row const rows[] = {
        {"SetLocalMatrix", &start, Op([&](CSGMovable& m) { m.SetLocalMatrix(&mGiven); }), &given, true},
        {"Transform", &start, Op([&](CSGMovable& m) { m.Transform(&mGiven); }), &transformed, true},
        {"SetLocalMatrixToIdentity", &start, Op([](CSGMovable& m) { m.SetLocalMatrixToIdentity(); }), &identity,
         true},
        {"SetLocalScale xyz", &start, Op([](CSGMovable& m) { m.SetLocalScale(2.0f, 3.0f, 4.0f); }), &scale234, true},
        {"LocalScale", &start, Op([](CSGMovable& m) { m.LocalScale(2.0f, 2.0f, 2.0f); }), &doubled, true},
        {"LocalRotate", &start, Op([&](CSGMovable& m) { m.LocalRotate(vZ, 90.0f); }), &turnedInPlace, true},
        {"RotateAround own position", &start, Op([&](CSGMovable& m) { m.RotateAround(vPos, vZ, 90.0f); }),
         &turnedInPlace, true},
        {"RotateAround origin", &start, Op([&](CSGMovable& m) { m.RotateAround(CVector3(), vZ, 90.0f); }),
         &turnedAboutOrigin, true},
        {"MapFrame x onto y", &identityAtPos, Op([&](CSGMovable& m) { m.MapFrame(vX, vY); }), &mapped, true},
        {"MapFrameAround own position", &identityAtPos, Op([&](CSGMovable& m) { m.MapFrameAround(vX, vY, vPos); }),
         &mapped, true},
        {"MapFrame opposite", &identityAtPos,
         Op([&](CSGMovable& m) { m.MapFrame(vX, CVector3(-2.0f, 0.0f, 0.0f)); }), nullptr, true},
        {"MapFrame same direction", &start, Op([&](CSGMovable& m) { m.MapFrame(vX, CVector3(3.0f, 0.0f, 0.0f)); }),
         nullptr, false},
        {"MapFrame zero from", &start, Op([&](CSGMovable& m) { m.MapFrame(CVector3(), vY); }), nullptr, false},
        {"MapFrame zero to", &start, Op([&](CSGMovable& m) { m.MapFrame(vX, CVector3()); }), nullptr, false},
        {"MapFrame from not a number", &start, Op([&](CSGMovable& m) { m.MapFrame(vNaN, vY); }), nullptr, false},
        {"MapFrameAround to not a number", &start,
         Op([&](CSGMovable& m) { m.MapFrameAround(vX, vNaN, vPos); }), nullptr, false},
        {"LookAtLocalPoint", &identityAtPos,
         Op([&](CSGMovable& m) { m.LookAtLocalPoint(CVector3(-5.0f, 2.0f, 3.0f), vY); }), &lookAt, true},
        {"LookAtLocalPoint own position", &start, Op([&](CSGMovable& m) { m.LookAtLocalPoint(vPos, vY); }), nullptr,
         false},
        {"LookAtLocalPoint target not a number", &start, Op([&](CSGMovable& m) { m.LookAtLocalPoint(vNaN, vY); }),
         nullptr, false},
        {"LookAtLocalPoint up not a number", &start,
         Op([&](CSGMovable& m) { m.LookAtLocalPoint(CVector3(-5.0f, 2.0f, 3.0f), vNaN); }), nullptr, false},
        {"LookAtLocalPoint up along sight", &start,
         Op([&](CSGMovable& m) { m.LookAtLocalPoint(CVector3(1.0f, 9.0f, 3.0f), vY); }), nullptr, false},
        {"SetLocalRightWithRespectToUp parallel", &start,
         [&](CSGMovable& m) { return m.SetLocalRightWithRespectToUp(vY, vY); }, nullptr, true},
        {"SetLocalRightWithRespectToAt parallel", &start,
         [&](CSGMovable& m) { return m.SetLocalRightWithRespectToAt(vZ, vZ); }, nullptr, true},
        {"SetLocalUpWithRespectToRight parallel", &start,
         [&](CSGMovable& m) { return m.SetLocalUpWithRespectToRight(vX, vX); }, nullptr, true},
        {"SetLocalUpWithRespectToAt parallel", &start,
         [&](CSGMovable& m) { return m.SetLocalUpWithRespectToAt(vZ, vZ); }, nullptr, true},
        {"SetLocalAtWithRespectToRight parallel", &start,
         [&](CSGMovable& m) { return m.SetLocalAtWithRespectToRight(vX, vX); }, nullptr, true},
        {"SetLocalAtWithRespectToUp parallel", &start,
         [&](CSGMovable& m) { return m.SetLocalAtWithRespectToUp(vY, vY); }, nullptr, true},
        {"SetLocalAtWithRespectToUp", pIdentityStart,
         [&](CSGMovable& m) { return m.SetLocalAtWithRespectToUp(CVector3(-3.0f, 0.0f, 0.0f), vY); }, nullptr, true},
    };
    for (Row const& row : rows)
    {
        // A plain write into the frame sets no marks of its own, so the row begins from a known
        // matrix whatever the previous row left.
        leaf.m_pFrame->localMatrix = *row.m_pStart;
        w.m_pRenderer->PostUpdateSceneGraph();
        // Cleared after the renderer's call, so whatever that leaves in the low four bits is not
        // mistaken for the operation's marks. The upper bits are kept: 0xF7 would become 0xF0.
        leaf.m_pFrame->object.internalFlags &= LwUInt8(~0x0F);
        parent.m_pFrame->object.internalFlags &= LwUInt8(~0x0F);
        // This has to be a copy. LocalMatrix answers a reference into the live frame, so a
        // reference here would change along with the operation and the later comparison would
        // always agree.
        LwMatrix const before = leaf.LocalMatrix();

        bool bAnswer = row.m_Operation(leaf);

        LwMatrix const& after = leaf.LocalMatrix();
        std::string sRow = row.m_szName;
        if (row.m_pExpected)
        {
            ExpectTransformRows(after, *row.m_pExpected, sRow);
        }
        uint8_t const u8Frame = leaf.m_pFrame->object.internalFlags & 0x0F;
        uint8_t const u8Root = parent.m_pFrame->object.internalFlags & 0x0F;
        if (row.m_bMarks)
        {
            // Both bits of the pair must be set; other low bits are tolerated. The changed frame
            // carries 0x0C, while its hierarchy root carries 0x03 and is queued in the engine's
            // dirty list.
            EXPECT_EQ(u8Frame & 0x0C, 0x0C) << sRow;
            EXPECT_EQ(u8Root & 0x03, 0x03) << sRow;
            EXPECT_TRUE(TransformRootListed(parent.m_pFrame)) << sRow;
        }
        else
        {
            // Bytes, not tolerances: a row that finds nothing to do may not even rewrite the flags
            // or round a value.
            EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0) << sRow;
            EXPECT_EQ(u8Frame, 0) << sRow;
            EXPECT_EQ(u8Root, 0) << sRow;
        }
        if (sRow.find("parallel") != std::string::npos)
        {
            // The axis pair was refused, so the caller is told so, and the matrix keeps its former
            // axes although the frame was marked.
            EXPECT_FALSE(bAnswer) << sRow;
            EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0) << sRow;
        }
    }
}

TEST(CSGMovableTransformTest, ResultsTheTableCannotNameInAdvance)
{
    kgl::CGraphicWorld w;
    ASSERT_NE(w.m_pRenderer, nullptr);
    CSGMovable m;
    CVector3 const vX(1.0f, 0.0f, 0.0f), vY(0.0f, 1.0f, 0.0f), vPos(1.0f, 2.0f, 3.0f);
    m.SetLocalMatrixToIdentity();
    // The accessor answers a writable reference to the frame's matrix, so the position can be set
    // directly.
    m.LocalMatrix().pos = vPos;

    // Opposite directions: half a turn about an axis perpendicular to `from`.
    m.MapFrame(vX, CVector3(-1.0f, 0.0f, 0.0f));
    // A reference to the live matrix, so it follows later operations as well; the checks on it
    // belong before the next change.
    LwMatrix const& r = m.LocalMatrix();
    EXPECT_NEAR(r.right.x, -1.0f, 1e-6);
    // Many axes perpendicular to x give a valid half turn, so up is not known in advance. What
    // holds for all of them is that right becomes (-1, 0, 0) and up keeps length 1 with no x part.
    EXPECT_NEAR(r.up.x * r.up.x + r.up.y * r.up.y + r.up.z * r.up.z, 1.0f, 1e-5);
    EXPECT_NEAR(r.up.x, 0.0f, 1e-6);
    EXPECT_EQ(r.pos.x, vPos.x);
    EXPECT_EQ(r.pos.z, vPos.z);

    // SetLocalScale(s): orthogonal type, position kept; an answered axis change is orthonormal.
    m.SetLocalScale(2.0f);
    EXPECT_EQ(m.LocalMatrix().flags & lwMATRIXTYPEMASK, unsigned(lwMATRIXTYPEORTHOGONAL));
    // A uniform scale of 2 leaves the rows perpendicular but of length 2, hence orthogonal and not
    // orthonormal.
    EXPECT_EQ(m.LocalMatrix().right.x, 2.0f);
    EXPECT_EQ(m.LocalMatrix().at.z, 2.0f);
    EXPECT_EQ(m.LocalMatrix().pos.y, vPos.y);
    // With up = (0, 1, 0) and at = (0, 0, -1), up x at gives right = (-1, 0, 0). The rows had
    // length 2 before, so this also shows that the new axes have unit length.
    EXPECT_TRUE(m.SetLocalAtWithRespectToUp(CVector3(0.0f, 0.0f, -1.0f), vY));
    EXPECT_EQ(m.LocalMatrix().at.z, -1.0f);
    EXPECT_NEAR(m.LocalMatrix().right.x, -1.0f, 1e-6);  // up x at, normalised
    EXPECT_NEAR(m.LocalMatrix().up.y, 1.0f, 1e-6);
    EXPECT_EQ(m.LocalMatrix().flags & lwMATRIXTYPEMASK, unsigned(lwMATRIXTYPEORTHONORMAL));

    // LookAtLocalPoint under a parent that is no hierarchy root: stored in its axes.
    CSGBranch top, mid;
    CSGLeaf eye;
    top.AttachChild(&mid);
    mid.AttachChild(&eye);
    mid.SetLocalOrientation(CVector3(0.0f, 0.0f, 1.0f), 90.0f);  // mid's x is the parent's y
    eye.SetLocalMatrixToIdentity();
    // The eye sits at mid's origin, so the direction to the target is (0, 1, 0) in top's axes. It
    // must be converted into mid's axes before it is stored, because the local matrix is relative
    // to mid.
    eye.LookAtLocalPoint(CVector3(0.0f, 5.0f, 0.0f), CVector3(0.0f, 0.0f, 1.0f));
    LwV3d const& at = eye.LocalMatrix().at;
    LwMatrix const& p = mid.LocalMatrix();
    EXPECT_NEAR(at.x, p.right.y, 1e-5);  // (0, 1, 0) in mid's axes: its product with each row
    EXPECT_NEAR(at.y, p.up.y, 1e-5);
    // The quarter turn puts the whole direction on mid's x axis. The absolute value leaves its
    // sign open.
    EXPECT_NEAR(std::fabs(at.x), 1.0f, 1e-5);
}

// A movable made while the scene library is closed (before it first opens,
// and after it has been open and closed again) has no frame: every operation
// does nothing, the accessors answer an identity that keeps no write, a save
// fails, and destruction is quiet.
TEST(CSGMovableTransformTest, WithoutTheSceneLibraryAMovableHasNoFrameAndDoesNothing)
{
    CVector3 const vX(1.0f, 0.0f, 0.0f), vY(0.0f, 1.0f, 0.0f), vPos(1.0f, 2.0f, 3.0f);
    LwMatrix identity;
    LwMatrixSetIdentity(&identity);
    CMatrix34 const mGiven(TransformWithPos(identity, vPos));  // no rotation: that needs the library open
    // Run in this order on one movable, with the accessors checked after each, so a write that was
    // wrongly kept shows at the operation that made it. The axis pairs are perpendicular, not
    // parallel, so a false answer comes from the missing frame. DestroyMovable stands last.
    std::function<void(CSGMovable&)> const operations[] = {
        [&](CSGMovable& m) { m.SetLocalMatrix(&mGiven); },
        [&](CSGMovable& m) { m.Transform(&mGiven); },
        [](CSGMovable& m) { m.SetLocalMatrixToIdentity(); },
        [](CSGMovable& m) { m.SetLocalScale(2.0f, 3.0f, 4.0f); },
        [](CSGMovable& m) { m.SetLocalScale(2.0f); },
        [](CSGMovable& m) { m.LocalScale(2.0f, 2.0f, 2.0f); },
        [&](CSGMovable& m) { m.SetLocalOrientation(vY, 30.0f); },
        [&](CSGMovable& m) { m.LocalRotate(vY, 30.0f); },
        [&](CSGMovable& m) { m.RotateAround(vPos, vY, 30.0f); },
        [&](CSGMovable& m) { m.MapFrame(vX, vY); },
        [&](CSGMovable& m) { m.MapFrameAround(vX, vY, vPos); },
        [&](CSGMovable& m) { m.LookAtLocalPoint(vPos, vY); },
        [&](CSGMovable& m) { EXPECT_FALSE(m.SetLocalRightWithRespectToUp(vX, vY)); },
        [&](CSGMovable& m) { EXPECT_FALSE(m.SetLocalRightWithRespectToAt(vX, vY)); },
        [&](CSGMovable& m) { EXPECT_FALSE(m.SetLocalUpWithRespectToRight(vY, vX)); },
        [&](CSGMovable& m) { EXPECT_FALSE(m.SetLocalUpWithRespectToAt(vY, vX)); },
        [&](CSGMovable& m) { EXPECT_FALSE(m.SetLocalAtWithRespectToRight(vY, vX)); },
        [&](CSGMovable& m) { EXPECT_FALSE(m.SetLocalAtWithRespectToUp(vX, vY)); },
        [](CSGMovable& m) { m.LocalMatrix().pos = {5.0f, 6.0f, 7.0f}; },
        [](CSGMovable& m) { m.WorldMatrix().pos = {5.0f, 6.0f, 7.0f}; },
        [](CSGMovable& m) { m.DestroyMovable(); },
    };
    for (int iPhase = 0; iPhase < 2; ++iPhase)
    {
        if (iPhase == 1)
        {
            kgl::CGraphicWorld w;  // open, then closed again
            // The world closes the library again at the end of this block, before the movables
            // below are made.
            ASSERT_NE(w.m_pRenderer, nullptr);
        }
        // Precondition of the whole phase: with an engine instance still open the movables would
        // get frames, and the checks below would test something else.
        ASSERT_EQ(_lwGetNumEngineInstances(), 0);
        EXPECT_EQ(LwFrameCreate(), nullptr) << "phase " << iPhase;
        CSGMovable m;
        CSGBranch branch;
        CSGLeaf leaf;
        EXPECT_EQ(m.m_pFrame, nullptr);
        EXPECT_EQ(branch.m_pFrame, nullptr);
        EXPECT_EQ(leaf.m_pFrame, nullptr);
        for (auto const& operation : operations)
        {
            operation(m);
            // The const reference picks the read accessors, while the operations above use the
            // writable ones; both must cope without a frame.
            CSGMovable const& c = m;
            ExpectTransformRows(c.LocalMatrix(), identity, "phase " + std::to_string(iPhase) + " local");
            ExpectTransformRows(c.WorldMatrix(), identity, "phase " + std::to_string(iPhase) + " world");
        }
        kwn::CHandleWriter handles;
        kwn::COut out(&handles);
        // The failure must also leave the output empty, so no half-written matrix ends up in a
        // file.
        EXPECT_EQ(m.Save(out.File(), eSerializationLevel), 0);
        EXPECT_TRUE(out.Take().empty());
    }
}
