// What the game engine core uses of the camera service: its target leaf and
// its input configuration. The camera service completes this class under the
// same name; until then tests derive it.
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"

class CSGLeaf;

class CKSrvCamera : public IKService
{
public:
    virtual CSGLeaf* GetTarget() = 0;
    virtual void SetTarget(CSGLeaf* a_pLeaf, float a_fBlendTime, bool a_bFlag) = 0;
    virtual void SetInputConfig(uint8_t a_u8Config) = 0;
};
