/*
 * Lights one graphic object of the entity from the scene's light blocs. While active, each
 * post-update samples the lighting in a box around the entity, writes it to m_oLightConfig and
 * points the object's material override at that member. Because the override holds an address
 * inside this component, Unlink and the destructor take it back.
 */
#include "bridge/qCZ4EntityCpntDynamicLight.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qGeometry.h"
#include "bridge/qCZ4DynamicLightSettings.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4LightBlocGo.h"
#include "bridge/qCZ4RenderPipeline.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntDynamicLight);

void qCZ4EntityCpntDynamicLight::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qRefuseReflectedConstruction(a_roMetaClass);
}

qCZ4EntityCpntDynamicLight::qCZ4EntityCpntDynamicLight(qCZ4EntityCpntDynamicLightSettings const& a_roSettings)
    : qCZ4EntityCpnt(a_roSettings, 0), m_roLightSettings(a_roSettings)
{
}

qCZ4EntityCpntDynamicLight::~qCZ4EntityCpntDynamicLight()
{
    // The graphic object may outlive this component within the entity.
    if (m_pGraphicObject && m_pGraphicObject->m_oMaterialOverride.m_pLightConfig == &m_oLightConfig)
        m_pGraphicObject->m_oMaterialOverride.m_pLightConfig = nullptr;
}

void qCZ4EntityCpntDynamicLight::Link()
{
    qCZ4EntityCpnt::Link();
    m_pGraphicObject = m_roLightSettings.m_oGraphicObjectPicker.GetCpntT<qCEntityCpnt3dGraphicObject>(*m_pEntity);
}

void qCZ4EntityCpntDynamicLight::Unlink()
{
    // Only this component's own configuration is removed; one that something else has set since is
    // left in place.
    if (m_pGraphicObject && m_pGraphicObject->m_oMaterialOverride.m_pLightConfig == &m_oLightConfig)
        m_pGraphicObject->m_oMaterialOverride.m_pLightConfig = nullptr;
    m_pGraphicObject = nullptr;
    qCZ4EntityCpnt::Unlink();
}

// Tests the same pointer as InternDeactivate, so the base's two calls stay paired as long as the
// link does not change in between.
void qCZ4EntityCpntDynamicLight::InternActivate()
{
    if (m_pGraphicObject)
        qCZ4EntityCpnt::InternActivate();
}

void qCZ4EntityCpntDynamicLight::InternDeactivate()
{
    if (m_pGraphicObject)
        qCZ4EntityCpnt::InternDeactivate();
}

void qCZ4EntityCpntDynamicLight::PostUpdate(qSTime const&)
{
    // With nothing to light, the component drops out of the post-update instead of being called
    // for nothing each frame.
    if (m_pGraphicObject)
        UpdateGeometryLight();
    else
        DisconnectToPostUpdate(c_iPostUpdatePriority);
}

bool qCZ4EntityCpntDynamicLight::GetSamplingBox(qCBox3& a_roBox) const
{
    if (!m_pGraphicObject || !m_pEntity)
        return false;
    // Only the local box's size is used, centred on the entity's position. An extent of (2, 4, 2)
    // at (10, 0, 0) gives the box from (9, -2, -1) to (11, 2, 1). On false, a_roBox is left as it
    // was.
    qCBox3 oLocal(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f));
    m_pGraphicObject->GetLocalGraphicObjectOBox(oLocal);
    qCVec3 const vHalf = oLocal.GetExtent() * 0.5f;
    qCVec3 const& p = m_pEntity->GetPosition();
    a_roBox = qCBox3(p - vHalf, p + vHalf);
    return true;
}

void qCZ4EntityCpntDynamicLight::UpdateGeometryLight()
{
    // A hidden object is not lit anew and keeps the configuration it last got.
    if (!m_pGraphicObject || !m_pGraphicObject->GetGraphic3dObject() || !m_pGraphicObject->IsVisible())
        return;
    qCBox3 oSampling;
    if (!GetSamplingBox(oSampling))
        return;
    qCEntitySceneContext const* const pContext = m_pEntity->GetEntityContext();
    qIGameScene* const pScene = pContext ? pContext->GetScene() : nullptr;
    // This test is what makes the static cast below valid.
    if (!pScene || !pScene->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCZ4GameScene>::ms_pMetaClass))
        return;                             // lit only inside the game's scene
    qCZ4GameScene const& roScene = static_cast<qCZ4GameScene const&>(*pScene);
    // Without a pipeline the intensities are the settings' defaults.
    static qCZ4DynamicLightSettings const s_oDefault;
    qCZ4Game const* const pGame = static_cast<qCZ4Game const*>(roScene.GetGame());
    qCZ4RenderPipeline const* const pPipeline = pGame ? pGame->GetRenderPipeline() : nullptr;
    qZ4ComputeLightBoxLighting(oSampling, m_pEntity->GetPosition(), roScene.m_vpLightBlocs,
                               pPipeline ? pPipeline->GetDynamicLightSettings() : s_oDefault, m_oLightConfig);
    // The override takes the address, not a copy, so later updates reach the object through the
    // same member.
    m_pGraphicObject->m_oMaterialOverride.m_pLightConfig = &m_oLightConfig;
}

void qCZ4EntityCpntDynamicLight::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    if (!m_pGraphicObject || !m_pEntity)
        return;
    qCTResourceRef<qCGeometry> const& rr = m_pGraphicObject->GetGraphicSettings().m_rrGeometry;
    // An empty reference is never asked for its resource, and without geometry nothing is drawn.
    qCGeometry const* const pGeometry = !rr.IsEmpty() ? rr.GetResource() : nullptr;
    if (!pGeometry)
        return;
    qCVec3 const vCentre = m_pEntity->GetPosition() + pGeometry->m_oBox.GetCenter();
    qCVec3 const vSize = pGeometry->m_oBox.GetExtent();
    // A copy, so the colour changes for this box alone.
    qCImDrawOpt oOptions(a_roInfo.m_oDefaultOptions);
    oOptions.m_cColor = qColors::Cyan;
    a_roRenderer.DrawAABox(qCBox3(vCentre - vSize, vCentre + vSize), oOptions);
}
