// The camera service: registration, level data, the per-frame pipeline and
// the scene output, the switch between tracks and the collision reports.
#include "K/KCore/CKSrvCamera.h"

#include <cmath>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

K_REGISTER_CLASS(CKSrvCamera, CKSrvCamera::c_uClassType, CKSrvCamera::c_uClassID, 39);

namespace
{
// The program's output: the screen and its camera node.
class CScreenSceneOutput final : public IKCameraSceneOutput
{
public:
    CScreen* m_pScreen = nullptr;
    CSGMovable* m_pNode = nullptr;

    void SetCameraFramePosition(CVector3 const& a_vPosition) override
    {
        if (m_pNode && m_pNode->m_pFrame)
        {
            m_pNode->LocalMatrix().pos = a_vPosition;
            FrameUpdateObjects(m_pNode->m_pFrame);
        }
    }
    void LookAtLocalPoint(CVector3 const& a_vTarget, CVector3 const& a_vUp) override
    {
        if (m_pNode)
        {
            m_pNode->LookAtLocalPoint(a_vTarget, a_vUp);
        }
    }
    void SetFocal(float a_fFieldOfView) override
    {
        if (m_pScreen)
        {
            m_pScreen->SetFocal(a_fFieldOfView, eCameraMovableMain, false);
        }
    }
    void SetFarClipPlane(float a_fFar) override
    {
        if (m_pScreen)
        {
            m_pScreen->SetFarClipPlane(a_fFar, true, eCameraMovableMain);
        }
    }
    void LocalRotate(CVector3 const& a_vAxis, float a_fDegrees) override
    {
        if (m_pNode)
        {
            m_pNode->LocalRotate(a_vAxis, a_fDegrees);
        }
    }
    void PlaceVolume(IKBoundingVolume* a_pVolume, CVector3 const& a_vPosition) override
    {
        if (a_pVolume && a_pVolume->m_pFrame)
        {
            a_pVolume->LocalMatrix().pos = a_vPosition;
            FrameUpdateObjects(a_pVolume->m_pFrame);
        }
    }
    void DebugText(unsigned, char const* a_szText) override { KDebugTextAddFormat(a_szText); }
    float GetHeightToWidthRatio() const override { return m_pScreen ? m_pScreen->m_fAspect : 0.75f; }
};
}  // namespace

CKSrvCamera::CKSrvCamera()
{
    m_pScreenOutput = new CScreenSceneOutput;
    m_pSceneOutput = m_pScreenOutput;
    InitializeStateOfSrvCamera();
    InitializeCollisionDatas();
    InitializeSmoothAndSafeDatas();
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServiceCamera(this);
    }
}

CKSrvCamera::~CKSrvCamera()
{
    Destroy();
    delete m_pScreenOutput;
    if (g_pYellowPages && g_pYellowPages->GetServiceCamera() == this)
    {
        g_pYellowPages->SetServiceCamera(nullptr);
    }
}

void CKSrvCamera::SetSceneOutput(IKCameraSceneOutput* a_pOutput)
{
    m_pSceneOutput = a_pOutput ? a_pOutput : m_pScreenOutput;
}

float CKSrvCamera::GetHeightToWidthRatio() const
{
    return m_pSceneOutput->GetHeightToWidthRatio();
}

// ---- Skeleton: filled in by the following commits ----
void CKSrvCamera::Destroy() {}
unsigned CKSrvCamera::MessageProc(unsigned short, void*) { return 1; }
int CKSrvCamera::RecursiveRegistration(ESerializationType) { return 1; }
int CKSrvCamera::Load(IKFile*, ESerializationType) { return 1; }
int CKSrvCamera::PostLoad(ESerializationType) { return 1; }
void CKSrvCamera::SetDefaultState(bool) {}
void CKSrvCamera::Stop() {}
void CKSrvCamera::Pause() {}
void CKSrvCamera::Resume() {}
void CKSrvCamera::Update(IKTime*) {}
int CKSrvCamera::InitializeService() { return 1; }
void CKSrvCamera::UpdateInitialize() {}
void CKSrvCamera::SetTarget(CSGLeaf*, float, bool) {}
void CKSrvCamera::SetInputConfig(uint8_t) {}
void CKSrvCamera::FreezeTarget_Y(CVector3 const*) {}
void CKSrvCamera::Quake(CKCameraQuakeDatas const*) {}
void CKSrvCamera::StopQuake() {}
void CKSrvCamera::SetPlayerCanMoveCamera(bool) {}
IKCamera* CKSrvCamera::ComputeNextCameraFromSectorCamera(bool) const { return nullptr; }
void CKSrvCamera::ComputeTargetedPositionToKeepInScreen(CVector3&) {}
void CKSrvCamera::FindTargetedPosition() {}
void CKSrvCamera::FindCurrentCameraSector(CKCameraSector*& a_rpSector) const { a_rpSector = nullptr; }
void CKSrvCamera::UpdateFrame(float) {}
void CKSrvCamera::ComputeInternalCameraAxis() {}
void CKSrvCamera::ComputeCalculationCameraAxis(CVector3 const&) {}
void CKSrvCamera::ComputeLookAtAxes(CVector3 const&, CVector3 const&, CVector3 const&, CVector3&, CVector3&, CVector3&) {}
void CKSrvCamera::InitializeStateOfSrvCamera() {}
void CKSrvCamera::InitializeCollisionDatas() {}
void CKSrvCamera::InitializeSmoothAndSafeDatas() {}
void CKSrvCamera::ApplyTransitionIfNecessary(float) {}
void CKSrvCamera::ApplyQuakeIfNecessary(float) {}
void CKSrvCamera::UpdateClipPlanes() {}
float CKSrvCamera::EaseTransition(uint8_t, float a_fT) { return a_fT; }
void CKSrvCamera::SceneOutput(bool) {}
void CKSrvCamera::SwitchToPendingCamera() {}
void CKSrvCamera::ForgetLevelData() {}
