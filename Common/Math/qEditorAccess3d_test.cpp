/*
 * Checks the editor access interfaces at three levels: their registration with the reflection, the
 * merging of boxes over several subjects, and the defaults an adapter gets when it overrides only
 * what it must. Two small reflected classes stand for objects in an editor, one with a pick
 * adapter and one without, and _qEditorAccessSubject wraps them as subjects. The picking and
 * moving checks mostly call the accesses directly with an empty subject, since their functions
 * ignore it. Expected boxes and ray parameters are small enough to work out by hand.
 */
#include "Common/Math/qEditorAccess3d.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qVariant.h"

// Two classes an editor picks: one with a box of its own, one without any pick adapter.
class qCPickedTestObject
{
public:
    qDECLARE_CLASS(qCPickedTestObject, qCNullClass, 9909901)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    // Tests set this box directly and qCPickedTestPick hands it out, so each object decides the
    // frame and corners its adapter reports.
    qCOBox3 m_oBox{qCMatrix4::Identity, qCBox3()};
};
qIMPLEMENT_CLASS(qCPickedTestObject);

class qCUnpickedTestObject
{
public:
    qDECLARE_CLASS(qCUnpickedTestObject, qCNullClass, 9909902)
    static void StaticConstructor(qCMetaClass&) {}
    int m_i = 0;
};
qIMPLEMENT_CLASS(qCUnpickedTestObject);

namespace
{
// Copies the whole oriented box, so the caller's frame is replaced along with its corners. The
// cast holds only for subjects that carry a qCPickedTestObject, the class that registers this
// adapter.
class qCPickedTestPick : public qIPick3dAccess
{
public:
    bool GetBoundingBox(qCSubject const& a_roSubject, qCOBox3& a_roBox) const override
    {
        a_roBox = static_cast<qCPickedTestObject const*>(a_roSubject.m_oValue.GetValuePtr())->m_oBox;
        return true;
    }
};

// The meta-class is taken from T, not from the object, so T must be the registered class itself.
// The variant is given the object's address, and the tests keep their objects alive while the
// subjects are in use.
template <class T> qCSubject _qEditorAccessSubject(T& a_rObject)
{
    qCVariant oValue;
    oValue.Construct(&a_rObject, *qCTRegisterClass<T>::ms_pMetaClass, false);
    return qCSubject(oValue, nullptr, 0);
}
} // namespace

void qCPickedTestObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Registered under qIPick3dAccess, the interface the static GetBoundingBox looks up; the other
    // test class adds no adapter and so takes the path without one.
    a_roMetaClass.AddMetaAdapter(*new qCTMetaAdapterImpl<qIPick3dAccess, qCPickedTestPick>(), nullptr,
                                 qIMetaItem::GetNewDynamicId(), qCTStr<char>("PickedTestPick"));
}

namespace
{
// One row per access class, naming what its meta-class must report. The size and alignment of a
// kind are placeholders in the table and are not compared.
struct qSAccessRegistration
{
    qIMetaClass const* m_pClass;
    unsigned int m_uId;
    char const* m_szName;
    unsigned int m_uSize, m_uAlign;
    unsigned int m_uSuperId;
    char const* m_szLabel;                              // a class without a static constructor shows its name
    bool m_bKind;
};
} // namespace

// The sizes assume 64-bit pointers: an interface without fields is 8 bytes, its virtual table
// pointer, and the two function accesses are 16 because they also hold a function pointer.
TEST(qEditorAccess3d, RegistrationTable)
{
    qSAccessRegistration const aRows[] = {
        {qCTRegisterClass<qITransform3dAccess>::ms_pMetaClass, 30584693, "qITransform3dAccess", 8, 8, 1856083, "qITransform3dAccess", false},
        {qCTRegisterClass<qIRotate3dAccess>::ms_pMetaClass, 1856084, "qIRotate3dAccess", 8, 8, 30584693, "Rotate", false},
        {qCTRegisterClass<qIScale3dAccess>::ms_pMetaClass, 1856085, "qIScale3dAccess", 8, 8, 30584693, "Scale", false},
        {qCTRegisterClass<qIMove3dAccess>::ms_pMetaClass, 1856086, "qIMove3dAccess", 8, 8, 30584693, "Move", false},
        {qCTRegisterClass<qCFuncMove3dAccess>::ms_pMetaClass, 3931745, "qCFuncMove3dAccess", 16, 8, 1856086, "qCFuncMove3dAccess", false},
        {qCTRegisterClass<qCFieldMove3dAccess>::ms_pMetaClass, 43686560, "qCFieldMove3dAccess", 8, 8, 1856086, "qCFieldMove3dAccess", false},
        {qCTRegisterClass<qIPick3dAccess>::ms_pMetaClass, 2060450, "qIPick3dAccess", 0, 0, 1856083, "qIPick3dAccess", true},
        {qCTRegisterClass<qCFuncPick3dAccess>::ms_pMetaClass, 2060451, "qCFuncPick3dAccess", 16, 8, 2060450, "qCFuncPick3dAccess", false},
        {qCTRegisterClass<qIDeleteAccess>::ms_pMetaClass, 3100591, "qIDeleteAccess", 8, 8, 1856083, "qIDeleteAccess", false},
        {qCTRegisterClass<qIDuplicateAccess>::ms_pMetaClass, 3098804, "qIDuplicateAccess", 8, 8, 1856083, "qIDuplicateAccess", false},
    };
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    for (qSAccessRegistration const& r : aRows)
    {
        ASSERT_NE(r.m_pClass, nullptr) << r.m_szName;
        // Compares pointers, so the lister must hold the very meta-class the static member points
        // at, not another with the same id.
        EXPECT_EQ(roLister.TryFindMetaClass(r.m_uId), r.m_pClass) << r.m_szName;
        EXPECT_STREQ(r.m_pClass->GetName().m_sz, r.m_szName);
        if (!r.m_bKind)                                 // a kind has no size to ask for
        {
            EXPECT_EQ(r.m_pClass->GetObjectSizeAndAlign().m_uSize, r.m_uSize) << r.m_szName;
            EXPECT_EQ(r.m_pClass->GetObjectSizeAndAlign().m_uAlign, r.m_uAlign) << r.m_szName;
        }
        // Must stop the test here, because the next check goes through this pointer.
        ASSERT_NE(r.m_pClass->GetSuperClass(), nullptr) << r.m_szName;
        EXPECT_EQ(r.m_pClass->GetSuperClass()->GetId(), r.m_uSuperId) << r.m_szName;
        // Looks at two flag bits only: 0x40 must be set and 0x20 clear, whatever the others are.
        EXPECT_EQ(r.m_pClass->GetFlags() & 0x60u, 0x40u) << r.m_szName;
        // A null label is turned into an empty string, so it shows up as a readable mismatch with
        // the expected label.
        EXPECT_STREQ(r.m_pClass->GetLabel().m_sz ? r.m_pClass->GetLabel().m_sz : "", r.m_szLabel) << r.m_szName;
        // A full meta-class is a kind meta-class with more.
        EXPECT_EQ(dynamic_cast<qCMetaClass const*>(r.m_pClass) == nullptr, r.m_bKind) << r.m_szName;
    }
}

// Initialising a class twice must change nothing: the count of meta-classes stays the same and the
// pointers taken beforehand still hold. The field mover and its base are compared by pointer, and
// a kind is initialised again as well.
TEST(qEditorAccess3d, InitialisingAgainKeepsTheMetaClassesAndCreatesNone)
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    unsigned int const uBefore = roLister.GetMetaClasses().GetLength();
    qIMetaClass* const pField = qCTRegisterClass<qCFieldMove3dAccess>::ms_pMetaClass;
    qIMetaClass* const pMove = qCTRegisterClass<qIMove3dAccess>::ms_pMetaClass;
    qCTRegisterClass<qCFieldMove3dAccess>::InitializeMetaClass();
    qCTRegisterClass<qIPick3dAccess>::InitializeMetaClass();
    EXPECT_EQ(roLister.GetMetaClasses().GetLength(), uBefore);
    EXPECT_EQ(qCTRegisterClass<qCFieldMove3dAccess>::ms_pMetaClass, pField);
    EXPECT_EQ(qCTRegisterClass<qIMove3dAccess>::ms_pMetaClass, pMove);
    // The field mover's chain reaches the root access class, each class once.
    unsigned int uDepth = 0;
    for (qIMetaClass const* p = pField; p; p = p->GetSuperClass())
        ++uDepth;
    // The four are qCFieldMove3dAccess, qIMove3dAccess, qITransform3dAccess and qIAccess.
    EXPECT_EQ(uDepth, 4u);
}

TEST(qEditorAccess3d, AnObjectSeenThroughAnInterfaceReportsItsOwnClass)
{
    // This local struct is not registered and inherits GetClassId, so the class reported for it is
    // qCFieldMove3dAccess, even when it is seen through qIMove3dAccess.
    struct qCNoField : public qCFieldMove3dAccess
    {
        qIMetaField const* GetField() const override { return nullptr; }
    } oField;
    qIMove3dAccess const& roMove = oField;
    qIMetaClass const* const pMove = qCTRegisterClass<qIMove3dAccess>::ms_pMetaClass;
    EXPECT_EQ(static_cast<qCMetaClass const*>(pMove)->GetObjectBestMetaClass(&roMove)->GetId(), 43686560u);
    roMove.Move(qCSubject(), qCVec3(1.0f, 2.0f, 3.0f));   // no field, no object: nothing to move

    // Static because a lambda that is to become a plain function pointer cannot capture a local
    // variable.
    static qCVec3 s_vMoved;
    qCFuncMove3dAccess const oFunc([](qCSubject const&, qCVec3 const& a_v) { s_vMoved = a_v; });
    oFunc.Move(qCSubject(), qCVec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(s_vMoved, qCVec3(4.0f, 5.0f, 6.0f));
}

TEST(qEditorAccess3d, BoundingBoxOfSeveralSubjects)
{
    qCPickedTestObject oA, oB, oEmpty;
    qCUnpickedTestObject oNone;
    oA.m_oBox.m_b3Box = qCBox3(qCVec3(1.0f, 2.0f, 3.0f), qCVec3(2.0f, 3.0f, 4.0f));
    // Turned a quarter about Y and shifted: its world box is what merges.
    oB.m_oBox.m_m4Transform = qCMatrix4::Identity;
    oB.m_oBox.m_m4Transform.m_af[0][0] = 0.0f; oB.m_oBox.m_m4Transform.m_af[0][2] = -1.0f;
    oB.m_oBox.m_m4Transform.m_af[2][0] = 1.0f; oB.m_oBox.m_m4Transform.m_af[2][2] = 0.0f;
    oB.m_oBox.m_m4Transform.m_af[3][0] = 10.0f;
    oB.m_oBox.m_b3Box = qCBox3(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(1.0f, 1.0f, 2.0f));
    // The minimum lies above the maximum, so this box is empty and must be left out of a merge.
    oEmpty.m_oBox.m_b3Box = qCBox3(qCVec3(1.0f), qCVec3(-1.0f));
    qCBox3 oWorldB;
    oB.m_oBox.ComputeWorldBox(oWorldB);

    qCMatrix4 oCallerFrame = qCMatrix4::Identity;
    // The 7 marks the caller's frame: if it is still there after the call the frame was kept, and
    // 0 means an identity frame replaced it.
    oCallerFrame.m_af[3][1] = 7.0f;
    // In the merged case, A spans (1, 2, 3) to (2, 3, 4) and B spans (10, 0, -1) to (12, 1, 0) in
    // world space. The smaller minimum and larger maximum per axis give (1, 0, -1) to (12, 3, 4).
    struct
    {
        char const* m_szName;
        std::vector<qCSubject> m_aoSubjects;
        qCBox3 m_oExpected;
        bool m_bFrameKept;
    } const aCases[] = {
        {"none", {}, qCBox3(qCVec3(FLT_MAX), qCVec3(-FLT_MAX)), false},
        {"one", {_qEditorAccessSubject(oA)}, oA.m_oBox.m_b3Box, false},
        {"one without adapter", {_qEditorAccessSubject(oNone)}, qCBox3(qCVec3(5.0f), qCVec3(6.0f)), true},
        {"one with, one without", {_qEditorAccessSubject(oNone), _qEditorAccessSubject(oB)}, oWorldB, true},
        {"empty box skipped", {_qEditorAccessSubject(oEmpty), _qEditorAccessSubject(oA)}, oA.m_oBox.m_b3Box, true},
        {"two merged", {_qEditorAccessSubject(oA), _qEditorAccessSubject(oB)},
         qCBox3(qCVec3(1.0f, 0.0f, -1.0f), qCVec3(12.0f, 3.0f, 4.0f)), true},
    };
    // Checks the turned box by itself before the merges rely on it. Local z from 0 to 2 becomes
    // world x from 10 to 12 with the shift, local x from 0 to 1 becomes world z from 0 to -1, and
    // y stays.
    EXPECT_EQ(oWorldB, qCBox3(qCVec3(10.0f, 0.0f, -1.0f), qCVec3(12.0f, 1.0f, 0.0f)));
    for (auto const& c : aCases)
    {
        // Each case starts from the same marked frame and a box from 5 to 6, so an output that was
        // not written can be told from one that was.
        qCOBox3 oOut(oCallerFrame, qCBox3(qCVec3(5.0f), qCVec3(6.0f)));
        qIPick3dAccess::GetBoundingBox(qCTBuffer<qCSubject const>(c.m_aoSubjects.data(), c.m_aoSubjects.size()), oOut);
        EXPECT_EQ(oOut.m_b3Box, c.m_oExpected) << c.m_szName;
        EXPECT_EQ(oOut.m_m4Transform.m_af[3][1], c.m_bFrameKept ? 7.0f : 0.0f) << c.m_szName;
    }
}

TEST(qEditorAccess3d, FunctionAccessesAndTheUnpickableAdapter)
{
    qCFrustum oFrustum;
    oFrustum.m_aPlanes[0] = qCPlane(qCVec3(1.0f, 0.0f, 0.0f), 1.0f);   // x > 1 is outside
    // The other five planes put only x < -100 outside, far from the boxes used here, so plane 0
    // alone decides the results.
    for (unsigned int u = 1; u < 6; ++u)
        oFrustum.m_aPlanes[u] = qCPlane(qCVec3(-1.0f, 0.0f, 0.0f), 100.0f);
    qCFrustum oAway = oFrustum;
    oAway.m_aPlanes[0] = qCPlane(qCVec3(-1.0f, 0.0f, 0.0f), -1.0f);   // x < 1 is outside
    float t = -1.0f;

    // No function: the box stays all zero, a point at the origin.
    qCFuncPick3dAccess const oNull;
    // The segment runs straight through the origin, yet the untouched box gives no volume to hit.
    // The frustum checks that follow take the same box as a point at x = 0, which is inside x <= 1
    // and outside x >= 1.
    EXPECT_EQ(oNull.IntersectsRay(qCSubject(), qCVec3(-1.0f), qCVec3(1.0f), t), qIPick3dAccess::c_iNoPickVolume);
    EXPECT_EQ(oNull.IntersectsFrustum(qCSubject(), oFrustum), qIPick3dAccess::c_iHit);
    EXPECT_EQ(oNull.IntersectsFrustum(qCSubject(), oAway), qIPick3dAccess::c_iMissed);

    static int s_iCalls;
    // Reset because a static keeps its count if the test is run again in the same process.
    s_iCalls = 0;
    qCFuncPick3dAccess const oFunc([](qCSubject const&, qCOBox3& a_roBox) {
        ++s_iCalls;
        a_roBox.m_b3Box = qCBox3(qCVec3(-1.0f), qCVec3(1.0f));
        return true;
    });
    EXPECT_EQ(oFunc.IntersectsRay(qCSubject(), qCVec3(-2.0f, 0.0f, 0.0f), qCVec3(2.0f, 0.0f, 0.0f), t), qIPick3dAccess::c_iHit);
    // The segment is 4 long, from x = -2 to 2, and enters the box at x = -1, so the parameter is 1
    // / 4.
    EXPECT_FLOAT_EQ(t, 0.25f);
    // The box only touches this frustum, at x = 1, and that still counts as a hit.
    EXPECT_EQ(oFunc.IntersectsFrustum(qCSubject(), oAway), qIPick3dAccess::c_iHit);
    // One box query for the ray and one for the frustum.
    EXPECT_EQ(s_iCalls, 2);

    qCFuncMove3dAccess const oNoMove;
    oNoMove.Move(qCSubject(), qCVec3(1.0f));             // nothing to call, nothing happens

    qCNoPick3dAdapter const oNoPick;
    // GetApiPtr converts to qIPick3dAccess before it becomes a void pointer, so casting back to
    // that same type is what makes this valid.
    qIPick3dAccess const& roNoPick = *static_cast<qIPick3dAccess const*>(oNoPick.GetApiPtr());
    EXPECT_EQ(roNoPick.IntersectsRay(qCSubject(), qCVec3(-2.0f), qCVec3(2.0f), t), qIPick3dAccess::c_iNoPickVolume);
    EXPECT_EQ(roNoPick.IntersectsFrustum(qCSubject(), oFrustum), qIPick3dAccess::c_iNoPickVolume);
    // Starts as a usable box, so the inverted corners afterwards must have come from the adapter.
    qCOBox3 oBox(qCMatrix4::Identity, qCBox3(qCVec3(-1.0f), qCVec3(1.0f)));
    roNoPick.GetBoundingBox(qCSubject(), oBox);
    EXPECT_EQ(oBox.m_b3Box, qCBox3(qCVec3(FLT_MAX), qCVec3(-FLT_MAX)));
    EXPECT_EQ(oNoPick.GetApiMetaClass(), qCTRegisterClass<qIPick3dAccess>::ms_pMetaClass);
}

// Each local struct overrides just the pure virtual function it has to, so the answers checked
// below are the interfaces' own defaults: no scaling about a pivot, all three axes free, deleting
// and duplicating allowed.
TEST(qEditorAccess3d, TransformDefaults)
{
    struct qCTestScale : public qIScale3dAccess
    {
        void ScaleWithPivot(qCSubject const&, qCVec3 const&, qCVec3 const&) const override {}
    } const oScale;
    struct qCTestDelete : public qIDeleteAccess
    {
        void Delete(qCSubject const&) const override {}
    } const oDelete;
    struct qCTestDuplicate : public qIDuplicateAccess
    {
        qCSubject Duplicate(qCSubject const& a_ro) const override { return a_ro; }
    } const oDuplicate;
    EXPECT_FALSE(oScale.CanScaleWithPivot(qCSubject()));
    qCAxisFreedom const oFree = oScale.GetFreedom(qCSubject());
    for (qAxis3d::EType e : {qAxis3d::PosX, qAxis3d::PosY, qAxis3d::PosZ})
        EXPECT_TRUE(oFree.IsFree(e)) << int(e);
    EXPECT_TRUE(oDelete.CanDelete(qCSubject()));
    EXPECT_TRUE(oDuplicate.CanDuplicate(qCSubject()));
}
