/*
 * Creates, copies and stores the settings from which the two places are made. The constructors set
 * defaults first, and Serialize then overwrites only what the stored minor version contains, so
 * older data keeps the defaults for the rest. Each picker must point back to the settings object
 * that holds it, which is why the copy constructors set the owner again. NewCpnt hands the
 * settings themselves to the new component.
 */
#include "bridge/qCZ4EntityCpntShopSettings.h"

#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qValueSerialization.h"
#include "bridge/qCZ4EntityCpntShop.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntShopSettings);
qIMPLEMENT_CLASS(qCZ4EntityCpntFastTravelsSettings);

namespace
{
// The picker names a game UI component of the same entity.
void _SetupGameUiPicker(qCEntityCpntPicker& a_ro, qIEntityCpntSettings* a_pOwner)
{
    a_ro.SetOwner(a_pOwner);
    // The filter takes the settings class of the game UI, although Link later asks the picker for
    // the component itself. With false, an empty name picks nothing instead of the first one
    // found.
    a_ro.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntGameUiSettings>::ms_pMetaClass, false);
}

// A field newer than the stored data counts as success without touching the serializer, so the &&
// chains go on and the array keeps its values. With minor 0 and since 1 nothing is read.
template <class T, unsigned int t_uCount>
bool _SerializeArraySince(qISerializer& a_roSerializer, unsigned int a_uMinor, unsigned int a_uSince,
                          qCTArrayBase<T, t_uCount>& a_ra)
{
    return a_uMinor < a_uSince || qSTSerialize<T[t_uCount]>::Serialize(a_roSerializer, a_ra.m_at, nullptr);
}

template <class T, unsigned int t_uCount>
void _Fill(qCTArrayBase<T, t_uCount>& a_ra, T a_t)
{
    for (unsigned int u = 0; u < t_uCount; ++u)
        a_ra[u] = a_t;
}
} // namespace

// ---- Shop ----

void qCZ4EntityCpntShopSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Shop"_qs);
    // Serialize passes the same c_uMinor to _GetMinor, so raising the constant moves both
    // together.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

// Settings made in the editor offer everything until the designer says otherwise.
qCZ4EntityCpntShopSettings::qCZ4EntityCpntShopSettings()
{
    _Fill(m_abAvailableObjectItems, true);
    _Fill(m_abAvailableTechniqueItems, true);
    _Fill(m_abAvailableUpgradeItems, true);
    _Fill(m_abAvailableFigurineItems, true);
    _SetupGameUiPicker(m_oGameUiPicker, this);
}

// Written by hand, so a field added to the class must be copied here too, or copies silently get
// its default.
qCZ4EntityCpntShopSettings::qCZ4EntityCpntShopSettings(qCZ4EntityCpntShopSettings const& a_ro)
    : qCZ4EntityCpntSettings(a_ro), m_oGameUiPicker(a_ro.m_oGameUiPicker), m_fHoldDuration(a_ro.m_fHoldDuration)
{
    m_abAvailableObjectItems.CopyFrom(a_ro.m_abAvailableObjectItems);
    m_abAvailableTechniqueItems.CopyFrom(a_ro.m_abAvailableTechniqueItems);
    m_abAvailableUpgradeItems.CopyFrom(a_ro.m_abAvailableUpgradeItems);
    m_abAvailableFigurineItems.CopyFrom(a_ro.m_abAvailableFigurineItems);
    // The picker was copied from the other settings and must belong to this object.
    m_oGameUiPicker.SetOwner(this);
}

// The component refers to these settings without copying them, so they must outlive it.
qIEntityCpnt* qCZ4EntityCpntShopSettings::NewCpnt() const { return new qCZ4EntityCpntShop(*this); }

bool qCZ4EntityCpntShopSettings::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = _GetMinor(a_roSerializer, c_uClassId, c_uMinor);
    // The chain stops at the first failure, leaving the fields before it already overwritten. A
    // new field goes last, with the next minor and c_uMinor raised to match. Data of version 1.2
    // gives the four arrays and the picker, while the hold stays at 2 s.
    return qIEntityCpntSettings::Serialize(a_roSerializer)
           && _SerializeArraySince(a_roSerializer, uMinor, 1, m_abAvailableObjectItems)
           && _SerializeArraySince(a_roSerializer, uMinor, 1, m_abAvailableTechniqueItems)
           && _SerializeArraySince(a_roSerializer, uMinor, 1, m_abAvailableUpgradeItems)
           && _SerializeArraySince(a_roSerializer, uMinor, 1, m_abAvailableFigurineItems)
           && _SerializeSince(a_roSerializer, uMinor, 2, m_oGameUiPicker)
           && _SerializeSince(a_roSerializer, uMinor, 3, m_fHoldDuration);
}

// ---- Fast travel ----

void qCZ4EntityCpntFastTravelsSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Fast Travels"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

qCZ4EntityCpntFastTravelsSettings::qCZ4EntityCpntFastTravelsSettings() { _SetupGameUiPicker(m_oGameUiPicker, this); }

qCZ4EntityCpntFastTravelsSettings::qCZ4EntityCpntFastTravelsSettings(qCZ4EntityCpntFastTravelsSettings const& a_ro)
    : qCZ4EntityCpntSettings(a_ro), m_oGameUiPicker(a_ro.m_oGameUiPicker), m_fHoldDuration(a_ro.m_fHoldDuration)
{
    m_oGameUiPicker.SetOwner(this);
}

qIEntityCpnt* qCZ4EntityCpntFastTravelsSettings::NewCpnt() const { return new qCZ4EntityCpntFastTravels(*this); }

bool qCZ4EntityCpntFastTravelsSettings::Serialize(qISerializer& a_roSerializer)
{
    // The minors are counted separately from the shop's: here the picker came with 1 and the hold
    // with 2, so version 1.1 data names a prompt but keeps the 2 s hold.
    unsigned int const uMinor = _GetMinor(a_roSerializer, c_uClassId, c_uMinor);
    return qIEntityCpntSettings::Serialize(a_roSerializer)
           && _SerializeSince(a_roSerializer, uMinor, 1, m_oGameUiPicker)
           && _SerializeSince(a_roSerializer, uMinor, 2, m_fHoldDuration);
}
