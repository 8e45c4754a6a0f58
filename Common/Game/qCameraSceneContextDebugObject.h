// What a debug or editor view shows of a camera context: the names of its
// requested camera and of its active staging, read-only.
#pragma once

#include "Common/Serialization/qSerializable.h"

class qCCameraSceneContext;

class qCCameraSceneContextDebugObject : public qISerializable
{
    qDECLARE_CLASS(qCCameraSceneContextDebugObject, qISerializable, 134830117)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCCameraSceneContextDebugObject(qCCameraSceneContext* a_pContext = nullptr) : m_pContext(a_pContext) {}
    qCCameraSceneContextDebugObject(qCCameraSceneContextDebugObject const&) = delete;

    qCTString<char> Ui_GetCamera() const;               // "<no camera>" without one
    qCTString<char> Ui_GetStaging() const;              // "<no staging>" without one

    qCCameraSceneContext* m_pContext;
};
