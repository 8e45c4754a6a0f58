// The 3D icon's registration and its placing, colouring and showing.
#include "Common/Game/qGoCpt3dIcon.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qPartHolder3dObject.h"
#include "Common/Render/qTexture.h"

// Builds the icon's node, holder and particle at registration and takes them down again at
// unregistration or destruction. The setters act on those objects directly and do nothing while
// they are absent, so what they set does not outlast an unregistration. Texture and offset are
// members of the component and do carry over to the next registration.
qIMPLEMENT_CLASS(qCGoCpt3dIcon);

void qCGoCpt3dIcon::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("3d icon component"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    _qRegisterAccessorProperty<qCGoCpt3dIcon>(a_roMetaClass, qIMetaItem::GetNewDynamicId(),
                                              "UIGetTextureRef/UISetTextureRef"_qs, &qCGoCpt3dIcon::UIGetTextureRef,
                                              &qCGoCpt3dIcon::UISetTextureRef)
        .SetLabel("Texture"_qs);
    qIMetaProperty& roOffset = _qRegisterAccessorProperty<qCGoCpt3dIcon>(
        a_roMetaClass, qIMetaItem::GetNewDynamicId(), "GetPosOffset/SetPosOffset"_qs, &qCGoCpt3dIcon::GetPosOffset,
        &qCGoCpt3dIcon::SetPosOffset);
    roOffset.SetLabel("Position offset"_qs);
    roOffset.SetUnit(qCUnit::M);
}

qCGoCpt3dIcon::qCGoCpt3dIcon() : m_rrTexture(qCTRegisterClass<qCTexture>::MetaClass()) {}

qCGoCpt3dIcon::~qCGoCpt3dIcon() { _Destroy(); }

void qCGoCpt3dIcon::UISetTextureRef(qCResourceRef const& a_roRef)
{
    m_rrTexture = a_roRef;   // archive, name, class and the empty marker
}

void qCGoCpt3dIcon::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    // Clears what an earlier registration may have left, so that registering twice does not leak a
    // node.
    _Destroy();
    m_pHolder = new qCPartHolder3dObject();
    qCTResourcePtr<qCTexture> pTexture;
    if (!m_rrTexture.IsEmpty())
        pTexture = qCTexture::Request(m_rrTexture, qCRscRequest::Default);
    // With no texture named the pointer is null and the holder gets its default material
    // untextured.
    m_pHolder->CreateOrSetDefaultMaterial(pTexture);
    m_pNode = new qCBasic3dGraphNode();
    // Without a scene the node is still built, only unparented, and _Destroy deletes it just the
    // same.
    if (m_pScene)
        m_pScene->GrabSceneGraph().GrabRootNode().AttachChild(*m_pNode);
    m_pNode->AttachObject(*m_pHolder);
    m_pNode->SetVisible(false);
    m_uParticle = m_pHolder->RequestParticle(qCVec3(0.0f, 0.0f, 0.0f), c_fHalfSize);
    m_pHolder->GrabParticle(m_uParticle).m_fLife = 1.0f;
}

void qCGoCpt3dIcon::OnGameUnregister()
{
    // Takes the icon down before the base class unregisters, the reverse of the order in
    // OnGameRegister.
    _Destroy();
    qCGoComponent::OnGameUnregister();
}

void qCGoCpt3dIcon::_Destroy()
{
    if (!m_pNode)
        return;
    // Detaching first keeps the parent from listing a deleted node.
    m_pNode->DetachFromParent();
    delete m_pNode;   // with the holder attached to it
    m_pNode = nullptr;
    m_pHolder = nullptr;
    m_uParticle = 0xFFFFFFFFu;
}

void qCGoCpt3dIcon::SetTranslation(qCVec3 const& a_v)
{
    if (m_pNode)
        m_pNode->SetTranslation(a_v + m_vPosOffset);
}

void qCGoCpt3dIcon::SetColor(qCColor const& a_roColor)
{
    // The holder check also guards the index, which is valid only while a holder exists.
    if (m_pHolder)
        m_pHolder->GrabParticle(m_uParticle).m_cColor = a_roColor;
}

void qCGoCpt3dIcon::SetVisible(bool a_bVisible)
{
    if (m_pNode)
        m_pNode->SetVisible(a_bVisible);
}
