// One table of the composite effect, projectile, 3D icon and VFX window
// classes: ids, super classes, labels, versions, icons, copy traps and the
// names of their reflected members and script methods (icons and help texts
// are set but not kept by the meta items).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "Common/Game/qFxGo.h"
#include "Common/Game/qGoCpt3dIcon.h"
#include "Common/Game/qGoCptProjectile.h"
#include "Common/Game/qUIVfxWindow.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Reflection/qMetaProperty.h"

namespace
{
// Takes a list of pointers whose items have GetName, so the one helper serves attributes,
// properties and methods. The whole name must match, case included, and an empty list gives false.
template <class V>
bool qHasNamed(V const& a_rv, std::string const& a_s)
{
    for (auto const* p : a_rv)
        if (a_s == p->GetName().m_sz)
            return true;
    return false;
}
}   // namespace

// Walks a table with one row per class, then makes separate checks on the script methods of
// qCFxGo. To cover another class, add a row; a new rule for all of them goes into the loop.
TEST(FxRegistration, EveryClassWithItsMembersAndMethods)
{
    // Expected values for one class, written out by hand so that a changed id, version or name in
    // the registration shows up as a failure here.
    struct Row
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        qIMetaClass const* pSuper;
        char const* szLabel;                              // null: none given
        unsigned short uMajor, uMinor;
        // Names that must be present. The check goes one way: a member missing from the class
        // fails, while an extra one not listed here goes unnoticed, and an empty list checks
        // nothing.
        std::vector<std::string> vAttributes, vProperties, vMethods;
    };
    // The null pointer passed in only carries the type: the lambda deduces it, strips the pointer
    // and reads the static meta-class, so no object is ever built or dereferenced.
    auto Meta = [](auto* p) { return qCTRegisterClass<std::remove_pointer_t<decltype(p)>>::ms_pMetaClass; };
    Row const aRows[] = {
        {Meta((qCFxGo*)nullptr), 5413160, Meta((qCPosRotGo*)nullptr), "FX", 1, 3,
         {"m_oSignal", "m_bRandomizeSounds", "m_bPlayOnStart"}, {},
         {"Sc_Play", "Sc_PlayAt", "Sc_Stop", "Sc_StopImmediate", "Sc_ShowFx", "Sc_HideFx"}},
        {Meta((qCFxGoState*)nullptr), 137238228, Meta((qIGoState*)nullptr), "FX state", 1, 0, {"m_bIsPlaying"},
         {}, {}},
        {Meta((qCGoCptParticleDelay*)nullptr), 96756664, Meta((qCGoCptParticle*)nullptr), "Particle SubFx", 1, 1,
         {"m_fDelay", "m_sUiName"}, {}, {}},
        {Meta((qCGoCptParticleEffectDelay*)nullptr), 97599989, Meta((qCGoCptParticleEffect*)nullptr),
         "Particle SubEffect", 1, 1, {"m_fDelay", "m_sUiName"}, {}, {}},
        {Meta((qCGoCptProjectile*)nullptr), 6716586, Meta((qCGoComponent*)nullptr), "Projectile component", 1, 0,
         {}, {"UIGetGeometryRef/UISetGeometryRef"}, {}},
        {Meta((qCProjectileEmitter*)nullptr), 6558427, Meta((qCObjectEmitter*)nullptr), nullptr, 1, 0, {}, {}, {}},
        {Meta((qCEmitedProjectile*)nullptr), 6558423, Meta((qCGraphicDynamicSphere*)nullptr), nullptr, 1, 0, {}, {}, {}},
        {Meta((qCGoCpt3dIcon*)nullptr), 9326305, Meta((qCGoComponent*)nullptr), "3d icon component", 1, 2, {},
         {"UIGetTextureRef/UISetTextureRef", "GetPosOffset/SetPosOffset"}, {}},
        {Meta((qCUIVfxWindow*)nullptr), 263736416, Meta((qCUIWindow*)nullptr), nullptr, 1, 0, {}, {}, {}},
        {Meta((qCUIVfxWindowDesc*)nullptr), 263736480, Meta((qC2dElementDesc*)nullptr), "VFX Window", 1, 0, {}, {}, {}},
    };
    for (Row const& r : aRows)
    {
        // Stops the whole test, not just this row, because the lines below dereference the
        // pointer.
        ASSERT_NE(r.pClass, nullptr);
        // Adds the class name to failures raised in this pass, which would otherwise look alike
        // for each row.
        SCOPED_TRACE(r.pClass->GetName().m_sz);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        // Looking the id up must lead back to the same meta-class object, which also fails if
        // another class answers to that id.
        EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.uId), r.pClass);
        EXPECT_EQ(r.pClass->GetSuperClass(), r.pSuper);
        // A null label skips the comparison; it does not assert that the class has no label.
        if (r.szLabel)
        {
            EXPECT_STREQ(r.pClass->GetLabel().m_sz, r.szLabel);
        }
        EXPECT_EQ(qGetClassInfo(*r.pClass), qSClassInfo(r.uMajor, r.uMinor));
        // Each holds game-object pointers, components or nodes, copied by
        // serialization only; the state record alone is plain data.
        bool const bCopyable = r.pClass == Meta((qCFxGoState*)nullptr);
        EXPECT_EQ(static_cast<qCMetaClass const*>(r.pClass)->m_pfCopyConstruct != nullptr, bCopyable) << "copies trap";
        for (std::string const& s : r.vAttributes)
            EXPECT_TRUE(qHasNamed(r.pClass->GetAttributes(), s)) << s;
        // An accessor pair is a single property whose name is getter and setter joined by a slash,
        // so the joined text is compared as a whole.
        for (std::string const& s : r.vProperties)
            EXPECT_TRUE(qHasNamed(r.pClass->GetProperties(), s)) << s;
        for (std::string const& s : r.vMethods)
            EXPECT_TRUE(qHasNamed(r.pClass->GetMethods(), s)) << s;
    }
    // Not for scripts: facing from one target to another.
    EXPECT_FALSE(qHasNamed(Meta((qCFxGo*)nullptr)->GetMethods(), "Sc_PlayAtToward"));
    qIMetaMethod const* pPlayAt = nullptr;
    // Finds the method by name rather than by position, so the order of registration does not
    // matter.
    for (qIMetaMethod const* p : Meta((qCFxGo*)nullptr)->GetMethods())
        if (std::string(p->GetName().m_sz) == "Sc_PlayAt")
            pPlayAt = p;
    ASSERT_NE(pPlayAt, nullptr);
    // The count has to be settled before argument 0 is fetched below, hence an assert that ends
    // the test instead of an expectation.
    ASSERT_EQ(pPlayAt->GetArgumentsCount(), 1u);
    EXPECT_STREQ(const_cast<qIMetaMethod*>(pPlayAt)->GrabArgument(0).GetName().m_sz, "Target");
}
