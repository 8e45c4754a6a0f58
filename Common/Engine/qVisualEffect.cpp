// Visual-effect settings, the base runtime, the settings group's box and
// sharing assignment, and the runtime pool's fan-out.
#include "Common/Engine/qVisualEffect.h"

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/q3dGraphNode.h"

qIMPLEMENT_CLASS(qIVisualEffectSetting);
qIMPLEMENT_CLASS(qIVisualEffect);
qIMPLEMENT_CLASS(qCVisualEffectSettings);

void qIVisualEffectSetting::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

// The base part comes first in the stored form. Data of minor 0 holds no name, so m_sName is then
// left as it was and the load still succeeds.
bool qIVisualEffectSetting::Serialize(qISerializer& s)
{
    if (!qIRsSettings::Serialize(s))
        return false;
    unsigned int const uMinor = s.IsSaving() ? 1u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    return uMinor < 1 || s.Serialize(m_sName, "");
}

void qIVisualEffect::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

void qCVisualEffectSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Visual effect"_qs);
}

// Assigns just these two members and does not call the base assignment, so a member added to this
// class must be added here too.
qCVisualEffectSettings& qCVisualEffectSettings::operator=(qCVisualEffectSettings const& a_roOther)
{
    if (&a_roOther != this)
    {
        m_oOnChanged = a_roOther.m_oOnChanged;
        m_vpSettings = a_roOther.m_vpSettings;
    }
    return *this;
}

// A lone setting writes its box straight into a_roBox, which may keep its orientation. With
// several, each box is first turned into a world-aligned one and merged, so the result is aligned
// to the world axes.
void qCVisualEffectSettings::ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const
{
    if (GetCount() == 1)
    {
        Get(0).ComputeWorldBoxAt(a_m, a_roBox);
        return;
    }
    // Starts inverted, minimum above maximum, so the first box merged sets both corners: an extent
    // of 2 to 5 on an axis gives exactly 2 and 5.
    qCBox3 oAll(qCVec3(3.402823466e+38f), qCVec3(-3.402823466e+38f));
    for (unsigned int u = 0; u < GetCount(); ++u)
    {
        qCOBox3 o(qCMatrix4::Identity, qCBox3());
        Get(u).ComputeWorldBoxAt(a_m, o);
        qCBox3 oWorld;
        o.ComputeWorldBox(oWorld);
        oAll.Extend(oWorld);
    }
    a_roBox = qCOBox3(qCMatrix4::Identity, oAll);
}

// The pool keeps a plain pointer to the node, which RuntimeAdd uses later, so the node must stay
// alive until Detach.
void qCVisualEffectRtPool::Attach(qI3dGraphNode& a_roNode)
{
    m_pAttachedNode = &a_roNode;
    for (unsigned int u = 0; u < GetCount(); ++u)
        Get(u).Attach(a_roNode);
}

void qCVisualEffectRtPool::Detach()
{
    for (unsigned int u = 0; u < GetCount(); ++u)
        Get(u).Detach();
    // Once this is null, RuntimeRemove no longer detaches runtimes that leave the pool.
    m_pAttachedNode = nullptr;
}

// Reaches the runtimes now in the pool; the matrix is not stored, unlike the node and the scene.
void qCVisualEffectRtPool::SetTransform(qCMatrix4 const& a_m)
{
    for (unsigned int u = 0; u < GetCount(); ++u)
        Get(u).SetTransform(a_m);
}

void qCVisualEffectRtPool::Start(qSTime const& a_roTime)
{
    for (unsigned int u = 0; u < GetCount(); ++u)
        Get(u).Start(a_roTime);
}

void qCVisualEffectRtPool::Stop(bool a_bImmediate)
{
    for (unsigned int u = 0; u < GetCount(); ++u)
        Get(u).Stop(a_bImmediate);
}

void qCVisualEffectRtPool::DebugDraw(qCImRenderer const& a_r, qCDebugDrawInfo const& a_o) const
{
    for (unsigned int u = 0; u < GetCount(); ++u)
        Get(u).DebugDraw(a_r, a_o);
}

void qCVisualEffectRtPool::SetContextScene(qCGameScene* a_pScene)
{
    // Null is passed on to the present runtimes as well, while RuntimeAdd takes it to mean there
    // is no scene to hand over.
    m_pContextScene = a_pScene;
    for (unsigned int u = 0; u < GetCount(); ++u)
        Get(u).SetContextScene(a_pScene);
}

// An empty pool returns true, so a caller's traversal goes on.
bool qCVisualEffectRtPool::TraverseRuntimes(qIRsRuntimeTraverser& a_roTraverser)
{
    for (unsigned int u = 0; u < GetCount(); ++u)
        if (!Get(u).TraverseRuntimes(a_roTraverser))
            return false;
    return true;
}

void qCVisualEffectRtPool::RuntimeAdd(qIRsRuntime& a_roRuntime)
{
    // The cast is unchecked: whatever enters this pool must derive from qIVisualEffect.
    qIVisualEffect& roEffect = static_cast<qIVisualEffect&>(a_roRuntime);
    if (m_pAttachedNode)
        roEffect.Attach(*m_pAttachedNode);
    if (m_pContextScene)
        roEffect.SetContextScene(m_pContextScene);
}

void qCVisualEffectRtPool::RuntimeRemove(qIRsRuntime& a_roRuntime)
{
    if (m_pAttachedNode)
        static_cast<qIVisualEffect&>(a_roRuntime).Detach();
}
