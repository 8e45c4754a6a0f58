// What the game engine core uses of the cinematic service: starting a stage's
// cinematic scene and choosing the service's input configuration. The
// cinematic service completes this class under the same name; until then
// tests derive it.
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"

class CKSrvCinematic : public IKService
{
public:
    virtual void StartCinematic(IKSerializable* a_pScene) = 0;
    virtual void SetInputConfig(uint8_t a_u8Config) = 0;
};
