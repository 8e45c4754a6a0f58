// The lens-flare spawner: registration, stored form, emission and debug drawing.
#include "Common/Game/qLensFlareSpawner.h"

#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Places a lens flare in the level by joining a positioned object to a flare component it holds as
// a member. The constructor attaches the component and binds its emission source to this object,
// so position and direction are read from the spawner whenever the source is called. Visibility is
// passed on to both.
qIMPLEMENT_CLASS(qCLensFlareSpawner);

namespace
{
constexpr qCTStr<char> c_sLensFlareSpawnerIcon = "Editor/Icon/icon-lens-instance.png"_qs;
}

void qCLensFlareSpawner::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Lens flare"_qs);
    a_roMetaClass.SetIcon(c_sLensFlareSpawnerIcon);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qTRegisterMethod(a_roMetaClass, &qCLensFlareSpawner::Sc_Show, 207749245, "Sc_Show"_qs).SetIcon(qIcons::Show);
    qTRegisterMethod(a_roMetaClass, &qCLensFlareSpawner::Sc_Hide, 207749246, "Sc_Hide"_qs).SetIcon(qIcons::Hide);
}

qCLensFlareSpawner::qCLensFlareSpawner()
{
    AddExistingComponent(m_oLensFlare, ""_qs);
    m_oLensFlare.GrabEmissionSource() =
        qCTCall1<qSLensFlareEmissionParam&>(this, &qCLensFlareSpawner::_ComputeLensFlareEmissionParam);
}

// The body runs before the members are destroyed, so the component is detached while it is still
// alive.
qCLensFlareSpawner::~qCLensFlareSpawner() { RemoveComponent(m_oLensFlare); }

bool qCLensFlareSpawner::Serialize(qISerializer& s)
{
    return qCPosRotGo::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oLensFlare), "");
}

void qCLensFlareSpawner::SetVisible(bool a_bVisible)
{
    qCPosRotGo::SetVisible(a_bVisible);
    // The component has its own visibility, so hiding the base object alone would not reach the
    // flare.
    m_oLensFlare.SetVisible(a_bVisible);
}

void qCLensFlareSpawner::_ComputeLensFlareEmissionParam(qSLensFlareEmissionParam& a_roParam) const
{
    a_roParam.m_vPosition = GetPos();
    // The flare faces along the object's own forward axis, the same one the debug arrow shows.
    a_roParam.m_vDirection = GetRot().ComputeAt();
    a_roParam.m_fIntensity = 1.0f;
}

void qCLensFlareSpawner::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    if (a_roInfo.m_bAlternateMode)
        return;
    qCVec3 const vPos = GetPos();
    // The occlusion radius sizes the sphere and also scales the arrow.
    float const fRadius = m_oLensFlare.m_oHelper.GetOcclusionRadius();
    qCImDrawOpt const& roOpt = a_roInfo.m_oDefaultOptions;
    a_roRenderer.DrawSphere(vPos, fRadius, roOpt);
    a_roRenderer.DrawArrow(vPos, vPos + GetRot().ComputeAt() * fRadius, 0.3f, roOpt);
    a_roRenderer.DrawIcon(c_sLensFlareSpawnerIcon, vPos, 0.0f, qCColor(1.0f, 1.0f, 1.0f, 1.0f));
}
