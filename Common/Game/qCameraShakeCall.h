// The camera shake: a game call that, when called, puts its noise modifier
// under the camera context's root modifier, which shakes the game's camera
// every frame after the camera itself was applied. The shake lasts until the
// call leaves the scene; the call never owns the context.
#pragma once

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGameCall.h"

class qCCameraSceneContext;

class qCCameraShakeCall : public qIGameCall
{
    qDECLARE_CLASS(qCCameraShakeCall, qIGameCall, 131451729)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr unsigned int c_uCurrentMinor = 2;

    qCCameraShakeCall();
    qCCameraShakeCall(qCCameraShakeCall const&) = delete;
    ~qCCameraShakeCall() override;                      // a shaking call leaves the tree

    // The call part, the reserved float (minors 0 and 1 drop one more), then
    // position amplitude and frequency, rotation amplitude and frequency.
    bool Serialize(qISerializer& a_roSerializer) override;
    // Adds the modifier once: a modifier already in the tree stays single.
    void Call() override;
    void OnGameRegister() override;
    void OnGameUnregister() override;                   // the shake stops at once

    qCCameraSceneContext* GetCameraContext() const { return m_pCameraContext; }
    qCNoiseCameraModifier& GrabNoiseModifier() { return m_oNoise; }
    qCNoiseCameraModifier const& GetNoiseModifier() const { return m_oNoise; }

    float m_fShakeReserved = 1.0f;                      // stored only

private:
    void _Remove();

    qCCameraSceneContext* m_pCameraContext = nullptr;
    qCNoiseCameraModifier m_oNoise;
};
