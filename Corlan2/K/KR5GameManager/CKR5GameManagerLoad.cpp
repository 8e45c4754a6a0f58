// The game manager's records: level (type 0), game (type 1) and options
// (type 6), with the interface half's records after each. Every read is
// checked: the first that falls short answers 0, so no count or reference
// read from past the end of the file ever sizes or fills anything.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include <cmath>
#include <cstring>

#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashMenus.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"

namespace
{
// Fills the manager's fields from three record types and writes the options back. Load lets the
// common manager read its part, picks one record reader by type and ends with FUILoad, all on one
// running file position, so the order of the reads is the format. The helpers answer with a bool,
// which lets the readers chain them and stop at the first failure; level and game fields filled
// before that point keep their new values. Textures are owned and must be released before their
// slots are refilled, while videos and other objects are plain pointers that nothing here
// destroys.
bool R5LoadRead32(IKFile* a_pFile, void* a_pOut)
{
    return KFileReadExact(a_pFile, a_pOut, 4);
}

// A texture with a reference of the manager's own; a read of nothing is a
// file that ended (a texture is at least its name's length).
bool R5LoadTexture(IKFile* a_pFile, CTexture*& a_rpTexture)
{
    // Overwrites the pointer without releasing what it held, so a caller that reloads a slot must
    // run R5ReleaseTexture on it first.
    a_rpTexture = nullptr;
    return a_pFile->ReadTexture(a_rpTexture, true) != 0 && !a_pFile->HasReadError();
}

// Clears the pointer after the release, so a second pass over the same slot does nothing.
void R5ReleaseTexture(CTexture*& a_rpTexture)
{
    if (a_rpTexture)
    {
        LwTextureDestroy(a_rpTexture);
        a_rpTexture = nullptr;
    }
}

// u32 count, then that many video references; a count of 0 still gets
// room for one.
bool R5LoadVideoList(IKFile* a_pFile, TKGameArray<IKVideo*>& a_rList)
{
    uint32_t u32Count = 0;
    // The count is held against the file before the old list is freed: 0xFFFFFFFF is refused here
    // and the previous list stays as it was.
    if (!R5LoadRead32(a_pFile, &u32Count) || !KReferencesFit(a_pFile, u32Count))
    {
        return false;
    }
    a_rList.Free();
    if (!a_rList.Reserve(u32Count ? u32Count : 1))
    {
        return false;
    }
    for (uint32_t u = 0; u < u32Count; ++u)
    {
        IKVideo* pVideo = nullptr;
        if (!KReadTypedReference(a_pFile, pVideo, IKVideo::c_uIdent))
        {
            // A bad reference empties the list, so the videos added before it are not left behind
            // as a shorter list.
            a_rList.m_u32Count = 0;
            return false;
        }
        a_rList.m_pData[a_rList.m_u32Count++] = pVideo;
    }
    return true;
}

bool R5LoadVideo(IKFile* a_pFile, IKVideo*& a_rpVideo)
{
    return KReadTypedReference(a_pFile, a_rpVideo, IKVideo::c_uIdent);
}

// A float that is not a number reads as 0: nothing downstream can use it.
float R5Finite(float a_f)
{
    // Only NaN is replaced; an infinity passes through unchanged.
    return std::isnan(a_f) ? 0.0f : a_f;
}
}  // namespace

int CKR5GameManager::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKCommonGameManager::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    int iResult = 1;
    switch (a_eType)
    {
    case eSerializationLevel: iResult = LoadLevelRecord(a_pFile); break;
    case eSerializationGame: iResult = LoadGameRecord(a_pFile); break;
    case eSerializationOptions: iResult = LoadOptionsRecord(a_pFile); break;
    // Other types have no record here: iResult stays 1 and FUILoad, which accepts them too,
    // decides the result.
    default: break;
    }
    // The error flag is tested before FUILoad as well as after it, so the interface half is not
    // filled from a file that has already failed.
    if (iResult != 1 || a_pFile->HasReadError())
    {
        return 0;
    }
    return FUILoad(a_pFile, a_eType) == 1 && !a_pFile->HasReadError() ? 1 : 0;
}

int CKR5GameManager::LoadLevelRecord(IKFile* a_pFile)
{
    // The operands run left to right and the first failure skips the rest, so this chain is the
    // file layout: moving one operand shifts what every later one reads. Both floats arrive as raw
    // 4-byte values and are cleaned of NaN below.
    if (!KReadReference(a_pFile, m_pLevelPotionGroup) || !KReadReference(a_pFile, m_pDeathHook) ||
        !KReadReference(a_pFile, m_pLevelRegisteredObject) || m_oMsgBoxOkTrigger.Load(a_pFile, eSerializationLevel) != 1 ||
        m_oMsgBoxYesTrigger.Load(a_pFile, eSerializationLevel) != 1 ||
        m_oMsgBoxNoTrigger.Load(a_pFile, eSerializationLevel) != 1 || !R5LoadVideo(a_pFile, m_pPressStartVideo) ||
        !R5LoadVideo(a_pFile, m_pMenuVideo) || !R5LoadVideo(a_pFile, m_pMenuButtonVideo) ||
        !R5LoadRead32(a_pFile, &m_fAttractDelay) || !R5LoadRead32(a_pFile, &m_fPressStartDuration) ||
        !KFileReadExact(a_pFile, m_au32LevelKept, 8) || !R5LoadVideoList(a_pFile, m_vDemoVideos) ||
        !R5LoadVideoList(a_pFile, m_vLogoVideos))
    {
        return 0;
    }
    m_fAttractDelay = R5Finite(m_fAttractDelay);
    m_fPressStartDuration = R5Finite(m_fPressStartDuration);
    // The interfaces hold 18 textures: a longer list is no list of theirs.
    uint32_t u32Textures = 0;
    // Tested before anything is released, because u32Textures bounds the index into m_apTextures:
    // 18 passes, 19 is refused.
    if (!R5LoadRead32(a_pFile, &u32Textures) || u32Textures > c_uTextureCount)
    {
        return 0;
    }
    // Every slot is released, not just those about to be refilled. With 18 textures loaded and a
    // new count of 2, slots 2 to 17 end up null instead of keeping the old level's pictures.
    for (CTexture*& rpTexture : m_apTextures)
    {
        R5ReleaseTexture(rpTexture);
    }
    for (uint32_t u = 0; u < u32Textures; ++u)
    {
        if (!R5LoadTexture(a_pFile, m_apTextures[u]))
        {
            return 0;
        }
    }
    if (!KFileReadExact(a_pFile, m_auChapterTitleTextIds, sizeof m_auChapterTitleTextIds) ||
        !KReadReferences(a_pFile, m_apSouvenirs, 3))
    {
        return 0;
    }
    // Souvenir videos: {reference, texture, texture} each.
    uint32_t u32Souvenirs = 0;
    // An entry takes at least one reference, so this check is only a lower bound on its size; the
    // reads in the loop catch a file that ends within the entries.
    if (!R5LoadRead32(a_pFile, &u32Souvenirs) || !KReferencesFit(a_pFile, u32Souvenirs))
    {
        return 0;
    }
    // The entries hold the only pointers this list has to its textures, so they are released
    // before Free drops the storage.
    for (uint32_t u = 0; u < m_vSouvenirVideos.m_u32Count; ++u)
    {
        R5ReleaseTexture(m_vSouvenirVideos[u].m_pSelected);
        R5ReleaseTexture(m_vSouvenirVideos[u].m_pUnselected);
    }
    m_vSouvenirVideos.Free();
    if (!m_vSouvenirVideos.Reserve(u32Souvenirs ? u32Souvenirs : 1))
    {
        return 0;
    }
    for (uint32_t u = 0; u < u32Souvenirs; ++u)
    {
        SSouvenirVideo& rEntry = m_vSouvenirVideos.m_pData[m_vSouvenirVideos.m_u32Count];
        // The nulls must be in place before the entry is counted: if its first read fails, a later
        // release still walks this entry and would otherwise hand stray pointers to
        // LwTextureDestroy.
        rEntry = {nullptr, nullptr, nullptr};
        ++m_vSouvenirVideos.m_u32Count;  // counted at once: a failed entry's first texture is released with the list
        if (!KReadReference(a_pFile, rEntry.m_pEntry) || !R5LoadTexture(a_pFile, rEntry.m_pSelected) ||
            !R5LoadTexture(a_pFile, rEntry.m_pUnselected))
        {
            return 0;
        }
    }
    // Needed before the chain below, since R5LoadTexture nulls its slot without releasing the old
    // texture.
    for (CTexture*& rpTexture : m_apLockedVideoTextures)
    {
        R5ReleaseTexture(rpTexture);
    }
    if (!R5LoadVideo(a_pFile, m_pCharactersVideo) ||
        !KFileReadExact(a_pFile, m_auPostCardTextIds, sizeof m_auPostCardTextIds) ||
        !R5LoadTexture(a_pFile, m_apLockedVideoTextures[0]) || !R5LoadTexture(a_pFile, m_apLockedVideoTextures[1]) ||
        !KFileReadExact(a_pFile, m_auPostCardCosts, sizeof m_auPostCardCosts) ||
        !R5LoadVideo(a_pFile, m_pPostCardVideo) || m_oDeathTrigger.Load(a_pFile, eSerializationLevel) != 1 ||
        m_oFlamingRoundBashTrigger.Load(a_pFile, eSerializationLevel) != 1 || !KReadReference(a_pFile, m_pBossGroup) ||
        !KReadReference(a_pFile, m_pWeatherCenter))
    {
        return 0;
    }
    return 1;
}

int CKR5GameManager::LoadGameRecord(IKFile* a_pFile)
{
    // Both runs are read as untyped references first, and each one is cast only after its class
    // has been checked.
    IKSerializable* apChapters[c_uChapterCount] = {};
    IKSerializable* apStages[c_uLevelStageCount] = {};
    if (!KReadTypedReference(a_pFile, m_pNewGameState, R5Ident::c_uGameState) ||
        !KReadTypedReference(a_pFile, m_pMenuOutGameState, R5Ident::c_uGameState) ||
        !KReadReference(a_pFile, m_pGameSpareRef) || !KReadReferences(a_pFile, apChapters, c_uChapterCount) ||
        !KReadReferences(a_pFile, apStages, c_uLevelStageCount))
    {
        return 0;
    }
    // Chapter states and stages are of the game's classes or absent.
    for (unsigned u = 0; u < c_uChapterCount; ++u)
    {
        // Null is accepted, as levels and chapters may have no entry, but an object of another
        // class refuses the whole record. The loop for the stages follows the same rule.
        if (apChapters[u] && !apChapters[u]->IsKindOfClass(R5Ident::c_uGameState))
        {
            return 0;
        }
        m_apChapterStates[u] = static_cast<CKR5GameState*>(apChapters[u]);
    }
    for (unsigned u = 0; u < c_uLevelStageCount; ++u)
    {
        if (apStages[u] && !apStages[u]->IsKindOfClass(R5Ident::c_uGameStage))
        {
            return 0;
        }
        m_apLevelStages[u] = static_cast<CKR5GameStage*>(apStages[u]);
    }
    for (IKVideo*& rpVideo : m_apLoadingVideos)
    {
        if (!R5LoadVideo(a_pFile, rpVideo))
        {
            return 0;
        }
    }
    // Three captions of three words each: text id, first frame, last frame.
    uint32_t au32Captions[9] = {};
    if (!R5LoadVideo(a_pFile, m_pBootLoadingVideo) || !KFileReadExact(a_pFile, m_auTextIds, sizeof m_auTextIds) ||
        !R5LoadRead32(a_pFile, &m_uDiamondHelmetTextId) || !R5LoadVideo(a_pFile, m_pHitsVideo) ||
        !R5LoadRead32(a_pFile, &m_uShoppingFirstVisitTextId) || !R5LoadRead32(a_pFile, &m_uShoppingContextualAction) ||
        !R5LoadRead32(a_pFile, &m_uShoppingQuestionTextId) || !KFileReadExact(a_pFile, m_au32GameKept, 16) ||
        !KFileReadExact(a_pFile, m_auTipsBonusHitTextIds, sizeof m_auTipsBonusHitTextIds) ||
        !R5LoadVideo(a_pFile, m_pTipsBonusHelpVideo) || !KFileReadExact(a_pFile, au32Captions, sizeof au32Captions))
    {
        return 0;
    }
    // The file lists the captions last entry first.
    for (unsigned u = 0; u < 3; ++u)
    {
        // File words 11, 0, 10, 22, 11, 20, 33, 21, 30 give entry 2 = {11, 0, 10}, entry 1 = {22,
        // 11, 20} and entry 0 = {33, 21, 30}.
        SR5HelpCaption& rCaption = m_aTipsBonusHelpCaptions[2 - u];
        rCaption.m_uTextId = au32Captions[u * 3];
        rCaption.m_uFirstFrame = au32Captions[u * 3 + 1];
        rCaption.m_uLastFrame = au32Captions[u * 3 + 2];
    }
    return 1;
}

int CKR5GameManager::LoadOptionsRecord(IKFile* a_pFile)
{
    // The whole block is read in one go and unpacked afterwards, so a short file leaves
    // m_oOptionsData untouched.
    uint8_t au8Packed[SOptionsData::c_uPackedSize];
    if (!KFileReadExact(a_pFile, au8Packed, sizeof au8Packed))
    {
        return 0;
    }
    SOptionsData oData;
    uint8_t const* p = au8Packed;
    // Copies field by field because the record has no padding: the one-byte m_u8Subtitles sits at
    // offset 4, so m_uOutputConfiguration starts at 5, unaligned. The sizes below add up to 32
    // bytes and must match c_uPackedSize.
    auto Take = [&p](void* a_pOut, unsigned a_uSize) {
        std::memcpy(a_pOut, p, a_uSize);
        p += a_uSize;
    };
    Take(&oData.m_uLanguage, 4);
    Take(&oData.m_u8Subtitles, 1);
    Take(&oData.m_uOutputConfiguration, 4);
    Take(&oData.m_fSoundsVolume, 4);
    Take(&oData.m_fSpeechVolume, 4);
    Take(&oData.m_fMusicVolume, 4);
    Take(&oData.m_u8Vibration, 1);
    Take(&oData.m_u8PadUpDownInverted, 1);
    Take(&oData.m_u8PadLeftRightInverted, 1);
    Take(&oData.m_i32ScreenOffsetX, 4);
    Take(&oData.m_i32ScreenOffsetY, 4);
    m_oOptionsData = oData;
    return 1;
}

int CKR5GameManager::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKCommonGameManager::Save(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // Only the options are written back from this class; for other types the common manager and
    // FUISave do all the writing.
    if (a_eType == eSerializationOptions)
    {
        uint8_t au8Packed[SOptionsData::c_uPackedSize];
        uint8_t* p = au8Packed;
        auto Put = [&p](void const* a_pIn, unsigned a_uSize) {
            std::memcpy(p, a_pIn, a_uSize);
            p += a_uSize;
        };
        SOptionsData const& r = m_oOptionsData;
        // Order and sizes must mirror the Take calls in LoadOptionsRecord; a field added to one
        // side has to be added to the other and to c_uPackedSize.
        Put(&r.m_uLanguage, 4);
        Put(&r.m_u8Subtitles, 1);
        Put(&r.m_uOutputConfiguration, 4);
        Put(&r.m_fSoundsVolume, 4);
        Put(&r.m_fSpeechVolume, 4);
        Put(&r.m_fMusicVolume, 4);
        Put(&r.m_u8Vibration, 1);
        Put(&r.m_u8PadUpDownInverted, 1);
        Put(&r.m_u8PadLeftRightInverted, 1);
        Put(&r.m_i32ScreenOffsetX, 4);
        Put(&r.m_i32ScreenOffsetY, 4);
        // A partial write counts as a failure, and FUISave is then not reached.
        if (a_pFile->Write(au8Packed, sizeof au8Packed) != sizeof au8Packed)
        {
            return 0;
        }
    }
    return FUISave(a_pFile, a_eType);
}

int CKR5GameManager::FUILoad(IKFile* a_pFile, ESerializationType a_eType)
{
    switch (a_eType)
    {
    case eSerializationLevel:
        // The && chain fixes the file order: message ids, then four references. Unlike the game
        // record's states, an object of the wrong class does not fail the load here; its pointer
        // just becomes null, so users of these four must expect null.
        return KFileReadExact(a_pFile, m_aFUIMessageIds, sizeof m_aFUIMessageIds) &&
                       KReadReferenceOfKind(a_pFile, m_pFlashMenuOutGame, CKR5FlashMenuOutGame::c_uIdent, false) &&
                       KReadReferenceOfKind(a_pFile, m_pFlashMenuInGame, CKR5FlashMenuInGame::c_uIdent, false) &&
                       KReadReferenceOfKind(a_pFile, m_pFlashInGame, CKR5FlashInGame::c_uIdent, false) &&
                       KReadReferenceOfKind(a_pFile, m_pFlashInGameBoss, CKR5FlashInGameBoss::c_uIdent, false)
                   ? 1
                   : 0;
    case eSerializationGame:
        return KFileReadExact(a_pFile, m_aOutputConfigTextIds, sizeof m_aOutputConfigTextIds) &&
                       KFileReadExact(a_pFile, m_aHitsTextIds, sizeof m_aHitsTextIds)
                   ? 1
                   : 0;
    default: return 1;
    }
}

// Forgets the level's interface objects without destroying them. The text ids of the game record
// are left alone, as they do not belong to the level.
void CKR5GameManager::FUIDestroy()
{
    std::memset(m_aFUIMessageIds, 0, sizeof m_aFUIMessageIds);
    m_pFlashMenuOutGame = nullptr;
    m_pFlashMenuInGame = nullptr;
    m_pFlashInGame = nullptr;
    m_pFlashInGameBoss = nullptr;
}

// Can run on lists that are empty or partly filled by a failed load, because null textures are
// skipped and souvenir entries are counted with their pointers already set.
void CKR5GameManager::FreeLevelLists()
{
    m_vDemoVideos.Free();
    m_vLogoVideos.Free();
    for (CTexture*& rpTexture : m_apTextures)
    {
        R5ReleaseTexture(rpTexture);
    }
    for (uint32_t u = 0; u < m_vSouvenirVideos.m_u32Count; ++u)
    {
        R5ReleaseTexture(m_vSouvenirVideos[u].m_pSelected);
        R5ReleaseTexture(m_vSouvenirVideos[u].m_pUnselected);
    }
    m_vSouvenirVideos.Free();
    for (CTexture*& rpTexture : m_apLockedVideoTextures)
    {
        R5ReleaseTexture(rpTexture);
    }
}

void CKR5GameManager::Destroy()
{
    IKCommonGameManager::Destroy();
    FUIDestroy();
    m_pBossGroup = nullptr;
    m_pLevelPotionGroup = nullptr;
    m_pDeathHook = nullptr;
    m_pWeatherCenter = nullptr;
    // The pointers above are merely cleared, but the textures carry a reference of the manager's
    // own and have to be released here.
    FreeLevelLists();
}

void CKR5GameManager::DestroyGame()
{
    IKCommonGameManager::DestroyGame();
}
