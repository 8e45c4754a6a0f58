/*
 * Tests what a class gets from qICollection: its registered metadata, its empty defaults, and the
 * loading of files whose class table goes from the saved class straight to qISerializable. A small
 * collection with one stored word serves the tests. The hierarchy hook is first called directly
 * with hand-built change records; the last test then goes through a full text load, with the class
 * table of a freshly saved file swapped for an older one.
 */
#include "Common/Serialization/qCollection.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerialization_testutil.h"
#include "Common/Serialization/qTextLoader.h"

// A collection that keeps the defaults and stores one word.
class qCSerTestCollection : public qICollection
{
    qDECLARE_CLASS(qCSerTestCollection, qICollection, 910070)
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override { return a_roSerializer.Serialize(m_uWord, "Word"); }

    unsigned int m_uWord = 0;
};
qIMPLEMENT_CLASS(qCSerTestCollection);

TEST(qICollection, AnAbstractSerializableNamedCollection)
{
    qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(6728412);
    ASSERT_NE(pClass, nullptr);
    EXPECT_TRUE(pClass->GetName().Equals("qICollection"));
    EXPECT_TRUE(pClass->GetLabel().Equals("Collection"));
    EXPECT_TRUE(pClass->HasFlag(qIMetaItem::c_uFlagAbstract));
    EXPECT_EQ(pClass->GetSuperClass(), qCTRegisterClass<qISerializable>::ms_pMetaClass);

    qCSerTestCollection oCollection;
    EXPECT_EQ(oCollection.GetCollectionLength(), 0u);
    EXPECT_EQ(oCollection.TryGetCollectionElementClass(), nullptr);
    EXPECT_EQ(oCollection.GetCollectionElementType(), nullptr);
    float fValue = 1.0f;
    qCVariant oElement;
    // The variant only refers to the local float (false: not owned), so an unchanged pointer
    // afterwards shows that the default GetCollectionElement leaves the element alone.
    oElement.Construct(&fValue, *qTGetNativeMetaClass<float>(), false);
    oCollection.GetCollectionElement(0, oElement);
    EXPECT_EQ(oElement.GetValuePtr(), &fValue);
}

TEST(qICollection, OnlyAStoredSerializableOneZeroIsTakenForTheCollection)
{
    struct qSRow
    {
        char const* m_szStored;
        unsigned int m_uMajor, m_uMinor;
        bool m_bOk;
        char const* m_szAfter;
    } const aRows[] = {
        {"qISerializable", 1, 0, true, "qICollection"},
        {"qISerializable", 1, 1, false, "qISerializable"},
        {"qISerializable", 2, 0, false, "qISerializable"},
        {"qIObject", 1, 0, false, "qIObject"},
    };
    qCTextLoader oLoader;
    qCSerTestCollection oCollection;
    for (qSRow const& r : aRows)
    {
        qCTString<char> sName(r.m_szStored);
        qSClassInfo oInfo(r.m_uMajor, r.m_uMinor);
        // Name and counter start anew for each row, because an accepted change alters both through
        // oChange: the stored name becomes qICollection and iAdded goes from 0 to 1.
        int iAdded = 0;
        qCTStr<char> const sCurrent("qICollection");
        qCSerializationChangeInfo oChange(oLoader, sName, sCurrent, oInfo, iAdded);
        EXPECT_EQ(oCollection.OnLoadingChangedClassHierarchy(oChange), r.m_bOk) << r.m_szStored << r.m_uMinor;
        EXPECT_STREQ(sName.m_sz, r.m_szAfter);
        EXPECT_EQ(iAdded, r.m_bOk ? 1 : 0);
    }
}

// A file written when the collection derived straight from qISerializable.
TEST(qICollection, FilesWithoutTheCollectionLevelLoad)
{
    qCSerTestCollection oSaved;
    oSaved.m_uWord = 0xC0FFEE;
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    ASSERT_TRUE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(oSaved, "Object"));
    std::string sText = oStream.m_sContent.m_sz;
    // Each row names its base by id after the <, derived class first. The text must match the
    // saver's output byte for byte, since it is searched for and replaced as a whole.
    std::string const sCurrent = "*Classes=3\n*Class0=qCSerTestCollection[910070](1.0)<[6728412]\n"
                                 "*Class1=qICollection[6728412](1.0)<[1941868]\n*Class2=qISerializable[1941868](1.0)\n";
    size_t const uTable = sText.find(sCurrent);
    ASSERT_NE(uTable, std::string::npos) << sText;
    // Both tables drop the qICollection row, lower the count to 2 and tie the test class to
    // 1941868. They differ only in the version of qISerializable, so 1.0 against 1.1 alone decides
    // the result.
    struct qSRow
    {
        char const* m_szTable;
        bool m_bOk;
    } const aRows[] = {
        {"*Classes=2\n*Class0=qCSerTestCollection[910070](1.0)<[1941868]\n*Class1=qISerializable[1941868](1.0)\n", true},
        {"*Classes=2\n*Class0=qCSerTestCollection[910070](1.0)<[1941868]\n*Class1=qISerializable[1941868](1.1)\n", false},
    };
    for (qSRow const& r : aRows)
    {
        std::string sOlder = sText;
        sOlder.replace(uTable, sCurrent.size(), r.m_szTable);
        qCMemoryTextStream oOlder;
        oOlder.m_sContent = sOlder.c_str();
        qCTextLoader oLoader;
        qCSerTestCollection oLoaded;
        EXPECT_EQ(oLoader.Open(oOlder) && oLoader.ProcessObjectAndPointers(oLoaded, "Object"), r.m_bOk) << sOlder;
        // A refused load must not reach the word, which keeps its initial 0.
        EXPECT_EQ(oLoaded.m_uWord, r.m_bOk ? 0xC0FFEEu : 0u);
    }
}
