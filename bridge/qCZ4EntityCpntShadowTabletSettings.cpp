/*
 * Turns the stored shadow settings into what the component draws with: it streams the fields by
 * version, maps a height to a blend factor and holds resources for the editor. The factor from
 * ComputeHeightFactor is meant for GetOpacityFactor and GetScaleFactor in the header. Both Ui_
 * setters end in _RequestEditorResources, which fills a holder just for a non-empty reference and
 * so relies on the holders being emptied first.
 */
#include "bridge/qCZ4EntityCpntShadowTabletSettings.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntShadowTabletSettings);

void qCZ4EntityCpntShadowTabletSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Shadow"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

bool qCZ4EntityCpntShadowTabletSettings::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = _GetMinor(a_roSerializer, c_uClassId, c_uMinor);
    qISerializer& s = a_roSerializer;
    // The order is the stored order, so a new field goes at the end, under a raised c_uMinor. Data
    // of minor 3 stops after m_fOpacityAtHighest; minor 5 brings no field. The chain ends at the
    // first failure, leaving later fields as they were.
    return qIEntityCpntSettings::Serialize(s) && (uMinor < 1 || m_rrMaterial.Serialize(s, ""))
           && _SerializeSince(s, uMinor, 1, m_fScaleAtLowest) && (uMinor < 2 || m_rrGeometry.Serialize(s, ""))
           && _SerializeSince(s, uMinor, 3, m_fScaleAtHighest) && _SerializeSince(s, uMinor, 3, m_fLowestHeight)
           && _SerializeSince(s, uMinor, 3, m_fHighestHeight) && _SerializeSince(s, uMinor, 3, m_fOpacityAtLowest)
           && _SerializeSince(s, uMinor, 3, m_fOpacityAtHighest) && _SerializeSince(s, uMinor, 4, m_sColorParamName)
           && (uMinor < 4 || qSTSerialize<qCColor>::Serialize(s, m_cColor, "")) && _SerializeSince(s, uMinor, 6, m_sBoneName)
           && (uMinor < 7 || m_vSize.Serialize(s, "")) && (uMinor < 8 || m_vOffset.Serialize(s, ""));
}

float qCZ4EntityCpntShadowTabletSettings::ComputeHeightFactor(float a_fHeight) const
{
    if (m_fHighestHeight == m_fLowestHeight)
        return a_fHeight <= m_fLowestHeight ? 0.0f : 1.0f;
    // With bounds 0 and 3 a height of 1.5 gives 0.5, and 9 gives 3, cut to 1.
    float const a = (a_fHeight - m_fLowestHeight) / (m_fHighestHeight - m_fLowestHeight);
    // A NaN height lands on 0 too.
    return a > 0.0f ? (a > 1.0f ? 1.0f : a) : 0.0f;
}

void qCZ4EntityCpntShadowTabletSettings::Ui_SetGeometryRef(qCTResourceRef<qCGeometry> const& a_rrGeometry)
{
    // Without this, setting an empty reference would leave the old resource held.
    m_pEditorGeometry = qCTResourcePtr<qCGeometry>();
    m_pEditorMaterial = qCTResourcePtr<qCMaterial>();
    m_rrGeometry = a_rrGeometry;
    _RequestEditorResources();
}

void qCZ4EntityCpntShadowTabletSettings::Ui_SetMaterialRef(qCTResourceRef<qCMaterial> const& a_rrMaterial)
{
    m_pEditorGeometry = qCTResourcePtr<qCGeometry>();
    m_pEditorMaterial = qCTResourcePtr<qCMaterial>();
    m_rrMaterial = a_rrMaterial;
    _RequestEditorResources();
}

void qCZ4EntityCpntShadowTabletSettings::_RequestEditorResources()
{
    if (!m_rrGeometry.IsEmpty())
        m_pEditorGeometry = qCGeometry::Request(m_rrGeometry, qCRscRequest::Default);
    if (!m_rrMaterial.IsEmpty())
        m_pEditorMaterial = qCMaterial::Request(m_rrMaterial, qCRscRequest::DefaultMaterial);
}
