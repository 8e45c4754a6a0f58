// The graphics module (0, 2): starts and stops the scene library on its null
// device, owns the renderer and hands it each game-engine frame; the
// process's render-frame counter and identity matrix. Nothing is drawn: the
// host reads the scene, camera and screen after the frame. Main thread only.
#pragma once

#include <cstdint>

#include "K/KCore/CKParams.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KCore/IKModule.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Main/CRenderer.h"

class CAnimationManager;
class CTextureManager;
struct LwMemoryFunctions;

class CKGraphic : public IKModule, public IKGraphicLoopServices
{
public:
    static constexpr unsigned c_uClassType = 0;
    static constexpr unsigned c_uClassID = 2;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKModule::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void DestroyGame() override {}
    void Destroy() override;
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;  // to the video manager; 1
    bool FindNonRecreableInstances(unsigned a_uType, unsigned a_uId, unsigned a_uCount,
                                   IKSerializable**& a_ppOut) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void Start() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Update(IKTime* a_pTime) override;
    void PreSectorLoaded(int a_iSector) override;
    void PostSectorUnload(int a_iSector) override;

    // 1, or 0x10001 when the library cannot start (see the .cpp).
    int InitializeModule(CKParams* a_pParams) override;
    void DestroyModule() override;  // skips whatever was never made
    void PreUpdate(IKTime*) override {}
    void PostUpdate(IKTime*) override {}
    void UpdateLocalizedData(bool a_bReload, CKUErrorReporting* a_pReport) override;
    void DestroyLocalizedData() override;

    // IKGraphicLoopServices.
    CRenderer* CreateRender(CKParams* a_pParams) override;  // null when the factory makes none or it fails
    uint32_t* GetRendererFlags() override;
    void UpdateAllWorldMatrices() override;
    bool AttachSectorRoot(IKSerializable* a_pSectorRoot) override;
    void DetachSectorRoot(IKSerializable* a_pSectorRoot) override;
    void RecursiveNodeReach(unsigned char a_ucAction, void* a_pData) override;
    void InitializeVideoModule() override;
    // The video manager's loading video becomes this one (null: none, as is
    // an object that is no video) and starts.
    void StartCurrentLoadingVideo(IKSerializable* a_pVideo) override;
    void ProgressLoadingStart() override;  // the screen's, which does nothing
    // The screen's, then the loading video stopped when it plays: nothing
    // else ends it here, and a video still playing would not start again at
    // the next level load.
    void ProgressLoadingStop() override;
    void DisplayBlankScreen(CColor const& a_oColour) override;  // the screen's; nothing without one
    void ActivateMappingConfig(int a_iMapping) override;        // the input module's; skipped without one
    // The 2D manager's message box; skipped without one. A prompt without a
    // box answers its default button.
    void TrcModalBox(uint32_t a_u32TextId, bool a_bTwoFrames, float a_fValue) override;
    void HideMessageBox() override;
    int ModalPromptMessage(uint32_t a_u32TextId, int a_iCombine, int a_iDefaultButton, bool (*a_pfClose)(),
                           float a_fValue) override;
    int ModalPromptText(uint16_t const* a_pText, int a_iCombine, int a_iDefaultButton, bool (*a_pfClose)(),
                        float a_fValue) override;
    void SyncAllFileSystems() override;
    void CloseLwFileSystem() override;
    void PurgeAllFreeList() override;  // the library's unused free-list blocks and its resource arena

    // World, skin, hierarchical animation, material effects, particle tanks,
    // standard and advanced particles, team and the material back pointer, in
    // that order, stopping at the first failure: 1, else K_Err(0x10000).
    static int PluginAttach();
    // The plug-ins, the animation toolkit and its compressed keys: what the
    // module attaches between the library's init and open.
    static bool AttachSceneLibrary();
    // The allocator handed to the library (the game engine's hooks by
    // default; tests pass a counting one). Null restores the default.
    static void SetSceneLibMemory(LwMemoryFunctions const* a_pMemory);

    int SelectVideoMode(CKParams* a_pParams);  // 1
    int RegisterImagePlugins() { return 1; }
    void InitializeHarwareCaps() {}
    int SetScreenOffsetPosition(int, int) { return 0; }
    void GetScreenOffsetPosition(int& a_riX, int& a_riY) const;
    void ChangeVideoMode(unsigned) {}
    void GetVideoModeInfos(unsigned, int&, int&, int&) {}
    bool IsFullScreenVideoMode() const;
    int GetNbAvailableVideoModes() const;
    int GetCurrentVideoMode() const;
    bool ChangeMultiSamplingLevels(bool, unsigned) { return true; }
    unsigned GetMaxMultisamplingLevels() const { return 0; }
    int DisplaySettingsChanged();  // the screen's answer; 0 without a screen
    uint16_t GetFrameNumber() const { return g_ui16ThisRenderFrame; }

    CRenderer* m_pRenderer = nullptr;
    CTextureManager* m_pTextureManager = nullptr;
    CAnimationManager* m_pAnimationManager = nullptr;
    uint32_t m_u32RenderOptions = 0;  // filtering and off-screen bits; nothing here sets them
    int32_t m_i32ScreenOffsetX = 0;
    int32_t m_i32ScreenOffsetY = 0;
    void* m_pDisplayHandle = nullptr;

private:
    // How far this module took the library (0 none, 1 initialised, 2 opened,
    // 3 started): DestroyModule undoes that much and no more.
    int m_iSceneLibReached = 0;
};
