// The single animatic's stored forms and its play node.
#include "Common/GameEntity/qEntityCpntAnimatic.h"

#include "Common/Animatic/qAnimatic.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/Serialization/qSerializer.h"

// Plays one animation, or an alternate picked at activation, beside the timeline its base class
// carries. The settings read the stored layouts of minors 0 to 5 and keep both animations loaded
// from game registration to unregistration. The component holds those settings by reference, so
// they must outlive it. Link prepares the play node; InternActivate picks the animation, then lets
// the base hand the node to the player.
qIMPLEMENT_CLASS(qCEntityCpntAnimaticSettings);
qIMPLEMENT_CLASS(qCEntityCpntAnimatic);

void qCEntityCpntAnimaticSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 5));
    a_roMetaClass.SetLabel("Animatic"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/animatic.png"_qs);
}

qCEntityCpntAnimaticSettings::qCEntityCpntAnimaticSettings() { m_oUseAlternateAnimation.SetOwnerAndDefaultValue(this, false); }

qCEntityCpntAnimaticSettings::~qCEntityCpntAnimaticSettings() { delete m_pOlderAnimatic; }

qIEntityCpnt* qCEntityCpntAnimaticSettings::NewCpnt() const { return new qCEntityCpntAnimatic(*this); }

bool qCEntityCpntAnimaticSettings::Serialize(qISerializer& a_roSerializer)
{
    bool const bSaving = a_roSerializer.IsSaving();
    // Saving writes the newest layout, so this 5 has to match the minor in StaticConstructor; a
    // new field needs both raised and a guarded read for older data.
    unsigned int const m = bSaving ? 5u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // In minors 0 and 1 the animatic-node base is not read; its fields are picked up one by one
    // below. Minor 0 holds graphic object, loop flag and embedded animatic; minor 1 adds player
    // and blend duration ahead of the loop flag.
    if (m >= 2 ? !qIEntityCpntAnimaticNodeSettings::Serialize(a_roSerializer) : !qIEntityCpntSettings::Serialize(a_roSerializer))
        return false;
    if (m <= 1 && !a_roSerializer.Serialize(m_oGraphicObject, ""))
        return false;
    if (m == 1 && (!a_roSerializer.Serialize(m_oAnimaticPlayer, "") || !a_roSerializer.Serialize(m_fBlendDuration, "")))
        return false;
    if (!a_roSerializer.Serialize(m_bLoop, ""))
        return false;
    if (m >= 4 && !a_roSerializer.Serialize(m_bExtractRootMotion, ""))
        return false;
    if (m >= 5 && !a_roSerializer.Serialize(m_fRootMotionScale, ""))
        return false;
    if (m >= 2)
    {
        if (!a_roSerializer.Serialize(m_fPlaySpeed, "") || !m_oAnimation.Serialize(a_roSerializer, ""))
            return false;
    }
    else
    {
        // Loading the same settings a second time would leak the first animatic without this.
        delete m_pOlderAnimatic;
        m_pOlderAnimatic = new qCAnimatic;
        if (!a_roSerializer.Serialize(*m_pOlderAnimatic, ""))
            return false;
        m_oCinematic.CopyFrom(m_pOlderAnimatic->m_oCinematic);
        m_oAnimation = m_pOlderAnimatic->m_rrAnimation;
        m_fPlaySpeed = m_pOlderAnimatic->m_fPlaySpeed;
    }
    // Below minor 3 the bool keeps its default of false, so such data play the main animation.
    return m < 3
           || (a_roSerializer.Serialize(m_oUseAlternateAnimation, "") && m_oAlternateAnimation.Serialize(a_roSerializer, ""));
}

bool qCEntityCpntAnimaticSettings::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    return a_roInfo.HandleNewIntermediateClass(qIEntityCpntAnimNodeSettings::ClassName(),
                                               qIEntityCpntAnimaticNodeSettings::ClassName(), 1, 0)
           || qIEntityCpntAnimaticNodeSettings::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qCEntityCpntAnimaticSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntAnimaticNodeSettings::OnGameRegister(a_roSettings);
    m_oUseAlternateAnimation.OnGameRegister();
    // The alternate is loaded whatever the bool says, because the choice is made only at
    // activation.
    if (!m_oAlternateAnimation.IsEmpty())
        m_oAlternateAnimation.Load(&qCRscRequest::Default);
    if (!m_oAnimation.IsEmpty())
        m_oAnimation.Load(&qCRscRequest::Default);
}

void qCEntityCpntAnimaticSettings::OnGameUnregister(qCEntitySettings& a_roSettings)
{
    m_oAlternateAnimation.Unload();
    m_oAnimation.Unload();
    m_oUseAlternateAnimation.OnGameUnregister();
    qIEntityCpntAnimaticNodeSettings::OnGameUnregister(a_roSettings);
}

void qCEntityCpntAnimaticSettings::MainAnimChange()
{
    m_oAnimation.Unload();
    if (!m_oAnimation.IsEmpty())
        m_oAnimation.Load(&qCRscRequest::Default);
    // Without a resource the timeline keeps the duration it had.
    if (qCAnimation const* const p = m_oAnimation.GetResource())
        m_oCinematic.m_fDuration = p->m_fDuration;
}

// --------------------------------------------------------------- component

void qCEntityCpntAnimatic::StaticConstructor(qCMetaClass&) {}

qCEntityCpntAnimatic::qCEntityCpntAnimatic(qCEntityCpntAnimaticSettings const& a_roSettings)
    : qIEntityCpntAnimaticNode(a_roSettings), m_roSettings(a_roSettings)
{
}

void qCEntityCpntAnimatic::Link()
{
    // The base resolves m_pGraphicObject, so it has to run before the test below; without a
    // skinned object the play node gets no skeleton, speed or loop flag here.
    qIEntityCpntAnimaticNode::Link();
    if (m_pGraphicObject && m_pGraphicObject->IsSkinned())
    {
        m_oPlayNode.SetSkeleton(m_pGraphicObject->GetSkeleton());
        m_oPlayNode.SetAnimation(m_roSettings.m_oAnimation.m_ptrResource);
        m_oPlayNode.m_bLoop = m_roSettings.m_bLoop;
        m_oPlayNode.m_fSpeed = m_roSettings.m_fPlaySpeed;
        if (m_roSettings.m_bExtractRootMotion)
        {
            m_oPlayNode.m_uRootMotion = qSRootMotion::XY;
            m_oPlayNode.m_fRootMotionScale = m_roSettings.m_fRootMotionScale;
        }
    }
    m_oUseAlternateListener.Init(*m_pEntity, m_roSettings.m_oUseAlternateAnimation);
}

void qCEntityCpntAnimatic::Unlink()
{
    m_oUseAlternateListener.Destroy();
    qIEntityCpntAnimaticNode::Unlink();
}

void qCEntityCpntAnimatic::InternActivate()
{
    // A value that is not a Bool counts as false and selects the main animation.
    qCEntityValueUnion const& ro = m_oUseAlternateListener.m_oValue;
    bool const bAlternate = ro.m_eType == qCEntityValueUnion::Bool && ro.m_bValue;
    qCTResourcePtr<qCAnimation> const& p = bAlternate ? m_roSettings.m_oAlternateAnimation.m_ptrResource
                                                      : m_roSettings.m_oAnimation.m_ptrResource;
    if (p.Get() != m_oPlayNode.m_pAnimation.Get())
        m_oPlayNode.SetAnimation(p);
    // The animation must be chosen before this call, which sets the start time and asks the player
    // to blend.
    qIEntityCpntAnimaticNode::InternActivate();
    if (m_roSettings.m_bExtractRootMotion)
        m_oPlayNode.ResetRootMotion();
}

bool qCEntityCpntAnimatic::IsAnimaticFinished(float a_fDt) const
{
    if (m_roSettings.m_bLoop)
        return false;
    // Looks one step ahead, scaled by speed: with duration 2.0, time 1.5 and dt 0.5, speed 1
    // reaches 2.0 and is finished, while speed 0.5 reaches 1.75 and is not.
    return m_oPlayNode.GetDuration() <= m_oPlayNode.m_fTime + a_fDt * m_oPlayNode.m_fSpeed;
}

void qCEntityCpntAnimatic::SetCurAnimaticTime(float a_fTime)
{
    // The base's InternActivate gets here through a virtual call, so one call moves both timeline
    // and play node.
    qIEntityCpntAnimaticNode::SetCurAnimaticTime(a_fTime);
    m_oPlayNode.m_fTime = a_fTime;
}
