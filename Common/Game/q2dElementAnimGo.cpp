// The 2D element animation object: reflection, stored form, publication.
#include "Common/Game/q2dElementAnimGo.h"

#include <cmath>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qMatrix2.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/q2dElementDesc.h"

// Lends an embedded animation to the shared animation manager from game registration until
// unregistration, with m_bPublished recording whether the manager holds it. Registration stamps
// the object's name onto the animation first, and the destructor withdraws one that is still
// published. The debug preview is independent of publication: it reads a replaceable clock and
// outlines a fixed rectangle moved by the animation.
qIMPLEMENT_CLASS(qC2dElementAnimGo);

namespace q2dElementAnimGoLocal
{
qC2dElementAnimGo::tSystemTimePf s_pfPreviewClock = &qTime::GetSystemTime;
} // namespace q2dElementAnimGoLocal

void qC2dElementAnimGo::_InstallPreviewClock(tSystemTimePf a_pf)
{
    q2dElementAnimGoLocal::s_pfPreviewClock = a_pf ? a_pf : &qTime::GetSystemTime;
}

void qC2dElementAnimGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("2d Element Anim"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/anim-16.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Ui());
    // A throwaway instance from which the member's offset is measured; it is never published, so
    // its destructor leaves the manager alone.
    qC2dElementAnimGo const oSample;
    qTRegisterAttribute<qC2dElementAnim>(a_roMetaClass, 263912597, "m_oAnim"_qs, qLogicGoOffset(oSample, oSample.m_oAnim));
}

qC2dElementAnimGo::~qC2dElementAnimGo()
{
    if (m_bPublished)
        qC2dElementDesc::GrabAnimManager().Unregister2dElemAnim(m_oAnim);
}

bool qC2dElementAnimGo::Serialize(qISerializer& a_roSerializer)
{
    return qCGameObject::Serialize(a_roSerializer)
           && a_roSerializer.Serialize(static_cast<qISerializable&>(m_oAnim), nullptr);
}

void qC2dElementAnimGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    // The name goes in before publication, so the manager can find the animation by it. A repeated
    // call while published refreshes the name but does not register the animation twice.
    m_oAnim.m_sName = m_sName;
    if (!m_bPublished)
        qC2dElementDesc::GrabAnimManager().Register2dElemAnim(m_oAnim);
    m_bPublished = true;
}

void qC2dElementAnimGo::OnGameUnregister()
{
    if (m_bPublished)
        qC2dElementDesc::GrabAnimManager().Unregister2dElemAnim(m_oAnim);
    m_bPublished = false;
    qCGameObject::OnGameUnregister();
}

void qC2dElementAnimGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    float const fDuration = m_oAnim.m_fDuration;
    if (!a_roInfo.m_bSecondaryEmphasis || !(fDuration > 0.0f))   // NaN draws nothing too
        return;
    // Whole seconds: the preview steps once a second.
    long long const iSeconds = q2dElementAnimGoLocal::s_pfPreviewClock() / 1000;
    // The remainder is taken in double because a float cannot hold every whole second of a large
    // clock value. At 5000 ms with a duration of 2, 5 mod 2 is 1, and 1 / 2 gives 0.5.
    float const fT = static_cast<float>(std::fmod(static_cast<double>(iSeconds), static_cast<double>(fDuration)) / fDuration);
    // The height is negative because the corner is the top left: y runs from 5 down to -5, centred
    // on the origin.
    qCVec2 const vCorner(-7.5f, 5.0f), vSize(15.0f, -10.0f);
    qCMatrix2 m;
    m_oAnim.UpdateTransform(vCorner, vSize, fT, m);
    qCVec2 const av[4] = {m.TransformPoint(vCorner), m.TransformPoint(vCorner + qCVec2(15.0f, 0.0f)),
                          m.TransformPoint(vCorner + qCVec2(15.0f, -10.0f)), m.TransformPoint(vCorner + qCVec2(0.0f, -10.0f))};
    qCImDrawOpt const oOptions;
    for (unsigned int i = 0; i < 4; ++i)
        a_roRenderer.Draw2dLine(av[i], av[(i + 1) % 4], 1.0f, oOptions);
}
