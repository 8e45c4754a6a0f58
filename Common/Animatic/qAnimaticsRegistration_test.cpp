// The animatic classes' registration: ids, bases, labels, versions, member
// ids with their names and limits, the player's sync mode, the pointer types
// of the vector fields, copy traps and whole-value writes; the player's
// stored form.
#include "Common/Animatic/qAnimaticsPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "Common/Animatic/qAnimaticsGroupProbabilities.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Reflection/qVariant_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Serialization/qSynchronizable.h"

namespace qAnimaticsRegistrationTest
{
// The downcast is unchecked, so the class passed in must be a qCMetaClass. Callers check the
// result against null before using it.
qIMetaMember const* Member(qIMetaClass const* a_pClass, unsigned int a_uId)
{
    return static_cast<qCMetaClass const*>(a_pClass)->FindMember(a_uId, false);
}

} // namespace qAnimaticsRegistrationTest

using namespace qAnimaticsRegistrationTest;

// Walks two tables, one of classes and one of members. Stored data names classes and members by
// these ids, so a changed number here means that existing files no longer match.
TEST(qCAnimaticsClasses, RegistrationTable)
{
    qIMetaClass const* const pSerializable = qCTRegisterClass<qISerializable>::MetaClass();
    // One expected registration. A null label means that the class must have none at all, which is
    // checked differently from an empty one.
    struct
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        qIMetaClass const* pSuper;
        char const* szLabel;
        unsigned int uMinor;
    } const aCases[] = {
        {qCTRegisterClass<qCAnimatic>::MetaClass(), 109162378, pSerializable, "Animatic", 5},
        {qCTRegisterClass<qCAlternateAnimatic>::MetaClass(), 109162379, qCTRegisterClass<qCAnimatic>::MetaClass(), "Animatic", 0},
        {qCTRegisterClass<qCAnimaticsGroup>::MetaClass(), 109162380, pSerializable, "Animatic group", 2},
        {qCTRegisterClass<qCExternalAnimaticsGroup>::MetaClass(), 220711507, qCTRegisterClass<qCAnimaticsGroup>::MetaClass(),
         "External Animatic group", 0},
        {qCTRegisterClass<qCAnimaticsGroupProbabilities>::MetaClass(), 126369050, pSerializable, nullptr, 0},
        {qCTRegisterClass<qCAnimaticsSet>::MetaClass(), 109162381, pSerializable, "Animatic set", 0},
        {qCTRegisterClass<qCAnimaticsPlayer>::MetaClass(), 119867850, pSerializable, nullptr, 0},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.uId);
        ASSERT_NE(c.pClass, nullptr);
        EXPECT_EQ(c.pClass->GetId(), c.uId);
        EXPECT_EQ(c.pClass->GetSuperClass(), c.pSuper);
        // The version packs the major number into the low 16 bits and the minor into the high 16.
        // Version 1.5 of qCAnimatic is thus 5 * 65536 + 1 = 327681.
        EXPECT_EQ(c.pClass->GetVersion().m_uValue & 0xFFFF, 1u);
        EXPECT_EQ(c.pClass->GetVersion().m_uValue >> 16, c.uMinor);
        if (c.szLabel)
        {
            EXPECT_EQ(c.pClass->GetLabel(), qCTStr<char>(c.szLabel));
        }
        else
        {
            EXPECT_FALSE(c.pClass->HasLabel());
        }
    }
    EXPECT_EQ(qGetSyncMode(*qCTRegisterClass<qCAnimaticsPlayer>::MetaClass()), 2u);
    EXPECT_EQ(qGetSyncMode(*qCTRegisterClass<qCAnimaticsSet>::MetaClass()), 3u);

    // A null type leaves the type unchecked, as for the probability. The names are compared as
    // registered: some are the field's own name, others a plain word such as "Probabilities".
    struct
    {
        qIMetaClass const* pClass;
        unsigned int uMemberId;
        char const* szName;
        qIMetaType const* pType;
    } const aMembers[] = {
        {qCTRegisterClass<qCAnimatic>::MetaClass(), 139015912, "m_fPlaySpeed", qTGetMetaType<float>()},
        {qCTRegisterClass<qCAnimatic>::MetaClass(), 196172020, "m_bRevertAnimation", qTGetMetaType<bool>()},
        {qCTRegisterClass<qCAnimatic>::MetaClass(), 115132292, "m_oCinematic", qTGetMetaType<qCCinematic>()},
        {qCTRegisterClass<qCAlternateAnimatic>::MetaClass(), 115132293, "Probability", nullptr},
        {qCTRegisterClass<qCAnimaticsGroup>::MetaClass(), 119871910, "m_fBlendInDuration", qTGetMetaType<float>()},
        {qCTRegisterClass<qCAnimaticsGroup>::MetaClass(), 119871911, "m_vpAlternates",
         qTGetMetaType<qCTVector<qCAlternateAnimatic*>>()},
        {qCTRegisterClass<qCAnimaticsGroupProbabilities>::MetaClass(), 126369051, "Probabilities",
         qTGetMetaType<qCTVector<float>>()},
        {qCTRegisterClass<qCAnimaticsSet>::MetaClass(), 119901566, "m_vpInternalGroups",
         qTGetMetaType<qCTVector<qCAnimaticsGroup*>>()},
        {qCTRegisterClass<qCAnimaticsPlayer>::MetaClass(), 119895578, "m_oAnimaticSet", qTGetMetaType<qCAnimaticsSet>()},
    };
    for (auto const& c : aMembers)
    {
        SCOPED_TRACE(c.uMemberId);
        qIMetaMember const* const p = Member(c.pClass, c.uMemberId);
        // Ends the test on a missing member, since the next lines go through the pointer.
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->GetName().m_sz, c.szName);
        if (c.pType)
        {
            EXPECT_EQ(p->GetType(), c.pType);
        }
    }
    EXPECT_EQ(Member(qCTRegisterClass<qCAnimaticsSet>::MetaClass(), 119901566)->GetLabel(), "Internal groups"_qs);

    // The vector fields' pointer types: one each, over its class.
    qCPointerMetaType const& roAlternatePtr = qCTRegisterType<qCAlternateAnimatic*>::MetaType();
    // Asking twice has to give the same object, because types are compared by address, as in the
    // member table above.
    EXPECT_EQ(&roAlternatePtr, &qCTRegisterType<qCAlternateAnimatic*>::MetaType());
    EXPECT_EQ(&roAlternatePtr.GetPointee(), qCTRegisterClass<qCAlternateAnimatic>::MetaClass());
    qCPointerMetaType const& roGroupPtr = qCTRegisterType<qCAnimaticsGroup*>::MetaType();
    EXPECT_EQ(&roGroupPtr.GetPointee(), qCTRegisterClass<qCAnimaticsGroup>::MetaClass());
    EXPECT_NE(static_cast<qIMetaType const*>(&roGroupPtr), static_cast<qIMetaType const*>(&roAlternatePtr));

    // Copies: groups copy; alternates, presets, sets and players trap.
    static_assert(std::is_copy_constructible_v<qCAnimaticsGroup> && std::is_copy_constructible_v<qCExternalAnimaticsGroup>);
    // Checked while compiling: making one of these classes copyable by accident stops the build
    // instead of failing a test.
    static_assert(!std::is_copy_constructible_v<qCAnimatic> && !std::is_copy_constructible_v<qCAlternateAnimatic>
                  && !std::is_copy_constructible_v<qCAnimaticsGroupProbabilities>
                  && !std::is_copy_constructible_v<qCAnimaticsSet> && !std::is_copy_constructible_v<qCAnimaticsPlayer>);
    // A set held by value is never written as a whole.
    qIMetaField const* const pSetField =
        dynamic_cast<qIMetaField const*>(Member(qCTRegisterClass<qCAnimaticsPlayer>::MetaClass(), 119895578));
    // A member need not be a field, so the cast itself is part of the check: null would mean that
    // it was registered as something else.
    ASSERT_NE(pSetField, nullptr);
    // The set has no copy to assign from, so a write of the whole value must be refused. The float
    // field below is the counterpart that allows it.
    EXPECT_FALSE(pSetField->_CanSetValue());
    qIMetaField const* const pSpeedField =
        dynamic_cast<qIMetaField const*>(Member(qCTRegisterClass<qCAnimatic>::MetaClass(), 139015912));
    ASSERT_NE(pSpeedField, nullptr);
    EXPECT_TRUE(pSpeedField->_CanSetValue());
    // Units: the speed a ratio, the blend-in seconds.
    qIMetaField const* const pBlendField =
        dynamic_cast<qIMetaField const*>(Member(qCTRegisterClass<qCAnimaticsGroup>::MetaClass(), 119871910));
    ASSERT_NE(pBlendField, nullptr);
    // The converters are set to the expected units to supply the symbols for the comparison, so no
    // symbol text is spelled out here.
    qCUnitConvert oRatio;
    oRatio.Set(qCUnit::Ratio);
    qCUnitConvert oSeconds;
    oSeconds.Set(qCUnit::S);
    // Two null strings count as equal in EXPECT_STREQ, so without these checks fields that lack a
    // unit could pass unnoticed.
    ASSERT_NE(pSpeedField->m_oUnit.GetSymbol(), nullptr);
    ASSERT_NE(pBlendField->m_oUnit.GetSymbol(), nullptr);
    EXPECT_STREQ(pSpeedField->m_oUnit.GetSymbol(), oRatio.GetSymbol());
    EXPECT_STREQ(pBlendField->m_oUnit.GetSymbol(), oSeconds.GetSymbol());
}

// Writes through reflection and looks at the memory behind it, to see that the limits apply and
// that the probability lands in the group instead of the alternate.
TEST(qCAnimaticsClasses, ReflectedWritesKeepTheirLimits)
{
    qCAnimaticsGroup oGroup;
    oGroup.AddAlternate();
    // The second alternate is used so that its weight sits at index 1, and a write to the wrong
    // slot would show at index 0.
    qCAlternateAnimatic* const pAlternate = oGroup.AddAlternate();
    qIMetaField const* const pSpeed =
        dynamic_cast<qIMetaField const*>(Member(qCTRegisterClass<qCAnimatic>::MetaClass(), 139015912));
    qIMetaMember const* const pProbability = Member(qCTRegisterClass<qCAlternateAnimatic>::MetaClass(), 115132293);
    ASSERT_NE(pSpeed, nullptr);
    ASSERT_NE(pProbability, nullptr);
    qIMetaField const* const pProbabilityField = dynamic_cast<qIMetaField const*>(pProbability);
    ASSERT_NE(pProbabilityField, nullptr);
    // The target is the address where the value must arrive. The addresses into the weight vector
    // hold because no alternate is added once the table is built.
    struct
    {
        qIMetaField const* pField;
        float fWritten;
        float fRead;
        float const* pfTarget;
    } const aCases[] = {
        {pSpeed, 2.5f, 2.5f, &pAlternate->m_fPlaySpeed},
        {pSpeed, 0.001f, 0.01f, &pAlternate->m_fPlaySpeed},                // the minimum
        {pProbabilityField, 4.0f, 4.0f, &oGroup.m_vfDefaultProbabilities[1]},   // the group's default weight
        {pProbabilityField, -1.0f, 0.0f, &oGroup.m_vfDefaultProbabilities[1]},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.fWritten);
        // The object passed is the alternate in each row, even where the value goes to its group.
        // A value outside the limits is still accepted: 0.001 is stored as 0.01, and -1 as 0.
        EXPECT_TRUE(c.pField->SetValue(pAlternate, qTOwnedVariant(c.fWritten), 0xFFFFFFFFu, 0));
        EXPECT_FLOAT_EQ(*c.pfTarget, c.fRead);
    }
    // The alternate's own probability stays at 1 while its group's default weight changes, and the
    // weight of its neighbour is untouched.
    EXPECT_EQ(pAlternate->m_fProbability, 1.0f);
    EXPECT_EQ(oGroup.m_vfDefaultProbabilities[0], 1.0f);
}

// Saves a player as text and as binary, loads both and saves again. Equal output shows that
// nothing stored was lost, and the loop then checks the values themselves.
TEST(qCAnimaticsPlayer, StoredFormIsTheSet)
{
    qCAnimaticsPlayer oSource;
    oSource.SetInternalGroupsCount(2);
    // Group 0 keeps its defaults, so the stored form covers an untouched group next to a filled
    // one.
    oSource.m_oAnimaticSet.GetInternalGroup(1)->m_sName = "Wave"_qs;
    oSource.m_oAnimaticSet.GetInternalGroup(1)->m_fBlendInDuration = 0.3f;
    oSource.m_oAnimaticSet.GetInternalGroup(1)->GetAlternate(0)->m_rrAnimation =
        qCTResourceRef<qCAnimation>("Chars"_qs, "Anims/Wave.qanm"_qs);
    oSource.m_uCurGroupId = 1;                      // the current play is not stored
    std::string const sText = qTestSaveText(oSource);
    // The class row holds the name, the id and the version as major and minor.
    ASSERT_NE(sText.find("qCAnimaticsPlayer[119867850](1.0)"), std::string::npos) << sText;
    qCAnimaticsPlayer oText;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    EXPECT_EQ(qTestSaveText(oText), sText);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSource);
    qCAnimaticsPlayer oBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    EXPECT_EQ(qTestSaveBinary(oBinary), vBinary);
    for (qCAnimaticsPlayer const* p : {&oText, &oBinary})
    {
        // The source had 1 here, so finding no group shows that the id was left out of the stored
        // form.
        EXPECT_EQ(p->m_uCurGroupId, 0xFFFFFFFFu);
        ASSERT_EQ(p->m_oAnimaticSet.GetInternalGroupsCount(), 2u);
        qCAnimaticsGroup const* const pGroup = p->m_oAnimaticSet.GetInternalGroup(1);
        EXPECT_EQ(pGroup->m_sName, "Wave"_qs);
        EXPECT_EQ(pGroup->m_fBlendInDuration, 0.3f);
        // The back pointer must lead to the set of the player that was loaded, not to the source's
        // set.
        EXPECT_EQ(pGroup->m_pSet, &p->m_oAnimaticSet);
        EXPECT_STREQ(pGroup->GetAlternate(0)->m_rrAnimation.m_sStreamId.m_sz, "Anims/Wave.qanm");
    }
    // Text cut short by 20 characters must be reported as a failure. The load goes into an object
    // whose checks are done, and what it holds afterwards is not examined.
    EXPECT_FALSE(qTestLoadText(sText.substr(0, sText.size() - 20), oText));
}

namespace qAnimaticsRegistrationTest
{
// Text and binary: the second save of what loaded is byte-identical to the first.
template <class T>
void ExpectRoundTrips(T& a_roSource, char const* a_szRow)
{
    // The row's text labels failures from here on. A failed ASSERT leaves this helper alone, so
    // the calling test carries on with its next lines.
    SCOPED_TRACE(a_szRow);
    std::string const sText = qTestSaveText(a_roSource);
    EXPECT_NE(sText.find(a_szRow), std::string::npos) << sText;
    // Loading starts from a default object, so T needs a default constructor, and members that are
    // not stored keep their defaults.
    T oText;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    EXPECT_EQ(qTestSaveText(oText), sText);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(a_roSource);
    T oBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    EXPECT_EQ(qTestSaveBinary(oBinary), vBinary);
}
} // namespace qAnimaticsRegistrationTest

// Covers two classes with a base whose data is stored as well, each saved on its own without a
// group or set around it.
TEST(qCAnimaticsClasses, AlternatesAndExternalGroupsRoundTrip)
{
    qCAlternateAnimatic oAlternate("Chars"_qs, "Anims/Jump.qanm"_qs);
    oAlternate.m_fProbability = 0.25f;
    oAlternate.m_bRevertAnimation = true;
    // The row names the class with its version and then the id of its base. The match ends at that
    // id, so the base's own version is not checked here.
    ExpectRoundTrips(oAlternate, "qCAlternateAnimatic[109162379](1.0)<[109162378]");
    qCAlternateAnimatic oRead;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oAlternate), oRead));
    EXPECT_EQ(oRead.m_fProbability, 0.25f);
    EXPECT_TRUE(oRead.m_bRevertAnimation);
    // An alternate loaded on its own has no owner. Its probability is read back from the alternate
    // itself, not from a group's weight.
    EXPECT_EQ(oRead.m_pGroup, nullptr);

    qCExternalAnimaticsGroup oExternal;
    oExternal.m_sName = "Lent"_qs;
    oExternal.AddAlternate()->m_fProbability = 2.0f;
    // The group's default weight is kept apart from the alternate's own probability, and different
    // numbers, 3 and 2, show which of them comes back.
    oExternal.SetDefaultProbability(0, 3.0f);
    oExternal.m_iExternalId = -4;                   // given by a set at run time, never stored
    ExpectRoundTrips(oExternal, "qCExternalAnimaticsGroup[220711507](1.0)<[109162380]");
    qCExternalAnimaticsGroup oGroupRead;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oExternal), oGroupRead));
    EXPECT_EQ(oGroupRead.m_iExternalId, -1);
    EXPECT_EQ(oGroupRead.m_vfDefaultProbabilities[0], 3.0f);
    // The current weights follow the default ones after loading, so a group that was just read
    // draws with 3 right away.
    EXPECT_EQ(oGroupRead.m_vfCurrentProbabilities[0], 3.0f);

    // Copies of an external group: a copy is in no set, an assignment keeps its id.
    qCExternalAnimaticsGroup const oCopy(oExternal);
    EXPECT_EQ(oCopy.m_iExternalId, -1);
    EXPECT_EQ(oCopy.m_sName, "Lent"_qs);
    // A made-up id, different from both the source's -4 and the -1 of a group in no set, so the
    // check below can tell keeping from copying and from resetting.
    oGroupRead.m_iExternalId = -7;
    oGroupRead = oExternal;
    EXPECT_EQ(oGroupRead.m_iExternalId, -7);
    // The assignment does not take over the source's default weight: 3 before, both here and in
    // the source, it is now back at 1.
    EXPECT_EQ(oGroupRead.m_vfDefaultProbabilities[0], 1.0f);
}
