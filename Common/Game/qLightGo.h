// The engine light: one plain game object carrying an omni, a spot and a
// directional light component at once, all at its position, the spot and the
// directional one turned by its rotation. It has no visibility rule of its
// own: each component shows its light by its own visible-on-start flag, and
// the object's visibility never reaches them. Main thread only.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Game/qGoCptDirectionnalLight.h"
#include "Common/Game/qGoCptOmniLight.h"
#include "Common/Game/qGoCptSpotLight.h"

class qCLightGo : public qCGameObject
{
    qDECLARE_CLASS(qCLightGo, qCGameObject, 5485820)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Engine light", 1.3, flag 0x80
    unsigned int GetClassId() const override { return c_uClassId; }

    qCLightGo();                                        // only the omni light visible on start
    qCLightGo(qCLightGo const&) = delete;
    qCLightGo& operator=(qCLightGo const&) = delete;
    ~qCLightGo() override;

    // The game object; under the initial-transform flag the position, the
    // omni, from minor 1 the spot, 2 the rotation, 3 the directional light.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;                     // the components first, then their placement
    void GetWorldOBox(qCOBox3& a_roBox) const override;  // ±0.25 around the position
    qCVec3 GetInitialPos() const override { return m_v3InitialPos; }
    void SetInitialPos(qCVec3 const& a_v) override;     // the three components follow
    qCQuaternion GetInitialRot() const override { return m_qInitialRot; }
    void SetInitialRot(qCQuaternion const& a_q) override;   // the spot and directional follow

    qCVec3 m_v3InitialPos{0.0f, 0.0f, 0.0f};
    qCGoCptOmniLight m_oOmniLight;
    qCGoCptSpotLight m_oSpotLight;
    qCGoCptDirectionnalLight m_oDirectionalLight;
    qCQuaternion m_qInitialRot = qCQuaternion::Identity;
};
