// The external values object on timers: applying only to a resolved target of
// the set's class, the target class texts, the parents list (duplicates by
// name, only resolved parents of a matching class reach the set) and the
// stored form at minors 0 and 1.
#include "Common/Game/qExternalValuesGo.h"

#include <gtest/gtest.h>

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Game/qTimerGo.h"
#include "Common/Game/qToggleGo.h"
#include "Common/Reflection/qVariant_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// Resolves names from the game-call tests' table.
class qCExternalValuesTestGo : public qCExternalValuesGo
{
    qDECLARE_CLASS(qCExternalValuesTestGo, qCExternalValuesGo, 921417)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    // The second text is ignored, so "level:Timer" is found under the key "Timer" alone. A name
    // missing from the table gives null, which is how the tests get a pointer that stays
    // unresolved.
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const&) const override
    {
        auto const it = g_mGameCallTestObjects.find(std::string(a_rsName.m_sz, a_rsName.GetLength()));
        return it == g_mGameCallTestObjects.end() ? nullptr : it->second;
    }
};
qIMPLEMENT_CLASS(qCExternalValuesTestGo);

namespace
{
struct ExternalValuesFixture : ::testing::Test
{
    ExternalValuesFixture()
    {
        // The table is global and holds plain addresses of this fixture's members, so the
        // destructor has to erase the same four names. m_oValues is left out: nothing needs to
        // find it by name.
        for (auto& [sName, pObject] : std::initializer_list<std::pair<char const*, qCGameObject*>>{
                 {"Timer", &m_oTimer}, {"Toggle", &m_oToggle}, {"TimerValues", &m_oTimerParent}, {"ToggleValues", &m_oToggleParent}})
        {
            pObject->SetGoName(qCTStr<char>(sName));
            g_mGameCallTestObjects[sName] = pObject;
        }
        // The two parents differ in the class their sets are meant for; that difference decides
        // which of them may reach the set of m_oValues.
        m_oTimerParent.m_oValueSet.SetTargetMetaClassId(qCTimerGo::c_uClassId);
        m_oToggleParent.m_oValueSet.SetTargetMetaClassId(qCToggleGo::c_uClassId);
    }
    ~ExternalValuesFixture() override
    {
        for (char const* sz : {"Timer", "Toggle", "TimerValues", "ToggleValues"})
            g_mGameCallTestObjects.erase(sz);
    }
    // The set's value for the timer's loop duration.
    static void AddLoopDuration(qCExternalValueSet& a_roSet, float a_f)
    {
        qCExternalValue* const p = qCTRegisterClass<qCExternalValue>::ms_pMetaClass->CreateObjectPtrT<qCExternalValue>();
        // Field 8111 is the one the tests read back as m_fLoopDuration after Apply.
        p->SetMetaField(*qCTRegisterClass<qCTimerGo>::ms_pMetaClass->FindField(8111, false), false);
        p->SetValue(qTOwnedVariant(a_f));
        a_roSet._AddValue(*p);
    }

    qCTimerGo m_oTimer;
    qCToggleGo m_oToggle;
    qCExternalValuesTestGo m_oTimerParent, m_oToggleParent;
    // Declared last and so destroyed first, while the timer, the toggle and the parents it may
    // point to still exist.
    qCExternalValuesTestGo m_oValues;
};
} // namespace

TEST_F(ExternalValuesFixture, ApplyWritesOnlyIntoAResolvedTargetOfTheSetsClass)
{
    // 1.5 differs from the timer's initial 5.0, so the checks below can tell whether Apply wrote
    // anything.
    AddLoopDuration(m_oValues.m_oValueSet, 1.5f);
    m_oValues.m_oValueSet.SetTargetMetaClassId(qCTimerGo::c_uClassId);
    EXPECT_STREQ(m_oValues.GetTargetClassName().m_sz, "qCNullClass");
    m_oValues.m_pTarget.SetTargetName("level:Timer"_qs);
    // Setting the name alone resolves nothing on an object that is not registered. Apply has to
    // refuse, and the timer keeps its 5.0.
    EXPECT_FALSE(m_oValues.Apply()) << "not resolved";
    EXPECT_EQ(m_oTimer.m_fLoopDuration, 5.0f);

    // Registering resolves the name through ResolveGo; only from here on does the object know the
    // target's class.
    m_oValues.OnGameRegister();
    EXPECT_STREQ(m_oValues.GetTargetClassName().m_sz, "qCTimerGo");
    EXPECT_STREQ(m_oValues.GetTargetClassLabel().m_sz, "Timer");
    EXPECT_TRUE(m_oValues.Apply());
    EXPECT_EQ(m_oTimer.m_fLoopDuration, 1.5f);
    m_oValues.OnGameUnregister();

    // A target of another class than the set's (both from data) gets nothing.
    m_oValues.m_pTarget.SetTargetName("level:Toggle"_qs);
    m_oValues.OnGameRegister();
    // The pointer must be resolved here, or the refusal below would prove only what the unresolved
    // case has already shown.
    ASSERT_EQ(m_oValues.m_pTarget.Get(), &m_oToggle);
    EXPECT_FALSE(m_oValues.Apply());
    m_oValues.OnGameUnregister();
}

TEST_F(ExternalValuesFixture, ParentsDropDuplicatesAndOnlyMatchingResolvedOnesReachTheSet)
{
    m_oTimerParent.OnGameRegister();
    m_oValues.m_oValueSet.SetTargetMetaClassId(qCTimerGo::c_uClassId);
    // The list an editor hands over: pointers of nobody, by name only.
    qCExternalValuesGo::tParents vList;
    // Four names go in: one twice, one of another class and one that nothing resolves. Three
    // should stay in the list and one should reach the set.
    for (char const* sz : {"level:TimerValues", "level:TimerValues", "level:ToggleValues", "level:Nobody"})
        vList.AddParam(nullptr, static_cast<qCExternalValuesGo*>(nullptr), qSGoPtrContext::Default).SetTargetName(qCTStr<char>(sz));

    // Written through the reflected property, as the editor writes it.
    qIMetaField const* const pParents =
        static_cast<qCMetaClass const*>(qCTRegisterClass<qCExternalValuesGo>::ms_pMetaClass)->FindField(140872339, false);
    ASSERT_NE(pParents, nullptr);
    qCMetaTypeFullId oTypeId;
    pParents->GetType()->AppendId(oTypeId);
    std::vector<unsigned int> vTypeId;
    for (unsigned int u = 0; u < oTypeId.GetCount(); ++u)
        vTypeId.push_back(oTypeId.GetId(u));
    // The last id, 140872333, is the class id of qCExternalValuesGo: the property is typed down to
    // the class its pointers point to.
    EXPECT_EQ(vTypeId, (std::vector<unsigned int>{17615500, 8456, 17615506, 140872333}));
    qCVariant oValue;
    oValue.Construct(&vList, *pParents->GetType(), false);
    ASSERT_TRUE(pParents->SetValue(&m_oValues, oValue, 0xFFFFFFFFu, 0));
    ASSERT_EQ(m_oValues._Ui_GetParents().GetLength(), 3u);
    // Index 1 is the toggle's parent because the second "level:TimerValues" was dropped and the
    // later names moved up.
    EXPECT_STREQ(m_oValues._Ui_GetParents()[1].GetTargetName().m_sz, "level:ToggleValues");
    EXPECT_EQ(m_oValues._Ui_GetParents()[0].Get(), &m_oTimerParent) << "resolved";
    EXPECT_EQ(m_oValues._Ui_GetParents()[0].GetOwner(), &m_oValues) << "bound to the object";
    // Of the three names kept, the toggle's parent fails on its class and "level:Nobody" on
    // resolving, which leaves the timer's parent.
    ASSERT_EQ(m_oValues.m_oValueSet.GetParents().GetLength(), 1u);
    EXPECT_EQ(m_oValues.m_oValueSet.GetParents()[0], &m_oTimerParent.m_oValueSet);

    // Read back through the property: a copy holding the names.
    qCVariant oRead;
    pParents->_GetValue(&m_oValues, oRead, 0xFFFFFFFFu, 0);
    ASSERT_FALSE(oRead.IsEmpty());
    qCExternalValuesGo::tParents const& rvRead = oRead.GetValue<qCExternalValuesGo::tParents>();
    ASSERT_EQ(rvRead.GetLength(), 3u);
    EXPECT_NE(&rvRead, &m_oValues._Ui_GetParents());
    EXPECT_STREQ(rvRead[2].GetTargetName().m_sz, "level:Nobody");
    EXPECT_FALSE(rvRead[0].IsResolved());

    // The object's own list handed back keeps every name.
    m_oValues._Ui_SetParents(m_oValues._Ui_GetParents());
    // The argument was the member list itself, so emptying the member before reading the argument
    // would have lost all three names.
    ASSERT_EQ(m_oValues._Ui_GetParents().GetLength(), 3u);
    EXPECT_STREQ(m_oValues._Ui_GetParents()[2].GetTargetName().m_sz, "level:Nobody");
    EXPECT_EQ(m_oValues.m_oValueSet.GetParents().GetLength(), 1u);

    // A set of the toggle's class takes the toggle's parent only.
    m_oValues.m_oValueSet.SetTargetMetaClassId(qCToggleGo::c_uClassId);
    // oValue still holds the four names from above; only the set's class has changed, so the same
    // list now yields the other parent.
    ASSERT_TRUE(pParents->SetValue(&m_oValues, oValue, 0xFFFFFFFFu, 0));
    ASSERT_EQ(m_oValues.m_oValueSet.GetParents().GetLength(), 1u);
    EXPECT_EQ(m_oValues.m_oValueSet.GetParents()[0], &m_oToggleParent.m_oValueSet);
    m_oValues.m_oValueSet.SetTargetMetaClassId(qCTimerGo::c_uClassId);
    // Changing the class does not by itself rebuild the set's parents. The refresh does so from
    // the pointers already in the list, without the list being written again.
    m_oValues._RefreshValueSetParents();

    // The set's class 0: no parents at all.
    m_oValues.m_oValueSet.SetTargetMetaClassId(0);
    m_oValues._RefreshValueSetParents();
    EXPECT_EQ(m_oValues.m_oValueSet.GetParents().GetLength(), 0u);

    // The stored list keeps its names; loading leaves the set's parents alone.
    m_oValues.m_oValueSet.SetTargetMetaClassId(qCTimerGo::c_uClassId);
    AddLoopDuration(m_oValues.m_oValueSet, 2.0f);
    std::string const sText = qTestSaveText(m_oValues);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(m_oValues);
    // The first pass loads the text form and the second the binary form; both must give the same
    // result.
    for (int iBinary = 0; iBinary < 2; ++iBinary)
    {
        qCExternalValuesTestGo oLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vBinary, oLoaded) : qTestLoadText(sText, oLoaded));
        ASSERT_EQ(oLoaded._Ui_GetParents().GetLength(), 3u);
        EXPECT_STREQ(oLoaded._Ui_GetParents()[2].GetTargetName().m_sz, "level:Nobody");
        // The names are loaded, but the object is neither registered nor refreshed, so no parent's
        // set has been taken over yet.
        EXPECT_EQ(oLoaded.m_oValueSet.GetParents().GetLength(), 0u);
        EXPECT_EQ(oLoaded.m_oValueSet.GetValues().GetLength(), 1u);
    }
    // Minor 0 has no parents.
    std::string sMinor0 = qTestReplace(sText, "qCExternalValuesGo[140872333](1.1)", "qCExternalValuesGo[140872333](1.0)");
    // The set writes a vector of its own under the same header, so the search runs from the end:
    // the last header belongs to the parents. Everything from there is cut and the record's
    // closing brace put back.
    sMinor0 = sMinor0.substr(0, sMinor0.rfind("// typeof(_qCVector)")) + "}\n";
    qCExternalValuesTestGo oMinor0;
    ASSERT_TRUE(qTestLoadText(sMinor0, oMinor0)) << sMinor0;
    EXPECT_EQ(oMinor0._Ui_GetParents().GetLength(), 0u);
    m_oTimerParent.OnGameUnregister();
}

TEST_F(ExternalValuesFixture, AParentGoneLeavesNothingOfItsSetBehind)
{
    m_oValues.m_oValueSet.SetTargetMetaClassId(qCTimerGo::c_uClassId);
    m_oValues.m_pTarget.SetTargetName("level:Timer"_qs);
    // On the heap, unlike the fixture's parents, so that it can be freed in the middle of the
    // test.
    auto* const pParent = new qCExternalValuesTestGo;
    pParent->SetGoName("Short-lived"_qs);
    pParent->m_oValueSet.SetTargetMetaClassId(qCTimerGo::c_uClassId);
    // m_oValues gets no value of its own, so a loop duration of 3.0 can only have come through
    // this parent.
    AddLoopDuration(pParent->m_oValueSet, 3.0f);
    g_mGameCallTestObjects["Short-lived"] = pParent;
    qCExternalValuesGo::tParents vList;
    vList.AddParam(nullptr, static_cast<qCExternalValuesGo*>(nullptr), qSGoPtrContext::Default)
        .SetTargetName("level:Short-lived"_qs);
    m_oValues._Ui_SetParents(vList);
    ASSERT_EQ(m_oValues.m_oValueSet.GetParents().GetLength(), 1u);
    // Growing the list moves the pointers, which lets go of nothing.
    for (int i = 0; i < 40; ++i)
        m_oValues._Ui_AddParent();
    // If moving a pointer in memory counted as letting go, GoPtrUnresolving would have emptied the
    // set's parents during the 40 additions.
    ASSERT_EQ(m_oValues.m_oValueSet.GetParents().GetLength(), 1u);
    m_oValues.OnGameRegister();
    ASSERT_TRUE(m_oValues.Apply());
    EXPECT_EQ(m_oTimer.m_fLoopDuration, 3.0f) << "the parent's value";

    // The level goes: this object lets go of its pointers, then the parent is freed.
    m_oValues.OnGameUnregister();
    // Unregistering unresolves the parent pointers, and GoPtrUnresolving then empties the set's
    // parents. This has to happen before the delete below, since the set holds the address of the
    // parent's set.
    EXPECT_EQ(m_oValues.m_oValueSet.GetParents().GetLength(), 0u);
    // Without the erase, registering again below would resolve the name to freed memory.
    g_mGameCallTestObjects.erase("Short-lived");
    delete pParent;
    // Back to the initial value, so that a 3.0 afterwards could only be a leftover of the parent.
    m_oTimer.m_fLoopDuration = 5.0f;
    m_oValues.OnGameRegister();
    // True although nothing is written: the target is resolved and of the set's class, and having
    // no values to write is not a failure.
    EXPECT_TRUE(m_oValues.Apply()) << "reads nothing of the freed parent";
    EXPECT_EQ(m_oTimer.m_fLoopDuration, 5.0f);
    EXPECT_STREQ(m_oValues._Ui_GetParents()[0].GetTargetName().m_sz, "level:Short-lived") << "kept for saving";
    m_oValues.OnGameUnregister();
}

// Written by hand after the game-object part, a value of its own in each
// field: the set (its class id), the target, then two parents.
TEST_F(ExternalValuesFixture, AHandWrittenRecordFillsEachField)
{
    // A fresh object's own text supplies the game-object part, so the test does not depend on how
    // that part is written.
    qCExternalValuesTestGo oFresh;
    std::string const sFresh = qTestSaveText(oFresh);
    size_t const uSet = sFresh.find("=C9\n{\nu|TargetClassId=0\n");
    ASSERT_NE(uSet, std::string::npos) << sFresh;
    std::string const sPointer = "i|=2\ns|=";
    ASSERT_NE(sFresh.find(sPointer, uSet), std::string::npos) << sFresh;
    // Keeps the text up to the set and replaces everything after it: the set with class id 8110
    // and no values, the target's name, then a vector of two pointers.
    std::string const sHand = sFresh.substr(0, uSet) +
                              "=C9\n{\nu|TargetClassId=8110\n// typeof(_qCVector)\nu|Vector.Length=0\n}\n" +
                              sPointer + "level:Toggle\n// typeof(_qCVector)\nu|Vector.Length=2\n" + sPointer +
                              "level:ToggleValues\n" + sPointer + "level:Nobody\n}\n";
    qCExternalValuesTestGo o;
    ASSERT_TRUE(qTestLoadText(sHand, o)) << sHand;
    EXPECT_EQ(o.m_oValueSet.GetTargetMetaClassId(), qCTimerGo::c_uClassId);
    EXPECT_STREQ(o.m_pTarget.GetTargetName().m_sz, "level:Toggle");
    ASSERT_EQ(o._Ui_GetParents().GetLength(), 2u);
    EXPECT_STREQ(o._Ui_GetParents()[0].GetTargetName().m_sz, "level:ToggleValues");
    EXPECT_STREQ(o._Ui_GetParents()[1].GetTargetName().m_sz, "level:Nobody");
    EXPECT_EQ(o._Ui_GetParents()[1].GetOwner(), &o) << "bound to the object";
    // Saving gives back exactly the text that was loaded, so a field read and written in a
    // different order, or dropped, would show up here.
    EXPECT_EQ(qTestSaveText(o), sHand);
}

// The editor writes the target through the reflected property with a copy
// that is not resolved; code may hand a resolved pointer to an object not
// registered.
TEST_F(ExternalValuesFixture, SettingTheTargetGivesTheSetItsClass)
{
    qIMetaField const* const pTarget =
        static_cast<qCMetaClass const*>(qCTRegisterClass<qCExternalValuesGo>::ms_pMetaClass)->FindField(140872334, false);
    ASSERT_NE(pTarget, nullptr);
    // 77 is the class id the set starts with and belongs to neither class used here, so a row
    // expecting 77 shows that the class was left alone. Rows 1 and 2 resolve because the object is
    // registered, row 3 because the pointer handed over is resolved already.
    struct Row { bool bRegistered, bGivenResolved; char const* szName; unsigned int uClassId; } const aRows[] = {
        {true, false, "level:Timer", qCTimerGo::c_uClassId},
        {true, false, "level:Toggle", qCToggleGo::c_uClassId},
        {false, true, "level:Toggle", qCToggleGo::c_uClassId},
        {false, false, "level:Toggle", 77u},                    // nothing resolved: the class stays
        {true, false, "level:Nobody", 77u},
    };
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(std::string(r.szName) + (r.bRegistered ? " registered" : "") + (r.bGivenResolved ? " given resolved" : ""));
        qCExternalValuesTestGo o;
        o.m_oValueSet.SetTargetMetaClassId(77u);
        if (r.bRegistered)
            o.OnGameRegister();
        qCVariant oValue;
        pTarget->_GetValue(&o, oValue, 0xFFFFFFFFu, 0);
        ASSERT_FALSE(oValue.IsEmpty());
        // GetValue gives a const reference, and the pointer inside the variant has to be renamed
        // in place. Reading the property first provides a variant of the right type.
        auto& roGiven = const_cast<qCTGoPtr<qCGameObject>&>(oValue.GetValue<qCTGoPtr<qCGameObject>>());
        roGiven.SetTargetName(qCTStr<char>(r.szName));
        if (r.bGivenResolved)
        {
            ASSERT_NE(roGiven._TryToResolve(qSGoPtrResolvingChangeReason::Registration), nullptr);
        }
        ASSERT_TRUE(pTarget->SetValue(&o, oValue, 0xFFFFFFFFu, 0));
        EXPECT_STREQ(o.GetTargetPtr().GetTargetName().m_sz, r.szName);
        EXPECT_EQ(o.m_oValueSet.GetTargetMetaClassId(), r.uClassId);
        // The pointer handed over belongs to the variant, not to the object, so unregistering the
        // object would not let go of it.
        roGiven.Unresolve();
        if (r.bRegistered)
            o.OnGameUnregister();
    }
}
