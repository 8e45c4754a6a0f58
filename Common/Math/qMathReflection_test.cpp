// The math value types are registered with their class ids, labels and
// members, and their accessor properties read and write through variants.
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qSpherical.h"
#include "Common/Math/qTransform.h"
#include "Common/Math/qVec3f.h"
#include "Common/Math/qVec4.h"
#include "Common/Math/qFloatInterval.h"
#include "Common/Math/qRect.h"
#include "Common/Math/qRVO.h"
#include "Common/Math/qShapes.h"
#include "Common/Math/qTriBool.h"

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// The reflection phases of start-up (classes built at 7000 down to final
// names at 3700), run once for this program, and undone after the last test.
class qCMathReflectionStartUp : public testing::Environment
{
public:
    // Sort comes before InvokeAll, so that the functions registered for start-up are in order when
    // the range from 3700 to 7000 is run. The true argument runs them forward. Tests that look up
    // a meta class depend on this having happened, because _MetaClass finds nothing before the
    // classes are built.
    void SetUp() override
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
    }
    // The range must be the same as in SetUp, so that what was started there is also what gets
    // undone; only the first argument differs.
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 3700, 7000); }
};
// The initialiser runs before main, which is early enough for googletest to call SetUp ahead of
// the first test. Googletest takes ownership of the environment, so this pointer must not be
// deleted.
testing::Environment* const s_pStartUp = testing::AddGlobalTestEnvironment(new qCMathReflectionStartUp);

// Copies by length and gives a std::string, so that the checks below compare characters with a
// literal instead of comparing two pointers, and a failure prints readable text.
std::string _Str(qCTStr<char> const& a_rs)
{
    return std::string(a_rs.m_sz, a_rs.GetLength());
}

// Finds a class by its numeric id, not by its name, so a wrong id in a table shows up here with
// the id in the message. The lister answers the interface type; the cast down to qCMetaClass
// relies on the classes asked for being registered as that type.
qCMetaClass& _MetaClass(unsigned int a_uId)
{
    qIMetaClass* const p = qCMetaClassLister::GrabInstance().TryFindMetaClass(a_uId);
    EXPECT_NE(p, nullptr) << a_uId;
    return *static_cast<qCMetaClass*>(p);
}
} // namespace

// Walks a table of expected registrations and compares each row with what the lister holds. A new
// math value type is covered by adding a row with its id, name and label.
TEST(qMathReflection, ClassesAreRegisteredUnderTheirIdsWithTheirLabels)
{
    struct
    {
        unsigned int uId;
        char const* szName;
        char const* szLabel;    // null: none
        unsigned int uSize;
    } const aCases[] = {
        {1882834, "qCVec2", nullptr, sizeof(qCVec2)},
        {1882833, "qCVec3", "3D vector", sizeof(qCVec3)},
        {1882843, "qCVec3f", nullptr, sizeof(qCVec3f)},
        {41876522, "qCVec4", "Vec4", sizeof(qCVec4)},
        {6742714, "qCMatrix4", nullptr, sizeof(qCMatrix4)},
        {6742715, "qCTransform", nullptr, sizeof(qCTransform)},
        {22084384, "qCQuaternion", "Quaternion", sizeof(qCQuaternion)},
        {1882845, "qCSpherical", "Spherical", sizeof(qCSpherical)},
        {1882851, "qCCylindrical", "Cylindrical", sizeof(qCCylindrical)},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        qCMetaClass& ro = _MetaClass(c.uId);
        EXPECT_EQ(_Str(ro.GetName()), c.szName);
        // A null label in the table means that the label is not compared for that row; it does not
        // check that the class has none.
        if (c.szLabel)
        {
            EXPECT_EQ(_Str(ro.GetLabel()), c.szLabel);
        }
        // These types are registered without a reflected base class. Registering one with a base
        // would change this answer even if the C++ type stayed the same.
        EXPECT_EQ(ro.GetSuperClass(), nullptr);
        EXPECT_FALSE(ro.HasFlag(qIMetaItem::c_uFlagAbstract));
    }
    EXPECT_TRUE(_MetaClass(1882833).HasFlag(qIMetaItem::c_uFlagOption2));  // qCVec3 offers methods to scripts
    EXPECT_TRUE(_MetaClass(6742714).GetAttributes().GetLength() == 0u);            // a matrix is stored only whole
    EXPECT_TRUE(_MetaClass(6742714).GetProperties().GetLength() == 0u);
}

// Checks members in three groups: attributes, which are found at a byte offset; accessor
// properties, which go through a getter and a setter; and the methods of qCVec3, which are also
// called here.
TEST(qMathReflection, MembersCarryTheirIdsNamesAndLabels)
{
    struct
    {
        unsigned int uClass, uMember;
        char const* szName;
        char const* szLabel;
        unsigned long uOffset;   // attributes only
    } const aAttributes[] = {
        {1882834, 239195120, "m_fX", "X", offsetof(qCVec2, m_fX)},
        {1882834, 239195121, "m_fY", "Y", offsetof(qCVec2, m_fY)},
        {41876522, 41876562, "m_fX", "X", offsetof(qCVec4, m_fX)},
        {41876522, 41876565, "m_fW", "W", offsetof(qCVec4, m_fW)},
        {1882845, 1882846, "m_fLongitude", "Longitude", offsetof(qCSpherical, m_fLongitude)},
        {1882845, 1882848, "m_fRadius", "Radius", offsetof(qCSpherical, m_fRadius)},
        {1882851, 1882853, "m_fHeight", "Height", offsetof(qCCylindrical, m_fHeight)},
        {1882851, 1882854, "m_fRadius", "Radius", offsetof(qCCylindrical, m_fRadius)},
    };
    for (auto const& c : aAttributes)
    {
        SCOPED_TRACE(c.szName);
        // The lookup goes by member id within one class. The same name can occur in several
        // classes, such as m_fRadius in qCSpherical and qCCylindrical, so the id pair is what
        // identifies a row.
        qIMetaAttribute const* const p = _MetaClass(c.uClass).FindAttribute(c.uMember, false);
        // This has to be the fatal form of the check, because the lines after it read through the
        // pointer.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(_Str(p->GetName()), c.szName);
        EXPECT_EQ(_Str(p->GetLabel()), c.szLabel);
        // The offset is compared with offsetof on the real class, so a registration that pairs the
        // right name with the wrong member fails here, although its name and label would still
        // match.
        EXPECT_EQ(p->GetAttributeOffset(0), c.uOffset);
    }
    // The table lists just X and W of qCVec4. The count of four makes sure that the members
    // between them are registered too and that nothing has been added.
    EXPECT_EQ(_MetaClass(41876522).GetAttributes().GetLength(), 4u);

    struct
    {
        unsigned int uClass, uMember;
        char const* szName;
        char const* szLabel;
    } const aProperties[] = {
        {1882843, 6559016, "_GetX/_SetX", "X"},
        {1882843, 6559017, "_GetY/_SetY", "Y"},
        {1882843, 6559018, "_GetZ/_SetZ", "ZY"},
        {22084384, 22084611, "Ui_ComputeEuler/SetFromEuler", "Angles"},
    };
    for (auto const& c : aProperties)
    {
        SCOPED_TRACE(c.szName);
        qIMetaProperty const* const p = _MetaClass(c.uClass).FindProperty(c.uMember, false);
        ASSERT_NE(p, nullptr);
        // The name of an accessor property is the getter's and the setter's name joined by a
        // slash, so renaming either function in the registration changes this string.
        EXPECT_EQ(_Str(p->GetName()), c.szName);
        EXPECT_EQ(_Str(p->GetLabel()), c.szLabel);
    }

    // qCVec3: the getters and the setters share their member ids.
    auto const& vpMethods = _MetaClass(1882833).GetMethods();
    // Fatal, because the loop and the calls below index the list up to place 6.
    ASSERT_EQ(vpMethods.GetLength(), 7u);
    char const* const aszNames[] = {"GetX", "GetY", "GetZ", "SetX", "SetY", "SetZ", "GetNorm"};
    // The ids run in registration order beside the names. Places 0 and 3 both hold 23393687,
    // places 1 and 4 both 23393706, and places 2 and 5 both 23393708; GetNorm at place 6 has an id
    // of its own.
    unsigned int const auIds[] = {23393687, 23393706, 23393708, 23393687, 23393706, 23393708, 23393709};
    for (unsigned int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(_Str(vpMethods[i]->GetName()), aszNames[i]);
        EXPECT_EQ(vpMethods[i]->GetId(), auIds[i]);
        // Places 3 to 5 are the setters and take one argument. The getters at 0 to 2 and GetNorm
        // at 6 take none.
        EXPECT_EQ(vpMethods[i]->GetArgumentsCount(), (i >= 3 && i < 6) ? 1u : 0u);
    }
    EXPECT_EQ(_Str(vpMethods[5]->GrabArgument(0).GetName()), "Z");

    // Data calls them by member id: the lookup answers the getter; the setter is called by its descriptor.
    qCVec3 v(1.0f, 2.0f, 3.0f);
    qIMetaMethod const* const pGetY = _MetaClass(1882833).FindMethod(23393706, false);
    // Id 23393706 belongs to places 1 and 4. The lookup must give place 1, GetY, so SetY cannot be
    // reached this way and is taken from the list below. Reversing the registration order could
    // change which one is found.
    ASSERT_EQ(pGetY, vpMethods[1]);
    EXPECT_TRUE(pGetY->IsConst());
    qCVariant oResult;
    // A getter is called with an empty argument buffer, and its result arrives in the variant: v
    // is (1, 2, 3), so GetY gives 2.
    EXPECT_TRUE(pGetY->Invoke(&v, qCTBuffer<qCVariant>(), &oResult));
    EXPECT_EQ(oResult.GetValue<float>(), 2.0f);
    float fY = 5.0f;
    qCVariant oY;
    // The variant is built from the address of a float together with the meta type of float, so
    // the two have to agree. The last argument is false here, where the value is a local variable.
    oY.Construct(&fY, *qTGetNativeMetaClass<float>(), false);
    EXPECT_FALSE(vpMethods[4]->IsConst());
    // The buffer is a pointer and a count, here one variant. No result variant is passed, since
    // only the effect on v matters: m_fY goes from 2 to 5.
    EXPECT_TRUE(vpMethods[4]->Invoke(&v, qCTBuffer<qCVariant>(&oY, 1), nullptr));
    EXPECT_EQ(v.m_fY, 5.0f);
    // One argument is required and the buffer is empty, so Invoke has to answer false instead of
    // calling the setter.
    EXPECT_FALSE(vpMethods[4]->Invoke(&v, qCTBuffer<qCVariant>(), nullptr)) << "a setter without its argument";
}

// Reads and writes real objects through their descriptors, as an editor does that knows a member
// only by its id. Values travel in variants in both directions.
TEST(qMathReflection, PropertiesAndAttributesReadAndWriteThroughVariants)
{
    qCVec3f v(1, 2, 3);
    qIMetaProperty const* const pZ = _MetaClass(1882843).FindProperty(6559018, false);
    ASSERT_NE(pZ, nullptr);
    qCVariant oValue;
    pZ->_GetValue(&v, oValue, 0xFFFFFFFFu, 0);
    EXPECT_EQ(oValue.GetValue<float>(), 3.0f);
    float fNew = 7.5f;
    qCVariant oNew;
    oNew.Construct(&fNew, *qTGetNativeMetaClass<float>(), false);
    EXPECT_TRUE(pZ->SetValue(&v, oNew, 0xFFFFFFFFu, 0));
    // The whole vector is compared, not just Z, so that a setter that also disturbed X or Y would
    // be noticed.
    EXPECT_EQ(v, qCVec3f(1, 2, 7.5f));

    // The quaternion is edited as Euler angles.
    qCQuaternion q;
    qIMetaProperty const* const pAngles = _MetaClass(22084384).FindProperty(22084611, false);
    ASSERT_NE(pAngles, nullptr);
    qCVec3 vAngles(0.25f, -0.5f, 1.0f);
    qCVariant oAngles;
    oAngles.Construct(&vAngles, *qCTRegisterClass<qCVec3>::MetaClass(), false);
    EXPECT_TRUE(pAngles->SetValue(&q, oAngles, 0xFFFFFFFFu, 0));
    // The expected quaternion comes from calling SetFromEuler directly. The test therefore holds
    // whatever the angle order is, and it can compare exactly, because both sides do the same
    // computation on the same input.
    qCQuaternion qExpected;
    qExpected.SetFromEuler(vAngles);
    EXPECT_EQ(q, qExpected);
    qCVariant oRead;
    pAngles->_GetValue(&q, oRead, 0xFFFFFFFFu, 0);
    // The angles are computed on request and are not stored in the quaternion, so there is no
    // member the variant could refer to. It has to own the value it returns.
    EXPECT_TRUE(oRead.IsOwned());
    // Compared with a fresh Ui_ComputeEuler and not with vAngles, because going from angles to a
    // quaternion and back may round.
    EXPECT_EQ(oRead.GetValue<qCVec3>(), q.Ui_ComputeEuler());

    qCVec4 w(1, 2, 3, 4);
    qCVariant oW;
    // The same kind of read, this time through an attribute. Id 41876565 is m_fW of qCVec4, so the
    // fourth component, 4, is expected.
    _MetaClass(41876522).FindAttribute(41876565, false)->_GetValue(&w, oW, 0xFFFFFFFFu, 0);
    EXPECT_EQ(oW.GetValue<float>(), 4.0f);
}

// Repeats the class and member checks for rectangles, boxes, shapes and the small types. It also
// compares the registered size, the type of each attribute and a flag of each property.
TEST(qMathReflection, ShapesAndSmallTypesAreRegisteredWithTheirMembers)
{
    struct
    {
        unsigned int uId;
        char const* szName;
        char const* szLabel;    // null: none
        unsigned int uSize;
    } const aClasses[] = {
        {1882836, "qCInt2", nullptr, sizeof(qCInt2)},
        {1882858, "qCUInt2", nullptr, sizeof(qCUInt2)},
        {1882837, "qCIntRect", nullptr, sizeof(qCIntRect)},
        {188846, "qCUIntRect", nullptr, sizeof(qCUIntRect)},   // six digits
        {213480901, "qCFloatRect", nullptr, sizeof(qCFloatRect)},
        {95515525, "qCTriBool", nullptr, sizeof(qCTriBool)},
        {81692256, "qCFloatInterval", nullptr, sizeof(qCFloatInterval)},
        {42244338, "qCBox3", nullptr, sizeof(qCBox3)},
        {136359471, "qCOBox3", nullptr, sizeof(qCOBox3)},
        {1882830, "qCSphere", "Sphere", sizeof(qCSphere)},
        {931, "qCCone", "Cone", sizeof(qCCone)},
        {887, "qCCylinder", nullptr, sizeof(qCCylinder)},
    };
    for (auto const& c : aClasses)
    {
        SCOPED_TRACE(c.szName);
        qCMetaClass& ro = _MetaClass(c.uId);
        EXPECT_EQ(_Str(ro.GetName()), c.szName);
        if (c.szLabel)
        {
            EXPECT_EQ(_Str(ro.GetLabel()), c.szLabel);
        }
        EXPECT_EQ(ro.GetSuperClass(), nullptr);
        // The registered size is compared with sizeof, so a class registered under the right name
        // but with another type's size fails here.
        EXPECT_EQ(ro.GetObjectSizeAndAlign().m_uSize, c.uSize);
        EXPECT_FALSE(ro.HasFlag(qIMetaItem::c_uFlagAbstract | qIMetaItem::c_uFlagNoVTable));
    }
    // Neither count can be negative, so a sum of zero means that qCFloatInterval has no attributes
    // and no properties: its two limits are not reachable as members through reflection.
    EXPECT_EQ(_MetaClass(81692256).GetAttributes().GetLength() + _MetaClass(81692256).GetProperties().GetLength(), 0u);

    struct
    {
        unsigned int uClass, uMember;
        char const* szName;
        char const* szLabel;    // null: the one made from the name
        unsigned long uOffset;
        // Types are compared by the address of their descriptor, so each row names the very object
        // that the registration is expected to have used.
        qIMetaType const* pType;
    } const aAttributes[] = {
        {1882836, 6558920, "m_iX", "X", offsetof(qCInt2, m_iX), qTGetNativeMetaClass<int>()},
        {1882836, 6558921, "m_iY", "Y", offsetof(qCInt2, m_iY), qTGetNativeMetaClass<int>()},
        {1882858, 1882859, "m_uX", "X", offsetof(qCUInt2, m_uX), qTGetNativeMetaClass<unsigned int>()},
        {1882858, 1882860, "m_uY", "Y", offsetof(qCUInt2, m_uY), qTGetNativeMetaClass<unsigned int>()},
        {1882837, 1882838, "m_i2TopLeft", "Top left", offsetof(qCIntRect, m_i2TopLeft), qCTRegisterClass<qCInt2>::MetaClass()},
        {1882837, 1882839, "m_i2Size", "Size", offsetof(qCIntRect, m_i2Size), qCTRegisterClass<qCInt2>::MetaClass()},
        // The unsigned rectangle's pairs are registered with the signed pair type.
        {188846, 188847, "m_u2TopLeft", "Top left", offsetof(qCUIntRect, m_u2TopLeft), qCTRegisterClass<qCInt2>::MetaClass()},
        {188846, 188848, "m_u2Size", "Size", offsetof(qCUIntRect, m_u2Size), qCTRegisterClass<qCInt2>::MetaClass()},
        {213480901, 239193947, "m_v2TopLeft", "Left / Top", offsetof(qCFloatRect, m_v2TopLeft), qCTRegisterClass<qCVec2>::MetaClass()},
        {213480901, 239193948, "m_v2Size", "Size", offsetof(qCFloatRect, m_v2Size), qCTRegisterClass<qCVec2>::MetaClass()},
        {42244338, 42244371, "m_v3Min", "Min", offsetof(qCBox3, m_v3Min), qCTRegisterClass<qCVec3>::MetaClass()},
        {42244338, 42244372, "m_v3Max", "Max", offsetof(qCBox3, m_v3Max), qCTRegisterClass<qCVec3>::MetaClass()},
        {136359471, 136358910, "m_b3Box", "Size", offsetof(qCOBox3, m_b3Box), qCTRegisterClass<qCBox3>::MetaClass()},
        {136359471, 136358917, "m_m4Transform", "Orientation", offsetof(qCOBox3, m_m4Transform), qCTRegisterClass<qCMatrix4>::MetaClass()},
        {1882830, 1882831, "m_v3Center", "Center", offsetof(qCSphere, m_v3Center), qCTRegisterClass<qCVec3>::MetaClass()},
        {931, 932, "m_v3Apex", "Apex", offsetof(qCCone, m_v3Apex), qCTRegisterClass<qCVec3>::MetaClass()},
        {931, 934, "m_fHeight", "Height", offsetof(qCCone, m_fHeight), qTGetNativeMetaClass<float>()},
        {931, 935, "m_fHalfAngle", "Half angle", offsetof(qCCone, m_fHalfAngle), qTGetNativeMetaClass<float>()},
        {887, 42244381, "m_v3Center", nullptr, offsetof(qCCylinder, m_v3Center), qCTRegisterClass<qCVec3>::MetaClass()},
        {887, 42244382, "m_fRadius", nullptr, offsetof(qCCylinder, m_fRadius), qTGetNativeMetaClass<float>()},
        {887, 42244383, "m_fTop", nullptr, offsetof(qCCylinder, m_fTop), qTGetNativeMetaClass<float>()},
        {887, 42244384, "m_fBottom", nullptr, offsetof(qCCylinder, m_fBottom), qTGetNativeMetaClass<float>()},
    };
    for (auto const& c : aAttributes)
    {
        SCOPED_TRACE(c.szName);
        qIMetaAttribute const* const p = _MetaClass(c.uClass).FindAttribute(c.uMember, false);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(_Str(p->GetName()), c.szName);
        if (c.szLabel)
        {
            EXPECT_EQ(_Str(p->GetLabel()), c.szLabel);
        }
        EXPECT_EQ(p->GetAttributeOffset(0), c.uOffset);
        // For nested values this tells apart pairs that look alike in memory, such as qCInt2 and
        // qCUInt2, which the offset alone could not do.
        EXPECT_EQ(p->GetType(), c.pType);
    }
    // No label is given for this member, so it is made from the name: "m_fTop" loses its "m_f" and
    // becomes "Top". The table rows with a null label rely on the same rule.
    EXPECT_EQ(_Str(_MetaClass(887).FindAttribute(42244383, false)->GetLabel()), "Top");

    struct
    {
        unsigned int uClass, uMember;
        char const* szName;
        char const* szLabel;
        // Compared below with c_uFlagOption1, whatever the digit in this name suggests. In this
        // table it is false for the six per-axis properties of the box and true for the rest.
        bool bFlag2;
    } const aProperties[] = {
        {213480901, 239193949, "GetBottomRight/Ui_SetBootomRight", "Right / Bottom", true},
        {95515525, 95516097, "UiGetIsDefault/UiSetIsDefault", "Default", true},
        {95515525, 95516141, "UiGetIsTrue/UiSetIsTrue", "True", true},
        {95515525, 95516143, "UiGetIsFalse/UiSetIsFalse", "False", true},
        {42244338, 42244373, "GetCenter/SetCenter", "Center", true},
        {42244338, 42244374, "GetExtent/SetExtent", "Extent", true},
        {42244338, 42244409, "GetCenterX/SetCenterX", "CenterX", false},
        {42244338, 42244439, "GetCenterY/SetCenterY", "CenterY", false},
        {42244338, 42244440, "GetCenterZ/SetCenterZ", "CenterZ", false},
        {42244338, 42244459, "GetExtentX/SetExtentX", "ExtentX", false},
        {42244338, 42244460, "GetExtentY/SetExtentY", "ExtentY", false},
        {42244338, 42244461, "GetExtentZ/SetExtentZ", "ExtentZ", false},
        {1882830, 1882832, "GetRadius/SetRadius", "Radius", true},
        {931, 933, "Ui_GetAt/Ui_SetAt", "At", true},
    };
    for (auto const& c : aProperties)
    {
        SCOPED_TRACE(c.szName);
        qIMetaProperty const* const p = _MetaClass(c.uClass).FindProperty(c.uMember, false);
        ASSERT_NE(p, nullptr);
        // The name is matched letter by letter, including the spelling "Ui_SetBootomRight".
        // Changing the spelling at the registration makes this fail.
        EXPECT_EQ(_Str(p->GetName()), c.szName);
        EXPECT_EQ(_Str(p->GetLabel()), c.szLabel);
        EXPECT_EQ(p->HasFlag(qIMetaItem::c_uFlagOption1), c.bFlag2);
    }
}

// Writes through descriptors and then looks at the plain fields, to show what a setter or a
// constraint does to the value on its way in.
TEST(qMathReflection, ShapeMembersWriteThroughAccessorsAndConstraints)
{
    // The radius property keeps the squared radius.
    qCSphere s;
    float fRadius = 3.0f;
    qCVariant oRadius;
    oRadius.Construct(&fRadius, *qTGetNativeMetaClass<float>(), false);
    EXPECT_TRUE(_MetaClass(1882830).FindProperty(1882832, false)->SetValue(&s, oRadius, 0xFFFFFFFFu, 0));
    // Writing 3 gives 3 * 3 = 9. The square of such a small whole number is exact in a float, so
    // exact comparison works.
    EXPECT_EQ(s.m_fSquareRadius, 9.0f);

    // The cone's height has a minimum of 0 and its half angle stops short of a right angle.
    qCCone o;
    struct
    {
        unsigned int uMember;
        float fIn, fOut;
        // A pointer to member lets each row say which field to read back, so one loop serves both
        // the height and the half angle.
        float qCCone::*pMember;
    } const aCases[] = {
        {934, -2.0f, 0.0f, &qCCone::m_fHeight},
        {934, 7.5f, 7.5f, &qCCone::m_fHeight},
        {935, 3.0f, 1.4707963f, &qCCone::m_fHalfAngle},
        {935, -1.0f, 0.0f, &qCCone::m_fHalfAngle},
        {935, 0.5f, 0.5f, &qCCone::m_fHalfAngle},
    };
    for (auto const& c : aCases)
    {
        float fValue = c.fIn;
        qCVariant oValue;
        oValue.Construct(&fValue, *qTGetNativeMetaClass<float>(), false);
        // SetValue answers true for values outside the limits as well: they are brought to the
        // nearest limit, not refused. A height of -2 becomes 0, and a half angle of 3 becomes
        // 1.4707963, which is 0.1 less than half of pi. Values inside, such as 7.5 and 0.5, pass
        // unchanged.
        EXPECT_TRUE(_MetaClass(931).FindAttribute(c.uMember, false)->SetValue(&o, oValue, 0xFFFFFFFFu, 0));
        EXPECT_EQ(o.*c.pMember, c.fOut) << c.uMember << " " << c.fIn;
    }
    qCVec3 vAt(0, 0, -4);
    qCVariant oAt;
    oAt.Construct(&vAt, *qCTRegisterClass<qCVec3>::MetaClass(), false);
    EXPECT_TRUE(_MetaClass(931).FindProperty(933, false)->SetValue(&o, oAt, 0xFFFFFFFFu, 0));
    // The setter stores a direction of length one: (0, 0, -4) has length 4, and dividing by it
    // gives (0, 0, -1).
    EXPECT_EQ(o.m_v3At, qCVec3(0, 0, -1));

    // A check box's setter sets its state whatever it is given.
    qCTriBool b(false);
    bool bFalse = false;
    qCVariant oFalse;
    oFalse.Construct(&bFalse, *qTGetNativeMetaClass<bool>(), false);
    EXPECT_TRUE(_MetaClass(95515525).FindProperty(95516141, false)->SetValue(&b, oFalse, 0xFFFFFFFFu, 0));
    // The object starts as False and the property is given false, yet the state ends as True.
    // Choosing another state therefore means writing to another of the three properties.
    EXPECT_EQ(b.m_eState, qCTriBool::True);

    // Per-axis box properties and the rectangle's corner.
    qCBox3 oBox({0, 0, 0}, {2, 2, 2});
    float fExtent = 4.0f;
    qCVariant oExtent;
    oExtent.Construct(&fExtent, *qTGetNativeMetaClass<float>(), false);
    EXPECT_TRUE(_MetaClass(42244338).FindProperty(42244460, false)->SetValue(&oBox, oExtent, 0xFFFFFFFFu, 0));
    // Setting one extent keeps the centre. Along Y the box runs from 0 to 2 with its centre at 1;
    // an extent of 4 is the full width, so it reaches from 1 - 2 = -1 to 1 + 2 = 3. X and Z stay
    // as they were.
    EXPECT_EQ(oBox, qCBox3({0, -1, 0}, {2, 3, 2}));
    qCFloatRect r(1, 1, 2, 2);
    qCVariant oCorner;
    _MetaClass(213480901).FindProperty(239193949, false)->_GetValue(&r, oCorner, 0xFFFFFFFFu, 0);
    // The corner is derived from the stored pair: top left (1, 1) plus size (2, 2) gives (3, 3).
    EXPECT_EQ(oCorner.GetValue<qCVec2>(), qCVec2(3, 3));
}

// The avoidance settings: label, version, the ten values in order with their
// categories, and the minimums that raise what an editor writes below them.
TEST(qMathReflection, AvoidanceSettingsCarryTheirCategoriesAndMinimums)
{
    qCMetaClass& ro = _MetaClass(213113692);
    EXPECT_EQ(_Str(ro.GetName()), "qCRVOSettings");
    EXPECT_EQ(_Str(ro.GetLabel()), "RVO settings");
    EXPECT_EQ(ro.GetSuperClass(), qCTRegisterClass<qISerializable>::MetaClass());
    // The version is kept in the upper 16 bits of the value, so it is shifted down before the
    // comparison and the lower bits are left out of it.
    EXPECT_EQ(ro.GetVersion().m_uValue >> 16, 9u);
    char const* const aszNames[] = {"m_fPenetrationWeight", "m_fTOIWeight", "m_fSideWeight", "m_fDVelWeight",
                                    "m_fDCurVelWeight", "m_fDNormVelWeight", "m_uCellSideCount", "m_fBiasRatio",
                                    "m_uAdaptiveIteration", "m_fVelocityScale"};
    auto const& vpAttributes = ro.GetAttributes();
    ASSERT_EQ(vpAttributes.GetLength(), 10u);
    for (unsigned int u = 0; u < 10; ++u)
    {
        EXPECT_EQ(_Str(vpAttributes[u]->GetName()), aszNames[u]) << u;
        // Places 0 to 5, the names ending in Weight, are in the category "Weight"; places 6 to 9
        // are in "Setup".
        EXPECT_EQ(_Str(vpAttributes[u]->GetCategory()), u < 6 ? "Weight" : "Setup") << aszNames[u];
    }
    // Created through the meta class, so the default values are those an object made by reflection
    // gets. It has to go back through DestroyObject at the end.
    qCRVOSettings* const pSettings = ro.CreateObjectPtrT<qCRVOSettings>();
    ASSERT_NE(pSettings, nullptr);
    EXPECT_EQ(pSettings->m_uCellSideCount, 7u);
    struct
    {
        // An index into the attribute list and into aszNames, not a member id. Reordering the
        // settings means adjusting these rows and the choices made in the loop.
        unsigned int uPlace;
        // Doubles hold the unsigned inputs and the float inputs in one table; the loop converts
        // them to the attribute's own type.
        double dIn, dOut;
    } const aCases[] = {
        {6, 1, 2}, {6, 0, 2}, {6, 9, 9}, {8, 0, 1}, {8, 4, 4}, {9, 0.05, 0.1}, {9, -3, 0.1}, {9, 2.5, 2.5}, {7, -0.5, -0.5},
    };
    for (auto const& c : aCases)
    {
        qIMetaAttribute& r = *vpAttributes[c.uPlace];
        qCVariant oValue;
        unsigned int uValue = static_cast<unsigned int>(c.dIn);
        float fValue = static_cast<float>(c.dIn);
        // Places 6 and 8 are the two unsigned settings. The variant has to be built with the
        // matching meta type, so the choice is made here once per row.
        bool const bUnsigned = c.uPlace == 6 || c.uPlace == 8;
        if (bUnsigned)
            oValue.Construct(&uValue, *qTGetNativeMetaClass<unsigned int>(), false);
        else
            oValue.Construct(&fValue, *qTGetNativeMetaClass<float>(), false);
        EXPECT_TRUE(r.SetValue(pSettings, oValue, 0xFFFFFFFFu, 0)) << aszNames[c.uPlace];
        double const dGot = c.uPlace == 6   ? pSettings->m_uCellSideCount
                            : c.uPlace == 8 ? pSettings->m_uAdaptiveIteration
                            : c.uPlace == 9 ? pSettings->m_fVelocityScale
                                            : pSettings->m_fBiasRatio;
        // Both sides are narrowed to float first. The stored 0.1f widened to double is not the
        // same number as the double 0.1, so comparing them as doubles would fail.
        EXPECT_FLOAT_EQ(static_cast<float>(dGot), static_cast<float>(c.dOut)) << aszNames[c.uPlace] << " " << c.dIn;
    }
    ro.DestroyObject(pSettings);
}
