// Script parameters: defaults, the stored form of each kind in text and
// binary, copies, and the go-pointer kind's resolution through its owner
// object (and nothing without one).
#include "Common/Game/qScriptParameter.h"

#include <gtest/gtest.h>

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Reflection/qSubject.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Saves the source as text and as binary, loads each into a fresh object and compares name and
// switch; a_pfCheck compares the value that only the kind has. A failed ASSERT leaves this helper,
// not the calling test.
template <class T>
void ScriptParameterRoundTrip(T& a_roSource, void (*a_pfCheck)(T const&))
{
    std::string const sText = qTestSaveText(a_roSource);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(a_roSource);
    T oText, oBinary;
    ASSERT_TRUE(qTestLoadText(sText, oText)) << sText;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    for (T const* p : {&oText, &oBinary})
    {
        EXPECT_STREQ(p->GetName().m_sz, a_roSource.GetName().m_sz);
        EXPECT_EQ(p->m_bOverride, a_roSource.m_bOverride);
        a_pfCheck(*p);
    }
    // Truncated anywhere: refused.
    for (size_t u = 0; u + 1 < vBinary.size(); u += 3)
    {
        // A new object per cut, so nothing half-loaded carries over. With 10 bytes the prefixes
        // tried are 0, 3 and 6 long; adding 1 on the left of the loop test, not subtracting on the
        // right, keeps an empty buffer from wrapping the bound.
        T oCut;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + u), oCut)) << u;
    }
}

struct ScriptParameterContexts : qIGoPtrOwnerContextLister
{
    // Copies the characters by length, so the entries stay valid after the call and two lists
    // compare by content.
    void AddContext(qCTStr<char> const& a_rsContext) override { m_v.emplace_back(a_rsContext.m_sz, a_rsContext.GetLength()); }
    std::vector<std::string> m_v;
};
} // namespace

TEST(qIScriptParameter, FreshParametersAreNamelessAndNotPassed)
{
    qCScriptParameterInt oInt;
    qCScriptParameterFloat oFloat;
    qCScriptParameterString oText;
    qCScriptParameterGoPtr oGo;
    // The casts give the list one element type; pointers to different classes would not deduce.
    for (qIScriptParameter const* p : {static_cast<qIScriptParameter*>(&oInt), static_cast<qIScriptParameter*>(&oFloat),
                                       static_cast<qIScriptParameter*>(&oText), static_cast<qIScriptParameter*>(&oGo)})
    {
        EXPECT_EQ(p->GetName().GetLength(), 0u);
        EXPECT_FALSE(p->m_bOverride);
    }
    EXPECT_STREQ(oGo.m_pValue.GetTargetName().m_sz, qIGoPtr::GetDefaultTargetName(qSGoPtrContext::Default).m_sz);
    EXPECT_EQ(oGo.m_pValue.GetOwner(), &oGo);
}

// The editor asks with the value field's subject, whose parent is the parameter.
TEST(qIScriptParameter, TheValueIsEditableOnlyWhileSetIsOn)
{
    qCScriptParameterInt oInt;
    qCScriptParameterGoPtr oGo;
    struct
    {
        qIScriptParameter* m_p;
        unsigned int m_uField;
    } const aCases[] = {{&oInt, 67898240}, {&oGo, 67902467}};
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_uField);
        qIMetaClass const& roClass = *c.m_p->GetMetaClass();
        qCRecSubject oParameter, oValue;
        oParameter.Set(c.m_p, roClass, nullptr, 0, nullptr, 0xFFFFFFFFu);
        oValue.Set(qCVariant(), nullptr, 0, roClass.FindField(c.m_uField, true), 0xFFFFFFFFu);
        // Puts oValue beneath oParameter; UiEditionEnabled finds the parameter through that parent
        // link.
        oParameter.BuildFieldChild(oValue);
        c.m_p->m_bOverride = false;
        EXPECT_FALSE(qIScriptParameter::UiEditionEnabled(oValue));
        // No parameter sits above oParameter, so this answer comes from the fallback to the
        // subject itself.
        EXPECT_FALSE(qIScriptParameter::UiEditionEnabled(oParameter));
        c.m_p->m_bOverride = true;
        EXPECT_TRUE(qIScriptParameter::UiEditionEnabled(oValue));
        EXPECT_TRUE(qIScriptParameter::UiEditionEnabled(oParameter));
        // The switch is still on here, so the false that follows comes from the lost parent alone:
        // the field's own value is an int or a go pointer, not a parameter.
        oParameter.RemoveChild(oValue);
        EXPECT_FALSE(qIScriptParameter::UiEditionEnabled(oValue)) << "a value field without its parameter";
    }
    // A subject on something else than a parameter.
    qCRecSubject oOther;
    // Holds a value, but of type int, so the kind test rejects it; the default subject below is
    // already rejected as empty.
    oOther.Set(&oInt.m_iValue, *qTGetMetaType<int>(), nullptr, 0, nullptr, 0xFFFFFFFFu);
    EXPECT_FALSE(qIScriptParameter::UiEditionEnabled(oOther));
    EXPECT_FALSE(qIScriptParameter::UiEditionEnabled(qCRecSubject()));
}

TEST(qIScriptParameter, EachKindRoundTripsAndCopies)
{
    qCScriptParameterInt oInt;
    oInt.m_sName = "lives"_qs;
    oInt.m_bOverride = true;
    oInt.m_iValue = -7;
    // The template argument is spelled out because T cannot be deduced from a lambda; once T is
    // fixed, the captureless lambda converts to the function pointer.
    ScriptParameterRoundTrip<qCScriptParameterInt>(oInt, [](qCScriptParameterInt const& o) { EXPECT_EQ(o.m_iValue, -7); });
    // Uses the implicit copy constructor; the go-pointer kind deletes its own and so is only
    // round-tripped.
    qCScriptParameterInt const oIntCopy(oInt);
    EXPECT_STREQ(oIntCopy.GetName().m_sz, "lives");
    EXPECT_EQ(oIntCopy.m_iValue, -7);

    qCScriptParameterFloat oFloat;
    oFloat.m_sName = "speed"_qs;
    // 2.75 is exact in binary, so plain equality is right. The switch stays off for this kind,
    // which covers that state in the round trip.
    oFloat.m_fValue = 2.75f;
    ScriptParameterRoundTrip<qCScriptParameterFloat>(oFloat, [](qCScriptParameterFloat const& o) { EXPECT_EQ(o.m_fValue, 2.75f); });

    qCScriptParameterString oText;
    oText.m_sName = "title"_qs;
    oText.m_bOverride = true;
    oText.m_sValue = "a b c"_qs;
    ScriptParameterRoundTrip<qCScriptParameterString>(oText, [](qCScriptParameterString const& o) { EXPECT_STREQ(o.m_sValue.m_sz, "a b c"); });

    qCScriptParameterGoPtr oGo;
    oGo.m_sName = "door"_qs;
    oGo.m_bOverride = true;
    oGo.m_pValue.SetTargetName("level:Door"_qs);
    ScriptParameterRoundTrip<qCScriptParameterGoPtr>(oGo, [](qCScriptParameterGoPtr const& o) {
        EXPECT_STREQ(o.m_pValue.GetTargetName().m_sz, "level:Door");
    });
}

TEST(qCScriptParameterGoPtr, ResolvesThroughItsOwnerObjectOnly)
{
    qCGameCallTestGo oOwner{"Owner"};
    qCGameCallTestGo oDoor{"Door"};
    // Declared after both objects and so destroyed before them, while the owner it points to still
    // exists.
    qCScriptParameterGoPtr oParameter;
    oParameter.m_pValue.SetTargetName("level:Door"_qs);
    // Without an owner object: nothing listed, resolved or offered.
    EXPECT_EQ(oParameter.m_pValue._TryToResolve(qSGoPtrResolvingChangeReason::Registration), nullptr);
    EXPECT_EQ(oParameter.GetSelectableGoList("level"_qs).GetLength(), 0u);
    ScriptParameterContexts oNone;
    oParameter.GetAvaliableContexts(oNone);
    EXPECT_TRUE(oNone.m_v.empty());

    // The target name is unchanged; the owner alone turns the null result into oDoor, the object
    // named "Door".
    oParameter.m_pOwnerObject = &oOwner;
    EXPECT_EQ(oParameter.m_pValue._TryToResolve(qSGoPtrResolvingChangeReason::Registration), &oDoor);
    ScriptParameterContexts oMine, oOwners;
    oParameter.GetAvaliableContexts(oMine);
    oOwner.GetAvaliableContexts(oOwners);
    EXPECT_EQ(oMine.m_v, oOwners.m_v);
    oParameter.m_pValue.Unresolve();
}

TEST(qIScriptParameter, Registration)
{
    qCMetaClassLister& ro = qCMetaClassLister::GrabInstance();
    qIMetaClass const* const pBase = ro.FindMetaClass(67898052);
    ASSERT_NE(pBase, nullptr);
    EXPECT_STREQ(pBase->GetLabel().m_sz, "Script parameter");
    struct Case
    {
        // Class id, then the id of the member looked up in it. The first two rows test the base
        // class, which counts as a kind of itself.
        unsigned int uClass, uMember;
        char const* szLabel;
    };
    // The go-pointer's value has no label of its own: the one made from its name shows.
    Case const aCases[] = {{67898052, 67898093, "Name"}, {67898052, 67955044, "Set"}, {67898246, 67898240, " "},
                           {67898263, 67898274, " "},    {67899993, 67898287, " "},   {67902416, 67902467, "Value"}};
    for (Case const& c : aCases)
    {
        qIMetaClass const* const pClass = ro.FindMetaClass(c.uClass);
        ASSERT_NE(pClass, nullptr) << c.uClass;
        EXPECT_TRUE(pClass->IsKindOf(*pBase)) << c.uClass;
        qIMetaField const* const pField = pClass->FindField(c.uMember, true);
        ASSERT_NE(pField, nullptr) << c.uMember;
        EXPECT_STREQ(pField->GetLabel().m_sz, c.szLabel) << c.uMember;
    }
}

// Written by hand, a value of its own in each field: the name, the switch,
// then the kind's value.
TEST(qIScriptParameter, HandWrittenRecordsFillEachField)
{
    qCScriptParameterInt oInt;
    qCScriptParameterFloat oFloat;
    qCScriptParameterString oText;
    qCScriptParameterGoPtr oGo;
    struct Row { qIScriptParameter* p; char const* szValue; } const aRows[] = {
        {&oInt, "i|=-7\n"}, {&oFloat, "f|=2.75\n"}, {&oText, "s|=a b\n"}, {&oGo, "i|=2\ns|=level:Door\n"},
    };
    for (Row const& r : aRows)
    {
        // A parameter still at its defaults is saved first to obtain the text that precedes its
        // fields, which the hand-written record reuses.
        std::string const sFresh = qTestSaveText(*r.p);
        // Finds the block with an empty name and the switch off, taking the last match. Without
        // the check below, npos would make substr keep the whole text.
        size_t const uFields = sFresh.rfind("{\ns|=\nb|=0\n");
        ASSERT_NE(uFields, std::string::npos) << sFresh;
        // For the int row the new tail reads {, s|=lives, b|=1, i|=-7 and }, one per line.
        std::string const sHand = sFresh.substr(0, uFields) + "{\ns|=lives\nb|=1\n" + r.szValue + "}\n";
        ASSERT_TRUE(qTestLoadText(sHand, *r.p)) << sHand;
        EXPECT_STREQ(r.p->GetName().m_sz, "lives") << r.szValue;
        EXPECT_TRUE(r.p->m_bOverride) << r.szValue;
    }
    // Checked outside the loop because the rows hold base pointers, which do not reach the values.
    EXPECT_EQ(oInt.m_iValue, -7);
    EXPECT_EQ(oFloat.m_fValue, 2.75f);
    EXPECT_STREQ(oText.m_sValue.m_sz, "a b");
    EXPECT_STREQ(oGo.m_pValue.GetTargetName().m_sz, "level:Door");
}
