// The particle classes as reflection knows them: ids, super classes,
// versions, and which of them may be copied.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Reflection/qVariant_testutil.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qParticlesMerger.h"
#include "Common/Render/qRenderTarget.h"
#include "Common/Render/qTexture.h"

// Compares what reflection holds about the particle classes with tables written out by hand, then
// uses the same registered fields to write values the way an editor would. The read-only tests
// cover ids, super classes, minor versions, copy support, labels and the ordered fields with their
// units and limits. The write tests look a field up by name on the class that registered it, call
// SetValue on a live object, and check both the stored value and the notices sent to a listener.
// The last test covers a write that must be refused because of ownership.
TEST(qParticleRegistration, Table)
{
    struct qSCase
    {
        qIMetaClass* m_pClass;
        unsigned int m_uId;
        qIMetaClass* m_pSuper;
        unsigned int m_uMinor;              // 0xFFFFFFFF: not checked
        bool m_bCopyable;
    };
    // Ids and minor versions are written as literals because they are part of the saved form: the
    // header of a stored emitter setting contains 79480026 with its version, so a changed id no
    // longer matches existing data. Among these rows the copyable ones are the runtime classes of
    // the effect, the four emitter shapes and the billboard renderer; settings, the runtime bases,
    // the tank and the 3d objects are not.
    qSCase const aCases[] = {
        {qCTRegisterClass<qCParticleTank>::MetaClass(), 5826, qCTRegisterClass<qIResource>::MetaClass(), 1, false},
        {qCTRegisterClass<qCPartHolder3dObject>::MetaClass(), 7864456, qCTRegisterClass<qI3dObject>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qCParticlesEmitter3dObject>::MetaClass(), 94473903, qCTRegisterClass<qCPartHolder3dObject>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qC3dParticleEffectSetting>::MetaClass(), 81621757, qCTRegisterClass<qIRsSettings>::MetaClass(), 4, false},
        {qCTRegisterClass<qC3dParticleEffect>::MetaClass(), 81621784, qCTRegisterClass<qIRsRuntime>::MetaClass(), 0xFFFFFFFF, true},
        {qCTRegisterClass<qCParticleEmittersSettings>::MetaClass(), 79479851, qCTRegisterClass<qIRsSettingsGroup>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qCParticleModifiersSettings>::MetaClass(), 79443520, qCTRegisterClass<qIRsSettingsGroup>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qCParticleRenderersSettings>::MetaClass(), 79644586, qCTRegisterClass<qIRsSettingsGroup>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qI3dParticleEmitterSetting>::MetaClass(), 79480026, qCTRegisterClass<qIRsSettings>::MetaClass(), 10, false},
        {qCTRegisterClass<qI3dParticleEmitter>::MetaClass(), 79480131, qCTRegisterClass<qIRsRuntime>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qI3dParticleEffectorSetting>::MetaClass(), 79442090, qCTRegisterClass<qIRsSettings>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qI3dParticleEffector>::MetaClass(), 1941972, qCTRegisterClass<qIRsRuntime>::MetaClass(), 0xFFFFFFFF, false},
        {qCTRegisterClass<qI3dParticleRendererSetting>::MetaClass(), 79644801, qCTRegisterClass<qIRsSettings>::MetaClass(), 0, false},
        {qCTRegisterClass<qI3dParticleRenderer>::MetaClass(), 79644799, qCTRegisterClass<qIRsRuntime>::MetaClass(), 0, false},
        {qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass(), 79481082, qCTRegisterClass<qI3dParticleEmitterSetting>::MetaClass(), 4, false},
        {qCTRegisterClass<qC3dParticleEmitterPoint>::MetaClass(), 79481044, qCTRegisterClass<qI3dParticleEmitter>::MetaClass(), 0xFFFFFFFF, true},
        {qCTRegisterClass<qC3dParticleEmitterBoxSettings>::MetaClass(), 114617859, qCTRegisterClass<qI3dParticleEmitterSetting>::MetaClass(), 0, false},
        {qCTRegisterClass<qC3dParticleEmitterBox>::MetaClass(), 114617852, qCTRegisterClass<qI3dParticleEmitter>::MetaClass(), 0xFFFFFFFF, true},
        {qCTRegisterClass<qC3dParticleEmitterCylinderSettings>::MetaClass(), 190544151, qCTRegisterClass<qI3dParticleEmitterSetting>::MetaClass(), 0, false},
        {qCTRegisterClass<qC3dParticleEmitterCylinder>::MetaClass(), 190544154, qCTRegisterClass<qI3dParticleEmitter>::MetaClass(), 0xFFFFFFFF, true},
        {qCTRegisterClass<qC3dParticleEmitterSphereSettings>::MetaClass(), 79622928, qCTRegisterClass<qI3dParticleEmitterSetting>::MetaClass(), 1, false},
        {qCTRegisterClass<qC3dParticleEmitterSphere>::MetaClass(), 79622919, qCTRegisterClass<qI3dParticleEmitter>::MetaClass(), 0xFFFFFFFF, true},
        {qCTRegisterClass<qI3dBillboardParticleRendererSettings>::MetaClass(), 79647733, qCTRegisterClass<qI3dParticleRendererSetting>::MetaClass(), 1, false},
        {qCTRegisterClass<qI3dBillboardParticleRenderer>::MetaClass(), 79647663, qCTRegisterClass<qI3dParticleRenderer>::MetaClass(), 0xFFFFFFFF, true},
    };
    for (qSCase const& r : aCases)
    {
        // Stops the test here, since every check below goes through the pointer.
        ASSERT_NE(r.m_pClass, nullptr);
        SCOPED_TRACE(r.m_uId);
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        // Compared by address, so both sides must come from the one meta class object of the super
        // class.
        EXPECT_EQ(r.m_pClass->GetSuperClass(), r.m_pSuper);
        if (r.m_uMinor != 0xFFFFFFFF)
        {
            // The version is a packed value; qSClassInfo takes the minor out of it.
            EXPECT_EQ(qSClassInfo(r.m_pClass->GetVersion()).m_uMinor, r.m_uMinor);
        }
        // The copy constructor pointer sits on the concrete qCMetaClass, hence the cast. A null
        // pointer is how a class says that it cannot be copied.
        EXPECT_EQ(static_cast<qCMetaClass*>(r.m_pClass)->m_pfCopyConstruct != nullptr, r.m_bCopyable);
    }
}

// The classes' labels, as the editor lists them.
TEST(qParticleRegistration, Labels)
{
    struct qSCase
    {
        qIMetaClass* m_pClass;
        char const* m_szLabel;
    };
    // A label is a text of its own and need not follow the class name: qCParticleModifiersSettings
    // is listed as "Effectors".
    qSCase const aCases[] = {
        {qCTRegisterClass<qC3dParticleEffectSetting>::MetaClass(), "Particle setting"},
        {qCTRegisterClass<qCParticleEmittersSettings>::MetaClass(), "Emitters"},
        {qCTRegisterClass<qCParticleModifiersSettings>::MetaClass(), "Effectors"},
        {qCTRegisterClass<qCParticleRenderersSettings>::MetaClass(), "Renderers"},
        {qCTRegisterClass<qC3dParticleEmitterBoxSettings>::MetaClass(), "Box emitter"},
        {qCTRegisterClass<qC3dParticleEmitterCylinderSettings>::MetaClass(), "Cylinder emitter"},
        {qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass(), "Point emitter"},
        {qCTRegisterClass<qC3dParticleEmitterSphereSettings>::MetaClass(), "Sphere emitter"},
    };
    for (qSCase const& r : aCases)
        EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
}

namespace
{
// Counts the settings' change notices.
class qCParticlePropertyListener : public qIRsSettingsListener
{
public:
    void DeleteSetting(qIRsSettings&) override {}
    void CloneSetting(qIRsSettings&) override {}
    void SettingValueModified(qIRsSettings&) override { ++m_uModified; }
    // Keeps counting over all objects that share the listener, so a test sets it to 0 before the
    // writes it wants to count.
    unsigned int m_uModified = 0;
};


// Walks one class's chain from the newest field to the oldest and returns the first match, or
// null. The chain holds the fields registered on that class alone, so an inherited property has to
// be looked up on the base that declares it. The name is the full accessor pair, or the attribute
// name for a field without accessors.
qIMetaField const* _qParticleFindField(qIMetaClass const& a_roClass, char const* a_szName)
{
    for (qIMetaField const* p = a_roClass.GetFields().GetFirst(); p; p = p->GetPreviousField())
        if (p->GetName() == qCTStr<char>(a_szName))
            return p;
    return nullptr;
}
} // namespace

// Each settings class's own editor fields, oldest first: accessor pair (or
// attribute name), label, unit and the limits' editor text.
TEST(qParticleRegistration, PropertiesInEditorOrder)
{
    struct qSField
    {
        char const* m_szName;
        // With null the label check is skipped, so such a row says nothing about the label the
        // field really shows.
        char const* m_szLabel;              // null: none of its own
        qCUnit const* m_pUnit;
        // The texts of all limits run together without a separator: a minimum of 0 and a maximum
        // of 32766 read "minimum 0maximum 32766".
        char const* m_szLimits;
    };
    struct qSClass
    {
        qIMetaClass const* m_pClass;
        std::vector<qSField> m_aFields;
    };
    // Rows are matched to fields by position, so a property registered between two others needs
    // its row at the same place, and moving a registration means moving its row.
    qSClass const aClasses[] = {
        {qCTRegisterClass<qI3dParticleEmitterSetting>::MetaClass(),
         {{"GetEmissionRate/UiSetEmissionRate", "Emission Rate", &qCUnit::_S, "minimum 0"},
          {"GetEmissionBurst/UiSetEmissionBurst", "Emission burst", nullptr, "minimum 0"},
          {"GetEmissionBurstBias/UiSetEmissionBurstBias", "Emission burst bias", nullptr, "minimum 0maximum 32766"},
          {"GetEmissionDuration/UiSetEmissionDuration", "Emission duration", &qCUnit::S, "minimum 0"},
          {"GetAutoEmit/UiSetAutoEmit", "Auto emit", nullptr, ""},
          {"IsActive/UiSetActive", "Active", nullptr, ""},
          {"GetLifeTime/UiSetLifeTime", "Life", &qCUnit::S, ""},
          {"GetInitSize/UiSetInitSize", "Size", &qCUnit::M, ""},
          {"GetInitialColor/UiSetInitialColor", nullptr, nullptr, ""},
          {"GetRotAngle/UiSetRotAngle", "Rot angle", &qCUnit::Rad, ""},
          {"GetRotSpeed/UiSetRotSpeed", "Rot speed", &qCUnit::Rad_S, ""}}},
        {qCTRegisterClass<qC3dParticleEmitterBoxSettings>::MetaClass(),
         {{"GetExtent/UiSetExtent", "Extent", nullptr, ""},
          {"GetSpeedMean/UiSetSpeedMean", "Speed mean", &qCUnit::M_S, ""},
          {"GetSpeedBias/UiSetSpeedBias", "Speed bias", &qCUnit::M_S, ""}}},
        {qCTRegisterClass<qC3dParticleEmitterCylinderSettings>::MetaClass(),
         {{"GetSpeed/UiSetSpeed", "Speed *(N,T,Y)", &qCUnit::M_S, ""},
          {"GetRadius/UiSetRadius", "Radius", &qCUnit::M, "minimum 0"},
          {"GetHeight/UiSetHeight", "Height", &qCUnit::M, "minimum 0"},
          {"GetCorrolarPosition/UiSetCorrolarPosition", nullptr, nullptr, ""}}},
        {qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass(),
         {{"GetLocalOffset/UiSetLocalOffset", "Local offset", &qCUnit::M, ""},
          {"GetRandomRadius/UiSetRandomRadius", "Random radius", &qCUnit::M, "minimum 0"},
          {"GetSpeedMean/UiSetSpeedMean", "Speed mean", &qCUnit::M_S, ""},
          {"GetSpeedBias/UiSetSpeedBias", "Speed bias", &qCUnit::M_S, ""},
          {"GetInterpolate/UiSetInterpolate", "Interpolate between frames", nullptr, ""}}},
        {qCTRegisterClass<qC3dParticleEmitterSphereSettings>::MetaClass(),
         {{"GetSpeed/UiSetSpeed", "Speed *(N,XZ,Y)", &qCUnit::M_S, ""},
          {"GetRadius/UiSetRadius", "Radius", &qCUnit::M, "minimum 0"},
          {"GetOnSurface/UiSetOnSurface", "On surface", nullptr, ""}}},
        {qCTRegisterClass<qC3dParticleEffectSetting>::MetaClass(),
         {{"m_oEmitSettings", "Emitters", nullptr, ""},
          {"m_oEffectorSettings", "Effectors", nullptr, ""},
          {"m_oRenderSettings", "Renderers", nullptr, ""},
          {"GetPreWarm/UiSetPreWarm", "Pre-Warm", nullptr, ""},
          {"m_bUseLocalTransform", nullptr, nullptr, ""},
          {"GetSeed/UiSetSeed", "Seed", nullptr, ""}}},
        {qCTRegisterClass<qI3dParticleRendererSetting>::MetaClass(), {{"IsActive/UiSetActive", "Active", nullptr, ""}}},
        {qCTRegisterClass<qI3dBillboardParticleRendererSettings>::MetaClass(),
         {{"Ui_GetMaterialRef/Ui_SetMaterialRef", "Material", nullptr, ""}}},
    };
    for (qSClass const& rc : aClasses)
    {
        ASSERT_NE(rc.m_pClass, nullptr);
        SCOPED_TRACE(rc.m_pClass->GetName().m_sz);
        std::vector<qIMetaField const*> apFields;   // the chain runs newest first
        // Inserting at the front turns the chain round, so index 0 is the field registered first,
        // as in the table.
        for (qIMetaField const* p = rc.m_pClass->GetFields().GetFirst(); p; p = p->GetPreviousField())
            apFields.insert(apFields.begin(), p);
        // Must hold before the loop, which uses one index for both lists; it also catches a
        // property that was added without a row here.
        ASSERT_EQ(apFields.size(), rc.m_aFields.size());
        for (size_t u = 0; u < apFields.size(); ++u)
        {
            qSField const& r = rc.m_aFields[u];
            qIMetaField const& ro = *apFields[u];
            SCOPED_TRACE(r.m_szName);
            EXPECT_STREQ(ro.GetName().m_sz, r.m_szName);
            if (r.m_szLabel)
            {
                EXPECT_STREQ(ro.GetLabel().m_sz, r.m_szLabel);
            }
            // Units are compared by address, so the table points at the qCUnit constants
            // themselves; null stands for a field without a unit.
            EXPECT_EQ(ro.m_oUnit.m_pCompute, r.m_pUnit);
            qCTString<char> sLimits;
            for (qIMetaConstraint const* pc : ro.m_vpConstraints)
                pc->AppendText(sLimits);
            // EXPECT_STREQ tells a null pointer from an empty text, so a field without limits is
            // compared as "" whatever m_sz holds.
            EXPECT_STREQ(sLimits.GetLength() ? sLimits.m_sz : "", r.m_szLimits);
            // Guards against a registration that passes the wrong owner, which would put the field
            // in another class's list.
            EXPECT_EQ(ro.GetClass(), rc.m_pClass) << "registered on its own class";
        }
    }
}

// Editor writes go through the limits and the UiSet accessors: clamped,
// stored, and told to the listener but for the emitter's "Active".
TEST(qParticleRegistration, EditorWritesGoThroughLimitsAndAccessors)
{
    // Declared before the settings that point to it, so it is destroyed after them.
    qCParticlePropertyListener oListener;
    qC3dParticleEmitterPointSettings oPoint;
    oPoint.m_pListener = &oListener;
    qIMetaClass const& roPoint = *qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass();
    // The emission fields belong to the base class and the shape's fields to the point class. Both
    // kinds are written to the same point object.
    qIMetaClass const& roBase = *qCTRegisterClass<qI3dParticleEmitterSetting>::MetaClass();
    struct qSCase
    {
        qIMetaClass const* m_pClass;
        char const* m_szName;
        qCVariant m_oValue;
        // The lambdas hold oPoint by reference and run after the write, so they see the value that
        // was stored, not the one at the time the table was built.
        std::function<bool()> m_fnStored;
        unsigned int m_uNotices;
    };
    // The rows run in order on one object. A rate of -5 is stored as 0 and 25 goes through
    // unchanged; a burst bias of 40000 becomes 32766. The speed bias has no limits registered on
    // its field, yet (-1, 2, -3) is stored as (0, 2, 0), so there the setter itself raises each
    // negative component to 0. Switching "Active" off is the one row that expects no notice.
    qSCase const aCases[] = {
        {&roBase, "GetEmissionRate/UiSetEmissionRate", qTOwnedVariant(-5.0f),
         [&] { return oPoint.m_fEmissionRate == 0.0f; }, 1},
        {&roBase, "GetEmissionRate/UiSetEmissionRate", qTOwnedVariant(25.0f),
         [&] { return oPoint.m_fEmissionRate == 25.0f; }, 1},
        {&roBase, "GetEmissionBurstBias/UiSetEmissionBurstBias", qTOwnedVariant(40000u),
         [&] { return oPoint.m_uEmissionBurstBias == 32766u; }, 1},
        {&roBase, "GetEmissionDuration/UiSetEmissionDuration", qTOwnedVariant(-1.0f),
         [&] { return oPoint.m_fEmissionDuration == 0.0f; }, 1},
        {&roBase, "IsActive/UiSetActive", qTOwnedVariant(false), [&] { return !oPoint.m_bActive; }, 0},
        {&roBase, "GetLifeTime/UiSetLifeTime", qTOwnedVariant(qCFloatInterval{3.0f, 4.0f}),
         [&] { return oPoint.m_oLife.m_fMin == 3.0f && oPoint.m_oLife.m_fMax == 4.0f; }, 1},
        {&roPoint, "GetRandomRadius/UiSetRandomRadius", qTOwnedVariant(-2.0f),
         [&] { return oPoint.m_fRandomRadius == 0.0f; }, 1},
        {&roPoint, "GetSpeedBias/UiSetSpeedBias", qTOwnedVariant(qCVec3(-1.0f, 2.0f, -3.0f)),
         [&] { return oPoint.m_vSpeedBias == qCVec3(0.0f, 2.0f, 0.0f); }, 1},
        {&roPoint, "GetInterpolate/UiSetInterpolate", qTOwnedVariant(true),
         [&] { return oPoint.m_bInterpolateBetweenFrames; }, 1},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qIMetaField const* const p = _qParticleFindField(*r.m_pClass, r.m_szName);
        ASSERT_NE(p, nullptr);
        // Reset for each row, so the count belongs to this write alone.
        oListener.m_uModified = 0;
        // A value that had to be clamped still counts as a successful write.
        EXPECT_TRUE(p->SetValue(&oPoint, r.m_oValue, 0, 0));
        EXPECT_TRUE(r.m_fnStored());
        EXPECT_EQ(oListener.m_uModified, r.m_uNotices);
    }
    // The unclamped setter stores as it is told, quietly.
    oListener.m_uModified = 0;
    oPoint.SetEmissionBurstBias(40000u);
    // 40000 survives here, while the same number sent through the field ended as 32766: the limit
    // belongs to the editor's path, and code that calls the plain setter has to keep the range
    // itself.
    EXPECT_EQ(oPoint.GetEmissionBurstBias(), 40000u);
    EXPECT_EQ(oListener.m_uModified, 0u);

    // The effect's seed and pre-warm, and a renderer's switch, tell theirs too.
    qC3dParticleEffectSetting oEffect;
    // The same listener now serves the effect too. Its count is still 0, as just checked, so the
    // writes below add up from there.
    oEffect.m_pListener = &oListener;
    qIMetaClass const& roEffect = *qCTRegisterClass<qC3dParticleEffectSetting>::MetaClass();
    EXPECT_TRUE(
        _qParticleFindField(roEffect, "GetSeed/UiSetSeed")->SetValue(&oEffect, qTOwnedVariant(7u), 0, 0));
    EXPECT_TRUE(_qParticleFindField(roEffect, "GetPreWarm/UiSetPreWarm")
                    ->SetValue(&oEffect, qTOwnedVariant(true), 0, 0));
    EXPECT_EQ(oEffect.GetSeed(), 7u);
    EXPECT_TRUE(oEffect.GetPreWarm());
    // One notice for the seed and one for the pre-warm.
    EXPECT_EQ(oListener.m_uModified, 2u);
    // Both objects let go of the listener before the locals are destroyed, so nothing done during
    // destruction can reach it.
    oEffect.m_pListener = nullptr;
    oPoint.m_pListener = nullptr;
}

// A list owns its settings: a reflected write of a whole list would leave two
// lists owning the same settings, so the list fields refuse it.
TEST(qParticleRegistration, ASettingsListIsNeverWrittenAsAWhole)
{
    // The list is a plain attribute without accessors, so it is found by its member name.
    qIMetaField const* const pField =
        _qParticleFindField(*qCTRegisterClass<qC3dParticleEffectSetting>::MetaClass(), "m_oEmitSettings");
    ASSERT_NE(pField, nullptr);
    qIMetaType const& roType = *qTGetMetaType<qCParticleEmittersSettings>();
    // Created through the meta type because the variant below frees it through that same type.
    auto* const pList = static_cast<qCParticleEmittersSettings*>(roType.CreateObject());
    // The list takes over the new setting, so from here on it must not be deleted separately.
    pList->AddSetting(*static_cast<qC3dParticleEmitterPointSettings*>(
        qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObject()));
    qCVariant oOwning;
    // The last argument makes the variant the owner of the list, and through it of the setting;
    // the test therefore never deletes either.
    oOwning.Construct(pList, roType, true);
    qC3dParticleEffectSetting oEffect;
    // The write has to report failure, not merely do nothing, so that a caller can tell the list
    // was not taken.
    EXPECT_FALSE(pField->SetValue(&oEffect, oOwning, 0xFFFFFFFFu, 0));
    // The target stays empty and the source keeps its one setting. Had the pointers been copied
    // across, the effect's list and the variant's list would both free the same object at the end
    // of the test.
    EXPECT_EQ(oEffect.m_oEmitSettings.GetCount(), 0u);
    EXPECT_EQ(pList->GetCount(), 1u);
}   // the variant frees its list and the setting, once
