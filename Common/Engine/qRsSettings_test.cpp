// Runtime settings: pools follow their group, keeping runtimes while the
// classes match; the group owns, clones and stores its settings.
#include "Common/Engine/qRsSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Kernel/qStream.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qSerializer.h"

namespace qRsTest
{
// Exercises groups and pools through small runtime, settings and group classes, with an owner
// whose callback resynchronises its pool on each group change. The tests compare runtime
// addresses, class strings and counters to tell a kept runtime from a rebuilt one. Later tests
// send groups through text and binary streams, edit the text to try other vector lengths and
// layouts, and check the reflected list and the global list of actions. The change counter is
// shared by all tests, so a test resets it before counting.
inline unsigned int g_uChanged = 0;   // OnSettingsChanged calls, every runtime

class qCRuntimeA : public qIRsRuntime
{
    qDECLARE_CLASS(qCRuntimeA, qIRsRuntime, 919001)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnSettingsChanged() override { ++g_uChanged; }
    int m_iState = 0;                 // what a runtime keeps between changes
};

// Deriving from A lets tests cast either kind to qCRuntimeA, and shows that the pool compares
// exact classes: a B does not pass for an A.
class qCRuntimeB : public qCRuntimeA
{
    qDECLARE_CLASS(qCRuntimeB, qCRuntimeA, 919002)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};

// Makes a B runtime when m_bB is set, else an A.
class qCSettings : public qIRsSettings
{
    qDECLARE_CLASS(qCSettings, qIRsSettings, 919003)
    static void StaticConstructor(qCMetaClass& a_ro) { a_ro.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }
    qIMetaClass* GetRuntimeClass() const override
    {
        // The answer follows the current flag, so flipping m_bB on existing settings makes the
        // next synchronisation rebuild the pool.
        return m_bB ? qCTRegisterClass<qCRuntimeB>::MetaClass() : qCTRegisterClass<qCRuntimeA>::MetaClass();
    }
    bool Serialize(qISerializer& a_ro) override
    {
        return qIRsSettings::Serialize(a_ro) && a_ro.Serialize(m_iValue, "Value") && a_ro.Serialize(m_bB, "B");
    }
    // Goes through the listener, unlike a direct write to m_iValue, which the group does not
    // notice.
    void SetValue(int a_i)
    {
        m_iValue = a_i;
        NotifyValueModified();
    }
    int m_iValue = 0;
    bool m_bB = false;
};

class qCGroup : public qIRsSettingsGroup
{
    qDECLARE_CLASS(qCGroup, qIRsSettingsGroup, 919004)
    static void StaticConstructor(qCMetaClass& a_ro) { a_ro.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }
    void _GroupSlot() override {}
};

qIMPLEMENT_CLASS(qCRuntimeA);
qIMPLEMENT_CLASS(qCRuntimeB);
qIMPLEMENT_CLASS(qCSettings);
qIMPLEMENT_CLASS(qCGroup);

qCSettings* NewSettings(int a_iValue, bool a_bB)
{
    // Made through the meta class because the group later destroys it through the meta class. The
    // caller owns it until AddSetting takes it.
    qCSettings* const p = qCTRegisterClass<qCSettings>::MetaClass()->CreateObjectPtrT<qCSettings>();
    p->m_iValue = a_iValue;
    p->m_bB = a_bB;
    return p;
}

// A group whose changes resynchronise its pool, as an owner would do.
struct qSOwner
{
    qSOwner()
    {
        // Bound before any settings are added, so the first AddSetting already fills the pool.
        m_oGroup.m_oOnChanged = qCTCall1<qIRsSettingsGroup&>(this, &qSOwner::OnChanged);
    }
    void OnChanged(qIRsSettingsGroup& a_ro)
    {
        ++m_uCallbacks;
        a_ro.SynchronizeRuntimePool(m_oPool);
    }
    // One letter per runtime in pool order; any class id other than 919002 reads as A.
    std::string Classes() const
    {
        std::string s;
        for (unsigned int u = 0; u < m_oPool.m_vpRuntimes.GetLength(); ++u)
            s += m_oPool.m_vpRuntimes[u]->GetClassId() == 919002 ? "B" : "A";
        return s;
    }
    qCGroup m_oGroup;
    // Declared after the group, so it is destroyed first, while the settings its runtimes point to
    // still exist.
    qCRsRuntimePool m_oPool;
    unsigned int m_uCallbacks = 0;
};
}   // namespace qRsTest

using namespace qRsTest;

TEST(qRsSettings, AValueChangeKeepsTheRuntimesAndTellsEachOfThem)
{
    qSOwner o;
    qCSettings* const p0 = NewSettings(1, false);
    o.m_oGroup.AddSetting(*p0);
    o.m_oGroup.AddSetting(*NewSettings(2, true));
    // AddSetting does not set the listener, so the test connects it by hand; otherwise SetValue
    // would reach nobody.
    p0->m_pListener = &o.m_oGroup;
    ASSERT_EQ("AB", o.Classes());
    qIRsRuntime* const pFirst = o.m_oPool.m_vpRuntimes[0];
    static_cast<qCRuntimeA*>(pFirst)->m_iState = 42;
    // Building the pool has already counted 3 calls: one for the first add, then two when the
    // second add rebuilt both.
    g_uChanged = 0;
    p0->SetValue(5);
    EXPECT_EQ(pFirst, o.m_oPool.m_vpRuntimes[0]);
    EXPECT_EQ(42, static_cast<qCRuntimeA*>(pFirst)->m_iState);
    // One value change passes through the group callback to SetSettings on both runtimes, not just
    // the one whose settings changed.
    EXPECT_EQ(2u, g_uChanged);
    EXPECT_EQ(p0, pFirst->GetSettings());
}

TEST(qRsSettings, ListChangesAcrossClassesRebuildThePool)
{
    qSOwner o;
    qCSettings* const pA = NewSettings(1, false);
    qCSettings* const pB = NewSettings(2, true);
    o.m_oGroup.AddSetting(*pA);
    o.m_oGroup.AddSetting(*pB);
    qIRsRuntime* pKept = o.m_oPool.m_vpRuntimes[0];

    // Three settings against two runtimes differ in count, so the pool is rebuilt rather than
    // extended.
    o.m_oGroup.AddSetting(*NewSettings(3, false));   // inserting
    EXPECT_EQ("ABA", o.Classes());
    EXPECT_NE(pKept, o.m_oPool.m_vpRuntimes[0]);

    pKept = o.m_oPool.m_vpRuntimes[0];
    o.m_oGroup.m_vpSettings[0] = pB;                 // reordering A and B
    o.m_oGroup.m_vpSettings[1] = pA;
    // Writing the slots directly bypasses the callback, so it is triggered by hand. The pool still
    // holds A, B, A while the settings now ask for B, A, A, and the mismatch at slot 0 forces a
    // rebuild.
    o.m_oGroup._SettingsListModified();
    EXPECT_EQ("BAA", o.Classes());
    EXPECT_EQ(pB, o.m_oPool.m_vpRuntimes[0]->GetSettings());

    // Also destroys pB, so only pA and the third settings may be used afterwards.
    o.m_oGroup.DeleteSetting(*pB);                   // removing
    EXPECT_EQ("AA", o.Classes());
    EXPECT_EQ(pA, o.m_oPool.m_vpRuntimes[0]->GetSettings());
}

TEST(qRsSettings, SwappingTwoOfTheSameClassKeepsTheRuntimes)
{
    qSOwner o;
    qCSettings* const p0 = NewSettings(1, true);
    qCSettings* const p1 = NewSettings(2, true);
    o.m_oGroup.AddSetting(*p0);
    o.m_oGroup.AddSetting(*p1);
    qIRsRuntime* const pR0 = o.m_oPool.m_vpRuntimes[0];
    o.m_oGroup.m_vpSettings[0] = p1;
    o.m_oGroup.m_vpSettings[1] = p0;
    // Both slots still ask for B, so the classes match and each runtime just receives the settings
    // now at its index.
    o.m_oGroup._SettingsListModified();
    EXPECT_EQ(pR0, o.m_oPool.m_vpRuntimes[0]);
    EXPECT_EQ(p1, pR0->GetSettings());
}

TEST(qRsSettings, AnEmptyGroupWithAnEmptyPoolDoesNothing)
{
    struct qCCountingPool : qCRsRuntimePool
    {
        void RuntimeAdd(qIRsRuntime&) override { ++m_uHooks; }
        void RuntimeRemove(qIRsRuntime&) override { ++m_uHooks; }
        unsigned int m_uHooks = 0;
    } oPool;
    qCGroup oGroup;
    // Zero settings match zero runtimes, so the call takes the keeping path with nothing to visit.
    oGroup.SynchronizeRuntimePool(oPool);
    EXPECT_EQ(0u, oPool.m_vpRuntimes.GetLength());
    EXPECT_EQ(0u, oPool.m_uHooks);
}

TEST(qRsSettings, ATraverserRefusingTheSecondStopsThere)
{
    qSOwner o;
    for (int i = 0; i < 3; ++i)
        o.m_oGroup.AddSetting(*NewSettings(i, false));
    struct qSTraverser : qIRsRuntimeTraverser
    {
        // The first visit gives 1 and goes on, the second gives 2 and returns false, so the third
        // runtime is not reached.
        bool Traverse(qIRsRuntime&) override { return ++m_uVisits != 2; }
        unsigned int m_uVisits = 0;
    } oTraverser;
    EXPECT_FALSE(o.m_oPool.TraverseRuntimes(oTraverser));
    EXPECT_EQ(2u, oTraverser.m_uVisits);
}

TEST(qRsSettings, DeletingSettingsTheGroupDoesNotHoldLeavesThemAlone)
{
    qSOwner o;
    o.m_oGroup.AddSetting(*NewSettings(1, false));
    // Taken after the first add, so that any further callback would show as a difference.
    unsigned int const uCallbacks = o.m_uCallbacks;
    qCSettings* const pStranger = NewSettings(9, false);
    o.m_oGroup.DeleteSetting(*pStranger);
    EXPECT_EQ(9, pStranger->m_iValue);   // still alive (ASan would see a use after free)
    EXPECT_EQ(uCallbacks, o.m_uCallbacks);
    EXPECT_EQ(1u, o.m_oGroup.m_vpSettings.GetLength());
    // The group never took ownership, so the test destroys it.
    pStranger->GetMetaClass()->DestroyObject(pStranger);
}

TEST(qRsSettings, CloningAppendsAnIndependentDeepCopy)
{
    qSOwner o;
    qCSettings* const p0 = NewSettings(7, true);
    o.m_oGroup.AddSetting(*p0);
    // The copy goes through AddSetting, so the callback also gives it a runtime.
    o.m_oGroup.CloneSetting(*p0);
    ASSERT_EQ(2u, o.m_oGroup.m_vpSettings.GetLength());
    auto* const pCopy = static_cast<qCSettings*>(o.m_oGroup.m_vpSettings[1]);
    EXPECT_NE(p0, pCopy);
    EXPECT_EQ(7, pCopy->m_iValue);
    EXPECT_TRUE(pCopy->m_bB);
    // Writing to the original shows that the copy shares no storage with it.
    p0->m_iValue = 8;
    EXPECT_EQ(7, pCopy->m_iValue);
    EXPECT_EQ("BB", o.Classes());
}

TEST(qRsSettings, GroupsRoundTripAndTheLoadedSettingsListenToTheirGroup)
{
    qCGroup oSaved;
    oSaved.AddSetting(*NewSettings(3, false));
    oSaved.AddSetting(*NewSettings(4, true));
    qCMemoryTextStream oText;
    ASSERT_TRUE(qISerializable::SaveContentToTextStream(oSaved, oText));
    qCMemoryBinaryStream oBinary;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(oSaved, oBinary));

    qCGroup oFromText, oFromBinary;
    // Gives the load something to replace: the group must end with the two stored settings, not
    // three.
    oFromText.AddSetting(*NewSettings(99, false));   // replaced by the load, not leaked
    ASSERT_TRUE(qISerializable::LoadContentFromTextStream(oFromText, oText)) << oText.m_sContent.m_sz;
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oFromBinary, oBinary));
    for (qCGroup* p : {&oFromText, &oFromBinary})
    {
        ASSERT_EQ(2u, p->m_vpSettings.GetLength());
        EXPECT_EQ(3, static_cast<qCSettings*>(p->m_vpSettings[0])->m_iValue);
        EXPECT_TRUE(static_cast<qCSettings*>(p->m_vpSettings[1])->m_bB);
        // The listener is a base of the group, so p is converted to that base for the comparison.
        for (unsigned int u = 0; u < 2; ++u)
            EXPECT_EQ(p, p->m_vpSettings[u]->m_pListener);
    }

    // A length past the limit fails before anything is made.
    std::string sText = oText.m_sContent.m_sz;
    // The exact stored line is needed because the edits below replace it at this position.
    std::string const sLength = "u|Vector.Length=2\n";
    size_t const uAt = sText.find(sLength);
    ASSERT_NE(std::string::npos, uAt) << sText;
    for (char const* szLength : {"1000001", "4294967295"})
    {
        // Each round edits a fresh copy, so uAt stays valid and replacements do not pile up.
        std::string sLong = sText;
        sLong.replace(uAt, sLength.size(), std::string("u|Vector.Length=") + szLength + "\n");
        qCMemoryTextStream oLong;
        oLong.m_sContent = sLong.c_str();
        qCGroup oRefused;
        EXPECT_FALSE(qISerializable::LoadContentFromTextStream(oRefused, oLong)) << szLength;
        EXPECT_EQ(0u, oRefused.m_vpSettings.GetLength());
    }

    // The older block-framed vector: a header of type names before the real
    // length and one more value after the elements.
    std::string sBlock = sText;
    // The original length line is replaced by the whole header, whose last line again gives the
    // length 2 that the elements need.
    sBlock.replace(uAt, sLength.size(),
                   "u|Vector.Length=2864386321\ns|ClassName=qCTVector\nu|=1\nu|=2\n"
                   "s|ClassName=qISerializable\nu|=1\nu|=2\nu|Vector.Length=2\n");
    // Inserted before the last closing brace, which puts the extra value after the elements.
    sBlock.insert(sBlock.rfind("}"), "u|End=0\n");
    qCMemoryTextStream oBlock;
    oBlock.m_sContent = sBlock.c_str();
    qCGroup oFromBlock;
    ASSERT_TRUE(qISerializable::LoadContentFromTextStream(oFromBlock, oBlock)) << sBlock;
    ASSERT_EQ(2u, oFromBlock.m_vpSettings.GetLength());
    // Reading 4 from the second element shows that the header was consumed and the elements stayed
    // aligned.
    EXPECT_EQ(4, static_cast<qCSettings*>(oFromBlock.m_vpSettings[1])->m_iValue);
}

// The editor sees the group's settings as one reflected list.
TEST(qRsSettings, TheGroupReflectsItsSettingsListOnce)
{
    qCMetaClass const& roGroup = *static_cast<qCMetaClass const*>(qCTRegisterClass<qIRsSettingsGroup>::MetaClass());
    // Looked up on the base group, the class whose id lets StaticConstructor go on to register the
    // list.
    ASSERT_EQ(1u, roGroup.GetAttributes().GetLength());
    qIMetaAttribute const& roList = *roGroup.GetAttributes()[0];
    EXPECT_STREQ("m_vpSettings", roList.GetName().m_sz);
    EXPECT_STREQ("Settings list", roList.GetLabel().m_sz);
    qCGroup oGroup;
    // The registered offset is relative to the group subobject, so the check measures from a base
    // reference.
    qIRsSettingsGroup const& roBase = oGroup;
    EXPECT_EQ(reinterpret_cast<char const*>(&roBase.m_vpSettings) - reinterpret_cast<char const*>(&roBase),
              static_cast<std::ptrdiff_t>(roList.GetAttributeOffset(0)));
    // A derived group finds it through its base and adds no copy of its own.
    qCMetaClass const& roDerived = *static_cast<qCMetaClass const*>(qCTRegisterClass<qCGroup>::MetaClass());
    EXPECT_EQ(0u, roDerived.GetAttributes().GetLength());
    // The same attribute object comes back, not an equal copy.
    EXPECT_EQ(&roList, roDerived.FindAttribute(roList.GetId(), true));
}

namespace qRsTest
{
class qCAction : public qIResourceAction
{
public:
    explicit qCAction(int a_i) : m_i(a_i) {}
    int m_i;
};

// Newest first, each number followed by a space. The cast holds because these tests put nothing
// but qCAction on the list.
std::string ActionList()
{
    std::string s;
    // There is no list object while no action exists, and the result is then an empty string.
    if (qIResourceAction::List* const pList = qIResourceAction::GetGlobalList())
        for (qIResourceAction* p = pList->GetFirst(); !qIResourceAction::List::IsEnd(p); p = p->GetNext())
            s += std::to_string(static_cast<qCAction*>(p)->m_i) + " ";
    return s;
}
} // namespace qRsTest

TEST(qIResourceAction, IsAReflectedAccessAndEveryLiveActionIsOnTheProcessList)
{
    qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(116414615);
    ASSERT_NE(pClass, nullptr);
    EXPECT_STREQ(pClass->GetName().m_sz, "qIResourceAction");
    ASSERT_NE(pClass->GetSuperClass(), nullptr);
    EXPECT_EQ(pClass->GetSuperClass()->GetId(), qIAccess::c_uClassId);

    // The program defines no action: the list is unbuilt until one exists.
    EXPECT_EQ(qIResourceAction::GetGlobalList(), nullptr);
    {
        qRsTest::qCAction oA(1);
        {
            qRsTest::qCAction oB(2), oC(3);
            // Each new action goes to the front, so building 1, 2, 3 lists 3 2 1.
            EXPECT_EQ(qRsTest::ActionList(), "3 2 1 ");
        }
        // Leaving the inner scope destroys 3 and 2, and their destructors take them off the list.
        EXPECT_EQ(qRsTest::ActionList(), "1 ");
    }
    // When the last action goes, the list itself is gone too, not merely empty.
    EXPECT_EQ(qIResourceAction::GetGlobalList(), nullptr);
}
