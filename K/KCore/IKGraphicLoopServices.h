// What the graphics module's side gives the game loop beyond IKModule: the
// renderer, world matrices, the video module, the requirement message box,
// the scene library's file systems, the sector roots under the renderer's
// root node and the 2D manager's node walk. The graphics module (ident 128)
// implements it; the loop, the level and the localisation manager find it on
// the yellow pages' graphic module. Tests use a recording double.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"

class IKSerializable;
struct CKParams;

class IKGraphicLoopServices
{
public:
    virtual ~IKGraphicLoopServices() = default;
    virtual IKSerializable* CreateRender(CKParams* a_pParams) = 0;  // the renderer; null: none
    virtual uint32_t* GetRendererFlags() = 0;             // the renderer's flag word; null without one
    virtual void UpdateAllWorldMatrices() = 0;
    virtual void InitializeVideoModule() = 0;
    virtual void TrcModalBox(uint32_t a_u32TextId, bool a_bFlag, float a_fValue) = 0;
    virtual void HideMessageBox() = 0;
    virtual void SyncAllFileSystems() = 0;
    virtual void CloseLwFileSystem() = 0;
    virtual void PurgeAllFreeList() = 0;  // the graphics module's cached free lists, when a level goes
    // A sector's scene root (the CSGSectorRoot a level file names, given as the
    // object it is) attached to the renderer's root node; false, nothing
    // changed, when it already has a parent, is no sector root or there is no
    // renderer root.
    virtual bool AttachSectorRoot(IKSerializable* a_pRoot) = 0;
    virtual void DetachSectorRoot(IKSerializable* a_pRoot) = 0;  // nothing unless the renderer's root is its parent
    // The 2D manager's walk over its nodes (CManager2d::RecursiveNodeReach);
    // action 3 with null makes every text node refresh its text.
    virtual void RecursiveNodeReach(unsigned char a_ucAction, void* a_pData) = 0;

    // What the game manager asks of the screen, the video manager, the
    // message box and the input module. A module without them leaves the
    // calls without effect, and a prompt is answered by its default button.
    virtual void StartCurrentLoadingVideo(IKSerializable* /*a_pVideo*/) {}
    virtual void ProgressLoadingStart() {}
    virtual void ProgressLoadingStop() {}
    virtual void DisplayBlankScreen(CColor const& /*a_oColour*/) {}
    // Shows a localised text with the buttons of the combine type and runs
    // modal frames until a button is pressed (combine 1: 0; combine 3: 5 or
    // 6) or a_pfClose answers true (7).
    virtual int ModalPromptMessage(uint32_t /*a_u32TextId*/, int /*a_iCombine*/, int a_iDefaultButton,
                                   bool (*/*a_pfClose*/)(), float /*a_fValue*/)
    {
        return a_iDefaultButton;
    }
    // The same with a text of its own (UTF-16, terminated) in place of a text id.
    virtual int ModalPromptText(uint16_t const* /*a_pText*/, int /*a_iCombine*/, int a_iDefaultButton,
                                bool (*/*a_pfClose*/)(), float /*a_fValue*/)
    {
        return a_iDefaultButton;
    }
    virtual void ActivateMappingConfig(int /*a_iMapping*/) {}
};
