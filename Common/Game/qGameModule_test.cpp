// The game module's registrations: the easing enumeration and its reads,
// the inert start-up hooks, the sample and test classes' editor look.
#include "Common/Game/qGameModule.h"

#include <gtest/gtest.h>

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Holds one easing value, stored through its own serialization.
class qCEaseHolder : public qISerializable
{
    // The classes declared for these tests take the ids 920970 to 920975 in a row, one each.
    qDECLARE_CLASS(qCEaseHolder, qISerializable, 920970)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override
    {
        return qSTSerialize<qSEase::EType>::Serialize(a_roSerializer, m_eEase, "Ease");
    }
    // Starts at 28, a value none of the load cases stores. A load that fails must leave 28 behind,
    // and one that succeeds must visibly change it.
    qSEase::EType m_eEase = qSEase::EaseOutBounce;
};

// The generated classes differ only in name and id. Their StaticConstructor is empty, so they set
// no category and the name alone decides what _qSetSampleTestGoClassIcons does with them.
#define GAME_MODULE_TEST_GO(Name, Id)                                                                                 \
    class Name : public qCGameObject                                                                                  \
    {                                                                                                                 \
        qDECLARE_CLASS(Name, qCGameObject, Id)                                                                        \
        static void StaticConstructor(qCMetaClass&) {}                                                                \
        unsigned int GetClassId() const override { return c_uClassId; }                                              \
    }
GAME_MODULE_TEST_GO(qCModuleSampleGo, 920971);
GAME_MODULE_TEST_GO(qCModuleTestGo, 920972);
// Carries both words and must end in the Sample category, which pins the order of the two name
// checks.
GAME_MODULE_TEST_GO(qCModuleSampleTestGo, 920973);
// Carries neither word, so the function returns before touching its category or icon.
GAME_MODULE_TEST_GO(qCModulePlainGo, 920974);
#undef GAME_MODULE_TEST_GO

// A test kind already given a category of its own keeps it.
class qCModuleBuiltTestGo : public qCGameObject
{
    qDECLARE_CLASS(qCModuleBuiltTestGo, qCGameObject, 920975)
    static void StaticConstructor(qCMetaClass& a_roMetaClass)
    {
        // Chosen while the class is being set up, before any test runs. The name contains "Test",
        // so only the check for an already chosen category keeps it in Build.
        qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Build());
    }
    unsigned int GetClassId() const override { return c_uClassId; }
};
} // namespace
qIMPLEMENT_CLASS(qCEaseHolder);
qIMPLEMENT_CLASS(qCModuleSampleGo);
qIMPLEMENT_CLASS(qCModuleTestGo);
qIMPLEMENT_CLASS(qCModuleSampleTestGo);
qIMPLEMENT_CLASS(qCModulePlainGo);
qIMPLEMENT_CLASS(qCModuleBuiltTestGo);

TEST(qGameModule, EasingEnumeration)
{
    // Looks the enumeration up by class id, as registered; the cast also gives null if the id
    // belongs to a class that is not an enumeration.
    qCEnumMetaClass const* const pEnum = dynamic_cast<qCEnumMetaClass const*>(
        qCMetaClassLister::GrabInstance().TryFindMetaClass(qTEnumClassId<qSEase::EType>));
    ASSERT_NE(pEnum, nullptr);
    EXPECT_STREQ(pEnum->GetName().m_sz, "qSEase::EType");
    // Written out here: the label table and the enumeration must agree with
    // this list, not merely with each other.
    static char const* const c_aszNames[] = {
        "EaseInSine",    "EaseOutSine",    "EaseInOutSine",    "EaseInQuad",    "EaseOutQuad",    "EaseInOutQuad",
        "EaseInCubic",   "EaseOutCubic",   "EaseInOutCubic",   "EaseInQuart",   "EaseOutQuart",   "EaseInOutQuart",
        "EaseInQuint",   "EaseOutQuint",   "EaseInOutQuint",   "EaseInExpo",    "EaseOutExpo",    "EaseInOutExpo",
        "EaseInCirc",    "EaseOutCirc",    "EaseInOutCirc",    "EaseInBack",    "EaseOutBack",    "EaseInOutBack",
        "EaseInElastic", "EaseOutElastic", "EaseInOutElastic", "EaseInBounce",  "EaseOutBounce",  "EaseInOutBounce",
    };
    // An assertion rather than an expectation, so the loop below never asks for a value past the
    // end of a shorter table.
    ASSERT_EQ(pEnum->GetEnumValuesCount(), 30u);
    for (unsigned int u = 0; u < 30; ++u)
    {
        qCMetaEnumValue const& r = pEnum->GetEnumValue(u);
        // Spelled out as a number on purpose: a change of the base id fails here. The last value,
        // 29, has to have id 263398189.
        EXPECT_EQ(r.GetId(), 263398160 + u);
        EXPECT_EQ(r.GetValue(), static_cast<int>(u));
        EXPECT_STREQ(r.GetName().m_sz, c_aszNames[u]);
        EXPECT_STREQ(r.GetLabel().m_sz, c_aszNames[u]);
        EXPECT_STREQ(qSEase::GetLabel(u).m_sz, c_aszNames[u]);
    }

    // Reads accept 0 to 29; 30 and -1 fail and keep the value.
    qCEaseHolder oSaved;
    // EaseInQuad is fourth in the list above, so its stored number is 3.
    oSaved.m_eEase = qSEase::EaseInQuad;
    std::string const sText = qTestSaveText(oSaved);
    // The cases below work by swapping this exact line, so the test stops here if the saved text
    // does not contain it.
    ASSERT_NE(sText.find("i|Ease=3\n"), std::string::npos) << sText;
    struct
    {
        char const* m_szStored;
        bool m_bRead;
        qSEase::EType m_eAfter;
    } const aCases[] = {
        {"29", true, qSEase::EaseInOutBounce},
        {"0", true, qSEase::EaseInSine},
        {"30", false, qSEase::EaseOutBounce},
        {"-1", false, qSEase::EaseOutBounce},
    };
    // Each case loads into a new holder, so no result carries over from the case before. The
    // stored 30 is the first number past the range and -1 the first below it; both must leave the
    // 28 the holder began with.
    for (auto const& r : aCases)
    {
        qCEaseHolder oLoaded;
        // The whole line is swapped, key and line end included, so a 3 elsewhere in the text stays
        // as it is. For the first case the text then reads "i|Ease=29".
        EXPECT_EQ(qTestLoadText(qTestReplace(sText, "i|Ease=3\n", std::string("i|Ease=") + r.m_szStored + "\n"), oLoaded),
                  r.m_bRead)
            << r.m_szStored;
        EXPECT_EQ(oLoaded.m_eEase, r.m_eAfter) << r.m_szStored;
    }
    // The same value through the binary form. The holder starts at 28, so finding EaseInQuad shows
    // that it came from the saved bytes.
    qCEaseHolder oBinary;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oSaved), oBinary));
    EXPECT_EQ(oBinary.m_eEase, qSEase::EaseInQuad);
}

TEST(qGameModule, StartUpHooksAreRegisteredAndInert)
{
    // Priorities are written as plain numbers, so the two hooks registered through named constants
    // are held to 3000 and 990 as well.
    struct
    {
        qCGlobalFunction::tFunction m_pf;
        unsigned int m_uPriority;
    } const aHooks[] = {
        {&_qLoadFbxDynamicModule, 8999},
        {&_qRegisterImportersIntoClasses, 6999},
        {&_qGameBuildInfos, 3000},
        {&_qSetAllSampleTestGoClassIcon, 990},
    };
    for (auto const& r : aHooks)
    {
        unsigned int uFound = 0;
        qCTNodeList<qCGlobalFunction, 0>* const pList = qCGlobalFunction::GetGlobalList();
        ASSERT_NE(pList, nullptr);
        // The end of the list is recognised through IsEnd, not by a null pointer. The walk covers
        // the whole list instead of stopping at the first match, so that a hook registered twice
        // is noticed.
        for (qCGlobalFunction* p = pList->GetFirst(); !pList->IsEnd(p); p = p->GetNext())
            if (p->m_pfFunction == r.m_pf)
            {
                ++uFound;
                EXPECT_EQ(p->GetPriority(), r.m_uPriority);
            }
        // Zero would mean the hook was never registered, and in that case the priority check
        // inside the loop would not have run at all.
        EXPECT_EQ(uFound, 1u) << r.m_uPriority;
        r.m_pf(true);                                   // nothing to see: they hold places only
        r.m_pf(false);
    }
    EXPECT_EQ(_qForceLoadGameTests(), 0);
    EXPECT_EQ(_qForceLoadGameSamples(), 0);
}

TEST(qGameModule, SampleAndTestClassesMoveToTheirCategories)
{
    struct
    {
        // Each row names a class, the category it must have beforehand and the one it must have
        // afterwards. The last two rows expect no change.
        qIMetaClass* m_pClass;
        qCGameObjectMetaClassCategory const& m_roBefore;
        qCGameObjectMetaClassCategory const& m_roCategory;
    } const aCases[] = {
        {qCTRegisterClass<qCModuleSampleGo>::ms_pMetaClass, qGameObjectMetaClassCategory::Default(), qGameObjectMetaClassCategory::Sample()},
        {qCTRegisterClass<qCModuleTestGo>::ms_pMetaClass, qGameObjectMetaClassCategory::Default(), qGameObjectMetaClassCategory::Test()},
        {qCTRegisterClass<qCModuleSampleTestGo>::ms_pMetaClass, qGameObjectMetaClassCategory::Default(), qGameObjectMetaClassCategory::Sample()},
        {qCTRegisterClass<qCModulePlainGo>::ms_pMetaClass, qGameObjectMetaClassCategory::Default(), qGameObjectMetaClassCategory::Default()},
        {qCTRegisterClass<qCModuleBuiltTestGo>::ms_pMetaClass, qGameObjectMetaClassCategory::Build(), qGameObjectMetaClassCategory::Build()},
    };
    for (auto const& r : aCases)
    {
        ASSERT_NE(r.m_pClass, nullptr);
        // Shows that the later category results from the call below. Classes are shared by the
        // whole process, so this holds only while nothing earlier has run the function on them.
        EXPECT_EQ(qIGameObject::GetMetaClassCategory(*r.m_pClass), r.m_roBefore) << r.m_pClass->GetName().m_sz;
        _qSetSampleTestGoClassIcons(*r.m_pClass);
        // By now the sample and test classes have left the default category, so the category step
        // is skipped and only the same icon is set again.
        _qSetSampleTestGoClassIcons(*r.m_pClass);       // a second pass changes nothing
        EXPECT_EQ(qIGameObject::GetMetaClassCategory(*r.m_pClass), r.m_roCategory) << r.m_pClass->GetName().m_sz;
    }
}
