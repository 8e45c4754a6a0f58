/*
 * Checks that attributes write members with the type's own assignment, at the right offset and
 * without touching neighbours. A test owner class registers one member of each kind: plain, text,
 * vector, variant, counted, non-assignable, nested in an array element, and an array under one id.
 * The tests find an attribute by id or offset, pass it a variant that views a local value, then
 * inspect the owner. The counters and the registered class are shared by the tests, while owners
 * are built afresh in each.
 */
#include "Common/Reflection/qMetaAttribute.h"

#include <cstring>

#include "Common/Reflection/qCollectionMetaClass.h"
#include "Common/Reflection/qKernelTypesReflection.h"
#include "Common/Reflection/qReflection_testutil.h"

namespace
{
// Never reset, so a test takes a snapshot and compares differences.
unsigned int s_uAssigned = 0;
unsigned int s_uCopied = 0;
unsigned int s_uDestroyed = 0;
} // namespace

// Counts how its objects are written.
class qCTestAssigned
{
    qDECLARE_CLASS(qCTestAssigned, qCNullClass, 900130)
    qCTestAssigned() = default;
    // Each way of writing an object has its own counter: a destroy and rebuild would show up as
    // one destroyed and one copied, a plain write as one assigned.
    qCTestAssigned(qCTestAssigned const& a_ro) : m_i(a_ro.m_i) { ++s_uCopied; }
    ~qCTestAssigned() { ++s_uDestroyed; }
    qCTestAssigned& operator=(qCTestAssigned const& a_ro)
    {
        m_i = a_ro.m_i;
        ++s_uAssigned;
        return *this;
    }

    int m_i = 0;
};

// A type that forbids copy assignment.
class qCTestFixed
{
    qDECLARE_CLASS(qCTestFixed, qCNullClass, 900131)
    qCTestFixed() = default;
    qCTestFixed(qCTestFixed const&) = delete;
    // This makes std::is_copy_assignable_v false, which turns off writing in qCTMetaAttribute.
    // With the copy constructor deleted as well, there is no way round it by rebuilding.
    qCTestFixed& operator=(qCTestFixed const&) = delete;

    int m_i = 0;
};

// Has no meta-class of its own; only the colour of one array element is registered, directly on
// the owner.
struct qSTestLight
{
    qCColor m_cColor;
    // Lies beside the colour, so a write that is too wide would change it.
    float m_fRange = 0.0f;
};

class qCTestAttributeOwner
{
    qDECLARE_CLASS(qCTestAttributeOwner, qCNullClass, 900132)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    // Three 4-byte words put m_fRadius at 3 * 4 = 12. The last word, bytes 8 to 11, shows whether
    // a write strays below it.
    unsigned int m_auHead[3] = {};
    float m_fRadius = 0.0f;                             // at byte 12
    qCTString<char> m_sName;
    qCTVector<float, qCBasicAllocator, 0> m_vfList;
    qCVariant m_oAny;
    qCTestAssigned m_oCounted;
    qCTestFixed m_oFixed;
    qSTestLight m_asLights[2];
    qCColor m_acTints[3];
};

qIMPLEMENT_CLASS(qCTestAssigned);
qIMPLEMENT_CLASS(qCTestFixed);
qIMPLEMENT_CLASS(qCTestAttributeOwner);

namespace
{
// The member's byte offset in an owner.
template <class M>
unsigned long _qOffsetIn(qCTestAttributeOwner const& a_roOwner, M const& a_rtMember)
{
    // Measured on a live object, so it also works for nested members and for array elements picked
    // in a loop.
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rtMember) - reinterpret_cast<char const*>(&a_roOwner));
}

enum : unsigned int
{
    // The ids count up from here to c_uTintsId at 900147, so a new entry in the middle shifts
    // those after it.
    c_uRadiusId = 900140,
    c_uNameId,
    c_uListId,
    c_uAnyId,
    c_uCountedId,
    c_uFixedId,
    c_uLightColorId,
    c_uTintsId,
};

qIMetaAttribute& _qAttribute(unsigned int a_uId)
{
    qIMetaAttribute* const pAttribute = qTTestMetaClass<qCTestAttributeOwner>().FindAttribute(a_uId, false);
    // An expectation, since googletest's fatal assertions cannot be used in a function that
    // returns a value.
    EXPECT_NE(pAttribute, nullptr) << a_uId;
    return *pAttribute;
}

template <class T>
qCVariant _qViewMetaAttribute(T& a_rtValue)
{
    qCVariant oVariant;
    // Passing false makes the variant a view: it points at the caller's value, which must outlive
    // it.
    oVariant.Construct(&a_rtValue, *qTGetMetaType<T>(), false);
    return oVariant;
}
} // namespace

void qCTestAttributeOwner::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Used only to measure offsets, which are the same for all owners. Its end adds one to
    // s_uDestroyed through m_oCounted, so registration must be over before a test takes its
    // snapshot.
    qCTestAttributeOwner const o;
    qTRegisterAttribute<float>(a_roMetaClass, c_uRadiusId, "m_fRadius"_qs, _qOffsetIn(o, o.m_fRadius));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, c_uNameId, "m_sName"_qs, _qOffsetIn(o, o.m_sName));
    qTRegisterAttribute<qCTVector<float, qCBasicAllocator, 0>>(a_roMetaClass, c_uListId, "m_vfList"_qs,
                                                               _qOffsetIn(o, o.m_vfList));
    qTRegisterAttribute<qCVariant>(a_roMetaClass, c_uAnyId, "m_oAny"_qs, _qOffsetIn(o, o.m_oAny));
    qTRegisterAttribute<qCTestAssigned>(a_roMetaClass, c_uCountedId, "m_oCounted"_qs, _qOffsetIn(o, o.m_oCounted));
    // Registering a type without assignment compiles because the attribute discards the assignment
    // at compile time.
    qTRegisterAttribute<qCTestFixed>(a_roMetaClass, c_uFixedId, "m_oFixed"_qs, _qOffsetIn(o, o.m_oFixed));
    // The member of a record inside an array element, at its offset in the owner.
    qTRegisterAttribute<qCColor>(a_roMetaClass, c_uLightColorId, "m_asLights[1].m_cColor"_qs,
                                 _qOffsetIn(o, o.m_asLights[1].m_cColor));
    // One attribute per element, all under one id and one name.
    for (qCColor const& roTint : o.m_acTints)
        qTRegisterAttribute<qCColor>(a_roMetaClass, c_uTintsId, "m_acTints[i]"_qs, _qOffsetIn(o, roTint));
}

TEST(qCTMetaAttribute, WritesWithTheTypesOwnAssignment)
{
    qCTestAttributeOwner oOwner;
    qCTestAssigned oSource;
    oSource.m_i = 5;
    // Neither object is destroyed before the checks below and the view makes no copy, so the
    // differences come from SetValue alone.
    unsigned int const uAssigned = s_uAssigned, uCopied = s_uCopied, uDestroyed = s_uDestroyed;
    EXPECT_TRUE(_qAttribute(c_uCountedId).SetValue(&oOwner, _qViewMetaAttribute(oSource), 0xFFFFFFFFu, 0));
    EXPECT_EQ(oOwner.m_oCounted.m_i, 5);
    EXPECT_EQ(s_uAssigned - uAssigned, 1u);
    EXPECT_EQ(s_uCopied - uCopied, 0u) << "not rebuilt in place";
    EXPECT_EQ(s_uDestroyed - uDestroyed, 0u) << "not destroyed first";

    // A float at byte 12: the write lands there, the read views it in place,
    // and an index plays no part.
    ASSERT_EQ(_qAttribute(c_uRadiusId).m_uOffset, 12u);
    float fValue = 2.5f;
    EXPECT_TRUE(_qAttribute(c_uRadiusId).SetValue(&oOwner, _qViewMetaAttribute(fValue), 0xFFFFFFFFu, 0));
    float fStored = 0.0f;
    // Copies the bytes out without naming the member, which proves where the write landed.
    std::memcpy(&fStored, reinterpret_cast<char const*>(&oOwner) + 12, sizeof(fStored));
    EXPECT_EQ(fStored, 2.5f);
    qCVariant oRead;
    _qAttribute(c_uRadiusId)._GetValue(&oOwner, oRead, 0xFFFFFFFFu, 0);
    EXPECT_EQ(oRead.GetValuePtr(), reinterpret_cast<char*>(&oOwner) + 12);
    EXPECT_FALSE(oRead.IsOwned());
    fValue = 3.5f;
    // The two indices, 4 and 7, are ignored: the whole float is written. oRead still points at the
    // member and so sees 3.5 without another read.
    _qAttribute(c_uRadiusId)._SetValue(&oOwner, _qViewMetaAttribute(fValue), 4, 7);
    EXPECT_EQ(oOwner.m_fRadius, 3.5f);
    EXPECT_EQ(oRead.GetValue<float>(), 3.5f) << "the view is live";
    EXPECT_EQ(oOwner.m_auHead[2], 0u);
}

TEST(qCTMetaAttribute, TextsVectorsAndVariantsFollowTheirOwnCopyRules)
{
    qCTestAttributeOwner oOwner;
    qCTString<char> sOwnText("abc");
    EXPECT_TRUE(_qAttribute(c_uNameId).SetValue(&oOwner, _qViewMetaAttribute(sOwnText), 0xFFFFFFFFu, 0));
    // Changing the source after the write shows whether the member kept its own text.
    sOwnText = "zzz";
    EXPECT_TRUE(oOwner.m_sName.Equals("abc")) << "a text of its own is copied";
    qCTString<char> sConstant("constant"_qs);
    EXPECT_TRUE(_qAttribute(c_uNameId).SetValue(&oOwner, _qViewMetaAttribute(sConstant), 0xFFFFFFFFu, 0));
    EXPECT_EQ(oOwner.m_sName.m_sz, sConstant.m_sz) << "constant text stays shared";

    qCTVector<float, qCBasicAllocator, 0> vfSource;
    vfSource.AddParam(1.0f);
    vfSource.AddParam(2.0f);
    // An element already in the list, so a length of 2 rather than 3 shows that assignment
    // replaces instead of appending.
    oOwner.m_vfList.AddParam(9.0f);
    EXPECT_TRUE(_qAttribute(c_uListId).SetValue(&oOwner, _qViewMetaAttribute(vfSource), 0xFFFFFFFFu, 0));
    ASSERT_EQ(oOwner.m_vfList.GetLength(), 2u);
    EXPECT_EQ(oOwner.m_vfList[1], 2.0f);
    // Different addresses mean the vector has its own storage, not the source's.
    EXPECT_NE(&oOwner.m_vfList[0], &vfSource[0]);

    // A viewing variant makes the member a view of the same value; an owning
    // one gives the member a copy of its own.
    float fShared = 4.0f;
    qCVariant oViewing = _qViewMetaAttribute(fShared);
    // The variant here views another variant, since the member's type is itself a variant.
    // Assignment copies the inner one, so the member ends up pointing at fShared and not at
    // oViewing.
    EXPECT_TRUE(_qAttribute(c_uAnyId).SetValue(&oOwner, _qViewMetaAttribute(oViewing), 0xFFFFFFFFu, 0));
    EXPECT_EQ(oOwner.m_oAny.GetValuePtr(), &fShared);
    EXPECT_FALSE(oOwner.m_oAny.IsOwned());
    qCVariant oOwning;
    // ConstructCopy gives oOwning a float of its own, the starting point for the owning case.
    oOwning.ConstructCopy(oViewing);
    EXPECT_TRUE(_qAttribute(c_uAnyId).SetValue(&oOwner, _qViewMetaAttribute(oOwning), 0xFFFFFFFFu, 0));
    EXPECT_TRUE(oOwner.m_oAny.IsOwned());
    // Two separate floats of equal value, so each variant can release its own.
    EXPECT_NE(oOwner.m_oAny.GetValuePtr(), oOwning.GetValuePtr());
    EXPECT_EQ(oOwner.m_oAny.GetValue<float>(), 4.0f);
}

// The five engine types that forbid copy assignment get the same treatment.
TEST(qCTMetaAttribute, ATypeWithoutAssignmentIsNeverWrittenWhole)
{
    qIMetaAttribute& roFixed = _qAttribute(c_uFixedId);
    qCTestAttributeOwner oOwner;
    oOwner.m_oFixed.m_i = 3;
    qCTestFixed oOther;
    oOther.m_i = 8;
    EXPECT_FALSE(roFixed._CanSetValue());
    EXPECT_FALSE(roFixed.SetValue(&oOwner, _qViewMetaAttribute(oOther), 0xFFFFFFFFu, 0));
    // Calls the write directly, past the refusal in SetValue. For this type the body is empty, so
    // the 3 stays.
    roFixed._SetValue(&oOwner, _qViewMetaAttribute(oOther), 0xFFFFFFFFu, 0);
    EXPECT_EQ(oOwner.m_oFixed.m_i, 3);

    // Still read and descended into.
    qCVariant oRead;
    roFixed._GetValue(&oOwner, oRead, 0xFFFFFFFFu, 0);
    EXPECT_EQ(oRead.GetValuePtr(), &oOwner.m_oFixed);
    qCTVector<qCRecSubject, qCBasicAllocator, 0> vChildren;
    roFixed.GetChildren(&oOwner, vChildren);
    // The member appears as one child whose value points into the owner.
    ASSERT_EQ(vChildren.GetLength(), 1u);
    EXPECT_EQ(vChildren[0].m_oValue.GetValuePtr(), &oOwner.m_oFixed);
    EXPECT_TRUE(_qAttribute(c_uRadiusId)._CanSetValue());
}

TEST(qCTMetaAttribute, ElementsShareAnIdAndAreFoundByOffset)
{
    qCMetaClass const& roClass = qTTestMetaClass<qCTestAttributeOwner>();
    qCTestAttributeOwner oOwner;
    // Three attributes share this id, and the lookup by id answers the one registered first.
    qIMetaAttribute const* const pFirst = roClass.FindAttribute(c_uTintsId, false);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->m_uOffset, _qOffsetIn(oOwner, oOwner.m_acTints[0])) << "the first element";
    qCColor oMark(0.25f, 0.5f, 0.75f, 1.0f);
    for (unsigned int i = 0; i < 3; ++i)
    {
        qIMetaAttribute const* const pElement =
            roClass.FindAttributeByOffset(_qOffsetIn(oOwner, oOwner.m_acTints[i]), false);
        ASSERT_NE(pElement, nullptr) << i;
        EXPECT_EQ(pElement->GetId(), c_uTintsId) << i;
        EXPECT_TRUE(pElement->GetName().Equals("m_acTints[i]")) << i;
        // Only the last element is written. Colours start as opaque white, so a blue of 1.0 in the
        // others means untouched and 0.75 means overwritten.
        if (i == 2)
        {
            EXPECT_TRUE(pElement->SetValue(&oOwner, _qViewMetaAttribute(oMark), 0xFFFFFFFFu, 0));
        }
    }
    EXPECT_EQ(oOwner.m_acTints[2].m_fB, 0.75f);
    EXPECT_EQ(oOwner.m_acTints[0].m_fB, 1.0f) << "only element 2 written";
    EXPECT_EQ(oOwner.m_acTints[1].m_fB, 1.0f) << "only element 2 written";

    // The member of a record in an array element: exactly that member.
    oOwner.m_asLights[1].m_fRange = 6.0f;
    EXPECT_TRUE(_qAttribute(c_uLightColorId).SetValue(&oOwner, _qViewMetaAttribute(oMark), 0xFFFFFFFFu, 0));
    EXPECT_EQ(oOwner.m_asLights[1].m_cColor.m_fB, 0.75f);
    EXPECT_EQ(oOwner.m_asLights[1].m_fRange, 6.0f);
    EXPECT_EQ(oOwner.m_asLights[0].m_cColor.m_fB, 1.0f);
    // The first light's colour was never registered, so its offset finds nothing even though the
    // second light's colour has an attribute.
    EXPECT_EQ(roClass.FindAttributeByOffset(_qOffsetIn(oOwner, oOwner.m_asLights[0]), false), nullptr);
}
