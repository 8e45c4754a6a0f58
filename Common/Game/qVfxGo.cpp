// The visual-effect settings object and instance object: registration,
// stored forms, the pool's set-up and the instance's place in the scene graph.
#include "Common/Game/qVfxGo.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Splits a visual effect between two game objects: one holds the description and a pool of
// runtimes, the other places and plays an effect of its own. The instance resolves its pointer to
// the settings at registration and attaches its effect; GameStart then matches the effect to the
// description before it may start it. With m_bFollowNode the effect hangs under the object's own
// node and moves with it, otherwise it hangs under the scene root and SetPos and SetRot pass it a
// transform. Unregistering undoes the attachments before the pointer is dropped.
qIMPLEMENT_CLASS(qCVFxSettingsGo);
qIMPLEMENT_CLASS(qCVFxGo);

namespace qVfxGoLocal
{
qI3dGraphNode* SceneRoot(qCGameScene* a_pScene)
{
    // Null without a scene, so callers test the result before attaching to it.
    return a_pScene ? &static_cast<qI3dGraphNode&>(a_pScene->GrabSceneGraph().GrabRootNode()) : nullptr;
}

// Rows: the rotated axes; row 3: the translation.
qCMatrix4 Matrix(qCQuaternion const& a_q, qCVec3 const& a_v)
{
    qCMatrix4 m;
    m.SetOrientation(a_q);
    m.SetRow(3, a_v);
    return m;
}
} // namespace qVfxGoLocal

// ---------------------------------------------------------------- settings

void qCVFxSettingsGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("VFX Settings"_qs);
    a_roMetaClass.SetIcon(qIcons::VFx);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qCVFxSettingsGo const o;
    qTRegisterAttribute<qCScheduledVfxSettings>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_oVfxSettings"_qs,
                                                qLogicGoOffset(o, o.m_oVfxSettings))
        .SetLabel("Effect"_qs);
}

bool qCVFxSettingsGo::Serialize(qISerializer& s)
{
    return qIImmaterialGo::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oVfxSettings), "");
}

void qCVFxSettingsGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    // Without a scene the pool is not set up, but the description is still registered below.
    if (qI3dGraphNode* const pRoot = qVfxGoLocal::SceneRoot(GetScene()))
        m_oPool.Setup(m_oVfxSettings, *pRoot, GetLevel(), GetScene());
    m_oVfxSettings.GameRegister();
}

void qCVFxSettingsGo::OnGameUnregister()
{
    qIImmaterialGo::OnGameUnregister();
    m_oPool.Teardown();
    m_oVfxSettings.GameUnregister();
}

void qCVFxSettingsGo::SetupAttachSynchroniseVfx(qCScheduledVfx& a_roInstance, qCGameLevel* a_pLevel) const
{
    // Prepares the caller's instance without starting it: context first, then the runtimes for
    // this description, then the parent node. The level comes from the caller, the scene from this
    // object; with no scene the instance is not attached here.
    a_roInstance.SetContext(a_pLevel, GetScene());
    m_oVfxSettings.SynchronizeRuntime(a_roInstance);
    if (qI3dGraphNode* const pRoot = qVfxGoLocal::SceneRoot(GetScene()))
        a_roInstance.Attach(*pRoot);
}

// ---------------------------------------------------------------- instance

void qCVFxGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("VFX Instance"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_vfx_instance.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    qCVFxGo const o;
    qTRegisterAttribute<qCTGoPtr<qCVFxSettingsGo>>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_pSettings"_qs,
                                                   qLogicGoOffset(o, o.m_pSettings))
        .SetLabel("Settings"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_bPlayOnStart"_qs,
                              qLogicGoOffset(o, o.m_bPlayOnStart))
        .SetLabel("Play on start"_qs);
    qTRegisterMethod(a_roMetaClass, &qCVFxGo::Sc_Start, qIMetaItem::GetNewDynamicId(), "Sc_Start"_qs)
        .SetLabel("Start"_qs);
    qTRegisterMethod(a_roMetaClass, &qCVFxGo::Sc_Stop, qIMetaItem::GetNewDynamicId(), "Sc_Stop"_qs).SetLabel("Stop"_qs);
    qTRegisterMethod(a_roMetaClass, &qCVFxGo::Sc_StopImmediate, qIMetaItem::GetNewDynamicId(), "Sc_StopImmediate"_qs)
        .SetLabel("Stop and kills effect immediately"_qs);
}

qCVFxGo::qCVFxGo() : m_pSettings(this, static_cast<qCVFxSettingsGo*>(nullptr), qSGoPtrContext::Default) {}

qCVFxGo::~qCVFxGo()
{
    // An object destroyed while registered must not leave the embedded node
    // (and the effects on it) in a graph that would destroy them again.
    if (m_oVfx.IsAttached())
        m_oVfx.Detach();
    m_oNode.DetachFromParent();
}

bool qCVFxGo::Serialize(qISerializer& s)
{
    // The 2 is the minor set in StaticConstructor; raise both together when a field is added.
    unsigned int const uMinor = s.IsSaving() ? 2u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!(qCPosRotGo::Serialize(s) && m_pSettings.Serialize(s, "")))
        return false;
    // Older data means the defaults, whatever the object held before.
    if (uMinor < 1)
        m_bPlayOnStart = false;
    else if (!s.Serialize(m_bPlayOnStart, ""))
        return false;
    // Data of minor 1, for example, holds m_bPlayOnStart but not this flag: the first is read, the
    // second becomes true, and nothing is read beyond what was stored.
    if (uMinor < 2)
        m_bFollowNode = true;
    else if (!s.Serialize(m_bFollowNode, ""))
        return false;
    return true;
}

void qCVFxGo::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_pSettings.IsEmpty())
        return qCPosRotGo::BuildShortName(a_rsOut);
    // An instance aimed at "MenuFx" is called "VFXi-MenuFx"; the target's name is enough, the
    // pointer need not be resolved.
    a_rsOut = "VFXi-"_qs;
    a_rsOut._AddStr(m_pSettings.GetTargetName());
}

// The node's present placement, which may differ from the stored initial one that _InitialMatrix
// gives.
qCMatrix4 qCVFxGo::_NodeMatrix() const { return qVfxGoLocal::Matrix(m_oNode.m_qRotation, m_oNode.GetTranslation()); }

qCMatrix4 qCVFxGo::_InitialMatrix() const { return qVfxGoLocal::Matrix(m_qInitialRot, m_v3InitialPos); }

void qCVFxGo::_SetNodeRot(qCQuaternion const& a_q)
{
    if (!(m_oNode.m_qRotation == a_q))
        m_oNode.SetRotation(a_q);
}

void qCVFxGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    m_pSettings._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    // Both modes begin at the initial placement: a following effect gets it through the node, a
    // free one through the transform set below.
    _SetNodePos(m_v3InitialPos);
    _SetNodeRot(m_qInitialRot);
    qI3dGraphNode* const pRoot = qVfxGoLocal::SceneRoot(GetScene());
    if (m_bFollowNode)
    {
        if (pRoot)
            pRoot->AttachChild(m_oNode);
        // Done even without a scene root, since the node is a member and can be a parent by
        // itself.
        m_oVfx.Attach(m_oNode);
    }
    else
    {
        // Here the node stays out of the scene graph, so the placement has to reach the effect as
        // a transform.
        m_oVfx.SetTransform(_InitialMatrix());
        if (pRoot)
            m_oVfx.Attach(*pRoot);
    }
    m_oVfx.SetContext(GetLevel(), GetScene());
}

void qCVFxGo::OnPostGameRegister()
{
    qCPosRotGo::OnPostGameRegister();
    m_pSettings.SceneChanged();
}

void qCVFxGo::OnGameUnregister()
{
    qCPosRotGo::OnGameUnregister();
    // The effect comes off its parent before the node leaves the graph. The test is needed because
    // a free effect without a scene was not attached at registration.
    if (m_oVfx.IsAttached())
        m_oVfx.Detach();
    m_oNode.DetachFromParent();
    m_pSettings.Unresolve();
}

void qCVFxGo::GameStart()
{
    qCPosRotGo::GameStart();
    _SetNodePos(m_v3InitialPos);
    _SetNodeRot(m_qInitialRot);
    // Has to come before StartFx, which plays the runtimes made to match here. With an unresolved
    // pointer this step is skipped, yet StartFx may still run.
    if (qCVFxSettingsGo const* const pSettings = m_pSettings.Get())
        pSettings->m_oVfxSettings.SynchronizeRuntime(m_oVfx);
    if (m_bPlayOnStart)
        StartFx();
}

void qCVFxGo::GameStop()
{
    qCPosRotGo::GameStop();
    m_oVfx.Stop(true);
}

// Without a scene the start time is a default qSTime.
void qCVFxGo::StartFx() { m_oVfx.Start(GetScene() ? GetScene()->GetTime() : qSTime()); }

void qCVFxGo::SetVisible(bool a_bVisible)
{
    qCPosRotGo::SetVisible(a_bVisible);
    // Only a following effect hangs under the node, so only then is the node's visibility
    // switched.
    if (m_bFollowNode)
        m_oNode.SetVisible(a_bVisible);
}

void qCVFxGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    // Drawn at the initial placement, not where the node has moved to since.
    if (qCVFxSettingsGo const* const pSettings = m_pSettings.Get())
        pSettings->m_oVfxSettings.DebugDrawAt(_InitialMatrix(), a_roRenderer, a_roInfo);
}

void qCVFxGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    // With unresolved settings a_roBox is not written, so the caller's value stands.
    if (qCVFxSettingsGo const* const pSettings = m_pSettings.Get())
        pSettings->m_oVfxSettings.ComputeWorldBoxAt(_InitialMatrix(), a_roBox);
}

void qCVFxGo::SetInitialPos(qCVec3 const& a_v)
{
    qCPosRotGo::SetInitialPos(a_v);
    // Moves the object at once as well, so the stored and present positions agree after this call.
    SetPos(a_v);
}

void qCVFxGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCPosRotGo::SetInitialRot(a_q);
    SetRot(a_q);
}

void qCVFxGo::SetPos(qCVec3 const& a_v)
{
    _SetNodePos(a_v);
    // A free effect needs the whole matrix again. It is built from the node, so it must follow
    // _SetNodePos, and a change of position alone keeps the rotation set earlier.
    if (!m_bFollowNode)
        m_oVfx.SetTransform(_NodeMatrix());
}

void qCVFxGo::SetRot(qCQuaternion const& a_q)
{
    _SetNodeRot(a_q);
    // Likewise built after the node has its new rotation; the translation row still holds the
    // node's current position.
    if (!m_bFollowNode)
        m_oVfx.SetTransform(_NodeMatrix());
}
