// The Flash message box: its layouts, text layout, modal prompts and timed
// requirement boxes. Modal frames are the game loop's; the box's interface
// hears its buttons in its running pre-update, which the Flash manager runs
// unless the interface is the box's own (flag 0x8): then the prompt runs it
// after each modal frame, since nothing draws the box under the null device.
#include "K/KModules/KGL/2d/CFlashMessageBox2d.h"

#include <cmath>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashAnimation.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashText.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashManager.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/2d/Maestro/Manager/KFlashCommon.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KIL/CKInput.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"

// Drives a Flash interface as a message box through flags and posted layout messages, and waits by
// running modal frames of the game loop itself. ModalPromptMessage lays out text and buttons again
// each turn until MessageProc has put a button's position in m_i32Pressed, which Result turns into
// the button's value. TrcModalBox instead returns with the box still up and its start time in
// m_fTimedStart, and WaitAndDisable later closes it. Whether the box counts as shown is read from
// the interface's not-drawn flag, so showing and hiding must go through that flag.
K_REGISTER_CLASS(CFlashMessageBox2d, 13, 52, 1);

namespace flashbox
{
// A combination's buttons (values, left to right) and the layout message
// for the highlighted button: layouts[k] when the button is values[k], else
// the last entry.
struct SCombination
{
    // Only the first m_iCount values are real; the rest of the row is filler.
    int m_iCount;
    int m_aiValues[3];
    int m_aiLayouts[3];
};

// The row number is the combination's number. In row 5, {5, 6, 1}, a highlight on button 6 gives
// layout 5, and one on button 1 gives layout 6.
constexpr SCombination c_aCombinations[] = {
    {1, {0, 0, 0}, {1, 1, 1}}, {1, {0, 0, 0}, {1, 1, 1}}, {2, {0, 1, 0}, {2, 3, 3}}, {2, {5, 6, 0}, {2, 3, 3}},
    {2, {3, 1, 0}, {2, 3, 3}}, {3, {5, 6, 1}, {4, 5, 6}}, {3, {2, 3, 4}, {4, 5, 6}},
};
constexpr int c_iCombinations = int(sizeof c_aCombinations / sizeof c_aCombinations[0]);

CKFlashManager* Manager()
{
    return g_pYellowPages ? g_pYellowPages->GetFlashManager() : nullptr;
}

void SetLock(bool a_bOn)
{
    if (CKFlashManager* pManager = Manager())
    {
        pManager->m_bMessageBoxLock = a_bOn;
    }
}
}  // namespace flashbox

uint32_t CFlashMessageBox2d::ButtonTextId(int a_iButton)
{
    // Values 5 and 6 take the first two texts and 0 to 4 the next five, so 5 gives 0, 6 gives 1, 0
    // gives 2 and 4 gives 6. The seven values never share a text.
    int const n = a_iButton == 5 ? 0 : a_iButton == 6 ? 1 : a_iButton + 2;
    return c_u32TrcTextBase + static_cast<uint32_t>(n);
}

int CFlashMessageBox2d::Result(int a_iCombine, int a_iPressed)
{
    // Combination 0 has a row in the table and can be laid out, yet yields no result.
    if (a_iCombine <= 0 || a_iCombine >= flashbox::c_iCombinations || a_iPressed < 0)
    {
        return eResultUnsupported;
    }
    flashbox::SCombination const& r = flashbox::c_aCombinations[a_iCombine];
    // A position past the last button counts as the last one: with row 2, {0, 1}, position 2 gives
    // value 1.
    return r.m_aiValues[a_iPressed < r.m_iCount ? a_iPressed : r.m_iCount - 1];
}

int CFlashMessageBox2d::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The calls follow the stored order, and the chain stops at the first failed read, so Load
    // returns 0 without reading on from a wrong place.
    bool bRead = KReadTypedReference(a_pFile, m_pInterface, CKFlashUI::c_uIdent) &&
                 KReadReference(a_pFile, m_pSecond) &&
                 KReadTypedReference(a_pFile, m_apBackground[0], CKFlashAnimation::c_uIdent) &&
                 KReadTypedReference(a_pFile, m_apBackground[1], CKFlashAnimation::c_uIdent);
    // Taken by reference to the pointer, so each read fills the member itself and not a copy.
    for (CKFlashMessageOut*& rp : m_apLayout)
    {
        bRead = bRead && KReadTypedReference(a_pFile, rp, CKFlashMessageOut::c_uIdent);
    }
    // A button's text and message are stored as a pair, button by button, not as two separate
    // arrays.
    for (int i = 0; i < c_iButtonCount; ++i)
    {
        bRead = bRead && KReadTypedReference(a_pFile, m_apButtonText[i], CKFlashText::c_uIdent) &&
                KReadTypedReference(a_pFile, m_apButtonMessage[i], CKFlashMessageIn::c_uIdent);
    }
    return bRead && KReadTypedReference(a_pFile, m_pText, CText2d::c_uIdent) ? 1 : 0;
}

int CFlashMessageBox2d::PostLoad(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (m_pInterface)
    {
        m_pInterface->HideInterfaceHierarchy(true);
        m_pInterface->m_u32Flags |= CKFlashUI::eFlagNotDrawn;
        m_pInterface->HideAllHotSpotHierarchy();
        for (CKFlashText* pText : m_apButtonText)
        {
            if (pText)
            {
                pText->m_fBoxWidth = c_fButtonBoxWidth;
            }
        }
    }
    // With no last message remembered, the first layout after loading is sure to be posted.
    m_pLastMessage = nullptr;
    return 1;
}

int CFlashMessageBox2d::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    kflash::RegisterForSaving(this, a_eType);
    if (m_pInterface)
    {
        IKSerializable* const apOthers[] = {m_pInterface, m_pSecond, m_apBackground[0], m_apBackground[1]};
        for (IKSerializable* p : apOthers)
        {
            if (p)
            {
                p->RecursiveRegistration(a_eType);
            }
        }
        for (CKFlashMessageOut* p : m_apLayout)
        {
            if (p)
            {
                p->RecursiveRegistration(a_eType);
            }
        }
        for (CKFlashMessageIn* p : m_apButtonMessage)
        {
            if (p)
            {
                p->RecursiveRegistration(a_eType);
            }
        }
    }
    if (m_pText)
    {
        m_pText->RecursiveRegistration(a_eType);
    }
    return 1;
}

// Returns 0 when it has taken the message and 1 when it leaves it alone. Presses are accepted only
// while the box is shown.
unsigned CFlashMessageBox2d::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    if (a_u16Message != CKFlashUI::c_u16MessageIn || !IsMessageBoxShown() || !a_pData)
    {
        return 1;
    }
    for (int i = 0; i < c_iButtonCount; ++i)
    {
        // The sender is recognised by the address of its message object. What is kept is the
        // position, not the button's value, since the value depends on the combination.
        if (m_apButtonMessage[i] && a_pData == m_apButtonMessage[i])
        {
            m_i32Pressed = i;
            return 0;
        }
    }
    return 1;
}

void CFlashMessageBox2d::StartMessageBox()
{
    if (CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr)
    {
        pInput->SetActiveInputConfig(1, true);
    }
    flashbox::SetLock(true);
    if (m_pInterface)
    {
        m_pInterface->StartInterface(true);
    }
}

void CFlashMessageBox2d::StopMessageBox()
{
    if (m_pInterface)
    {
        m_pInterface->m_u32Flags |= CKFlashUI::eFlagNotDrawn;
        m_pInterface->HideAllHotSpotHierarchy();
    }
    // Layout 0 is posted before the two frames, so the loop still runs with it while the manager's
    // lock is held; the lock is released last.
    PostLayout(0);
    ModalFrame(false);
    ModalFrame(false);
    flashbox::SetLock(false);
}

void CFlashMessageBox2d::ShowMessageBox()
{
    if (m_pInterface)
    {
        m_pInterface->m_u32Flags &= ~uint32_t(CKFlashUI::eFlagNotDrawn);
    }
    flashbox::SetLock(true);
}

void CFlashMessageBox2d::HideMessageBox()
{
    if (m_pInterface)
    {
        // Unlike StopMessageBox, this posts no layout and runs no frames, so it takes effect
        // without giving control to the game loop.
        m_pInterface->m_u32Flags |= CKFlashUI::eFlagNotDrawn;
        m_pInterface->HideAllHotSpotHierarchy();
    }
    flashbox::SetLock(false);
}

bool CFlashMessageBox2d::IsMessageBoxShown() const
{
    return m_pInterface && !(m_pInterface->m_u32Flags & CKFlashUI::eFlagNotDrawn);
}

void CFlashMessageBox2d::ComputeTextPos(uint32_t a_u32TextId, float a_fUnused)
{
    CLocManager* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr;
    static uint16_t const s_u16Empty = 0;
    uint16_t const* pText = pLoc ? pLoc->GetText(a_u32TextId) : nullptr;
    // A missing text becomes an empty string, not null, because the other overload takes null to
    // mean that the present text stays.
    ComputeTextPos(pText ? pText : &s_u16Empty, a_fUnused);
}

void CFlashMessageBox2d::ComputeTextPos(uint16_t const* a_pText, float)
{
    if (!m_pText)
    {
        return;
    }
    if (m_apButtonText[0])
    {
        m_pText->SetFontId(static_cast<unsigned>(m_apButtonText[0]->m_i32FontId));
    }
    m_pText->SetTextSize(c_fTextSize);
    if (a_pText)
    {
        m_pText->IKText2d::SetText(a_pText);
    }
    CColor const white{255, 255, 255, 255};
    m_pText->SetColor(white);
    m_pText->m_HighlightColor = white;
    // The text is first sized freely to learn its natural extent. Only then is the box fixed to
    // the set width and a height worked out from that extent, and the words are placed again
    // inside it.
    m_pText->AutoSize();
    CVector2 vSize;
    m_pText->GetTextSize(vSize);
    float const fHeight = GetTextBoxHeight(vSize.x, vSize.y);
    m_pText->m_bAutoSize = false;
    m_pText->m_vBoxSize = CVector2{c_fTextWidth, fHeight};
    m_pText->ComputeWordsPosInBox();
    uint32_t const u32Frame = GetFrameBillboardIndex(fHeight);
    for (CKFlashAnimation* pBackground : m_apBackground)
    {
        if (pBackground)
        {
            pBackground->SetAnimationCurrentFrameIndex(u32Frame, true);
        }
    }
}

float CFlashMessageBox2d::GetTextBoxHeight(float a_fWidth, float a_fHeight)
{
    // std::round rounds halves away from zero.
    return a_fWidth > c_fTextWidth ? a_fHeight * (std::round(a_fWidth / c_fTextWidth) + 1.0f) : a_fHeight;
}

uint32_t CFlashMessageBox2d::GetFrameBillboardIndex(float a_fHeight) const
{
    // Signed, so that a background with no frames gives a limit of -1 and the loop below does not
    // run; in unsigned arithmetic 0 - 1 would wrap to a huge count.
    int64_t const i64Frames = m_apBackground[0] ? int64_t(m_apBackground[0]->GetAnimationFrameNb()) : 0;
    uint32_t u32Frame = 0;
    // Each frame stands for another 1/24 of height. A height of 0.1 exceeds 1/24 and 2/24 but not
    // 3/24, so it gets frame 2; anything taller than the last frame stays on the last.
    while (int64_t(u32Frame) < i64Frames - 1 && a_fHeight > float(u32Frame + 1) / 24.0f)
    {
        ++u32Frame;
    }
    return u32Frame;
}

void CFlashMessageBox2d::PostLayout(int a_iLayout)
{
    CKFlashMessageOut* pMessage = m_apLayout[a_iLayout];
    // The prompt asks for its layout every turn, so a message equal to the last one is not posted
    // again. The index is not checked: callers pass 0 or a number from the table.
    if (pMessage && pMessage != m_pLastMessage)
    {
        pMessage->PostFlashMessage();
        m_pLastMessage = pMessage;
    }
}

void CFlashMessageBox2d::PostMessageGoToButton(EMsgBoxCombineType a_eCombine, EMsgBoxButton a_eButton)
{
    int const iCombine = static_cast<int>(a_eCombine);
    if (iCombine < 0 || iCombine >= flashbox::c_iCombinations)
    {
        return;
    }
    flashbox::SCombination const& r = flashbox::c_aCombinations[iCombine];
    // The last layout is the default, so the loop below need not test the last button. In row 4,
    // {3, 1}, button 3 gives layout 2 and any other value gives 3.
    int iLayout = r.m_aiLayouts[r.m_iCount - 1];
    for (int i = 0; i < r.m_iCount - 1; ++i)
    {
        if (r.m_aiValues[i] == static_cast<int>(a_eButton))
        {
            iLayout = r.m_aiLayouts[i];
            break;
        }
    }
    for (int i = 0; i < r.m_iCount; ++i)
    {
        if (m_apButtonText[i])
        {
            m_apButtonText[i]->SetTextId(static_cast<int32_t>(ButtonTextId(r.m_aiValues[i])));
        }
    }
    PostLayout(iLayout);
}

float CFlashMessageBox2d::Now()
{
    CTimeManager* pTimes = g_pYellowPages ? g_pYellowPages->GetTimeManager() : nullptr;
    IKTime* pTime = pTimes ? pTimes->GetTime() : nullptr;
    // Without a clock the time is 0, the same value WaitAndDisable takes to mean that no timed box
    // was started.
    return pTime ? static_cast<float>(pTime->KGetExactTime()) : 0.0f;
}

void CFlashMessageBox2d::ModalFrame(bool a_bRunInterface)
{
    CKGameLoop* pLoop = g_pYellowPages ? g_pYellowPages->GetGameLoop() : nullptr;
    if (pLoop)
    {
        pLoop->ModalLoop();
    }
    // The box's own interface: nothing else runs its pre-update here.
    if (a_bRunInterface && m_pInterface && (m_pInterface->m_u32Flags & CKFlashUI::eFlagNotManaged))
    {
        CTimeManager* pTimes = g_pYellowPages ? g_pYellowPages->GetTimeManager() : nullptr;
        m_pInterface->PreUpdate(pTimes ? pTimes->GetTime() : nullptr);
    }
}

int CFlashMessageBox2d::ModalPromptMessage(uint32_t a_u32TextId, EMsgBoxCombineType a_eCombine,
                                           EMsgBoxButton a_eButton, bool (*a_pfTest)(), float a_fUnused)
{
    CLocManager* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr;
    static uint16_t const s_u16Empty = 0;
    uint16_t const* pText = pLoc ? pLoc->GetText(a_u32TextId) : nullptr;
    return ModalPromptMessage(pText ? pText : &s_u16Empty, a_eCombine, a_eButton, a_pfTest, a_fUnused);
}

int CFlashMessageBox2d::ModalPromptMessage(uint16_t const* a_pText, EMsgBoxCombineType a_eCombine,
                                           EMsgBoxButton a_eButton, bool (*a_pfTest)(), float)
{
    // Without a scene no button can ever be pressed: only the caller's test can end it.
    bool const bScene = m_pInterface && m_pInterface->GetMaestro();
    if (!bScene && !a_pfTest)
    {
        return eResultUnsupported;
    }
    // A press left from an earlier prompt would end this one after its first turn.
    m_i32Pressed = -1;
    StartMessageBox();
    ShowMessageBox();
    ComputeTextPos(a_pText);
    PostMessageGoToButton(a_eCombine, a_eButton);
    do
    {
        ModalFrame(true);
        ModalFrame(true);
        // The box is shown and laid out again after the frames, so a change made to it while the
        // loop ran does not last.
        ShowMessageBox();
        ComputeTextPos(a_pText);
        // Clears the start of any timed box, so a later WaitAndDisable does not act on it.
        m_fTimedStart = 0.0f;
        PostMessageGoToButton(a_eCombine, a_eButton);
        // The test is asked before the press is looked at, so if both happen in one turn the
        // answer is eResultStopped.
        if (a_pfTest && a_pfTest())
        {
            StopMessageBox();
            return eResultStopped;
        }
    } while (m_i32Pressed == -1);
    StopMessageBox();
    return Result(static_cast<int>(a_eCombine), m_i32Pressed);
}

void CFlashMessageBox2d::TrcModalBox(uint32_t a_u32TextId, bool a_bTwoFrames, float)
{
    // An interface that is already running is not started again, so a second timed box just
    // replaces the text and restarts the time.
    if (!m_pInterface || !m_pInterface->IsRunning())
    {
        StartMessageBox();
    }
    ShowMessageBox();
    m_fTimedStart = Now();
    ComputeTextPos(a_u32TextId);
    PostLayout(0);
    if (a_bTwoFrames)
    {
        ModalFrame(false);
        ModalFrame(false);
    }
}

void CFlashMessageBox2d::WaitAndDisable(bool (*a_pfTest)())
{
    if (!m_pInterface || !IsMessageBoxShown() || m_fTimedStart == 0.0f)
    {
        return;
    }
    // The difference is in seconds and is cut to whole milliseconds: 0.9 s gives 900 and goes on,
    // 1.0 s gives 1000 and ends. Time that passed since TrcModalBox counts, so a box already up
    // for a second closes at once.
    while (static_cast<int64_t>((Now() - m_fTimedStart) * 1000.0f) < 1000)
    {
        ModalFrame(false);
        ModalFrame(false);
        // Null keeps the text and only lays it out again.
        ComputeTextPos(static_cast<uint16_t const*>(nullptr));
        if (a_pfTest && a_pfTest())
        {
            // An early end still reaches StopMessageBox below, so the lock is released either way.
            break;
        }
    }
    StopMessageBox();
}

bool CFlashMessageBox2d::Render(IKTime* a_pTime)
{
    if (!m_pInterface)
    {
        return false;
    }
    m_pInterface->PreUpdate(a_pTime);
    // The result is kept so that the states are popped only if they were pushed, which also covers
    // a missing renderer.
    bool const bPushed = g_pRenderer && g_pRenderer->PushRenderStates();
    CManager2d::Apply2DDefaultRenderStates();
    m_pInterface->Render(a_pTime);
    if (m_pText)
    {
        // The transform is saved around the text, so what drawing it does to the matrix does not
        // reach later 2D drawing.
        Lt2dCTMPush();
        m_pText->Render(a_pTime);
        Lt2dCTMPop();
    }
    if (bPushed)
    {
        g_pRenderer->PopRenderStates();
    }
    return true;
}
