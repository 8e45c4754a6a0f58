// The basic animatic mesh's settings: stored form, copies, registration.
#include "Common/AnimaticGame/qCBasicAnimaticMesh.h"

#include "Common/Engine/qAnimDictionnary.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCBasicAnimaticMeshSettings);

void qCBasicAnimaticMeshSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Basic Animatic Mesh Settings"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
}

// The members start at their defaults and are then filled by the assignment, so operator= is the
// one list of fields that a new member has to join.
qCBasicAnimaticMeshSettings::qCBasicAnimaticMeshSettings(qCBasicAnimaticMeshSettings const& a_ro) : qISerializable(a_ro)
{
    *this = a_ro;
}

qCBasicAnimaticMeshSettings& qCBasicAnimaticMeshSettings::operator=(qCBasicAnimaticMeshSettings const& a_ro)
{
    // Without this test a self-assignment would drop the references' resources.
    if (this == &a_ro)
        return *this;
    // The reference assignment drops what the target held and loads nothing.
    m_rrGeometry = a_ro.m_rrGeometry;
    m_rrMaterial = a_ro.m_rrMaterial;
    m_rrExtraMaterial = a_ro.m_rrExtraMaterial;
    m_fBaseScale = a_ro.m_fBaseScale;
    m_bNoShadowInLowPerf = a_ro.m_bNoShadowInLowPerf;
    return *this;
}

bool qCBasicAnimaticMeshSettings::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer) || !m_rrGeometry.Serialize(a_roSerializer, "")
        || !m_rrMaterial.Serialize(a_roSerializer, ""))
        return false;
    // The values have no names, so their order is the format. Data of minor 1 holds no extra
    // material, dictionary or flag, and those members keep the values they had before the load.
    unsigned int const uMinor =
        a_roSerializer.IsSaving() ? c_uCurrentMinor : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor >= 2 && !m_rrExtraMaterial.Serialize(a_roSerializer, ""))
        return false;
    // Minor 0 holds an animation dictionary here that nothing uses any more: read and dropped.
    if (uMinor == 0)
    {
        // Reading it moves the stream on to the base scale. A save runs at the current minor and
        // never comes here.
        qCAnimDictionnary oDropped;
        if (!a_roSerializer.Serialize(oDropped, ""))
            return false;
    }
    return a_roSerializer.Serialize(m_fBaseScale, "") && (uMinor < 3 || a_roSerializer.Serialize(m_bNoShadowInLowPerf, ""));
}

void qCBasicAnimaticMeshSettings::OnGameRegister()
{
    if (!m_rrGeometry.IsEmpty())
        m_rrGeometry.Load(&qCRscRequest::Default);
    if (!m_rrMaterial.IsEmpty())
        m_rrMaterial.Load(&qCRscRequest::DefaultMaterial);
    if (!m_rrExtraMaterial.IsEmpty())
        m_rrExtraMaterial.Load(&qCRscRequest::DefaultMaterial);
}

void qCBasicAnimaticMeshSettings::OnGameUnregister()
{
    // The reverse of the loading order, and without the test for empty references that
    // registration makes.
    m_rrExtraMaterial.Unload();
    m_rrMaterial.Unload();
    m_rrGeometry.Unload();
}
