// Editor meta aspects: getters and setters through fields and callbacks, the
// position-rotation aspect's adapters (pick, move, rotate) on a reflected test
// class, draw colours, the angle arc and the radius handle, and the spline's
// editable points.
#include "Common/Math/qMetaAspects.h"

#include "Common/Math/qBezierSpline.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qMathReflection_local.h"
#include "Common/Math/qShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// An object the editor would move: every value the aspects read is a field.
class qCAspectTestObject
{
public:
    qDECLARE_CLASS(qCAspectTestObject, qCNullClass, 910980)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCVec3 m_v3Position;
    qCQuaternion m_qRotation;
    qCVec3 m_v3HalfSize;
    float m_fAngle = 0.0f;
    float m_fRadius = 0.0f;
    bool m_bEnabled = true;
};
qIMPLEMENT_CLASS(qCAspectTestObject);

namespace
{
qCPosRotMetaAspect* g_pTestAspect = nullptr;

qIMetaField const* _Field(unsigned int a_uId)
{
    // The class has to be registered by the time this runs, and callers use the result unchecked,
    // so the id has to be one that StaticConstructor adds.
    return qCTRegisterClass<qCAspectTestObject>::ms_pMetaClass->FindField(a_uId, false);
}
} // namespace

void qCAspectTestObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // The fields come first: the aspect below finds its three by these ids with FindField. Each
    // offset ties a field to the member that the tests then read directly.
    _qAddAttribute<qCVec3>(a_roMetaClass, 910981, "m_v3Position", offsetof(qCAspectTestObject, m_v3Position), nullptr);
    _qAddAttribute<qCQuaternion>(a_roMetaClass, 910982, "m_qRotation", offsetof(qCAspectTestObject, m_qRotation), nullptr);
    _qAddAttribute<qCVec3>(a_roMetaClass, 910983, "m_v3HalfSize", offsetof(qCAspectTestObject, m_v3HalfSize), nullptr);
    _qAddAttribute<float>(a_roMetaClass, 910984, "m_fAngle", offsetof(qCAspectTestObject, m_fAngle), nullptr);
    _qAddAttribute<float>(a_roMetaClass, 910985, "m_fRadius", offsetof(qCAspectTestObject, m_fRadius), nullptr);
    _qAddAttribute<bool>(a_roMetaClass, 910986, "m_bEnabled", offsetof(qCAspectTestObject, m_bEnabled), nullptr);
    g_pTestAspect = new qCPosRotMetaAspect();
    g_pTestAspect->SetFromFields(a_roMetaClass.FindField(910981, false), a_roMetaClass.FindField(910982, false),
                                 a_roMetaClass.FindField(910983, false));
    // Registration also has to set the aspect's class, as the adapter test finds that class and
    // three adapters on it without calling SetClass itself.
    a_roMetaClass.RegisterAspect(*g_pTestAspect, 910987, "PosRot"_qs);
}

// A class holding a spline whose points the editor moves.
class qCSplineOwnerTest : public qCBezierSpline
{
public:
    qDECLARE_CLASS(qCSplineOwnerTest, qCBezierSpline, 910990)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { SetEditablePoints(a_roMetaClass); }
};
qIMPLEMENT_CLASS(qCSplineOwnerTest);

namespace
{
template <class T> qCSubject _Subject(T& a_rObject, qIMetaAspect const* a_pAspect)
{
    // The variant refers to the object and does not copy it: the tests see writes through the
    // subject in the object itself. The object therefore has to outlive the subject.
    qCVariant oValue;
    oValue.Construct(&a_rObject, *qCTRegisterClass<T>::ms_pMetaClass, false);
    return qCSubject(oValue, a_pAspect, 0);
}

template <class Api> Api const& _Api(qIMetaClass const& a_roClass, qIMetaAspect const& a_roAspect)
{
    qIMetaAdapter const* const pAdapter = a_roClass.FindAdapter(*qCTRegisterClass<Api>::ms_pMetaClass, a_roAspect, false);
    // ASSERT_ macros need a function that returns void, so a missing adapter is reported with
    // EXPECT_NE.
    EXPECT_NE(pAdapter, nullptr);
    return *static_cast<Api const*>(pAdapter->GetApiPtr());
}

// Builds the expected quaternions by the same half-angle formula as the rotate adapter, for a unit
// axis and an angle in radians. An angle of 0 gives the identity (0, 0, 0, 1).
qCQuaternion _Turn(qCVec3 const& a_vAxis, float a_fAngle)
{
    float const s = std::sin(a_fAngle * 0.5f);
    return qCQuaternion(a_vAxis.m_fX * s, a_vAxis.m_fY * s, a_vAxis.m_fZ * s, std::cos(a_fAngle * 0.5f));
}

// Compares component by component, so q and -q differ here although they stand for the same
// rotation; the expected value has to have the matching sign.
void _ExpectNear(qCQuaternion const& a_a, qCQuaternion const& a_b)
{
    EXPECT_NEAR(a_a.m_fX, a_b.m_fX, 1e-6f);
    EXPECT_NEAR(a_a.m_fY, a_b.m_fY, 1e-6f);
    EXPECT_NEAR(a_a.m_fZ, a_b.m_fZ, 1e-6f);
    EXPECT_NEAR(a_a.m_fW, a_b.m_fW, 1e-6f);
}
} // namespace

TEST(qCTMetaSubjectGetter, CallbackThenFieldThenDefault)
{
    qCAspectTestObject o;
    o.m_v3Position = qCVec3(1.0f, 2.0f, 3.0f);
    qCSubject const oSubject = _Subject(o, nullptr);

    qCTMetaSubjectGetter<qCVec3> oGetter;
    EXPECT_EQ(oGetter.GetValue(oSubject), qCVec3());
    // The default quaternion is all zero and not the identity, which is why the position-rotation
    // aspect passes the identity to its rotation getters.
    EXPECT_EQ(qCTMetaSubjectGetter<qCQuaternion>().GetValue(oSubject), qCQuaternion(0.0f, 0.0f, 0.0f, 0.0f));
    oGetter.m_pField = _Field(910981);
    EXPECT_EQ(oGetter.GetValue(oSubject), qCVec3(1.0f, 2.0f, 3.0f));
    // The field stays set, so this shows that the callback wins over it. A lambda without captures
    // converts to the plain function pointer that tCallback is.
    oGetter.m_pfCallback = [](qCSubject const&) { return qCVec3(9.0f, 9.0f, 9.0f); };
    EXPECT_EQ(oGetter.GetValue(oSubject), qCVec3(9.0f, 9.0f, 9.0f));
    // A field of another type is not read as this one.
    qCTMetaSubjectGetter<qCVec3> oWrongType(qCVec3(7.0f, 7.0f, 7.0f));
    // The float field is found and read, but its type is no qCVec3, so the getter falls back to
    // the 7s given as default.
    oWrongType.m_pField = _Field(910984);
    EXPECT_EQ(oWrongType.GetValue(oSubject), qCVec3(7.0f, 7.0f, 7.0f));

    qCTMetaSubjectSetter<qCVec3> oSetter;
    oSetter.SetValue(oSubject, qCVec3(5.0f, 5.0f, 5.0f));   // neither: nothing
    EXPECT_EQ(o.m_v3Position, qCVec3(1.0f, 2.0f, 3.0f));
    oSetter.m_pField = _Field(910981);
    oSetter.SetValue(oSubject, qCVec3(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(o.m_v3Position, qCVec3(5.0f, 5.0f, 5.0f));
    // Static, because the lambda has to stay without captures to become a function pointer and can
    // still use a static local.
    static qCVec3 s_vSeen;
    oSetter.m_pfCallback = [](qCSubject const&, qCVec3 const& a_v) { s_vSeen = a_v; };
    oSetter.SetValue(oSubject, qCVec3(6.0f, 0.0f, 0.0f));
    EXPECT_EQ(s_vSeen, qCVec3(6.0f, 0.0f, 0.0f));
    EXPECT_EQ(o.m_v3Position, qCVec3(5.0f, 5.0f, 5.0f));
}

TEST(qCFieldMove3dAccess, AddsTheOffsetToTheReflectedFieldOfTheSubject)
{
    // Only GetField is supplied, so the Move under test is the base class's own. The null start
    // value covers the case of no field.
    struct qCFieldMover : public qCFieldMove3dAccess
    {
        qIMetaField const* m_pField = nullptr;
        qIMetaField const* GetField() const override { return m_pField; }
    } oMover;
    qCAspectTestObject o;
    o.m_v3Position = qCVec3(1.0f, 2.0f, 3.0f);
    o.m_fAngle = 0.5f;
    qCSubject const oSubject = _Subject(o, nullptr);
    oMover.Move(oSubject, qCVec3(1.0f, 1.0f, 1.0f));   // no field yet
    EXPECT_EQ(o.m_v3Position, qCVec3(1.0f, 2.0f, 3.0f));
    oMover.m_pField = _Field(910981);
    oMover.Move(oSubject, qCVec3(0.5f, -2.0f, 4.0f));
    EXPECT_EQ(o.m_v3Position, qCVec3(1.5f, 0.0f, 7.0f));
    EXPECT_EQ(o.m_v3HalfSize, qCVec3()) << "only that field";
    oMover.Move(qCSubject(), qCVec3(1.0f, 1.0f, 1.0f));   // no object: nothing
    EXPECT_EQ(o.m_v3Position, qCVec3(1.5f, 0.0f, 7.0f));
    // A field that does not hold a qCVec3 is left alone.
    oMover.m_pField = _Field(910984);
    oMover.Move(oSubject, qCVec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(o.m_fAngle, 0.5f);
    EXPECT_EQ(o.m_v3Position, qCVec3(1.5f, 0.0f, 7.0f));
}

TEST(qCPosRotMetaAspect, PickMoveAndRotateThroughTheClassAdapters)
{
    ASSERT_NE(g_pTestAspect, nullptr);
    qCPosRotMetaAspect const& roAspect = *g_pTestAspect;
    qIMetaClass const& roClass = *qCTRegisterClass<qCAspectTestObject>::ms_pMetaClass;
    EXPECT_STREQ(roAspect.GetName().m_sz, "PosRot");
    EXPECT_EQ(roAspect.GetClass(), &roClass);
    EXPECT_TRUE(roAspect.IsExpressionOfField(*_Field(910981)));
    EXPECT_TRUE(roAspect.IsExpressionOfField(*_Field(910983)));
    EXPECT_FALSE(roAspect.IsExpressionOfField(*_Field(910984)));
    unsigned int uAdapters = 0;
    // The class's list may hold adapters of other aspects as well, so only those that point to
    // this aspect are counted: one each to pick, move and rotate.
    for (qIMetaAdapter const* p = roClass.GetAdapters().GetFirst(); !qCMetaAdapterList::IsEnd(p); p = p->GetNext())
        if (p->m_pAspect == &roAspect)
            ++uAdapters;
    EXPECT_EQ(uAdapters, 3u);

    qCAspectTestObject o;
    o.m_v3Position = qCVec3(0.0f, 0.0f, 5.0f);
    qCSubject const oSubject = _Subject(o, &roAspect);
    qIPick3dAccess const& roPick = _Api<qIPick3dAccess>(roClass, roAspect);
    float t = -1.0f;
    qCOBox3 oBox(qCMatrix4::Identity, qCBox3());
    // A half size with a zero component: no bounds, always missed.
    o.m_v3HalfSize = qCVec3(1.0f, 0.0f, 1.0f);
    EXPECT_FALSE(roPick.GetBoundingBox(oSubject, oBox));
    EXPECT_EQ(roPick.IntersectsRay(oSubject, qCVec3(), qCVec3(0.0f, 0.0f, 10.0f), t), qIPick3dAccess::c_iMissed);
    o.m_v3HalfSize = qCVec3(1.0f, 1.0f, 1.0f);
    // Centred at z = 5 with half extent 1, the box spans z from 4 to 6. The segment runs from 0 to
    // 10 and enters at 4, so t is 4 / 10 = 0.4, a fraction of the segment and not a distance.
    EXPECT_EQ(roPick.IntersectsRay(oSubject, qCVec3(), qCVec3(0.0f, 0.0f, 10.0f), t), qIPick3dAccess::c_iHit);
    EXPECT_FLOAT_EQ(t, 0.4f);
    EXPECT_EQ(roPick.IntersectsRay(oSubject, qCVec3(3.0f, 0.0f, 0.0f), qCVec3(3.0f, 0.0f, 10.0f), t),
              qIPick3dAccess::c_iMissed);
    // Rotated a quarter turn about Z, a long thin box lies along Y.
    o.m_v3HalfSize = qCVec3(3.0f, 0.5f, 0.5f);
    o.m_qRotation = _Turn(qCVec3(0.0f, 0.0f, 1.0f), 1.5707964f);
    // The half extent of 3 now lies along Y, so a segment at y = 2.5 hits; along X only 0.5 is
    // left, so the one at x = 2.5 misses.
    EXPECT_EQ(roPick.IntersectsRay(oSubject, qCVec3(0.0f, 2.5f, 0.0f), qCVec3(0.0f, 2.5f, 10.0f), t), qIPick3dAccess::c_iHit);
    EXPECT_EQ(roPick.IntersectsRay(oSubject, qCVec3(2.5f, 0.0f, 0.0f), qCVec3(2.5f, 0.0f, 10.0f), t),
              qIPick3dAccess::c_iMissed);
    ASSERT_TRUE(roPick.GetBoundingBox(oSubject, oBox));
    EXPECT_EQ(oBox.m_b3Box, qCBox3(qCVec3(-3.0f, -0.5f, -0.5f), qCVec3(3.0f, 0.5f, 0.5f)));
    EXPECT_NEAR(oBox.m_m4Transform.GetTranslation().m_fZ, 5.0f, 1e-6f);

    qIMove3dAccess const& roMove = _Api<qIMove3dAccess>(roClass, roAspect);
    qCAxisFreedom const oFreedom = roMove.GetFreedom(oSubject);
    uint32_t uWord = 0;
    // Only three bytes are copied, so the word has to start at 0 for its top byte to be defined.
    // Three flags of 1 then read 0x010101 on a little-endian machine.
    std::memcpy(&uWord, oFreedom.m_abFree, 3);
    EXPECT_EQ(uWord, 0x010101u);
    roMove.Move(oSubject, qCVec3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(o.m_v3Position, qCVec3(1.0f, 2.0f, 5.0f));

    qIRotate3dAccess const& roRotate = _Api<qIRotate3dAccess>(roClass, roAspect);
    o.m_qRotation = qCQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    qCQuaternion const qY = _Turn(qCVec3(0.0f, 1.0f, 0.0f), 0.5f);
    qCQuaternion const qX = _Turn(qCVec3(1.0f, 0.0f, 0.0f), 0.75f);
    roRotate.Rotate(oSubject, qCVec3(100.0f, 0.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f), 0.5f);
    _ExpectNear(o.m_qRotation, qY);
    roRotate.Rotate(oSubject, qCVec3(), qCVec3(1.0f, 0.0f, 0.0f), 0.75f);
    // R (x) L: w = wx wy, x = sx wy, y = wx sy, z = sx sy for a turn about X after one about Y.
    float const sx = std::sin(0.375f), cx = std::cos(0.375f), sy = std::sin(0.25f), cy = std::cos(0.25f);
    // The sign of z fixes the order: qX times qY gives +sx sy, the swapped product -sx sy.
    _ExpectNear(o.m_qRotation, qCQuaternion(sx * cy, cx * sy, sx * sy, cx * cy));
    EXPECT_EQ(o.m_v3Position, qCVec3(1.0f, 2.0f, 5.0f));   // the pivot plays no part
    qCQuaternion q;
    o.m_qRotation = qX;
    roRotate.GetOrientation(oSubject, q);
    _ExpectNear(q, qX);                                     // the frame is the identity
    uWord = 0;
    std::memcpy(&uWord, roRotate.GetFreedom(oSubject).m_abFree, 3);
    EXPECT_EQ(uWord, 0x010101u);
}

TEST(qCPosRotMetaAspect, FramesAndDrawColours)
{
    // A frame turned a quarter about Y: world moves come into the frame.
    qCPosRotMetaAspect oAspect;
    static qCQuaternion const s_qFrame = _Turn(qCVec3(0.0f, 1.0f, 0.0f), 1.5707964f);
    oAspect.SetFromFields(_Field(910981), _Field(910982), qCVec3(1.0f, 1.0f, 1.0f));
    oAspect.m_oFrameRotationGetter.m_pfCallback = [](qCSubject const&) { return s_qFrame; };
    oAspect.m_oFramePositionGetter.m_pfCallback = [](qCSubject const&) { return qCVec3(0.0f, 10.0f, 0.0f); };
    qCAspectTestObject o;
    qCSubject const oSubject = _Subject(o, &oAspect);
    // Declared after oAspect, so it is destroyed first, and with it the adapters it owns, which
    // point to that aspect.
    qCMetaClass oClass(123, false, false, false, false);   // a class of its own for the adapters
    oAspect.SetClass(&oClass);
    _Api<qIMove3dAccess>(oClass, oAspect).Move(oSubject, qCVec3(1.0f, 0.0f, 0.0f));
    qCVec3 const vExpected = s_qFrame.InvTransformVector(qCVec3(1.0f, 0.0f, 0.0f));
    // World X has to end up wholly along the frame's Z. The check takes either sign, so it tests
    // the expected value without fixing the direction of the turn.
    EXPECT_NEAR(std::fabs(vExpected.m_fZ), 1.0f, 1e-6f);
    EXPECT_LT((o.m_v3Position - vExpected).GetNorm(), 1e-6f);
    // Orientation: the rotation combined with the frame, L (x) F.
    o.m_qRotation = _Turn(qCVec3(1.0f, 0.0f, 0.0f), 0.5f);
    qCQuaternion q;
    _Api<qIRotate3dAccess>(oClass, oAspect).GetOrientation(oSubject, q);
    // Both pairs are sines and cosines of half angles: 0.25 for the rotation of 0.5, 0.7853982 for
    // the frame's quarter turn.
    float const s = std::sin(0.25f), c = std::cos(0.25f), f = std::sin(0.7853982f), g = std::cos(0.7853982f);
    _ExpectNear(q, qCQuaternion(s * g, c * f, s * f, c * g));
    // The box sits in the frame: the object's origin is 10 up.
    qCOBox3 oBox(qCMatrix4::Identity, qCBox3());
    ASSERT_TRUE(oAspect.ComputeWorldBox(oSubject, oBox));
    // The move left the object one unit off along Z. The frame turns about Y, which does not
    // change heights, so y is still the frame's 10.
    EXPECT_NEAR(oBox.m_m4Transform.GetTranslation().m_fY, 10.0f, 1e-5f);

    // Each row sets the two emphasis flags, the object's enabled flag and one switch for all three
    // use flags. The info's colour is Cyan, which no aspect colour shares, so a fallback to it is
    // seen at once.
    struct
    {
        bool m_bFirst, m_bSecond, m_bEnabled, m_bUse;
        qCColor m_cExpected;
    } const aCases[] = {
        {true, false, false, true, qColors::Red},     // the first state wins, even disabled
        {true, false, true, false, qColors::Cyan},    // unused: the info's colour
        {false, true, false, true, qColors::Green},
        {false, false, false, true, qColors::Disable},
        {false, false, true, true, qColors::Yellow},
        {false, false, true, false, qColors::Cyan},
    };
    for (auto const& c : aCases)
    {
        // A new aspect for each row, as its flags and colours must not carry over; the object is
        // shared, so its enabled flag is set anew each time.
        qCPosRotMetaAspect oColours;
        oColours.m_cFirstStateColor = qColors::Red;
        oColours.m_cSecondStateColor = qColors::Green;
        oColours.m_cNormalColor = qColors::Yellow;
        oColours.m_bUseFirstStateColor = oColours.m_bUseSecondStateColor = oColours.m_bUseNormalColor = c.m_bUse;
        oColours.m_oEnabled.m_pField = _Field(910986);
        o.m_bEnabled = c.m_bEnabled;
        qCDebugDrawInfo oInfo;
        oInfo.m_bEmphasis = c.m_bFirst;
        oInfo.m_bSecondaryEmphasis = c.m_bSecond;
        oInfo.m_cColor = qColors::Cyan;
        EXPECT_EQ(oColours.GetDrawColor(_Subject(o, &oColours), oInfo), c.m_cExpected);
    }
    qCPosRotMetaAspect oExtra;
    oExtra.m_vExtraFields.Add().m_pField = _Field(910985);
    EXPECT_TRUE(oExtra.IsExpressionOfField(*_Field(910985)));
    EXPECT_TRUE(oExtra.IsVisible(oSubject));
}

TEST(qCAngleMetaAspect, ArcAboutTheDirectionAndRadiusHandle)
{
    qCAspectTestObject o;
    o.m_fAngle = 1.0f;
    o.m_fRadius = 2.0f;
    qCAngleMetaAspect oAngle;
    EXPECT_STREQ(oAngle.GetName().m_sz, "Angle");
    EXPECT_EQ(oAngle.GetAdaptersCount(qCVariant()), 2u);
    qCTMetaSubjectGetter<float> oGetter;
    oGetter.m_pField = _Field(910984);
    oAngle.SetAngle(oGetter);
    EXPECT_STREQ(oAngle.GetName().m_sz, "m_fAngle");
    EXPECT_TRUE(oAngle.IsExpressionOfField(*_Field(910984)));
    oAngle.m_oRadius.m_pField = _Field(910985);
    oAngle.m_oCenter.m_tDefault = qCVec3(1.0f, 1.0f, 1.0f);
    qCSubject const oSubject = _Subject(o, &oAngle);

    // The expected cosine axis is the direction at unit length, the sine axis (0, 1, 0) x D. For
    // (0, 0, -3) that is D = (0, 0, -1) and (-1, 0, 0). The zero direction falls back to +Z with
    // +X.
    struct
    {
        qCVec3 m_vDirection, m_vCosine, m_vSine;
    } const aCases[] = {
        {qCVec3(), qCVec3(0.0f, 0.0f, 1.0f), qCVec3(1.0f, 0.0f, 0.0f)},
        {qCVec3(2.0f, 0.0f, 0.0f), qCVec3(1.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, -1.0f)},
        {qCVec3(0.0f, 0.0f, -3.0f), qCVec3(0.0f, 0.0f, -1.0f), qCVec3(-1.0f, 0.0f, 0.0f)},
        {qCVec3(0.0f, 5.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f), qCVec3(1.0f, 0.0f, 0.0f)},   // along Y: +X
    };
    for (auto const& c : aCases)
    {
        oAngle.m_oDirection.m_tDefault = c.m_vDirection;
        qCOArc3 oArc(qCVec3(), qCVec3(), qCVec3(), 0.0f, 0.0f, 0.0f);
        oAngle._ComputeArc(oSubject, oArc);
        EXPECT_EQ(oArc.m_v3CosineAxis, c.m_vCosine);
        EXPECT_EQ(oArc.m_v3SineAxis, c.m_vSine);
        EXPECT_EQ(oArc.m_v3Center, qCVec3(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(oArc.m_fRadius, 2.0f);
        EXPECT_EQ(oArc.m_fStartAngle, -0.5f);
        EXPECT_EQ(oArc.m_fEndAngle, 0.5f);
    }
    oAngle._SetAngle(&o, 0.25f);
    EXPECT_EQ(o.m_fAngle, 0.25f);

    qCRadiusMetaAspect oRadius;
    oRadius.m_pRadiusField = _Field(910985);
    // Has to come before _GetRadius and _GetPickPosition, which wrap a raw pointer and take its
    // type from this class.
    oRadius.SetClass(static_cast<qCMetaClass*>(qCTRegisterClass<qCAspectTestObject>::ms_pMetaClass));
    oRadius.m_oCenter.m_pField = _Field(910981);
    o.m_v3Position = qCVec3(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(oRadius._GetRadius(&o), 2.0f);
    EXPECT_EQ(oRadius._GetPickPosition(_Subject(o, &oRadius)), qCVec3(1.0f, 2.0f, 5.0f));
    oRadius._SetRadius(&o, 4.0f);
    EXPECT_EQ(o.m_fRadius, 4.0f);
    EXPECT_TRUE(oRadius.IsExpressionOfField(*_Field(910985)));
    EXPECT_FALSE(oRadius.IsExpressionOfField(*_Field(910984)));
}

TEST(qCBezierSpline, EditablePointsArePickedAndMovedThroughTheOwner)
{
    qCMetaClass const& roOwner = *static_cast<qCMetaClass const*>(qCTRegisterClass<qCSplineOwnerTest>::ms_pMetaClass);
    qCMetaClass const& roSpline = *static_cast<qCMetaClass const*>(qCTRegisterClass<qCBezierSpline>::ms_pMetaClass);
    // The loop below indexes the list up to 3, so a wrong count has to stop the test here. There
    // is one aspect for each of the points 0 to 3.
    ASSERT_EQ(roOwner.GetAspects().GetLength(), 4u);
    for (unsigned int u = 0; u < 4; ++u)
    {
        // The four fields belong to the spline's class and have consecutive ids, while the aspects
        // sit on the owner's class, so fields and aspects are looked up on different classes.
        qIMetaField const* const pField = roSpline.FindField(263722930 + u, false);
        ASSERT_NE(pField, nullptr);
        char acName[64];
        std::snprintf(acName, sizeof(acName), "Ui_GetWorldTargetPos%u/Ui_SetWorldTargetPos%u", u, u);
        EXPECT_STREQ(pField->GetName().m_sz, acName);
        EXPECT_FALSE(pField->HasFlag(qIMetaItem::c_uFlagOption1));
        char acLabel[16];
        std::snprintf(acLabel, sizeof(acLabel), "Point %u", u);
        EXPECT_STREQ(roOwner.GetAspects()[u]->GetLabel().m_sz, acLabel);
        EXPECT_TRUE(roOwner.GetAspects()[u]->IsExpressionOfField(*pField));
    }

    qCSplineOwnerTest oSpline;
    oSpline.m_v3Origin = qCVec3(0.0f, 0.0f, 10.0f);
    qIMetaAspect const& roPoint2 = *roOwner.GetAspects()[2];
    qCSubject const oSubject = _Subject(oSpline, &roPoint2);
    float t = 0.0f;
    EXPECT_EQ(_Api<qIPick3dAccess>(roOwner, roPoint2).IntersectsRay(oSubject, qCVec3(2.0f, -5.0f, 10.0f),
                                                                     qCVec3(2.0f, 5.0f, 10.0f), t),
              qIPick3dAccess::c_iHit);
    // The segment covers y from -5 to 5; 0.4 of its 10 units is y = -1, so the pick volume reaches
    // 1 below the point at y = 0.
    EXPECT_FLOAT_EQ(t, 0.4f);
    _Api<qIMove3dAccess>(roOwner, roPoint2).Move(oSubject, qCVec3(0.0f, 3.0f, 0.0f));
    // Control points are stored relative to the origin: the point goes from (2, 0, 0) to (2, 3,
    // 0), without the 10 in z that the pick needed.
    EXPECT_EQ(oSpline.m_vControlPoints[2], qCVec3(2.0f, 3.0f, 0.0f));
    EXPECT_TRUE(oSpline.m_bSamplesComputed);
}

TEST(qIPick3dAccess, DefaultRayPickNeedsAVolume)
{
    // Gives only the box and leaves the transform as the caller passed it, so the hit tests that
    // run are the base class's default ones.
    struct qCBoxPick : public qIPick3dAccess
    {
        qCBox3 m_b3Box;
        bool GetBoundingBox(qCSubject const&, qCOBox3& a_roBox) const override
        {
            a_roBox.m_b3Box = m_b3Box;
            return true;
        }
    };
    // The first two boxes are no volume for a ray: one is a single point, the other has its
    // minimum x of 1 above its maximum of -1. The third spans z from 4 to 6 and is entered at 0.4
    // of the 10 units; the fourth starts at x = 2, beside the segment on the z axis.
    struct
    {
        qCBox3 m_b3Box;
        int m_iResult;
    } const aCases[] = {
        {qCBox3(), qIPick3dAccess::c_iNoPickVolume},                                            // both corners at the origin
        {qCBox3(qCVec3(1.0f, 0.0f, 0.0f), qCVec3(-1.0f, 1.0f, 1.0f)), qIPick3dAccess::c_iNoPickVolume},   // empty
        {qCBox3(qCVec3(-1.0f, -1.0f, 4.0f), qCVec3(1.0f, 1.0f, 6.0f)), qIPick3dAccess::c_iHit},
        {qCBox3(qCVec3(2.0f, 2.0f, 4.0f), qCVec3(3.0f, 3.0f, 6.0f)), qIPick3dAccess::c_iMissed},
    };
    qCAspectTestObject o;
    for (auto const& c : aCases)
    {
        qCBoxPick oPick;
        oPick.m_b3Box = c.m_b3Box;
        float t = -1.0f;
        EXPECT_EQ(oPick.IntersectsRay(_Subject(o, nullptr), qCVec3(), qCVec3(0.0f, 0.0f, 10.0f), t), c.m_iResult);
        if (c.m_iResult == qIPick3dAccess::c_iHit)
        {
            EXPECT_FLOAT_EQ(t, 0.4f);
        }
    }
    // The frustum: a box at a point is still a volume; an empty box is none.
    qCFrustum oFrustum;
    oFrustum.m_aPlanes[0] = qCPlane(qCVec3(1.0f, 0.0f, 0.0f), 1.0f);   // x > 1 is outside
    // By the same rule these five planes put only x < -100 outside, so the first plane alone
    // decides the cases below.
    for (unsigned int u = 1; u < 6; ++u)
        oFrustum.m_aPlanes[u] = qCPlane(qCVec3(-1.0f, 0.0f, 0.0f), 100.0f);
    // The point box that the ray test refused is a hit here. The inverted box is still no volume,
    // and the one from x = 2 to 3 lies wholly beyond the plane at x = 1.
    struct
    {
        qCBox3 m_b3Box;
        int m_iResult;
    } const aFrustumCases[] = {
        {qCBox3(), qIPick3dAccess::c_iHit},
        {qCBox3(qCVec3(1.0f, 0.0f, 0.0f), qCVec3(-1.0f, 1.0f, 1.0f)), qIPick3dAccess::c_iNoPickVolume},
        {qCBox3(qCVec3(2.0f, 0.0f, 0.0f), qCVec3(3.0f, 1.0f, 1.0f)), qIPick3dAccess::c_iMissed},
    };
    for (auto const& c : aFrustumCases)
    {
        qCBoxPick oFrustumPick;
        oFrustumPick.m_b3Box = c.m_b3Box;
        EXPECT_EQ(oFrustumPick.IntersectsFrustum(_Subject(o, nullptr), oFrustum), c.m_iResult);
    }
    qCBoxPick const oPick;
    EXPECT_TRUE(oPick.IsAccessibleForUser(_Subject(o, nullptr)));
    EXPECT_FALSE(oPick.IsRectSelectable(_Subject(o, nullptr)));
    qCVec3 vFirst, vSecond;
    // Odd start values, so that the identity below can only come from GetOrientation.
    qCQuaternion q(1.0f, 2.0f, 3.0f, 4.0f);
    // Overrides Rotate with an empty body, and so leaves GetOrientation and GetBestStandardAxis as
    // the base class has them.
    struct qCNoRotate : public qIRotate3dAccess
    {
        void Rotate(qCSubject const&, qCVec3 const&, qCVec3 const&, float) const override {}
    } const oRotate;
    oRotate.GetOrientation(_Subject(o, nullptr), q);
    EXPECT_EQ(q, qCQuaternion(0.0f, 0.0f, 0.0f, 1.0f));
    oRotate.GetBestStandardAxis(_Subject(o, nullptr), vFirst, vSecond);
    EXPECT_EQ(vFirst, qCVec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(vSecond, qCVec3(0.0f, 1.0f, 0.0f));
    EXPECT_STREQ(qCTRegisterClass<qIMove3dAccess>::ms_pMetaClass->GetLabel().m_sz, "Move");
    EXPECT_EQ(qCTRegisterClass<qIRotate3dAccess>::ms_pMetaClass->GetSuperClass()->GetId(), 30584693u);
    EXPECT_EQ(qCTRegisterClass<qIPick3dAccess>::ms_pMetaClass->GetId(), 2060450u);
}
