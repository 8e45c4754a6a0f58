// One table of the particle objects' and the bone controllers' classes: ids,
// super classes, labels, versions, copy traps and abstract kinds; the
// particle component's properties with their units and categories, the
// script methods and the alpha-mode labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qParticlesEmitterLegacy3dObject.h"
#include "Common/Game/qBasicParticleGo.h"
#include "Common/Game/qGoCptParticle.h"
#include "Common/Game/qGoCptParticleEffect.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/qAnimCtrl.h"

// Checks the run-time class data of the particle and bone controller classes against literal
// tables, so that a changed id, label or version shows up as a failing row. The first test walks
// whole classes and then creates one controller through its class id. The second goes through the
// particle component's members by id, matches each to a table row by name, and samples members of
// related classes. The last compares the alpha-mode labels. No test relies on another having run.
TEST(ParticleGoRegistration, EveryClassWithItsIdSuperLabelVersionAndCopyTrap)
{
    struct Row
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        qIMetaClass const* pSuper;
        char const* szLabel;                // null: none given
        unsigned short uMajor, uMinor;
        // These say whether the class must have a copy and a default constructor entry. qIBoneCtrl
        // has neither, while the three controllers derived from it have both.
        bool bCopyable, bBuilt;
    };
    // The argument is a typed null pointer used only for its type: remove_pointer_t strips the
    // star to get the class, and nothing dereferences the pointer. Passing
    // (qCBasicParticleGo*)nullptr thus gives the meta class of qCBasicParticleGo.
    auto Meta = [](auto* p) { return qCTRegisterClass<std::remove_pointer_t<decltype(p)>>::ms_pMetaClass; };
    // The id tells the rows apart, not the label: 4062192 and 97598990 both carry "Particle
    // component".
    Row const aRows[] = {
        {Meta((qCParticlesEmitterLegacy3dObject*)nullptr), 5812, Meta((qCParticlesEmitter3dObject*)nullptr),
         "Particle Emitter", 1, 0, false, true},
        {Meta((qCGoCptParticle*)nullptr), 4062192, Meta((qCGoComponent*)nullptr), "Particle component", 1, 12, false,
         true},
        {Meta((qCGoCptParticleEffect*)nullptr), 97598990, Meta((qCGoComponent*)nullptr), "Particle component", 1, 1,
         false, true},
        {Meta((qCBasicParticleGo*)nullptr), 33607180, Meta((qCGameObject*)nullptr), "Basic particle emitter", 1, 1,
         false, true},
        {Meta((qCBasicParticleHolderGo*)nullptr), 33607181, Meta((qCPosRotGo*)nullptr), "Basic particle holder", 1, 0,
         false, true},
        {Meta((qIBoneCtrl*)nullptr), 1941910, nullptr, nullptr, 1, 0, false, false},
        {Meta((qCFixedBoneCtrl*)nullptr), 5642, Meta((qIBoneCtrl*)nullptr), nullptr, 1, 0, true, true},
        {Meta((qCRotateBoneCtrl*)nullptr), 5646, Meta((qIBoneCtrl*)nullptr), nullptr, 1, 0, true, true},
        {Meta((qCBoneCtrlLookAt*)nullptr), 5649, Meta((qIBoneCtrl*)nullptr), nullptr, 1, 0, true, true},
    };
    for (Row const& r : aRows)
    {
        ASSERT_NE(r.pClass, nullptr);
        SCOPED_TRACE(r.pClass->GetName().m_sz);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        // The lookup must return this very object, so if two classes of the table shared an id, at
        // least one of their rows would fail here.
        EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.uId), r.pClass);
        EXPECT_EQ(r.pClass->GetSuperClass(), r.pSuper);
        // The four bone controller rows have a null label and skip this check.
        if (r.szLabel)
        {
            EXPECT_STREQ(r.pClass->GetLabel().m_sz, r.szLabel);
        }
        EXPECT_EQ(qGetClassInfo(*r.pClass), qSClassInfo(r.uMajor, r.uMinor));
        // The constructor entries are reached through qCMetaClass, hence the cast down.
        // static_cast does no run-time check, so a class added to the table must have a
        // qCMetaClass behind its interface pointer.
        qCMetaClass const* const pMeta = static_cast<qCMetaClass const*>(r.pClass);
        EXPECT_EQ(pMeta->m_pfCopyConstruct != nullptr, r.bCopyable);
        EXPECT_EQ(pMeta->m_pfDefaultConstruct != nullptr, r.bBuilt);
    }
    // Created by class id, as the system does with controllers.
    qIMetaClass const* const pLookAt = qCMetaClassLister::GrabInstance().TryFindMetaClass(5649);
    qIBoneCtrl* const pCtrl = pLookAt->CreateObjectPtrT<qIBoneCtrl>();
    ASSERT_NE(pCtrl, nullptr);
    EXPECT_EQ(pCtrl->GetClassId(), 5649u);
    EXPECT_TRUE(pCtrl->PrecomputeWorldMatrix());
    // The meta class that created the object also destroys it, which keeps creation and release
    // paired.
    pLookAt->DestroyObject(pCtrl);

    qIMetaClass const* const pEmitter = Meta((qCBasicParticleGo*)nullptr);
    EXPECT_TRUE(qIGameObject::GetMetaClassCategory(*pEmitter) == qGameObjectMetaClassCategory::Render());
    EXPECT_EQ(qIGameObject::GetMetaClassEdition(*Meta((qCBasicParticleHolderGo*)nullptr)).m_sText,
              qCGameObjectEdition::Internal().m_sText);
}

// Walks a fixed id range instead of the table, so an id without a member, or a member whose name
// is not in the table, stops the test.
TEST(ParticleGoRegistration, TheParticleComponentsPropertiesUnitsAndCategories)
{
    struct Row
    {
        char const* szName;
        char const* szLabel;
        char const* szCategory;
        // With null here the loop does not look at the member's unit.
        qCUnit const* pUnit;                // null: none
    } const aRows[] = {
        {"GetEmitsOnStart/SetEmitsOnStart", "Emits on start", "General", nullptr},
        {"UIGetTextureRef/UISetTextureRef", "Texture", "General", nullptr},
        {"m_oColorRamp", "Color ramp", "General", nullptr},
        {"GetParticlePerSecond/SetParticlePerSecond", "Particles per second", "General", nullptr},
        {"GetParticleBatch/SetParticleBatch", "Particles at each impulse", "General", nullptr},
        {"GetLifeMean/SetLifeMean", "Life mean", "General", &qCUnit::S},
        {"GetLifeBias/SetLifeBias", "Life bias", "General", &qCUnit::S},
        {"GetSizeMean/SetSizeMean", "Size mean", "Size", &qCUnit::M},
        {"GetSizeBias/SetSizeBias", "Size bias", "Size", &qCUnit::M},
        {"GetSmallerWithLife/SetSmallerWithLife", "Gets smaller", "Size", nullptr},
        {"GetOrientWithSpeed/SetOrientWithSpeed", "Orient with speed", "Size", nullptr},
        {"GetAspectRatio/SetAspectRatio", "Aspect ratio", "Size", nullptr},
        {"m_oSizeRamp", "Size ramp", "Size", nullptr},
        {"GetRotSpeedMean/SetRotSpeedMean", "Rotation speed", "Dynamic", &qCUnit::Rad_S},
        {"GetRotSpeedBias/SetRotSpeedBias", "Rotation speed bias", "Dynamic", &qCUnit::Rad_S},
        {"GetPosMean/SetPosMean", "Position mean", "Dynamic", &qCUnit::M},
        {"GetPosBias/SetPosBias", "Position bias", "Dynamic", &qCUnit::M},
        {"GetSpeedMean/SetSpeedMean", "Speed mean", "Dynamic", &qCUnit::M_S},
        {"GetSpeedBias/SetSpeedBias", "Speed bias", "Dynamic", &qCUnit::M_S},
        {"GetAccelMean/SetAccelMean", "Acceleration mean", "Dynamic", &qCUnit::M_S2},
        {"GetAccelBias/SetAccelBias", "Acceleration bias", "Dynamic", &qCUnit::M_S2},
        {"GetTotalDuration/SetTotalDuration", "Duration", "Triggering", &qCUnit::S},
        {"m_oParticleSetting", "Particle setting", "", nullptr},
    };
    qIMetaClass const* const pClass = qCTRegisterClass<qCGoCptParticle>::ms_pMetaClass;
    std::vector<std::string> vSeen;
    // Both ends are included: 4062223 - 4062201 + 1 = 23 ids, one for each row. A property added
    // after the last id needs a new upper bound as well as a new row.
    for (unsigned int uId = 4062201; uId <= 4062223; ++uId)
    {
        qIMetaMember const* const p = static_cast<qCMetaClass const*>(pClass)->FindMember(uId, false);
        ASSERT_NE(p, nullptr) << uId;
        vSeen.push_back(p->GetName().m_sz);
        // vSeen.back() is a std::string, so == compares characters and not pointers. Rows may
        // stand in any order, because only the name is searched for.
        Row const* const pRow = std::find_if(std::begin(aRows), std::end(aRows),
                                             [&](Row const& r) { return vSeen.back() == r.szName; });
        ASSERT_NE(pRow, std::end(aRows)) << vSeen.back();
        EXPECT_STREQ(p->GetLabel().m_sz, pRow->szLabel) << pRow->szName;
        // EXPECT_STREQ tells a null pointer from a string, so a null category is replaced before
        // the comparison.
        EXPECT_STREQ(p->GetCategory().m_sz ? p->GetCategory().m_sz : "", pRow->szCategory) << pRow->szName;
        qCUnitConvert const* pUnit = nullptr;
        // A member that is not a property leaves pUnit null, which fails the ASSERT below if its
        // row names a unit.
        if (qIMetaProperty const* const pProperty = dynamic_cast<qIMetaProperty const*>(p))
            pUnit = &pProperty->m_oUnit;
        if (pRow->pUnit)
        {
            ASSERT_NE(pUnit, nullptr) << pRow->szName;
            // This compares addresses: the property must point at the shared qCUnit object itself,
            // not at an equal one.
            EXPECT_EQ(pUnit->m_pCompute, pRow->pUnit) << pRow->szName;
        }
    }
    // Each pass that gets this far has added one name, so this holds the table's length to the 23
    // ids walked.
    EXPECT_EQ(vSeen.size(), std::size(aRows));
    // The editor raises a negative life mean to 0.
    qIMetaProperty const* const pLife = pClass->FindProperty(4062206, false);
    ASSERT_NE(pLife, nullptr);
    float f = -1.0f;
    qCVariant oValue;
    // The variant is built over the address of f, and the test then reads f itself:
    // ApplyConstraints has to write through the variant, turning -1 into 0.
    oValue.Construct(&f, *qTGetNativeMetaClass<float>(), false);
    EXPECT_TRUE(pLife->ApplyConstraints(oValue));
    EXPECT_EQ(f, 0.0f);

    // Script methods and the editor's button.
    qIMetaClass const* const pEmitter = qCTRegisterClass<qCBasicParticleGo>::ms_pMetaClass;
    // Each lookup is asserted first because the next line dereferences its result; a missing
    // member ends the test instead of crashing it.
    ASSERT_NE(pEmitter->FindMethod(33607191, false), nullptr);
    EXPECT_STREQ(pEmitter->FindMethod(33607191, false)->GetName().m_sz, "Sc_Emit");
    ASSERT_NE(pEmitter->FindMethod(33607192, false), nullptr);
    EXPECT_STREQ(pEmitter->FindMethod(33607192, false)->GetLabel().m_sz, "Stop emission");
    ASSERT_NE(pEmitter->FindProperty(33607190, false), nullptr);
    EXPECT_STREQ(pEmitter->FindProperty(33607190, false)->GetLabel().m_sz, "Activate emission");
    qIMetaClass const* const pEffect = qCTRegisterClass<qCGoCptParticleEffect>::ms_pMetaClass;
    ASSERT_NE(pEffect->FindMethod(97598992, false), nullptr);
    EXPECT_STREQ(pEffect->FindMethod(97598992, false)->GetLabel().m_sz, "Emit one");
    ASSERT_NE(pEffect->FindAttribute(97598991, false), nullptr);
    EXPECT_STREQ(pEffect->FindAttribute(97598991, false)->GetLabel().m_sz, "Settings");
    // The legacy object's mean-and-bias pairs.
    qIMetaClass const* const pLegacy = qCTRegisterClass<qCParticlesEmitterLegacy3dObject>::ms_pMetaClass;
    char const* const aszLegacy[] = {"Size mean", "Size bias", "Life mean", "Life bias", "PPS mean", "PPS bias"};
    // The six ids are consecutive and in the order of the labels: u = 0 gives 5812001, "Size
    // mean", and u = 5 gives 5812006, "PPS bias". The bound must match the array's length.
    for (unsigned int u = 0; u < 6; ++u)
    {
        ASSERT_NE(pLegacy->FindProperty(5812001 + u, false), nullptr) << u;
        EXPECT_STREQ(pLegacy->FindProperty(5812001 + u, false)->GetLabel().m_sz, aszLegacy[u]);
    }
}

// Colour modes run without a gap from 0 to 2, so the array index serves as the mode; the material
// modes need it written out.
TEST(ParticleGoRegistration, AlphaModeLabels)
{
    char const* const aszColor[] = {"Opaque", "Fade with life", "Color ramp"};
    for (unsigned int u = 0; u < 3; ++u)
        EXPECT_STREQ(qSParticleColorAlphaMode::GetLabel(u), aszColor[u]);
    // The first value past the named modes must answer null, so callers can get a null label.
    EXPECT_EQ(qSParticleColorAlphaMode::GetLabel(3), nullptr);
    struct Row
    {
        // The listed modes jump from 2 to 4; with an array index instead, "Additive" would be
        // checked against mode 3.
        unsigned int uMode;
        char const* szLabel;
    } const aMaterial[] = {{0, "Opaque"}, {1, "Binary"}, {2, "Blend"}, {4, "Additive"}};
    for (Row const& r : aMaterial)
        EXPECT_STREQ(qCMaterial::GetAlphaModeLabel(r.uMode), r.szLabel);
}
