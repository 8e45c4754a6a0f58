// The positioned kinds: their registrations, stored forms (text and binary,
// old data), the dynamic kinds' resets, the matrix setters, the extent
// object's world-space point operations and drawing, the dummy's box.
#include "Common/Game/qPositionedGo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Kernel/qRandom.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// Concrete kinds of each abstract one, as the level kinds derive them.
#define POSITIONED_TEST_KIND(Name, Base, Id)                                                                          \
    class Name : public Base                                                                                          \
    {                                                                                                                 \
        qDECLARE_CLASS(Name, Base, Id)                                                                                \
        static void StaticConstructor(qCMetaClass&) {}                                                                \
        unsigned int GetClassId() const override { return c_uClassId; }                                              \
    };                                                                                                                \
    qIMPLEMENT_CLASS(Name)
// Tests the placed kinds through small concrete classes, since the abstract ones cannot be created
// by their meta-class. The tests go from the registration table over saving and loading, old and
// hand-written data and the reset cycle to the matrix setters, the extent's point operations and
// the boxes. PositionedTestRot builds the rotations for both input and expectation, so values that
// are only copied or stored compare exactly, while points that pass through a transform are
// compared with a tolerance. Objects are plain locals, so no test shares an instance with another.
POSITIONED_TEST_KIND(qCPosRotTestGo, qCPosRotGo, 920950);
POSITIONED_TEST_KIND(qCDynPosRotTestGo, qCDynPosRotGo, 920951);
POSITIONED_TEST_KIND(qCMatrixTestGo, qCMatrixGo, 920952);
POSITIONED_TEST_KIND(qCDynMatrixTestGo, qCDynMatrixGo, 920953);
POSITIONED_TEST_KIND(qCExtentTestGo, qCExtentGo, 920954);
#undef POSITIONED_TEST_KIND

namespace
{
qCQuaternion PositionedTestRot(float a_fYaw)
{
    // A turn about Y alone, in radians. The same yaw runs the same computation and gives the same
    // four floats, which the exact comparisons depend on.
    qCQuaternion q;
    q.SetFromEuler(qCVec3(0.0f, a_fYaw, 0.0f));
    return q;
}

void PositionedExpectNear(qCVec3 const& a_v, qCVec3 const& a_vExpected, char const* a_szWhat)
{
    // The tolerance covers the rounding of a point taken into local space and back; each axis is
    // checked on its own, so a failure shows which one is off.
    EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, 1e-5f) << a_szWhat;
}

bool PositionedSameRot(qCQuaternion const& a_q, qCQuaternion const& a_qExpected)
{
    // No tolerance, and a quaternion and its negation count as different although they turn alike.
    // That suits values which were copied or stored, not recomputed.
    return a_q.m_fX == a_qExpected.m_fX && a_q.m_fY == a_qExpected.m_fY && a_q.m_fZ == a_qExpected.m_fZ
           && a_q.m_fW == a_qExpected.m_fW;
}
} // namespace

TEST(qPositionedGo, RegistrationTable)
{
    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szLabel;
        // Only the minor number varies; the major one is 1 in every row.
        unsigned int m_uMinor;
        bool m_bAbstract;
    } const aCases[] = {
        {qCTRegisterClass<qCPosRotGo>::ms_pMetaClass, 5488622, "Static position-rotation", 1, true},
        {qCTRegisterClass<qCDynPosRotGo>::ms_pMetaClass, 120071811, "Dynamic position-rotation", 0, true},
        {qCTRegisterClass<qCMatrixGo>::ms_pMetaClass, 5488629, "Matrix", 0, true},
        {qCTRegisterClass<qCDynMatrixGo>::ms_pMetaClass, 5488630, "Dynamic matrix", 0, true},
        {qCTRegisterClass<qCExtentGo>::ms_pMetaClass, 5488628, "Extent", 0, true},
        {qCTRegisterClass<qCDummyGo>::ms_pMetaClass, 104859708, "Dummy", 1, false},
    };
    for (auto const& r : aCases)
    {
        // Asserted, because the rest of the loop body dereferences the pointer.
        ASSERT_NE(r.m_pClass, nullptr);
        SCOPED_TRACE(r.m_szLabel);
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        // The lookup by id must lead back to this very meta-class, so another class answering to
        // the same id would show.
        EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.m_uId), r.m_pClass);
        EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
        // Kinds that set no version in StaticConstructor are expected at 1.0, the
        // position-rotation kind and the dummy at 1.1.
        EXPECT_EQ(qGetClassInfo(*r.m_pClass), qSClassInfo(1, r.m_uMinor));
        qCTString<char> sReason;
        EXPECT_EQ(qIGameObject::CanMetaClassBeCreated(*r.m_pClass, &sReason), !r.m_bAbstract);
        // The reason is checked for refused classes only; the dummy is accepted and its row says
        // nothing about the text.
        if (r.m_bAbstract)
        {
            EXPECT_STREQ(sReason.m_sz, "Abstract");
        }
    }
    qIMetaClass const& roDummy = *qCTRegisterClass<qCDummyGo>::ms_pMetaClass;
    EXPECT_EQ(qIGameObject::GetMetaClassCategory(roDummy), qGameObjectMetaClassCategory::Build());
    EXPECT_STREQ(qIGameObject::GetMetaClassCategory(roDummy).m_sLabel.m_sz, "Level building");
    // 5488658 is the id that the extent's StaticConstructor gives to the attribute.
    qIMetaField const* const pExtent = qCTRegisterClass<qCExtentGo>::ms_pMetaClass->FindField(5488658, false);
    ASSERT_NE(pExtent, nullptr);
    EXPECT_STREQ(pExtent->GetName().m_sz, "m_oExtent");
    EXPECT_EQ(pExtent->m_oUnit.m_pCompute, &qCUnit::M);
    // The attribute reaches the object's own extent.
    qCExtentTestGo oObject;
    // A radius set by hand shows that the value read below comes from this object and not from a
    // default extent.
    oObject.m_oExtent.SetSphere(3.0f);
    qCVariant oValue;
    // The attribute's offset was measured from the start of a qCExtentGo, so the pointer is cast
    // to that class and not handed over as the test kind.
    pExtent->_GetValue(static_cast<qCExtentGo*>(&oObject), oValue, 0xFFFFFFFF, 0);
    EXPECT_EQ(oValue.GetValue<qCExtentUnion>().m_fSphereRadius, 3.0f);
}

TEST(qPositionedGo, TextAndBinaryRoundTripsOfEachKind)
{
    // Three different values that a float holds exactly, so swapped coordinates show and the text
    // form loses nothing.
    qCVec3 const vPos(1.5f, -2.0f, 3.25f);
    qCQuaternion const qRot = PositionedTestRot(0.7f);
    qCMatrix4 mScaled;
    // Each axis has its own scale, so exchanged rows would show in the comparison of the matrices.
    mScaled.SetOrientation(qRot, qCVec3(2.0f, 3.0f, 4.0f));
    mScaled.SetRow(3, vPos);

    qCPosRotTestGo oPosRot;
    qCDynPosRotTestGo oDynPosRot;
    qCDummyGo oDummy;
    for (qCPosRotGo* p : {static_cast<qCPosRotGo*>(&oPosRot), static_cast<qCPosRotGo*>(&oDynPosRot),
                          static_cast<qCPosRotGo*>(&oDummy)})
    {
        p->SetInitialPos(vPos);
        p->SetInitialRot(qRot);
        p->SetGoName("Placed"_qs);
    }
    oDummy.m_oTexture.Set("Textures"_qs, "marker.png"_qs);
    oDummy.m_cColor = qCColor{0.25f, 0.5f, 0.75f, 1.0f};
    qCMatrixTestGo oMatrix;
    qCDynMatrixTestGo oDynMatrix;
    qCExtentTestGo oExtent;
    for (qCMatrixGo* p : {static_cast<qCMatrixGo*>(&oMatrix), static_cast<qCMatrixGo*>(&oDynMatrix),
                          static_cast<qCMatrixGo*>(&oExtent)})
    {
        // The order matters: SetInitialRot rewrites the 3x3 part, so after SetInitialMatrix it
        // would wipe out the scale of 2, 3 and 4 before the save.
        p->SetInitialRot(qRot);
        p->SetInitialMatrix(mScaled);                   // a matrix with scale beside the pure rotation
    }
    oExtent.m_oExtent.SetCylinder(2.5f, 4.0f);

    for (bool const bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        // Saves one object in memory and loads the result into another, in the format of the
        // current pass. The answer is that of the load.
        auto const Copy = [bBinary](qISerializable& a_roFrom, qISerializable& a_roTo)
        { return bBinary ? qTestLoadBinary(qTestSaveBinary(a_roFrom), a_roTo) : qTestLoadText(qTestSaveText(a_roFrom), a_roTo); };
        // The copies are made anew in each pass, so the binary pass cannot succeed on values left
        // by the text pass.
        qCPosRotTestGo oPosRotCopy;
        qCDynPosRotTestGo oDynPosRotCopy;
        qCDummyGo oDummyCopy;
        ASSERT_TRUE(Copy(oPosRot, oPosRotCopy));
        ASSERT_TRUE(Copy(oDynPosRot, oDynPosRotCopy));
        ASSERT_TRUE(Copy(oDummy, oDummyCopy));
        for (qCPosRotGo* p : {static_cast<qCPosRotGo*>(&oPosRotCopy), static_cast<qCPosRotGo*>(&oDynPosRotCopy),
                              static_cast<qCPosRotGo*>(&oDummyCopy)})
        {
            EXPECT_EQ(p->GetInitialPos(), vPos);
            EXPECT_TRUE(PositionedSameRot(p->GetInitialRot(), qRot));
            EXPECT_STREQ(p->GetGoName().m_sz, "Placed");
        }
        EXPECT_TRUE(oDummyCopy.m_oTexture == oDummy.m_oTexture);
        EXPECT_EQ(oDummyCopy.m_cColor, oDummy.m_cColor);

        qCMatrixTestGo oMatrixCopy;
        qCDynMatrixTestGo oDynMatrixCopy;
        qCExtentTestGo oExtentCopy;
        ASSERT_TRUE(Copy(oMatrix, oMatrixCopy));
        ASSERT_TRUE(Copy(oDynMatrix, oDynMatrixCopy));
        ASSERT_TRUE(Copy(oExtent, oExtentCopy));
        for (qCMatrixGo* p : {static_cast<qCMatrixGo*>(&oMatrixCopy), static_cast<qCMatrixGo*>(&oDynMatrixCopy),
                              static_cast<qCMatrixGo*>(&oExtentCopy)})
        {
            // Matrix and rotation must both come back. The matrix has scale and the quaternion has
            // none, so each has to be stored as a field of its own.
            EXPECT_TRUE(p->GetInitialMatrix() == mScaled);
            EXPECT_TRUE(PositionedSameRot(p->GetInitialRot(), qRot));
        }
        EXPECT_EQ(oExtentCopy.m_oExtent.m_eKind, qSExtent::Cylinder);
        EXPECT_EQ(oExtentCopy.m_oExtent.m_fCylinderRadius, 2.5f);
        EXPECT_EQ(oExtentCopy.m_oExtent.m_fCylinderHalfHeight, 4.0f);
    }

    // The stored forms after the game-object part: 3 + 4 floats, 16 + 4,
    // nothing more for the dynamic kinds, the extent after the matrix part.
    std::string const sPosRot = qTestSaveText(oPosRot);
    std::string const sDynPosRot = qTestSaveText(oDynPosRot);
    // Comparing from the object name on leaves out the class lines, which differ between the two
    // kinds. If the name were not found, substr would throw, so a missing name cannot pass as
    // equal text.
    EXPECT_EQ(sPosRot.substr(sPosRot.find("s|=Placed")), sDynPosRot.substr(sDynPosRot.find("s|=Placed")));
    size_t const uBinaryPosRot = qTestSaveBinary(oPosRot).size();
    // A dynamic kind's data is longer by what its extra class and longer name take. "PosRot" and
    // "Matrix" both have six letters, so that surplus is the same for the two pairs; a current
    // transform stored by one kind would upset the balance, as 7 floats or 20.
    EXPECT_EQ(qTestSaveBinary(oDynPosRot).size() - uBinaryPosRot,
              qTestSaveBinary(oDynMatrix).size() - qTestSaveBinary(oMatrix).size());
}

TEST(qPositionedGo, OldDataLoads)
{
    qCDummyGo oDummy;
    oDummy.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    oDummy.m_oTexture.Set("Textures"_qs, "marker.png"_qs);
    std::string const sText = qTestSaveText(oDummy);

    // Minor 0 stores neither the texture nor the colour: no texture, light blue.
    std::string sMinor0 = qTestReplace(sText, "qCDummyGo[104859708](1.1)", "qCDummyGo[104859708](1.0)");
    // Everything after the rotation (0, 0, 0, 1) goes: the reference and the colour.
    size_t const uRotation = sMinor0.find("f|=1\nf|=2\nf|=3\nf|=0\nf|=0\nf|=0\nf|=1\n");
    // Without a match the erase below would start at a meaningless place, so the test stops here
    // and prints the text.
    ASSERT_NE(uRotation, std::string::npos) << sText;
    // Confirms that the texture reference stands after the rotation and will be among the lines
    // cut off.
    ASSERT_NE(sMinor0.find("s|=Textures", uRotation), std::string::npos);
    // Each of the seven matched lines is 5 characters long with its newline, so 35 characters are
    // kept from the match on and the rest of the text goes, the closing brace included.
    sMinor0.erase(uRotation + 7 * 5);
    qCDummyGo oOld;
    // Red is neither the default white nor the expected light blue, so the load itself must have
    // set the colour.
    oOld.m_cColor = qColors::Red;
    ASSERT_TRUE(qTestLoadText(sMinor0, oOld)) << sMinor0;
    EXPECT_EQ(oOld.GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(oOld.m_oTexture.IsEmpty());
    // The expected colour is written out in numbers, so a change of the named constant would show
    // as well.
    EXPECT_EQ(oOld.m_cColor, (qCColor{0.5f, 0.5f, 1.0f, 1.0f}));

    // The position-rotation class stored under its old name.
    std::string const sOldName = qTestReplace(sText, "*Class1=qCPosRotGo[5488622]", "*Class1=qCPosRotGO[5488622]");
    qCDummyGo oRenamed;
    ASSERT_TRUE(qTestLoadText(sOldName, oRenamed)) << sOldName;
    EXPECT_EQ(oRenamed.GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(oRenamed.m_oTexture == oDummy.m_oTexture);
    // Another unknown name is not taken for it.
    qCDummyGo oRefused;
    // Only the last letter of the name differs and the id is the right one, so a known id does not
    // make up for an unknown name.
    EXPECT_FALSE(qTestLoadText(qTestReplace(sText, "*Class1=qCPosRotGo[5488622]", "*Class1=qCPosRotGX[5488622]"), oRefused));
}

// A dummy written by hand after the game-object part, a value of its own in
// each field: position, rotation (x, y, z, w), texture, colour. Two fields
// read in each other's place fail.
TEST(qPositionedGo, AHandWrittenDummyFillsEachField)
{
    qCDummyGo oFresh;
    std::string const sFresh = qTestSaveText(oFresh);
    // The first float line is where the position begins. What stands before it, the class lines
    // and the game-object fields, is kept from a real save, so only the dummy's own values are
    // written by hand.
    std::string const sText = sFresh.substr(0, sFresh.find("f|=")) +
                              "f|=1\nf|=2\nf|=3\nf|=0.1\nf|=0.2\nf|=0.3\nf|=0.9\ns|=Props\ns|=crate.png\n"
                              "f|r=0.25\nf|g=0.5\nf|b=0.75\nf|a=0.125\n}\n";
    qCDummyGo oDummy;
    ASSERT_TRUE(qTestLoadText(sText, oDummy)) << sText;
    EXPECT_EQ(oDummy.GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
    // The rotation is not of unit length (0.01 + 0.04 + 0.09 + 0.81 = 0.95), so the exact match
    // also shows that loading does not normalize it.
    EXPECT_TRUE(PositionedSameRot(oDummy.GetInitialRot(), qCQuaternion(0.1f, 0.2f, 0.3f, 0.9f)));
    EXPECT_STREQ(oDummy.m_oTexture.m_sArchiveId.m_sz, "Props");
    EXPECT_STREQ(oDummy.m_oTexture.m_sStreamId.m_sz, "crate.png");
    // The four channels all differ, alpha included, so two of them read in the wrong order would
    // fail.
    EXPECT_EQ(oDummy.m_cColor, (qCColor{0.25f, 0.5f, 0.75f, 0.125f}));
}

TEST(qPositionedGo, DynamicKindsGoBackToTheInitialTransform)
{
    qCVec3 const vInitial(1.0f, 2.0f, 3.0f);
    qCVec3 const vMoved(-4.0f, 5.0f, 6.0f);
    qCQuaternion const qInitial = PositionedTestRot(0.3f);
    qCQuaternion const qMoved = PositionedTestRot(-1.2f);
    // Each step of the cycle, and whether the dynamic kinds reset on it.
    struct
    {
        char const* m_szStep;
        // The lambdas capture nothing and so convert to plain function pointers. Each calls
        // through qCGameObject, which reaches the override of the kind under test.
        void (*m_pfStep)(qCGameObject&);
        bool m_bPosRotResets;
        // Kept apart from the flag above because the two kinds part ways at unregistration: there
        // the matrix kind keeps its current transform.
        bool m_bMatrixResets;
    } const aSteps[] = {
        {"register", [](qCGameObject& a_ro) { a_ro.OnGameRegister(); }, true, true},
        {"start", [](qCGameObject& a_ro) { a_ro.GameStart(); }, true, true},
        {"stop", [](qCGameObject& a_ro) { a_ro.GameStop(); }, true, true},
        {"unregister", [](qCGameObject& a_ro) { a_ro.OnGameUnregister(); }, true, false},
    };
    qCPosRotTestGo oStatic;
    qCDynPosRotTestGo oPosRot;
    qCDynMatrixTestGo oMatrix;
    for (qCGameObject* p : {static_cast<qCGameObject*>(&oStatic), static_cast<qCGameObject*>(&oPosRot),
                            static_cast<qCGameObject*>(&oMatrix)})
    {
        p->SetInitialPos(vInitial);
        p->SetInitialRot(qInitial);
    }
    for (auto const& r : aSteps)
    {
        SCOPED_TRACE(r.m_szStep);
        for (qCGameObject* p : {static_cast<qCGameObject*>(&oStatic), static_cast<qCGameObject*>(&oPosRot),
                                static_cast<qCGameObject*>(&oMatrix)})
        {
            // Both are moved away again before each step, so a reset made by the step before
            // cannot pass for one made by this step.
            p->SetPos(vMoved);
            p->SetRot(qMoved);
        }
        // A static kind ignores the current setters.
        EXPECT_EQ(oStatic.GetPos(), vInitial);
        EXPECT_TRUE(PositionedSameRot(oStatic.GetRot(), qInitial));
        EXPECT_EQ(oPosRot.GetPos(), vMoved);
        EXPECT_EQ(oMatrix.GetPos(), vMoved);
        // The static object is left out, as it has no current transform that a step could reset.
        for (qCGameObject* p : {static_cast<qCGameObject*>(&oPosRot), static_cast<qCGameObject*>(&oMatrix)})
            r.m_pfStep(*p);
        EXPECT_EQ(oPosRot.GetPos(), r.m_bPosRotResets ? vInitial : vMoved);
        EXPECT_TRUE(PositionedSameRot(oPosRot.GetRot(), r.m_bPosRotResets ? qInitial : qMoved));
        // In the "unregister" row this expects the moved position, which guards the matrix kind
        // against a reset there.
        EXPECT_EQ(oMatrix.GetPos(), r.m_bMatrixResets ? vInitial : vMoved);
        EXPECT_TRUE(PositionedSameRot(oMatrix.GetRot(), r.m_bMatrixResets ? qInitial : qMoved));
        if (r.m_bMatrixResets)
        {
            // Compares all rows, so a reset that restored only the translation would not be
            // enough.
            EXPECT_TRUE(oMatrix.GetCurrentMatrix() == oMatrix.GetInitialMatrix());
        }
    }
    // The initial setters move the current transform too; the Euler setter goes through SetRot.
    oPosRot.SetInitialPos(vMoved);
    EXPECT_EQ(oPosRot.GetPos(), vMoved);
    oPosRot.SetCurRotAsEuler(qCVec3(0.0f, -1.2f, 0.0f));
    // The angle of -1.2 is the yaw that qMoved was built from, so the result has to match it
    // exactly.
    EXPECT_TRUE(PositionedSameRot(oPosRot.GetRot(), qMoved));
    EXPECT_TRUE(PositionedSameRot(oPosRot.GetInitialRot(), qInitial));
    // The initial position is vMoved by now while the initial rotation is still qInitial, so the
    // expected point joins the two.
    PositionedExpectNear(oPosRot.TransformInitialPosition(qCVec3(0.0f, 0.0f, 1.0f)),
                         vMoved + qInitial.TransformVector(qCVec3(0.0f, 0.0f, 1.0f)), "initial frame");
}

TEST(qPositionedGo, SettersNeverSignalTheWrappersDo)
{
    struct qCSignalCount
    {
        unsigned int m_uInitialBits = 0;
        unsigned int m_uCurrentBits = 0;
        unsigned int m_uCalls = 0;
        // The bits of all calls are gathered with OR, which hides repeated signals; the separate
        // count brings those to light.
        void OnInitial(unsigned int a_u) { m_uInitialBits |= a_u, ++m_uCalls; }
        void OnCurrent(unsigned int a_u) { m_uCurrentBits |= a_u, ++m_uCalls; }
    } oCount;
    qCDynMatrixTestGo oObject;
    oObject.RegisterTransformChangedCallbacks(qCTCall1<unsigned int>(&oCount, &qCSignalCount::OnInitial),
                                              qCTCall1<unsigned int>(&oCount, &qCSignalCount::OnCurrent), true);
    oObject.SetInitialPos(qCVec3::UnitX);
    oObject.SetInitialRot(PositionedTestRot(1.0f));
    oObject.SetPos(qCVec3::UnitY);
    oObject.SetRot(PositionedTestRot(2.0f));
    // Four direct setter calls have run by now, and none of them may have reached a callback.
    EXPECT_EQ(oCount.m_uCalls, 0u);
    oObject.SetInitPos(qCVec3::UnitZ);
    oObject.SetInitRot(PositionedTestRot(0.5f));
    oObject.SetCurPos(qCVec3::UnitX);
    oObject.SetCurRot(PositionedTestRot(0.25f));
    // One signal for each of the four wrapper calls, two on the initial side and two on the
    // current one.
    EXPECT_EQ(oCount.m_uCalls, 4u);
    // 7 | 56 is 63, the six lowest bits, so the position and the rotation call together must set
    // them all and no others.
    EXPECT_EQ(oCount.m_uInitialBits, 7u | 56u);
    EXPECT_EQ(oCount.m_uCurrentBits, 7u | 56u);
}

TEST(qPositionedGo, MatrixSetters)
{
    qCQuaternion const qRot = PositionedTestRot(0.9f);
    qCVec3 const vTranslation(7.0f, 8.0f, 9.0f);
    qCMatrix4 mScaled;
    // The old matrix differs from the expected one in both angle and scale, so a trace of either
    // left by SetInitialRot would break the equality.
    mScaled.SetOrientation(PositionedTestRot(-0.4f), qCVec3(2.0f, 2.0f, 2.0f));
    mScaled.SetRow(3, vTranslation);
    qCMatrix4 mExpected;
    // Built by the same SetOrientation call that the setter uses, which is why the matrices can be
    // compared exactly.
    mExpected.SetOrientation(qRot);
    mExpected.SetRow(3, vTranslation);

    // The static matrix: a pure rotation replaces the scaled 3x3, the translation stays.
    qCMatrixTestGo oMatrix;
    oMatrix.SetInitialMatrix(mScaled);
    oMatrix.SetInitialRot(qRot);
    EXPECT_TRUE(oMatrix.GetInitialMatrix() == mExpected);
    EXPECT_TRUE(PositionedSameRot(oMatrix.GetInitialRot(), qRot));
    // A row of the old matrix has a length of 2, a pure rotation's row has 1, so this tells
    // directly that the scale is gone.
    for (unsigned int u = 0; u < 3; ++u)
        EXPECT_NEAR(oMatrix.GetInitialMatrix().GetRow(u).GetNorm(), 1.0f, 1e-5f);
    oMatrix.SetInitialPos(qCVec3::UnitY);
    EXPECT_EQ(oMatrix.GetInitialPos(), qCVec3::UnitY);
    // The 3x3 part must outlive a change of position; row 0 stands for it here.
    EXPECT_EQ(oMatrix.GetInitialMatrix().GetRow(0), mExpected.GetRow(0));

    // The dynamic matrix: the whole initial matrix becomes the current one,
    // the current translation included.
    qCDynMatrixTestGo oDyn;
    oDyn.SetInitialMatrix(mScaled);
    // A current position away from the initial one, so the check of GetPos below shows that
    // SetInitialRot overwrote it.
    oDyn.SetPos(qCVec3(-1.0f, -1.0f, -1.0f));
    oDyn.SetInitialRot(qRot);
    EXPECT_TRUE(oDyn.GetCurrentMatrix() == mExpected);
    EXPECT_EQ(oDyn.GetPos(), vTranslation);
    EXPECT_TRUE(PositionedSameRot(oDyn.GetRot(), qRot));
    oDyn.SetInitialPos(qCVec3::UnitZ);
    EXPECT_EQ(oDyn.GetPos(), qCVec3::UnitZ);
    EXPECT_EQ(oDyn.GetInitialPos(), qCVec3::UnitZ);
    // The current setters leave the initial matrix alone.
    oDyn.SetRot(PositionedTestRot(2.0f));
    oDyn.SetPos(qCVec3::UnitX);
    EXPECT_EQ(oDyn.GetInitialPos(), qCVec3::UnitZ);
    EXPECT_EQ(oDyn.GetInitialMatrix().GetRow(0), mExpected.GetRow(0));
    EXPECT_EQ(oDyn.GetCurrentMatrix().GetTranslation(), qCVec3::UnitX);
}

TEST(qPositionedGo, ExtentPointsInWorldSpace)
{
    qCExtentTestGo oExtent;
    // The default box of half sizes 1 at the identity.
    struct
    {
        qCVec3 m_vPoint;
        bool m_bInside;
    } const aPoints[] = {
        {qCVec3(0.9f, 0.0f, 0.0f), true},
        {qCVec3(1.1f, 0.0f, 0.0f), false},
        {qCVec3(0.0f, -0.9f, 0.9f), true},
        {qCVec3(0.0f, 0.0f, -1.1f), false},
    };
    for (auto const& r : aPoints)
    {
        EXPECT_EQ(oExtent.ContainsPoint(r.m_vPoint), r.m_bInside) << r.m_vPoint.m_fX;
        // The penetration is no depth: it is 1 for a point inside and 0 for one outside, whatever
        // the distance to the surface.
        EXPECT_EQ(oExtent.ComputePenetration(r.m_vPoint), r.m_bInside ? 1.0f : 0.0f);
    }
    // The face moves from 1 to 1 + 0.2 = 1.2, so 1.1 now lies inside.
    EXPECT_TRUE(oExtent.ContainsPoint(qCVec3(1.1f, 0.0f, 0.0f), 0.2f));      // the margin grows it

    // Moved and turned a quarter about Y: (0, 0, 1.9) is 0.9 along the local X.
    oExtent.SetInitialRot(PositionedTestRot(static_cast<float>(M_PI) / 2.0f));
    oExtent.SetInitialPos(qCVec3(0.0f, 0.0f, 1.0f));
    // The local X axis is read back from the matrix, so the checks hold whichever way a positive
    // yaw turns.
    qCVec3 const vLocalX = oExtent.GetInitialMatrix().GetRow(0);
    EXPECT_TRUE(oExtent.ContainsPoint(qCVec3(0.0f, 0.0f, 1.0f) + vLocalX * 0.9f));
    EXPECT_FALSE(oExtent.ContainsPoint(qCVec3(0.0f, 0.0f, 1.0f) + vLocalX * 1.1f));
    qCVec3 vClamped;
    // The point lies 3 along the local X and the face at 1, so with no margin the clamp must bring
    // it back to a distance of 1.
    oExtent.ClampPoint(vClamped, qCVec3(0.0f, 0.0f, 1.0f) + vLocalX * 3.0f, 0.0f);
    PositionedExpectNear(vClamped, qCVec3(0.0f, 0.0f, 1.0f) + vLocalX, "clamped onto the face");

    // A matrix scaled by 2 doubles the extent: its axes are divided by their squared length.
    qCExtentTestGo oScaled;
    qCMatrix4 mTwice;
    mTwice.SetOrientation(qCQuaternion::Identity, qCVec3(2.0f, 2.0f, 2.0f));
    oScaled.SetInitialMatrix(mTwice);
    // 1.9 and 2.1 lie on either side of the scaled face at 2. Both would be outside if the scale
    // were ignored.
    EXPECT_TRUE(oScaled.ContainsPoint(qCVec3(1.9f, 0.0f, 0.0f)));
    EXPECT_FALSE(oScaled.ContainsPoint(qCVec3(2.1f, 0.0f, 0.0f)));
    qCVec3 vRandom;
    qCRandom oRandom;
    for (int i = 0; i < 50; ++i)
    {
        oScaled.ComputeRandomPoint(vRandom, oRandom);
        // A drawn point may lie on the surface, and the way to world space and back rounds it; the
        // small margin keeps such a point from failing.
        EXPECT_TRUE(oScaled.ContainsPoint(vRandom, 1e-4f)) << i;
    }

    // A cone gives no point: the clamp answers the input, the random point the position.
    qCExtentTestGo oCone;
    oCone.m_oExtent.SetCone(0.5f, 1.0f);
    oCone.SetInitialPos(qCVec3(5.0f, 6.0f, 7.0f));
    qCVec3 const vFar(40.0f, -3.0f, 2.0f);
    // vClamped still holds the result of the box, so an output that the cone left unwritten would
    // not match vFar.
    oCone.ClampPoint(vClamped, vFar, 0.1f);
    PositionedExpectNear(vClamped, vFar, "cone clamp");
    oCone.ComputeRandomPoint(vRandom, oRandom);
    // Exact, because the local origin adds nothing to the translation row; the clamp above needs a
    // tolerance, as its point goes through the matrix both ways.
    EXPECT_EQ(vRandom, qCVec3(5.0f, 6.0f, 7.0f));
    // The overload with a margin starts from its own preset point, so it is checked separately.
    oCone.ComputeRandomPoint(vRandom, oRandom, 0.5f);
    EXPECT_EQ(vRandom, qCVec3(5.0f, 6.0f, 7.0f));

    // Scale and the world box.
    oExtent.Scale(qCVec3(2.0f, 1.0f, 1.0f));
    // Scale multiplies the half sizes of the box, from (1, 1, 1) to (2, 1, 1).
    EXPECT_EQ(oExtent.m_oExtent.m_v3BoxHalfSize, qCVec3(2.0f, 1.0f, 1.0f));
    qCOBox3 oBox;
    oExtent.GetWorldOBox(oBox);
    // Scaling went into the extent alone, so the box must carry the object's matrix unchanged.
    EXPECT_TRUE(oBox.m_m4Transform == oExtent.GetInitialMatrix());
    EXPECT_EQ(oBox.m_b3Box.m_v3Min, qCVec3(-2.0f, -1.0f, -1.0f));
    EXPECT_EQ(oBox.m_b3Box.m_v3Max, qCVec3(2.0f, 1.0f, 1.0f));
}

TEST(qPositionedGo, ExtentDrawsOnlyItsExtentAndInThreeDimensionsWhenEmphasized)
{
    qCExtentTestGo oExtent;
    oExtent.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    oInfo.m_cColor = qColors::Cyan;
    // Each of the three switches alone draws the 3D figure; none draws the 2D outline.
    std::string const s3d = [&] { oExtent.DrawExtent(oRenderer, qColors::Cyan, true); return oRenderer.Log(); }();
    // The recorder is emptied between draws, or the next log would begin with the figure drawn
    // before.
    oRenderer.Clear();
    std::string const s2d = [&] { oExtent.DrawExtent(oRenderer, qColors::Cyan, false); return oRenderer.Log(); }();
    oRenderer.Clear();
    // If both figures left the same log, the comparisons below could not tell 2D from 3D.
    ASSERT_NE(s3d, s2d);
    // Cyan appears in the log as 0 1 1 1, which shows that the colour passed in reaches the
    // renderer.
    EXPECT_NE(s3d.find("c(0 1 1 1)"), std::string::npos) << s3d;
    oExtent.DebugDraw(oRenderer, oInfo);
    EXPECT_EQ(oRenderer.Log(), s2d);
    for (bool qCDebugDrawInfo::*pSwitch :
         {&qCDebugDrawInfo::m_bEmphasis, &qCDebugDrawInfo::m_bSecondaryEmphasis, &qCDebugDrawInfo::m_bAlternateMode})
    {
        // A new copy for each switch, so just one of the three is on at a time.
        qCDebugDrawInfo oSwitched = oInfo;
        oSwitched.*pSwitch = true;
        oRenderer.Clear();
        oExtent.DebugDraw(oRenderer, oSwitched);
        EXPECT_EQ(oRenderer.Log(), s3d);
    }
}

TEST(qPositionedGo, DummyBox)
{
    qCDummyGo oDummy;
    EXPECT_EQ(oDummy.m_cColor, qColors::White);
    EXPECT_TRUE(oDummy.m_oTexture.IsEmpty());
    qCQuaternion const qRot = PositionedTestRot(0.6f);
    oDummy.SetInitialPos(qCVec3(3.0f, 4.0f, 5.0f));
    oDummy.SetInitialRot(qRot);
    qCOBox3 oBox;
    oDummy.GetWorldOBox(oBox);
    EXPECT_EQ(oBox.m_b3Box.m_v3Min, qCVec3(-0.2f, -0.2f, -0.2f));
    EXPECT_EQ(oBox.m_b3Box.m_v3Max, qCVec3(0.2f, 0.2f, 0.2f));
    // The dummy's box is centred on its own origin, and the position stands in the transform.
    EXPECT_EQ(oBox.m_m4Transform.GetTranslation(), qCVec3(3.0f, 4.0f, 5.0f));
    qCMatrix4 mRot;
    mRot.SetOrientation(qRot);
    // The row must match a matrix built from the rotation alone, so the box turns with the marker
    // and has no scale.
    EXPECT_EQ(oBox.m_m4Transform.GetRow(0), mRot.GetRow(0));
    // The other kinds keep the game object's cube around the initial position.
    qCPosRotTestGo oPlain;
    oPlain.SetInitialPos(qCVec3(1.0f, 1.0f, 1.0f));
    oPlain.GetWorldOBox(oBox);
    // Here the box itself holds the position: 1 - 0.5 = 0.5 and 1 + 0.5 = 1.5 on each axis, a cube
    // with sides of 1.
    EXPECT_EQ(oBox.m_b3Box.m_v3Min, qCVec3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(oBox.m_b3Box.m_v3Max, qCVec3(1.5f, 1.5f, 1.5f));
}
