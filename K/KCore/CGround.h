// What a mesh kluster uses of the collision service's grounds and walls:
// their per-frame update with the kluster's toggle, and a ground's active
// bit and height. The collision service completes these classes under the
// same names; until then tests derive them.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CGround : public IKSerializable
{
public:
    virtual void Update(unsigned char a_ucToggle) = 0;

    uint8_t m_ui8GroundFlags = 0;  // bit 0: active
    float m_fHeight = 0.0f;        // active grounds are kept highest first
};

class CWall : public IKSerializable
{
public:
    virtual void Update(unsigned char a_ucToggle) = 0;
};
