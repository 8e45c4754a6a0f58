// The anim layer node's stored form, inputs, fades and dormancy.
#include "Common/GameEntity/qEntityCpntAnimLayerNode.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/Render/qSkeleton.h"
#include "Common/Serialization/qSerializer.h"

// Blends a base animation with a layer animation, moving the weight to the layer on activation and
// back to the base on deactivation. Link resolves both inputs, rejects those that would feed the
// node into itself, and hooks the rest into m_oLerpNode, which holds the blend. The follower
// target in that node is the shared switch: activation and deactivation set it, and _WakeInputs
// reads it to decide which input may go dormant. Inputs are woken or put to sleep only when both
// are present.
qIMPLEMENT_CLASS(qCEntityCpntAnimLayerNodeSettings);
qIMPLEMENT_CLASS(qCEntityCpntAnimLayerNode);

void qCEntityCpntAnimLayerNodeSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    a_roMetaClass.SetLabel("Anim Layer Node"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/display-layer-16.png"_qs);
}

qCEntityCpntAnimLayerNodeSettings::qCEntityCpntAnimLayerNodeSettings()
{
    m_oGraphicObject.SetOwner(this);
    m_oGraphicObject.SetMetaClassFilter(qCTRegisterClass<qCEntityCpnt3dGraphicObjectSettings>::ms_pMetaClass, true);
    m_oBaseAnimNode.SetOwner(this);
    m_oBaseAnimNode.SetMetaClassFilter(qCTRegisterClass<qIEntityCpntAnimNodeSettings>::ms_pMetaClass, false);
    m_oLayerAnimNode.SetOwner(this);
    m_oLayerAnimNode.SetMetaClassFilter(qCTRegisterClass<qIEntityCpntAnimNodeSettings>::ms_pMetaClass, false);
}

qIEntityCpnt* qCEntityCpntAnimLayerNodeSettings::NewCpnt() const { return new qCEntityCpntAnimLayerNode(*this); }

bool qCEntityCpntAnimLayerNodeSettings::Serialize(qISerializer& a_roSerializer)
{
    // Fields were added in the middle of the layout as well as at its end, so each has its own
    // minor test. Minor 2 data, for example, has the graphic object and the layer weight but no
    // bone weights, which then keep the value they had before loading.
    unsigned int const m = a_roSerializer.IsSaving() ? 3u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    qISerializer& s = a_roSerializer;
    if (!qIEntityCpntSettings::Serialize(s) || (m >= 1 && !s.Serialize(m_oGraphicObject, "")))
        return false;
    if (!s.Serialize(m_fBlendDuration, "") || !s.Serialize(m_oBaseAnimNode, "") || !s.Serialize(m_oLayerAnimNode, ""))
        return false;
    if (!s.Serialize(m_bUseBoneWeights, "") || !s.Serialize(m_sBoneSetName, ""))
        return false;
    if (m >= 3 && !qSTSerialize<qCTVector<float>>::Serialize(s, m_vfBoneWeights, nullptr))
        return false;
    return m < 2 || s.Serialize(m_fLayerWeight, "");
}

// --------------------------------------------------------------- component

void qCEntityCpntAnimLayerNode::StaticConstructor(qCMetaClass&) {}

qCEntityCpntAnimLayerNode::qCEntityCpntAnimLayerNode(qCEntityCpntAnimLayerNodeSettings const& a_roSettings)
    : qIEntityCpntAnimNode(a_roSettings), m_roSettings(a_roSettings)
{
}

// Tells whether following a picker through other layer nodes arrives at this node's own settings.
// If this node's base is layer node B and B's layer input is this node, the walk visits B, queues
// both its pickers, meets m_roSettings and returns true.
bool qCEntityCpntAnimLayerNode::_LeadsBackHere(qCEntityCpntPicker const& a_roPicker) const
{
    // Walked through the settings by id, not through resolved pointers: Link
    // runs in component order, and a later layer node has not resolved yet.
    // Every layer node on a cycle thus drops its input on it.
    qCEntitySettings const& roEntity = m_pEntity->GetEntitySettings();
    qCTVector<qIEntityCpntSettings const*> vpVisited;
    qCTVector<qCEntityCpntPicker const*> vpToVisit;
    vpToVisit.AddParam(&a_roPicker);
    qIMetaClass const& roLayerKind = *qCTRegisterClass<qCEntityCpntAnimLayerNodeSettings>::ms_pMetaClass;
    while (vpToVisit.GetLength())
    {
        qCEntityCpntPicker const* const pPicker = vpToVisit[vpToVisit.GetLength() - 1];
        vpToVisit.Remove(vpToVisit.GetLength() - 1);
        qCHashId const& roId = pPicker->GetHashId();
        // An id of zero is an empty picker and leads nowhere.
        if (roId.m_uId == 0)
            continue;
        qIEntityCpntSettings const* const p = roEntity.FindFirstEntityCpntSettings(roId, true);
        if (p == &m_roSettings)
            return true;
        // Only layer nodes are followed further; any other kind ends its branch. The visited list
        // is what ends the walk when two other layer nodes feed each other without passing through
        // this one.
        if (!p || !p->GetMetaClass()->IsKindOf(roLayerKind) || vpVisited.Find(p, nullptr))
            continue;
        vpVisited.AddParam(p);
        qCEntityCpntAnimLayerNodeSettings const& ro = *static_cast<qCEntityCpntAnimLayerNodeSettings const*>(p);
        vpToVisit.AddParam(&ro.m_oBaseAnimNode);
        vpToVisit.AddParam(&ro.m_oLayerAnimNode);
    }
    return false;
}

void qCEntityCpntAnimLayerNode::Link()
{
    qIEntityCpntAnimNode::Link();
    qCEntityCpntAnimLayerNodeSettings const& ro = m_roSettings;
    // Reset first, so that weights from an earlier link do not survive when the checks below fail.
    m_oLerpNode.m_bWeighted = false;
    m_oLerpNode.m_vfWeights.Clear();
    if (ro.m_bUseBoneWeights)
        if (qCEntityCpnt3dGraphicObject* const pGfx = ro.m_oGraphicObject.GetCpntT<qCEntityCpnt3dGraphicObject>(*m_pEntity))
        {
            qCTResourcePtr<qCSkeleton> const pSkeleton = pGfx->GetSkeleton();
            // Weights are matched to bones by count, so the lengths must be equal: 58 weights for
            // a skeleton of 60 bones leave the blend unweighted.
            if (pGfx->IsSkinned() && pSkeleton.Get() && pSkeleton->m_vBones.GetLength() == ro.m_vfBoneWeights.GetLength())
            {
                m_oLerpNode.m_bWeighted = true;
                m_oLerpNode.m_vfWeights = ro.m_vfBoneWeights;
            }
        }
    m_pBaseNode = ro.m_oBaseAnimNode.GetCpntT<qIEntityCpntAnimNode>(*m_pEntity);
    m_pLayerNode = ro.m_oLayerAnimNode.GetCpntT<qIEntityCpntAnimNode>(*m_pEntity);
    if (m_pBaseNode && m_pLayerNode)
    {
        // One node cannot serve as both inputs, since _WakeInputs would send it opposite dormancy
        // states and the second call would win. A rejected pair is dropped whole, and the null
        // pointers then keep the other methods away from the inputs.
        if (m_pBaseNode == m_pLayerNode || m_pBaseNode == this || m_pLayerNode == this
            || _LeadsBackHere(ro.m_oBaseAnimNode) || _LeadsBackHere(ro.m_oLayerAnimNode))
            m_pBaseNode = m_pLayerNode = nullptr;
        else
        {
            m_oLerpNode.m_pA = &m_pBaseNode->GrabAnimNode();
            m_oLerpNode.m_pB = &m_pLayerNode->GrabAnimNode();
        }
    }
    m_oLerpNode.SetAutoLerpTime(ro.m_fBlendDuration);   // none: the weight jumps
}

void qCEntityCpntAnimLayerNode::Unlink()
{
    m_pBaseNode = m_pLayerNode = nullptr;
    m_oLerpNode.m_pA = m_oLerpNode.m_pB = nullptr;
    qIEntityCpntAnimNode::Unlink();
}

void qCEntityCpntAnimLayerNode::_SetTarget(float a_fTarget)
{
    m_oLerpNode.m_oFollower.m_fTarget = a_fTarget;
}

void qCEntityCpntAnimLayerNode::InternActivate()
{
    // While the entity is starting its components the weight begins at its target, so the layer is
    // fully on at once instead of fading in.
    if (m_pEntity->IsStartingCpnts())
        m_oLerpNode.m_oFollower.m_fCurrent = 1.0f;
    // The target has to be set before _WakeInputs, which reads it. If the node is dormant the
    // inputs are left alone, and GoDormant(false) applies the same target later.
    _SetTarget(1.0f);
    if (m_pBaseNode && m_pLayerNode && !m_bDormant)
        _WakeInputs();
}

void qCEntityCpntAnimLayerNode::InternDeactivate()
{
    _SetTarget(0.0f);
    if (m_pBaseNode && m_pLayerNode && !m_bDormant)
        _WakeInputs();
}

void qCEntityCpntAnimLayerNode::_WakeInputs()
{
    // Called from InternActivate before the activated flag is set: the
    // target tells which side the component is on.
    bool const bOn = m_oLerpNode.m_oFollower.m_fTarget > 0.0f;
    // When on, the layer is awake and the base sleeps, unless bone weights are in use, where both
    // stay awake because bones may still take part of their pose from the base. When off, the base
    // is awake and the layer sleeps.
    m_pBaseNode->GoDormant(bOn && !m_roSettings.m_bUseBoneWeights);
    m_pLayerNode->GoDormant(!bOn);
}

void qCEntityCpntAnimLayerNode::GoDormant(bool a_bDormant)
{
    qIEntityCpntAnimNode::GoDormant(a_bDormant);
    if (!m_pBaseNode || !m_pLayerNode)
        return;
    // Going dormant puts both inputs to sleep whatever the target is. Waking does not simply
    // reverse that: _WakeInputs works out again which input is needed, as the component may have
    // been switched on or off in the meantime.
    if (a_bDormant)
    {
        m_pBaseNode->GoDormant(true);
        m_pLayerNode->GoDormant(true);
    }
    else
        _WakeInputs();
}
