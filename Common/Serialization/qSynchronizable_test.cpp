// Synchronisation: the mode cascade and admission, the field list and its
// refresh, sources up a chain, linking (with the refused cycles and classes)
// and the stored modes in both minor versions of the class.
#include <gtest/gtest.h>

#include <string>

#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qSyncAndSignal_testutil.h"
#include "Common/Serialization/qTextLoader.h"

namespace
{
qIMetaClass const& _qObjectClass()
{
    return *qCTRegisterClass<qCSyncTestObject>::ms_pMetaClass;
}

qIMetaField const& _qField(unsigned int a_uId)
{
    return *_qObjectClass().FindField(a_uId, true);
}

// "id:mode" per entry, in list order.
std::string _qEntries(qISynchronizable const& a_ro)
{
    std::string s;
    for (qSSyncFieldInfo const& roInfo : a_ro.GetSyncFieldInfos())
        s += std::to_string(roInfo.GetFieldId()) + ":" + std::to_string(roInfo.GetMode()) + " ";
    return s;
}

// No field of its own, the first above a base with fields, the second above
// a base with none.
class qCSyncTestPlainDerived : public qCSyncTestObject
{
    qDECLARE_CLASS(qCSyncTestPlainDerived, qCSyncTestObject, 910340)
    unsigned int GetClassId() const override { return c_uClassId; }
    static void StaticConstructor(qCMetaClass& a_ro) { a_ro.SetVersion(qMakeClassVersion(1, 0)); }
};

class qCSyncTestBare : public qISynchronizable
{
    qDECLARE_CLASS(qCSyncTestBare, qISynchronizable, 910341)
    unsigned int GetClassId() const override { return c_uClassId; }
    static void StaticConstructor(qCMetaClass& a_ro) { a_ro.SetVersion(qMakeClassVersion(1, 0)); }
};

// The list a refresh of a fresh object makes, from every field of its
// class chain, oldest class first, each admitted one with its mode.
std::string _qCollectedEntries(qISynchronizable const& a_ro)
{
    qCTVector<qIMetaField const*, qCBasicAllocator, 0> vpFields;
    a_ro.GetMetaClass()->GetFields(vpFields, true);
    std::string s;
    for (qIMetaField const* pField : vpFields)
    {
        if (!qISynchronizable::IsSyncFieldAllowed(*pField))
            continue;
        unsigned int uMode = qGetMetaFieldSyncMode(*pField);
        if (uMode == qSSyncMode::Count)
            uMode = a_ro.GetSyncDefaultMode();
        s += std::to_string(pField->GetId()) + ":" + std::to_string(uMode) + " ";
    }
    return s;
}

} // namespace

qIMPLEMENT_CLASS(qCSyncTestPlainDerived);
qIMPLEMENT_CLASS(qCSyncTestBare);

TEST(qISynchronizable, ModesCascadeFromFieldToTypeToAncestors)
{
    // The enumeration and the field-info class as reflection shows them.
    qIMetaClass const* const pEnum = qCMetaClassLister::GrabInstance().TryFindMetaClass(218558843);
    ASSERT_NE(pEnum, nullptr);
    EXPECT_TRUE(pEnum->GetLabel().Equals("Synchronization mode"));
    qCEnumMetaClass const& roEnum = static_cast<qCEnumMetaClass const&>(*pEnum);
    ASSERT_EQ(roEnum.GetEnumValuesCount(), 3u);
    for (unsigned int u = 0; u < 3; ++u)
    {
        EXPECT_EQ(roEnum.GetEnumValue(u).GetId(), 218558820 + u);
        EXPECT_TRUE(roEnum.GetEnumValue(u).GetName().Equals(qSSyncMode::GetLabel(u)));
    }
    EXPECT_EQ(qSSyncMode::GetLabel(3).GetLength(), 0u);
    EXPECT_NE(_qField(910312).FindUserData(c_uSyncModeUserDataId), nullptr) << "the mode is user data 218548872";

    struct Case
    {
        unsigned int m_uField;
        unsigned int m_uMode;
        bool m_bAdmitted;
    } const aCases[] = {
        {910311, 3, true},      // nothing anywhere
        {910312, 0, true},      // its own Desync
        {910313, 0, true},      // its type's ancestor says Desync
        {910314, 2, false},     // its own Disabled
        {910315, 3, false},     // indexed
        {910316, 3, false},     // read-only
        {910317, 3, false},     // another aspect
    };
    for (Case const& c : aCases)
    {
        EXPECT_EQ(qGetMetaFieldSyncMode(_qField(c.m_uField)), c.m_uMode) << c.m_uField;
        EXPECT_EQ(qISynchronizable::IsSyncFieldAllowed(_qField(c.m_uField)), c.m_bAdmitted) << c.m_uField;
    }
    EXPECT_EQ(qGetMetaClassSyncMode(*qCTRegisterClass<qCSyncTestValue>::ms_pMetaClass), 0u);
    EXPECT_EQ(qGetSyncMode(*qCTRegisterClass<qCSyncTestValue>::ms_pMetaClass), 3u);

    qCSyncTestObject o;
    EXPECT_EQ(o.GetSyncFieldMode(_qField(910311)), 3u) << "sync not allowed";
    o.SetSyncAllowed(true);
    // The default mode (Sync) fills in where nothing is set.
    EXPECT_EQ(_qEntries(o), "910311:1 910312:0 910313:0 ");
    EXPECT_EQ(o.GetSyncFieldMode(_qField(910312)), 0u);
    EXPECT_EQ(o.GetSyncFieldMode(910314), 2u) << "no entry";
    o.SetSyncFieldMode(_qField(910312), qSSyncMode::Sync);
    o.SetSyncFieldMode(_qField(910314), qSSyncMode::Sync);
    EXPECT_EQ(_qEntries(o), "910311:1 910312:1 910313:0 ");

    // The entry as the editor reads it.
    qIMetaClass const& roInfoClass = *qCTRegisterClass<qSSyncFieldInfo>::ms_pMetaClass;
    EXPECT_TRUE(roInfoClass.GetLabel().Equals("Synchronization field info"));
    qIMetaProperty const* const pLabel = roInfoClass.FindProperty(218558844, false);
    qIMetaProperty const* const pMode = roInfoClass.FindProperty(218558845, false);
    ASSERT_TRUE(pLabel && pMode);
    EXPECT_TRUE(pLabel->GetLabel().Equals("Field"));
    EXPECT_EQ(pMode->GetType(), pEnum);
    qCVariant oValue;
    pLabel->_GetValue(const_cast<qSSyncFieldInfo*>(&o.GetSyncFieldInfos()[0]), oValue, 0xFFFFFFFFu, 0);
    EXPECT_STREQ(oValue.GetValue<qCTString<char>>().m_sz, _qField(910311).GetLabel().m_sz);

    o.SetSyncAllowed(false);
    EXPECT_EQ(o.GetSyncFieldInfos().GetLength(), 0u);
    EXPECT_EQ(o.GetSyncFieldMode(_qField(910311)), 3u);
}

TEST(qISynchronizable, LinkingCopiesSyncFieldsDownTheTree)
{
    qCSyncTestObject a, b, c, d;
    for (qCSyncTestObject* p : {&a, &b, &c, &d})
        p->SetSyncAllowed(true);
    a.m_fSpeed = 3.0f;
    a.m_iLevel = 5;
    ASSERT_TRUE(b.SetSyncParent(a));
    ASSERT_TRUE(c.SetSyncParent(b));
    EXPECT_EQ(b.m_fSpeed, 3.0f);
    EXPECT_EQ(c.m_fSpeed, 3.0f);
    EXPECT_EQ(b.m_iLevel, 0) << "Desync keeps its own value";

    a.m_fSpeed = 4.0f;
    a.SyncFieldApplyToChildrenRec(_qField(910311));
    EXPECT_EQ(c.m_fSpeed, 4.0f);
    c.SetSyncFieldMode(_qField(910311), qSSyncMode::Desync);
    a.m_fSpeed = 6.0f;
    a.SyncFieldApplyAllToChildrenRec();
    EXPECT_EQ(b.m_fSpeed, 6.0f);
    EXPECT_EQ(c.m_fSpeed, 4.0f);

    // Sources up the chain a <- b <- c.
    c.SetSyncFieldMode(_qField(910311), qSSyncMode::Sync);
    EXPECT_EQ(c.GetSyncFieldSource(910311), &a);
    b.SetSyncFieldMode(_qField(910311), qSSyncMode::Desync);
    EXPECT_EQ(c.GetSyncFieldSource(910311), &b);
    EXPECT_EQ(c.GetSyncFieldSource(910314), &c) << "no entry";
    EXPECT_TRUE(c.HasSyncAncestor(a));
    EXPECT_FALSE(a.HasSyncAncestor(c));

    // Cycles are refused and change nothing.
    EXPECT_FALSE(a.SetSyncParent(a));
    EXPECT_FALSE(a.SetSyncParent(c));
    EXPECT_EQ(a.GetSyncParent(), nullptr);
    EXPECT_EQ(a.GetSyncChildren().GetLength(), 1u);

    // Linking again moves the object: it leaves its former parent's list.
    ASSERT_TRUE(b.SetSyncParent(d));
    EXPECT_EQ(a.GetSyncChildren().GetLength(), 0u);
    EXPECT_EQ(d.GetSyncChildren().GetLength(), 1u);
    EXPECT_EQ(b.ClearSyncParent(), &d);
    EXPECT_EQ(d.GetSyncChildren().GetLength(), 0u);
    b.ClearAllSyncChildren();
    EXPECT_EQ(c.GetSyncParent(), nullptr);

    // A parent destroyed first lets its children go.
    {
        qCSyncTestObject e;
        e.SetSyncAllowed(true);
        ASSERT_TRUE(c.SetSyncParent(e));
    }
    EXPECT_EQ(c.GetSyncParent(), nullptr);
}

TEST(qISynchronizable, OnlyFieldsOfTheParentsClassAreRead)
{
    qCSyncTestObject oChild;
    oChild.SetSyncAllowed(true);
    oChild.m_fSpeed = 1.0f;
    qCSyncTestOther oOther;
    oOther.SetSyncAllowed(true);
    oOther.m_fOther = 9.0f;
    ASSERT_TRUE(oChild.SetSyncParent(oOther));
    EXPECT_EQ(oChild.m_fSpeed, 1.0f) << "a parent of another class has no such field";
    oChild.ClearSyncParent();

    qCSyncTestDerived oDerived;
    oDerived.SetSyncAllowed(true);
    oDerived.m_fSpeed = 2.0f;
    oDerived.m_iExtra = 7;
    ASSERT_TRUE(oChild.SetSyncParent(oDerived));
    EXPECT_EQ(oChild.m_fSpeed, 2.0f) << "a derived parent has the field";
    oChild.ClearSyncParent();

    // A derived child of a base-class parent: the extra field is not read.
    qCSyncTestDerived oDerivedChild;
    oDerivedChild.SetSyncAllowed(true);
    oDerivedChild.m_iExtra = 3;
    qCSyncTestObject oBase;
    oBase.SetSyncAllowed(true);
    oBase.m_fSpeed = 8.0f;
    ASSERT_TRUE(oDerivedChild.SetSyncParent(oBase));
    EXPECT_EQ(oDerivedChild.m_fSpeed, 8.0f);
    EXPECT_EQ(oDerivedChild.m_iExtra, 3);
    oDerivedChild.SyncFieldApplyFromParent(*qCTRegisterClass<qCSyncTestDerived>::ms_pMetaClass->FindField(910321, false));
    EXPECT_EQ(oDerivedChild.m_iExtra, 3);
}

TEST(qISynchronizable, StoredModesRoundTripAndRefresh)
{
    qCSyncTestObject oSaved;
    oSaved.SetSyncAllowed(true);
    oSaved.SetSyncFieldMode(_qField(910312), qSSyncMode::Sync);     // differs from the class's Desync
    oSaved.SetSyncFieldMode(_qField(910311), qSSyncMode::Desync);
    std::string const sText = qTestSaveText(oSaved);
    EXPECT_NE(sText.find("qISynchronizable[836570](1.1)"), std::string::npos);

    // Minor 1: the saved modes come back, in both file kinds.
    qCSyncTestObject oText;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    EXPECT_TRUE(oText.IsSyncAllowed());
    EXPECT_EQ(_qEntries(oText), "910311:0 910312:1 910313:0 ");
    qCSyncTestObject oBinary;
    qCMemoryBinaryStream oBytes;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(oSaved, oBytes));
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oBinary, oBytes));
    EXPECT_EQ(_qEntries(oBinary), "910311:0 910312:1 910313:0 ");

    // Loading into an object that already had its list replaces it.
    ASSERT_TRUE(qTestLoadText(sText, oText));
    EXPECT_EQ(_qEntries(oText), "910311:0 910312:1 910313:0 ");

    // An entry for a field no longer admitted drops out, an unknown id is
    // skipped, and a field without entry gets its class-given mode.
    std::string sEdited = qTestReplace(sText, "u|FieldId=910311", "u|FieldId=910314");
    sEdited = qTestReplace(sEdited, "u|FieldId=910313", "u|FieldId=123");
    qCSyncTestObject oEdited;
    ASSERT_TRUE(qTestLoadText(sEdited, oEdited));
    EXPECT_EQ(_qEntries(oEdited), "910312:1 910311:1 910313:0 ");

    // Minor 0: none of the members is read.
    size_t const uFrom = sText.find("b|SyncAllowed=");
    size_t const uTo = sText.find("}", uFrom);
    ASSERT_NE(uFrom, std::string::npos);
    std::string sMinor0 = qTestReplace(sText, "qISynchronizable[836570](1.1)", "qISynchronizable[836570](1.0)");
    sMinor0.erase(sMinor0.find("b|SyncAllowed="), uTo - uFrom);
    qCSyncTestObject oFresh;
    ASSERT_TRUE(qTestLoadText(sMinor0, oFresh)) << sMinor0;
    EXPECT_FALSE(oFresh.IsSyncAllowed());
    EXPECT_EQ(oFresh.GetSyncFieldInfos().GetLength(), 0u);

    // A stored mode is 0, 1 or 2.
    qCSyncTestObject oBad;
    EXPECT_FALSE(qTestLoadText(qTestReplace(sText, "u|Mode=0", "u|Mode=3"), oBad));
    EXPECT_FALSE(qTestLoadText(qTestReplace(sText, "u|SyncDefaultMode=1", "u|SyncDefaultMode=7"), oBad));
}

// Whether fields sit on the leaf, on a base only, on both or nowhere, an
// object's list after its refresh is the one its whole chain gives.
TEST(qISynchronizable, RefreshListsTheFieldsOfTheWholeChain)
{
    struct qSCase
    {
        qIMetaClass const* m_pClass;
        bool m_bAnyEntry;
    };
    qSCase const aCases[] = {
        {qCTRegisterClass<qCSyncTestObject>::ms_pMetaClass, true},
        {qCTRegisterClass<qCSyncTestDerived>::ms_pMetaClass, true},
        {qCTRegisterClass<qCSyncTestPlainDerived>::ms_pMetaClass, true},
        {qCTRegisterClass<qCSyncTestOther>::ms_pMetaClass, true},
        {qCTRegisterClass<qCSyncTestBare>::ms_pMetaClass, false},
    };
    for (qSCase const& c : aCases)
    {
        qISynchronizable* const p = static_cast<qISynchronizable*>(c.m_pClass->CreateObject());
        ASSERT_NE(p, nullptr);
        for (unsigned int uRound = 0; uRound < 2; ++uRound)
        {
            p->SetSyncAllowed(true);
            EXPECT_EQ(_qEntries(*p), _qCollectedEntries(*p)) << c.m_pClass->GetName().m_sz << " round " << uRound;
            EXPECT_EQ(_qEntries(*p).empty(), !c.m_bAnyEntry) << c.m_pClass->GetName().m_sz;
            p->SetSyncAllowed(false);
        }
        c.m_pClass->DestroyObject(p);
    }
}

// A class once found without a field up its chain is looked at again when a
// chain changes: put under a base with fields, then back under its own.
TEST(qISynchronizable, RefreshSeesAChainThatChanged)
{
    auto* const pBare = dynamic_cast<qCKindMetaClass*>(qCTRegisterClass<qCSyncTestBare>::ms_pMetaClass);
    ASSERT_NE(pBare, nullptr);
    qIMetaClass* const pOwnBase = pBare->GetSuperClass();
    ASSERT_NE(pOwnBase, nullptr);
    auto const Refreshed = [&]() {
        qISynchronizable* const p = static_cast<qISynchronizable*>(pBare->CreateObject());
        p->SetSyncAllowed(true);
        std::string const s = _qEntries(*p);
        EXPECT_EQ(s, _qCollectedEntries(*p));
        pBare->DestroyObject(p);
        return s;
    };
    EXPECT_EQ(Refreshed(), "");
    EXPECT_EQ(Refreshed(), "");                         // asked twice: the second answer remembered
    pBare->SetSuperClass(*qCTRegisterClass<qCSyncTestObject>::ms_pMetaClass);
    std::string const sUnderFields = Refreshed();
    pBare->SetSuperClass(*pOwnBase);
    EXPECT_NE(sUnderFields, "");
    EXPECT_EQ(Refreshed(), "");
}
