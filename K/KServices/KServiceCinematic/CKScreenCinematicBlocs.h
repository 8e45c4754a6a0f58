// Blocs that drive the screen: a picture faded and moved over the game,
// full-screen videos with their subtitles, and a Flash-style interface
// framing a text sequence.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KBasic/CVector3.h"
#include "K/KServices/KServiceCinematic/CKSmallCinematicBlocs.h"

class CBillboard2d;
class CKFlashMessageIn;
class CKFlashMessageOut;
class CKFlashUI;
class CKSekens;
class IKVideo;

// Shows m_pPicture from StartElement until both the fade and, if c_u32Move is set, the move are
// done. The picture stays in the scene afterwards unless c_u32RemoveAtEnd is set.
class CKDisplayPictureCinematicBloc : public TKCinematicBloc<22>
{
public:
    // These bits share m_u32Flags with eActive, so they must be set and cleared by mask. Fade-out
    // and hold are run-time phases; the move and remove bits are options that the bloc only reads.
    static constexpr uint32_t c_u32FadeOut = 0x80;
    static constexpr uint32_t c_u32Hold = 0x100;
    static constexpr uint32_t c_u32Move = 0x200;
    static constexpr uint32_t c_u32RemoveAtEnd = 0x400;

    void Destroy() override {}
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void PreStart() override {}
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;

    bool UpdateAlpha(IKTime* a_pTime);  // false once faded out
    bool UpdateMove(IKTime* a_pTime);   // false once at the end position
    void ShowPicture();
    void HidePicture();

    CBillboard2d* m_pPicture = nullptr;
    // The red, green and blue stay as loaded, while the alpha is overwritten during the run.
    CColor m_Color;
    float m_fHeight = 0.0f;
    float m_fWidth = 0.0f;
    float m_fFadeTime = 0.0f;
    // Zero means no hold. It is measured in the same unit as the fade and move times, that of
    // kbloc::Delta.
    float m_fHoldTime = 0.0f;
    float m_fMoveTime = 0.0f;
    CVector2 m_vStart;
    CVector2 m_vEnd;
    uint8_t m_u8AlphaA = 0;
    uint8_t m_u8AlphaB = 0;
    uint8_t m_u8AlphaC = 0;

    // Exact running colour; m_Current is its value cut down to bytes.
    float m_afCurrent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    CColor m_Current;
    CColor m_Target;
    float m_fFadeSpeed = 0.0f;
    float m_fHoldElapsed = 0.0f;
    CVector2 m_vPosition;
    // Movement per unit of time, not per update.
    CVector2 m_vStep;
};

// Holds parallel lists of videos, sequence indices and bytes, and starts with the first entry. It
// owns the arrays, not the videos.
class CKPlayVideoCinematicBloc : public TKCinematicBloc<34>
{
public:
    ~CKPlayVideoCinematicBloc() override { Destroy(); }
    void Destroy() override;  // the three arrays
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void PreStart() override {}
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;

    void PlaySekens();
    IKVideo* CurrentVideo() const;  // null before the first video and past the list
    CKSekens* CurrentSekens() const;

    IKVideo** m_ppVideos = nullptr;
    // One entry per video, where -1 means that the video has no sequence.
    int32_t* m_pi32Sekens = nullptr;
    uint8_t* m_pu8Bytes = nullptr;
    uint32_t m_u32Count = 0;
    uint32_t m_u32Trailing = 0;
    // Index into the three arrays. The value -1 means no current video, and UpdateElement takes it
    // as the sign to finish.
    int32_t m_i32Current = -1;
};

// Runs a text sequence between an interface's intro and exit. Without an interface it starts
// directly in eIntroSeen and ends with the sequence.
class CKFlashUICinematicBloc : public TKCinematicBloc<35>
{
public:
    static constexpr unsigned short c_usFlashMessage = 0x2300;
    static constexpr uint32_t c_u32InputConfig = 0x100;
    // Written at the start and read back when the interface is closed, so it must not be changed
    // in between.
    static constexpr uint32_t c_u32InputConfigBefore = 0x200;
    // Asks the next update in eIntroSeen to begin the sequence, and is cleared there so that it
    // begins only once.
    static constexpr uint32_t c_u32BeginSekens = 0x400;
    static constexpr uint32_t c_u32SubtitleOption = 0x800;

    enum EState : uint8_t
    {
        eWaitingIntro = 0,
        eIntroSeen = 1,
        eLeaving = 2,
    };

    void Destroy() override {}
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void PreStart() override {}
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;

    void StopFlashInterface();
    bool MustBeHidden() const;

    uint8_t m_u8State = eWaitingIntro;
    // The default 0xFFFFFFFF means no sequence.
    uint32_t m_u32Sekens = 0xFFFFFFFF;
    CKFlashUI* m_pInterface = nullptr;
    // The Out messages are posted by this bloc; the In messages are only compared with what
    // MessageProc receives. A null Out message is simply not posted.
    CKFlashMessageOut* m_pStartMessage = nullptr;
    CKFlashMessageIn* m_pIntroMessage = nullptr;
    CKFlashMessageOut* m_pExitMessage = nullptr;
    CKFlashMessageIn* m_pEndMessage = nullptr;

private:
    void RefreshHotSpots();
    void BeginSekens();
    void PostExit();
    void EndOwnSekens();
};
