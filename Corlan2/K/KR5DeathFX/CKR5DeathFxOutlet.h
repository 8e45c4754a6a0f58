// Everything the death effect does outside itself, one call per act: the
// first leader of the hero group, the effect service's nodes, the camera
// service, the screen colorizer and the host, the weather centre and the
// time scale. The default outlet reaches the live services through the yellow
// pages and the game manager and skips what is missing; a test puts a
// recording one in the hook's place to watch the sequence.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KBasic/CVector3.h"

class CSGLeaf;
class IKCamera;
class IKFx;
class IKFxData;
class IKSerializable;

// The camera service's current view: its right, up and forward axes and the
// plane (n.p + d) the arcs are measured from.
struct SR5DeathView
{
    CVector3 m_vRight{1.0f, 0.0f, 0.0f};
    CVector3 m_vUp{0.0f, 1.0f, 0.0f};
    CVector3 m_vForward{0.0f, 0.0f, 1.0f};
    CVector3 m_vPlaneNormal{0.0f, 0.0f, 1.0f};
    float m_fPlaneOffset = 0.0f;
    CVector3 m_vCameraPosition;  // the current camera's
};

class CKR5DeathFxOutlet
{
public:
    virtual ~CKR5DeathFxOutlet() = default;

    // ---- The first leader ----
    virtual bool HasHeroGroup();
    virtual CVector3 LeaderGround();   // zero without a leader
    virtual CVector3 LeaderHead();     // hot spot 3 for heroes 0 and 1, else the ground position
    virtual CSGLeaf* LeaderLeaf();     // null without a hero group
    virtual bool LeaderFellToDeath();  // the leader's fall-death action bit

    // ---- Effects ----
    virtual void StartEffect(IKFxData* a_pData, IKSerializable* a_pOwner);  // the service runs it alone
    virtual IKFx* TakeEffect(IKFxData* a_pData, IKSerializable* a_pOwner);  // reserved; null when none is free
    virtual bool IsEffectFree(IKFx* a_pFx);                                 // stopped, or no node
    virtual void SetArc(IKFx* a_pArc, CVector3 const& a_vFrom, CVector3 const& a_vTo, IKSerializable* a_pOwner);
    virtual void UnLockEffect(IKFx* a_pFx, IKSerializable* a_pOwner);
    virtual void ReleaseEffect(IKFx* a_pFx, IKSerializable* a_pOwner);

    // ---- Camera ----
    virtual bool GetView(SR5DeathView& a_rView);  // false without a camera service
    virtual bool IsCurrentCamera(IKCamera const* a_pCamera);
    // The camera's position, and its target unless null.
    virtual void PlaceCamera(IKCamera* a_pCamera, CVector3 const& a_vPosition, CVector3 const* a_pTarget);
    // The next camera; the switch time and kind unless the service keeps the ones it has.
    virtual void SwitchToCamera(IKCamera* a_pCamera, float a_fTime, uint8_t a_u8Kind);
    virtual void SetCameraFlag(uint32_t a_u32Flag, bool a_bOn);

    // ---- Screen ----
    // The colorizer's parameters (material blend 1, priority 0, factor 1.0),
    // then its active flag; false without a colorizer.
    virtual bool ColorizeScreen(CColor const& a_Start, uint32_t a_u32ColorBlendMode, CColor const& a_End,
                                float a_fDuration);
    virtual bool IsScreenColorizing();  // the colorizer's active flag
    // An active colorizer is switched off and the host told the tint is gone.
    virtual void ClearScreenColorization();

    // ---- Weather and time ----
    virtual void ChangePreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const* a_pOwner);
    virtual void StopPreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const* a_pOwner);
    virtual void SetTimeScale(float a_fScale);

    // The outlet of the live services, shared by every hook.
    static CKR5DeathFxOutlet* Services();
};
