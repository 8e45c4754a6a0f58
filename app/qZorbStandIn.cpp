// The root state the program runs on until the front end's exists.
#include "app/qZorbStandIn.h"

#include <cstdio>
#include <cstring>

#include "Common/Engine/qEngine.h"
#include "Common/Engine/qGame.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qFile.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderWindow.h"
#include "Common/Resource/qArchiveManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4RenderPipeline.h"

// Runs as the application's root state: it plays an optional clip, then asks for the play state,
// and frames the sample while nothing has placed the game engine's own camera. PreUpdate decides
// what starts, PostUpdate draws the clip or updates the scene, and a flag each keeps the clip
// search and the play attempt from repeating. A held video texture is the sign that a clip is
// playing: StartVideo sets it as its last step and EndVideo clears it. Until EndVideo has run,
// play is not pushed.
qIMPLEMENT_CLASS(qCZorbStandInRootGs);

// ---- The root state: play pushed ----------------------------------------------------

bool qCZorbStandInRootGs::HasGameEngineData(qCTStr<char> const& a_rsRoot)
{
    qCTString<char> sFolder;
    // The root is joined as it stands, so it must end in its separator: "ZorbResources/" gives
    // "ZorbResources/K".
    sFolder.AddPrint("%sK", qCTString<char>(a_rsRoot).m_sz);
    return qFile::GetFileExists(sFolder);   // a folder counts
}

bool qCZorbStandInRootGs::IsGameEngineCameraUnplaced()
{
    // Each link of the chain may be null; a missing one counts as unplaced, so the sample's view
    // is used.
    CKGraphic* const pGraphic = g_pYellowPages ? g_pYellowPages->GetGraphicModule<CKGraphic>() : nullptr;
    CScreen* const pScreen = pGraphic && pGraphic->m_pRenderer ? pGraphic->m_pRenderer->m_pScreen : nullptr;
    if (!pScreen || !pScreen->m_pCameraMovable)
        return true;
    LwMatrix const& m = pScreen->m_pCameraMovable->WorldMatrix();
    // Exact comparison is meant: an untouched identity holds exact ones and zeros, so the smallest
    // move counts as placed.
    return m.right.x == 1.0f && m.right.y == 0.0f && m.right.z == 0.0f && m.up.x == 0.0f && m.up.y == 1.0f &&
           m.up.z == 0.0f && m.at.x == 0.0f && m.at.y == 0.0f && m.at.z == 1.0f && m.pos.x == 0.0f && m.pos.y == 0.0f &&
           m.pos.z == 0.0f;
}

void qCZorbStandInRootGs::FrameSample(qCCamera& a_roCamera)
{
    // The eye stands about 3.17 units from the origin, well between the near plane at 0.1 and the
    // far one at 100.
    a_roCamera.SetPos(qCVec3(1.5f, 1.25f, 2.5f));
    a_roCamera.SetLookAt(qCVec3(0.0f, 0.0f, 0.0f), true);
    a_roCamera.SetRequiredUp(qCVec3(0.0f, 1.0f, 0.0f));
    a_roCamera.SetHeightFovInDegree(45.0f);
    a_roCamera.SetNear(0.1f);
    a_roCamera.SetFar(100.0f);
}

void qCZorbStandInRootGs::OnEnter(qSTime const& a_rt)
{
    qCZ4RootGs::OnEnter(a_rt);
    // One past the last step leaves no boot step to run; it is set after the base's entry so that
    // the base cannot overwrite it.
    m_iBootStep = c_iLastBootStep + 1;
    GrabLoadingWindow().SetVisibleRightNow(false);
}

void qCZorbStandInRootGs::PreUpdate(qSTime const& a_rt)
{
    qCZ4RootGs::PreUpdate(a_rt);
    if (!m_bVideoLooked)
    {
        // Set before the attempt, so a clip that fails is reported once and not tried again every
        // frame.
        m_bVideoLooked = true;
        if (char const* const szPath = FindVideoArgument())
        {
            if (StartVideo(szPath))
                _Enable3dRendering(false);
            else
                std::fprintf(stderr, "Zorb: the clip \"%s\" cannot be played; the program goes on without it\n", szPath);
        }
    }
    if (IsPlayingVideo() || m_bStartTried)
        return;
    // Set even when the folder turns out to be missing: the disk is asked once, not every frame.
    m_bStartTried = true;
    if (HasGameEngineData(g_oArchiveManager.GetRootDirectory()))
        AskPushChildState(*qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>());
}

void qCZorbStandInRootGs::PostUpdate(qSTime const& a_rt)
{
    // Tested anew each frame, so the framing stops as soon as something in the game engine moves
    // its camera.
    if (!IsPlayingVideo() && GetChildState())
        if (qIGame* const pGame = GetGame(); pGame && IsGameEngineCameraUnplaced())
            FrameSample(pGame->GrabCamera());
    // The root's frame work, the scene's update among it: its graph's
    // transforms and drawable objects for this frame's draw of what play mirrored.
    qCZ4RootGs::PostUpdate(a_rt);
    if (IsPlayingVideo() && !_DrawVideoPicture(a_rt))
        EndVideo();
}

void qCZorbStandInRootGs::OnGameStopping()
{
    EndVideo();
    qCZ4RootGs::OnGameStopping();
}

void qCZorbStandInRootGs::OnExit(qSTime const& a_rt)
{
    // Does nothing when OnGameStopping already ended the clip, since the texture is gone by then.
    EndVideo();
    qCZ4RootGs::OnExit(a_rt);
}

// ---- The clip played first ------------------------------------------------------

char const* qCZorbStandInRootGs::FindVideoArgument()
{
    qCCommandLine const* const pLine = *qCCommandLine::_GrabPointer();
    if (!pLine)
        return nullptr;
    // Word 0 is skipped as the program's name. A "-video" with nothing after it gives null at
    // once, without a look for the "-video=" form.
    for (unsigned int u = 1; u < pLine->GetCount(); ++u)
        if (std::strcmp((*pLine)[u], "-video") == 0)
            return u + 1 < pLine->GetCount() ? (*pLine)[u + 1] : nullptr;
    return pLine->FindValue("-video="_qs);
}

bool qCZorbStandInRootGs::StartVideo(char const* a_szPath)
{
    m_oVideo.m_sPath = qCTStr<char>(a_szPath);
    if (!m_oVideo.Start(false, 0.0f))
        return false;
    m_pVideoTexture = m_oVideo.CreateTexture();
    if (!m_pVideoTexture.Get())
    {
        // The decoder is already running here; without this stop it would go on with no texture,
        // and EndVideo would return early.
        m_oVideo.Stop(nullptr);
        return false;
    }
    return true;
}

void qCZorbStandInRootGs::EndVideo()
{
    if (!IsPlayingVideo())
        return;
    // Stop still needs the texture, so both references are dropped after it. Clearing the first
    // turns IsPlayingVideo false.
    m_oVideo.Stop(m_pVideoTexture.Get());
    m_pVideoTexture._Set(nullptr);
    m_oVideo.m_pTexture._Set(nullptr);
    _Enable3dRendering(true);
}

void qCZorbStandInRootGs::_Enable3dRendering(bool a_bEnable)
{
    // Held off, the game's pipeline leaves the picture drawn at the update
    // in the main view.
    if (qCZ4Game* const pGame = dynamic_cast<qCZ4Game*>(GetGame()))
        if (qCZ4RenderPipeline* const pPipeline = pGame->GetRenderPipeline())
            pPipeline->Enable3dRendering(a_bEnable);
}

bool qCZorbStandInRootGs::_DrawVideoPicture(qSTime const& a_rt)
{
    // The engine made the main window current for the update.
    m_oVideo.UpdateRendering(m_pVideoTexture.Get(), a_rt.m_fDelta);
    qIRenderModule* const pRender = qIRenderModule::Get();
    qI2dRenderModule* const p2d = qI2dRenderModule::Get();
    qIEngine* const pEngine = *qIEngine::_GrabPointer();
    qIRenderWindow* const pWindow = pEngine ? pEngine->GetMainRenderWindow() : nullptr;
    // A missing module or window ends the clip too; otherwise the 3D drawing would stay held off
    // with nothing to show.
    if (m_oVideo.IsFinished() || !pRender || !p2d || !pWindow)
        return false;
    pRender->Clear(qCColor(0.0f, 0.0f, 0.0f, 1.0f), true, true, false);
    // The picture 1:1 in the middle of the view, from the decoder's display
    // rectangle inside its buffer.
    qCUInt2 const oView = pWindow->GetGfxView().GetSize();
    qCIntRect const oPicture = m_oVideo.GetDisplayRect();
    qCUInt2 const oBuffer = m_oVideo.GetBufferSize();
    // The sizes become int before the subtraction because a picture larger than the view gives a
    // negative edge: 1280 - 1920 halves to -320, cropping both sides alike. A 640 wide picture
    // starts at 320.
    float const fLeft = float((int(oView.m_uX) - oPicture.m_i2Size.m_iX) / 2);
    float const fTop = float((int(oView.m_uY) - oPicture.m_i2Size.m_iY) / 2);
    qC2dUvRect oRect;
    // Texture coordinates are fractions of the whole buffer, which may be larger than the picture:
    // 360 visible rows from the top of a 368 row buffer end at about 0.978.
    oRect.Set(float(oPicture.m_i2TopLeft.m_iX) / float(oBuffer.m_uX), float(oPicture.m_i2TopLeft.m_iY) / float(oBuffer.m_uY),
              float(oPicture.m_i2TopLeft.m_iX + oPicture.m_i2Size.m_iX) / float(oBuffer.m_uX),
              float(oPicture.m_i2TopLeft.m_iY + oPicture.m_i2Size.m_iY) / float(oBuffer.m_uY), fLeft, fTop,
              fLeft + float(oPicture.m_i2Size.m_iX), fTop + float(oPicture.m_i2Size.m_iY), qCColor(1.0f, 1.0f, 1.0f, 1.0f));
    pRender->BeginRenderingUiOnView(oView);
    p2d->Draw2DTexure(m_pVideoTexture.Get(), oRect, false);
    pRender->EndRenderingUiOnView();
    return true;
}
