// The anim track component's registration, stored form and path drawing.
#include "Common/Game/qGoCptAnimTrack.h"

#include "Common/Containers/qVector.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Keeps one referenced animation loaded while its owner is registered and draws its path for the
// debug view. DebugDraw depends on that loading: outside registration it finds no resource and
// returns.
qIMPLEMENT_CLASS(qCGoCptAnimTrack);

void qCGoCptAnimTrack::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Anim track component"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetIcon(qIcons::Animation);
    qCGoCptAnimTrack const o;
    qTRegisterAttribute<bool>(a_roMetaClass, 20462194, "m_bLoop"_qs, qLogicGoOffset(o, o.m_bLoop)).SetLabel("Loop"_qs);
}

bool qCGoCptAnimTrack::Serialize(qISerializer& a_roSerializer)
{
    return qCGoComponent::Serialize(a_roSerializer) && m_rrAnimation.Serialize(a_roSerializer, "");
}

void qCGoCptAnimTrack::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    // An empty reference is valid and simply leaves nothing to load or draw.
    if (!m_rrAnimation.IsEmpty())
        m_rrAnimation.Load();
}

void qCGoCptAnimTrack::OnGameUnregister()
{
    // Released before the base step, the reverse of registration.
    m_rrAnimation.Unload();
    qCGoComponent::OnGameUnregister();
}

void qCGoCptAnimTrack::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    qCAnimation const* const p = m_rrAnimation.GetResource();
    // A path is drawn only when it is unambiguous, so an animation with two tracks gives none.
    if (!p || p->m_vTracks.GetLength() != 1)
        return;
    qCAnimationTrack const& roTrack = p->m_vTracks[0];
    qCTVector<qCVec3> vPoints;
    // Sized up front so that each key writes its own slot in order; three keys give three points,
    // drawn as two joined segments.
    vPoints.SetLength(roTrack.GetKeyCount(), true);
    for (unsigned int u = 0; u < roTrack.GetKeyCount(); ++u)
        vPoints[u] = roTrack.m_vKeys[u].m_v3Translation;
    a_roRenderer.DrawLine3d(qCTBuffer<qCVec3 const>(vPoints.GetData(), vPoints.GetLength()), qCImDrawOpt::DefaultValues);
}
