// The stored forms of the math value types: every type round-trips through
// text and binary object files, the exact values each form writes, and a read
// that stops at the first failing value; the vector's field-wise text access.
#include "Common/Math/qFloatInterval.h"
#include "Common/Math/qLine3d.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qRect.h"
#include "Common/Math/qShapes.h"
#include "Common/Math/qSpherical.h"
#include "Common/Math/qTransform.h"
#include "Common/Math/qTriBool.h"
#include "Common/Math/qVec3f.h"
#include "Common/Math/qVec4.h"

#include "Common/Math/qMathSerialize_testutil.h"
#include "Common/Serialization/qTextSerializationAccess.h"

#include <gtest/gtest.h>

#include <climits>
#include <concepts>
#include <cstring>
#include <string>

qIMPLEMENT_CLASS(qCMathSerTestHolder);

using namespace qMathSerTest;

namespace
{
// Gives all sixteen elements a different value, so swapped rows and columns cannot go unnoticed.
// Row 1, column 0 is 4 + 0.125 * 2 = 4.25. Eighths are exact in a float, which keeps the expected
// text short.
qCMatrix4 _SomeMatrix()
{
    qCMatrix4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m_af[r][c] = static_cast<float>(r * 4 + c) + 0.125f * static_cast<float>(r + 1);
    return m;
}

// Gives every type a function of the same signature, so that the types fit in one table of
// function pointers. Each call starts from a new default object, so no call sees values left by an
// earlier one.
template <class T> bool _SerializeFresh(qISerializer& a_roSerializer)
{
    T o{};
    return o.Serialize(a_roSerializer, "Value");
}

// Saves and loads a value in both formats, then compares the objects where that is possible and
// the files in any case.
template <class T> void _ExpectRoundTrip(T const& a_rValue, char const* a_szType)
{
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(std::string(a_szType) + (bBinary ? " binary" : " text"));
        // A copy is needed because saving and loading share one Serialize, which is not const,
        // while the sample is passed as const.
        T oSaved = a_rValue;
        std::string const sFile = _Save(oSaved, bBinary);
        T oLoaded{};
        ASSERT_TRUE(_Load(sFile, oLoaded, bBinary));
        // Types without an equality operator skip this check and rely on the file comparison that
        // follows.
        if constexpr (std::equality_comparable<T>)
        {
            EXPECT_TRUE(oLoaded == a_rValue);
        }
        // Saved again, the loaded value gives the same file: every stored value came back.
        EXPECT_EQ(_Save(oLoaded, bBinary), sFile);
        // Guards the test itself: if the sample equalled a default object, a load that did nothing
        // would still pass the checks above.
        T oDefault{};
        EXPECT_NE(_Save(oDefault, bBinary), sFile) << "the sample equals the default value";
    }
}
} // namespace

TEST(qMathSerialize, EveryTypeRoundTripsThroughTextAndBinaryFiles)
{
    qCTransform oTransform;
    oTransform.m_mMatrix = _SomeMatrix();
    oTransform.m_qRotation = qCQuaternion(0.1f, -0.2f, 0.3f, 0.9f);
    oTransform.m_vVector = qCVec3(5.0f, -6.0f, 7.5f);
    qCSpherical oSpherical;
    oSpherical.m_fLongitude = 6.2831855f;
    oSpherical.m_fLatitude = -1.5707964f;
    oSpherical.m_fRadius = 3.0f;
    qCTriBool oTriBool;
    // 7 is none of the named states. The stored form has to carry it through unchanged, as it does
    // any other number.
    oTriBool.m_eState = static_cast<qCTriBool::EType>(7);
    qCOBox3 oOBox;
    oOBox.m_m4Transform = _SomeMatrix();
    oOBox.m_b3Box = qCBox3(qCVec3(-1.0f, -2.0f, -3.0f), qCVec3(1.0f, 2.0f, 3.0f));
    qCSphere oSphere(qCVec3(1.0f, 2.0f, 3.0f), 0.1f);
    qCCone oCone;
    oCone.m_v3Apex = qCVec3(1.0f, 2.0f, 3.0f);
    oCone.m_v3At = qCVec3(0.0f, 0.6f, 0.8f);
    oCone.m_fHeight = 4.0f;
    oCone.m_fHalfAngle = 0.3f;
    qCCylinder oCylinder;
    oCylinder.m_v3Center = qCVec3(1.0f, 2.0f, 3.0f);
    oCylinder.m_fRadius = 0.5f;
    oCylinder.m_fTop = 2.0f;
    oCylinder.m_fBottom = -1.0f;

    // Awkward floats on purpose: thirds, denormal-sized, huge, negative zero.
    _ExpectRoundTrip(qCVec2(0.1f, -2.5e-39f), "qCVec2");
    // As floats, -0.0 and 0.0 compare equal, so a lost sign shows up in the comparison of the
    // binary files. The last value is the largest finite float.
    _ExpectRoundTrip(qCVec3(1.0f / 3.0f, -0.0f, 3.4028235e38f), "qCVec3");
    _ExpectRoundTrip(qCVec3f(-1.5f, 2.0f / 3.0f, 1e-7f), "qCVec3f");
    _ExpectRoundTrip(qCVec4(1.0f, -2.0f, 0.7f, 1e30f), "qCVec4");
    _ExpectRoundTrip(_SomeMatrix(), "qCMatrix4");
    _ExpectRoundTrip(oTransform, "qCTransform");
    _ExpectRoundTrip(qCQuaternion(0.5f, -0.5f, 0.5f, -0.5f), "qCQuaternion");
    _ExpectRoundTrip(oSpherical, "qCSpherical");
    _ExpectRoundTrip(qCCylindrical(-7.0f, 2.0f, 0.25f), "qCCylindrical");
    _ExpectRoundTrip(qCInt2(INT32_MIN, -5), "qCInt2");
    _ExpectRoundTrip(qCUInt2(4294967295u, 7u), "qCUInt2");
    _ExpectRoundTrip(qCIntRect(-1, 2, 640, INT32_MAX), "qCIntRect");
    // 0x80000000 and 4294967295 do not fit in a signed 32-bit number. They pass through the signed
    // pairs as negative values and have to come back unchanged.
    _ExpectRoundTrip(qCUIntRect(0x80000000u, 1u, 4294967295u, 3u), "qCUIntRect");
    _ExpectRoundTrip(qCFloatRect(0.5f, -1.0f, 2.0f, 3.25f), "qCFloatRect");
    _ExpectRoundTrip(oTriBool, "qCTriBool");
    _ExpectRoundTrip(qCFloatInterval(2.0f, 4.0f), "qCFloatInterval");
    _ExpectRoundTrip(qCBox3(qCVec3(-1.0f, -2.0f, -3.0f), qCVec3(0.1f, 0.2f, 0.3f)), "qCBox3");
    _ExpectRoundTrip(qCBox2(qCVec2(-1.0f, -2.0f), qCVec2(0.1f, 0.2f)), "qCBox2");
    _ExpectRoundTrip(oOBox, "qCOBox3");
    _ExpectRoundTrip(oSphere, "qCSphere");
    _ExpectRoundTrip(oCone, "qCCone");
    _ExpectRoundTrip(oCylinder, "qCCylinder");
}

// A line stores its points as a generic vector of points; the switches stay as they are.
TEST(qMathSerialize, ALineStoresOnlyItsPoints)
{
    // The line's own Serialize takes no name, while the save and load helpers are used with types
    // that accept one. This wrapper adds the missing parameter.
    struct qSLine
    {
        qCLine3d m_o;
        bool Serialize(qISerializer& a_roSerializer, char const*) { return m_o.Serialize(a_roSerializer); }
    };
    qSLine oLine;
    for (qCVec3 const& v : {qCVec3(0.0f, 0.0f, 0.0f), qCVec3(1.5f, -2.0f, 0.25f), qCVec3(0.0f, 1.0f / 3.0f, 9.0f)})
        oLine.m_o.AddPoint(v);
    // The wrapper has no equality operator, so here the round trip is judged by comparing the
    // files alone.
    _ExpectRoundTrip(oLine, "qCLine3d");

    // Switched off before saving, so that the check at the end can tell whether the switch travels
    // with the file. The loaded line is still visible, which shows that it does not.
    oLine.m_o.SetVisible(false);
    std::string const sText = _Save(oLine, false);
    EXPECT_NE(sText.find("u|Vector.Length=3\n"), std::string::npos) << sText;
    qSLine oLoaded;
    oLoaded.m_o.AddPoint(qCVec3(7.0f, 7.0f, 7.0f));   // replaced, not appended to
    ASSERT_TRUE(_Load(sText, oLoaded, false));
    ASSERT_EQ(oLoaded.m_o.m_vPoints.GetLength(), 3u);
    EXPECT_EQ(oLoaded.m_o.m_vPoints[1].m_fZ, 0.25f);
    EXPECT_TRUE(oLoaded.m_o.IsVisible());
}

// Fixes the exact bytes and text lines of the formats. A round trip would still pass if saving and
// loading changed together; this test would not, and files already written depend on that.
TEST(qMathSerialize, EachFormWritesItsValuesInOrderWithItsNames)
{
    qCVec3f oVec3f(1.0f, 2.0f, 3.0f);
    oVec3f.m_fW = 9.0f;                                         // not stored
    qCMatrix4 oMatrix = _SomeMatrix();
    qCTransform oTransform;
    // The matrix keeps its default, the identity, and only rotation and vector are set, so the
    // three parts are easy to tell apart in the expected output.
    oTransform.m_qRotation = qCQuaternion(0.0f, 0.0f, 0.6f, 0.8f);
    oTransform.m_vVector = qCVec3(4.0f, 5.0f, 6.0f);
    qCVec3 oVec3(1.0f, 2.0f, 3.0f);
    qCIntRect oIntRect(-1, 2, 640, 480);
    qCUIntRect oUIntRect(4294967295u, 2u, 640u, 480u);
    qCFloatRect oFloatRect(0.5f, -1.0f, 2.0f, 3.25f);
    qCTriBool oTriBool(qCTriBool::True);
    qCSphere oSphere(qCVec3(1.0f, 2.0f, 3.0f), 2.0f);

    std::string const sMatrixText = _Lines("f|value[]=", {"0.125", "1.125", "2.125", "3.125", "4.25", "5.25", "6.25",
                                                          "7.25", "8.375", "9.375", "10.375", "11.375", "12.5",
                                                          "13.5", "14.5", "15.5"});
    std::string const sIdentityText =
        _Lines("f|value[]=", {"1", "0", "0", "0", "0", "1", "0", "0", "0", "0", "1", "0", "0", "0", "0", "1"});
    // Builds the expected binary words in the same row by row order in which the matrix is stored.
    qSWords oMatrixWords, oIdentityWords;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            oMatrixWords.F32(oMatrix.m_af[r][c]);
            oIdentityWords.F32(r == c ? 1.0f : 0.0f);
        }

    struct
    {
        char const* szType;
        std::string sText, sBinary;
        // The table holds values of different types, so each row carries a function that casts the
        // pointer back. The lambdas capture nothing, which is what lets them convert to plain
        // function pointers. The type in the cast must match the object in the same row.
        std::string (*pfSave)(void*, bool);
        void* pValue;
    } const aCases[] = {
        {"qCVec3", _Lines("f|=", {"1", "2", "3"}), qSWords().F32(1).F32(2).F32(3).m_s,
         [](void* p, bool b) { return _Save(*static_cast<qCVec3*>(p), b); }, &oVec3},
        {"qCVec3f", "f|m_fX=1\nf|m_fY=2\nf|m_fZ=3\n", qSWords().F32(1).F32(2).F32(3).m_s,
         [](void* p, bool b) { return _Save(*static_cast<qCVec3f*>(p), b); }, &oVec3f},
        {"qCMatrix4", sMatrixText, oMatrixWords.m_s,
         [](void* p, bool b) { return _Save(*static_cast<qCMatrix4*>(p), b); }, &oMatrix},
        {"qCTransform", "u|=0\n" + sIdentityText + _Lines("f|=", {"0", "0", "0.600000024", "0.800000012", "4", "5", "6"}),
         qSWords().U32(0).m_s + oIdentityWords.m_s + qSWords().F32(0).F32(0).F32(0.6f).F32(0.8f).F32(4).F32(5).F32(6).m_s,
         [](void* p, bool b) { return _Save(*static_cast<qCTransform*>(p), b); }, &oTransform},
        {"qCIntRect", "// typeof(qCIntRect)\n" + _Lines("i|=", {"-1", "2", "640", "480"}),
         qSWords().U32(0xFFFFFFFF).U32(2).U32(640).U32(480).m_s,
         [](void* p, bool b) { return _Save(*static_cast<qCIntRect*>(p), b); }, &oIntRect},
        {"qCUIntRect", "// typeof(qCUIntRect)\n" + _Lines("i|=", {"-1", "2", "640", "480"}),
         qSWords().U32(0xFFFFFFFF).U32(2).U32(640).U32(480).m_s,
         [](void* p, bool b) { return _Save(*static_cast<qCUIntRect*>(p), b); }, &oUIntRect},
        {"qCFloatRect", "// typeof(qCFloatRect)\n" + _Lines("f|=", {"0.5", "-1", "2", "3.25"}),
         qSWords().F32(0.5f).F32(-1).F32(2).F32(3.25f).m_s,
         [](void* p, bool b) { return _Save(*static_cast<qCFloatRect*>(p), b); }, &oFloatRect},
        {"qCTriBool", "u|Value=1\n", qSWords().U32(1).m_s,
         [](void* p, bool b) { return _Save(*static_cast<qCTriBool*>(p), b); }, &oTriBool},
        {"qCSphere", _Lines("f|=", {"1", "2", "3", "2", "4"}), qSWords().F32(1).F32(2).F32(3).F32(2).F32(4).m_s,
         [](void* p, bool b) { return _Save(*static_cast<qCSphere*>(p), b); }, &oSphere},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szType);
        // The floats 0.6f and 0.8f appear as 0.600000024 and 0.800000012: nine significant digits
        // are enough to get the same float back. The unsigned 4294967295 appears as -1, and the
        // sphere of radius 2 ends with its square, 4.
        EXPECT_EQ(_TextPayload(c.pfSave(c.pValue, false)), c.sText);
        EXPECT_EQ(_BinaryPayload(c.pfSave(c.pValue, true), c.sBinary.size()), c.sBinary);
    }
}

TEST(qMathSerialize, LoadsKeepWhatWasStored)
{
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        // The squared radius is read as stored, not recomputed from the radius.
        qCSphere oSphere(qCVec3(1.0f, 2.0f, 3.0f), 2.0f);
        // The square of radius 2 would be 4. Storing 5 makes the two cases differ, so a load that
        // recomputed the square would be caught.
        oSphere.m_fSquareRadius = 5.0f;
        qCSphere oLoadedSphere;
        ASSERT_TRUE(_Load(_Save(oSphere, bBinary), oLoadedSphere, bBinary));
        EXPECT_EQ(oLoadedSphere.GetRadius(), 2.0f);
        EXPECT_EQ(oLoadedSphere.m_fSquareRadius, 5.0f);

        // A state outside the three is kept, and says so.
        qCTriBool oTriBool;
        oTriBool.m_eState = static_cast<qCTriBool::EType>(7);
        // Starts from a valid state, so that finding 7 afterwards proves it came from the file.
        qCTriBool oLoadedTriBool(qCTriBool::False);
        ASSERT_TRUE(_Load(_Save(oTriBool, bBinary), oLoadedTriBool, bBinary));
        EXPECT_FALSE(oLoadedTriBool.IsValidValue());
        qCTString<char> s;
        oLoadedTriBool.Format(s);
        EXPECT_STREQ(s.m_sz, "[7]");

        // The fourth lane of a qCVec3f is not stored: a load leaves it alone.
        qCVec3f oVec3f(1.0f, 2.0f, 3.0f);
        oVec3f.m_fW = 9.0f;
        qCVec3f oLoadedVec3f;
        // Different from the 9 in the saved object, so the final check can tell an untouched lane
        // from one that was loaded.
        oLoadedVec3f.m_fW = -4.0f;
        ASSERT_TRUE(_Load(_Save(oVec3f, bBinary), oLoadedVec3f, bBinary));
        EXPECT_EQ(oLoadedVec3f.m_fZ, 3.0f);
        EXPECT_EQ(oLoadedVec3f.m_fW, -4.0f);
    }

    // The transform's version word is read and ignored.
    qCTransform oTransform;
    oTransform.m_vVector = qCVec3(4.0f, 5.0f, 6.0f);
    std::string sText = _Save(oTransform, false);
    // The first unnamed unsigned value of 0 is the version word, which leads the record. The text
    // to replace is five characters long, counting the line break.
    size_t const u = sText.find("u|=0\n");
    ASSERT_NE(u, std::string::npos);
    sText.replace(u, 5, "u|=5\n");
    qCTransform oLoaded;
    ASSERT_TRUE(_Load(sText, oLoaded, false));
    EXPECT_TRUE(oLoaded == oTransform);
}

// Runs each form against a serializer that can fail at a chosen call and counts the calls, in both
// directions.
TEST(qMathSerialize, AReadStopsAtTheFirstFailingValue)
{
    struct
    {
        char const* szType;
        bool (*pfSerialize)(qISerializer&);
        // The number of single values a form asks for. qCTransform has 1 + 16 + 4 + 3 = 24,
        // qCOBox3 has 16 + 6 = 22 and qCCone has 3 + 3 + 2 = 8. A member added to a stored form
        // has to be counted here as well.
        unsigned int uValues;
    } const aCases[] = {
        {"qCVec2", _SerializeFresh<qCVec2>, 2},
        {"qCVec3", _SerializeFresh<qCVec3>, 3},
        {"qCVec3f", _SerializeFresh<qCVec3f>, 3},
        {"qCVec4", _SerializeFresh<qCVec4>, 4},
        {"qCMatrix4", _SerializeFresh<qCMatrix4>, 16},
        {"qCTransform", _SerializeFresh<qCTransform>, 24},
        {"qCQuaternion", _SerializeFresh<qCQuaternion>, 4},
        {"qCSpherical", _SerializeFresh<qCSpherical>, 3},
        {"qCCylindrical", _SerializeFresh<qCCylindrical>, 3},
        {"qCInt2", _SerializeFresh<qCInt2>, 2},
        {"qCUInt2", _SerializeFresh<qCUInt2>, 2},
        {"qCIntRect", _SerializeFresh<qCIntRect>, 4},
        {"qCUIntRect", _SerializeFresh<qCUIntRect>, 4},
        {"qCFloatRect", _SerializeFresh<qCFloatRect>, 4},
        {"qCTriBool", _SerializeFresh<qCTriBool>, 1},
        {"qCFloatInterval", _SerializeFresh<qCFloatInterval>, 2},
        {"qCBox3", _SerializeFresh<qCBox3>, 6},
        {"qCBox2", _SerializeFresh<qCBox2>, 4},
        {"qCOBox3", _SerializeFresh<qCOBox3>, 22},
        {"qCSphere", _SerializeFresh<qCSphere>, 5},
        {"qCCone", _SerializeFresh<qCCone>, 8},
        {"qCCylinder", _SerializeFresh<qCCylinder>, 6},
    };
    for (auto const& c : aCases)
        for (bool bSaving : {true, false})
        {
            SCOPED_TRACE(std::string(c.szType) + (bSaving ? " saving" : " loading"));
            // First a run without a chosen failure, to confirm the number of values. The inner
            // loop relies on it to reach every position.
            qCFailingSerializer oAll;
            oAll.m_bSaving = bSaving;
            EXPECT_TRUE(c.pfSerialize(oAll));
            EXPECT_EQ(oAll.m_uCalls, c.uValues);
            for (unsigned int uFail = 0; uFail < c.uValues; ++uFail)
            {
                qCFailingSerializer o;
                o.m_bSaving = bSaving;
                o.m_uFailAt = uFail;
                EXPECT_FALSE(c.pfSerialize(o)) << uFail;
                // Positions count from zero, so failing at position 5 means six calls were made. A
                // higher count would mean that the form went on after a false answer.
                EXPECT_EQ(o.m_uCalls, uFail + 1) << "values asked for after the failing one";
            }
        }
}

TEST(qMathSerialize, TruncatedRecordsAreRefused)
{
    qCTransform oTransform;
    oTransform.m_mMatrix = _SomeMatrix();
    oTransform.m_vVector = qCVec3(4.0f, 5.0f, 6.0f);

    // Binary: cut anywhere inside the record (and its end marker).
    std::string const sBinary = _Save(oTransform, true);
    // The transform's 24 values, version included, take 96 bytes; with two further words this
    // makes 104. The loop therefore tries every cut that drops between 1 and 104 bytes from the
    // end.
    size_t const uRecord = 4 + 24 * 4 + 4;
    for (size_t uCut = sBinary.size() - uRecord; uCut < sBinary.size(); ++uCut)
    {
        // A new object for each attempt, since a failed load may already have filled some of the
        // members.
        qCTransform oLoaded;
        EXPECT_FALSE(_Load(sBinary.substr(0, uCut), oLoaded, true)) << uCut;
    }

    // Text: the record loses its last values one line at a time, or one value is not a number.
    std::string const sText = _Save(oTransform, false);
    std::string const sPayload = _TextPayload(sText);
    size_t const uPayload = sText.find(sPayload);
    ASSERT_NE(uPayload, std::string::npos);
    // The search starts before the final line break, so the first cut drops one line and each
    // further step one more, until just the version line is left. The test for uEnd > 0 keeps uEnd
    // - 1 from wrapping around.
    for (size_t uEnd = sPayload.rfind('\n', sPayload.size() - 2); uEnd != std::string::npos && uEnd > 0;
         uEnd = sPayload.rfind('\n', uEnd - 1))
    {
        qCTransform oLoaded;
        // The closing brace is put back after the cut, so the record is complete in form and the
        // load has to notice the missing values themselves.
        std::string const sCut = sText.substr(0, uPayload) + sPayload.substr(0, uEnd + 1) + "}\n";
        EXPECT_FALSE(_Load(sCut, oLoaded, false)) << sCut;
    }
    std::string sBad = sText;
    // The pattern is 15 characters long and matches the second matrix element, so the load fails
    // in the middle of the record and not at its start.
    sBad.replace(sBad.find("f|value[]=1.125"), 15, "f|value[]=oops");
    qCTransform oLoaded;
    EXPECT_FALSE(_Load(sBad, oLoaded, false));
}


namespace
{
// Gives a variant the member Serialize that the save and load helpers call, by passing the work to
// the serialization template for qCVariant.
struct qSVariantHolder
{
    qCVariant m_oValue;
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName)
    {
        return qSTSerialize<qCVariant>::Serialize(a_roSerializer, m_oValue, a_szName);
    }
};
} // namespace

// qCVec3 carries the field-wise text access, but lists no field (it is
// reflected by its methods): saving a vector through it fails instead of
// writing an empty record that would read back as (0, 0, 0), and such a
// record, as files may hold, still reads.
TEST(qMathSerialize, AVectorsFieldWiseTextAccessNeverDropsItsValue)
{
    qIMetaClass const& roVec3 = *qCTRegisterClass<qCVec3>::MetaClass();
    qITextSerializationAccess const* const pAccess = qFindTextSerializationAccess(roVec3);
    ASSERT_NE(pAccess, nullptr);
    // Finding some access is not enough: it must be the one that works field by field, because the
    // rest of the test is about its behaviour with a class that lists no fields.
    EXPECT_NE(dynamic_cast<qCMetaFieldsTextSerializationAccess const*>(pAccess), nullptr);

    qSVariantHolder oHolder;
    qCVec3* const pVector = static_cast<qCVec3*>(roVec3.CreateObject());
    *pVector = qCVec3(1, 2, 3);
    // The vector comes from CreateObject and is handed over with true as the last argument; the
    // test does not destroy it itself.
    oHolder.m_oValue.Construct(pVector, roVec3, true);
    qCMathSerTestHolder oObject;
    oObject.Hold(oHolder);
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    EXPECT_FALSE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(oObject, "Object"));

    // Written by hand, because saving refuses to produce it: a holder with one item of class
    // 1882833, which is qCVec3, and a field count of 0.
    std::string const sEmptyRecord = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n"
                                     "*Class0=qCMathSerTestHolder[910901](1.0)<[1941868]\n*Class1=qISerializable[1941868](1.0)\n"
                                     "*Objects=0\nObject=C0\n{\nu|Version=0\nb|HasValue=1\nu|Count=1\nu|Item=1882833\n"
                                     "b|Flag=0\nu|Fields count=0\n}\n";
    qSVariantHolder oRead;
    ASSERT_TRUE(_Load(sEmptyRecord, oRead, false));
    // Checked before the value is taken out, since GetValue below asks for a qCVec3 and the
    // variant must hold that type.
    ASSERT_EQ(oRead.m_oValue.GetType(), &roVec3);
    EXPECT_EQ(oRead.m_oValue.GetValue<qCVec3>(), qCVec3::Null);
}
