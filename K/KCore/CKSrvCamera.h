// What the game engine core and the effects use of the camera service: its
// target leaf, its input configuration, and where the camera is and faces. The camera service completes this class under the
// same name; until then tests derive it.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKModule.h"

class CSGLeaf;

class CKSrvCamera : public IKService
{
public:
    virtual CSGLeaf* GetTarget() = 0;
    virtual void SetTarget(CSGLeaf* a_pLeaf, float a_fBlendTime, bool a_bFlag) = 0;
    virtual void SetInputConfig(uint8_t a_u8Config) = 0;

    // The current camera, kept up to date by the service each frame: its
    // position and its right, up and at axes.
    CVector3 m_vCurrentPosition;
    CVector3 m_vCurrentRight{1.0f, 0.0f, 0.0f};
    CVector3 m_vCurrentUp{0.0f, 1.0f, 0.0f};
    CVector3 m_vCurrentAt{0.0f, 0.0f, 1.0f};

    // The view volume's planes as last brought up to date: near, far, then
    // the four sides; a point p lies outside a plane when n.p + w > 0.
    enum EViewPlane : uint8_t
    {
        eViewPlaneNear = 0,
        eViewPlaneFar = 1,
        eViewPlaneFirstSide = 2,
        eNbViewPlanes = 6,
    };
    struct SViewPlane
    {
        CVector3 m_vNormal;
        float m_fW = 0.0f;
    };
    SViewPlane m_aViewPlanes[eNbViewPlanes];
};
