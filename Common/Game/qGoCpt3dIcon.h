// The 3D icon: one camera-facing textured square, a single particle of a
// part holder on a node under the scene's root, that its owner places,
// colours and shows. Hidden until shown; no update of its own. Before
// registration there is nothing to place, colour or show.
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Resource/qResourceRef.h"

class qCBasic3dGraphNode;
class qCColor;
class qCPartHolder3dObject;

class qCGoCpt3dIcon : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCpt3dIcon, qCGoComponent, 9326305)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "3d icon component", 1.2

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCGoCpt3dIcon();
    qCGoCpt3dIcon(qCGoCpt3dIcon const&) = delete;
    ~qCGoCpt3dIcon() override;

    static constexpr float c_fHalfSize = 0.5f;

    // The holder (with the texture, when one is named) on a hidden node at
    // the origin, holding one particle of life 1.
    void OnGameRegister() override;
    void OnGameUnregister() override;             // the node goes, and the holder with it

    qCResourceRef const& UIGetTextureRef() const { return m_rrTexture; }
    void UISetTextureRef(qCResourceRef const& a_roRef);   // used at the next registration
    qCVec3 const& GetPosOffset() const { return m_vPosOffset; }
    void SetPosOffset(qCVec3 const& a_v) { m_vPosOffset = a_v; }   // applies at the next SetTranslation

    void SetTranslation(qCVec3 const& a_v);       // the node at a_v + the offset
    void SetColor(qCColor const& a_roColor);
    void SetVisible(bool a_bVisible);

    qCPartHolder3dObject* GetHolder() const { return m_pHolder; }
    qCBasic3dGraphNode* GetNode() const { return m_pNode; }

private:
    void _Destroy();

    qCPartHolder3dObject* m_pHolder = nullptr;    // owned through the node
    qCBasic3dGraphNode* m_pNode = nullptr;        // owned
    // The icon's record in the holder's tank, by index: the tank may move its records.
    unsigned int m_uParticle = 0xFFFFFFFFu;
    qCResourceRef m_rrTexture;
    qCVec3 m_vPosOffset = qCVec3(0.0f, 2.0f, 0.0f);
};
