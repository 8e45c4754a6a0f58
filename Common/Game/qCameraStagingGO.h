// The camera staging as the camera context sees it: a level object that hands
// the view to a camera while it is active, listed by the context through its
// node. Only what the context reads lives here; detection, storage and the
// choice between stagings come with the staging's own behaviour.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Game/qCameraGameObject.h"

class qCCamera;

class qCCameraStagingGO : public qCGameObject, public qCTNodeListNode<qCCameraStagingGO, 0u>
{
    qDECLARE_CLASS(qCCameraStagingGO, qCGameObject, 42242567)
    unsigned int GetClassId() const override { return c_uClassId; }

    qCCameraStagingGO() = default;
    qCCameraStagingGO(qCCameraStagingGO const&) = delete;

    // Whether this staging takes the view from other; none does yet.
    bool Overrides(qCCameraStagingGO const&) const { return false; }
    // Writes the view between from and to at t into out.
    virtual void CameraLerp(qCCamera const& a_roFrom, qCCamera const& a_roTo, float a_fT, qCCamera& a_roOut) = 0;

    qCTGoPtr<qCCameraGameObject> m_oCameraPtr{this, static_cast<qCCameraGameObject*>(nullptr), qSGoPtrContext::Default};
    float m_fBlendTime = 0.0f;                          // seconds; 0 cuts
};
