// The camera context's debug object: two read-only names.
#include "Common/Game/qCameraSceneContextDebugObject.h"

#include "Common/Game/qCameraGameObject.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Game/qCameraStagingGO.h"
#include "Common/Reflection/qMetaProperty.h"

// Gives an editor or debug view the names as text, read from the context at each call rather than
// stored. StaticConstructor registers the getters as properties, and each getter falls back to a
// placeholder when the context pointer or the object asked for is null.
qIMPLEMENT_CLASS(qCCameraSceneContextDebugObject);

void qCCameraSceneContextDebugObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetIcon("Editor/Icon/camera-go.png"_qs);
    // The null setter makes the property read-only.
    _qRegisterAccessorProperty<qCCameraSceneContextDebugObject>(a_roMetaClass, 239197781, "Ui_GetCamera"_qs,
                                                                &qCCameraSceneContextDebugObject::Ui_GetCamera,
                                                                tNullSetter(nullptr))
        .SetLabel("Current camera"_qs);
    _qRegisterAccessorProperty<qCCameraSceneContextDebugObject>(a_roMetaClass, 134830118, "Ui_GetStaging"_qs,
                                                                &qCCameraSceneContextDebugObject::Ui_GetStaging,
                                                                tNullSetter(nullptr))
        .SetLabel("Current staging"_qs);
}

qCTString<char> qCCameraSceneContextDebugObject::Ui_GetCamera() const
{
    // Reads the requested camera, which is null from PreGameUpdate until it is requested again, so
    // a call in between gives the placeholder.
    qCCameraGameObject const* const p = m_pContext ? m_pContext->GetRequestedCamera() : nullptr;
    return p ? qCTString<char>(p->GetGoName()) : qCTString<char>("<no camera>"_qs);
}

qCTString<char> qCCameraSceneContextDebugObject::Ui_GetStaging() const
{
    qCCameraStagingGO const* const p = m_pContext ? m_pContext->GetActiveStaging() : nullptr;
    return p ? qCTString<char>(p->GetGoName()) : qCTString<char>("<no staging>"_qs);
}
