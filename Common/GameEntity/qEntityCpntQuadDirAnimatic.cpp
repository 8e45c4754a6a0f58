// The quad-direction animatics' stored forms and their blend nodes.
#include "Common/GameEntity/qEntityCpntQuadDirAnimatic.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Reads, writes and plays the two directional animatics. Each settings object handles its own
// stored versions, loads its animations in OnGameRegister and unloads them in OnGameUnregister.
// The component it creates refers back to it: Link starts the value listeners and fills the blend
// node from the settings, then the listener callbacks pass changes to the node until Unlink. The
// two-speed pair follows the same path with eight animations and an extra speed ratio, and both
// pairs share the local helpers.
qIMPLEMENT_CLASS(qCEntityCpntQuadDirAnimaticSettings);
qIMPLEMENT_CLASS(qCEntityCpntQuadDirAnimatic);
qIMPLEMENT_CLASS(qCEntityCpntQuadDirTwoSpeedAnimaticSettings);
qIMPLEMENT_CLASS(qCEntityCpntQuadDirTwoSpeedAnimatic);

namespace qEntityCpntQuadDirAnimaticLocal
{
// The animations in the fixed-array form (elements "Array[i]"); reading
// leaves the elements the data lacks empty rather than as they were.
template <unsigned int N>
bool SerializeAnimRefs(qISerializer& a_roSerializer, qCTResourceRef<qCAnimation> (&a_raAnims)[N])
{
    // Only a load clears the array; doing so while saving would write out empty references.
    if (!a_roSerializer.IsSaving())
        for (qCTResourceRef<qCAnimation>& r : a_raAnims)
            r = qCTResourceRef<qCAnimation>();
    return qSTSerialize<qCTResourceRef<qCAnimation>[N]>::Serialize(a_roSerializer, a_raAnims, "Array");
}

// Both settings classes once derived straight from qIEntityCpntAnimNodeSettings as far as old data
// is concerned. This tells the loader about the class now in between, and goes together with the
// branches in each Serialize that read the old layout.
bool InsertAnimaticNodeBase(qCSerializationChangeInfo& a_roInfo)
{
    return a_roInfo.HandleNewIntermediateClass(qIEntityCpntAnimNodeSettings::ClassName(),
                                               qIEntityCpntAnimaticNodeSettings::ClassName(), 1, 0);
}

// The array arrives as a plain pointer, so the caller must pass its true length: 4 or 8 here.
// Empty slots are skipped, which lets a settings object leave a direction unset.
void LoadAnims(qCTResourceRef<qCAnimation>* a_pArray, unsigned int a_uCount)
{
    for (unsigned int u = 0; u < a_uCount; ++u)
        if (!a_pArray[u].IsEmpty())
            a_pArray[u].Load(&qCRscRequest::Default);
}

void UnloadAnims(qCTResourceRef<qCAnimation>* a_pArray, unsigned int a_uCount)
{
    for (unsigned int u = 0; u < a_uCount; ++u)
        a_pArray[u].Unload();
}
} // namespace qEntityCpntQuadDirAnimaticLocal

using namespace qEntityCpntQuadDirAnimaticLocal;

// ------------------------------------------------------------ four directions

void qCEntityCpntQuadDirAnimaticSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 5));
    a_roMetaClass.SetLabel("Quad Dir Animatic"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/animatic.png"_qs);
}

qCEntityCpntQuadDirAnimaticSettings::qCEntityCpntQuadDirAnimaticSettings()
{
    m_oPlaySpeed.SetOwnerAndDefaultValue(this, 1.0f);
    m_oDirectionAngle.SetOwnerAndDefaultValue(this, 0.0f);
}

qIEntityCpnt* qCEntityCpntQuadDirAnimaticSettings::NewCpnt() const { return new qCEntityCpntQuadDirAnimatic(*this); }

// Fields are read in stored order, and the minor version decides which ones exist. Minor 0 holds
// the direction, blend duration, loop flag, a dropped float and the animations, among the older
// shared fields; play speed and angle speed then keep their defaults. Minor 1 adds the angle
// speed, minor 2 the play speed, minor 4 moves the shared fields into the base class and minor 5
// appends the reserved float. Reordering any call breaks existing data.
bool qCEntityCpntQuadDirAnimaticSettings::Serialize(qISerializer& a_roSerializer)
{
    // Saving writes the newest layout, so this 5 must change together with the minor number in
    // StaticConstructor.
    unsigned int const m = a_roSerializer.IsSaving() ? 5u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    qISerializer& s = a_roSerializer;
    if (m >= 4 ? !qIEntityCpntAnimaticNodeSettings::Serialize(s) : !qIEntityCpntSettings::Serialize(s))
        return false;
    // Up to minor 3 the graphic object, player, blend duration and cinematic were stored by this
    // class, scattered among its own fields. They are read into inherited members here, at their
    // old places; from minor 4 on the base call above covers them.
    if (m <= 3 && (!s.Serialize(m_oGraphicObject, "") || !s.Serialize(m_oAnimaticPlayer, "")))
        return false;
    if (!s.Serialize(m_oDirectionAngle, "") || (m >= 2 && !s.Serialize(m_oPlaySpeed, "")))
        return false;
    if ((m <= 3 && !s.Serialize(m_fBlendDuration, "")) || !s.Serialize(m_bLoop, ""))
        return false;
    // Minors 0 and 1 carry one more float. It is read only to move the stream past it, and the
    // value is discarded.
    float fDropped = 0.0f;
    if ((m <= 1 && !s.Serialize(fDropped, "")) || (m >= 1 && !s.Serialize(m_fAngleSpeed, "")))
        return false;
    if (!SerializeAnimRefs(s, m_aoAnims))
        return false;
    if (m <= 3 && !s.Serialize(m_oCinematic, ""))
        return false;
    return m < 5 || s.Serialize(m_fReserved, "");
}

bool qCEntityCpntQuadDirAnimaticSettings::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    // The base class is asked only when the helper did not handle the change.
    return InsertAnimaticNodeBase(a_roInfo) || qIEntityCpntAnimaticNodeSettings::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qCEntityCpntQuadDirAnimaticSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntAnimaticNodeSettings::OnGameRegister(a_roSettings);
    LoadAnims(m_aoAnims, 4);
}

// Undoes OnGameRegister in reverse: the animations go first, then the base class.
void qCEntityCpntQuadDirAnimaticSettings::OnGameUnregister(qCEntitySettings& a_roSettings)
{
    UnloadAnims(m_aoAnims, 4);
    qIEntityCpntAnimaticNodeSettings::OnGameUnregister(a_roSettings);
}

void qCEntityCpntQuadDirAnimatic::StaticConstructor(qCMetaClass&) {}

qCEntityCpntQuadDirAnimatic::qCEntityCpntQuadDirAnimatic(qCEntityCpntQuadDirAnimaticSettings const& a_roSettings)
    : qIEntityCpntAnimaticNode(a_roSettings), m_roSettings(a_roSettings)
{
}

void qCEntityCpntQuadDirAnimatic::Link()
{
    qIEntityCpntAnimaticNode::Link();
    // The direction's default is not applied: the node shows the front until
    // the value first changes. The play speed's current value is.
    m_oDirectionListener.Init(*m_pEntity, m_roSettings.m_oDirectionAngle);
    m_oDirectionListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>(this, &qCEntityCpntQuadDirAnimatic::_OnDirValueChange);
    m_oPlaySpeedListener.Init(*m_pEntity, m_roSettings.m_oPlaySpeed);
    // Set after Init, so nothing that happens inside Init reaches this callback. That is why the
    // starting speed is handed to the node separately below.
    m_oPlaySpeedListener.m_oOnChange =
        qCTCall1<qCEntityValueUnion const&>(this, &qCEntityCpntQuadDirAnimatic::_OnPlaySpeedValueChange);
    // Without a skinned graphic object there is no skeleton to blend on, so the node is left
    // unconfigured. The listeners are already running by then, and Unlink destroys them in either
    // case.
    if (!m_pGraphicObject || !m_pGraphicObject->IsSkinned())
        return;
    qCTResourceRef<qCAnimation> const* const p = m_roSettings.m_aoAnims;
    m_oQuadDirNode.SetSkeleton(m_pGraphicObject->GetSkeleton());
    // The node gets whatever m_ptrResource holds at this moment, so the animations have to be
    // loaded before Link. The index order is the front, back, left, right order of the settings
    // array.
    m_oQuadDirNode.SetAnims(p[0].m_ptrResource, p[1].m_ptrResource, p[2].m_ptrResource, p[3].m_ptrResource);
    m_oQuadDirNode.SetLoop(m_roSettings.m_bLoop);
    m_oQuadDirNode.SetSpeed(m_oPlaySpeedListener.m_oValue.m_fValue);
    m_oQuadDirNode.SetAngleSpeed(m_roSettings.m_fAngleSpeed);
}

void qCEntityCpntQuadDirAnimatic::Unlink()
{
    m_oDirectionListener.Destroy();
    m_oPlaySpeedListener.Destroy();
    qIEntityCpntAnimaticNode::Unlink();
}

// Looks one step ahead: true when advancing by a_fDt at the current speed would reach the end.
// With a duration of 2, a time of 1.5 and a speed of 2, a step of 0.25 gives 2.0 and counts as
// finished, while 0.125 gives 1.75 and does not. A looping animatic never finishes.
bool qCEntityCpntQuadDirAnimatic::IsAnimaticFinished(float a_fDt) const
{
    return !m_roSettings.m_bLoop
           && m_oQuadDirNode.GetDuration() <= m_oQuadDirNode.GetCurTime() + m_oQuadDirNode.GetSpeed() * a_fDt;
}

void qCEntityCpntQuadDirAnimatic::SetCurAnimaticTime(float a_fTime)
{
    qIEntityCpntAnimaticNode::SetCurAnimaticTime(a_fTime);
    m_oQuadDirNode.SetCurTime(a_fTime);
}

// ------------------------------------------------------------------ two speeds

void qCEntityCpntQuadDirTwoSpeedAnimaticSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    a_roMetaClass.SetLabel("Quad Dir Two Speed Animatic"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/animatic.png"_qs);
}

qCEntityCpntQuadDirTwoSpeedAnimaticSettings::qCEntityCpntQuadDirTwoSpeedAnimaticSettings()
{
    m_oPlaySpeed.SetOwnerAndDefaultValue(this, 1.0f);
    m_oDirectionAngle.SetOwnerAndDefaultValue(this, 0.0f);
    m_oSpeedRatio.SetOwnerAndDefaultValue(this, 0.0f);
}

qIEntityCpnt* qCEntityCpntQuadDirTwoSpeedAnimaticSettings::NewCpnt() const
{
    return new qCEntityCpntQuadDirTwoSpeedAnimatic(*this);
}

// Same scheme as the four-direction settings with its own numbering. Minors 0 and 1 keep the
// shared fields in this class, minor 1 adds the ratio blend time, minor 2 moves the shared fields
// to the base class and minor 3 appends two reserved floats. Data of minor 0 leaves the blend time
// at 0.2.
bool qCEntityCpntQuadDirTwoSpeedAnimaticSettings::Serialize(qISerializer& a_roSerializer)
{
    // The 3 has to match the minor number in StaticConstructor, since saving always takes the
    // newest layout.
    unsigned int const m = a_roSerializer.IsSaving() ? 3u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    qISerializer& s = a_roSerializer;
    if (m >= 2 ? !qIEntityCpntAnimaticNodeSettings::Serialize(s) : !qIEntityCpntSettings::Serialize(s))
        return false;
    if (m <= 1 && (!s.Serialize(m_oGraphicObject, "") || !s.Serialize(m_oAnimaticPlayer, "")))
        return false;
    if (!s.Serialize(m_oPlaySpeed, "") || !s.Serialize(m_oDirectionAngle, "") || !s.Serialize(m_oSpeedRatio, ""))
        return false;
    if ((m <= 1 && !s.Serialize(m_fBlendDuration, "")) || !s.Serialize(m_bLoop, "") || !s.Serialize(m_fAngleSpeed, ""))
        return false;
    if ((m >= 1 && !s.Serialize(m_fRatioBlendTime, "")) || !SerializeAnimRefs(s, m_aoAnims))
        return false;
    if (m <= 1 && !s.Serialize(m_oCinematic, ""))
        return false;
    return m < 3 || (s.Serialize(m_fReserved1, "") && s.Serialize(m_fReserved2, ""));
}

bool qCEntityCpntQuadDirTwoSpeedAnimaticSettings::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    return InsertAnimaticNodeBase(a_roInfo) || qIEntityCpntAnimaticNodeSettings::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qCEntityCpntQuadDirTwoSpeedAnimaticSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntAnimaticNodeSettings::OnGameRegister(a_roSettings);
    LoadAnims(m_aoAnims, 8);
}

void qCEntityCpntQuadDirTwoSpeedAnimaticSettings::OnGameUnregister(qCEntitySettings& a_roSettings)
{
    UnloadAnims(m_aoAnims, 8);
    qIEntityCpntAnimaticNodeSettings::OnGameUnregister(a_roSettings);
}

void qCEntityCpntQuadDirTwoSpeedAnimatic::StaticConstructor(qCMetaClass&) {}

qCEntityCpntQuadDirTwoSpeedAnimatic::qCEntityCpntQuadDirTwoSpeedAnimatic(
    qCEntityCpntQuadDirTwoSpeedAnimaticSettings const& a_roSettings)
    : qIEntityCpntAnimaticNode(a_roSettings), m_roSettings(a_roSettings)
{
}

void qCEntityCpntQuadDirTwoSpeedAnimatic::Link()
{
    typedef qCTCall1<qCEntityValueUnion const&> tCall;
    typedef qCEntityCpntQuadDirTwoSpeedAnimatic tSelf;
    qIEntityCpntAnimaticNode::Link();
    m_oPlaySpeedListener.Init(*m_pEntity, m_roSettings.m_oPlaySpeed);
    m_oPlaySpeedListener.m_oOnChange = tCall(this, &tSelf::_OnPlaySpeedValueChange);
    m_oDirectionListener.Init(*m_pEntity, m_roSettings.m_oDirectionAngle);
    m_oDirectionListener.m_oOnChange = tCall(this, &tSelf::_OnDirValueChange);
    m_oSpeedRatioListener.Init(*m_pEntity, m_roSettings.m_oSpeedRatio);
    m_oSpeedRatioListener.m_oOnChange = tCall(this, &tSelf::_OnSpeedLerpValueChange);
    // The callbacks stay connected even when this returns early; only the node setup is skipped.
    if (!m_pGraphicObject || !m_pGraphicObject->IsSkinned())
        return;
    qCTResourceRef<qCAnimation> const* const p = m_roSettings.m_aoAnims;
    qCAnimQuadDirTwoSpeedBlendNode& ro = m_oTwoSpeedNode;
    ro.SetSkeleton(m_pGraphicObject->GetSkeleton());
    // Entries 0 to 3 are the slow set and 4 to 7 the fast one, each in front, back, left, right
    // order.
    ro.SetLowSpeedAnims(p[0].m_ptrResource, p[1].m_ptrResource, p[2].m_ptrResource, p[3].m_ptrResource);
    ro.SetHighSpeedAnims(p[4].m_ptrResource, p[5].m_ptrResource, p[6].m_ptrResource, p[7].m_ptrResource);
    ro.SetLoop(m_roSettings.m_bLoop);
    // Play speed is the one listened value pushed from here; direction and ratio reach the node
    // through their callbacks.
    ro.SetSpeed(m_oPlaySpeedListener.m_oValue.m_fValue);
    ro.SetAngleSpeed(m_roSettings.m_fAngleSpeed);
    // Turns seconds per unit of ratio into a rate: 0.2 s gives 5 per second. A time of zero, or
    // too small to divide by, leaves the node's own lerp speed in place.
    if (m_roSettings.m_fRatioBlendTime > 1e-7f)
        ro.SetLerpSpeed(1.0f / m_roSettings.m_fRatioBlendTime);
}

void qCEntityCpntQuadDirTwoSpeedAnimatic::Unlink()
{
    m_oPlaySpeedListener.Destroy();
    m_oDirectionListener.Destroy();
    m_oSpeedRatioListener.Destroy();
    qIEntityCpntAnimaticNode::Unlink();
}

// The same look-ahead as in the four-direction component, measured on the fast set alone.
bool qCEntityCpntQuadDirTwoSpeedAnimatic::IsAnimaticFinished(float a_fDt) const
{
    qCAnimQuadDirBlendNode const& ro = m_oTwoSpeedNode.m_oFast;
    return !m_roSettings.m_bLoop && ro.GetDuration() <= ro.GetCurTime() + ro.GetSpeed() * a_fDt;
}

void qCEntityCpntQuadDirTwoSpeedAnimatic::SetCurAnimaticTime(float a_fTime)
{
    qIEntityCpntAnimaticNode::SetCurAnimaticTime(a_fTime);
    // The time is given in terms of the fast set, to agree with GetAnimaticTime, which reads it
    // back from m_oFast.
    m_oTwoSpeedNode.SetHighSpeedCurTime(a_fTime);
}
