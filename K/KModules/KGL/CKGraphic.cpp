// The graphics module: the scene library's start and end, the renderer's
// creation, the frame, and what the module forwards to the renderer and its
// managers (each skipped while absent).
#include "K/KModules/KGL/CKGraphic.h"

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KError.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/2d/CFlashMessageBox2d.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CMenuManager.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashManager.h"
#include "K/KModules/KGL/Clone/CCloneManager.h"
#include "K/KModules/KGL/KLwFileSystem.h"
#include "K/KModules/KGL/Main/CAnimationManager.h"
#include "K/KModules/KGL/Main/CBackgroundManager.h"
#include "K/KModules/KGL/Main/CLightManager.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Main/CSpawnManager.h"
#include "K/KModules/KGL/Main/CTextureManager.h"
#include "K/KModules/KGL/Main/Video/CVideoManager.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KIL/CKInput.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/plugin/prtstd/LpPrtAdv.h"
#include "SceneLib/plugin/prtstd/LpPrtStd.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/plugin/skin2/LpSkin.h"
#include "SceneLib/plugin/team/LpTeam.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwResources.h"
#include "SceneLib/tool/anim/LtCompressedKeyFrame.h"
#include "SceneLib/world/LpWorld.h"

// Brings the scene library up and down, holds the renderer and the texture and animation managers,
// and passes the engine's calls on to them. InitializeModule has to come first, as it starts the
// library and builds the two managers; CreateRender then adds the renderer, and Update draws one
// frame through it. Other calls are forwarded to managers reached through the renderer or the
// yellow pages. DestroyModule takes everything down with the library last, using
// m_iSceneLibReached to know how far the start got.
K_REGISTER_CLASS(CKGraphic, CKGraphic::c_uClassType, CKGraphic::c_uClassID, 1);

// Runs from 1 to 0xFFFE and back to 1, so Update does not produce 0 or 0xFFFF.
uint16_t g_ui16ThisRenderFrame = 1;
// Exists from the end of a successful InitializeModule until DestroyModule, and is null outside
// that span.
CMatrix34* g_pIdentityMatrix = nullptr;

namespace
{
constexpr LwMemoryFunctions c_GraphicKMemory = {kmallocrw, kfreerw, kreallocrw, kcallocrw};
// Read once, when InitializeModule starts the library, so a replacement has to be set before that.
LwMemoryFunctions const* s_pGraphicSceneLibMemory = &c_GraphicKMemory;

// The plug-ins in the order the library's data needs them.
LwBool (*const c_apGraphicPluginAttach[])() = {LpWorldPluginAttach,  LpSkinPluginAttach,   LpHAnimPluginAttach,
                                               LpMatFXPluginAttach,  LpPTankPluginAttach,  LpPrtStdPluginAttach,
                                               LpPrtAdvPluginAttach, LpTeamPluginAttach,
                                               CMaterial::LpMaterialToKMaterialPluginAttach};

// The renderer's managers as the module reaches them: null without one.
template <class T>
T* CKGraphicManager(CRenderer* a_pRenderer, T* CRenderer::*a_pField)
{
    // The member pointer names the field to read, so one null test serves all the manager types.
    return a_pRenderer ? a_pRenderer->*a_pField : nullptr;
}
}  // namespace

// Keeps the pointer and copies nothing, so the caller's table has to stay alive. Null brings back
// the engine's own functions.
void CKGraphic::SetSceneLibMemory(LwMemoryFunctions const* a_pMemory)
{
    s_pGraphicSceneLibMemory = a_pMemory ? a_pMemory : &c_GraphicKMemory;
}

// Stops at the first plug-in that refuses and answers with the error; 1 means the whole table is
// attached.
int CKGraphic::PluginAttach()
{
    for (auto pAttach : c_apGraphicPluginAttach)
    {
        if (!pAttach())
        {
            return K_Err(0x10000, "K_Err: PLUGIN_ATTACHMENT_FAILED");
        }
    }
    return 1;
}

// The steps run left to right and the first failure skips the rest, so the key-frame scheme is
// registered only once the animation toolkit is up.
bool CKGraphic::AttachSceneLibrary()
{
    return PluginAttach() == 1 && LtAnimInitialize() && LtCompressedKeyFrameRegister();
}

// Takes the library through init, open and start, recording 1, 2 and 3 in m_iSceneLibReached as
// each is reached. Answers 1 on success. The managers and the identity matrix are made only after
// the last step, so a failure before that leaves them unbuilt.
int CKGraphic::InitializeModule(CKParams* a_pParams)
{
    m_pDisplayHandle = a_pParams->m_pDisplayHandle;
    // A failed init or attachment is answered at once; what was reached is
    // undone by DestroyModule.
    if (!LwEngineInit(s_pGraphicSceneLibMemory, lwENGINEFLAG_FREELISTSOFF, 0x800000))
    {
        return 0x10001;
    }
    m_iSceneLibReached = 1;
    if (!AttachSceneLibrary())
    {
        // m_iSceneLibReached stays at 1 here, so the later DestroyModule still ends the library.
        return 0x10001;
    }
    LwEngineOpenParams open = {m_pDisplayHandle};
    if (!LwEngineOpen(&open))
    {
        LwEngineTerm();
        // The library has been ended on the spot, so the mark goes back to 0 to keep DestroyModule
        // from ending it twice. The failed start below does the same.
        m_iSceneLibReached = 0;
        return K_Err(0x10001, "K_Err: SCENELIB_INITIALIZATION_FAILED");
    }
    m_iSceneLibReached = 2;
    // The mode is picked between open and start: the device must be open to list its modes, and
    // the start then uses the chosen one.
    SelectVideoMode(a_pParams);
    if (!LwEngineStart())
    {
        LwEngineClose();
        LwEngineTerm();
        m_iSceneLibReached = 0;
        return K_Err(0x10001, "K_Err: SCENELIB_INITIALIZATION_FAILED");
    }
    m_iSceneLibReached = 3;
    m_pTextureManager = new CTextureManager(&m_u32RenderOptions);
    if (g_pYellowPages)
    {
        g_pYellowPages->SetTextureManager(m_pTextureManager);
    }
    LwTextureSetMipmapping(false);
    LwTextureSetAutoMipmapping(false);
    // Through the factory: none when the class is not registered.
    m_pAnimationManager = KCreateClassAs<CAnimationManager>(CAnimationManager::c_uIdent);
    // The pointer may be null when the factory made none, and the yellow pages then get that null.
    if (g_pYellowPages)
    {
        g_pYellowPages->SetAnimationManager(m_pAnimationManager);
    }
    LpPrtStdGlobalDataSetStreamEmbedded(1);
    g_pIdentityMatrix = CMatrix34::CreateMatrix();
    return 1;
}

// The renderer goes first, while the managers and the library it draws with still exist. Each step
// tests its pointer or the reached mark and then resets it, so a half-finished start or a second
// call does only what is left.
void CKGraphic::DestroyModule()
{
    if (m_pRenderer)
    {
        m_pRenderer->DestroyRenderer();
        KDeleteClass(m_pRenderer);
        m_pRenderer = nullptr;
    }
    if (m_pTextureManager)
    {
        delete m_pTextureManager;
        m_pTextureManager = nullptr;
        if (g_pYellowPages)
        {
            g_pYellowPages->SetTextureManager(nullptr);
        }
    }
    if (m_pAnimationManager)
    {
        KDeleteClass(m_pAnimationManager);
        m_pAnimationManager = nullptr;
        if (g_pYellowPages)
        {
            g_pYellowPages->SetAnimationManager(nullptr);
        }
    }
    if (g_pIdentityMatrix)
    {
        CMatrix34::DestroyMatrix(g_pIdentityMatrix);
        g_pIdentityMatrix = nullptr;
    }
    // The three tests fall through from the highest step: a mark of 2 closes and ends the library
    // without stopping it, and a mark of 1 only ends it.
    if (m_iSceneLibReached >= 3)
    {
        LwEngineStop();
    }
    if (m_iSceneLibReached >= 2)
    {
        LwEngineClose();
    }
    if (m_iSceneLibReached >= 1)
    {
        LwEngineTerm();
    }
    m_iSceneLibReached = 0;
}

// Picks a 1920 by 1080 mode of depth 32. The search does not stop at a match, so the last one
// wins: with matches at 2 and 5 it sets mode 5. Without a match, or when the count is -1, mode 0
// is set.
int CKGraphic::SelectVideoMode(CKParams* a_pParams)
{
    a_pParams->m_u8VideoModeSet = 1;
    LwInt32 iCount = LwEngineGetNumVideoModes();
    LwInt32 iChosen = 0;
    for (LwInt32 i = 0; iCount != -1 && i < iCount; ++i)
    {
        LwVideoMode mode;
        // The flags must equal 1 exactly: the bit that IsFullScreenVideoMode tests, and no other.
        if (LwEngineGetVideoModeInfo(&mode, i) && mode.m_iWidth == 1920 && mode.m_iHeight == 1080 &&
            mode.m_iDepth == 32 && mode.m_iFlags == 1)
        {
            iChosen = i;
        }
    }
    LwVideoMode mode;
    LwEngineGetVideoModeInfo(&mode, iChosen);
    LwEngineSetVideoMode(iChosen);
    return 1;
}

// Answers null both when the factory has no renderer class and when the renderer fails to
// initialize; in the second case the half-built one is destroyed first, so m_pRenderer does not
// keep it.
CRenderer* CKGraphic::CreateRender(CKParams* a_pParams)
{
    m_pRenderer = KCreateClassAs<CRenderer>(CRenderer::c_uIdent);
    if (!m_pRenderer)
    {
        return nullptr;
    }
    if (m_pRenderer->InitializeRenderer(a_pParams) != 1)
    {
        m_pRenderer->DestroyRenderer();
        KDeleteClass(m_pRenderer);
        m_pRenderer = nullptr;
    }
    return m_pRenderer;
}

void CKGraphic::Update(IKTime* a_pTime)
{
    // Advanced before drawing, so the whole frame sees the new number, and advanced even when
    // there is no renderer.
    g_ui16ThisRenderFrame = g_ui16ThisRenderFrame >= 0xFFFE ? 1 : uint16_t(g_ui16ThisRenderFrame + 1);
    if (m_pRenderer)
    {
        m_pRenderer->Render(a_pTime);
    }
}

// Passes Destroy on to the two objects but keeps them and the library, unlike DestroyModule, so
// the module can be used again afterwards.
void CKGraphic::Destroy()
{
    if (m_pTextureManager)
    {
        m_pTextureManager->Destroy();
    }
    if (m_pRenderer)
    {
        m_pRenderer->Destroy();
    }
}

// The answer is 1 whether or not a video manager took the message.
unsigned CKGraphic::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    if (CVideoManager* pVideo = CKGraphicManager(m_pRenderer, &CRenderer::m_pVideoManager))
    {
        pVideo->MessageProc(a_u16Message, a_pData);
    }
    return 1;
}

// Maps a class type and ID to the one live object the module has for it. The object stays with its
// holder; the caller gets a plain pointer.
bool CKGraphic::FindNonRecreableInstances(unsigned a_uType, unsigned a_uId, unsigned, IKSerializable**& a_ppOut)
{
    IKSerializable* pFound = nullptr;
    CRenderer* r = m_pRenderer;
    switch (KMakeIdent(a_uType, a_uId))
    {
    // The only movable that can be found this way is the screen's camera.
    case CSGMovable::c_uIdent: pFound = r && r->m_pScreen ? r->m_pScreen->m_pCameraMovable : nullptr; break;
    case CCloneManager::c_uIdent: pFound = CKGraphicManager(r, &CRenderer::m_pCloneManager); break;
    case CManager2d::c_uIdent: pFound = CKGraphicManager(r, &CRenderer::m_pManager2d); break;
    case KMakeIdent(13, 17): pFound = r && r->m_pManager2d ? r->m_pManager2d->GetMenuManager() : nullptr; break;
    case CBackgroundManager::c_uIdent: pFound = CKGraphicManager(r, &CRenderer::m_pBackgroundManager); break;
    case CKFlashManager::c_uIdent: pFound = CKGraphicManager(r, &CRenderer::m_pFlashManager); break;
    case CLightManager::c_uIdent: pFound = CKGraphicManager(r, &CRenderer::m_pLightManager); break;
    case CVideoManager::c_uIdent: pFound = CKGraphicManager(r, &CRenderer::m_pVideoManager); break;
    case CSpawnManager::c_uIdent: pFound = CKGraphicManager(r, &CRenderer::m_pSpawnManager); break;
    // Held by the module itself, so it is found even without a renderer.
    case CAnimationManager::c_uIdent: pFound = m_pAnimationManager; break;
    default: break;
    }
    // An absent instance answers no, like a class the module does not hold.
    if (!pFound)
    {
        return false;
    }
    // Only the first slot is written, so the caller has to supply at least one; on false it is
    // left as it was.
    a_ppOut[0] = pFound;
    return true;
}

// The module registers itself for levels and level texts, the texture and animation managers only
// for levels, and the renderer receives every type and decides for itself.
int CKGraphic::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (pSaving && (a_eType == eSerializationLevel || a_eType == eSerializationLevelTexts))
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    if (a_eType == eSerializationLevel)
    {
        if (m_pTextureManager)
        {
            m_pTextureManager->RecursiveRegistration(eSerializationLevel);
        }
        if (m_pAnimationManager)
        {
            m_pAnimationManager->RecursiveRegistration(eSerializationLevel);
        }
    }
    if (m_pRenderer)
    {
        m_pRenderer->RecursiveRegistration(a_eType);
    }
    return 1;
}

// Writes the renderer's block and then the texture manager's, the order in which Load reads them
// back. A change here needs the same change there. The game type writes nothing.
int CKGraphic::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationGame)
    {
        return 1;
    }
    if (m_pRenderer)
    {
        m_pRenderer->Save(a_pFile, a_eType);
    }
    if (m_pTextureManager)
    {
        m_pTextureManager->Save(a_pFile, a_eType);
    }
    return 1;
}

int CKGraphic::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // The renderer's and the texture manager's answers: a bad block of
    // either fails the file.
    if (a_eType == eSerializationGame)
    {
        return 1;
    }
    // A failed renderer block ends the load here, because the texture manager would otherwise read
    // from the wrong place in the file.
    if (m_pRenderer && m_pRenderer->Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    return m_pTextureManager ? m_pTextureManager->Load(a_pFile, a_eType) : 1;
}

// Follows the order of Load. The answers of the renderer and the texture manager are not passed
// on, so the result is 1 in each case.
int CKGraphic::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationGame)
    {
        return 1;
    }
    if (m_pRenderer)
    {
        m_pRenderer->PostLoad(a_eType);
    }
    if (m_pTextureManager)
    {
        m_pTextureManager->PostLoad(a_eType);
    }
    return 1;
}

void CKGraphic::Start()
{
    if (CVideoManager* pVideo = CKGraphicManager(m_pRenderer, &CRenderer::m_pVideoManager))
    {
        pVideo->Start();
    }
    if (CSpawnManager* pSpawn = CKGraphicManager(m_pRenderer, &CRenderer::m_pSpawnManager))
    {
        pSpawn->Start();
    }
}

// Also stops the Flash manager, which Start does not touch: its interfaces end at state 0 and
// hidden.
void CKGraphic::Stop()
{
    if (CVideoManager* pVideo = CKGraphicManager(m_pRenderer, &CRenderer::m_pVideoManager))
    {
        pVideo->Stop();
    }
    if (CKFlashManager* pFlash = CKGraphicManager(m_pRenderer, &CRenderer::m_pFlashManager))
    {
        pFlash->Stop();
    }
    if (CSpawnManager* pSpawn = CKGraphicManager(m_pRenderer, &CRenderer::m_pSpawnManager))
    {
        pSpawn->Stop();
    }
}

// Pause and Resume reach the video manager only.
void CKGraphic::Pause()
{
    if (CVideoManager* pVideo = CKGraphicManager(m_pRenderer, &CRenderer::m_pVideoManager))
    {
        pVideo->Pause();
    }
}

void CKGraphic::Resume()
{
    if (CVideoManager* pVideo = CKGraphicManager(m_pRenderer, &CRenderer::m_pVideoManager))
    {
        pVideo->Resume();
    }
}

void CKGraphic::PreSectorLoaded(int a_iSector)
{
    if (CSpawnManager* pSpawn = CKGraphicManager(m_pRenderer, &CRenderer::m_pSpawnManager))
    {
        pSpawn->PreSectorLoaded(a_iSector);
    }
}

void CKGraphic::PostSectorUnload(int a_iSector)
{
    if (CSpawnManager* pSpawn = CKGraphicManager(m_pRenderer, &CRenderer::m_pSpawnManager))
    {
        pSpawn->PostSectorUnload(a_iSector);
    }
}

// The 2D manager comes from the yellow pages and the video manager from the renderer, so either
// can be updated while the other is absent.
void CKGraphic::UpdateLocalizedData(bool a_bReload, CKUErrorReporting* a_pReport)
{
    if (CManager2d* p2d = g_pYellowPages ? g_pYellowPages->GetManager2d() : nullptr)
    {
        p2d->UpdateLocalizedData(a_bReload, a_pReport);
    }
    if (CVideoManager* pVideo = CKGraphicManager(m_pRenderer, &CRenderer::m_pVideoManager))
    {
        pVideo->UpdateLocalizedData(a_bReload, a_pReport);
    }
}

void CKGraphic::DestroyLocalizedData()
{
    if (CManager2d* p2d = g_pYellowPages ? g_pYellowPages->GetManager2d() : nullptr)
    {
        p2d->DestroyLocalizedData();
    }
}

// Points into the renderer, so the caller can change the flags in place, but the pointer is dead
// once the renderer is deleted.
uint32_t* CKGraphic::GetRendererFlags()
{
    return m_pRenderer ? &m_pRenderer->m_ui32Flags : nullptr;
}

void CKGraphic::UpdateAllWorldMatrices()
{
    if (m_pRenderer)
    {
        m_pRenderer->UpdateSceneGraph();
    }
}

// Answers false, changing nothing, for null, for an object that is not a sector root, without a
// root node, and for a sector that already has a parent.
bool CKGraphic::AttachSectorRoot(IKSerializable* a_pSectorRoot)
{
    auto* pSector = dynamic_cast<CSGSectorRoot*>(a_pSectorRoot);
    CSGRootNode* pRoot = m_pRenderer ? m_pRenderer->m_pRootNode : nullptr;
    // The parent test keeps a sector from ending up in two child lists when it is attached twice.
    if (!pSector || !pRoot || pSector->m_pParent)
    {
        return false;
    }
    pRoot->AttachChild(pSector);
    return true;
}

// Detaches only a sector hanging directly under this renderer's root; one that has no parent or
// another parent is left alone.
void CKGraphic::DetachSectorRoot(IKSerializable* a_pSectorRoot)
{
    auto* pSector = dynamic_cast<CSGSectorRoot*>(a_pSectorRoot);
    CSGRootNode* pRoot = m_pRenderer ? m_pRenderer->m_pRootNode : nullptr;
    if (pSector && pRoot && pSector->m_pParent == pRoot)
    {
        pRoot->DetachChild(pSector);
    }
}

void CKGraphic::RecursiveNodeReach(unsigned char a_ucAction, void* a_pData)
{
    if (CManager2d* p2d = g_pYellowPages ? g_pYellowPages->GetManager2d() : nullptr)
    {
        p2d->RecursiveNodeReach(a_ucAction, a_pData);
    }
}

void CKGraphic::InitializeVideoModule()
{
    if (CVideoManager* pVideo = CKGraphicManager(m_pRenderer, &CRenderer::m_pVideoManager))
    {
        pVideo->InitializeVideoModule();
    }
}

namespace graphic
{
// Walks from the renderer through the 2D manager and the menu manager to the box, and answers null
// at the first missing link.
CFlashMessageBox2d* MessageBox(CRenderer* a_pRenderer)
{
    CManager2d* p2d = a_pRenderer ? a_pRenderer->m_pManager2d : nullptr;
    CMenuManager* pMenus = p2d ? p2d->GetMenuManager() : nullptr;
    return pMenus ? pMenus->GetMessageBox() : nullptr;
}
}  // namespace graphic

void CKGraphic::TrcModalBox(uint32_t a_u32TextId, bool a_bTwoFrames, float a_fValue)
{
    if (CFlashMessageBox2d* pBox = graphic::MessageBox(m_pRenderer))
    {
        pBox->TrcModalBox(a_u32TextId, a_bTwoFrames, a_fValue);
    }
}

void CKGraphic::HideMessageBox()
{
    CManager2d* p2d = m_pRenderer ? m_pRenderer->m_pManager2d : nullptr;
    if (CMenuManager* pMenus = p2d ? p2d->GetMenuManager() : nullptr)
    {
        pMenus->HideMessageBox();
    }
}

// Without a message box the base class answers instead, so the caller gets a result before the
// menus exist. The two ints have to be values of the box's enums, as they are cast as they stand.
int CKGraphic::ModalPromptMessage(uint32_t a_u32TextId, int a_iCombine, int a_iDefaultButton, bool (*a_pfClose)(),
                                  float a_fValue)
{
    CFlashMessageBox2d* pBox = graphic::MessageBox(m_pRenderer);
    if (!pBox)
    {
        return IKGraphicLoopServices::ModalPromptMessage(a_u32TextId, a_iCombine, a_iDefaultButton, a_pfClose,
                                                         a_fValue);
    }
    return pBox->ModalPromptMessage(a_u32TextId, static_cast<CFlashMessageBox2d::EMsgBoxCombineType>(a_iCombine),
                                    static_cast<CFlashMessageBox2d::EMsgBoxButton>(a_iDefaultButton), a_pfClose,
                                    a_fValue);
}

// The same path for a text given directly instead of by its id; the pointer's type selects the
// box's other overload.
int CKGraphic::ModalPromptText(uint16_t const* a_pText, int a_iCombine, int a_iDefaultButton, bool (*a_pfClose)(),
                               float a_fValue)
{
    CFlashMessageBox2d* pBox = graphic::MessageBox(m_pRenderer);
    if (!pBox)
    {
        return IKGraphicLoopServices::ModalPromptText(a_pText, a_iCombine, a_iDefaultButton, a_pfClose, a_fValue);
    }
    return pBox->ModalPromptMessage(a_pText, static_cast<CFlashMessageBox2d::EMsgBoxCombineType>(a_iCombine),
                                    static_cast<CFlashMessageBox2d::EMsgBoxButton>(a_iDefaultButton), a_pfClose,
                                    a_fValue);
}

void CKGraphic::StartCurrentLoadingVideo(IKSerializable* a_pVideo)
{
    if (CVideoManager* pVideo = CKGraphicManager(m_pRenderer, &CRenderer::m_pVideoManager))
    {
        // Set before the start, which takes no video of its own. An object that is not a video is
        // passed on as null.
        pVideo->SetLoadingVideo(KReferenceOfKind<IKVideo>(a_pVideo, IKVideo::c_uIdent));
        pVideo->StartCurrentLoadingVideo();
    }
}

void CKGraphic::ProgressLoadingStart()
{
    if (CScreen* pScreen = g_pYellowPages ? g_pYellowPages->GetScreen() : nullptr)
    {
        pScreen->ProgressLoadingStart();
    }
}

// Undoes both ProgressLoadingStart and StartCurrentLoadingVideo, so one call ends the loading
// display whichever of them was used.
void CKGraphic::ProgressLoadingStop()
{
    if (CScreen* pScreen = g_pYellowPages ? g_pYellowPages->GetScreen() : nullptr)
    {
        pScreen->ProgressLoadingStop();
    }
    if (CVideoManager* pVideo = CKGraphicManager(m_pRenderer, &CRenderer::m_pVideoManager))
    {
        pVideo->StopCurrentLoadingVideo();
    }
}

void CKGraphic::DisplayBlankScreen(CColor const& a_oColour)
{
    if (CScreen* pScreen = g_pYellowPages ? g_pYellowPages->GetScreen() : nullptr)
    {
        pScreen->DisplayBlankScreen(a_oColour);
    }
}

void CKGraphic::ActivateMappingConfig(int a_iMapping)
{
    if (CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule<CKInput>() : nullptr)
    {
        pInput->ActivateMappingConfig(static_cast<ECommandMappingType>(a_iMapping));
    }
}

// The leading colons select the global function of the same name; without them the method would
// call itself without end.
void CKGraphic::SyncAllFileSystems()
{
    ::SyncAllFileSystems();
}

// Calls the global function through the leading colons, for the same reason as SyncAllFileSystems.
void CKGraphic::CloseLwFileSystem()
{
    ::CloseLwFileSystem();
}

// The free lists are purged before the resource arena is emptied. Both calls act on the whole
// library, so it has to be running.
void CKGraphic::PurgeAllFreeList()
{
    LwFreeListPurgeAllFreeLists();
    LwResourcesEmptyArena();
}

void CKGraphic::GetScreenOffsetPosition(int& a_riX, int& a_riY) const
{
    a_riX = m_i32ScreenOffsetX;
    a_riY = m_i32ScreenOffsetY;
}

bool CKGraphic::IsFullScreenVideoMode() const
{
    LwVideoMode mode;
    // The flags are read only after the mode query has succeeded, so a failed query answers false
    // without touching the unset structure.
    return LwEngineGetVideoModeInfo(&mode, LwEngineGetCurrentVideoMode()) && (mode.m_iFlags & 1);
}

int CKGraphic::GetNbAvailableVideoModes() const
{
    // Passed on as the library gives it, including the -1 that SelectVideoMode tests for.
    return LwEngineGetNumVideoModes();
}

int CKGraphic::GetCurrentVideoMode() const
{
    return LwEngineGetCurrentVideoMode();
}

// Answers 0 when there is no renderer or it has no screen; otherwise the screen's own answer.
int CKGraphic::DisplaySettingsChanged()
{
    return m_pRenderer && m_pRenderer->m_pScreen ? m_pRenderer->m_pScreen->DisplaySettingsChanged() : 0;
}
