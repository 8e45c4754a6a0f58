// The trail renderer: its settings' stored form and material, the emit
// points kept in step with the tank's slots, and the trail object's update
// and draw.
#include "Common/Engine/qC3dTrailParticleRenderer.h"

#include "Common/Engine/qParticleEffectorKit.h"
#include "Common/Engine/qParticleReflection.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Serialization/qSerializer.h"

// Feeds one embedded trail object from a particle tank. Render walks the sprites, keeps an emit
// point and a serial per slot, writes position, side and colour into each point and then submits
// the trail object. Update advances that object while particles live and otherwise releases the
// points. A point made in Render gets its first vertex only in a later Update, so a new ribbon
// shows one frame late.
qIMPLEMENT_CLASS(qC3dTrailParticleRendererSettings);
qIMPLEMENT_CLASS(qC3dTrailParticleRenderer);

namespace qC3dTrailParticleRendererImpl
{
// Compared with a squared length: cross products shorter than about 0.0017 give no usable
// direction.
constexpr float c_fTinySquare = 3e-6f;
constexpr float c_fEmitDrag = 1.0f;
constexpr float c_fDebugRadius = 0.1f;
} // namespace qC3dTrailParticleRendererImpl

void qC3dTrailParticleRendererSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Trail Fx"_qs);
    a_roMetaClass.SetIcon(qIcons::Particle);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    using C = qC3dTrailParticleRendererSettings;
    qParticleReflection::AddProperty<C>(a_roMetaClass, "Ui_GetMaterial/Ui_SetMaterial", &C::Ui_GetMaterial,
                                        &C::Ui_SetMaterial, "Material");
    using qParticleEffectorKit::AddAttribute;
    AddAttribute(a_roMetaClass, "m_fSegmentLengthMax", &C::m_fSegmentLengthMax, nullptr, &qCUnit::M);
    AddAttribute(a_roMetaClass, "m_v3TrailFront", &C::m_v3TrailFront);
    AddAttribute(a_roMetaClass, "m_fPersistence", &C::m_fPersistence, nullptr, &qCUnit::M);
    AddAttribute(a_roMetaClass, "m_fSizeFactor", &C::m_fSizeFactor, nullptr, &qCUnit::Ratio);
}

qIMetaClass* qC3dTrailParticleRendererSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qC3dTrailParticleRenderer>::MetaClass();
}

bool qC3dTrailParticleRendererSettings::Serialize(qISerializer& s)
{
    if (!qI3dParticleRendererSetting::Serialize(s))
        return false;
    if (!(m_rrMaterial.Serialize(s, "") && s.Serialize(m_fSegmentLengthMax, "") && m_v3TrailFront.Serialize(s, "")
          && s.Serialize(m_fPersistence, "")))
        return false;
    // The size factor comes last in the stored form, so minor 0 data simply ends before it and the
    // member keeps its value.
    if ((s.IsSaving() || s.GetLoadedClassInfo(c_uClassId).m_uMinor >= 1) && !s.Serialize(m_fSizeFactor, ""))
        return false;
    // Loading waits until all fields are read, and is skipped while saving or only gathering
    // objects.
    if (!s.IsSaving() && !s.IsGatheringObjects())
        _LoadMaterial();
    return true;
}

void qC3dTrailParticleRendererSettings::Ui_SetMaterial(qCResourceRef const& a_roRef)
{
    m_rrMaterial = a_roRef;
    _LoadMaterial();
}

void qC3dTrailParticleRendererSettings::_LoadMaterial()
{
    // The old material is dropped first, so an empty reference leaves null and Render then draws
    // nothing.
    m_pMaterial = qCTResourcePtr<qCMaterial>();
    if (m_rrMaterial.IsEmpty())
        return;
    m_rrMaterial.Load(&qCRscRequest::DefaultMaterial);
    m_pMaterial = m_rrMaterial.m_ptrResource;
}

bool qC3dTrailParticleRenderer::Render(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode,
                                       qCParticlesEmitter3dObject& a_roObject)
{
    using namespace qC3dTrailParticleRendererImpl;
    qC3dTrailParticleRendererSettings const* const pSettings =
        static_cast<qC3dTrailParticleRendererSettings const*>(m_pSettings);
    // Leaves before any slot is touched, so existing emit points stay as they were.
    if (!pSettings || !pSettings->m_pMaterial.Get() || !a_roObject.m_pTank.Get())
        return false;
    m_oTrailObject.SetMaterial(pSettings->m_pMaterial);
    qCParticleTank const& rTank = *a_roObject.m_pTank;

    // Slots the tank no longer has let their trails fade, from the end.
    unsigned int const m = rTank.m_vSprites.GetLength();
    // The unsigned countdown tests before it decrements: with 5 points and 3 sprites it visits 4
    // and 3, and with no surplus it does not run. It must precede the resize, which would lose the
    // pointers.
    for (unsigned int j = m_vpEmitPoints.GetLength(); j-- > m;)
        if (m_vpEmitPoints[j])
            m_oTrailObject.RemoveEmitPoint(*m_vpEmitPoints[j], false);
    m_vpEmitPoints.SetLength(m, false);
    m_vuSerials.SetLength(m, false);

    bool const bLocal = a_roObject.m_bLocalSpace;
    qCMatrix4 const& rWorld = a_roNode.GetWorldTransform();
    // The draw node has to match the space of the points: local points are drawn with this node's
    // transform, world points under the root.
    qI3dGraphNode* pDrawNode = &a_roNode;
    if (!bLocal && a_roNode.GetRootNode())
        pDrawNode = a_roNode.GetRootNode();

    for (unsigned int j = 0; j < m; ++j)
    {
        qCParticleTankSprite const& r = rTank.m_vSprites[j];
        // Full width from the half size: 0.5 * 2 with a scale of 1 gives 1. The negated tests
        // below also treat NaN as dead.
        float const fSize = r.m_v2HalfSize.m_fX * 2.0f * r.m_fSizeScale;
        if (!(r.m_fLife > 0.0f) || !(fSize > 0.0f))
        {
            if (m_vpEmitPoints[j])
                m_oTrailObject.RemoveEmitPoint(*m_vpEmitPoints[j], false);
            m_vpEmitPoints[j] = nullptr;
            m_vuSerials[j] = 0;
            continue;
        }
        unsigned int const uSerial = rTank.GetParticleSerial(j);
        // The serial tells a reused slot from a surviving particle. Without this check one ribbon
        // would stretch from the old particle's last place to the new one's.
        if (m_vpEmitPoints[j] && m_vuSerials[j] != uSerial)
        {
            // Another particle took the slot: its ribbon is not the old one's.
            m_oTrailObject.RemoveEmitPoint(*m_vpEmitPoints[j], true);
            m_vpEmitPoints[j] = nullptr;
        }
        if (!m_vpEmitPoints[j])
            m_vpEmitPoints[j] = m_oTrailObject.AddEmitPoint(pSettings->m_fPersistence, c_fEmitDrag);
        m_vuSerials[j] = uSerial;
        qCTrailEmitPoint& rPoint = *m_vpEmitPoints[j];
        rPoint.SetPos(bLocal ? r.m_v3Pos : rWorld.TransformPoint(r.m_v3Pos));
        rPoint.m_fSegmentLength = pSettings->m_fSegmentLengthMax;
        // Perpendicular to both the velocity and the front vector. It vanishes when the particle
        // rests or flies along the front, and the point then keeps its previous side.
        qCVec3 const w = r.m_v3Speed.Cross(pSettings->m_v3TrailFront);
        float const fSquare = w.GetSquareNorm();
        // Dividing by the length normalizes w, so the side is as long as the size times the
        // factor, whatever the speed.
        if (fSquare > c_fTinySquare)
            rPoint.m_v3Side = w * (fSize * pSettings->m_fSizeFactor / std::sqrt(fSquare));
        rPoint.m_cColor = r.m_cColor;
    }
    m_oTrailObject.InsertToPipeline(a_roHandler, *pDrawNode);
    return false;
}

void qC3dTrailParticleRenderer::Update(qCParticleTank const& a_roTank, qSTime const& a_roTime)
{
    // The trail object advances only while something lives; an empty tank releases every emit
    // point instead.
    if (a_roTank.m_uLivingCount > 0)
        m_oTrailObject._UpdateNodeCallback(a_roTime);
    else
        ClearAll();
}

void qC3dTrailParticleRenderer::ClearAll()
{
    // Points are removed softly, so their trails are left to fade. The trail object owns the
    // points, and clearing the vectors only forgets them.
    for (unsigned int j = 0; j < m_vpEmitPoints.GetLength(); ++j)
        if (m_vpEmitPoints[j])
            m_oTrailObject.RemoveEmitPoint(*m_vpEmitPoints[j], false);
    m_vpEmitPoints.Clear();
    m_vuSerials.Clear();
}

void qC3dTrailParticleRenderer::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&,
                                          qI3dGraphNode* a_pNode) const
{
    for (unsigned int j = 0; j < m_vpEmitPoints.GetLength(); ++j)
        if (qCTrailEmitPoint const* const p = m_vpEmitPoints[j])
            a_roRenderer.DrawSphere(a_pNode ? a_pNode->GetWorldTransform().TransformPoint(p->m_v3Pos) : p->m_v3Pos,
                                    qC3dTrailParticleRendererImpl::c_fDebugRadius, qCImDrawOpt());
}
