// The animatic player: its settings and the switching of the played node.
#include "Common/GameEntity/qEntityCpntAnimaticPlayer.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntityCpntAnimaticNode.h"

// Pairs a cross-fade of poses with the switching of timelines. Nodes hand themselves in through
// BlendAnimaticNode; the blend node fades to their pose while _SetAnimaticNode stops the old
// timeline and starts the new one. PostUpdate then steps the current node until another replaces
// it.
qIMPLEMENT_CLASS(qCEntityCpntAnimaticPlayerSettings);
qIMPLEMENT_CLASS(qCEntityCpntAnimaticPlayer);

void qCEntityCpntAnimaticPlayerSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Animatic Player"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-arrow-right.png"_qs);
}

qIEntityCpnt* qCEntityCpntAnimaticPlayerSettings::NewCpnt() const { return new qCEntityCpntAnimaticPlayer(*this); }

void qCEntityCpntAnimaticPlayer::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCEntityCpntAnimaticPlayer::qCEntityCpntAnimaticPlayer(qCEntityCpntAnimaticPlayerSettings const& a_roSettings)
    : qIEntityCpntAnimNode(a_roSettings)
{
}

void qCEntityCpntAnimaticPlayer::PostUpdate(qSTime const& a_roTime)
{
    if (m_pCurAnimaticNode && !m_bDormant)
        m_pCurAnimaticNode->UpdateAnimatic(a_roTime);
}

void qCEntityCpntAnimaticPlayer::InternActivate() { ConnectToPostUpdate(c_iPostUpdatePriority); }

// Has to name the same priority as the connection made in InternActivate.
void qCEntityCpntAnimaticPlayer::InternDeactivate() { DisconnectToPostUpdate(c_iPostUpdatePriority); }

void qCEntityCpntAnimaticPlayer::GoDormant(bool a_bDormant)
{
    qIEntityCpntAnimNode::GoDormant(a_bDormant);
    if (!m_pCurAnimaticNode)
        return;
    // The IsStarted tests make a repeated call with the same state harmless to the timeline, which
    // is neither stopped nor restarted twice.
    if (a_bDormant && m_pCurAnimaticNode->IsStarted())
        m_pCurAnimaticNode->StopAnimatic();
    else if (!a_bDormant && !m_pCurAnimaticNode->IsStarted())
        m_pCurAnimaticNode->StartAnimatic();
}

void qCEntityCpntAnimaticPlayer::BlendAnimaticNode(qIEntityCpntAnimaticNode& a_roNode, float a_fDuration)
{
    // The blend is requested even when the node is already current; its timeline then runs on,
    // because _SetAnimaticNode returns early.
    m_oBlendNode.BlendTo(a_roNode.GrabAnimNode(), a_fDuration);
    _SetAnimaticNode(a_roNode);
}

void qCEntityCpntAnimaticPlayer::BlendAnimNode(qIEntityCpntAnimNode& a_roNode, float a_fDuration)
{
    m_oBlendNode.BlendTo(a_roNode.GrabAnimNode(), a_fDuration);
    if (!m_pCurAnimaticNode)
        return;
    m_pCurAnimaticNode->StopAnimatic();
    // Cleared so that PostUpdate and GoDormant have no timeline left to drive.
    m_pCurAnimaticNode = nullptr;
}

void qCEntityCpntAnimaticPlayer::_SetAnimaticNode(qIEntityCpntAnimaticNode& a_roNode)
{
    if (m_pCurAnimaticNode == &a_roNode)
        return;
    if (m_pCurAnimaticNode)
        m_pCurAnimaticNode->StopAnimatic();
    m_pCurAnimaticNode = &a_roNode;
    // While dormant the node is only remembered; GoDormant(false) starts its timeline later.
    if (!m_bDormant)
        a_roNode.StartAnimatic();
}
