// Value suppliers by source, the bool collectors and the field source read
// from a subject's parent object.
#include <gtest/gtest.h>

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qReflection_testutil.h"
#include "Common/Reflection/qValueSupplier.h"

namespace
{
// Leaves the colour as it was, so the caller gets back whatever the supplier had put there before
// the call.
void _qWriteNothing(qCRecSubject const&, qCColor&) {}
qCTString<char> _qName(qCRecSubject const& a_roSubject) { return qCTString<char>(a_roSubject.GetLabel()); }
void _qFillFalse(qCRecSubject const&, bool& a_rb) { a_rb = false; }

// One float element at the root's speed.
class qCTestOneElement : public qIMetaAttribute
{
public:
    qCTestOneElement()
    {
        // Type and offset are those of the root's float attribute 101, so index 0 of this element
        // reads the same bytes as m_fSpeedMean.
        SetType(qTGetNativeMetaClass<float>());
        SetAttributeOffset(qTTestMetaClass<qCTestRoot>().FindAttribute(101, false)->m_uOffset);
    }
    bool _IsIndexed() const override { return true; }
    // With one element, index 0 is in range and index 1 is the first one past the end.
    unsigned int _GetIndexMax(void const*) const override { return 1; }
};
} // namespace

TEST(qCBoolMetaValueSupplier, CompareValueAndCollectors)
{
    qCBoolMetaValueSupplier oSupplier;
    EXPECT_FALSE(oSupplier.CanGetValue());
    oSupplier.m_tConstant = true;
    oSupplier.m_uSource = qIMetaValueSupplier::c_uConstant;
    // GetValue answers whether the supplied value equals m_bCompareValue, not the value itself.
    // The constant stays true here: compared with false it gives false, compared with true it
    // gives true.
    oSupplier.m_bCompareValue = false;
    qCRecSubject const oSubject;
    EXPECT_FALSE(oSupplier.GetValue(oSubject)) << "true compared with false";
    oSupplier.m_bCompareValue = true;
    EXPECT_TRUE(oSupplier.GetValue(oSubject));

    qCTBuffer<qCRecSubject> const aNone;
    qCRecSubject aTwo[2];
    qCTBuffer<qCRecSubject> const aSubjects(aTwo, 2);
    // Over no subjects both collectors hold, so AreAllTrue and AreAllFalse are not opposites of
    // each other.
    EXPECT_TRUE(oSupplier.AreAllTrue(aNone));
    EXPECT_TRUE(oSupplier.AreAllFalse(aNone));
    EXPECT_TRUE(oSupplier.AreAllTrue(aSubjects));
    EXPECT_FALSE(oSupplier.AreAllFalse(aSubjects));
    // As a stored collector, and with a filling function that answers false.
    oSupplier.m_pfCollector = static_cast<qCTMetaValueSupplier<bool>::tCollector>(&qCBoolMetaValueSupplier::AreAllFalse);
    // The filling function takes over from the constant true. Its false differs from the compare
    // value, still true, so each subject counts as false and AreAllFalse holds.
    oSupplier.SetFillingFunction(&_qFillFalse);
    EXPECT_TRUE(oSupplier.Collect(aSubjects));
    EXPECT_TRUE(oSupplier.Collect(aNone));
}

TEST(qCTMetaValueSupplier, SourcesOfStringsAndColours)
{
    qCStringMetaValueSupplier oString;
    EXPECT_FALSE(oString.CanGetValue());
    // The field source reads the subject's parent object.
    qCTestRoot oObject;
    oObject.m_fSpeedMean = 0.5f;
    qCRecSubject oRoot;
    oRoot.Set(&oObject, qTTestMetaClass<qCTestRoot>(), nullptr, 0, nullptr, 0xFFFFFFFFu);
    qCRecSubject oChild;
    qIMetaField const* const pSpeed = qTTestMetaClass<qCTestRoot>().FindField(101, false);
    ASSERT_NE(pSpeed, nullptr);
    oChild.Set(qCVariant(), nullptr, 0, pSpeed, 0xFFFFFFFFu);
    oRoot.BuildFieldChild(oChild);
    qCTMetaValueSupplier<float> oFloat;
    oFloat._SetField(*pSpeed, 0xFFFFFFFFu, 0);
    EXPECT_TRUE(oFloat.CanGetValue());
    EXPECT_EQ(oFloat.GetValue(oChild), 0.5f);
    qCRecSubject aOne[1];
    // Collect takes a buffer of subjects, so the child is copied into an array, and the copy is
    // added under the root to have a parent to read from.
    aOne[0].Copy(oChild);
    oRoot.AddChild(aOne[0]);
    EXPECT_EQ(oFloat.Collect(qCTBuffer<qCRecSubject>(aOne, 1)), 0.5f) << "the first value collector";
    EXPECT_EQ(oFloat.GetValue(oRoot), 0.0f) << "a root has no owner to read";
    // A field of another type is not read as a float.
    oObject.m_uCount = 0x40400000u;         // the bits of 3.0f
    // Were the type ignored, the count's bits would come out as 3.0f. Getting 0.0f shows that the
    // field was refused.
    oFloat._SetField(*qTTestMetaClass<qCTestRoot>().FindField(100, false), 0xFFFFFFFFu, 0);
    EXPECT_EQ(oFloat.GetValue(oChild), 0.0f);
    // An index past the field's elements reads nothing.
    qCTestOneElement const oElement;
    oObject.m_b = true;                     // the bytes past the element are not all zero
    oFloat._SetField(oElement, 0, 0);
    EXPECT_EQ(oFloat.GetValue(oChild), 0.5f);
    // Index 1 would address the bytes right after m_fSpeedMean, so an unchecked read would give
    // something other than 0.0f.
    oFloat._SetField(oElement, 1, 0);
    EXPECT_EQ(oFloat.GetValue(oChild), 0.0f);

    // Building a supplier from a value also selects the constant source; a default-built one has
    // no source and cannot give a value.
    qCStringMetaValueSupplier const oConstant(qCTString<char>("text"));
    EXPECT_EQ(oConstant.m_uSource, qIMetaValueSupplier::c_uConstant);
    EXPECT_STREQ(oConstant.GetValue(oChild).m_sz, "text");
    oString.SetReturningFunction(&_qName);
    EXPECT_STREQ(oString.GetValue(oChild).m_sz, pSpeed->GetLabel().m_sz);

    qCColorMetaValueSupplier oColour;
    EXPECT_EQ(oColour.m_tConstant.m_fR, 1.0f);
    EXPECT_EQ(oColour.m_tConstant.m_fA, 1.0f);
    // As the function writes nothing, the white read below is the colour the supplier starts from
    // before it calls a filling function.
    oColour.SetFillingFunction(&_qWriteNothing);
    qCColor const oWhite = oColour.GetValue(oChild);
    EXPECT_EQ(oWhite.m_fR + oWhite.m_fG + oWhite.m_fB + oWhite.m_fA, 4.0f) << "opaque white";
    qCColorMetaValueSupplier const oRed(qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(oRed.GetValue(oChild).m_fG, 0.0f);
}
