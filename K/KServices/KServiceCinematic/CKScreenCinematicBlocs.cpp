/*
 * Runs three cinematic elements as small state machines: StartElement prepares the state,
 * UpdateElement advances it once per call while BasicUpdateElement allows, and EndElement,
 * InterruptElement or Stop leaves it. Level data comes in through Load, where a failed read gives
 * result 0. The picture bloc keeps its phase in bits of m_u32Flags, the video bloc in the index
 * m_i32Current, and the interface bloc in m_u8State, which incoming messages move on. Text
 * sequences, the 2D scene and input are looked up through g_pYellowPages at each use, and a
 * missing service makes that step do nothing.
 */
#include "K/KServices/KServiceCinematic/CKScreenCinematicBlocs.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSekens.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KServices/KServiceCinematic/KCinematicBlocTools.h"
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"

K_REGISTER_CLASS(CKDisplayPictureCinematicBloc, IKCinematicElement::c_uClassType,
                 CKDisplayPictureCinematicBloc::c_uClassID, 1);
K_REGISTER_CLASS(CKPlayVideoCinematicBloc, IKCinematicElement::c_uClassType, CKPlayVideoCinematicBloc::c_uClassID, 1);
K_REGISTER_CLASS(CKFlashUICinematicBloc, IKCinematicElement::c_uClassType, CKFlashUICinematicBloc::c_uClassID, 1);

namespace
{
bool ScreenRead(IKFile* a_pFile, void* a_p, unsigned a_uSize)
{
    return KFileReadExact(a_pFile, a_p, a_uSize);
}
bool ScreenWrite(IKFile* a_pFile, void const* a_p, unsigned a_uSize)
{
    return a_pFile->Write(a_p, a_uSize) == a_uSize;
}
// Gives the manager's back scene, or null when the yellow pages or the 2D manager are absent, so
// callers must test the result before adding or removing nodes.
CScene2d* ScreenPictureScene()
{
    CManager2d* pManager = g_pYellowPages ? g_pYellowPages->GetManager2d() : nullptr;
    return pManager ? pManager->m_pBackScene : nullptr;
}
CKSrvSekensor* ScreenSekensor()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceSekensor() : nullptr;
}
// The index 0xFFFFFFFF means "no sequence" and gives null without asking the service. A stored
// int32_t of -1 becomes that same value when cast, so both blocs that hold indices can use this
// helper.
CKSekens* ScreenSekens(uint32_t a_u32Index)
{
    CKSrvSekensor* pService = ScreenSekensor();
    return pService && a_u32Index != 0xFFFFFFFF ? pService->GetSekens(int32_t(a_u32Index)) : nullptr;
}
}  // namespace

// ---- Picture --------------------------------------------------------------------------

int CKDisplayPictureCinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    kbloc::RegisterBloc(this, a_eType);
    BasicRecursiveRegistration(a_eType);
    if (m_pPicture)
    {
        m_pPicture->RecursiveRegistration(a_eType);
    }
    return 1;
}

int CKDisplayPictureCinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return BasicSaveCinematicElement(a_pFile, a_eType);
}

int CKDisplayPictureCinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    if (iResult == 1 && a_eType == eSerializationLevel)
    {
        // The && chain fixes the file order and stops at the first failed read, leaving later
        // fields as they were. After the picture reference come 43 bytes: six 4-byte values, two
        // 8-byte vectors and three single bytes. Height is stored before width. The raw reads need
        // CColor to stay 4 bytes and CVector2 to stay 8.
        bool const bOk = KReadTypedReference(a_pFile, m_pPicture, CBillboard2d::c_uIdent) &&
                         ScreenRead(a_pFile, &m_Color, 4) && ScreenRead(a_pFile, &m_fHeight, 4) &&
                         ScreenRead(a_pFile, &m_fWidth, 4) && ScreenRead(a_pFile, &m_fFadeTime, 4) &&
                         ScreenRead(a_pFile, &m_fHoldTime, 4) && ScreenRead(a_pFile, &m_fMoveTime, 4) &&
                         ScreenRead(a_pFile, &m_vStart, 8) && ScreenRead(a_pFile, &m_vEnd, 8) &&
                         ScreenRead(a_pFile, &m_u8AlphaA, 1) && ScreenRead(a_pFile, &m_u8AlphaB, 1) &&
                         ScreenRead(a_pFile, &m_u8AlphaC, 1);
        iResult = bOk ? 1 : 0;
    }
    return iResult;
}

void CKDisplayPictureCinematicBloc::ShowPicture()
{
    CScene2d* pScene = ScreenPictureScene();
    if (m_pPicture && pScene)
    {
        pScene->AddNode(m_pPicture);
    }
}

void CKDisplayPictureCinematicBloc::HidePicture()
{
    CScene2d* pScene = ScreenPictureScene();
    if (m_pPicture && pScene)
    {
        pScene->RemoveNode(m_pPicture);
    }
}

// Resets all the run-time state from the loaded values, so the bloc can be started again after an
// earlier run has changed the colour, position and flags.
void CKDisplayPictureCinematicBloc::StartElement()
{
    BasicStartElement();
    m_u32Flags &= ~c_u32FadeOut;
    if (!m_pPicture)
    {
        // Nothing to show: the picture's branch goes on at once.
        EndElement();
        return;
    }
    m_pPicture->SetBillboardSize(CVector2{m_fWidth, m_fHeight});
    // A fade time that is not positive makes the fades snap.
    m_fFadeSpeed = m_fFadeTime > 0.0f
                       ? std::fabs(2.0f * float(m_u8AlphaB) - float(m_u8AlphaA) - float(m_u8AlphaC)) / m_fFadeTime
                       : std::numeric_limits<float>::infinity();
    m_fHoldElapsed = 0.0f;
    // The start alpha replaces whatever alpha m_Color holds, since UpdateAlpha writes the running
    // alpha back into that same field.
    m_Color.a = m_u8AlphaA;
    m_Current = m_Color;
    m_Target = m_Color;
    // The float copy keeps the fractions that the byte colour drops. A fade moving 0.4 per update
    // would never leave its first byte value if it were summed in bytes.
    m_afCurrent[0] = m_Color.r;
    m_afCurrent[1] = m_Color.g;
    m_afCurrent[2] = m_Color.b;
    m_afCurrent[3] = m_Color.a;
    m_pPicture->SetColor(m_Color);
    if (m_fMoveTime > 0.0f)
    {
        // The step is a velocity: from (0, 0) to (100, 0) with a move time of 2 it is (50, 0), and
        // an update with a delta of 0.1 moves the picture by 5.
        m_vStep = CVector2{(m_vEnd.x - m_vStart.x) / m_fMoveTime, (m_vEnd.y - m_vStart.y) / m_fMoveTime};
        m_vPosition = m_vStart;
    }
    else
    {
        // No move time: the picture stands at its end at once.
        m_vStep = CVector2{};
        m_vPosition = m_vEnd;
    }
    m_pPicture->SetPos(m_vPosition);
    // The node enters the scene only after size, colour and position are set, so it is not shown
    // with values left from an earlier run.
    ShowPicture();
    m_u32Flags &= ~c_u32Hold;
}

// Either counts the hold or moves the colour towards m_Target, then writes the alpha to the
// picture. Needs m_pPicture to be set, which holds because StartElement ends the bloc at once
// without one. After the fade-out is done, further calls return false again, which UpdateElement
// relies on while a move is still running.
bool CKDisplayPictureCinematicBloc::UpdateAlpha(IKTime* a_pTime)
{
    float const fDelta = kbloc::Delta(a_pTime);
    if (m_u32Flags & c_u32Hold)
    {
        // Elapsed time equal to the hold time still holds: with a hold of 2, a sum of 2.0 stays
        // and 2.1 ends it. A hold time of zero ends at the first update in this branch, and so
        // does a negative one.
        if (m_fHoldTime != 0.0f)
        {
            m_fHoldElapsed += fDelta;
        }
        // A hold time that is no number ends the hold rather than holding for ever.
        if (m_fHoldTime == 0.0f || !(m_fHoldElapsed <= m_fHoldTime))
        {
            m_u32Flags = (m_u32Flags | c_u32FadeOut) & ~c_u32Hold;
        }
    }
    else
    {
        float const afTarget[4] = {float(m_Target.r), float(m_Target.g), float(m_Target.b), float(m_Target.a)};
        bool bDiffers = false;
        float fSquared = 0.0f;
        float afD[4];
        for (int i = 0; i < 4; ++i)
        {
            // The four channels are treated as one vector, so the step is measured along the
            // straight line between the two colours. Only the alpha of m_Target is changed after
            // the start, so the distance here comes from alpha alone.
            afD[i] = afTarget[i] - m_afCurrent[i];
            fSquared += afD[i] * afD[i];
            bDiffers = bDiffers || afD[i] != 0.0f;
        }
        if (bDiffers)
        {
            float const fStep = fDelta * m_fFadeSpeed;
            // Lands exactly on the target when the step is longer than the distance left, so the
            // equality tests below can succeed. With alpha 10, target 0 and step 30, 900 > 100 and
            // the value snaps to 0. The infinite speed is tested by itself because infinity times
            // a zero delta is not a number; the negated comparison also snaps on such a value.
            if (std::isinf(m_fFadeSpeed) || !(fStep * fStep <= fSquared))
            {
                std::memcpy(m_afCurrent, afTarget, sizeof afTarget);
            }
            else
            {
                float const fLength = std::sqrt(fSquared);
                for (int i = 0; i < 4; ++i)
                {
                    // Moves each channel by its share of the step. From alpha 100 to 0 with a step
                    // of 30, the change is -100 * 30 / 100, giving 70.
                    m_afCurrent[i] += afD[i] * fStep / fLength;
                }
            }
            m_Current = CColor{uint8_t(m_afCurrent[0]), uint8_t(m_afCurrent[1]), uint8_t(m_afCurrent[2]),
                               uint8_t(m_afCurrent[3])};
        }
        if (!(m_u32Flags & c_u32FadeOut))
        {
            if (m_afCurrent[3] == afTarget[3])
            {
                m_u32Flags |= c_u32Hold;
                // The end alpha becomes the target already here, but the hold branch runs first,
                // so nothing moves towards it until that branch clears c_u32Hold.
                m_Target.a = m_u8AlphaC;
            }
        }
        else if (m_afCurrent[3] == afTarget[3])
        {
            m_Color.a = m_Target.a;
            m_pPicture->SetColor(m_Color);
            return false;
        }
    }
    m_Color.a = m_Current.a;
    m_pPicture->SetColor(m_Color);
    return true;
}

// Moves in a straight line towards the end. The update that lands on the end still returns true,
// and the next one finds a distance under 0.01 and returns false. The negated test also ends the
// move when a coordinate is not a number.
bool CKDisplayPictureCinematicBloc::UpdateMove(IKTime* a_pTime)
{
    float const fDx = m_vEnd.x - m_vPosition.x;
    float const fDy = m_vEnd.y - m_vPosition.y;
    float const fDistance = std::sqrt(fDx * fDx + fDy * fDy);
    if (!(fDistance >= 0.01f))
    {
        return false;
    }
    float const fDelta = kbloc::Delta(a_pTime);
    float const fSx = m_vStep.x * fDelta;
    float const fSy = m_vStep.y * fDelta;
    // A step that would pass the end stops on it: the picture must not fly past.
    if (fSx * fSx + fSy * fSy >= fDistance * fDistance)
    {
        m_vPosition = m_vEnd;
    }
    else
    {
        m_vPosition = CVector2{m_vPosition.x + fSx, m_vPosition.y + fSy};
    }
    m_pPicture->SetPos(m_vPosition);
    return true;
}

void CKDisplayPictureCinematicBloc::UpdateElement(IKTime* a_pTime)
{
    if (!BasicUpdateElement())
    {
        return;
    }
    // Fade and move are both advanced in each update and the bloc lives until both are done. The
    // move result goes into its own variable because calling UpdateMove inside the || would skip
    // it while the fade is alive.
    bool bAlive = UpdateAlpha(a_pTime);
    if (m_u32Flags & c_u32Move)
    {
        bool const bMoving = UpdateMove(a_pTime);
        bAlive = bAlive || bMoving;
    }
    if (!bAlive)
    {
        if (m_u32Flags & c_u32RemoveAtEnd)
        {
            HidePicture();
        }
        EndElement();
    }
}

void CKDisplayPictureCinematicBloc::InterruptElement()
{
    BasicEndElement();
    if (m_u32Flags & c_u32RemoveAtEnd)
    {
        HidePicture();
    }
    EndElement();
}

void CKDisplayPictureCinematicBloc::EndElement()
{
    BasicEndElement();
}

void CKDisplayPictureCinematicBloc::Stop()
{
    m_u32Flags &= ~uint32_t(eActive);
    if (m_u32Flags & c_u32RemoveAtEnd)
    {
        HidePicture();
    }
}

// ---- Video ----------------------------------------------------------------------------

void CKPlayVideoCinematicBloc::Destroy()
{
    delete[] m_ppVideos;
    delete[] m_pi32Sekens;
    delete[] m_pu8Bytes;
    m_ppVideos = nullptr;
    m_pi32Sekens = nullptr;
    m_pu8Bytes = nullptr;
    m_u32Count = 0;
}

int CKPlayVideoCinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    kbloc::RegisterBloc(this, a_eType, true);
    BasicRecursiveRegistration(a_eType);
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        if (m_ppVideos[i])
        {
            m_ppVideos[i]->RecursiveRegistration(a_eType);
        }
    }
    return 1;
}

int CKPlayVideoCinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (BasicSaveCinematicElement(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The order must match Load: count, all references, all sequence indices, all bytes, then the
    // trailing value. An empty list writes only the count and the trailing value.
    bool bOk = ScreenWrite(a_pFile, &m_u32Count, 4);
    for (uint32_t i = 0; bOk && i < m_u32Count; ++i)
    {
        bOk = KWriteReference(a_pFile, m_ppVideos[i]);
    }
    bOk = bOk && (m_u32Count == 0 || (ScreenWrite(a_pFile, m_pi32Sekens, 4 * m_u32Count) &&
                                      ScreenWrite(a_pFile, m_pu8Bytes, m_u32Count)));
    return bOk && ScreenWrite(a_pFile, &m_u32Trailing, 4) ? 1 : 0;
}

int CKPlayVideoCinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int const iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    m_i32Current = -1;
    if (iResult != 1 || a_eType != eSerializationLevel)
    {
        return iResult;
    }
    // Drops the lists of an earlier load before new ones are allocated, which would otherwise
    // leak.
    Destroy();
    uint32_t u32Count = 0;
    // Each video takes at least nine bytes (handle, index, byte): a count beyond what is left is no count.
    if (!ScreenRead(a_pFile, &u32Count, 4) ||
        uint64_t(u32Count) * 9 > static_cast<uint64_t>(KFileBytesLeft(a_pFile)))
    {
        return 0;
    }
    if (u32Count > 0)
    {
        m_ppVideos = new IKVideo*[u32Count]();
        m_pi32Sekens = new int32_t[u32Count]();
        m_pu8Bytes = new uint8_t[u32Count]();
        // The count is set only once all three arrays exist, since the other methods index each of
        // them up to it.
        m_u32Count = u32Count;
        for (uint32_t i = 0; i < u32Count; ++i)
        {
            if (!KReadTypedReference(a_pFile, m_ppVideos[i], IKVideo::c_uIdent))
            {
                Destroy();
                return 0;
            }
        }
        if (!ScreenRead(a_pFile, m_pi32Sekens, 4 * u32Count) || !ScreenRead(a_pFile, m_pu8Bytes, u32Count))
        {
            Destroy();
            return 0;
        }
    }
    return ScreenRead(a_pFile, &m_u32Trailing, 4) ? 1 : 0;
}

IKVideo* CKPlayVideoCinematicBloc::CurrentVideo() const
{
    return m_i32Current >= 0 && uint32_t(m_i32Current) < m_u32Count ? m_ppVideos[m_i32Current] : nullptr;
}

CKSekens* CKPlayVideoCinematicBloc::CurrentSekens() const
{
    return m_i32Current >= 0 && uint32_t(m_i32Current) < m_u32Count ? ScreenSekens(uint32_t(m_pi32Sekens[m_i32Current]))
                                                                     : nullptr;
}

// Works on the entry at m_i32Current, so the index must be set before the call. A non-null
// CurrentSekens also proves that the index is in range for the array access below. The sequence is
// made manual before it begins.
void CKPlayVideoCinematicBloc::PlaySekens()
{
    CKSekens* pSekens = CurrentSekens();
    CKSrvSekensor* pService = ScreenSekensor();
    if (pSekens && pService)
    {
        pSekens->SetManual(true);
        pService->BeginSekens(uint32_t(m_pi32Sekens[m_i32Current]));
    }
}

void CKPlayVideoCinematicBloc::StartElement()
{
    BasicStartElement();
    m_i32Current = -1;
    if (m_u32Count == 0 || !m_ppVideos[0])
    {
        // Nothing to play: the branch goes on, the game's save and HUD untouched.
        BasicEndElement();
        return;
    }
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    if (pHost)
    {
        // Saving and showing are switched off for the length of the bloc. InterruptElement is the
        // method that switches both back on and takes the video background away.
        pHost->SetReadyForSave(false);
        pHost->AllowToShow(false);
        pHost->HideAll();
        pHost->ActiveVideoBackgrnd();
    }
    // PlaySekens and CurrentSekens both read this index, so it is set before either is called.
    m_i32Current = 0;
    PlaySekens();
    if (pHost)
    {
        pHost->PlayVideo(m_ppVideos[0]->m_szFileName, CurrentSekens());
    }
}

// Counts the index down and leaves through InterruptElement. After a start at index 0, the first
// active update lowers it to -1 and the second interrupts. CurrentVideo is null by then, so no
// StopVideo call is made on that path.
void CKPlayVideoCinematicBloc::UpdateElement(IKTime*)
{
    if (!BasicUpdateElement())
    {
        return;
    }
    if (m_i32Current == -1)
    {
        InterruptElement();
        return;
    }
    --m_i32Current;
}

void CKPlayVideoCinematicBloc::InterruptElement()
{
    BasicEndElement();
    if (IKVideo* pVideo = CurrentVideo())
    {
        pVideo->StopVideo();
    }
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->SetReadyForSave(true);
        pHost->AllowToShow(true);
        pHost->DeactiveVideoBckgrnd();
    }
    EndElement();
}

void CKPlayVideoCinematicBloc::EndElement()
{
    bool const bHasSekens = m_i32Current >= 0 && uint32_t(m_i32Current) < m_u32Count &&
                            m_pi32Sekens[m_i32Current] != -1;
    CKSrvSekensor* pService = ScreenSekensor();
    // EndSekens takes no argument here, so it is called only at index -1 or when the current entry
    // has a sequence. An entry whose index is -1 began nothing, and the service is left alone.
    if (pService && (m_i32Current == -1 || bHasSekens))
    {
        pService->EndSekens();
    }
    BasicEndElement();
}

void CKPlayVideoCinematicBloc::Stop()
{
    m_u32Flags &= ~uint32_t(eActive);
    if (IKVideo* pVideo = CurrentVideo())
    {
        pVideo->StopVideo();
    }
}

// ---- Flash UI -------------------------------------------------------------------------

int CKFlashUICinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    BasicRecursiveRegistration(a_eType);
    if (a_eType == eSerializationLevel)
    {
        IKSerializable* const apObjects[5] = {m_pInterface, m_pStartMessage, m_pIntroMessage, m_pExitMessage,
                                              m_pEndMessage};
        for (IKSerializable* p : apObjects)
        {
            if (p)
            {
                p->RecursiveRegistration(a_eType);
            }
        }
    }
    return 1;
}

int CKFlashUICinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (BasicSaveCinematicElement(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Field order is shared with Load: state byte, sequence index, interface, then the start,
    // intro, exit and end messages.
    bool const bOk = ScreenWrite(a_pFile, &m_u8State, 1) && ScreenWrite(a_pFile, &m_u32Sekens, 4) &&
                     KWriteReference(a_pFile, m_pInterface) && KWriteReference(a_pFile, m_pStartMessage) &&
                     KWriteReference(a_pFile, m_pIntroMessage) && KWriteReference(a_pFile, m_pExitMessage) &&
                     KWriteReference(a_pFile, m_pEndMessage);
    return bOk ? 1 : 0;
}

int CKFlashUICinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    if (iResult == 1 && a_eType == eSerializationLevel)
    {
        bool const bOk = ScreenRead(a_pFile, &m_u8State, 1) && ScreenRead(a_pFile, &m_u32Sekens, 4) &&
                         KReadTypedReference(a_pFile, m_pInterface, CKFlashUI::c_uIdent) &&
                         KReadTypedReference(a_pFile, m_pStartMessage, CKFlashMessageOut::c_uIdent) &&
                         KReadTypedReference(a_pFile, m_pIntroMessage, CKFlashMessageIn::c_uIdent) &&
                         KReadTypedReference(a_pFile, m_pExitMessage, CKFlashMessageOut::c_uIdent) &&
                         KReadTypedReference(a_pFile, m_pEndMessage, CKFlashMessageIn::c_uIdent);
        iResult = bOk ? 1 : 0;
    }
    return iResult;
}

int CKFlashUICinematicBloc::PostLoad(ESerializationType a_eType)
{
    int const iResult = IKCinematicBloc::PostLoad(a_eType);
    if (a_eType == eSerializationLevel && m_pInterface)
    {
        // Keeps a loaded interface hidden until StartElement starts it.
        m_pInterface->HideInterfaceHierarchy(true);
    }
    return iResult;
}

// True only when the subtitle option is set and subtitles are off. A missing service counts as
// subtitles off, and without the option the hot spots are never hidden by this rule.
bool CKFlashUICinematicBloc::MustBeHidden() const
{
    CKSrvSekensor* pService = ScreenSekensor();
    return (m_u32Flags & c_u32SubtitleOption) && !(pService && pService->AreSubTitlesActive());
}

// Called at the start, in each active update and on resume, so a change of the subtitle setting
// takes effect while the bloc is running.
void CKFlashUICinematicBloc::RefreshHotSpots()
{
    if (!m_pInterface)
    {
        return;
    }
    if (MustBeHidden())
    {
        m_pInterface->m_u32Flags |= CKFlashUI::eFlagHotSpotsHidden;
        m_pInterface->HideAllHotSpotHierarchy();
    }
    else
    {
        m_pInterface->m_u32Flags &= ~uint32_t(CKFlashUI::eFlagHotSpotsHidden);
    }
}

void CKFlashUICinematicBloc::BeginSekens()
{
    CKSekens* pSekens = ScreenSekens(m_u32Sekens);
    CKSrvSekensor* pService = ScreenSekensor();
    if (!pSekens || !pService)
    {
        return;
    }
    // Both marks are set before the sequence begins. UpdateElement later asks the service whether
    // the current sequence is one used by Flash.
    pSekens->SetUsedByFlash(true);
    pSekens->SetSubtitleOnly((m_u32Flags & c_u32SubtitleOption) != 0);
    pService->BeginSekens(m_u32Sekens);
}

void CKFlashUICinematicBloc::PostExit()
{
    if (m_pExitMessage)
    {
        m_pExitMessage->PostFlashMessage();
    }
}

// Names its own sequence to the service, so a different one that is running is not the one asked
// to end. Does nothing when the index is 0xFFFFFFFF.
void CKFlashUICinematicBloc::EndOwnSekens()
{
    CKSrvSekensor* pService = ScreenSekensor();
    if (CKSekens* pSekens = ScreenSekens(m_u32Sekens); pSekens && pService)
    {
        pService->EndSekens(pSekens);
    }
}

void CKFlashUICinematicBloc::StartElement()
{
    BasicStartElement();
    if (m_pInterface)
    {
        m_u8State = eWaitingIntro;
        m_pInterface->StartInterface(true);
        RefreshHotSpots();
        if (m_pStartMessage)
        {
            m_pStartMessage->PostFlashMessage();
        }
        if (auto* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr)
        {
            // Whether input config 1 was active is remembered before it is changed, because
            // StopFlashInterface puts that state back. If it was off and c_u32InputConfig is set,
            // it goes on here and off again there.
            m_u32Flags = pInput->IsActiveInputConfig(1) ? (m_u32Flags | c_u32InputConfigBefore)
                                                        : (m_u32Flags & ~c_u32InputConfigBefore);
            pInput->SetActiveInputConfig(1, (m_u32Flags & c_u32InputConfig) != 0);
        }
        m_u32Flags &= ~c_u32BeginSekens;
    }
    else
    {
        // No interface sends the intro: its sequence begins at the first update.
        m_u8State = eIntroSeen;
        m_u32Flags |= c_u32BeginSekens;
    }
    if (m_pScene)
    {
        m_pScene->StartLowStreamVolumeMode();
    }
}

// Begin once, wait for the sequence's end, then post the exit message and
// wait for the interface's end message (MessageProc).
void CKFlashUICinematicBloc::UpdateElement(IKTime*)
{
    if (!BasicUpdateElement())
    {
        return;
    }
    RefreshHotSpots();
    // Without a sequence index the updates never finish the bloc; it then waits for a message, an
    // interrupt or a stop.
    if (m_u8State != eIntroSeen || m_u32Sekens == 0xFFFFFFFF)
    {
        return;
    }
    if (m_u32Flags & c_u32BeginSekens)
    {
        m_u32Flags &= ~c_u32BeginSekens;
        BeginSekens();
    }
    CKSekens const* pSekens = ScreenSekens(m_u32Sekens);
    // A sequence that the service cannot find counts as ended, so the bloc does not wait for it
    // for ever.
    if (pSekens && !pSekens->IsEnded())
    {
        return;
    }
    CKSrvSekensor* pService = ScreenSekensor();
    // The bloc's own sequence is over or absent here, so one still running for Flash is another
    // one. In that case the bloc ends without posting the exit message and without closing the
    // interface.
    if (!m_pInterface || (pService && pService->IsCurrentSekensNotEndedAndUsedByFlash()))
    {
        EndElement();
        return;
    }
    // The state changes before the post because MessageProc accepts the end message only in
    // eLeaving; a reply sent during the post would otherwise be ignored. It also keeps later
    // updates from posting again.
    m_u8State = eLeaving;
    PostExit();
}

// Messages are matched by address against the loaded ones. A normal run goes from eWaitingIntro to
// eIntroSeen on the intro message, to eLeaving in UpdateElement, and ends on the end message. The
// base results 2 and 3 are passed on for every message; otherwise a Flash message gives 0, and any
// other gives 0 for 0 and 1 for the rest.
unsigned CKFlashUICinematicBloc::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKCinematicBloc::MessageProc(a_usMessage, a_pData);
    if (a_usMessage != c_usFlashMessage)
    {
        return uBase == 0 || uBase == 2 || uBase == 3 ? uBase : 1;
    }
    // Null data is refused because it would compare equal to a message pointer that was never set.
    if (IsActive() && a_pData)
    {
        if (m_u8State == eWaitingIntro)
        {
            if (a_pData == m_pIntroMessage)
            {
                m_u8State = eIntroSeen;
                m_u32Flags |= c_u32BeginSekens;
            }
        }
        else if (m_u8State == eIntroSeen)
        {
            // An intro message that comes again after the first one ends the bloc and leaves the
            // interface open.
            if (a_pData == m_pIntroMessage)
            {
                EndElement();
            }
        }
        else if (m_u8State == eLeaving)
        {
            if (a_pData == m_pEndMessage)
            {
                StopFlashInterface();
                EndElement();
            }
            if (a_pData == m_pIntroMessage)
            {
                EndElement();
            }
        }
    }
    return uBase == 2 || uBase == 3 ? uBase : 0;
}

void CKFlashUICinematicBloc::InterruptElement()
{
    if (!m_pInterface)
    {
        // No interface will send the end message: the bloc ends here.
        EndOwnSekens();
        BasicEndElement();
        EndElement();
        return;
    }
    // With an interface the bloc is not ended here: it asks the interface to leave and stays until
    // the end message reaches MessageProc. Since the state is eLeaving, UpdateElement does not
    // take the stopped sequence as a reason to post the exit message twice.
    m_u8State = eLeaving;
    PostExit();
    EndOwnSekens();
}

void CKFlashUICinematicBloc::EndElement()
{
    BasicEndElement();
    if (m_pScene)
    {
        // Pairs with StartLowStreamVolumeMode in StartElement; Stop makes the same call because it
        // does not pass through here.
        m_pScene->StopLowStreamVolumeMode();
    }
}

void CKFlashUICinematicBloc::Stop()
{
    m_u32Flags &= ~uint32_t(eActive);
    StopFlashInterface();
    EndOwnSekens();
    if (m_pScene)
    {
        m_pScene->StopLowStreamVolumeMode();
    }
}

// Closes the interface and restores input config 1 from the bit saved in StartElement. Without an
// interface the config was not changed, so it is left alone.
void CKFlashUICinematicBloc::StopFlashInterface()
{
    if (!m_pInterface)
    {
        return;
    }
    m_pInterface->StopInterface(true);
    if (auto* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr)
    {
        pInput->SetActiveInputConfig(1, (m_u32Flags & c_u32InputConfigBefore) != 0);
    }
}

// Hides the hot spots whatever the subtitle setting says. Resume goes through RefreshHotSpots, so
// they come back only if MustBeHidden allows it.
void CKFlashUICinematicBloc::Pause()
{
    if (m_pInterface)
    {
        m_pInterface->m_u32Flags |= CKFlashUI::eFlagHotSpotsHidden;
        m_pInterface->HideAllHotSpotHierarchy();
        m_pInterface->PauseInterface();
    }
}

void CKFlashUICinematicBloc::Resume()
{
    if (m_pInterface)
    {
        m_pInterface->ResumeInterface();
        RefreshHotSpots();
    }
}
