/*
 * Draws meshes off screen and hands the resulting texture to a UI picture. Initialize builds a
 * view with a pipeline of its own and hooks a layer into the game's pipeline; that layer redraws
 * the view within each game render. AddGeometry hangs meshes under the private scene's root and
 * makes the newest one's box the centre that Step orbits the camera around. Initialize must come
 * before AddGeometry and LoadLevel, because initialising again first terminates, which drops the
 * meshes and the level. Terminate undoes the links in an order that leaves no pointer to a deleted
 * object.
 */
#include "bridge/qCZ4MeshViewer.h"

#include <algorithm>
#include <cmath>

#include "Common/AnimaticGame/qCBasicAnimaticMesh.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Ui/qUIPicture.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4RenderPipeline.h"

qIMPLEMENT_CLASS(qCZ4MeshViewerLayer);
qIMPLEMENT_CLASS(qCZ4MeshViewer);

namespace
{
constexpr float c_fZ4MeshViewerPi = 3.14159265358979f;
}

// The pipeline and view passed in are ignored, since everything drawn comes from the layer's own
// view. With no view, or a view without a pipeline, nothing is drawn.
void qCZ4MeshViewerLayer::Render(qCRenderPipeline&, qCGfxView const&)
{
    // Inside the game view's frame: the viewer's layers draw into their own targets.
    if (m_pView && m_pView->GetPipeline())
    {
        m_pView->GetPipeline()->_Update(*m_pView);
        m_pView->GetPipeline()->_Render(*m_pView);
    }
}

qCZ4MeshViewer::qCZ4MeshViewer()
{
    m_oModifier.m_eMode = qECameraTransitionMode::EaseInOut;
    m_oModifier.m_fDuration = 0.1f;
}

qCZ4MeshViewer::~qCZ4MeshViewer()
{
    if (IsInitialized())
        Terminate();
    // AddGeometry also works without Initialize, so meshes can be left even when there was nothing
    // to terminate.
    while (m_vpGeoms.GetLength())
        RemoveGeometry(*m_vpGeoms[0]->m_pSettings);
}

void qCZ4MeshViewer::Initialize(qCZ4Game& a_roGame, qCUIPicture& a_roPicture)
{
    Initialize(&a_roGame, a_roGame.GetRenderPipeline(), a_roPicture);
}

void qCZ4MeshViewer::Terminate(qCZ4Game&)
{
    // The game is not needed here: Initialize stored the game and its pipeline.
    Terminate();
}

void qCZ4MeshViewer::Initialize(qIGame* a_pGame, qCRenderPipeline* a_pGamePipeline, qCUIPicture& a_roPicture)
{
    if (IsInitialized())
        Terminate();
    // A unit box around the origin seen from 1.25 times its corner.
    m_oCamera.SetPos(qCVec3(0.625f, 0.625f, 0.625f));
    m_oCamera.SetLookAt(qCVec3(-0.5f, -0.5f, -0.5f), true);
    m_oCamera.SetRequiredUp(qCVec3(0.0f, 1.0f, 0.0f));

    m_pView = qCGfxView::Request(qCGfxView::DynamicRef(), qCRscRequest::Default);
    // The size is read once, here. Each side is at least 1, so a picture of width 0 and height 48
    // gives a 1 x 48 view.
    qCUInt2 const u2Size(unsigned(std::max(a_roPicture.GetWidth(), 1)), unsigned(std::max(a_roPicture.GetHeight(), 1)));
    if (m_pView.Get())
        m_pView->SetSize(u2Size);

    // This pointer is also what IsInitialized tests. The layer exists even if the view request
    // failed; it then has a null view and draws nothing.
    m_pLayer = new qCZ4MeshViewerLayer;
    m_pLayer->m_pView = m_pView.Get();
    m_pLayer->SetEnabled(true);
    m_pGamePipeline = a_pGamePipeline;
    if (m_pGamePipeline)
    {
        m_pGamePipeline->AddLayer(*m_pLayer);
        m_pGamePipeline->_ComputeLayersOrdering();
    }

    m_pPipeline = new qCRenderPipeline;
    m_pViewLayer = new qCViewRenderLayer;
    m_pViewLayer->SetName("Mesh Viewer"_qs);
    m_pViewLayer->SetEnabled(true);
    m_pViewLayer->AddDefaultOpaquePass();
    m_pViewLayer->AddDefaultTransparentPass();
    m_pViewLayer->AddDefaultAdditivePass();
    m_pViewLayer->AddDefaultImRenderOpaquePass();
    m_pViewLayer->SetCamera(&m_oCamera);
    // Transparent black behind the meshes.
    m_pViewLayer->m_bOwnClearColor = true;
    m_pViewLayer->m_cClearColor = qCColor(0.0f, 0.0f, 0.0f, 0.0f);
    m_pViewLayer->SetSceneGraph(&m_oScene.GrabSceneGraph());
    m_pPipeline->AddLayer(*m_pViewLayer);
    m_pPipeline->_ComputeLayersOrdering();
    if (m_pView.Get())
    {
        m_pViewLayer->CreateColorAndDepthRt(m_pView, qSTexturePixelFormat::RGBA8, 1);
        m_pView->SetPipeline(m_pPipeline);
        m_pPipeline->Render(*m_pView);
    }
    else
    {
        delete m_pPipeline;                 // nothing would own it
        m_pPipeline = nullptr;
        // The layer went with its pipeline, so the picture setup below must find null here and
        // skip itself.
        m_pViewLayer = nullptr;
    }

    if (m_pViewLayer && m_pViewLayer->GetRenderTarget().Get())
    {
        a_roPicture.SetTexture(m_pViewLayer->GetRenderTarget()->GetColor(0).Get());
        // A render target's rows are stored bottom-up, a picture's texture is
        // read top row first: the picture reads it upside down so that the
        // meshes stand upright.
        a_roPicture.m_Uvs.m_av[0] = qCVec2(0.0f, 1.0f);
        a_roPicture.m_Uvs.m_av[1] = qCVec2(1.0f, 1.0f);
        a_roPicture.m_Uvs.m_av[2] = qCVec2(1.0f, 0.0f);
        a_roPicture.m_Uvs.m_av[3] = qCVec2(0.0f, 0.0f);
    }
    m_fAngle = 0.0f;
    m_oModifier.m_fTime = 0.0f;
    m_pGame = a_pGame;
    if (m_pGame)
        m_oScene._SetGame(m_pGame);
    // With a delta of 0 the smoothed stick and, for figurines, the angle stay as they are. The
    // step only gives the modifier its first position and target.
    Step(0.0f, 0.0f, 0.0f);
}

// Calling this again finds null pointers and an empty list and changes nothing more. The picture
// keeps the texture and corner coordinates Initialize gave it.
void qCZ4MeshViewer::Terminate()
{
    if (m_pLevel)
    {
        m_oScene.GrabStreamer().RemoveManualLevel(*m_pLevel);
        m_pLevel = nullptr;
    }
    if (m_pGame)
    {
        m_oScene._ClearGame();
        m_pGame = nullptr;
    }
    if (m_pLayer)
    {
        if (m_pGamePipeline)
        {
            // The layer must leave the game's pipeline before the delete below, or that pipeline
            // would keep a dangling pointer.
            m_pGamePipeline->RemoveLayer(*m_pLayer);
            m_pGamePipeline->_ComputeLayersOrdering();
        }
        delete m_pLayer;
        m_pLayer = nullptr;
    }
    m_pGamePipeline = nullptr;
    while (m_vpGeoms.GetLength())
        RemoveGeometry(*m_vpGeoms[0]->m_pSettings);
    // The view owns the pipeline: releasing the view frees both.
    if (m_pView.Get())
        m_pView->SetPipeline(nullptr);
    // The pipeline was taken off the view first because someone else may still hold the view. It
    // would otherwise keep a pipeline whose layer points at this viewer's camera and scene.
    m_pView = qCTResourcePtr<qCGfxView>();
    m_pPipeline = nullptr;
    m_pViewLayer = nullptr;
}

// One level at a time: the previous one is removed before the new one is asked for, so a failed
// load leaves none.
bool qCZ4MeshViewer::LoadLevel(qCResourceRef const& a_roLevel)
{
    if (m_pLevel)
    {
        m_oScene.GrabStreamer().RemoveManualLevel(*m_pLevel);
        m_pLevel = nullptr;
    }
    bool const bLoaded = m_oScene.GrabStreamer().AddManualLevel(a_roLevel, &m_pLevel);
    // Runs one step and a render at once, also when the load failed.
    Update(qSTime());
    return bLoaded && m_pLevel;
}

// Keeps the address of the settings, so they must outlive the entry. Adding the same settings
// twice makes two entries, and RemoveGeometry takes away the first.
void qCZ4MeshViewer::AddGeometry(qCBasicAnimaticMeshSettings const& a_roSettings, qCResourceRef const& a_roShader)
{
    qSGeom* const pGeom = new qSGeom;
    m_vpGeoms.AddParam(pGeom);
    pGeom->m_pSettings = &a_roSettings;
    m_oScene.GrabSceneGraph().GrabRootNode().AttachChild(pGeom->m_oNode);

    // The settings hold their geometry while registered; else it is asked for.
    qCTResourcePtr<qCGeometry> pGeometry;
    pGeometry._Set(a_roSettings.m_rrGeometry.GetResource());
    if (!pGeometry.Get() && !a_roSettings.m_rrGeometry.IsEmpty())
        pGeometry = qCGeometry::Request(a_roSettings.m_rrGeometry, qCRscRequest::Default);
    pGeom->m_oObject.SetGeometry(pGeometry);
    if (qCGeometry const* const p = pGeometry.Get())
    {
        // The box replaces the previous mesh's box and is not merged with it. It is in the
        // geometry's own units: the base scale set below does not enter it.
        m_oBox = p->m_oBox;
        m_fCenterY = (p->m_oBox.m_v3Min.m_fY + p->m_oBox.m_v3Max.m_fY) * 0.5f;
        // The override set has room for the first slots only.
        unsigned int const uCount = std::min(p->GetMeshCount(), qCMaterialOverrideSet::c_uCount);
        qCMaterialOverrideSet& roSet = pGeom->m_oObject.GrabOverrides();
        for (unsigned int u = 0; u < uCount; ++u)
        {
            qCMesh const* const pMesh = p->m_vpMeshes[u].Get();
            qCTResourcePtr<qCMaterial> pMaterial;
            // A forced shader takes precedence over the settings' material. Each mesh's material
            // is cloned first, so that the geometry's own material, which other users may share,
            // keeps its shader.
            if (!a_roShader.IsEmpty())
            {
                if (pMesh && pMesh->m_pMaterial.Get())
                {
                    pMaterial = qCMaterial::RequestClone(pMesh->m_pMaterial.Get(), qCRscRequest::Default);
                    if (pMaterial.Get())
                        pMaterial->SetShaderRef(a_roShader);
                }
            }
            else if (a_roSettings.m_rrMaterial.GetResource())
                pMaterial._Set(a_roSettings.m_rrMaterial.GetResource());
            if (!pMaterial.Get())
                continue;
            pGeom->m_aoOverrides[u].m_pMaterial = pMaterial;
            // The set holds a plain pointer into this entry, which is why entries live on the heap
            // and _DestroyGeom clears the slots.
            roSet.m_apOverrides[u] = &pGeom->m_aoOverrides[u];
        }
    }
    pGeom->m_oNode.AttachObject(pGeom->m_oObject);
    pGeom->m_oNode.SetFlag(1, true);
    float const f = a_roSettings.m_fBaseScale;
    pGeom->m_oNode.SetScale(qCVec3(f, f, f));
    pGeom->m_oNode.ComputeWorldTransform();
}

// Entries are matched by the address of the settings, not by their content. The centre height is
// reset even if nothing matches, while the box, and so the orbit, stays.
void qCZ4MeshViewer::RemoveGeometry(qCBasicAnimaticMeshSettings const& a_roSettings)
{
    m_fCenterY = 0.0f;
    for (unsigned int u = 0; u < m_vpGeoms.GetLength(); ++u)
        if (m_vpGeoms[u]->m_pSettings == &a_roSettings)
        {
            qSGeom* const pGeom = m_vpGeoms[u];
            m_vpGeoms.Remove(u);   // the others keep their order
            _DestroyGeom(*pGeom);
            return;
        }
}

// Node and object are members of the entry. The override pointers, the geometry and the links to
// the scene graph must all be gone before the delete.
void qCZ4MeshViewer::_DestroyGeom(qSGeom& a_roGeom)
{
    qCMaterialOverrideSet& roSet = a_roGeom.m_oObject.GrabOverrides();
    for (unsigned int u = 0; u < qCMaterialOverrideSet::c_uCount; ++u)
    {
        roSet.m_apOverrides[u] = nullptr;
        a_roGeom.m_aoOverrides[u].m_pMaterial = qCTResourcePtr<qCMaterial>();
    }
    a_roGeom.m_oObject.RemoveGeometry();
    a_roGeom.m_oNode.DetachObject(a_roGeom.m_oObject);
    a_roGeom.m_oNode.DetachFromParent();
    delete &a_roGeom;
}

void qCZ4MeshViewer::Update(qSTime const& a_rt)
{
    qCVec2 const vStick = qCInputModule::GetFirstPadState().m_oRightStick.GetPosition();
    Step(a_rt.m_fDelta, vStick.m_fX, vStick.m_fY);
    if (m_pPipeline && m_pView.Get())
        m_pPipeline->Render(*m_pView);
}

// Works on a viewer that was never initialised, as it touches only the viewer's own fields.
void qCZ4MeshViewer::Step(float a_fDelta, float a_fStickX, float a_fStickY)
{
    float fDistance = m_bPostcardMode ? c_fPostcardDistance : c_fFigurineDistance;
    // A frame of 1/60 s moves the smoothed stick 1/30 of the way to the raw one. From 0.5 s on the
    // limit of 1 takes the raw value whole; without it a long frame would overshoot.
    float const s = std::min(c_fSmoothingRate * a_fDelta, 1.0f);
    m_fStickX = m_fStickX * (1.0f - s) + a_fStickX * s;
    m_fStickY = m_fStickY * (1.0f - s) + a_fStickY * s;
    // The postcard angle is computed afresh each step instead of adding up: full stick settles
    // near pi/4. The sine takes the frame's delta, so 1/60 s adds about 0.002 rad.
    if (m_bPostcardMode)
    {
        // A sway that stays close to zero.
        m_fAngle = m_fStickX * (c_fZ4MeshViewerPi / 4.0f) + (c_fZ4MeshViewerPi / 8.0f) * std::sin(0.3f * a_fDelta);
    }
    else
    {
        // Smoothed y from -1 to 1 gives distances from 1.4 to 2.6.
        fDistance *= 1.0f + c_fZoomFactor * m_fStickY;
        m_fAngle += m_fStickX * (c_fZ4MeshViewerPi / 2.0f) * a_fDelta;
        // Tests the raw stick, so the drift resumes as soon as it is released, while the smoothed
        // value is still running out. Even a tiny deflection stops the drift.
        if (a_fStickX == 0.0f && a_fStickY == 0.0f)
            m_fAngle += c_fDriftSpeed * a_fDelta;
    }
    m_fDistance = fDistance;
    qCVec3 const vCenter = (m_oBox.m_v3Min + m_oBox.m_v3Max) * 0.5f;
    // Angle 0 puts the camera on the +Z side of the centre, level with it; a growing angle moves
    // it toward +X.
    m_oModifier.m_vPos = qCVec3(vCenter.m_fX + std::sin(m_fAngle) * fDistance, vCenter.m_fY,
                                vCenter.m_fZ + std::cos(m_fAngle) * fDistance);
    m_oModifier.m_vTarget = vCenter;
    qSTime t;
    t.m_fDelta = a_fDelta;
    m_oModifier.Update(t, m_oCamera, 1.0f);
}
