// Everything a potion combo does outside itself beyond what the level potion
// already does there (effect nodes, emitters, quake, pad, sounds, weather,
// triggers): the HUD's combo calls, the hammer prompt, the screen tint, the
// camera's axes and the first pad's motors. The default outlet reaches the
// live services and skips what is missing; a test puts a recording one in
// the data object's place.
#pragma once

#include <cstdint>

#include "Corlan2/K/KR5Potions/CKR5PotionOutlet.h"
#include "K/KBasic/CColor.h"

class CKR5ComboOutlet : public CKR5PotionOutlet
{
public:
    // ---- HUD and host ----
    virtual void SetCurrentCombo(uint8_t a_u8Combo);
    virtual void UpdateComboGauge(float a_fRatio);
    virtual void SpamPrompt(bool a_bShow);  // the prompt to hammer the attack key
    // The colorizer's parameters (priority 0, hold, to opaque white over 1 s)
    // and its active flag; nothing without a colorizer.
    virtual void ColorizeScreen(CColor const& a_Color, uint8_t a_u8Blend);
    // Its active flag cleared and the host told the tint is gone.
    virtual void ClearScreenColorization();

    // ---- Camera and pad ----
    // The camera service's right, up and forward axes; false without one.
    virtual bool CameraAxes(CVector3& a_rvRight, CVector3& a_rvUp, CVector3& a_rvForward);
    virtual void StopFirstPadMotors();  // both motors of the first pad at 0

    // The outlet of the live services, shared by every combo.
    static CKR5ComboOutlet* Services();
};
