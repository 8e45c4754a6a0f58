// The screen: the game engine's two cameras (the main one on the camera
// movable's frame, which the camera service moves; a screen-space one for 2D
// work), the focal and far clip distance of the camera the player sees, the
// rasters at the host's render-window size, and projections for gameplay.
// Without a window size there are no rasters and the queries do nothing.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KBasic/CLine.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CKParams.h"
#include "K/KCore/IKBaseClass.h"

class CSGMovable;
struct LwCamera;
struct LwRaster;

extern CSGMovable* g_spCameraMovable;     // from InitializeData to Destroy
extern LwCamera* g_spLwCamera;            // the main camera; nodes test their spheres against it
extern LwCamera* g_spLwScreenSpaceCamera;

enum ECameraMovableType : int
{
    eCameraMovableMain = 0,
    eCameraMovableTypeCount = 1,
};

class CScreen
{
public:
    struct SCameraSettings
    {
        float m_fFocal = 90.0f;  // horizontal field of view, degrees
        float m_fFarClip = 100.0f;
        uint8_t m_u8Active = 0;
        float m_fLastFocal = 0.0f;  // the last one applied
    };

    // The modes are the draw code's own: no pass of the frame draws such a quad.
    enum EFullScreenQuadMode : int
    {
    };

    CScreen();  // the yellow pages' screen
    virtual ~CScreen();
    CScreen(CScreen const&) = delete;
    CScreen& operator=(CScreen const&) = delete;

    // 1; 0 when the camera movable, a camera or a frame cannot be made.
    int InitializeData(CKDisplayParams* a_pParams);
    void Destroy();  // cameras, frames, rasters and the camera movable
    // 1, or K_Err(0x10003) when an old raster cannot be destroyed.
    int CreateCameraRaster();
    void SetFocal(float a_fFocal, ECameraMovableType a_eType, bool a_bForce);
    float SetFarClipPlane(float a_fFar, bool a_bAdjustNear, ECameraMovableType a_eType);  // the far applied
    void WorldToScreen(CVector3 const& a_vWorld, CVector2& a_rvScreen);  // pixels; nothing without rasters
    void WorldToView(CVector3 const& a_vWorld, CVector3& a_rvView);      // nothing without rasters
    // From the near plane to the far plane through a pixel, at the camera's
    // last synchronisation; the direction is not normalised.
    void CalcPixelRay(CVector2 const& a_vPixel, CLine* a_pLine);
    void GetCameraViewWindow(CVector2* a_pWindow) const;
    int DisplayBlankScreen(CColor const& a_rColor);  // 0 without rasters
    int DisplaySettingsChanged();                    // 1, or the raster error
    void CameraClear(bool a_bZOnly);
    void ShowRaster();
    // The camera raster as a 32-bit image, every alpha 255, written to
    // "<name>.<extension>" through the image format of that extension; 1, or
    // 0 without rasters or when the image cannot be made or written.
    int GrabScreenToFile(char const* a_szName, char const* a_szExtension);
    // Immediate-mode drawing is not this device's: the general engine draws
    // the frame, so the quad draws nothing here.
    void FullScreenQuadRender(EFullScreenQuadMode, unsigned int, unsigned int, float, float, CColor const&,
                              CColor const&, LwRaster*)
    {
    }
    int RecursiveRegistration(ESerializationType) { return 1; }
    int Save(IKFile*, ESerializationType) { return 1; }
    int Load(IKFile*, ESerializationType) { return 1; }
    void InitializeGammaCorrection() {}
    void DestroyGammaCorrection() {}
    void ResetGammaCorrection() {}
    int SetGammaValue(float) { return 0; }
    void ProgressLoadingStart() {}
    void ProgressLoadingStop() {}

    bool HasRasters() const { return m_pFrameBufferRaster && m_pZRaster; }

    LwRaster* m_pFrameBufferRaster = nullptr;
    LwRaster* m_pZRaster = nullptr;
    LwCamera* m_pMainCamera = nullptr;
    LwCamera* m_pScreenSpaceCamera = nullptr;
    CKDisplayParams* m_pDisplayParams = nullptr;
    CSGMovable* m_pCameraMovable = nullptr;
    SCameraSettings m_aCameraSettings[eCameraMovableTypeCount];
    CColor m_ClearColor;
    float m_fAspect = 0.75f;
    bool m_bLoading = false;

private:
    void SetRasters(LwRaster* a_pFrameBuffer, LwRaster* a_pZ);  // on both cameras
};
