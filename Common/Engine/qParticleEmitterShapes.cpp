// The emitter kinds' placement, speeds, boxes and stored forms.
#include "Common/Engine/qParticleEmitterShapes.h"

#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qC3dParticleEmitterPointSettings);
qIMPLEMENT_CLASS(qC3dParticleEmitterPoint);

namespace qParticleEmitterShapesImpl
{
// World-space effects on a node carry their particles in the node's frame.
qCMatrix4 const* WorldMatrix(qCParticlesEmitter3dObject const& a_roObject)
{
    if (a_roObject.m_bLocalSpace || !a_roObject.GetNode())
        return nullptr;
    return &a_roObject.GetNode()->GetWorldTransform();
}
} // namespace qParticleEmitterShapesImpl

void qC3dParticleEmitterPointSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Point emitter"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 4));
}

qIMetaClass* qC3dParticleEmitterPointSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dParticleEmitterPoint>::MetaClass();
}

bool qC3dParticleEmitterPointSettings::Serialize(qISerializer& s)
{
    if (!qI3dParticleEmitterSetting::Serialize(s))
        return false;
    bool const bSaving = s.IsSaving();
    unsigned int const uMinor = bSaving ? 4u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!bSaving && uMinor == 0)
    {
        qCVec3 vDropped;
        if (!vDropped.Serialize(s, ""))
            return false;
    }
    if (!s.Serialize(m_fRandomRadius, ""))
        return false;
    if (uMinor >= 2 && !(m_vSpeedMean.Serialize(s, "") && m_vSpeedBias.Serialize(s, "")))
        return false;
    if (uMinor >= 3 && !m_vLocalOffset.Serialize(s, ""))
        return false;
    if (uMinor >= 4 && !s.Serialize(m_bInterpolateBetweenFrames, ""))
        return false;
    return true;
}

void qC3dParticleEmitterPointSettings::ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const
{
    qCVec3 const v(m_fRandomRadius, m_fRandomRadius, m_fRandomRadius);
    a_roBox = qCOBox3(a_m, qCBox3(-v, v));
}

qCVec3 qC3dParticleEmitterPointSettings::ComputeLocalSpawnPosition(qCRandom& a_roRandom) const
{
    qCVec3 v = m_vLocalOffset;
    float const r = m_fRandomRadius;
    if (r > 0.0f)
    {
        float const fX = a_roRandom.GetFloat(-r, r);
        float const fY = a_roRandom.GetFloat(-r, r);
        float const fZ = a_roRandom.GetFloat(-r, r);
        v += qCVec3(fX, fY, fZ);
    }
    return v;
}

void qC3dParticleEmitterPointSettings::UiSetSpeedBias(qCVec3 const& a_v)
{
    m_vSpeedBias = qCVec3(a_v.m_fX < 0.0f ? 0.0f : a_v.m_fX, a_v.m_fY < 0.0f ? 0.0f : a_v.m_fY,
                          a_v.m_fZ < 0.0f ? 0.0f : a_v.m_fZ);
    NotifyValueModified();
}

qCParticleTankSprite* qC3dParticleEmitterPoint::Emit(qCParticlesEmitter3dObject& a_roObject, qSEmitLerp const& a_roLerp)
{
    qC3dParticleEmitterPointSettings const& rSettings =
        static_cast<qC3dParticleEmitterPointSettings const&>(*GetEmitterSettings());
    qCRandom& rRandom = *m_pRandom;
    qCVec3 vPos = m_mTransform.TransformPoint(rSettings.ComputeLocalSpawnPosition(rRandom));
    float const fX = rRandom.GetFloatAround(rSettings.m_vSpeedMean.m_fX, rSettings.m_vSpeedBias.m_fX);
    float const fY = rRandom.GetFloatAround(rSettings.m_vSpeedMean.m_fY, rSettings.m_vSpeedBias.m_fY);
    float const fZ = rRandom.GetFloatAround(rSettings.m_vSpeedMean.m_fZ, rSettings.m_vSpeedBias.m_fZ);
    qCVec3 vSpeed = m_mTransform.TransformVector(qCVec3(fX, fY, fZ));
    qCVec3 vEmitter = m_mTransform.GetRow(3);
    if (qCMatrix4 const* const pWorld = qParticleEmitterShapesImpl::WorldMatrix(a_roObject))
    {
        vPos = pWorld->TransformPoint(vPos);
        vSpeed = pWorld->TransformVector(vSpeed);
        vEmitter = pWorld->TransformPoint(vEmitter);
    }
    // No draw happens here: the size draw that comes first in the fill sees the same state.
    if (rSettings.m_bInterpolateBetweenFrames)
    {
        if (m_vPreviousPos.m_fX != 3.402823466e+38f || m_vPreviousPos.m_fY != 3.402823466e+38f
            || m_vPreviousPos.m_fZ != 3.402823466e+38f)
            vPos += (m_vPreviousPos - vEmitter) * a_roLerp.m_fFactor;
        if (a_roLerp.m_bLast)
            m_vPreviousPos = vEmitter;
    }
    return &_FinishParticle(a_roObject, vPos, vSpeed);
}

void qC3dParticleEmitterPoint::GetWorldBox(qCBox3& a_roBox) const
{
    float const r = static_cast<qC3dParticleEmitterPointSettings const*>(GetEmitterSettings())
                        ? static_cast<qC3dParticleEmitterPointSettings const*>(GetEmitterSettings())->m_fRandomRadius
                        : 0.0f;
    qCVec3 const vCentre = m_mTransform.GetRow(3);
    qCVec3 const v(r, r, r);
    a_roBox.Extend(vCentre - v);
    a_roBox.Extend(vCentre + v);
}
