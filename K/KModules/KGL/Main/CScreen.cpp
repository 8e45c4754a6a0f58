// The screen's cameras and rasters, the focal and far clip distance, and the
// projections gameplay asks for.
#include "K/KModules/KGL/Main/CScreen.h"

#include <cmath>
#include <cstdio>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/KError.h"
#include "K/KCore/KThread.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/LwRaster.h"

// These three globals mirror m_pCameraMovable, m_pMainCamera and m_pScreenSpaceCamera.
// InitializeData sets each one as soon as its object exists, and Destroy sets it back to null
// together with the member, so the two must change together.
CSGMovable* g_spCameraMovable = nullptr;
LwCamera* g_spLwCamera = nullptr;
LwCamera* g_spLwScreenSpaceCamera = nullptr;

CScreen::CScreen()
{
    // Registration depends on the yellow pages already existing; a screen built before them is not
    // entered later.
    if (g_pYellowPages)
    {
        g_pYellowPages->SetScreen(this);
    }
}

// Only the registration is undone here. Cameras, rasters and the movable are released by Destroy,
// which has to be called separately. The comparison keeps a screen that registered after this one
// in place.
CScreen::~CScreen()
{
    if (g_pYellowPages && g_pYellowPages->GetScreen() == this)
    {
        g_pYellowPages->SetScreen(nullptr);
    }
}

// The order matters: the movable supplies the main camera's frame, both cameras must exist before
// CreateCameraRaster attaches rasters to them, and SetFocal and DisplayBlankScreen need those
// rasters. A return of 0 leaves what was already made in the members, where Destroy finds it.
int CScreen::InitializeData(CKDisplayParams* a_pParams)
{
    m_pDisplayParams = a_pParams;
    m_ClearColor = a_pParams->m_BackgroundColor;
    // Ordinary clears use alpha 0, while the blank screen at the end of this method still gets the
    // background's own alpha: {10, 20, 30, 40} is kept as {10, 20, 30, 0}.
    m_ClearColor.a = 0;

    m_pCameraMovable = KCreateClassAs<CSGMovable>(CSGMovable::c_uIdent);
    if (!m_pCameraMovable || !m_pCameraMovable->m_pFrame)
    {
        return 0;
    }
    g_spCameraMovable = m_pCameraMovable;
    m_aCameraSettings[eCameraMovableMain].m_u8Active = 1;

    m_pMainCamera = LwCameraCreate();
    if (!m_pMainCamera)
    {
        return 0;
    }
    g_spLwCamera = m_pMainCamera;
    LwCameraSetFrame(m_pMainCamera, m_pCameraMovable->m_pFrame);

    // The 2D camera looks down +z from (0.5, 0.5, -1) with x mirrored, so
    // screen units (0..1, y up) fill its view window.
    LwFrame* pFrame = LwFrameCreate();
    // The camera is tried only when its frame exists, so one test covers both failures. The frame
    // is still a local here, unknown to Destroy, and so is freed on the spot.
    m_pScreenSpaceCamera = pFrame ? LwCameraCreate() : nullptr;
    if (!m_pScreenSpaceCamera)
    {
        if (pFrame)
        {
            LwFrameDestroy(pFrame);
        }
        return 0;
    }
    g_spLwScreenSpaceCamera = m_pScreenSpaceCamera;
    LwMatrix& m = pFrame->localMatrix;
    m.right = {-1.0f, 0.0f, 0.0f};
    m.up = {0.0f, 1.0f, 0.0f};
    m.at = {0.0f, 0.0f, 1.0f};
    m.pos = {0.5f, 0.5f, -1.0f};
    // The type bits are replaced and the other flags kept. The three axes written above are unit
    // length and perpendicular, which is what this type declares.
    m.flags = (m.flags & ~lwMATRIXTYPEMASK) | lwMATRIXTYPEORTHONORMAL;
    LwFrameUpdateObjects(pFrame);
    LwCameraSetFrame(m_pScreenSpaceCamera, pFrame);
    // The window is a half extent at distance 1 from the camera. With the camera at z = -1 that is
    // the plane z = 0, covering 0.5 - 0.5 = 0 to 0.5 + 0.5 = 1 on both axes, between the clip
    // planes at 0.2 and 100.
    LwV2d const vWindow = {0.5f, 0.5f}, vOffset = {0.0f, 0.0f};
    LwCameraSetViewWindow(m_pScreenSpaceCamera, &vWindow);
    LwCameraSetViewOffset(m_pScreenSpaceCamera, &vOffset);
    LwCameraSetNearClipPlane(m_pScreenSpaceCamera, 0.2f);
    LwCameraSetFarClipPlane(m_pScreenSpaceCamera, 100.0f);
    LwCameraSetProjection(m_pScreenSpaceCamera, lwPERSPECTIVE);

    CreateCameraRaster();
    LwCameraSetNearClipPlane(m_pMainCamera, 0.1f);
    LwCameraSetFarClipPlane(m_pMainCamera, 100.0f);
    m_aCameraSettings[eCameraMovableMain].m_fFarClip = 100.0f;
    // Has to come after CreateCameraRaster, because SetFocal returns early without rasters. In a
    // window without size this call and the next do nothing, and the method still returns 1.
    SetFocal(m_aCameraSettings[eCameraMovableMain].m_fFocal, eCameraMovableMain, true);
    DisplayBlankScreen(a_pParams->m_BackgroundColor);
    return 1;
}

void CScreen::SetRasters(LwRaster* a_pFrameBuffer, LwRaster* a_pZ)
{
    for (LwCamera* pCamera : {m_pMainCamera, m_pScreenSpaceCamera})
    {
        // Either camera may be null, so this also works before both are made.
        if (pCamera)
        {
            LwCameraSetRaster(pCamera, a_pFrameBuffer);
            LwCameraSetZRaster(pCamera, a_pZ);
        }
    }
}

int CScreen::CreateCameraRaster()
{
    // Both cameras let go of the old rasters first, so neither points at a raster destroyed below.
    SetRasters(nullptr, nullptr);
    for (LwRaster** ppRaster : {&m_pFrameBufferRaster, &m_pZRaster})
    {
        if (*ppRaster)
        {
            if (!LwRasterDestroy(*ppRaster))
            {
                // The raster that could not be destroyed stays in its member, but the cameras have
                // already been detached from both.
                return K_Err(0x10003, "K_Err: RASTER_DESTRUCTION_FAILED");
            }
            *ppRaster = nullptr;
        }
    }
    // With a video mode set, the current mode overwrites the size and depth in the caller's
    // parameters. The rasters themselves take their size from the host's window below.
    if (m_pDisplayParams && m_pDisplayParams->m_u8VideoModeSet)
    {
        LwVideoMode mode;
        if (LwEngineGetVideoModeInfo(&mode, LwEngineGetCurrentVideoMode()))
        {
            m_pDisplayParams->m_u32Width = static_cast<uint32_t>(mode.m_iWidth);
            m_pDisplayParams->m_u32Height = static_cast<uint32_t>(mode.m_iHeight);
            m_pDisplayParams->m_u32Depth = static_cast<uint32_t>(mode.m_iDepth);
        }
    }
    uint32_t u32Width = 0, u32Height = 0;
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->GetMainRenderWindowSize(u32Width, u32Height);
    }
    // One zero dimension is enough to leave both members null. That is not an error: the method
    // still returns 1, and HasRasters tells the difference.
    if (u32Width && u32Height)
    {
        auto iWidth = static_cast<LwInt32>(u32Width), iHeight = static_cast<LwInt32>(u32Height);
        m_pFrameBufferRaster = LwRasterCreate(iWidth, iHeight, 32, lwRASTERTYPECAMERA);
        m_pZRaster = LwRasterCreate(iWidth, iHeight, 0, lwRASTERTYPEZBUFFER);
    }
    SetRasters(m_pFrameBufferRaster, m_pZRaster);
    return 1;
}

void CScreen::SetFocal(float a_fFocal, ECameraMovableType a_eType, bool a_bForce)
{
    if (a_eType < 0 || a_eType >= eCameraMovableTypeCount)
    {
        return;
    }
    SCameraSettings& settings = m_aCameraSettings[a_eType];
    // A skipped change does not move m_fLastFocal, so small steps add up: after 60, a focal of
    // 60.0005 is ignored, but 60.0012 is applied because it is compared with 60. Forcing passes
    // the threshold, not the raster check.
    if ((!a_bForce && std::fabs(settings.m_fLastFocal - a_fFocal) < 0.001f) || !HasRasters())
    {
        return;
    }
    settings.m_fLastFocal = a_fFocal;
    settings.m_fFocal = a_fFocal;
    // Degrees become radians and are halved, since the view window is a half extent: 90 gives
    // tan(45 degrees) = 1 and a window of (1, 0.75); 60 gives about (0.577, 0.433).
    float w = std::tan(a_fFocal * 0.01745329f * 0.5f);
    m_fAspect = 0.75f;
    LwV2d const vWindow = {w, m_fAspect * w};
    LwCameraSetViewWindow(m_pMainCamera, &vWindow);
}

float CScreen::SetFarClipPlane(float a_fFar, bool a_bAdjustNear, ECameraMovableType a_eType)
{
    // The far distance is at least 1, so the near plane derived from it stays above zero.
    float fFar = std::fmax(a_fFar, 1.0f);
    LwCameraSetFarClipPlane(m_pMainCamera, fFar);
    if (a_bAdjustNear)
    {
        // Near is a thousandth of far, capped at 0.99: far 300 gives 0.3, and far 5000 gives 0.99
        // instead of 5. Without this adjustment the near plane keeps its earlier value.
        LwCameraSetNearClipPlane(m_pMainCamera, std::fmin(0.99f, 0.001f * fFar));
    }
    // An out-of-range type still moves the camera's planes; only the stored setting is skipped.
    if (a_eType >= 0 && a_eType < eCameraMovableTypeCount)
    {
        m_aCameraSettings[a_eType].m_fFarClip = fFar;
    }
    return fFar;
}

void CScreen::WorldToView(CVector3 const& a_vWorld, CVector3& a_rvView)
{
    if (HasRasters())
    {
        LwV3dTransformPoints(&a_rvView, &a_vWorld, 1, LwCameraGetViewMatrix(m_pMainCamera));
    }
}

void CScreen::WorldToScreen(CVector3 const& a_vWorld, CVector2& a_rvScreen)
{
    if (!HasRasters())
    {
        return;
    }
    CVector3 v;
    WorldToView(a_vWorld, v);
    // A point in the camera's own plane has z = 0; the tiny divisor gives a very large finite
    // coordinate instead of a division by zero. Points behind the camera are not rejected, so
    // callers must look at the view z themselves.
    float z = v.z == 0.0f ? 1e-6f : v.z;
    // x / z and y / z count as fractions of the raster: 0.5 on a raster 320 wide is pixel 160.
    a_rvScreen.x = v.x / z * static_cast<float>(LwRasterGetWidth(m_pFrameBufferRaster));
    a_rvScreen.y = v.y / z * static_cast<float>(LwRasterGetHeight(m_pFrameBufferRaster));
}

void CScreen::CalcPixelRay(CVector2 const& a_vPixel, CLine* a_pLine)
{
    float fWidth = m_pFrameBufferRaster ? static_cast<float>(LwRasterGetWidth(m_pFrameBufferRaster)) : 0.0f;
    float fHeight = m_pFrameBufferRaster ? static_cast<float>(LwRasterGetHeight(m_pFrameBufferRaster)) : 0.0f;
    // Without a frame buffer the caller's line is left as it was, with no return value to tell so.
    if (fWidth == 0.0f || fHeight == 0.0f)
    {
        return;
    }
    // Pixel to fraction: (160, 90) on a 320 x 180 raster gives u = v = 0.5, the middle of each
    // plane. Pixels outside the raster are not clamped and extrapolate beyond the corners.
    float u = a_vPixel.x / fWidth, v = a_vPixel.y / fHeight;
    // Corners 0-3 of a plane: top-left, top-right, bottom-right, bottom-left.
    auto Blend = [u, v](LwV3d const* a_pCorners) {
        auto Lerp = [](LwV3d const& a, LwV3d const& b, float t) {
            return CVector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
        };
        // Blends along the top edge and the bottom edge by u, then between the two by v.
        return Lerp(Lerp(a_pCorners[0], a_pCorners[1], u), Lerp(a_pCorners[3], a_pCorners[2], u), v);
    };
    CVector3 vNear = Blend(&m_pMainCamera->cornerPoints[0]);
    CVector3 vFar = Blend(&m_pMainCamera->cornerPoints[4]);
    a_pLine->m_vOrigin = vNear;
    // Far minus near, so origin + direction lies exactly on the far plane.
    LwV3dSub(&a_pLine->m_vDirection, &vFar, &vNear);
}

void CScreen::GetCameraViewWindow(CVector2* a_pWindow) const
{
    LwV2d const* pWindow = LwCameraGetViewWindow(m_pMainCamera);
    a_pWindow->x = pWindow->x;
    a_pWindow->y = pWindow->y;
}

int CScreen::DisplayBlankScreen(CColor const& a_rColor)
{
    if (!HasRasters())
    {
        return 0;
    }
    LwRGBA color = {a_rColor.r, a_rColor.g, a_rColor.b, a_rColor.a};
    for (int i = 0; i < 2; ++i)
    {
        LwCameraClear(m_pMainCamera, &color, 3);
        LwCameraShowRaster(m_pMainCamera, m_pDisplayParams ? m_pDisplayParams->m_pDisplayHandle : nullptr, 0);
    }
    KSleep(21);
    return 1;
}

int CScreen::DisplaySettingsChanged()
{
    // An early return keeps the rasters and their pointers. Missing rasters always lead to a
    // rebuild, which is how a window that gains a size gets its first ones.
    if (HasRasters() && m_pDisplayParams &&
        static_cast<uint32_t>(LwRasterGetWidth(m_pFrameBufferRaster)) == m_pDisplayParams->m_u32Width &&
        static_cast<uint32_t>(LwRasterGetHeight(m_pFrameBufferRaster)) == m_pDisplayParams->m_u32Height &&
        static_cast<uint32_t>(LwRasterGetDepth(m_pFrameBufferRaster)) == m_pDisplayParams->m_u32Depth)
    {
        return 1;
    }
    int iResult = CreateCameraRaster();
    if (iResult != 1)
    {
        return iResult;
    }
    // Forced, because the focal itself has not changed and the threshold in SetFocal would skip
    // it.
    SetFocal(m_aCameraSettings[eCameraMovableMain].m_fFocal, eCameraMovableMain, true);
    if (CManager2d* pManager = g_pYellowPages ? g_pYellowPages->GetManager2d() : nullptr)
    {
        pManager->ChangeCam(m_pMainCamera);
    }
    return 1;
}

void CScreen::CameraClear(bool a_bZOnly)
{
    if (HasRasters())
    {
        LwRGBA color = {m_ClearColor.r, m_ClearColor.g, m_ClearColor.b, m_ClearColor.a};
        // 2 clears the z raster alone, 3 the colour as well.
        LwCameraClear(m_pMainCamera, &color, a_bZOnly ? 2 : 3);
    }
}

void CScreen::ShowRaster()
{
    if (HasRasters())
    {
        LwCameraShowRaster(m_pMainCamera, m_pDisplayParams ? m_pDisplayParams->m_pDisplayHandle : nullptr, 0);
    }
}

int CScreen::GrabScreenToFile(char const* a_szName, char const* a_szExtension)
{
    char szFile[1024];
    if (!HasRasters() || !a_szName || !a_szExtension)
    {
        return 0;
    }
    // A name that does not fit would write another file.
    int const iLength = std::snprintf(szFile, sizeof szFile, "%s.%s", a_szName, a_szExtension);
    if (iLength < 0 || static_cast<size_t>(iLength) >= sizeof szFile)
    {
        return 0;
    }
    LwImage* pImage = LwImageCreate(LwRasterGetWidth(m_pFrameBufferRaster), LwRasterGetHeight(m_pFrameBufferRaster), 32);
    if (!pImage)
    {
        return 0;
    }
    int iResult = 0;
    if (LwImageAllocatePixels(pImage) && LwImageSetFromRaster(pImage, m_pFrameBufferRaster))
    {
        // The camera's alpha is whatever the frame left there: the picture is opaque.
        for (LwInt32 y = 0; y < pImage->height; ++y)
        {
            // Rows are found by stride, which may be larger than width * 4.
            LwUInt8* pRow = pImage->pixels + static_cast<size_t>(y) * static_cast<size_t>(pImage->stride);
            for (LwInt32 x = 0; x < pImage->width; ++x)
            {
                pRow[x * 4 + 3] = 255;
            }
        }
        iResult = LwImageWrite(pImage, szFile) ? 1 : 0;
    }
    // Reached on success and on failure alike once the image exists, so it is never leaked.
    LwImageDestroy(pImage);
    return iResult;
}

// Cameras are detached and destroyed before the rasters and the movable they refer to. Each
// pointer is nulled afterwards, so a second call does nothing.
void CScreen::Destroy()
{
    if (m_pScreenSpaceCamera)
    {
        LwCameraSetRaster(m_pScreenSpaceCamera, nullptr);
        LwCameraSetZRaster(m_pScreenSpaceCamera, nullptr);
        if (LwFrame* pFrame = LwCameraGetFrame(m_pScreenSpaceCamera))
        {
            // This frame was made in InitializeData for this camera alone, so it is detached and
            // destroyed here.
            LwCameraSetFrame(m_pScreenSpaceCamera, nullptr);
            LwFrameDestroy(pFrame);
        }
        LwCameraDestroy(m_pScreenSpaceCamera);
        m_pScreenSpaceCamera = nullptr;
        g_spLwScreenSpaceCamera = nullptr;
    }
    if (m_pMainCamera)
    {
        LwCameraSetRaster(m_pMainCamera, nullptr);
        LwCameraSetZRaster(m_pMainCamera, nullptr);
        // The main camera's frame belongs to the movable, so it is only detached; the movable goes
        // last.
        LwCameraSetFrame(m_pMainCamera, nullptr);
        LwCameraDestroy(m_pMainCamera);
        m_pMainCamera = nullptr;
        g_spLwCamera = nullptr;
    }
    for (LwRaster** ppRaster : {&m_pFrameBufferRaster, &m_pZRaster})
    {
        if (*ppRaster)
        {
            LwRasterDestroy(*ppRaster);
            *ppRaster = nullptr;
        }
    }
    if (m_pCameraMovable)
    {
        m_pCameraMovable->Destroy();
        KDeleteClass(m_pCameraMovable);
        m_pCameraMovable = nullptr;
        g_spCameraMovable = nullptr;
    }
}
