// A small scene of its own that shows one or more meshes turning in front of
// a camera, drawn off screen into a texture a UI picture shows. The viewer's
// pipeline runs through a layer it adds to the game's pipeline; the first
// pad's right stick turns (and, for figurines, zooms) the view.
// Main thread only.
#pragma once

#include "Common/Basis/qCamera.h"
#include "Common/Containers/qVector.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Resource/qResourceRef.h"

class qCBasicAnimaticMeshSettings;
class qCStreamedGameLevel;
class qCUIPicture;
class qCViewRenderLayer;
class qCZ4Game;
class qIGame;
struct qSTime;

// Renders the viewer's own pipeline on its view when the game's pipeline runs.
class qCZ4MeshViewerLayer : public qIRenderLayer
{
    qDECLARE_CLASS(qCZ4MeshViewerLayer, qIRenderLayer, 258889119)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4MeshViewerLayer() : qIRenderLayer("Render layer"_qs) {}
    void Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override;

    qCGfxView* m_pView = nullptr;           // not owned
};

class qCZ4MeshViewer
{
    qDECLARE_VIRTUAL_CLASS(qCZ4MeshViewer, qCNullClass, 258889118)

public:
    static void StaticConstructor(qCMetaClass&) {}
    virtual unsigned int GetClassId() const { return c_uClassId; }

    static constexpr float c_fFigurineDistance = 2.0f;
    static constexpr float c_fPostcardDistance = 1.2f;
    static constexpr float c_fSmoothingRate = 2.0f;     // per second
    static constexpr float c_fZoomFactor = 0.3f;
    static constexpr float c_fDriftSpeed = 0.5f;        // rad/s with the stick exactly centred

    // One shown mesh: its settings, a node with a graphic object, and the
    // material overrides the object's set points into.
    struct qSGeom
    {
        qCBasicAnimaticMeshSettings const* m_pSettings = nullptr;
        qCBasic3dGraphNode m_oNode;
        qCGraphic3dObject m_oObject;
        qCMaterialOverride m_aoOverrides[qCMaterialOverrideSet::c_uCount];
    };

    qCZ4MeshViewer();
    qCZ4MeshViewer(qCZ4MeshViewer const&) = delete;
    qCZ4MeshViewer& operator=(qCZ4MeshViewer const&) = delete;
    virtual ~qCZ4MeshViewer();                    // terminates when still initialised

    void Initialize(qCZ4Game& a_roGame, qCUIPicture& a_roPicture);
    void Terminate(qCZ4Game& a_roGame);
    // The same on any game and pipeline (the game's own pipeline above).
    void Initialize(qIGame* a_pGame, qCRenderPipeline* a_pGamePipeline, qCUIPicture& a_roPicture);
    void Terminate();

    // A manual level of the viewer's streamer; false when it cannot load.
    bool LoadLevel(qCResourceRef const& a_roLevel);
    // An empty shader reference: no shader is forced.
    void AddGeometry(qCBasicAnimaticMeshSettings const& a_roSettings, qCResourceRef const& a_roShader);
    void RemoveGeometry(qCBasicAnimaticMeshSettings const& a_roSettings);
    // The first pad's right stick, then one step and a render.
    void Update(qSTime const& a_rt);
    // One step with the given raw stick axes.
    void Step(float a_fDelta, float a_fStickX, float a_fStickY);

    void SetPostcardMode(bool a_b) { m_bPostcardMode = a_b; }
    bool IsInitialized() const { return m_pLayer != nullptr; }
    qCCamera const& GetCamera() const { return m_oCamera; }
    qCPositionCameraModifier const& GetModifier() const { return m_oModifier; }
    float GetAngle() const { return m_fAngle; }
    float GetDistance() const { return m_fDistance; }
    float GetCenterY() const { return m_fCenterY; }
    qCBox3 const& GetBox() const { return m_oBox; }
    qCTVector<qSGeom*> const& GetGeoms() const { return m_vpGeoms; }
    qCGfxView* GetView() const { return m_pView.Get(); }
    qCRenderPipeline* GetPipeline() const { return m_pPipeline; }
    qCGameScene& GrabScene() { return m_oScene; }

private:
    void _DestroyGeom(qSGeom& a_roGeom);

    qCCamera m_oCamera;
    qCGameScene m_oScene;
    bool m_bPostcardMode = false;
    qCTVector<qSGeom*> m_vpGeoms;           // owned
    qCTResourcePtr<qCGfxView> m_pView;
    qCRenderPipeline* m_pPipeline = nullptr;   // the view owns it
    qCBox3 m_oBox = qCBox3(qCVec3(0.0f), qCVec3(0.0f));
    float m_fCenterY = 0.0f;
    float m_fStickX = 0.0f;
    float m_fStickY = 0.0f;
    float m_fAngle = 0.0f;
    float m_fDistance = c_fFigurineDistance;   // the last frame's orbit distance
    qCStreamedGameLevel* m_pLevel = nullptr;
    qCPositionCameraModifier m_oModifier;
    qCZ4MeshViewerLayer* m_pLayer = nullptr;   // owned while out of the game's pipeline
    qCRenderPipeline* m_pGamePipeline = nullptr;
    qIGame* m_pGame = nullptr;
    qCViewRenderLayer* m_pViewLayer = nullptr;   // the viewer pipeline owns it
};
