/*
 * Checks how variants copy, own and print their values, and with them the text forms of meta
 * items, the string meta-classes, in-place construction, the record variant and the clamp, minimum
 * and maximum constraints. The constraint tests wrap a local variable in a non-owning variant,
 * apply the constraint and then look at the local, since a write through the view lands there. The
 * ownership tests use strings created through one shared string type, so that creating and
 * destroying go through the same meta-type. The tests do not depend on each other's order; what
 * they share are the meta-classes, which are fetched on demand.
 */
#include "Common/Reflection/qVariant.h"

#include <cmath>

#include "Common/Kernel/qColor.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qReflection_testutil.h"
#include "Common/Reflection/qStringMetaClass.h"
#include "Common/Reflection/qTypedPtr.h"

namespace
{
// One static instance serves all the tests: variants keep only a pointer to their type, and
// CopyRules compares types by address.
qIMetaType const& _qStringType()
{
    static qCTStringMetaClass<qCTString<char>> const s_oType;
    return s_oType;
}

qCVariant _qOwned(char const* a_sz)
{
    qCVariant oVariant;
    // The string is built in storage from the type's own AllocateObject, because the variant will
    // hand it back to the same type's DestroyObject.
    oVariant.Construct(new (_qStringType().AllocateObject()) qCTString<char>(a_sz), _qStringType(), true);
    return oVariant;
}

// The variant must hold a narrow string, as GetValue casts without checking. The reference is good
// only while the variant keeps that value.
qCTString<char> const& _qText(qCVariant const& a_roVariant)
{
    return a_roVariant.GetValue<qCTString<char>>();
}
} // namespace

// Views stay views, owned values are deep-copied, ConstructCopy always copies,
// Construct adopts, Destruct frees only what is owned (the leak checker and
// the address checker watch the rest).
TEST(qCVariant, CopyRules)
{
    qCTString<char> sLiving("living");
    qCVariant oView;
    oView.Construct(&sLiving, _qStringType(), false);
    qCVariant const oOwned = _qOwned("owned");

    // Only assigning a view leaves source and target at one address. The other three rows expect a
    // new address and an owning target.
    struct Case
    {
        char const* m_szName;
        qCVariant const* m_pSource;
        bool m_bConstructCopy;
        bool m_bOwned;
        bool m_bSameAddress;
    } const aCases[] = {
        {"assign a view", &oView, false, false, true},
        {"assign an owned value", &oOwned, false, true, false},
        {"copy a view", &oView, true, true, false},
        {"copy an owned value", &oOwned, true, true, false},
    };
    for (Case const& c : aCases)
    {
        qCVariant oTarget = _qOwned("previous");   // whatever it held is released first
        if (c.m_bConstructCopy)
            oTarget.ConstructCopy(*c.m_pSource);
        else
            oTarget = *c.m_pSource;
        EXPECT_EQ(oTarget.IsOwned(), c.m_bOwned) << c.m_szName;
        // Comparing the outcome of == with the expected flag lets one line check both the shared
        // and the separate addresses.
        EXPECT_EQ(oTarget.GetValuePtr() == c.m_pSource->GetValuePtr(), c.m_bSameAddress) << c.m_szName;
        EXPECT_EQ(oTarget.GetType(), &_qStringType()) << c.m_szName;
        EXPECT_TRUE(_qText(oTarget).Equals(_qText(*c.m_pSource))) << c.m_szName;
    }

    // A second view sees changes through the first; an owned copy does not.
    qCVariant oSecondView = oView;
    qCVariant oCopy;
    oCopy.ConstructCopy(oView);
    sLiving = "changed"_qs;
    EXPECT_TRUE(_qText(oSecondView).Equals("changed"));
    EXPECT_TRUE(_qText(oCopy).Equals("living"));
    oCopy.Destruct();
    EXPECT_TRUE(sLiving.Equals("changed")) << "destroying a copy leaves the viewed value alone";

    qCVariant oEmptied = _qOwned("freed");
    // Assigning an empty variant releases the string and clears the type as well, so no stale type
    // is left beside a null value.
    oEmptied = qCVariant();
    EXPECT_TRUE(oEmptied.IsEmpty());
    EXPECT_EQ(oEmptied.GetType(), nullptr);
    oView.Destruct();
    EXPECT_TRUE(sLiving.Equals("changed")) << "a view frees nothing";
}

TEST(qCVariant, FormatTo)
{
    float fValue = 1.5f;
    qCVariant oFloat;
    oFloat.Construct(&fValue, *qTGetNativeMetaClass<float>(), false);
    // A null m_pVariant stands for the empty variant that the loop makes for itself.
    struct Case
    {
        qCVariant const* m_pVariant;
        char const* m_szText;
    } const aCases[] = {{&oFloat, "{qFloat}"}, {nullptr, "{empty}"}};
    for (Case const& c : aCases)
    {
        qCVariant const oEmpty;
        qCVariant const& roVariant = c.m_pVariant ? *c.m_pVariant : oEmpty;
        // The text starts with "<" to show that FormatTo appends to what is there and does not
        // replace it: the float case ends as "<{qFloat}".
        qCTString<char> sText("<"_qs);
        roVariant.FormatTo(sText);
        qCTString<wchar_t> swText;
        // The wide form goes through the formatter and the narrow one through the method, so both
        // ways in and both widths are covered.
        qSTStringFormat<qCVariant>::Format(roVariant, swText, qCTTextTypeFormatParam<wchar_t>::GetEmpty());
        EXPECT_STREQ(sText.m_sz, qCTString<char>("<", c.m_szText).m_sz);
        qCTString<char> sNarrow;
        // Turned back into narrow characters so that one expected literal serves both widths.
        sNarrow._AddStr(swText);
        EXPECT_STREQ(sNarrow.m_sz, c.m_szText);
    }
    qCTypedPtr const oTyped(&fValue, qTGetNativeMetaClass<float>());
    qCVariant const oFromTyped(oTyped);
    EXPECT_EQ(oFromTyped.GetValuePtr(), &fValue);
    EXPECT_FALSE(oFromTyped.IsOwned());
}

TEST(qCVariant, TextFormsOfReflectionObjects)
{
    qCMetaClass& roRoot = qTTestMetaClass<qCTestRoot>();
    qIMetaAttribute const& roCount = *roRoot.FindAttribute(100, false);
    // The empty code falls back to the default of label and id in brackets. The others show single
    // letters being replaced while "-", "[" and "]" are kept.
    struct Case
    {
        char const* m_szCode;
        qIMetaItem const* m_pItem;
        qCTString<char> m_sExpected;
    } aCases[] = {
        {"", &roCount, qCTString<char>("Count(100)"_qs)},
        {"n", &roCount, qCTString<char>("m_uCount"_qs)},
        {"n-i", &roRoot, qCTString<char>("qCTestRoot-900001"_qs)},
        {"[x]", &roCount, qCTString<char>("["_qs)},
    };
    // The attribute's address is known only at run time, so the expected text of the "[x]" row is
    // finished here. Index 3 ties these two lines to the order of the table.
    aCases[3].m_sExpected.AddHexadecimal(static_cast<void const*>(&roCount));
    aCases[3].m_sExpected += "]";
    for (Case const& c : aCases)
    {
        qCTStr<char> const sCode(c.m_szCode);
        qCTTextTypeFormatParam<char> oParam(sCode);
        qCTString<char> sOut;
        qSTStringFormat<qIMetaItem>::Format(*c.m_pItem, sOut, oParam);
        EXPECT_STREQ(sOut.m_sz, c.m_sExpected.m_sz) << c.m_szCode;
    }

    qCTString<char> sClass, sField, sConcrete;
    qSTStringFormat<qIMetaClass>::Format(roRoot, sClass, qCTTextTypeFormatParam<char>::GetEmpty());
    qSTStringFormat<qIMetaField>::Format(roCount, sField, qCTTextTypeFormatParam<char>::GetEmpty());
    // The same object as for sClass, but passed as its concrete type, for which the formatter
    // writes nothing.
    qSTStringFormat<qCMetaClass>::Format(roRoot, sConcrete, qCTTextTypeFormatParam<char>::GetEmpty());
    EXPECT_STREQ(sClass.m_sz, "Test root(900001)");
    EXPECT_STREQ(sField.m_sz, "Count(100)");
    EXPECT_STREQ(sConcrete.m_sz, "");

    // The empty id prints as "0" and the three ids are parted by spaces; the "|" keeps the two
    // results apart in one string. The flag passed to Append does not show in the text.
    qCMetaTypeFullId oEmpty, oThree;
    oThree.Append(17615500, false);
    oThree.Append(8456, true);
    oThree.Append(15, false);
    qCTString<char> sIds;
    qSTStringFormat<qCMetaTypeFullId>::Format(oEmpty, sIds, qCTTextTypeFormatParam<char>::GetEmpty());
    sIds += "|";
    qSTStringFormat<qCMetaTypeFullId>::Format(oThree, sIds, qCTTextTypeFormatParam<char>::GetEmpty());
    EXPECT_STREQ(sIds.m_sz, "0|17615500 8456 15");

    qCTString<char> sType;
    // The true makes the pointer one to const, and the name is built on the class name, not on its
    // label.
    qCPointerMetaType const oPointer(roRoot, true);
    qSTStringFormat<qIMetaType>::Format(oPointer, sType, qCTTextTypeFormatParam<char>::GetEmpty());
    EXPECT_STREQ(sType.m_sz, "qCTestRoot const*");

    int iValue = 0;
    qCTypedPtr const oTyped(&iValue, qTGetNativeMetaClass<int>());
    qCTString<char> sTyped, sExpected;
    qSTStringFormat<qCTypedPtr>::Format(oTyped, sTyped, qCTTextTypeFormatParam<char>::GetEmpty());
    // The address is expected in decimal. The cast to unsigned long long makes the argument fit
    // %llu whatever the pointer size.
    sExpected.Print("(TypePtr %llu Type qInt)", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&iValue)));
    EXPECT_STREQ(sTyped.m_sz, sExpected.m_sz);
}

TEST(qCTClampMetaConstraint, ClampsMinimumFirst)
{
    float const fPi = 3.14159265f;
    // The last three rows put the minimum, 5, above the maximum, 1, and the minimum wins. For 9, a
    // plain "below the minimum, else above the maximum" would give 1; the expected 5 means the
    // minimum has the last word.
    struct FloatCase
    {
        float m_fMin, m_fMax, m_fIn, m_fOut;
    } const aFloats[] = {
        {0, fPi, 4, fPi}, {0, fPi, -1, 0}, {0, fPi, 0, 0}, {0, fPi, 1, 1}, {5, 1, 3, 5}, {5, 1, 0, 5}, {5, 1, 9, 5},
    };
    for (FloatCase const& c : aFloats)
    {
        qCTClampMetaConstraint<float> const oClamp(c.m_fMin, c.m_fMax);
        float fValue = c.m_fIn;
        qCVariant oValue;
        oValue.Construct(&fValue, *qTGetNativeMetaClass<float>(), false);
        EXPECT_TRUE(oClamp.CanApply(oValue));
        // Apply answers true even when it changed the value: clamping corrects and does not
        // reject.
        EXPECT_TRUE(oClamp.Apply(oValue)) << "a clamp always accepts";
        EXPECT_EQ(fValue, c.m_fOut) << c.m_fIn;
    }
    float fNaN = std::nanf("");
    qCVariant oNaN;
    oNaN.Construct(&fNaN, *qTGetNativeMetaClass<float>(), false);
    qCTClampMetaConstraint<float>(0, 1).Apply(oNaN);
    // NaN must come through unchanged. It is tested with isnan because NaN compares unequal even
    // to itself.
    EXPECT_TRUE(std::isnan(fNaN));

    // 0xFFFFFFFF must fall to 10. Read as a signed number it would be -1 and rise to 1 instead.
    struct UIntCase
    {
        unsigned int m_uIn, m_uOut;
    } const aUInts[] = {{0, 1}, {11, 10}, {10, 10}, {5, 5}, {0xFFFFFFFFu, 10}};
    qCTClampMetaConstraint<unsigned int> const oUClamp(1, 10);
    for (UIntCase const& c : aUInts)
    {
        unsigned int uValue = c.m_uIn;
        qCVariant oValue;
        oValue.Construct(&uValue, *qTGetNativeMetaClass<unsigned int>(), false);
        oUClamp.Apply(oValue);
        EXPECT_EQ(uValue, c.m_uOut) << c.m_uIn;
    }

    qCTString<char> sText, sExpected("clamp to range ["_qs);
    qCTClampMetaConstraint<float>(0, fPi).AppendText(sText);
    // The bounds are written with the float formatter itself, so the test does not depend on how
    // many digits it gives pi.
    qSTStringFormat<float>::Format(0.0f, sExpected, qCTTextTypeFormatParam<char>::GetEmpty());
    sExpected += "..";
    qSTStringFormat<float>::Format(fPi, sExpected, qCTTextTypeFormatParam<char>::GetEmpty());
    sExpected += "]";
    EXPECT_STREQ(sText.m_sz, sExpected.m_sz);
}

TEST(qCStringMetaClass, FixedNamesLabelsAndConstruction)
{
    qCTStringMetaClass<qCTString<char>> const oAscii;
    qCTStringMetaClass<qCTString<wchar_t>> const oWide;
    EXPECT_EQ(oAscii.GetId(), 17615498u);
    EXPECT_STREQ(oAscii.GetName().m_sz, "qCTString<qCharA>");
    EXPECT_TRUE(oAscii.GetLabel().Equals("ASCII string"));
    EXPECT_EQ(oWide.GetId(), 17615499u);
    EXPECT_STREQ(oWide.GetName().m_sz, "qCTString<qCharW>");
    EXPECT_TRUE(oWide.GetLabel().Equals("Wide string"));
    EXPECT_EQ(oWide.GetObjectSizeAndAlign().m_uSize, sizeof(qCTString<wchar_t>));
    // An object made through the meta-class is a default string of length 0, and it goes back
    // through the same meta-class.
    void* const pText = oWide.CreateObject();
    EXPECT_EQ(static_cast<qCTString<wchar_t>*>(pText)->GetLength(), 0u);
    oWide.DestroyObject(pText);
}

TEST(qCStringMetaClassDeathTest, RenamingIsFatal)
{
    qCTStringMetaClass<qCTString<char>> oAscii;
    // EXPECT_DEATH runs its statement in a child process, so oAscii is unchanged here for the
    // second check. The empty pattern accepts whatever message comes out.
    EXPECT_DEATH(oAscii.SetName("Other"_qs), "");
    EXPECT_DEATH(oAscii.SetLabel("Other"_qs), "");
}

TEST(qSTTypeConstruction, ValueTypesInPlace)
{
    // A byte array has an alignment of 1, so it is raised to what the colour needs. The array
    // never runs the colour's destructor, hence the explicit Destruct below.
    alignas(qCColor) unsigned char aColor[sizeof(qCColor)];
    qSTTypeConstruction<qCColor>::DefaultConstruct(aColor);
    qCColor const& roColor = *reinterpret_cast<qCColor*>(aColor);
    EXPECT_EQ(roColor.m_fR + roColor.m_fG + roColor.m_fB + roColor.m_fA, 4.0f) << "opaque white";
    qSTTypeConstruction<qCColor>::Destruct(aColor);

    qCMetaClass& roVariantClass = qTTestMetaClass<qCVariant>();
    EXPECT_TRUE(roVariantClass.GetLabel().Equals("Variant"));
    qCVariant oSource = _qOwned("inside");
    // A variant is itself a reflected value here: copying the outer one through its meta-class
    // also copies the string that it owns, hence the two addresses. DestroyObject then frees the
    // copy together with its own string.
    qCVariant* const pCopy = static_cast<qCVariant*>(roVariantClass.CopyCreateObject(&oSource));
    EXPECT_TRUE(pCopy->IsOwned());
    EXPECT_NE(pCopy->GetValuePtr(), oSource.GetValuePtr());
    roVariantClass.DestroyObject(pCopy);
}

TEST(qCRecVariant, WritesDoNothingAndAskTheField)
{
    qCRecVariant oRecord;
    oRecord.m_oVariant = _qOwned("held");
    qCVariant oOut;
    oRecord.GetValue(oOut);
    EXPECT_TRUE(_qText(oOut).Equals("held"));
    EXPECT_FALSE(oRecord.CanSetValue()) << "no field";
    qCTestProperty oWritable(true);
    oRecord.m_pField = &oWritable;
    EXPECT_TRUE(oRecord.CanSetValue());
    EXPECT_TRUE(oRecord.TrySetValue(oOut));
    // The property still agrees to writes; the read-only flag alone turns the answer to false.
    oWritable.SetFlag(qIMetaField::c_uFlagReadOnly, true);
    EXPECT_FALSE(oRecord.CanSetValue());
    // Had SetValue stored its argument, the record would now be empty; the held text shows that it
    // did not.
    oRecord.SetValue(qCVariant());
    EXPECT_TRUE(_qText(oRecord.m_oVariant).Equals("held"));
}

TEST(qCTMinMetaConstraint, RaisesSmallerValuesOnly)
{
    // Negative zero equals the minimum and is not raised. The comparison cannot see its sign,
    // though, as -0.0f == 0.0f.
    struct Case
    {
        float m_fIn, m_fOut;
    } const aCases[] = {{-1, 0}, {0, 0}, {2.5f, 2.5f}, {-0.0f, -0.0f}};
    qCTMinMetaConstraint<float> const oMin(0);
    for (Case const& c : aCases)
    {
        float fValue = c.m_fIn;
        qCVariant oValue;
        oValue.Construct(&fValue, *qTGetNativeMetaClass<float>(), false);
        EXPECT_TRUE(oMin.Apply(oValue));
        EXPECT_EQ(fValue, c.m_fOut) << c.m_fIn;
    }
    float fNaN = std::nanf("");
    qCVariant oNaN;
    oNaN.Construct(&fNaN, *qTGetNativeMetaClass<float>(), false);
    oMin.Apply(oNaN);
    EXPECT_TRUE(std::isnan(fNaN));

    qCTString<char> sText;
    qCTMinMetaConstraint<float>(0.5f).AppendText(sText);
    EXPECT_STREQ(sText.m_sz, "minimum 0.5");
}

TEST(qCTMaxMetaConstraint, LowersGreaterValuesOnly)
{
    // Infinity is above the maximum like any greater number and comes down to 100, while a value
    // equal to the bound stays.
    struct Case
    {
        float m_fIn, m_fOut;
    } const aCases[] = {{101, 100}, {100, 100}, {2.5f, 2.5f}, {-7, -7}, {INFINITY, 100}};
    qCTMaxMetaConstraint<float> const oMax(100);
    for (Case const& c : aCases)
    {
        float fValue = c.m_fIn;
        qCVariant oValue;
        oValue.Construct(&fValue, *qTGetNativeMetaClass<float>(), false);
        EXPECT_TRUE(oMax.Apply(oValue));
        EXPECT_EQ(fValue, c.m_fOut) << c.m_fIn;
    }
    float fNaN = std::nanf("");
    qCVariant oNaN;
    oNaN.Construct(&fNaN, *qTGetNativeMetaClass<float>(), false);
    oMax.Apply(oNaN);
    EXPECT_TRUE(std::isnan(fNaN));

    qCTString<char> sText;
    qCTMaxMetaConstraint<float>(100.0f).AppendText(sText);
    EXPECT_STREQ(sText.m_sz, "maximum 100");
}
