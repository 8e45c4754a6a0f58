// One table of the sound and visual-effect classes: ids, super classes,
// labels, versions, the game objects' category and option flag, copy traps,
// reflected member ids and script-method ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qBasicSoundGo.h"
#include "Common/Engine/qVisualEffectParticle.h"
#include "Common/Game/qScheduledVfx.h"
#include "Common/Game/qSoundCall.h"
#include "Common/Game/qVfxGo.h"
#include "Common/Game/qVfxCineBlocs.h"
#include "Common/Game/qVisualEffectSound.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Reflection/qMetaProperty.h"

// Checks what the sound and effect classes registered with reflection against a table written by
// hand. Each row is compared with its meta class for id, super class, label, version and copy
// support, and its attribute and method ids are looked up; rows with a category get two further
// checks as game objects. After the loop come checks that fit no column, such as which effect
// classes can be built and what a copied effect keeps. The ids are repeated as literals, so a
// changed registration fails here.
TEST(SoundRegistration, EveryClassWithItsMembersAndMethods)
{
    struct Row
    {
        // Both meta class pointers are filled in when the table is built, which relies on the
        // classes being registered before the test body runs.
        qIMetaClass const* pClass;
        unsigned int uId;
        qIMetaClass const* pSuper;
        char const* szLabel;                              // null: none given
        unsigned short uMajor, uMinor;
        qCGameObjectMetaClassCategory const* pCategory;   // game objects only
        // Lists ids that must be found; further members of a class do not fail the test.
        std::vector<unsigned int> vAttributes, vMethods;
    };
    // The argument is a typed null pointer that serves to deduce the class; it is never
    // dereferenced, so abstract classes can be named the same way.
    auto Meta = [](auto* p) { return qCTRegisterClass<std::remove_pointer_t<decltype(p)>>::ms_pMetaClass; };
    // A null super class is a real expectation, compared like any other: the two scheduled effect
    // classes must report none. A null label, in contrast, skips the label check.
    Row const aRows[] = {
        {Meta((qCSoundDesc*)nullptr), 151943977, Meta((qISerializable*)nullptr), "Sound component", 1, 8, nullptr, {}, {}},
        {Meta((qCGoCptSound*)nullptr), 3842226, Meta((qCGoComponent*)nullptr), "Sound component", 1, 9, nullptr,
         {151948983}, {}},
        {Meta((qCGoCptSoundDelay*)nullptr), 96756479, Meta((qCGoCptSound*)nullptr), "Sound SubFx", 1, 1, nullptr,
         {96756533, 102256800}, {}},
        {Meta((qCGoCptMusic*)nullptr), 34968648, Meta((qCGoComponent*)nullptr), "Music component", 1, 0, nullptr,
         {34968557}, {}},
        {Meta((qCVFxSettingsGo*)nullptr), 5413161, Meta((qIImmaterialGo*)nullptr), "VFX Settings", 1, 0, nullptr, {},
         {}},
        {Meta((qCVFxGo*)nullptr), 5413162, Meta((qCPosRotGo*)nullptr), "VFX Instance", 1, 2, nullptr, {}, {}},
        {Meta((qCBasicSoundGo*)nullptr), 43622535, Meta((qCGameObject*)nullptr), "Basic 3d sound", 1, 2,
         &qGameObjectMetaClassCategory::Audio(), {173289437, 173289438},
         {43623156, 173288821, 173288822, 43623157, 43623158}},
        {Meta((qCBasicMusicGo*)nullptr), 43623200, Meta((qCGameObject*)nullptr), "Basic music", 1, 1,
         &qGameObjectMetaClassCategory::Audio(), {43623119}, {64503834, 64503953}},
        {Meta((qCSoundCall*)nullptr), 206885100, Meta((qIGameCall*)nullptr), "Play sound", 1, 0, nullptr, {}, {}},
        {Meta((qCSpatiatializedEventReceiverGo*)nullptr), 202310629, Meta((qCGameObject*)nullptr),
         "Basic spatialized event receiver", 1, 0, &qGameObjectMetaClassCategory::Code(),
         {239197327, 239197326, 239197325}, {}},
        {Meta((qCSpatiatializedEventGameCall*)nullptr), 202310188, Meta((qIGameCall*)nullptr), "Spatialized Event", 1, 0,
         nullptr, {202310247, 202310248, 202310249}, {}},
        {Meta((qIVisualEffectSetting*)nullptr), 136134186, Meta((qIRsSettings*)nullptr), nullptr, 1, 1, nullptr, {}, {}},
        {Meta((qIVisualEffect*)nullptr), 136134277, Meta((qIRsRuntime*)nullptr), nullptr, 1, 0, nullptr, {}, {}},
        {Meta((qCVisualEffectSettings*)nullptr), 136134221, Meta((qIRsSettingsGroup*)nullptr), "Visual effect", 1, 0,
         nullptr, {}, {}},
        {Meta((qCVisualEffectParticleSetting*)nullptr), 136134406, Meta((qIVisualEffectSetting*)nullptr),
         "VFX Particle", 1, 0, nullptr, {}, {}},
        {Meta((qCVisualEffectParticle*)nullptr), 136134523, Meta((qIVisualEffect*)nullptr), "Visual effect particle", 1,
         0, nullptr, {}, {}},
        {Meta((qCVisualEffectSoundSetting*)nullptr), 203875827, Meta((qIVisualEffectSetting*)nullptr), "VFX Sound", 1,
         0, nullptr, {}, {}},
        {Meta((qCVisualEffectSound*)nullptr), 203875824, Meta((qIVisualEffect*)nullptr), "Visual effect sound", 1, 0,
         nullptr, {}, {}},
        {Meta((qCScheduledVfxSettings*)nullptr), 5413163, Meta((qISerializable*)nullptr), "Scheduled VFX Settings", 1,
         2, nullptr, {}, {}},
        {Meta((qCScheduledVfx*)nullptr), 51414162, nullptr, nullptr, 1, 0, nullptr, {}, {}},
        {Meta((qCScheduledVfxPool*)nullptr), 51424163, nullptr, nullptr, 1, 0, nullptr, {}, {}},
        {Meta((qCVfxControlCineBloc*)nullptr), 127740852, Meta((qIDurationCineBloc*)nullptr), "VFX Schedule", 1, 1,
         nullptr, {}, {}},
        {Meta((qCVfxEventCineBloc*)nullptr), 127731852, Meta((qICineBloc*)nullptr), "Game Named Event", 1, 1, nullptr,
         {}, {}},
    };
    // Copied by reflection: the effect base, which copies its settings pointer.
    qIMetaClass const* const apCopyable[] = {Meta((qIVisualEffect*)nullptr)};
    for (Row const& r : aRows)
    {
        // Asserted because the rest of the loop body dereferences the pointer, starting with the
        // trace on the next line.
        ASSERT_NE(r.pClass, nullptr);
        // Adds the class name to failures inside the loop; without it a mismatch would not tell
        // which row it belongs to.
        SCOPED_TRACE(r.pClass->GetName().m_sz);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        // Looking the id up must lead back to the very same object, so a class missing from the
        // lister, or hidden by another with the same id, is caught here.
        EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.uId), r.pClass);
        EXPECT_EQ(r.pClass->GetSuperClass(), r.pSuper);
        if (r.szLabel)
        {
            EXPECT_STREQ(r.pClass->GetLabel().m_sz, r.szLabel);
        }
        EXPECT_EQ(qGetClassInfo(*r.pClass), qSClassInfo(r.uMajor, r.uMinor));
        bool const bCopyable = std::find(std::begin(apCopyable), std::end(apCopyable), r.pClass) != std::end(apCopyable);
        // A null copy constructor pointer marks a class that reflection cannot copy. The check
        // works in both directions: a class that becomes copyable fails until it is added to
        // apCopyable, and a listed one that stops being copyable fails too.
        EXPECT_EQ(static_cast<qCMetaClass const*>(r.pClass)->m_pfCopyConstruct != nullptr, bCopyable) << "copies trap";
        for (unsigned int u : r.vAttributes)
            EXPECT_NE(r.pClass->FindAttribute(u, false), nullptr) << u;
        for (unsigned int u : r.vMethods)
            EXPECT_NE(r.pClass->FindMethod(u, false), nullptr) << u;
        // Rows without a category end here, so a check meant for all classes has to stand above
        // this line.
        if (!r.pCategory)
            continue;
        EXPECT_TRUE(qIGameObject::GetMetaClassCategory(*r.pClass) == *r.pCategory);
        EXPECT_TRUE(r.pClass->HasFlag(qIMetaItem::c_uFlagOption2));
    }
    // Ties the numeric id to its script name; the table alone would accept any method registered
    // under that id.
    EXPECT_EQ(qCTRegisterClass<qCBasicSoundGo>::ms_pMetaClass->FindMethod(43623157, false)->GetName(),
              "Sc_SetGaspDuration"_qs);
    // The effect settings' base is never built; the effect base and instances are.
    auto Built = [&](auto* p) { return static_cast<qCMetaClass const*>(Meta(p))->m_pfDefaultConstruct != nullptr; };
    EXPECT_FALSE(Built((qIVisualEffectSetting*)nullptr));
    EXPECT_TRUE(Built((qIVisualEffect*)nullptr));
    EXPECT_TRUE(Built((qCScheduledVfx*)nullptr));
    qCVisualEffectSoundSetting oSetting;
    qIVisualEffect oEffect;
    // The effect points to a setting it does not own; both are locals, with the setting declared
    // first so that it is destroyed last.
    oEffect.m_pSettings = &oSetting;
    qIVisualEffect* const pCopy = Meta((qIVisualEffect*)nullptr)->CreateObjectCopyPtrT(oEffect);
    ASSERT_NE(pCopy, nullptr);
    // The copy must share the original's settings object, so this compares addresses and not
    // contents.
    EXPECT_EQ(pCopy->m_pSettings, &oSetting);
    // The copy was created through its meta class, so it is destroyed through it as well.
    pCopy->GetMetaClass()->DestroyObject(pCopy);
}

// The gasp duration reads and writes seconds through scripts, the delay and
// the radii are shown in seconds and metres; the music reference is edited
// through its accessors.
TEST(SoundRegistration, UnitsOfTimesAndDistancesAndTheMusicReferenceProperty)
{
    qIMetaClass const* const pSound = qCTRegisterClass<qCBasicSoundGo>::ms_pMetaClass;
    qIMetaMethod* const pSet = pSound->FindMethod(43623157, false);
    qIMetaMethod* const pGet = pSound->FindMethod(43623158, false);
    ASSERT_NE(pSet, nullptr);
    ASSERT_NE(pGet, nullptr);
    // Asserted before argument 0 is taken, because that access needs at least one argument to
    // exist.
    ASSERT_EQ(pSet->GetArgumentsCount(), 1u);
    // Units are compared by the address of the shared unit object, so an equal unit defined
    // elsewhere would not pass. The setter carries the unit on its argument and the getter on its
    // return value.
    EXPECT_EQ(pSet->GrabArgument(0).m_oUnit.m_pCompute, &qCUnit::S);
    EXPECT_EQ(pGet->m_oReturn.m_oUnit.m_pCompute, &qCUnit::S);

    // Attributes editors show in seconds or metres.
    struct qSUnitRow
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        qCUnit const* pUnit;
    };
    // One delay in seconds and two radii in metres, the receiver's and the event call's. Each is
    // searched in the meta class of its own row, and the id streamed on failure tells which one is
    // wrong.
    for (qSUnitRow const r : {qSUnitRow{qCTRegisterClass<qCGoCptSoundDelay>::ms_pMetaClass, 96756533, &qCUnit::S},
                              qSUnitRow{qCTRegisterClass<qCSpatiatializedEventReceiverGo>::ms_pMetaClass, 239197327,
                                        &qCUnit::M},
                              qSUnitRow{qCTRegisterClass<qCSpatiatializedEventGameCall>::ms_pMetaClass, 202310248,
                                        &qCUnit::M}})
    {
        qIMetaAttribute const* const p = r.pClass->FindAttribute(r.uId, false);
        // Guards the dereference below and stops the test at the first id that is not found.
        ASSERT_NE(p, nullptr) << r.uId;
        EXPECT_EQ(p->m_oUnit.m_pCompute, r.pUnit) << r.uId;
    }

    qIMetaClass const* const pMusic = qCTRegisterClass<qCGoCptMusic>::ms_pMetaClass;
    qIMetaProperty* const pRef = pMusic->FindProperty(34968561, false);
    ASSERT_NE(pRef, nullptr);
    // The property has no name of its own: it is known by its getter and setter joined with a
    // slash, so renaming either accessor changes this text.
    EXPECT_STREQ(pRef->GetName().m_sz, "UIGetMusicRef/UISetMusicRef");
    EXPECT_STREQ(pRef->GetLabel().m_sz, "Music");
    // The property's type is the resource reference class, matched by meta class identity.
    EXPECT_EQ(pRef->m_pType, qCTRegisterClass<qCResourceRef>::MetaClass());
}
