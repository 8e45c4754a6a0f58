// The group-steering component and its settings.
#include "Common/GameEntity/qEntityCpntGroupSteering.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/GameEntity/qEntityCpntGpnDetector.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Turns the nodes found by a detector component into one steering vector per step and publishes it
// as an entity value. The settings hold pickers for the detector, the positioning node and two
// speed values; Link resolves them for one entity into pointers and listeners, and Unlink drops
// them. Each StepUpdate calls ComputeSteering, which gathers the detected nodes and chooses the
// steering function by type. When nothing is detected or there is no positioning node, the vector
// is zero.
qIMPLEMENT_CLASS(qCEntityCpntGroupSteeringSettings);
qIMPLEMENT_CLASS(qCEntityCpntGroupSteering);

// The value is the index, so the table must keep the enum's order. A value outside 0 to Count - 1
// gives a default-constructed string.
qCTStr<char> qSSteeringType::GetLabel(int a_iValue)
{
    static qCTStr<char> const s_asLabels[Count] = {"Flee"_qs,     "Seek"_qs,       "Arrival"_qs,  "Arrival At Speed"_qs,
                                                    "Evade"_qs,    "Separation"_qs, "Cohesion"_qs, "Alignment"_qs};
    return a_iValue >= 0 && a_iValue < Count ? s_asLabels[a_iValue] : qCTStr<char>();
}

void qCEntityCpntGroupSteeringSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Group Steering"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/pathfind-16.png"_qs);
}

qCEntityCpntGroupSteeringSettings::qCEntityCpntGroupSteeringSettings()
{
    m_oDetectorPicker.SetOwner(this);
    m_oDetectorPicker.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntGpnDetectorSettings>::MetaClass(), true);
    m_oGpnPicker.SetOwner(this);
    m_oGpnPicker.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntGpnSettings>::MetaClass(), true);
    // These types must match the union members ComputeSteering reads: m_fValue for the maximum
    // speed, m_v3Value for the arrival velocity.
    m_oMaxSpeedValuePicker.SetOwnerAndValueType(this, qCEntityValueUnion::Float);
    m_oArrivalSpeedValuePicker.SetOwnerAndValueType(this, qCEntityValueUnion::Vec3);
}

// The fields up to the steering definition are common to both minors; only the tail depends on the
// stored one. The first failure ends the call with false.
bool qCEntityCpntGroupSteeringSettings::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = qEntityCpntStoredMinor(a_roSerializer, c_uClassId, GetMetaClass());
    qISerializer& s = a_roSerializer;
    if (!qIEntityCpntSettings::Serialize(s) || !s.Serialize(m_oDetectorPicker, "") || !s.Serialize(m_oGpnPicker, "")
        || !s.Serialize(m_eSteeringType, "") || !s.Serialize(m_oSteeringDef, ""))
        return false;
    // Minor-1 data were always written with the pickers alone: the fixed
    // speed and velocity only ever came before them, at minor 0.
    if (uMinor == 0)
    {
        // Reads the two old values just to get past them. They are not carried over, so the speed
        // pickers keep what they held before the load.
        float fDropped = 0.0f;
        qCVec3 vDropped;
        return s.Serialize(fDropped, "") && vDropped.Serialize(s, "");
    }
    return s.Serialize(m_oMaxSpeedValuePicker, "") && s.Serialize(m_oArrivalSpeedValuePicker, "");
}

qIEntityCpnt* qCEntityCpntGroupSteeringSettings::NewCpnt() const { return new qCEntityCpntGroupSteering(*this); }

void qCEntityCpntGroupSteering::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

// Either pointer may be null afterwards, so ComputeSteering tests both before use.
void qCEntityCpntGroupSteering::Link()
{
    qIEntityCpnt::Link();
    m_pDetector = m_roGroupSettings.m_oDetectorPicker.GetCpntT<qCEntityCpntGpnDetector>(*m_pEntity);
    m_pGpnCpnt = m_roGroupSettings.m_oGpnPicker.GetCpntT<qCEntityCpntGpn>(*m_pEntity);
    m_oMaxSpeedListener.Init(*m_pEntity, m_roGroupSettings.m_oMaxSpeedValuePicker);
    m_oArrivalSpeedListener.Init(*m_pEntity, m_roGroupSettings.m_oArrivalSpeedValuePicker);
}

// Undoes Link in reverse around the base class: listeners and pointers go first, the base last.
void qCEntityCpntGroupSteering::Unlink()
{
    m_oMaxSpeedListener.Destroy();
    m_oArrivalSpeedListener.Destroy();
    m_pDetector = nullptr;
    m_pGpnCpnt = nullptr;
    qIEntityCpnt::Unlink();
}

tEntityValueSignal* qCEntityCpntGroupSteering::GrabValueSignal(int a_iId)
{
    return a_iId == c_iSteeringValueId ? &m_oSteeringSignal : qIEntityCpnt::GrabValueSignal(a_iId);
}

qCVec3 qCEntityCpntGroupSteering::ComputeSteering()
{
    // The array is a member reused at each step. Without this reset, an inactive detector would
    // leave the previous step's nodes in it.
    m_vNeighbours.SetLength(0, false);
    if (m_pDetector && m_pDetector->IsActivated())
        m_pDetector->ComputeDetecteds(m_vNeighbours, nullptr);
    if (m_vNeighbours.GetLength() == 0 || !m_pGpnCpnt)
        return qCVec3(0.0f, 0.0f, 0.0f);
    qCSteeringDef const& roDef = m_roGroupSettings.m_oSteeringDef;
    qCGlobalPositioningNode const& roNode = m_pGpnCpnt->GetGpn();
    // The check above guarantees a first element. Seek, both arrivals and flee steer by this one
    // node; the other types take the whole array.
    qCVec3 const& vTarget = m_vNeighbours[0]->m_v3Position;
    float const fMaxSpeed = m_oMaxSpeedListener.m_oValue.m_fValue;
    switch (m_roGroupSettings.m_eSteeringType)
    {
    case qSSteeringType::Seek: return qSteeringSeek(roDef, roNode, vTarget, fMaxSpeed);
    case qSSteeringType::Arrival: return qSteeringArrival(roDef, roNode, vTarget, fMaxSpeed);
    case qSSteeringType::ArrivalAtSpeed:
        return qSteeringArrivalAtSpeed(roDef, roNode, vTarget, fMaxSpeed, m_oArrivalSpeedListener.m_oValue.m_v3Value);
    case qSSteeringType::Evade: return qSteeringEvade(roDef, roNode, m_vNeighbours);
    case qSSteeringType::Separation: return qSteeringSeparation(roDef, roNode, m_vNeighbours);
    case qSSteeringType::Cohesion: return qSteeringCohesion(roDef, roNode, m_vNeighbours);
    case qSSteeringType::Alignment: return qSteeringAlignement(roDef, roNode, m_vNeighbours);
    // Takes Flee and also any value outside the enum, so a vector is returned in every case.
    default: return qSteeringFlee(roDef, roNode, vTarget, fMaxSpeed);
    }
}

// Publishes on each step, the zero vector included, so listeners do not keep an old steering once
// the neighbours are gone.
void qCEntityCpntGroupSteering::StepUpdate(qSTime const&) { qEntityPublish(m_oSteeringSignal, ComputeSteering()); }
