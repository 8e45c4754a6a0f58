// The game manager's interface half: the four interfaces started, updated
// and stopped with it, every incoming interface message turned into a game
// action through the slot table, and the menus filled (pictures, texts,
// gauges, check marks and text variables). A refresh without a menu of the
// current state does nothing; so does one whose object is missing.
#include <cstdio>
#include <cctype>
#include <iterator>

#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInterface.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashMenus.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5Player.h"
#include "Corlan2/K/KR5GameManager/KR5FlashUISlots.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashAnimation.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashText.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"
#include "K/KModules/KIL/CKInput.h"

namespace
{
// Souvenir entries keep "unlocked" in bit 1 and "seen" in bit 2 of their flags.
constexpr uint32_t c_u32SouvenirUnlocked = 0x2;
constexpr uint32_t c_u32SouvenirSeen = 0x4;
// Stands for no text id. It is also preset before R5GetPairText calls, so a pair without a text
// node copies this value onwards and not garbage.
constexpr uint32_t c_u32NoText = 0xFFFFFFFF;
// The values index m_apSouvenirs and must keep the order of the caption and lock tables in
// FUIUpdateSouvenirUI, which walks all three by the same index.
enum ER5Souvenir : unsigned
{
    eR5SouvenirPostCards = 0,
    eR5SouvenirCharacters = 1,
    eR5SouvenirVideos = 2,
};

// Out-of-game and in-game menu pairs.
constexpr unsigned c_uPairOutput = 0;
// Helmet names fill five consecutive pairs from this base, 13 to 17 on this menu and 1 to 5 on the
// in-game one. The hits text sits right behind them, at 18 and 6, so neither block can grow
// without renumbering.
constexpr unsigned c_uPairOutHelmetName = 13;
constexpr unsigned c_uPairInHelmetName = 1;
constexpr unsigned c_uPairOutHits = 18;
constexpr unsigned c_uPairInHits = 6;
constexpr unsigned c_uPairCharacters = 31;
constexpr unsigned c_uPairOutLevelName = 33;
constexpr unsigned c_uPairInLevelName = 8;
// Captions take pairs 38 to 40 and locks 41 to 43, one per ER5Souvenir value. The two blocks
// touch, so a fourth souvenir needs new numbers.
constexpr unsigned c_uPairSouvenirCaption = 38;
constexpr unsigned c_uPairSouvenirLock = 41;

// Text ids of the game data the screens show.
constexpr uint32_t c_uTextNone = 29;
constexpr uint32_t c_uTextVideoLocked = 639;
// Added to the 1-based character number: locked character 5 shows text 710.
constexpr uint32_t c_uTextCharacterLockedBase = 705;

// Names compared as the interfaces' authors typed them: case does not matter.
bool R5SameNameNoCase(char const* a_szA, char const* a_szB)
{
    // Runs while both strings have characters left. The cast to unsigned char is required because
    // std::tolower is undefined for negative values other than EOF, which a plain char can hold
    // for accented letters.
    for (; *a_szA && *a_szB; ++a_szA, ++a_szB)
    {
        if (std::tolower(static_cast<unsigned char>(*a_szA)) != std::tolower(static_cast<unsigned char>(*a_szB)))
        {
            return false;
        }
    }
    // At least one string has ended here. The two characters are equal only if both ended, so a
    // name that is merely a prefix of the other does not match.
    return *a_szA == *a_szB;
}

// Looks up the object attached to a numbered pair of a menu. A null menu, a null array and an
// index past the end all give null, which is why the helpers below can be called without checking
// the menu first.
IKSerializable* R5PairNode(CKR5FlashInterface const* a_pMenu, unsigned a_uPair)
{
    CKR5FlashInterface::SCompAttObj const* pPairs = a_pMenu ? a_pMenu->GetCompAttObjArray() : nullptr;
    return pPairs && a_uPair < a_pMenu->GetCompAttObjNb() ? pPairs[a_uPair].m_pNode : nullptr;
}

// A text node is a text box node or a Flash text.
__attribute__((no_sanitize("vptr"))) void R5SetPairText(CKR5FlashInterface const* a_pMenu, unsigned a_uPair,
                                                         uint32_t a_uTextId)
{
    IKSerializable* pNode = R5PairNode(a_pMenu, a_uPair);
    if (!pNode)
    {
        return;
    }
    // The class id is tested before each cast because the pair stores only the common base type. A
    // node of another class is left alone.
    if (pNode->IsKindOfClass(CText2d::c_uIdent))
    {
        static_cast<CText2d*>(pNode)->SetTextId(a_uTextId);
    }
    else if (pNode->IsKindOfClass(CKFlashText::c_uIdent))
    {
        // This class takes a signed id, so c_u32NoText arrives as -1. R5GetPairText converts back
        // the other way, and the value survives a round trip.
        static_cast<CKFlashText*>(pNode)->SetTextId(int32_t(a_uTextId));
    }
}

// Returns false and leaves a_ruTextId untouched when the pair holds no text, so the caller must
// preset it. The attribute switches off the sanitizer's dynamic type check for the static casts,
// which rely on IsKindOfClass instead.
__attribute__((no_sanitize("vptr"))) bool R5GetPairText(CKR5FlashInterface const* a_pMenu, unsigned a_uPair,
                                                         uint32_t& a_ruTextId)
{
    IKSerializable* pNode = R5PairNode(a_pMenu, a_uPair);
    if (pNode && pNode->IsKindOfClass(CText2d::c_uIdent))
    {
        a_ruTextId = uint32_t(static_cast<CText2d*>(pNode)->m_i32TextId);
        return true;
    }
    if (pNode && pNode->IsKindOfClass(CKFlashText::c_uIdent))
    {
        a_ruTextId = uint32_t(static_cast<CKFlashText*>(pNode)->m_i32TextId);
        return true;
    }
    return false;
}

__attribute__((no_sanitize("vptr"))) CBillboard2d* R5PairPicture(CKR5FlashInterface const* a_pMenu, unsigned a_uPair)
{
    IKSerializable* pNode = R5PairNode(a_pMenu, a_uPair);
    return pNode && pNode->IsKindOfClass(CBillboard2d::c_uIdent) ? static_cast<CBillboard2d*>(pNode) : nullptr;
}

// A null texture is passed on to the picture, not skipped. Only a pair without a picture node
// makes this a no-op.
void R5SetPairPicture(CKR5FlashInterface const* a_pMenu, unsigned a_uPair, CTexture* a_pTexture)
{
    if (CBillboard2d* pPicture = R5PairPicture(a_pMenu, a_uPair))
    {
        pPicture->SetTexture(a_pTexture);
    }
}

void R5ShowFrame(CKR5FlashInterface const* a_pMenu, char const* a_szAnimation, uint32_t a_uFrame)
{
    if (CKFlashAnimation* pAnimation = a_pMenu ? a_pMenu->GetFlashAnimation(a_szAnimation) : nullptr)
    {
        pAnimation->SetAnimationCurrentFrameIndex(a_uFrame, true);
    }
}

void R5PostOn(CKR5FlashInterface const* a_pMenu, char const* a_szName)
{
    if (a_pMenu)
    {
        a_pMenu->PostMessageOut(a_szName);
    }
}

// Text variables are numbers that the localisation manager keeps by id. Writing one changes no
// text node here, so screens that show the value need no pair of their own for it.
void R5SetVar(uint32_t a_uVarId, uint32_t a_uValue)
{
    if (CLocManager* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr)
    {
        pLoc->SetVarValue(a_uVarId, a_uValue);
    }
}

uint32_t R5LanguageCount()
{
    CLocManager* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr;
    return pLoc ? pLoc->m_ui16NbLanguages : 0;
}

bool R5InModalLoop()
{
    CKGameLoop* pLoop = g_pYellowPages ? g_pYellowPages->GetGameLoop() : nullptr;
    return pLoop && pLoop->m_bModal;
}

CKInput* R5Input()
{
    return g_pYellowPages ? g_pYellowPages->GetInputModule<CKInput>() : nullptr;
}

// Checks the class id before the cast, since souvenir entries are held as plain serializable
// objects. Null in, null out, so a missing entry reads as locked in R5EntryUnlocked and is skipped
// by R5MarkSeen.
IKGameObject* R5GameObject(IKSerializable* a_pEntry)
{
    return a_pEntry && a_pEntry->IsKindOfClass(IKGameObject::c_uIdent) ? static_cast<IKGameObject*>(a_pEntry) : nullptr;
}

bool R5EntryUnlocked(IKSerializable* a_pEntry)
{
    IKGameObject const* pEntry = R5GameObject(a_pEntry);
    return pEntry && (pEntry->m_u32Flags & c_u32SouvenirUnlocked);
}

void R5MarkSeen(IKSerializable* a_pEntry)
{
    if (IKGameObject* pEntry = R5GameObject(a_pEntry))
    {
        pEntry->m_u32Flags |= c_u32SouvenirSeen;
    }
}

CKR5Video* R5VideoEntry(IKSerializable* a_pEntry)
{
    return a_pEntry && a_pEntry->IsKindOfClass(CKR5Video::c_uIdent) ? static_cast<CKR5Video*>(a_pEntry) : nullptr;
}
}  // namespace

// ---- The four interfaces ----------------------------------------------------------

template <class TCall>
void CKR5GameManager::FUIForEachInterface(TCall a_Call)
{
    // Visits the two menus first, then the two in-game displays, and skips those that are null.
    // The casts give the braced list a single element type, which the range-for needs to deduce
    // it.
    for (CKR5FlashInterface* pInterface :
         {static_cast<CKR5FlashInterface*>(m_pFlashMenuOutGame), static_cast<CKR5FlashInterface*>(m_pFlashMenuInGame),
          static_cast<CKR5FlashInterface*>(m_pFlashInGame), static_cast<CKR5FlashInterface*>(m_pFlashInGameBoss)})
    {
        if (pInterface)
        {
            a_Call(pInterface);
        }
    }
}

void CKR5GameManager::FUIStart()
{
    FUIForEachInterface([](CKR5FlashInterface* p) { p->Start(); });
}

void CKR5GameManager::FUIRestart()
{
    FUIForEachInterface([](CKR5FlashInterface* p) { p->Restart(); });
}

void CKR5GameManager::FUIUpdate()
{
    FUIForEachInterface([](CKR5FlashInterface* p) { p->Update(); });
}

void CKR5GameManager::FUIStop()
{
    FUIForEachInterface([](CKR5FlashInterface* p) { p->Stop(); });
}

// The menu of the current state, taken from the UI parent. It may be null, and the code that uses
// it either tests it or hands it to helpers that accept null.
CKR5FlashInterface* CKR5GameManager::FUIMenu() const
{
    return static_cast<CKR5FlashInterface*>(FUIGetUIParent());
}

CKR5FlashInterface* CKR5GameManager::FUIMenuOutGame() const
{
    return static_cast<CKR5FlashInterface*>(m_pFlashMenuOutGame);
}

// Decides which set of pair numbers applies, as the two menus number their pairs differently. A
// null menu counts as not in game.
bool CKR5GameManager::FUIMenuIsInGame(CKR5FlashInterface const* a_pMenu) const
{
    return a_pMenu && a_pMenu == static_cast<CKR5FlashInterface const*>(m_pFlashMenuInGame);
}

// ---- Message dispatch --------------------------------------------------------------

void CKR5GameManager::FUIMessageProc(IKSerializable* a_pObject)
{
    if (!a_pObject || !a_pObject->IsKindOfClass(IKFlashObject::c_uIdent))
    {
        return;
    }
    char const* szName = static_cast<IKFlashObject*>(a_pObject)->m_szName;
    // The id serves the slot table, while the name itself goes to the character and post card
    // handlers, which match numbered names rather than slots.
    uint32_t const u32Id = GetIdFromString(szName);
    // The state is read once, before any handler runs. If FUIGroupMenus changes it, the remaining
    // menu handlers still get this message.
    if (GetCurrentState() != eR5GMInGame)
    {
        FUIGroupMenus(R5FlashUI::FindSlot(m_aFUIMessageIds, R5FlashUI::eGroupMenus, u32Id));
        FUIUpdatePersosVideo(szName);
        // Has to run before the late group: it stores the touched card in m_uKeyFrameIndex, and
        // slot 145 then buys the card found there.
        FUIUpdatePostCards(szName);
        FUIGroupMenusLate(R5FlashUI::FindSlot(m_aFUIMessageIds, R5FlashUI::eGroupMenusLate, u32Id));
    }
    // Runs in game as well, which is how display warnings, save selection and resume get through
    // while the menu groups are shut off.
    FUIGroupEveryState(R5FlashUI::FindSlot(m_aFUIMessageIds, R5FlashUI::eGroupEveryState, u32Id));
}

// Handles the menu slots. m_uPageIndex and m_uKeyFrameIndex are shared by the chapter, video,
// character, hits and post card screens, so each screen has to reset or range-check them and
// cannot trust what the previous screen left.
void CKR5GameManager::FUIGroupMenus(int a_iSlot)
{
    CKR5FlashInterface* pMenu = FUIMenu();
    CKR5FlashInterface* pOut = FUIMenuOutGame();
    CKR5GameStructure* pStructure = GetR5GameStructure();
    uint32_t const uVideos = m_vSouvenirVideos.m_u32Count;
    switch (a_iSlot)
    {
    case 0:
    case 1:
    case 2: m_uKeyFrameIndex = uint32_t(a_iSlot); break;
    // Redraws the current page with another entry highlighted. The choice itself is not stored
    // here but by slots 0 to 2.
    case 3:
    case 4:
    case 5: FUIUpdateChapterUI(uint32_t(a_iSlot - 3), false); break;
    // The page index moves first, then the new page is drawn into the second set of pairs with its
    // first entry highlighted. Slots 7 and 9 later copy that set over the first one.
    case 6:
        m_uPageIndex = R5FlashUI::NextChapterPage(m_uPageIndex);
        FUIUpdateChapterUI(0, true);
        break;
    case 7:
    case 9:
        if (FUICanUseChapterUI())
        {
            // Copies the second set of pairs over the first: with i = 0, picture 6 goes to 3 and
            // title 12 to 9. Sources and targets do not overlap, so the order of the copies does
            // not matter.
            for (unsigned i = 0; i < 3; ++i)
            {
                CBillboard2d* pNext = R5PairPicture(pOut, 6 - i);
                R5SetPairPicture(pOut, 3 - i, pNext ? pNext->GetTexture() : nullptr);
                uint32_t uTitle = c_u32NoText;
                R5GetPairText(pOut, 12 - i, uTitle);
                R5SetPairText(pOut, 9 - i, uTitle);
            }
        }
        break;
    // Same as slot 6 but backwards, so the last of the three entries is highlighted.
    case 8:
        m_uPageIndex = R5FlashUI::PreviousChapterPage(m_uPageIndex);
        FUIUpdateChapterUI(2, true);
        break;
    case 10:
    {
        // Computed in 64 bits so that a large page index cannot wrap round to a small,
        // valid-looking chapter. The limit is inclusive, and anything above it is ignored.
        uint64_t const uChapter = uint64_t(m_uPageIndex) * R5FlashUI::c_uEntriesPerPage + m_uKeyFrameIndex;
        if (uChapter <= R5FlashUI::c_uChapterLast)
        {
            LoadAndStartChapter(unsigned(uChapter));
        }
        break;
    }
    case 16:
    case 33:
    case 127:
    case 141: ChangeState(eR5GMOpening); break;
    // The temporary options are copied into the real ones before these are applied. The flag then
    // reports that a language has been chosen.
    case 17:
        CopyTempToOptionsData();
        ApplyOptionsData();
        m_u32RequestFlags |= R5GMFlag::c_u32LanguageChosen;
        break;
    case 18:
        if (m_pNewGameState)
        {
            NewGame();
            m_pNewGameState->ApplyToStructure();
        }
        m_eMenuOutGameOpeningState = eMenuOpeningGame;
        break;
    case 19: LoadGameFromMemcard(); break;
    // Clears the page and entry left by whichever screen used them last.
    case 20: m_uKeyFrameIndex = m_uPageIndex = 0; break;
    case 21:
    case 37: FUIStartOptionsUI(); break;
    case 22: m_u32RequestFlags |= R5GMFlag::c_u32DemoReady; break;
    case 23: m_bAttractAllowed = 1; break;
    case 24: m_bAttractAllowed = 0; break;
    case 29:
    case 30:
    case 31: m_uKeyFrameIndex = uint32_t(a_iSlot - 29); break;
    case 32:
        // The outcome is null with no demo videos, the chosen one if the index is in range, and
        // the first one otherwise: index 7 with three videos plays video 0. The state changes in
        // all three cases.
        m_pNextVideo = m_vDemoVideos.m_u32Count == 0 ? nullptr
                       : m_uKeyFrameIndex < m_vDemoVideos.m_u32Count ? m_vDemoVideos[m_uKeyFrameIndex]
                                                                     : m_vDemoVideos[0];
        ChangeState(eR5GMVideoSouvenir);
        break;
    case 34:
    case 129: StartCurrentLevel(); break;
    case 35: FUIUpdateStatisticsUI(); break;
    case 36: FUIUpdateSouvenirUI(); break;
    case 38:
        // The video is stored before the state change, so it is already in place when the new
        // state begins.
        m_pNextVideo = m_pMenuButtonVideo;
        ChangeState(eR5GMVideo);
        break;
    case 39: m_eMenuOutGameOpeningState = eMenuOpeningTitle; break;
    // Slots 41 to 45 stand for save slots 0 to 4. An empty one is refused, since there would be
    // nothing to load from it.
    case 41:
    case 42:
    case 43:
    case 44:
    case 45:
        if (FUISlotHoldsSave(unsigned(a_iSlot - 41)))
        {
            m_i32SlotSelection = a_iSlot - 41;
        }
        break;
    case 46: m_u32RequestFlags |= R5GMFlag::c_u32SelectionCancelled; break;
    case 47:
    case 48:
    case 49:
    case 50:
    case 51:
        // -1 means that no slot has been chosen yet. After a choice the preview stays as it is,
        // even if the highlight moves on.
        if (m_i32SlotSelection == -1)
        {
            FUIUpdateSelector(unsigned(a_iSlot - 47), true);
        }
        break;
    // Changes only the temporary options and applies them at once as a preview. Slot 17 or 74 is
    // what copies them into the real options.
    case 54:
    case 55:
        m_oTempOptionsData.m_uLanguage = a_iSlot == 54
                                             ? R5FlashUI::PreviousLanguage(m_oTempOptionsData.m_uLanguage, R5LanguageCount())
                                             : R5FlashUI::NextLanguage(m_oTempOptionsData.m_uLanguage, R5LanguageCount());
        ApplyTempOptionsData();
        break;
    // Both arrows do the same because the setting has two values. Any nonzero value turns to 0, so
    // the field ends up as 0 or 1.
    case 56:
    case 57:
        m_oTempOptionsData.m_u8Subtitles = m_oTempOptionsData.m_u8Subtitles ? 0 : 1;
        ApplyTempOptionsData();
        FUIUpdateOptionsUISubtitles();
        break;
    case 58:
    case 59:
        m_oTempOptionsData.m_uOutputConfiguration = a_iSlot == 58
                                                        ? R5FlashUI::PreviousOutput(m_oTempOptionsData.m_uOutputConfiguration)
                                                        : R5FlashUI::NextOutput(m_oTempOptionsData.m_uOutputConfiguration);
        ApplyTempOptionsData();
        FUIUpdateOptionsUIAudio();
        break;
    // The higher slot of each volume pair means up. When FUIVolumeStep returns false, nothing is
    // applied or redrawn. The speech and music pairs below follow the same pattern.
    case 60:
    case 61:
        if (FUIVolumeStep("/grOptionsUI_SoundVol/", a_iSlot == 61, m_oTempOptionsData.m_fSoundsVolume))
        {
            ApplyTempOptionsData();
            FUIUpdateOptionsUISoundVol();
        }
        break;
    case 62:
    case 63:
        if (FUIVolumeStep("/grOptionsUI_SpeechVol/", a_iSlot == 63, m_oTempOptionsData.m_fSpeechVolume))
        {
            ApplyTempOptionsData();
            FUIUpdateOptionsUISpeechVol();
        }
        break;
    case 64:
    case 65:
        if (FUIVolumeStep("/grOptionsUI_MusicVol/", a_iSlot == 65, m_oTempOptionsData.m_fMusicVolume))
        {
            ApplyTempOptionsData();
            FUIUpdateOptionsUIMusicVol();
        }
        break;
    case 66:
    case 67:
        m_oTempOptionsData.m_u8Vibration = m_oTempOptionsData.m_u8Vibration ? 0 : 1;
        ApplyTempOptionsData();
        FUIUpdateOptionsUIVibration();
        // Switching on answers with a timed vibration so that the player feels the setting, and
        // switching off stops it. Both calls name this object and the same pad, so the stop refers
        // to the vibration started here.
        if (CKInput* pInput = R5Input())
        {
            if (m_oTempOptionsData.m_u8Vibration)
            {
                pInput->StartPadTimedVibration(this, 0, 0, 1, 255, 0.25f);
            }
            else
            {
                pInput->StopPadVibration(this, 0);
            }
        }
        break;
    case 68:
    case 69:
        m_oTempOptionsData.m_u8PadUpDownInverted = m_oTempOptionsData.m_u8PadUpDownInverted ? 0 : 1;
        ApplyTempOptionsData();
        FUIUpdateOptionsUIPadUDInv();
        break;
    case 70:
    case 71:
        m_oTempOptionsData.m_u8PadLeftRightInverted = m_oTempOptionsData.m_u8PadLeftRightInverted ? 0 : 1;
        ApplyTempOptionsData();
        FUIUpdateOptionsUIPadLRInv();
        break;
    // Keeps the offsets as they were on entering the centring screen. Slot 89 puts them back, so
    // it depends on this slot having run first.
    case 72:
        m_aSavedScreenOffset[0] = m_oTempOptionsData.m_i32ScreenOffsetX;
        m_aSavedScreenOffset[1] = m_oTempOptionsData.m_i32ScreenOffsetY;
        FUIUpdateOptionsUICentring();
        break;
    case 73:
        InitializeDefaultTempOptionsData();
        ApplyTempOptionsData();
        FUIUpdateOptionsUI();
        break;
    case 74:
        // Nothing is stored while a modal loop is running. Otherwise the order matters: copy the
        // temporary options, apply them, then save them to the memory card.
        if (!R5InModalLoop())
        {
            CopyTempToOptionsData();
            ApplyOptionsData();
            SaveOptionsOnMemcard();
        }
        break;
    // Applies the real options without copying the temporary ones into them, unlike slot 74.
    case 75: ApplyOptionsData(); break;
    // Slots 84 and 85 move Y, 86 and 87 move X; the even slot subtracts and the odd one adds.
    // FUIUpdateOptionsUICentring shows half the offset, so each step of 2 changes the displayed
    // number by 1.
    case 84:
    case 85:
    case 86:
    case 87:
        (a_iSlot < 86 ? m_oTempOptionsData.m_i32ScreenOffsetY : m_oTempOptionsData.m_i32ScreenOffsetX) +=
            (a_iSlot == 84 || a_iSlot == 86) ? -2 : 2;
        ApplyTempOptionsData();
        FUIUpdateOptionsUICentring();
        break;
    case 89:
        m_oTempOptionsData.m_i32ScreenOffsetX = m_aSavedScreenOffset[0];
        m_oTempOptionsData.m_i32ScreenOffsetY = m_aSavedScreenOffset[1];
        ApplyTempOptionsData();
        FUIUpdateOptionsUICentring();
        break;
    // Pauses the menu video before the hits video starts. Slot 91 undoes it in the reverse order,
    // stopping the hits video and then resuming the menu one where it was paused.
    case 90:
        FUIUpdateHitsUI();
        if (m_pMenuVideo)
        {
            m_pMenuVideo->Pause();
        }
        if (m_pHitsVideo)
        {
            m_pHitsVideo->PlayVideo(6501, false);
        }
        break;
    case 91:
        if (m_pHitsVideo)
        {
            m_pHitsVideo->StopVideo();
        }
        if (m_pMenuVideo)
        {
            m_pMenuVideo->Resume();
        }
        break;
    case 92:
        // A repeated message while help is already open must not raise the flag or enter the state
        // again.
        if (GetCurrentState() != eR5GMTipsBonusHelp)
        {
            m_u32RequestFlags |= R5GMFlag::c_u32HelpHeld;
            ChangeState(eR5GMTipsBonusHelp);
        }
        break;
    case 93: ChangeState(m_u8TipsBonusHelpReturnState); break;
    case 107:
    case 108:
    case 109:
    {
        // Combo 01 is the structure's third byte, 03 its first.
        unsigned const uCombo = unsigned(109 - a_iSlot);
        // The index runs against the slot number: slot 107 reads byte 2 and slot 109 byte 0.
        // Without a structure the combo counts as not acquired.
        bool const bAcquired = pStructure && pStructure->m_abCombosAcquired[uCombo];
        // An acquired combo plays its own key frame, 10 to 12 for slots 107 to 109. One that is
        // not acquired plays key frame 13.
        FUIUpdateHitsUIVideo(bAcquired ? unsigned(a_iSlot - 97) : 13);
        break;
    }
    case 122:
        if (R5EntryUnlocked(m_apSouvenirs[eR5SouvenirVideos]))
        {
            R5PostOn(pMenu, "BtnSouvenirsUI_GotoVideos");
            // The video screen pages through the same two indexes as the chapters, so it must
            // start from zero.
            m_uKeyFrameIndex = m_uPageIndex = 0;
            R5MarkSeen(m_apSouvenirs[eR5SouvenirVideos]);
        }
        else
        {
            R5PostOn(pOut, "BtnSouvenirsUI_ShowLockedVideos");
        }
        break;
    case 123:
        if (R5EntryUnlocked(m_apSouvenirs[eR5SouvenirCharacters]))
        {
            R5PostOn(pMenu, "BtnSouvenirsUI_GotoPerso");
            // Fills the screen from the current progress. The entry is marked as seen only on this
            // unlocked path.
            FUIUpdatePersosUI();
            R5MarkSeen(m_apSouvenirs[eR5SouvenirCharacters]);
        }
        else
        {
            R5PostOn(pMenu, "BtnSouvenirsUI_ShowLockedPerso");
        }
        break;
    // Unlike the hits screen, this one stops the menu video outright, so slot 125 starts it again
    // with PlayVideo instead of resuming it.
    case 124:
        if (m_pMenuVideo)
        {
            m_pMenuVideo->StopVideo();
        }
        if (m_pCharactersVideo)
        {
            m_pCharactersVideo->PlayVideo(1, false);
        }
        break;
    case 125:
        if (m_pCharactersVideo)
        {
            m_pCharactersVideo->StopVideo();
        }
        if (m_pMenuVideo)
        {
            m_pMenuVideo->PlayVideo(1, false);
        }
        break;
    case 126:
        if (R5EntryUnlocked(m_apSouvenirs[eR5SouvenirPostCards]))
        {
            R5PostOn(pMenu, "BtnSouvenirsUI_GotoPostCard");
            FUIUpdatePostCardsUI();
            R5MarkSeen(m_apSouvenirs[eR5SouvenirPostCards]);
        }
        else
        {
            R5PostOn(pMenu, "BtnSouvenirsUI_ShowLockedPostCard");
        }
        break;
    // If the out-of-game menu was opened straight on the souvenirs, leaving them quits. Otherwise
    // it goes back to the menu.
    case 128:
        R5PostOn(pOut, m_eMenuOutGameOpeningState == eMenuOpeningSouvenirs ? "BtnSouvenirsUI_Quit"
                                                                           : "BtnSouvenirsUI_GotoMenu");
        break;
    case 132:
    case 133:
    case 134:
        m_uKeyFrameIndex = uint32_t(a_iSlot - 132);
        FUIUpdateVideosUI(m_uKeyFrameIndex, false);
        break;
    case 135:
        // Paging depends on the number of videos. The stored entry is reset along with the page so
        // that it agrees with the highlight passed to FUIUpdateVideosUI, 0 going forwards and 2
        // going backwards.
        m_uPageIndex = R5FlashUI::NextVideoPage(m_uPageIndex, uVideos);
        m_uKeyFrameIndex = 0;
        FUIUpdateVideosUI(0, true);
        break;
    case 136:
    case 138:
        if (FUICanUseVideosUI())
        {
            // Same copy as for the chapters, on the video pairs: with i = 0, picture 24 goes to 21
            // and title 30 to 27.
            for (unsigned i = 0; i < 3; ++i)
            {
                CBillboard2d* pNext = R5PairPicture(pOut, 24 - i);
                R5SetPairPicture(pOut, 21 - i, pNext ? pNext->GetTexture() : nullptr);
                uint32_t uTitle = c_u32NoText;
                R5GetPairText(pOut, 30 - i, uTitle);
                R5SetPairText(pOut, 27 - i, uTitle);
            }
        }
        break;
    case 137:
        m_uPageIndex = R5FlashUI::PreviousVideoPage(m_uPageIndex, uVideos);
        m_uKeyFrameIndex = 2;
        FUIUpdateVideosUI(2, true);
        break;
    case 139:
    case 140:
    {
        // Widened to 64 bits so that the bound test below sees the true product. An index past the
        // list ends the case with no message.
        uint64_t const uIndex = uint64_t(m_uPageIndex) * R5FlashUI::c_uEntriesPerPage + m_uKeyFrameIndex;
        if (uIndex >= uVideos)
        {
            break;
        }
        CKR5Video* pEntry = R5VideoEntry(m_vSouvenirVideos[uint32_t(uIndex)].m_pEntry);
        // Playing takes two messages. Slot 139 checks the entry and either asks the menu to start
        // or reports that it is locked; slot 140 then stores the video and changes the state.
        if (a_iSlot == 139)
        {
            if (pEntry && pEntry->m_pVideo && R5EntryUnlocked(pEntry))
            {
                R5PostOn(pMenu, "BtnVideoUI_StartVideo");
            }
            else
            {
                ExtShowMessageBox(c_uMsgBoxKindOk, 0, c_uTextVideoLocked);
            }
        }
        else if (pEntry)
        {
            m_pNextVideo = pEntry->m_pVideo;
            ChangeState(eR5GMVideoSouvenir);
        }
        break;
    }
    default:
        // Slots 97 to 106 map straight to key frames 0 to 9, with no check on what the player has
        // acquired.
        if (a_iSlot >= 97 && a_iSlot <= 106)
        {
            FUIUpdateHitsUIVideo(unsigned(a_iSlot - 97));
        }
        break;  // 88 and no slot: nothing
    }
}

void CKR5GameManager::FUIGroupMenusLate(int a_iSlot)
{
    switch (a_iSlot)
    {
    // The card bought is the one in m_uKeyFrameIndex, set by the last post card message.
    case 145: FUIBuyPostCard(); break;
    case 146: ChangeState(eR5GMPostCardSouvenir); break;
    // Slots 152 to 157 stand for level stages 1 to 6, so stage 0 is never asked for from here.
    case 152:
    case 153:
    case 154:
    case 155:
    case 156:
    case 157: FUIUpdateDHelmUI(unsigned(a_iSlot - 151)); break;
    case 161: ChangeState(eR5GMInGame); break;
    case 162: FUIUpdateStatisticsUI(); break;
    case 163: FUIStartOptionsUI(); break;
    case 164: LoadMenuOutGameLevel(eMenuOpeningGame); break;
    default: break;
    }
}

void CKR5GameManager::FUIGroupEveryState(int a_iSlot)
{
    CKR5FlashInGame* pHud = m_pFlashInGame;
    switch (a_iSlot)
    {
    // Slots 168 to 172 select save slots 0 to 4 without asking whether they hold a save, unlike
    // slots 41 to 45: an empty slot is a valid place to save to.
    case 168:
    case 169:
    case 170:
    case 171:
    case 172: m_i32SlotSelection = a_iSlot - 168; break;
    case 173: m_u32RequestFlags |= R5GMFlag::c_u32SelectionCancelled; break;
    case 174:
        // Resuming makes sense only in these two states. The in-game menu is stopped first, then
        // the resume is requested.
        if (GetCurrentState() == eR5GMInGame || GetCurrentState() == eR5GMTheEnd)
        {
            if (m_pFlashMenuInGame)
            {
                static_cast<CKR5FlashInterface*>(m_pFlashMenuInGame)->StopInterface();
            }
            RequestResume();
        }
        break;
    case 175:
    case 176:
    case 177:
    case 178:
    case 179:
        // As when loading, the preview freezes once a slot has been chosen. The false argument
        // picks the saving gauge.
        if (m_i32SlotSelection == -1)
        {
            FUIUpdateSelector(unsigned(a_iSlot - 175), false);
        }
        break;
    case 180:
    case 181:
    case 182:
    case 183:
    case 184:
    case 185:
    case 186:
    case 189:
        // The slot number itself is the message handed to the in-game display, so renumbering
        // these slots would change what it receives.
        if (pHud)
        {
            static_cast<CKR5FlashInterface*>(pHud)->WarnMessageIn(unsigned(a_iSlot));
        }
        break;
    case 241: m_u32RequestFlags |= R5GMFlag::c_u32TipsRewardRequest; break;
    case 242: m_u32RequestFlags |= R5GMFlag::c_u32TipsParticleRequest; break;
    default: break;
    }
}

// ---- Options screen ---------------------------------------------------------------------

void CKR5GameManager::FUIStartOptionsUI()
{
    R5PostOn(FUIMenu(), "BtnOptionsUI_StartPS2");
    // Must come before the refresh, because every FUIUpdateOptionsUI helper reads the temporary
    // options. It also drops changes left from an earlier visit that were never stored.
    CopyOptionsDataToTemp();
    FUIUpdateOptionsUI();
    // Vibration is turned on through the option targets when there are any, otherwise directly on
    // the input module, so that the vibration setting can be felt while the screen is open.
    if (m_pOptionTargets)
    {
        m_pOptionTargets->ActiveVibration(true);
    }
    else if (CKInput* pInput = R5Input())
    {
        pInput->ActiveVibration(true);
    }
}

// Brings eight settings on screen in line with the temporary options. The centring values are not
// among them; their own slots refresh them.
void CKR5GameManager::FUIUpdateOptionsUI()
{
    FUIUpdateOptionsUISubtitles();
    FUIUpdateOptionsUIAudio();
    FUIUpdateOptionsUISoundVol();
    FUIUpdateOptionsUISpeechVol();
    FUIUpdateOptionsUIMusicVol();
    FUIUpdateOptionsUIVibration();
    FUIUpdateOptionsUIPadUDInv();
    FUIUpdateOptionsUIPadLRInv();
}

void CKR5GameManager::FUIUpdateOptionsUISubtitles()
{
    // Frame 0 is the "on" picture and frame 1 the "off" one. The vibration and the two inversion
    // marks use the same order, the reverse of the unlock marks elsewhere, where 1 means yes.
    R5ShowFrame(FUIMenu(), "/grOptionsUI_Subtitles/", m_oTempOptionsData.m_u8Subtitles ? 0 : 1);
}

void CKR5GameManager::FUIUpdateOptionsUIVibration()
{
    R5ShowFrame(FUIMenu(), "/grOptionsUI_Vibration/", m_oTempOptionsData.m_u8Vibration ? 0 : 1);
}

void CKR5GameManager::FUIUpdateOptionsUIPadUDInv()
{
    R5ShowFrame(FUIMenu(), "/grOptionsUI_Invert_Up_Down/", m_oTempOptionsData.m_u8PadUpDownInverted ? 0 : 1);
}

void CKR5GameManager::FUIUpdateOptionsUIPadLRInv()
{
    R5ShowFrame(FUIMenu(), "/grOptionsUI_Invert_Left_Right/", m_oTempOptionsData.m_u8PadLeftRightInverted ? 0 : 1);
}

void CKR5GameManager::FUIUpdateOptionsUIAudio()
{
    uint32_t const uOutput = m_oTempOptionsData.m_uOutputConfiguration;
    // A configuration outside 0 to 2 is treated as 0 before it is mapped to an entry of the text
    // table.
    uint32_t const uEntry = R5FlashUI::OutputTextEntry(uOutput < 3 ? uOutput : 0);
    R5SetPairText(FUIMenu(), c_uPairOutput, m_aOutputConfigTextIds[uEntry]);
}

void CKR5GameManager::FUIShowVolume(char const* a_szAnimation, float a_fVolume)
{
    CKR5FlashInterface* pMenu = FUIMenu();
    if (CKFlashAnimation* pAnimation = pMenu ? pMenu->GetFlashAnimation(a_szAnimation) : nullptr)
    {
        // The frame is worked out from the gauge's own length, so a gauge with more frames shows
        // finer steps without a change here.
        pAnimation->SetAnimationCurrentFrameIndex(R5FlashUI::VolumeFrame(a_fVolume, pAnimation->GetAnimationFrameNb()),
                                                  true);
    }
}

void CKR5GameManager::FUIUpdateOptionsUISoundVol()
{
    FUIShowVolume("/grOptionsUI_SoundVol/", m_oTempOptionsData.m_fSoundsVolume);
}

void CKR5GameManager::FUIUpdateOptionsUISpeechVol()
{
    FUIShowVolume("/grOptionsUI_SpeechVol/", m_oTempOptionsData.m_fSpeechVolume);
}

void CKR5GameManager::FUIUpdateOptionsUIMusicVol()
{
    FUIShowVolume("/grOptionsUI_MusicVol/", m_oTempOptionsData.m_fMusicVolume);
}

void CKR5GameManager::FUIUpdateOptionsUICentring()
{
    if (!FUIMenu())
    {
        return;
    }
    // Shows half the offset, in the variable's unsigned type: an offset of -6 gives -3, stored as
    // 4294967293. The temporary options keep the full value.
    R5SetVar(m_auTextIds[16], uint32_t(m_oTempOptionsData.m_i32ScreenOffsetX / 2));
    R5SetVar(m_auTextIds[17], uint32_t(m_oTempOptionsData.m_i32ScreenOffsetY / 2));
}

// The step starts from the frame the gauge shows now, so the gauge has to be drawn before the
// first step. Returns false when the gauge is missing or VolumeStep declines.
bool CKR5GameManager::FUIVolumeStep(char const* a_szAnimation, bool a_bUp, float& a_rfVolume)
{
    CKR5FlashInterface* pMenu = FUIMenu();
    CKFlashAnimation* pAnimation = pMenu ? pMenu->GetFlashAnimation(a_szAnimation) : nullptr;
    return pAnimation && R5FlashUI::VolumeStep(pAnimation->GetAnimationCurrentFrameIndex(),
                                               pAnimation->GetAnimationFrameNb(), a_bUp, a_rfVolume);
}

// ---- Chapters and videos screens ----------------------------------------------------------

bool CKR5GameManager::FUICanUseChapterUI() const
{
    // The chapter screen needs twelve nodes: pictures in pairs 1 to 3 and 4 to 6, titles in 7 to 9
    // and 10 to 12. If one is missing the whole screen is left alone rather than half filled.
    CKR5FlashInterface const* pOut = FUIMenuOutGame();
    for (unsigned u = 1; pOut && u <= 12; ++u)
    {
        if (!R5PairNode(pOut, u))
        {
            return false;
        }
    }
    return pOut != nullptr;
}

// Draws the three entries of the current page. a_bNextPage chooses the second set of pairs, used
// for the page sliding in, and a_uSelected is the highlighted entry, 0 to 2.
void CKR5GameManager::FUIUpdateChapterUI(unsigned a_uSelected, bool a_bNextPage)
{
    if (!FUICanUseChapterUI())
    {
        return;
    }
    CKR5FlashInterface* pOut = FUIMenuOutGame();
    unsigned const uFirst = a_bNextPage ? 3 : 0;
    for (unsigned i = 0; i < 3; ++i)
    {
        uint32_t uTexture = 0;
        // This test also guards the title lookup below, which uses the same page index without a
        // check of its own.
        if (!R5FlashUI::ChapterTextureIndex(m_uPageIndex, i, a_uSelected, uTexture))
        {
            continue;  // past the last chapter: the page index came from the videos screen
        }
        R5SetPairPicture(pOut, 1 + uFirst + i, m_apTextures[uTexture]);
        // On page 1, entry 2 of the second set writes title 5 of the table into pair 12.
        R5SetPairText(pOut, 7 + uFirst + i, m_auChapterTitleTextIds[m_uPageIndex * 3 + i]);
    }
}

bool CKR5GameManager::FUICanUseVideosUI() const
{
    CKR5FlashInterface const* pOut = FUIMenuOutGame();
    // Same layout as the chapters, moved to pairs 19 to 30: pictures at 19 and 22, titles at 25
    // and 28.
    for (unsigned u = 19; pOut && u <= 30; ++u)
    {
        if (!R5PairNode(pOut, u))
        {
            return false;
        }
    }
    return pOut != nullptr;
}

void CKR5GameManager::FUIUpdateVideosUI(unsigned a_uSelected, bool a_bNextPage)
{
    if (!FUICanUseVideosUI())
    {
        return;
    }
    CKR5FlashInterface* pOut = FUIMenuOutGame();
    unsigned const uFirst = a_bNextPage ? 3 : 0;
    for (unsigned i = 0; i < 3; ++i)
    {
        uint64_t const uIndex = uint64_t(m_uPageIndex) * R5FlashUI::c_uEntriesPerPage + i;
        // On a last page that is not full, the remaining pairs keep what they showed before.
        if (uIndex >= m_vSouvenirVideos.m_u32Count)
        {
            continue;
        }
        SSouvenirVideo const& rEntry = m_vSouvenirVideos[uint32_t(uIndex)];
        CKR5Video* pVideo = R5VideoEntry(rEntry.m_pEntry);
        // An entry needs to be a video entry, have a video attached and be unlocked. Otherwise it
        // gets the locked pictures, which also come in a selected and an unselected version.
        bool const bShown = pVideo && pVideo->m_pVideo && R5EntryUnlocked(pVideo);
        CTexture* pSelected = bShown ? rEntry.m_pSelected : m_apLockedVideoTextures[0];
        CTexture* pUnselected = bShown ? rEntry.m_pUnselected : m_apLockedVideoTextures[1];
        R5SetPairPicture(pOut, 19 + uFirst + i, i == a_uSelected ? pSelected : pUnselected);
        // The title is shown for locked videos too; only an entry that is not a video entry gets
        // no text.
        R5SetPairText(pOut, 25 + uFirst + i, pVideo ? pVideo->m_uTitleTextId : c_u32NoText);
    }
}

// ---- Statistics, save slots, souvenirs ------------------------------------------------------

void CKR5GameManager::FUISetStatistics(uint32_t a_uEnemies, uint32_t a_uCurrent, uint32_t a_uTotal, float a_fPlayTime,
                                       uint32_t a_uMoney, uint32_t a_uHelmetsFound, uint32_t a_uHelmetsInAll)
{
    // Shared by the statistics screen and the save slot preview, which write the same text
    // variables. Whichever ran last decides what is shown, so each has to refresh on opening.
    R5FlashUI::SPlayTime const t = R5FlashUI::SplitPlayTime(a_fPlayTime);
    R5SetVar(m_auTextIds[4], a_uEnemies);
    R5SetVar(m_auTextIds[8], R5FlashUI::ProgressPercent(a_uCurrent, a_uTotal));
    R5SetVar(m_auTextIds[5], t.m_uHours);
    R5SetVar(m_auTextIds[6], t.m_uMinutes);
    R5SetVar(m_auTextIds[7], t.m_uSeconds);
    R5SetVar(m_auTextIds[13], a_uMoney);
    R5SetVar(m_auTextIds[9], a_uHelmetsFound);
    R5SetVar(m_auTextIds[10], a_uHelmetsInAll);
}

void CKR5GameManager::FUIUpdateStatisticsUI()
{
    if (CKR5GameStructure* pStructure = GetR5GameStructure())
    {
        // The ordinary helmet count goes in as the money value, while the last two arguments count
        // diamond helmets.
        FUISetStatistics(pStructure->m_uEnemiesKilled, pStructure->GetCountForProgressModuleCurrentNb(),
                         pStructure->GetCountForProgressModuleTotalNb(), pStructure->m_fPlayTime, pStructure->m_uHelmets,
                         pStructure->ExtGetDiamondHelmetCurrentNb(), pStructure->ExtGetDiamondHelmetTotalNb());
    }
}

CKR5GameState* CKR5GameManager::FUISlotState(unsigned a_uSlot) const
{
    // Save slots count from 0 and players from 1, so slot 0 is player 1 and slot 4 player 5. A
    // larger slot gives null, and so does a player not in use.
    IKPlayer* pPlayer = a_uSlot < 5 ? GetPlayer(a_uSlot + 1) : nullptr;
    CKGameState* pState = pPlayer && pPlayer->m_u8InUse ? pPlayer->m_pGameState : nullptr;
    return pState && pState->IsKindOfClass(CKR5GameState::c_uIdent) ? static_cast<CKR5GameState*>(pState) : nullptr;
}

bool CKR5GameManager::FUISlotHoldsSave(unsigned a_uSlot) const
{
    return FUISlotState(a_uSlot) != nullptr;
}

void CKR5GameManager::FUIUpdateSelector(unsigned a_uSlot, bool a_bLoading)
{
    CKR5FlashInterface* pMenu = FUIMenu();
    if (!pMenu)
    {
        return;
    }
    char const* szGauge = a_bLoading ? "/grLoadingUI_Stats/" : "/grSavingUI_Stats/";
    CKR5GameState* pState = FUISlotState(a_uSlot);
    if (!pState)
    {
        // Frame 1 is the empty slot picture. The statistics variables are not touched, as that
        // picture stands in for them.
        R5ShowFrame(pMenu, szGauge, 1);
        return;
    }
    R5ShowFrame(pMenu, szGauge, 0);
    // The level name is reached through the save's spawn point and its stage. If either is
    // missing, or the stage is of another class, the name pair keeps its earlier text.
    CKGameStage* pStage = pState->m_pSpawnPoint ? pState->m_pSpawnPoint->m_pStage : nullptr;
    if (pStage && pStage->IsKindOfClass(CKR5GameStage::c_uIdent))
    {
        R5SetPairText(pMenu, FUIMenuIsInGame(pMenu) ? c_uPairInLevelName : c_uPairOutLevelName,
                      static_cast<CKR5GameStage*>(pStage)->m_uNameTextId);
    }
    FUISetStatistics(pState->m_uEnemiesKilled, pState->ExtGetCountForProgressModuleCurrentNb(),
                     pState->ExtGetCountForProgressModuleTotalNb(), pState->m_fPlayTime, pState->m_uHelmets,
                     pState->ExtGetDiamondHelmetCurrentNb(), pState->ExtGetDiamondHelmetTotalNb());
}

void CKR5GameManager::FUIUpdateSouvenirUI()
{
    CKR5FlashInterface* pMenu = FUIMenu();
    static constexpr uint32_t c_auCaptions[3] = {653, 652, 651};
    static constexpr uint32_t c_auLocks[3] = {741, 742, 743};
    // Each souvenir has a caption pair and a lock pair. One of them gets its text and the other
    // the blank one, so a change of lock state leaves no stale text behind.
    for (unsigned u = 0; u < 3; ++u)
    {
        bool const bUnlocked = R5EntryUnlocked(m_apSouvenirs[u]);
        R5SetPairText(pMenu, c_uPairSouvenirCaption + u, bUnlocked ? c_auCaptions[u] : c_uTextNone);
        R5SetPairText(pMenu, c_uPairSouvenirLock + u, bUnlocked ? c_uTextNone : c_auLocks[u]);
    }
}

// ---- Combo videos -------------------------------------------------------------------------

void CKR5GameManager::FUIUpdateHitsUI()
{
    CKR5GameStructure* pStructure = GetR5GameStructure();
    CKR5FlashInterface* pMenu = FUIMenu();
    if (!pStructure || !pMenu)
    {
        return;
    }
    static char const* const c_aszShields[3] = {"/grHitsUI_BouclierCombo01/", "/grHitsUI_BouclierCombo02/",
                                                "/grHitsUI_BouclierCombo03/"};
    for (unsigned u = 0; u < 3; ++u)
    {
        // Combo 01 is the structure's third byte.
        R5ShowFrame(pMenu, c_aszShields[u], pStructure->m_abCombosAcquired[2 - u] ? 1 : 0);
    }
    // Clears the description until a hit is chosen.
    R5SetPairText(pMenu, FUIMenuIsInGame(pMenu) ? c_uPairInHits : c_uPairOutHits, c_u32NoText);
}

void CKR5GameManager::FUIUpdateHitsUIVideo(unsigned a_uKey)
{
    CKR5FlashInterface* pMenu = FUIMenu();
    if (!pMenu)
    {
        return;
    }
    // The key is stored and its video started even when it has no text. A key past the table
    // leaves the text as it was.
    m_uKeyFrameIndex = a_uKey;
    FUIStartVideoKeyFrame(m_pHitsVideo, R5FlashUI::c_uKeyFrames, a_uKey);
    if (a_uKey < std::size(m_aHitsTextIds))
    {
        R5SetPairText(pMenu, FUIMenuIsInGame(pMenu) ? c_uPairInHits : c_uPairOutHits, m_aHitsTextIds[a_uKey]);
    }
}

// ---- Characters ------------------------------------------------------------------------------

bool CKR5GameManager::FUIGetPersosUnLocked(unsigned a_uCharacter, uint32_t a_uFound, uint32_t a_uTotal)
{
    bool bStageComplete = false;
    // Characters 17 to 22 are tied to level stages 1 to 6 and need to know whether all diamond
    // helmets of their stage have been found. Character 17 looks at stage 1. For the others the
    // flag stays false.
    if (a_uCharacter >= 17 && a_uCharacter <= 22)
    {
        CKR5GameStage* pStage = m_apLevelStages[a_uCharacter - 16];
        // Compares the two counts only, so a stage whose total is 0 counts as complete. A missing
        // stage does not.
        bStageComplete = pStage && pStage->ExtGetDiamondHelmetCurrentNb() == pStage->ExtGetDiamondHelmetTotalNb();
    }
    return R5FlashUI::CharacterUnlocked(a_uCharacter, a_uFound, a_uTotal, bStageComplete);
}

void CKR5GameManager::FUIHelmetCounts(uint32_t& a_ruFound, uint32_t& a_ruTotal)
{
    CKR5GameStructure* pStructure = GetR5GameStructure();
    a_ruFound = pStructure ? pStructure->ExtGetDiamondHelmetCurrentNb() : 0;
    a_ruTotal = pStructure ? pStructure->ExtGetDiamondHelmetTotalNb() : 0;
}

void CKR5GameManager::FUIUpdatePersosUI()
{
    CKR5FlashInterface* pMenu = FUIMenu();
    if (!pMenu)
    {
        return;
    }
    uint32_t uFound = 0, uTotal = 0;
    FUIHelmetCounts(uFound, uTotal);
    // Characters are numbered from 1 and the number is padded to two digits, so 7 becomes
    // "/grPersosUI_Perso07/". Stopping at 1 keeps the unsigned counter from wrapping.
    for (unsigned n = R5FlashUI::c_uCharacterCount; n >= 1; --n)
    {
        char szName[32];
        std::snprintf(szName, sizeof szName, "/grPersosUI_Perso%02u/", n);
        R5ShowFrame(pMenu, szName, FUIGetPersosUnLocked(n, uFound, uTotal) ? 1 : 0);
    }
    R5SetPairText(pMenu, c_uPairCharacters, c_uTextNone);
}

// Called for every message outside the game, so most names match no character and fall through
// without effect.
void CKR5GameManager::FUIUpdatePersosVideo(char const* a_szName)
{
    if (!a_szName || !FUIMenu())
    {
        return;
    }
    for (unsigned n = R5FlashUI::c_uCharacterCount; n >= 1; --n)
    {
        char szName[32];
        std::snprintf(szName, sizeof szName, "onPersosUI_Perso%02u", n);
        if (!R5SameNameNoCase(a_szName, szName))
        {
            continue;
        }
        uint32_t uFound = 0, uTotal = 0;
        FUIHelmetCounts(uFound, uTotal);
        bool const bUnlocked = FUIGetPersosUnLocked(n, uFound, uTotal);
        // A locked character uses key frame 0, and the text pair then explains the lock. An
        // unlocked one uses its own number and a blank text.
        m_uKeyFrameIndex = bUnlocked ? n : 0;
        FUIStartVideoKeyFrame(m_pCharactersVideo, R5FlashUI::c_uKeyFrames, m_uKeyFrameIndex);
        R5SetPairText(FUIMenu(), c_uPairCharacters, bUnlocked ? c_uTextNone : c_uTextCharacterLockedBase + n);
        return;
    }
}

// ---- Post cards ------------------------------------------------------------------------------

bool CKR5GameManager::FUIPostCardBought(unsigned a_uCard) const
{
    CKR5GameStructure* pStructure = GetR5GameStructure();
    return pStructure && a_uCard < R5FlashUI::c_uPostCardCount && pStructure->m_abPostCardsBought[a_uCard];
}

bool CKR5GameManager::FUIPostCardBuyable(unsigned a_uCard) const
{
    // Cards are bought in order: the first is open from the start, each later one once the card
    // before it is bought. The test for 0 comes first so that a_uCard - 1 cannot wrap. A bought
    // card still passes, so callers also ask FUIPostCardBought.
    return a_uCard < R5FlashUI::c_uPostCardCount && (a_uCard == 0 || FUIPostCardBought(a_uCard - 1));
}

void CKR5GameManager::FUIShowPostCard(unsigned a_uCard, uint32_t a_uFrame)
{
    char szName[40];
    // Cards count from 0 in the code and from 1 in the names, so card 0 is "PostCard01".
    std::snprintf(szName, sizeof szName, "/grPostCardUI_PostCard%02u/", a_uCard + 1);
    R5ShowFrame(FUIMenu(), szName, a_uFrame);
}

void CKR5GameManager::FUIUpdatePostCardsUI()
{
    if (!FUIMenu())
    {
        return;
    }
    // Selects the first card again, as the index may come from another screen.
    m_uKeyFrameIndex = 0;
    R5SetVar(m_auTextIds[13], ExtPlayerGetMoney());
    for (unsigned i = 0; i < R5FlashUI::c_uPostCardCount; ++i)
    {
        // Frame 2 is bought, 1 can be bought and 0 is still closed. Bought is tested first because
        // such a card also counts as buyable.
        FUIShowPostCard(i, FUIPostCardBought(i) ? 2 : FUIPostCardBuyable(i) ? 1 : 0);
    }
}

void CKR5GameManager::FUIUpdatePostCards(char const* a_szName)
{
    CKR5FlashInterface* pMenu = FUIMenu();
    if (!a_szName || !pMenu)
    {
        return;
    }
    for (unsigned i = 0; i < R5FlashUI::c_uPostCardCount; ++i)
    {
        char szName[40];
        std::snprintf(szName, sizeof szName, "onPostCardUI_PostCard%02u", i + 1);
        if (!R5SameNameNoCase(a_szName, szName))
        {
            continue;
        }
        // Remembers the card for FUIBuyPostCard, whether or not it can be bought.
        m_uKeyFrameIndex = i;
        // The cost is shown only for a card that can be bought now. Bought and closed cards hide
        // it.
        if (FUIPostCardBuyable(i) && !FUIPostCardBought(i))
        {
            R5ShowFrame(pMenu, "/grPostCardsUI_Cost/", 1);
            R5SetVar(m_auTextIds[14], m_auPostCardCosts[i]);
        }
        else
        {
            R5ShowFrame(pMenu, "/grPostCardsUI_Cost/", 0);
        }
        return;
    }
}

void CKR5GameManager::FUIBuyPostCard()
{
    unsigned const uCard = m_uKeyFrameIndex;
    CKR5GameStructure* pStructure = GetR5GameStructure();
    // The index is shared with other screens, so it can lie outside the cards and must be checked
    // before it is used on the cost table.
    if (!pStructure || uCard >= R5FlashUI::c_uPostCardCount)
    {
        return;
    }
    if (FUIPostCardBuyable(uCard) && !FUIPostCardBought(uCard))
    {
        // Funds are checked before the question is asked, so a player who cannot pay gets only the
        // refusal. Having exactly the cost is enough.
        if (ExtPlayerGetMoney() < m_auPostCardCosts[uCard])
        {
            ExtShowMessageBox(c_uMsgBoxKindOk, 0, m_auPostCardTextIds[2]);
            return;
        }
        // Any answer but yes leaves the card and the money unchanged.
        if (ExtShowMessageBox(c_uMsgBoxKindYesNo, 0, m_auPostCardTextIds[1]) != c_uMsgBoxYes)
        {
            return;
        }
        pStructure->SetPostCardBought(int(uCard), true);
        ExtPlayerWithdrawMoney(m_auPostCardCosts[uCard]);
        // Read again after the withdrawal so that the screen shows what is left.
        R5SetVar(m_auTextIds[13], ExtPlayerGetMoney());
        FUIShowPostCard(uCard, 2);
        if (uCard + 1 < R5FlashUI::c_uPostCardCount)
        {
            // Buying this card opens the next one, so its picture changes from closed to buyable
            // without redrawing the whole screen.
            FUIShowPostCard(uCard + 1, 1);
        }
        R5ShowFrame(FUIMenu(), "/grPostCardsUI_Cost/", 0);
    }
    else if (FUIPostCardBought(uCard))
    {
        R5PostOn(FUIMenu(), "BtnPostCardUI_StartPostCard");
        m_pNextVideo = m_pPostCardVideo;
    }
}

// ---- Diamond helmets ------------------------------------------------------------------------

void CKR5GameManager::FUIUpdateDHelmUI(unsigned a_uStage)
{
    CKR5FlashInterface* pMenu = FUIMenu();
    CKR5GameStage* pStage = a_uStage < c_uLevelStageCount ? m_apLevelStages[a_uStage] : nullptr;
    if (!pMenu || !pStage)
    {
        return;
    }
    bool const bInGame = FUIMenuIsInGame(pMenu);
    // A null entry is skipped but still uses up its position, so later helmets keep their own name
    // pair and check mark.
    for (uint32_t j = 0; j < pStage->m_vDiamondHelmets.m_u32Count; ++j)
    {
        CKR5DiamondHelmet* pHelmet = pStage->m_vDiamondHelmets[j];
        if (!pHelmet)
        {
            continue;
        }
        // Five name pairs on either menu: the next pair holds the hits text.
        if (j < R5FlashUI::c_uHelmetNamePairs)
        {
            // The fifth helmet, j = 4, uses pair 17 out of game and 5 in game. One more would
            // overwrite the hits text in 18 or 6.
            R5SetPairText(pMenu, (bInGame ? c_uPairInHelmetName : c_uPairOutHelmetName) + j, pHelmet->m_uNameTextId);
        }
        char szName[48];
        std::snprintf(szName, sizeof szName, "/grStatisticsUI_CocheCasque%02u/", j + 1);
        // The check mark is not bound by the five name pairs. Names count from 1, and a number the
        // menu has no animation for is ignored by R5ShowFrame.
        R5ShowFrame(pMenu, szName, pHelmet->GetStateBit() ? 1 : 0);
    }
}
