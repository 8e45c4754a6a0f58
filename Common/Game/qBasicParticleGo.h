// Two objects that put particles in a level without other logic: the basic
// emitter owns one particle component and moves it with its single
// transform, and scripts start and stop it; the internal holder shows a
// stored set of particles at its node. Main thread only.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Game/qGoCptParticle.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qPartHolder3dObject.h"

class qCBasicParticleGo : public qCGameObject
{
    qDECLARE_CLASS(qCBasicParticleGo, qCGameObject, 33607180)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCBasicParticleGo();                    // the component emits on start
    qCBasicParticleGo(qCBasicParticleGo const&) = delete;
    ~qCBasicParticleGo() override;

    // The object, the component; position and rotation from minor 1.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;         // the component placed at the object's transform
    void SetVisible(bool a_bVisible) override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void GetWorldOBox(qCOBox3& a_roBox) const override;     // empty box unregistered
    // One transform: the initial and the current one are the same fields.
    qCVec3 GetInitialPos() const override { return m_vPos; }
    void SetInitialPos(qCVec3 const& a_v) override;
    qCQuaternion GetInitialRot() const override { return m_qRot; }
    void SetInitialRot(qCQuaternion const& a_q) override;
    qCVec3 GetPos() const override { return m_vPos; }
    void SetPos(qCVec3 const& a_v) override;
    qCQuaternion GetRot() const override { return m_qRot; }
    void SetRot(qCQuaternion const& a_q) override;

    bool GetActiveEmission() const { return m_bActiveEmission; }
    void SetActiveEmission(bool a_b);       // stored, then Play or Stop of the component
    void Sc_Emit() { m_oParticle.Play(); }
    void Sc_StopEmit() { m_oParticle.Stop(); }

    qCGoCptParticle m_oParticle;
    qCVec3 m_vPos{0.0f, 0.0f, 0.0f};
    qCQuaternion m_qRot = qCQuaternion::Identity;
    bool m_bActiveEmission = false;         // not saved
};

class qCBasicParticleHolderGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCBasicParticleHolderGo, qCPosRotGo, 33607181)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCBasicParticleHolderGo() = default;
    qCBasicParticleHolderGo(qCBasicParticleHolderGo const&) = delete;
    ~qCBasicParticleHolderGo() override;

    // The position-rotation part, the holder's tank, the node's rotation, scale and position.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;         // node under the scene's root at the initial transform
    void OnGameUnregister() override;
    void SetVisible(bool a_bVisible) override;
    void GetWorldOBox(qCOBox3& a_roBox) const override;
    void SetInitialPos(qCVec3 const& a_v) override;
    void SetInitialRot(qCQuaternion const& a_q) override;
    qCVec3 GetPos() const override { return m_oNode.GetWorldTransform().GetTranslation(); }
    void SetPos(qCVec3 const& a_v) override;    // only while registered
    qCQuaternion GetRot() const override { return m_oNode.m_qRotation; }
    void SetRot(qCQuaternion const& a_q) override;

    qCBasic3dGraphNode m_oNode;
    qCPartHolder3dObject m_oHolder;
};
