// A text sequence: its level data, its blocks in the text box, and its step
// each frame by duration, speech or the player's skip.
#include "K/KCore/CKSekens.h"

#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KSL/CKSoundManager.h"
#include "K/KModules/KSL/CKSoundStreamManager.h"
#include "K/KModules/KSL/Speech/CKSpeechManager.h"
#include "K/KModules/KSL/Speech/CKStreamSpeechParam.h"
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"

K_REGISTER_CLASS(CKSekens, CKSekens::c_uClassType, CKSekens::c_uClassID, 1);

namespace
{
// Blocks never begin to advance before this many updates.
constexpr int32_t c_i32SekensSettleUpdates = 3;
// A voiced block is left at the latest this many markers plus its duration after it began.
constexpr float c_fSekensMarkerFactor = 1.5f;

CKSrvSekensor* SekensService()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceSekensor() : nullptr;
}

// The game clock that does not follow the time scale; 0 without a time.
float SekensGameTime()
{
    CTimeManager* pManager = g_pYellowPages ? g_pYellowPages->GetTimeManager() : nullptr;
    IKTime* pTime = pManager ? pManager->GetTime() : nullptr;
    return pTime ? pTime->GetTotal(IKTime::ePlay) : 0.0f;
}

// The number under which the speech manager is asked to start a speech; 0xFF stands in when there
// is no service.
uint8_t SekensServiceIndex()
{
    CKSrvSekensor* pService = SekensService();
    return pService ? uint8_t(pService->GetCurrentSekens()) : uint8_t(0xFF);
}

// Maps every negative duration to exactly -1, the value that Update compares with to hold a block
// until the skip key. A duration of -5 therefore waits in the same way as -1.
float SekensRemainingOf(CKSekens::SBlock const& a_rBlock)
{
    return a_rBlock.m_fDuration < 0.0f ? -1.0f : a_rBlock.m_fDuration;
}

void SekensHostSkipButton(bool a_bShow)
{
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        a_bShow ? pHost->OnShowSkipButton() : pHost->OnHideSkipButton();
    }
}
}  // namespace

CKSekens::~CKSekens()
{
    Destroy();
}

void CKSekens::Destroy()
{
    // A speech still following this sequence would read it once it is freed.
    if (m_pSpeechManager && m_pSpeechManager->m_pSekens == this)
    {
        m_pSpeechManager->StopCurrentSpeech();
        m_bSpeechActive = false;
    }
    // The managers are only referenced, so they are dropped and not deleted. The blocks are
    // deleted only while m_bOwnsBlocks says they came from this object's own allocation.
    m_p2dManager = nullptr;
    m_pSoundManager = nullptr;
    m_pSpeechManager = nullptr;
    if (m_bOwnsBlocks)
    {
        delete[] m_pBlocks;
    }
    m_pBlocks = nullptr;
    m_bOwnsBlocks = false;
    m_u32BlockCount = 0;
    m_u32CurrentBlock = c_u32None;
    m_u32TextBoxId = c_u32None;
    delete m_pSpeechParam;  // its markers first, by its own destructor
    m_pSpeechParam = nullptr;
}

// Begin and end are passed on to the service, which is given this sequence. They answer 0 even
// without a service; any other message answers 1.
unsigned CKSekens::MessageProc(unsigned short a_u16Message, void*)
{
    CKSrvSekensor* pService = SekensService();
    switch (a_u16Message)
    {
    case CKSrvSekensor::c_u16MsgSekensBegin:
        if (pService)
        {
            pService->BeginSekens(this);
        }
        return 0;
    case CKSrvSekensor::c_u16MsgSekensEnd:
        if (pService)
        {
            pService->EndSekens(this);
        }
        return 0;
    default:
        return 1;
    }
}

int CKSekens::RecursiveRegistration(ESerializationType)
{
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

// The level pass builds the whole sequence, and the texts pass only fills the speech parameter
// created there. The level pass must therefore come first; without a parameter the texts pass
// reads nothing and still succeeds.
int CKSekens::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!a_pFile)
    {
        return 0;
    }
    if (a_eType == eSerializationLevelTexts)
    {
        return m_pSpeechParam ? m_pSpeechParam->Load(a_pFile, a_eType) : 1;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    uint32_t u32Count = 0;
    if (!KReadTypedReference(a_pFile, m_p2dManager, CManager2d::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pSoundManager, KMakeIdent(CKSoundManager::c_uClassType, CKSoundManager::c_uClassID)) ||
        !KFileReadExact(a_pFile, &u32Count, 4))
    {
        return 0;
    }
    // The blocks, the box id and the skippable byte must still be there.
    if (!KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * sizeof(SBlock) + 5))
    {
        return 0;
    }
    if (u32Count)
    {
        m_pBlocks = new (std::nothrow) SBlock[u32Count];
        if (!m_pBlocks)
        {
            return 0;
        }
        // Set before the read, so that the next Destroy frees the array even if reading the blocks
        // fails.
        m_bOwnsBlocks = true;
        if (!KFileReadExact(a_pFile, m_pBlocks, u32Count * unsigned(sizeof(SBlock))))
        {
            return 0;
        }
        m_u32BlockCount = u32Count;
    }
    m_u32BlockCapacity = u32Count > 10 ? u32Count : 10;
    uint8_t u8Skippable = 0;
    if (!KFileReadExact(a_pFile, &m_u32TextBoxId, 4) || !KFileReadExact(a_pFile, &u8Skippable, 1))
    {
        return 0;
    }
    m_bSkippable = u8Skippable != 0;
    m_pSpeechManager = m_pSoundManager ? m_pSoundManager->GetSpeechManager() : nullptr;
    // Without a speech manager a plain parameter is created, so the texts pass still has something
    // to load into. It may be null when memory is short, and its users check for that.
    m_pSpeechParam = m_pSpeechManager ? m_pSpeechManager->CreateSpeechParam() : new (std::nothrow) CKStreamSpeechParam;
    return 1;
}

int CKSekens::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        m_bManual = false;
        // The box stays hidden until BeginSekens decides whether to show it.
        if (IKNode2d* pBox = GetTextBox())
        {
            pBox->Disable();
        }
    }
    return 1;
}

// Looks the box up by its id on each call and keeps no pointer. Any missing link on the way, be it
// the id, the manager or the scene, gives null.
IKNode2d* CKSekens::GetTextBox() const
{
    if (m_u32TextBoxId == c_u32None || !m_p2dManager || !m_p2dManager->m_pTextBoxScene)
    {
        return nullptr;
    }
    return m_p2dManager->m_pTextBoxScene->GetNode(m_u32TextBoxId);
}

float CKSekens::GetSpeechMarker(uint32_t a_u32Block) const
{
    // A marker missing from the localized data (fewer than blocks) reads 0: no speech part.
    return m_pSpeechParam && a_u32Block < m_u32BlockCount ? m_pSpeechParam->GetValue(a_u32Block) : 0.0f;
}

namespace
{
// The block's text in the box; false when the box is no text.
bool SekensShowText(IKNode2d* a_pBox, uint32_t a_u32TextId)
{
    if (!a_pBox || !a_pBox->IsKindOfClass(CText2d::c_uIdent))
    {
        return false;
    }
    return static_cast<CText2d*>(a_pBox)->SetTextId(a_u32TextId);
}
}  // namespace

// Rewrites the blocks' text ids in bulk; a_pData points to one 32-bit value. With ids 5, none, 7,
// mode 1 and the value 100 give 105, none, 107, while mode 0 and the value 7 give 5, none, none.
void CKSekens::RecursiveSekensReach(uint8_t a_u8Mode, void* a_pData)
{
    if (!a_pData || !m_pBlocks)
    {
        return;
    }
    uint32_t const u32Value = *static_cast<uint32_t const*>(a_pData);
    for (uint32_t i = 0; i < m_u32BlockCount; ++i)
    {
        uint32_t& rId = m_pBlocks[i].m_u32TextId;
        // An empty id is left alone, because adding to it would wrap round to a number that looks
        // like a real text.
        if (a_u8Mode == 1 && rId != c_u32None)
        {
            rId += u32Value;
        }
        else if (a_u8Mode == 0 && rId == u32Value)
        {
            rId = c_u32None;
        }
    }
}

// Changes the stored id only. A block already on screen keeps its old text until it is shown
// again.
bool CKSekens::SetTextId(uint32_t a_u32Block, uint32_t a_u32TextId)
{
    if (!m_pBlocks || a_u32Block >= m_u32BlockCount)
    {
        return false;
    }
    m_pBlocks[a_u32Block].m_u32TextId = a_u32TextId;
    return true;
}

bool CKSekens::RemoveText(uint32_t a_u32Block)
{
    return SetTextId(a_u32Block, c_u32None);
}

bool CKSekens::SetPauseTime(uint32_t a_u32Block, float a_fSeconds)
{
    if (!m_pBlocks || a_u32Block >= m_u32BlockCount)
    {
        return false;
    }
    // The countdown of a block already running was copied from the old duration and is not
    // touched; the voiced limit in Update and the manual drive read the new value at once.
    m_pBlocks[a_u32Block].m_fDuration = a_fSeconds;
    return true;
}

bool CKSekens::LinkSekensToTextBox(uint32_t a_u32Id)
{
    m_u32TextBoxId = a_u32Id;
    return true;
}

bool CKSekens::BeginSekens()
{
    m_i32FrameCounter = 0;
    m_bSpeechActive = false;
    m_bSpeechPlaying = false;
    if (m_u32TextBoxId == c_u32None || !m_pBlocks || !m_u32BlockCount)
    {
        return false;
    }
    IKNode2d* pBox = GetTextBox();
    if (!pBox)
    {
        return false;
    }
    CKSrvSekensor* pService = SekensService();
    // A sequence that is only a subtitle appears when subtitles are switched on; any other appears
    // regardless. A hidden box does not stop the sequence, whose timing and speech go on as usual.
    if (!m_bSubtitleOnly || (pService && pService->AreSubTitlesActive()))
    {
        pBox->Enable();
        SekensHostSkipButton(m_bSkippable);
    }
    else
    {
        pBox->Disable();
    }
    // In manual mode the caller supplies times counted from 0, see ManuallyUpdateSekens; otherwise
    // the start is taken from the game clock that Update compares with.
    m_fStartTimer = m_bManual ? 0.0f : SekensGameTime();
    m_u32CurrentBlock = 0;
    m_pBlocks[0].m_fRemaining = SekensRemainingOf(m_pBlocks[0]);
    if (GetSpeechMarker(0) != 0.0f && m_pSpeechManager)
    {
        m_pSpeechManager->StartSpeech(SekensServiceIndex(), this);
        m_i32SpeechPart = 0;
        m_bSpeechActive = true;
    }
    // False here means only that the text could not be set. The sequence has begun all the same,
    // with block 0 current.
    return SekensShowText(pBox, m_pBlocks[0].m_u32TextId);
}

bool CKSekens::EndSekens()
{
    m_i32FrameCounter = 0;
    if (m_u32TextBoxId == c_u32None)
    {
        return false;
    }
    // The speech is stopped before the box is looked up, so a missing box cannot leave the voice
    // running.
    if (!IsEnded() && m_bSpeechActive && m_pSpeechManager)
    {
        m_pSpeechManager->StopCurrentSpeech();
        m_bSpeechActive = false;
    }
    IKNode2d* pBox = GetTextBox();
    if (!pBox)
    {
        return false;
    }
    pBox->Disable();
    if (m_pBlocks && m_u32CurrentBlock < m_u32BlockCount)
    {
        m_pBlocks[m_u32CurrentBlock].m_fRemaining = -1.0f;
    }
    m_u32CurrentBlock = c_u32None;
    m_bUsedByFlash = false;
    // Back to the default after each run, so a sequence that must show whatever the subtitle
    // setting needs the flag cleared again before its next BeginSekens.
    m_bSubtitleOnly = true;
    if (m_bSkippable)
    {
        SekensHostSkipButton(false);
    }
    return true;
}

bool CKSekens::SetCurrentBlock(uint32_t a_u32Block)
{
    m_i32FrameCounter = 0;
    if (m_u32TextBoxId == c_u32None || !m_pBlocks || a_u32Block >= m_u32BlockCount)
    {
        return false;
    }
    IKNode2d* pBox = GetTextBox();
    // The text is tried before anything is changed, so on failure the old block stays current.
    if (!pBox || !SekensShowText(pBox, m_pBlocks[a_u32Block].m_u32TextId))
    {
        return false;
    }
    m_u32CurrentBlock = a_u32Block;
    m_pBlocks[a_u32Block].m_fRemaining = SekensRemainingOf(m_pBlocks[a_u32Block]);
    return true;
}

bool CKSekens::PreviousBlock()
{
    m_i32FrameCounter = 0;
    if (m_u32TextBoxId == c_u32None || IsEnded() || m_u32CurrentBlock == 0 || !m_pBlocks || !m_u32BlockCount ||
        m_u32CurrentBlock >= m_u32BlockCount)
    {
        return false;
    }
    IKNode2d* pBox = GetTextBox();
    if (!pBox)
    {
        return false;
    }
    m_pBlocks[m_u32CurrentBlock].m_fRemaining = -1.0f;
    // Only the block, its countdown and its text go back; the speech and the start time stay as
    // they are.
    --m_u32CurrentBlock;
    SBlock& rBlock = m_pBlocks[m_u32CurrentBlock];
    rBlock.m_fRemaining = SekensRemainingOf(rBlock);
    return SekensShowText(pBox, rBlock.m_u32TextId);
}

// Moves to the following block and restarts its clock, countdown and voice. On the last block it
// returns false and leaves that block current.
bool CKSekens::NextBlock()
{
    m_i32FrameCounter = 0;
    if (m_u32TextBoxId == c_u32None || IsEnded() || !m_pBlocks || m_u32CurrentBlock + 1 >= m_u32BlockCount)
    {
        return false;
    }
    IKNode2d* pBox = GetTextBox();
    if (!pBox)
    {
        return false;
    }
    m_fStartTimer = SekensGameTime();
    m_pBlocks[m_u32CurrentBlock].m_fRemaining = -1.0f;
    ++m_u32CurrentBlock;
    SBlock& rBlock = m_pBlocks[m_u32CurrentBlock];
    rBlock.m_fRemaining = SekensRemainingOf(rBlock);
    if (GetSpeechMarker(m_u32CurrentBlock) != 0.0f && m_pSpeechManager)
    {
        // An active speech was paused by Update and already moved to its next part, so it only
        // needs resuming. Otherwise this block begins a new speech at part 0.
        if (m_bSpeechActive)
        {
            m_pSpeechManager->ResumeCurrentSpeech();
            ++m_i32SpeechPart;
        }
        else
        {
            m_pSpeechManager->StartSpeech(SekensServiceIndex(), this);
            m_i32SpeechPart = 0;
            m_bSpeechActive = true;
        }
    }
    return SekensShowText(pBox, rBlock.m_u32TextId);
}

// Moves on the block number and the text alone. Unlike NextBlock, it leaves the start time, the
// countdowns and the speech untouched.
bool CKSekens::ForceNextBlock()
{
    m_i32FrameCounter = 0;
    if (m_u32TextBoxId == c_u32None || IsEnded() || !m_pBlocks || m_u32CurrentBlock + 1 >= m_u32BlockCount)
    {
        return false;
    }
    IKNode2d* pBox = GetTextBox();
    if (!pBox)
    {
        return false;
    }
    ++m_u32CurrentBlock;
    SekensShowText(pBox, m_pBlocks[m_u32CurrentBlock].m_u32TextId);
    return true;
}

// Answers 1 when the sequence is over and 0 while it runs. It first decides whether the block is
// done, then holds that decision back during the settling updates, and last prepares the speech
// for NextBlock.
int CKSekens::Update(IKTime* a_pTime, CKInputDico*)
{
    if (IsEnded() || !m_pBlocks || m_u32CurrentBlock >= m_u32BlockCount)
    {
        return 1;
    }
    if (m_bManual)
    {
        return 0;
    }
    IKVirtualSticks const* pSticks = IKVirtualSticks::Get();
    bool const bSkip = pSticks && pSticks->GetJustStroke(IKVirtualSticks::eKeySkip);
    if (m_i32FrameCounter < 0)
    {
        m_i32FrameCounter = 0;
    }
    float const fNow = a_pTime ? a_pTime->GetTotal(IKTime::ePlay) : 0.0f;
    float const fStep = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    SBlock& rBlock = m_pBlocks[m_u32CurrentBlock];
    float const fMarker = GetSpeechMarker(m_u32CurrentBlock);
    bool const bLast = m_u32CurrentBlock + 1 >= m_u32BlockCount;
    bool bAdvance = false;
    // Such a block has no time limit: only the skip key moves it on, whether or not the sequence
    // is marked skippable. The exact comparison works because SekensRemainingOf stores precisely
    // -1.
    if (rBlock.m_fRemaining == -1.0f)
    {
        bAdvance = bSkip;
    }
    else if (bSkip && m_bSkippable && (!m_pSpeechManager || m_pSpeechManager->CheckSpeechesSynchro()))
    {
        bAdvance = true;
    }
    else if (fMarker > 0.0f && fNow - m_fStartTimer >= c_fSekensMarkerFactor * fMarker + rBlock.m_fDuration)
    {
        bAdvance = true;
    }
    else if (!m_bSpeechActive)
    {
        if (rBlock.m_fRemaining <= 0.0f)
        {
            bAdvance = true;
        }
        else
        {
            if (rBlock.m_fDuration >= 0.0f)
            {
                rBlock.m_fRemaining -= fStep;
            }
            bool bStopped = false;
            // The last block need not wait for its countdown: it also ends as soon as the sound
            // stream has stopped.
            bAdvance = bLast && m_pSpeechManager && m_pSpeechManager->IsStreamStopped(&bStopped) == 1 && bStopped;
        }
    }
    else if (fMarker != 0.0f && m_pSpeechManager && m_pSpeechManager->IsStreamPlaying())
    {
        // The countdown stands still while the voice plays, so the duration acts as a pause after
        // the speech and not as its length.
        m_bSpeechPlaying = true;
    }
    else if (rBlock.m_fRemaining <= 0.0f)
    {
        bAdvance = true;
    }
    else
    {
        rBlock.m_fRemaining -= fStep;
    }
    // The counter is compared before it is raised and starts at 0 for each block, so the updates
    // that see 0, 1 and 2 never advance and the fourth may. A skip stroke during those three is
    // not remembered.
    int32_t const i32Before = m_i32FrameCounter++;
    if (i32Before < c_i32SekensSettleUpdates || !bAdvance)
    {
        return 0;
    }
    // Paused here so that NextBlock can resume the same speech if the next block is voiced too.
    if (m_bSpeechActive && m_pSpeechManager)
    {
        m_pSpeechManager->PauseCurrentSpeech();
        m_bSpeechPlaying = false;
    }
    if (bLast)
    {
        // The last block stays current and its box stays visible; EndSekens does the closing.
        return 1;
    }
    if (fMarker != 0.0f && m_pSpeechManager)
    {
        uint8_t const u8Parts = m_pSpeechParam ? m_pSpeechParam->m_u8Byte : 0;
        // With three parts, leaving part 0 or 1 moves the speech to part 1 or 2. Leaving part 2
        // gives 3 < 3, which is false, so the speech is stopped and a later voiced block starts a
        // new one.
        if (m_i32SpeechPart + 1 < int32_t(u8Parts))
        {
            m_pSpeechManager->SetPositionInSpeech(uint32_t(m_i32SpeechPart + 1));
        }
        else
        {
            m_pSpeechManager->StopCurrentSpeech();
            m_bSpeechActive = false;
        }
    }
    NextBlock();
    return 0;
}

// Drives the sequence from a time given by the caller, at most one block for each call. With
// durations 2 and 3, block 0 is left once the time is above 2 and block 1 once it is above 5.
void CKSekens::ManuallyUpdateSekens(float a_fTime)
{
    if (IsEnded() || !m_pBlocks || m_u32CurrentBlock >= m_u32BlockCount)
    {
        return;
    }
    if (a_fTime > m_pBlocks[m_u32CurrentBlock].m_fDuration + m_fStartTimer)
    {
        NextBlockManuallyUpdate();
    }
}

void CKSekens::NextBlockManuallyUpdate()
{
    IKNode2d* pBox = GetTextBox();
    if (!pBox || IsEnded() || !m_pBlocks || m_u32CurrentBlock >= m_u32BlockCount)
    {
        return;
    }
    if (m_u32CurrentBlock + 1 >= m_u32BlockCount)
    {
        // Past the last block the sequence counts as ended, but the box is not hidden here.
        m_u32CurrentBlock = c_u32None;
        return;
    }
    // The start moves on by the planned duration and not to the caller's time, so a late call does
    // not push back the blocks that follow.
    m_fStartTimer += m_pBlocks[m_u32CurrentBlock].m_fDuration;
    ++m_u32CurrentBlock;
    SekensShowText(pBox, m_pBlocks[m_u32CurrentBlock].m_u32TextId);
}

void CKSekens::UpdateLocalizedData(bool, CKUErrorReporting*)
{
    if (!m_pSpeechManager)
    {
        return;
    }
    // The running speech still uses the old localized data, so it is stopped and started afresh
    // from part 0.
    m_pSpeechManager->StopCurrentSpeech();
    m_pSpeechManager->StartSpeech(SekensServiceIndex(), this);
    m_i32SpeechPart = 0;
    m_pSpeechManager->SetPositionInSpeech(uint32_t(0));
    if (m_pSoundManager && m_pSoundManager->GetStreamManager() && m_pSpeechManager->m_u32StreamSlot != 255)
    {
        // The restarted stream is held at its beginning until it is resumed. Slot 255 is left out,
        // as there is then no stream to pause.
        m_pSoundManager->GetStreamManager()->PauseStream(uint8_t(m_pSpeechManager->m_u32StreamSlot));
    }
}
