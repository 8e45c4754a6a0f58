// What the graphics module's side gives the game loop beyond IKModule: the
// renderer, world matrices, sector roots under the renderer's root, the 2D
// texts, the video module, the requirement message box and the scene
// library's file systems. The graphics module (ident 128) implements
// it; the loop finds it on the module it created. Tests use a recording double.
#pragma once

#include <cstdint>

class IKSerializable;
struct CKParams;

class IKGraphicLoopServices
{
public:
    virtual ~IKGraphicLoopServices() = default;
    virtual IKSerializable* CreateRender(CKParams* a_pParams) = 0;  // the renderer; null: none
    virtual uint32_t* GetRendererFlags() = 0;             // the renderer's flag word; null without one
    virtual void UpdateAllWorldMatrices() = 0;
    // A sector's root node under the renderer's root node; false, nothing
    // changed, when it already has a parent or is no sector root.
    virtual bool AttachSectorRoot(IKSerializable* a_pSectorRoot) = 0;
    virtual void DetachSectorRoot(IKSerializable* a_pSectorRoot) = 0;
    virtual void RefreshTexts2d() = 0;  // after a text variable changed: the 2D texts take their values again
    virtual void InitializeVideoModule() = 0;
    virtual void TrcModalBox(uint32_t a_u32TextId, bool a_bFlag, float a_fValue) = 0;
    virtual void HideMessageBox() = 0;
    virtual void SyncAllFileSystems() = 0;
    virtual void CloseLwFileSystem() = 0;
    virtual void PurgeAllFreeList() = 0;  // the graphics module's cached free lists, when a level goes
};
