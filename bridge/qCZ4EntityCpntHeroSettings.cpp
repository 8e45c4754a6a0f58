/*
 * Holds the data a hero component is built from and reads it from versions of different age. Both
 * constructors make the object the owner of its pickers, Serialize fills the fields according to
 * the minor version of the data, and NewCpnt creates a component that refers back to this object.
 * The component resolves the pickers and bone names itself, later, when it is initialised and
 * linked.
 */
#include "bridge/qCZ4EntityCpntHeroSettings.h"

#include "Common/GameEntity/qEntityCpntFx.h"
#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/GameEntity/qEntityCpntState.h"
#include "Common/Reflection/qMetaClass.h"
#include "bridge/qCZ4EntityCpntHero.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntHeroSettings);

void qCZ4EntityCpntHeroSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Hero"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

qCZ4EntityCpntHeroSettings::qCZ4EntityCpntHeroSettings()
{
    // Every picker is given its owner here; a picker added to the class needs the same line in
    // both constructors.
    m_oLeaderPicker.SetOwner(this);
    m_oFuryLevel1Picker.SetOwner(this);
    m_oFuryLevel2Picker.SetOwner(this);
    m_oFuryLevel3Picker.SetOwner(this);
    m_oBalanceUiPicker.SetOwner(this);
    m_oInWaterFxPicker.SetOwner(this);
    m_oHiddenShadowStatePicker.SetOwner(this);
    m_oCrossHairPicker.SetOwner(this);
    // These three pickers get a class filter because the component asks for them as a specific
    // type; the leader, fury level and cross-hair pickers are used as plain components and get
    // none.
    m_oBalanceUiPicker.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntGameUiSettings>::ms_pMetaClass, true);
    m_oInWaterFxPicker.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntFxSettings>::ms_pMetaClass, true);
    m_oHiddenShadowStatePicker.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntStateSettings>::ms_pMetaClass, false);
}

// Written by hand, so a field left out of this list would silently be default-constructed in the
// copy.
qCZ4EntityCpntHeroSettings::qCZ4EntityCpntHeroSettings(qCZ4EntityCpntHeroSettings const& a_ro)
    : qCZ4EntityCpntSettings(a_ro), m_oLeaderPicker(a_ro.m_oLeaderPicker),
      m_oFuryLevel1Picker(a_ro.m_oFuryLevel1Picker), m_oFuryLevel2Picker(a_ro.m_oFuryLevel2Picker),
      m_oFuryLevel3Picker(a_ro.m_oFuryLevel3Picker), m_oBalanceUiPicker(a_ro.m_oBalanceUiPicker),
      m_oInWaterFxPicker(a_ro.m_oInWaterFxPicker), m_sFirstBoneName(a_ro.m_sFirstBoneName),
      m_sSecondBoneName(a_ro.m_sSecondBoneName), m_oHiddenShadowStatePicker(a_ro.m_oHiddenShadowStatePicker),
      m_oCrossHairPicker(a_ro.m_oCrossHairPicker)
{
    // The owner must be this copy and not the source object, so it is set again after the pickers
    // are copied.
    m_oLeaderPicker.SetOwner(this);
    m_oFuryLevel1Picker.SetOwner(this);
    m_oFuryLevel2Picker.SetOwner(this);
    m_oFuryLevel3Picker.SetOwner(this);
    m_oBalanceUiPicker.SetOwner(this);
    m_oInWaterFxPicker.SetOwner(this);
    m_oHiddenShadowStatePicker.SetOwner(this);
    m_oCrossHairPicker.SetOwner(this);
}

// The new component keeps a reference to this object, which therefore has to stay alive as long as
// the component does.
qIEntityCpnt* qCZ4EntityCpntHeroSettings::NewCpnt() const { return new qCZ4EntityCpntHero(*this); }

bool qCZ4EntityCpntHeroSettings::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = _GetMinor(a_roSerializer, c_uClassId, c_uMinor);
    if (!qIEntityCpntSettings::Serialize(a_roSerializer))
        return false;
    // The first data held two pickers no later one has: read past them.
    if (uMinor == 0)
    {
        // Locals take the two old values only to move the reader forward; they are gone at the end
        // of the block.
        qCEntityCpntPicker oDropped1, oDropped2;
        if (!a_roSerializer.Serialize(oDropped1, "") || !a_roSerializer.Serialize(oDropped2, ""))
            return false;
    }
    // The order of this chain is the order of the data, so a new field goes at the end with a
    // higher minor, and c_uMinor rises with it. Data of minor 5, for example, gives the leader,
    // the fury levels and the balance UI, and nothing after them. The first failure ends the chain
    // and leaves the later fields untouched.
    return _SerializeSince(a_roSerializer, uMinor, 2, m_oLeaderPicker)
           && _SerializeSince(a_roSerializer, uMinor, 4, m_oFuryLevel1Picker)
           && _SerializeSince(a_roSerializer, uMinor, 4, m_oFuryLevel2Picker)
           && _SerializeSince(a_roSerializer, uMinor, 4, m_oFuryLevel3Picker)
           && _SerializeSince(a_roSerializer, uMinor, 5, m_oBalanceUiPicker)
           && _SerializeSince(a_roSerializer, uMinor, 6, m_oInWaterFxPicker)
           && _SerializeSince(a_roSerializer, uMinor, 7, m_sFirstBoneName)
           && _SerializeSince(a_roSerializer, uMinor, 7, m_sSecondBoneName)
           && _SerializeSince(a_roSerializer, uMinor, 8, m_oHiddenShadowStatePicker)
           && _SerializeSince(a_roSerializer, uMinor, 10, m_oCrossHairPicker);
}
