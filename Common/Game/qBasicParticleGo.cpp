// The basic particle emitter and holder objects: stored forms, registration,
// placement and script control.
#include "Common/Game/qBasicParticleGo.h"

#include <cfloat>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Serialization/qSerializer.h"

// Places particles in a level through two game objects. The emitter keeps one position and
// rotation and copies them to its particle component, while the holder shows stored particles
// through a scene graph node that it owns. Loading only fills in the stored state. Registration
// then applies the initial transform, and for the holder it also links the node into the scene.
// Unregistering or destroying the holder undoes those links.
qIMPLEMENT_CLASS(qCBasicParticleGo);
qIMPLEMENT_CLASS(qCBasicParticleHolderGo);

namespace qBasicParticleGoLocal
{
// The corners are inverted, minimum above maximum, so the box contains no point. Growing it by x =
// 3 with min and max would give 3 to 3, with no trace of the start values.
qCBox3 EmptyBox() { return qCBox3(qCVec3(FLT_MAX, FLT_MAX, FLT_MAX), qCVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX)); }
} // namespace qBasicParticleGoLocal

// ---- qCBasicParticleGo ----

void qCBasicParticleGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    typedef qCBasicParticleGo C;
    a_roMetaClass.SetLabel("Basic particle emitter"_qs);
    // Minor 1 is the stored form that Serialize writes with position and rotation; the two must
    // change together.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetIcon(qIcons::Particle);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Render());
    // Reflection writes the flag through the setter, so a change there also starts or stops the
    // component.
    _qRegisterAccessorProperty<C>(a_roMetaClass, 33607190, "GetActiveEmission/SetActiveEmission"_qs,
                                  &C::GetActiveEmission, &C::SetActiveEmission)
        .SetLabel("Activate emission"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_Emit, 33607191, "Sc_Emit"_qs)
        .SetHelp("Emit particles during the configured time"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_StopEmit, 33607192, "Sc_StopEmit"_qs).SetLabel("Stop emission"_qs);
}

qCBasicParticleGo::qCBasicParticleGo()
{
    AddExistingComponent(m_oParticle, qCTStr<char>());
    m_oParticle.m_bEmitsOnStart = true;
}

// Members are destroyed before the base class, so the component is taken out while it still
// exists.
qCBasicParticleGo::~qCBasicParticleGo() { RemoveComponent(m_oParticle); }

bool qCBasicParticleGo::Serialize(qISerializer& s)
{
    // Saving writes the newest form. A load follows the file: at minor 0 it ends after the
    // component and leaves position and rotation as they were.
    unsigned int const uMinor = s.IsSaving() ? 1 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGameObject::Serialize(s) || !s.Serialize(static_cast<qISerializable&>(m_oParticle), nullptr))
        return false;
    return uMinor < 1 || (m_vPos.Serialize(s, "") && m_qRot.Serialize(s, ""));
}

void qCBasicParticleGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    // Serialize fills the transform fields without telling the component, so a loaded placement
    // reaches it here.
    m_oParticle.SetTranslation(GetInitialPos());
    m_oParticle.SetRotation(GetInitialRot());
}

void qCBasicParticleGo::SetVisible(bool a_bVisible)
{
    qCGameObject::SetVisible(a_bVisible);
    m_oParticle.SetVisible(a_bVisible);
}

void qCBasicParticleGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGameObject::DebugDraw(a_roRenderer, a_roInfo);
    a_roRenderer.DrawIcon(*GetMetaClass(), GetInitialPos(), 0.0f, qEMetaIconType::Normal);
}

void qCBasicParticleGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    if (IsGameRegistered())
        m_oParticle.GetWorldBox(a_roBox.m_b3Box);
    else
        a_roBox.m_b3Box = qBasicParticleGoLocal::EmptyBox();
}

void qCBasicParticleGo::SetInitialPos(qCVec3 const& a_v)
{
    qCGameObject::SetInitialPos(a_v);
    // Initial and current position share m_vPos, so this also moves a running emitter.
    SetPos(a_v);
}

void qCBasicParticleGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCGameObject::SetInitialRot(a_q);
    SetRot(a_q);
}

void qCBasicParticleGo::SetPos(qCVec3 const& a_v)
{
    m_vPos = a_v;
    m_oParticle.SetTranslation(a_v);
}

void qCBasicParticleGo::SetRot(qCQuaternion const& a_q)
{
    m_qRot = a_q;
    m_oParticle.SetRotation(a_q);
}

void qCBasicParticleGo::SetActiveEmission(bool a_b)
{
    // The flag holds the last value set here; Sc_Emit and Sc_StopEmit drive the component without
    // changing it.
    m_bActiveEmission = a_b;
    if (a_b)
        m_oParticle.Play();
    else
        m_oParticle.Stop();
}

// ---- qCBasicParticleHolderGo ----

void qCBasicParticleHolderGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Basic particle holder"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetIcon(qIcons::Particle);
    qIGameObject::SetMetaClassEdition(a_roMetaClass, qCGameObjectEdition::Internal());
}

qCBasicParticleHolderGo::~qCBasicParticleHolderGo()
{
    // Both are members: they leave the graph before their memory goes.
    m_oNode.DetachObject(m_oHolder);
    m_oNode.DetachFromParent();
}

bool qCBasicParticleHolderGo::Serialize(qISerializer& s)
{
    if (!qCPosRotGo::Serialize(s) || !m_oHolder.Serialize(s, nullptr))
        return false;
    // Reading goes into copies, so a failed read leaves the node's transform untouched. The order
    // rotation, scale, position is the stored format.
    qCQuaternion q = m_oNode.m_qRotation;
    qCVec3 vScale = m_oNode.m_vScale;
    qCVec3 vPos = m_oNode.GetTranslation();
    if (!q.Serialize(s, "") || !vScale.Serialize(s, "") || !vPos.Serialize(s, ""))
        return false;
    if (!s.IsSaving())
    {
        if (!(m_oNode.m_qRotation == q))
            m_oNode.SetRotation(q);
        if (!(m_oNode.m_vScale == vScale))
            m_oNode.SetScale(vScale);
        m_oNode.SetTranslation(vPos);
    }
    return true;
}

void qCBasicParticleHolderGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    // Without a scene the node stays unparented but still gets its transform and the holder
    // object.
    if (qCGameScene* const pScene = GetScene())
        pScene->GrabSceneGraph().GrabRootNode().AttachChild(m_oNode);
    // The initial position and rotation replace those loaded into the node; only the stored scale
    // remains in effect.
    m_oNode.SetTranslation(m_v3InitialPos);
    if (!(m_oNode.m_qRotation == m_qInitialRot))
        m_oNode.SetRotation(m_qInitialRot);
    m_oNode.AttachObject(m_oHolder);
}

void qCBasicParticleHolderGo::OnGameUnregister()
{
    qCPosRotGo::OnGameUnregister();
    m_oNode.DetachObject(m_oHolder);
    m_oNode.DetachFromParent();
}

void qCBasicParticleHolderGo::SetVisible(bool a_bVisible)
{
    qCPosRotGo::SetVisible(a_bVisible);
    m_oNode.SetVisible(a_bVisible);
}

void qCBasicParticleHolderGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    // The bounds are already in world space, hence the identity orientation.
    if (IsGameRegistered())
        a_roBox = qCOBox3(qCMatrix4::Identity, m_oHolder.GetWorldBounds());
    else
        a_roBox.m_b3Box = qBasicParticleGoLocal::EmptyBox();
}

void qCBasicParticleHolderGo::SetInitialPos(qCVec3 const& a_v)
{
    qCPosRotGo::SetInitialPos(a_v);
    SetPos(a_v);
}

void qCBasicParticleHolderGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCPosRotGo::SetInitialRot(a_q);
    SetRot(a_q);
}

void qCBasicParticleHolderGo::SetPos(qCVec3 const& a_v)
{
    // Before registration the call has no effect on the node; OnGameRegister places it from the
    // initial position.
    if (IsGameRegistered())
        m_oNode.SetTranslation(a_v);
}

void qCBasicParticleHolderGo::SetRot(qCQuaternion const& a_q)
{
    // An equal rotation is skipped, so the node is not set again for nothing.
    if (IsGameRegistered() && !(m_oNode.m_qRotation == a_q))
        m_oNode.SetRotation(a_q);
}
