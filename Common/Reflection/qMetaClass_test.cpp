/*
 * Checks what a meta-class answers about its class: memory layout, fields and members, aspects,
 * kinship, object creation, generated labels and adapters. The tests ask the shared meta-classes
 * behind qTTestMetaClass, while the adapter test, which registers items, does so on a class of its
 * own. Two helpers turn callbacks into text, one for the layout table and one for visited fields,
 * so a whole sequence is compared as a single string.
 */
#include "Common/Reflection/qMetaClass.h"

#include "Common/Reflection/qReflection_testutil.h"

namespace
{
// Writes every cell, empty or not, so the layout text is exact.
class qCRecordingDocWriter : public qIDocWriter
{
public:
    // The methods below write through the inherited m_psOut, so the string given here must outlive
    // the writer.
    explicit qCRecordingDocWriter(qCTString<char>& a_rsOut) : qIDocWriter(a_rsOut) {}
    void BeginDoc() override {}
    void H1(tStr const&) override {}
    void H2(tStr const& a_rsText) override { _Add("H2 "_qs, a_rsText); }
    void H3(tStr const&) override {}
    qCTString<char> GetBold(tStr const& a_rsText) override { return qCTString<char>(a_rsText); }
    qCTString<char> GetItalic(tStr const& a_rsText) override { return qCTString<char>(a_rsText); }
    void ListBegin() override {}
    void ListEntry(tStr const&) override {}
    void ListEnd() override {}
    void Line(tStr const& a_rsText) override { _Add(""_qs, a_rsText); }
    void TitleLink(tStr const&, tStr const&) override {}
    void ArrayBegin(tStr const& a_rs1, tStr const& a_rs2, tStr const& a_rs3, tStr const& a_rs4,
                    tStr const& a_rs5) override
    {
        // The header goes out like a data row, so the column titles show up as an ordinary line of
        // the expected text.
        ArrayLine(a_rs1, a_rs2, a_rs3, a_rs4, a_rs5);
    }
    void ArrayLine(tStr const& a_rs1, tStr const& a_rs2, tStr const& a_rs3, tStr const& a_rs4,
                   tStr const& a_rs5) override
    {
        // Four cells end in '|' and the fifth ends the line, so empty cells stay visible: address
        // 000 of the vftp row gives "000|qCTestLayoutRoot|vftp||".
        for (tStr const* ps : {&a_rs1, &a_rs2, &a_rs3, &a_rs4})
        {
            m_psOut->_AddStr(*ps);
            m_psOut->_AddChar('|');
        }
        _Add(""_qs, a_rs5);
    }
    // Leaves a mark in the text, so a table that is never closed fails the comparison.
    void ArrayEnd() override { _Add("end"_qs, ""_qs); }
    void AbsoluteImage(tStr const&) override {}
    void EndDoc() override {}

private:
    void _Add(tStr const& a_rs1, tStr const& a_rs2)
    {
        m_psOut->_AddStr(a_rs1);
        m_psOut->_AddStr(a_rs2);
        m_psOut->_AddChar('\n');
    }
};

// Each name is followed by a blank, the last one too, which is why the expected walk ends in a
// space.
struct qCFieldLog
{
    qCTString<char> m_sLog;
    void Visit(qIMetaField const& a_roField)
    {
        m_sLog._AddStr(a_roField.GetName());
        m_sLog._AddChar(' ');
    }
};
} // namespace

TEST(qIMetaClass, WriteMemoryLayoutMatchesTheGoldenText)
{
    qCTestLayoutChild const oSample;
    // The golden rows are byte addresses, so the real offsets are asserted first. On a platform
    // that lays the class out otherwise, the test stops here instead of reporting a confusing text
    // difference.
    ASSERT_EQ(reinterpret_cast<char const*>(&oSample.m_uA) - reinterpret_cast<char const*>(&oSample), 8);
    ASSERT_EQ(reinterpret_cast<char const*>(&oSample.m_b) - reinterpret_cast<char const*>(&oSample), 12);
    ASSERT_EQ(reinterpret_cast<char const*>(&oSample.m_dD) - reinterpret_cast<char const*>(&oSample), 16);
    ASSERT_EQ(sizeof(qCTestLayoutChild), 24u);

    struct Rows
    {
        // Both ends are inclusive: {13, 15} stands for rows 013, 014 and 015, the three bytes
        // counted by "Padding : 3".
        unsigned int m_uFirst, m_uLast;
        char const* m_szCells;   // class|attribute|type|id
    } const aRows[] = {
        {0, 7, "qCTestLayoutRoot|vftp||"},
        {8, 11, "qCTestLayoutRoot|m_uA : qUInt|qUInt|500"},
        {12, 12, "qCTestLayoutRoot|m_b : qBool|qBool|501"},
        {13, 15, "qCTestLayoutRoot|--padding--||"},
        {16, 23, "qCTestLayoutChild|m_dD : qDouble|qDouble|510"},
    };
    qCTString<char> sExpected("H2 qCTestLayoutChild\nSize : 24\nAlign : 8\nPadding : 3\nAddress|Class|Attribute|Type|Id\n");
    // One line per byte. The five ranges cover 0 to 23 without a gap, so there are 24 rows,
    // matching the size in the heading.
    for (Rows const& r : aRows)
        for (unsigned int u = r.m_uFirst; u <= r.m_uLast; ++u)
            sExpected.AddPrint("%03u|%s\n", u, r.m_szCells);
    sExpected += "end\n";

    qCTString<char> sOut;
    qCRecordingDocWriter oWriter(sOut);
    qTTestMetaClass<qCTestLayoutChild>().WriteMemoryLayout(oWriter);
    EXPECT_STREQ(sOut.m_sz, sExpected.m_sz);
}

TEST(qIMetaClass, FieldsInRegistrationOrderAndTheChainNewestFirst)
{
    qCMetaClass& roRoot = qTTestMetaClass<qCTestRoot>();
    qCTVector<qIMetaField const*, qCBasicAllocator, 0> vFields;
    roRoot.GetFields(vFields, false);
    ASSERT_EQ(vFields.GetLength(), 7u);
    // Id 107 is missing on purpose: it is registered as a method, and methods are not fields.
    unsigned int const auIds[] = {100, 101, 102, 103, 104, 105, 106};
    for (unsigned int i = 0; i < 7; ++i)
        EXPECT_EQ(vFields[i]->GetId(), auIds[i]);

    qCFieldLog oLog;
    // The walk climbs from the leaf to the root and takes each class newest first, so the root's
    // part runs from id 106 down to 100. GetFields with true gives the opposite order, root first.
    qTTestMetaClass<qCTestLeaf>().IterateFields(qCTCall1<qIMetaField const&, void>(&oLog, &qCFieldLog::Visit), true);
    EXPECT_STREQ(oLog.m_sLog.m_sz, "m_dWeight m_iLevel IsVisible/SetVisible Isolate IsVisible "
                                   "GetSpeedMean/UiSetSpeedMean m_b m_fSpeedMean m_uCount ");

    // Emptied so that nothing from the first call can count towards the nine fields: seven of the
    // root and one each of the two classes below it.
    vFields.Clear();
    qTTestMetaClass<qCTestLeaf>().GetFields(vFields, true);
    ASSERT_EQ(vFields.GetLength(), 9u);
    EXPECT_EQ(vFields[0]->GetId(), 100u) << "the root's fields first";
    EXPECT_EQ(vFields[8]->GetId(), 300u);
}

TEST(qIMetaClass, LookupsSearchTheAncestorsOnlyWhenAsked)
{
    qCMetaClass& roLeaf = qTTestMetaClass<qCTestLeaf>();
    EXPECT_EQ(roLeaf.FindField(101, false), nullptr);
    ASSERT_NE(roLeaf.FindField(101, true), nullptr);
    EXPECT_EQ(roLeaf.FindField(101, true)->GetClass(), &qTTestMetaClass<qCTestRoot>());
    EXPECT_NE(roLeaf.FindProperty(104, true), nullptr);
    EXPECT_EQ(roLeaf.FindAttribute(104, true), nullptr) << "a property is not an attribute";
    EXPECT_NE(roLeaf.FindMethod(107, true), nullptr);
    EXPECT_EQ(roLeaf.FindMember(107, false), nullptr);
    EXPECT_EQ(roLeaf.FindMember(107, true), roLeaf.FindMethod(107, true));
    EXPECT_EQ(roLeaf.FindPropertyByName("Isolate", true)->GetId(), 105u);
    EXPECT_EQ(roLeaf.FindPropertyByName("isolate", true), nullptr);
    // Byte 12 belongs to the root's part of the object, so the leaf finds the attribute only by
    // searching its ancestors.
    EXPECT_EQ(roLeaf.FindAttributeByOffset(12, true)->GetId(), 101u);
    EXPECT_EQ(roLeaf.GetRootClass(), &qTTestMetaClass<qCTestRoot>());
    EXPECT_TRUE(roLeaf.IsChildOfClass(qTTestMetaClass<qCTestRoot>()));
    // The relation is strict: a class is not a child of itself.
    EXPECT_FALSE(roLeaf.IsChildOfClass(roLeaf));
}

TEST(qIMetaClass, DefaultAspectBelongsToTheRoot)
{
    qCMetaClass& roRoot = qTTestMetaClass<qCTestRoot>();
    qIMetaAspect const* const pAspect = roRoot.GetDefaultAspect();
    ASSERT_NE(pAspect, nullptr);
    EXPECT_TRUE(pAspect->GetName().Equals("Default aspect"));
    EXPECT_TRUE(pAspect->IsDefault());
    EXPECT_GT(pAspect->GetId(), 0xF0000000u) << "a dynamic id";
    // The leaf keeps no aspect of its own and hands out the root's. This shared pointer lets an
    // adapter registered on the root be found from the leaf under the default aspect.
    EXPECT_EQ(qTTestMetaClass<qCTestLeaf>().GetDefaultAspect(), pAspect);
    EXPECT_EQ(qTTestMetaClass<qCTestLeaf>().GetAspects().GetLength(), 0u);
    EXPECT_EQ(roRoot.FindAspect(pAspect->GetId(), false), pAspect);
}

TEST(qIMetaClass, KindOfAndBestCommonClass)
{
    qCMetaClass& roRoot = qTTestMetaClass<qCTestRoot>();
    qCMetaClass& roMiddle = qTTestMetaClass<qCTestMiddle>();
    qCMetaClass& roLeaf = qTTestMetaClass<qCTestLeaf>();
    qCMetaClass& roOther = qTTestMetaClass<qCTestOther>();
    EXPECT_TRUE(roLeaf.IsKindOf(roRoot));
    EXPECT_FALSE(roRoot.IsKindOf(roLeaf));
    // Asked in both orders, since the answer must not depend on which argument is the ancestor.
    EXPECT_EQ(qIMetaClass::ComputeBestCommonMetaClass(roRoot, roLeaf), &roRoot);
    EXPECT_EQ(qIMetaClass::ComputeBestCommonMetaClass(roLeaf, roRoot), &roRoot);
    EXPECT_EQ(qIMetaClass::ComputeBestCommonMetaClass(roLeaf, roMiddle), &roMiddle);
    EXPECT_EQ(qIMetaClass::ComputeBestCommonMetaClass(roRoot, roOther), nullptr);
    EXPECT_TRUE(__qCheckIsKindOf(roOther, roMiddle, roRoot));
}

TEST(qIMetaClass, ObjectsAreCreatedCopiedAndKnowTheirBestClass)
{
    qCMetaClass& roRoot = qTTestMetaClass<qCTestRoot>();
    qCMetaClass& roLeaf = qTTestMetaClass<qCTestLeaf>();
    qCTestLeaf* const pLeaf = roLeaf.CreateObjectPtrT<qCTestLeaf>();
    pLeaf->m_dWeight = 2.5;
    // The pointer is typed as the root, so the leaf can only be found from the object itself.
    EXPECT_EQ(roRoot.GetObjectBestMetaType(static_cast<qCTestRoot*>(pLeaf)), &roLeaf);
    qCTestLeaf* const pCopy = roLeaf.CreateObjectCopyPtrT(*pLeaf);
    EXPECT_EQ(pCopy->m_dWeight, 2.5);
    // The test owns both objects and gives them back to the class that created them.
    roLeaf.DestroyObject(pLeaf);
    roLeaf.DestroyObject(pCopy);
    EXPECT_EQ(qTTestMetaClass<qITestAbstract>().m_pfDefaultConstruct, nullptr) << "an abstract class has no constructor";
    // The function pointers of a meta-class may be null, as here, so test them before calling.
    EXPECT_EQ(roRoot.m_pfEquality, nullptr);
}

TEST(qIMetaClass, MissingLabelsAreGeneratedFromTheNames)
{
    qCMetaClass& roRoot = qTTestMetaClass<qCTestRoot>();
    // Isolate keeps its first two letters while IsVisible loses them. For 106,
    // "Visible/SetVisible" gets a space before each later capital, which is lower-cased, giving
    // "Visible/ set visible".
    struct Case
    {
        unsigned int m_uId;
        char const* m_szLabel;      // null: no label
    } const aCases[] = {
        {100, "Count"}, {101, "Speed mean"}, {102, nullptr}, {103, "Speed mean"}, {104, "Visible"},
        {105, "Isolate"}, {106, "Visible/ set visible"},
    };
    // The checks read m_sLabel and HasLabel, because GetLabel falls back to the name and would
    // hide that field 102 has no label.
    for (Case const& c : aCases)
    {
        qIMetaField const* const pField = roRoot.FindField(c.m_uId, false);
        ASSERT_NE(pField, nullptr);
        if (c.m_szLabel)
            EXPECT_TRUE(pField->m_sLabel.Equals(c.m_szLabel)) << c.m_uId << " got " << pField->m_sLabel.m_sz;
        else
            EXPECT_FALSE(pField->HasLabel()) << c.m_uId;
    }
    EXPECT_TRUE(roRoot.FindMethod(107, false)->m_sLabel.Equals("Do thing"));
    EXPECT_TRUE(roRoot.GetLabel().Equals("Test root")) << "a label a class gives is kept";
}

TEST(qIMetaClass, AdapterLookupAndAdaptedAspects)
{
    // A local class, so the adapters added here do not stay behind on a meta-class that other
    // tests share.
    qCMetaClass oClass(910000, true, false, false, false);
    oClass.Initialize();
    qIMetaClass const& roApi = qTTestMetaClass<qCTestOther>();
    qIMetaAspect* const pDefault = oClass.GrabDefaultAspect();
    qCBasicMetaAspect* const pOther = new qCBasicMetaAspect();
    oClass.RegisterAspect(*pOther, 0, qCTStr<char>());
    EXPECT_TRUE(pOther->GetName().Equals("<unnamed aspect>"));
    qCTestAdapter* const pFirst = new qCTestAdapter(roApi);
    qCTestAdapter* const pSecond = new qCTestAdapter(roApi);
    qCTestAdapter* const pOtherAspect = new qCTestAdapter(roApi);
    // A null aspect means the class's default aspect, and an empty name is replaced by a
    // placeholder.
    oClass.AddMetaAdapter(*pFirst, nullptr, 0, qCTStr<char>());
    oClass.AddMetaAdapter(*pSecond, nullptr, 0, "Second"_qs);
    oClass.AddMetaAdapter(*pOtherAspect, pOther, 0, qCTStr<char>());
    EXPECT_TRUE(pFirst->GetName().Equals("<unnamed meta adapter>"));
    EXPECT_EQ(pFirst->m_pAspect, pDefault);
    EXPECT_EQ(oClass.FindAdapter(roApi, *pDefault, false), pSecond) << "the adapter added last wins";
    EXPECT_EQ(oClass.FindAdaptedApi(roApi, *pOther, false), pOtherAspect);
    EXPECT_EQ(oClass.FindAdapter(pFirst->GetId(), false), pFirst);
    qCTVector<qIMetaAspect const*, qCBasicAllocator, 0> vAspects;
    oClass.GetAllAdaptedAspects(vAspects);
    // Three adapters but two aspects: the default aspect is listed once although two adapters sit
    // under it.
    ASSERT_EQ(vAspects.GetLength(), 2u);
    // One slot for two aspects: the result is the number written, 1, not the number that exist.
    qIMetaAspect const* apBuffer[1] = {};
    qCTBuffer<qIMetaAspect const*> aBuffer(apBuffer, 1);
    EXPECT_EQ(oClass.GetAllAdaptedAspects(aBuffer), 1u) << "never past the caller's buffer";
    // The class owns its members: the leak checker sees them freed.
}
