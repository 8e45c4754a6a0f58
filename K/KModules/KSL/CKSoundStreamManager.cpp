// Stream slots, fades, the low-volume mode, suspension and file names.
#include "K/KModules/KSL/CKSoundStreamManager.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Main/Video/CVideoManager.h"
#include "K/KCore/CKSrvMusic.h"

namespace
{
using EFlag = CKSoundStream::EFlags;

// Tells PrepareStream whether a slot is in the middle of a fade, in either direction.
constexpr uint32_t c_u32Fading = CKSoundStream::eFlagFadingIn | CKSoundStream::eFlagFadingOut;
// Fade-in takes these off: prepared, fading in and out, volume changing.
constexpr uint32_t c_u32FadeInClears = 0x9C;
// Update steps a fade only while the changing flag is set, so each fade mask carries it beside its
// direction. Both bits come off together when the target is reached.
constexpr uint32_t c_u32FadeInSets = CKSoundStream::eFlagFadingIn | CKSoundStream::eFlagChanging;
constexpr uint32_t c_u32FadeOutSets = CKSoundStream::eFlagFadingOut | CKSoundStream::eFlagChanging;
// These bits are added to the flags, not assigned, so a fade-in already marked on the slot
// survives the start and Update can step it afterwards.
constexpr uint32_t c_u32PlaySets = CKSoundStream::eFlagPlaying | CKSoundStream::eFlagChanging |
                                   CKSoundStream::eFlagPlayRequested;

// Indexed directly by EPlateform, so the order of the texts must follow the enum's values.
char const* const c_aszPlatformTexts[CKSoundStreamManager::ePlateformCount] = {"PS2", "WIN", "GCN", "XBOX"};

// Paths are cut at the buffer's end, as the names they are made of may be long.
__attribute__((format(printf, 3, 4))) void KSLFormatPath(char* a_szOut, size_t a_uSize, char const* a_szFormat, ...)
{
    va_list args;
    va_start(args, a_szFormat);
    // vsnprintf ends the text with a zero even when it cuts it, as long as the size is not 0. The
    // return value is dropped, so a caller is not told about a cut.
    std::vsnprintf(a_szOut, a_uSize, a_szFormat, args);
    va_end(args);
}

// The loaded flag is what marks a slot as taken: LoadStream hands out the first slot without it.
bool KSLLoaded(CKSoundStream const& a_rStream)
{
    return (a_rStream.m_u32Flags & CKSoundStream::eFlagLoaded) != 0;
}

IKMirrorEntityHost* KSLStreamHost()
{
    return IKMirrorEntityHost::Get();
}

// Without a host the call does nothing, and callers go on to change the flags regardless, so slot
// bookkeeping does not depend on a host being present.
void KSLReportStop(CKSoundStream& a_rStream)
{
    if (IKMirrorEntityHost* pHost = KSLStreamHost())
    {
        pHost->OnStreamStop(a_rStream);
    }
}

void KSLReportUpdate(CKSoundStream& a_rStream)
{
    if (IKMirrorEntityHost* pHost = KSLStreamHost())
    {
        pHost->StreamUpdate(a_rStream);
    }
}
}  // namespace

// Can be called repeatedly: the pointer and count are reset, so a second call finds nothing to
// free. Entries whose name was not read yet hold null, which delete[] accepts.
void CKSoundStreamManager::FreeTable()
{
    for (uint32_t i = 0; m_pTable && i < m_u32TableCount; ++i)
    {
        delete[] m_pTable[i].m_pName;
    }
    delete[] m_pTable;
    m_pTable = nullptr;
    m_u32TableCount = 0;
}

// Clearing the flags is enough to free the slots, since LoadStream rewrites the other playback
// fields when it takes one. The low-volume values are defaults that Load replaces with those in
// the file.
int CKSoundStreamManager::InitializeModule(CKParams*)
{
    for (CKSoundStream& stream : m_aStreams)
    {
        stream.m_u32Flags = 0;
    }
    m_bLowMode = m_bLowModeLast = false;
    m_fLowFactor = 0.3f;
    m_fLowFadeOutTime = 1.0f;
    m_fLowFadeInTime = 2.0f;
    InternResetResumeSuspendedStream();
    return 1;
}

// Drops the old table first, then reads the new one. Each failure path leaves an empty table, so
// lookups answer "" and 0 rather than reading half-filled entries.
int CKSoundStreamManager::Load(IKFile* a_pFile, ESerializationType)
{
    FreeTable();
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4))
    {
        return 0;
    }
    // An entry takes 6 bytes at least (an empty name and its length).
    if (uint64_t(u32Count) * 6 > uint64_t(KFileBytesLeft(a_pFile)))
    {
        return 0;
    }
    if (u32Count)
    {
        m_pTable = new (std::nothrow) STableEntry[u32Count];
        if (!m_pTable)
        {
            return 0;
        }
        // The count is set before the entries are read, so that FreeTable also releases the names
        // read so far if a later entry fails.
        m_u32TableCount = u32Count;
        for (uint32_t i = 0; i < u32Count; ++i)
        {
            char szName[CKSoundStream::c_iNameSize];
            if (a_pFile->ReadString(szName, CKSoundStream::c_iNameSize) == 0 ||
                !KFileReadExact(a_pFile, &m_pTable[i].m_fLength, 4))
            {
                FreeTable();
                return 0;
            }
            size_t const uLength = std::strlen(szName);
            m_pTable[i].m_pName = new char[uLength + 1];
            std::memcpy(m_pTable[i].m_pName, szName, uLength + 1);
        }
    }
    // Read into a local array first, so a file that ends here leaves the three low-volume settings
    // at their previous values.
    float afLow[3];
    if (!KFileReadExact(a_pFile, afLow, sizeof afLow))
    {
        FreeTable();
        return 0;
    }
    m_fLowFactor = afLow[0];
    m_fLowFadeOutTime = afLow[1];
    m_fLowFadeInTime = afLow[2];
    m_WaitingStream.m_u32Flags = 0;
    return 1;
}

// Slots that were never loaded hold index 0xFFFFFFFF and get "" here, so callers can pass the
// result on without a null check.
char const* CKSoundStreamManager::GetTableName(uint32_t a_u32TableIndex) const
{
    return m_pTable && a_u32TableIndex < m_u32TableCount && m_pTable[a_u32TableIndex].m_pName
               ? m_pTable[a_u32TableIndex].m_pName
               : "";
}

float CKSoundStreamManager::GetStreamLength(uint8_t a_u8TableIndex) const
{
    return m_pTable && a_u8TableIndex < m_u32TableCount ? m_pTable[a_u8TableIndex].m_fLength : 0.0f;
}

// Builds the path in three steps: level folder, platform folder, file. With level 7, index 12 and
// the WIN text, the music path is the data path plus LVL007\WINAS\WINAS12.RWS. As speech in
// language 2 it ends in LVL007\WINAS\SPEECH\2\2_WIN12.RWS. The output buffer must hold c_iNameSize
// bytes.
void CKSoundStreamManager::GetStreamFileName(char* a_szName, bool a_bSpeech, uint8_t a_u8Index,
                                             EPlateform a_ePlatform) const
{
    CFileIOManager* pFiles = g_pYellowPages ? g_pYellowPages->GetFileIOManager() : nullptr;
    // The number the current level was imported as names its folder.
    CKLoadingManager* pLoading = g_pYellowPages ? g_pYellowPages->GetLoadingManager<CKLoadingManager>() : nullptr;
    CLocManager* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager<CLocManager>() : nullptr;
    // LoadStream asks for a platform without text of its own: it is given
    // the one this build runs as, since the host plays by the table name.
    char const* szPlatform = unsigned(a_ePlatform) < ePlateformCount ? c_aszPlatformTexts[a_ePlatform] : "WIN";
    char szLevel[CKSoundStream::c_iNameSize];
    char szFolder[CKSoundStream::c_iNameSize];
    KSLFormatPath(szLevel, sizeof szLevel, "%s%s%03d", pFiles ? pFiles->GetDataPath() : "", "LVL",
                  pLoading ? int(pLoading->m_ui8CurrentLevel) : 0);
    KSLFormatPath(szFolder, sizeof szFolder, "%s\\%sAS\\", szLevel, szPlatform);
    if (a_bSpeech)
    {
        int const iLanguage = pLoc ? int(pLoc->m_ui32CurrentLanguage) : 0;
        KSLFormatPath(a_szName, CKSoundStream::c_iNameSize, "%sSPEECH\\%d\\%d_%s%d.RWS", szFolder, iLanguage,
                      iLanguage, szPlatform, int(a_u8Index));
    }
    else
    {
        KSLFormatPath(a_szName, CKSoundStream::c_iNameSize, "%s%sAS%d.RWS", szFolder, szPlatform, int(a_u8Index));
    }
    // The path is assembled with backslashes and converted in place as the last step, once it is
    // complete.
    CFileIOManager::ConvertPathToPlateformSpecific(a_szName);
}

// Takes the lowest free slot and fills it in, but starts nothing: the stream stays silent until
// PlayStream, or until StreamFadeIn marks it and Update starts it. Returns 255 when all slots are
// taken or while the streams are suspended.
uint8_t CKSoundStreamManager::LoadStream(uint8_t a_u8Index, bool a_bStreaming, uint32_t, bool, bool a_bSpeech)
{
    if (m_bSuspended)
    {
        return c_u8NoSlot;
    }
    for (uint8_t u8Slot = 0; u8Slot < c_u8SlotCount; ++u8Slot)
    {
        CKSoundStream& s = m_aStreams[u8Slot];
        if (KSLLoaded(s))
        {
            continue;
        }
        GetStreamFileName(s.m_szFileName, a_bSpeech, a_u8Index, ePlateformCount);
        s.m_bStreaming = a_bStreaming;
        s.m_fBaseVolume = 0.0f;
        s.m_fVolume = 0.0f;
        s.m_fFadeTarget = 1.0f;
        s.m_fFadeSpeed = 0.0f;
        s.m_fPitch = 1.0f;
        // An index outside the table gives a length of 0; the slot is taken all the same.
        s.m_fLength = GetStreamLength(a_u8Index);
        s.m_fStartSeconds = 0.0f;
        s.m_u32StartSamples = 0;
        s.m_u32TableIndex = a_u8Index;
        // Assigned rather than added, which wipes bits left by the slot's previous stream, since
        // UnloadStream removes only the loaded one.
        s.m_u32Flags = a_bSpeech ? CKSoundStream::eFlagLoaded | CKSoundStream::eFlagSpeech : CKSoundStream::eFlagLoaded;
        return u8Slot;
    }
    return c_u8NoSlot;
}

// Starts a loaded slot at the given volume and pitch and hands the host the table name to play.
// Calls for a free slot are ignored.
void CKSoundStreamManager::PlayStream(uint8_t a_u8Slot, float a_fVolume, bool, float a_fPitch)
{
    if (a_u8Slot >= c_u8SlotCount || !KSLLoaded(m_aStreams[a_u8Slot]))
    {
        return;
    }
    CKSoundStream& s = m_aStreams[a_u8Slot];
    s.m_fPitch = a_fPitch;
    s.m_fVolume = a_fVolume;
    // A volume of 0 leaves the base volume alone. Update relies on this when it starts a fade-in
    // from silence: the base must still hold the level the stream is meant to reach.
    if (a_fVolume != 0.0f)
    {
        s.m_fBaseVolume = a_fVolume;
    }
    s.m_u32Flags |= c_u32PlaySets;
    if (IKMirrorEntityHost* pHost = KSLStreamHost())
    {
        pHost->OnStreamPlay(s, GetTableName(s.m_u32TableIndex));
    }
}

// Starts a slot with the volume and pitch it already has, which is what the resume methods need.
// As in PlayStream, a volume of 0 does not overwrite the base volume.
void CKSoundStreamManager::InternPlayStream(uint8_t a_u8Slot)
{
    if (a_u8Slot >= c_u8SlotCount || !KSLLoaded(m_aStreams[a_u8Slot]))
    {
        return;
    }
    CKSoundStream& s = m_aStreams[a_u8Slot];
    if (s.m_fVolume != 0.0f)
    {
        s.m_fBaseVolume = s.m_fVolume;
    }
    s.m_u32Flags |= c_u32PlaySets;
    if (IKMirrorEntityHost* pHost = KSLStreamHost())
    {
        pHost->OnStreamPlay(s, GetTableName(s.m_u32TableIndex));
    }
}

CKSoundStream* CKSoundStreamManager::PrepareStream(uint8_t a_u8Slot, float a_fPosition)
{
    // Must come before the range check below, because slot 15 means the waiting stream here while
    // higher numbers give null.
    if (a_u8Slot == c_u8SlotCount)
    {
        m_WaitingStream.m_u32Flags |= CKSoundStream::eFlagLoaded | CKSoundStream::eFlagPrepared;
        m_WaitingStream.m_fStartSeconds = a_fPosition;
        return &m_WaitingStream;
    }
    if (a_u8Slot > c_u8SlotCount)
    {
        return nullptr;
    }
    CKSoundStream& s = m_aStreams[a_u8Slot];
    // In low-volume mode only speech can be prepared. Other streams are returned unchanged, so a
    // non-null result does not mean the position was taken.
    if (!KSLLoaded(s) || (m_bLowMode && !(s.m_u32Flags & CKSoundStream::eFlagSpeech)))
    {
        return &s;
    }
    // The start position is stored only while the slot is fading; otherwise the prepared mark is
    // removed and the position ignored.
    if (s.m_u32Flags & c_u32Fading)
    {
        s.m_u32Flags |= CKSoundStream::eFlagPrepared;
        s.m_fStartSeconds = a_fPosition;
    }
    else
    {
        s.m_u32Flags &= ~uint32_t(CKSoundStream::eFlagPrepared);
    }
    return &s;
}

void CKSoundStreamManager::SetStreamVolume(uint8_t a_u8Slot, float a_fVolume)
{
    if (a_u8Slot >= c_u8SlotCount || !KSLLoaded(m_aStreams[a_u8Slot]))
    {
        return;
    }
    // Sets current and base volume together, so leaving low-volume mode later returns to this
    // value. On a playing slot without a fade, the next Update merely clears the changing flag
    // again.
    CKSoundStream& s = m_aStreams[a_u8Slot];
    s.m_u32Flags |= CKSoundStream::eFlagChanging;
    s.m_fVolume = s.m_fBaseVolume = a_fVolume;
    KSLReportUpdate(s);
}

// Only records the position and marks it as set; the host is not called from here. The overload
// below does the same in samples, with its own field and flag, so the two do not overwrite each
// other.
void CKSoundStreamManager::SetStreamPosition(uint8_t a_u8Slot, float a_fSeconds)
{
    if (a_u8Slot < c_u8SlotCount && KSLLoaded(m_aStreams[a_u8Slot]))
    {
        m_aStreams[a_u8Slot].m_fStartSeconds = a_fSeconds;
        m_aStreams[a_u8Slot].m_u32Flags |= CKSoundStream::eFlagPositionSet;
    }
}

void CKSoundStreamManager::SetStreamPosition(uint8_t a_u8Slot, uint32_t a_u32Samples)
{
    if (a_u8Slot < c_u8SlotCount && KSLLoaded(m_aStreams[a_u8Slot]))
    {
        m_aStreams[a_u8Slot].m_u32StartSamples = a_u32Samples;
        m_aStreams[a_u8Slot].m_u32Flags |= CKSoundStream::eFlagSamplesSet;
    }
}

void CKSoundStreamManager::SetStreamPitch(uint8_t a_u8Slot, float a_fPitch)
{
    if (a_u8Slot < c_u8SlotCount && KSLLoaded(m_aStreams[a_u8Slot]))
    {
        // A request of 0.1 is stored as 0.3 and one of 5.0 as 3.0.
        m_aStreams[a_u8Slot].m_fPitch = a_fPitch < 0.3f ? 0.3f : a_fPitch > 3.0f ? 3.0f : a_fPitch;
        m_aStreams[a_u8Slot].m_u32Flags |= CKSoundStream::eFlagPlayRequested;
    }
}

// Needs a valid slot and a host, but not the loaded flag. The const_cast is there because the
// host's method takes a non-const stream.
float CKSoundStreamManager::GetStreamPosition(uint8_t a_u8Slot) const
{
    IKMirrorEntityHost* pHost = KSLStreamHost();
    return a_u8Slot < c_u8SlotCount && pHost ? pHost->GetStreamPosition(const_cast<CKSoundStream&>(m_aStreams[a_u8Slot]))
                                             : 0.0f;
}

bool CKSoundStreamManager::IsStreamFinish(uint8_t a_u8Slot) const
{
    IKMirrorEntityHost* pHost = KSLStreamHost();
    // A slot out of range, or no host, counts as finished, so code that waits for the end of a
    // stream is not held up by it.
    return a_u8Slot < c_u8SlotCount && pHost ? pHost->IsStreamFinished(const_cast<CKSoundStream&>(m_aStreams[a_u8Slot]))
                                             : true;
}

bool CKSoundStreamManager::IsStreamPlaying(uint8_t a_u8Slot) const
{
    // The playing flag alone is not enough: a slot without a handle answers false even after
    // PlayStream has set the flag.
    return a_u8Slot < c_u8SlotCount && m_aStreams[a_u8Slot].m_pHandle &&
           (m_aStreams[a_u8Slot].m_u32Flags & CKSoundStream::eFlagPlaying);
}

bool CKSoundStreamManager::CheckSpeechesOpening() const
{
    // Both bits must be present, because UnloadStream leaves the speech bit behind on a slot it
    // frees.
    uint32_t const u32Speech = CKSoundStream::eFlagLoaded | CKSoundStream::eFlagSpeech;
    for (CKSoundStream const& s : m_aStreams)
    {
        if ((s.m_u32Flags & u32Speech) == u32Speech)
        {
            return true;
        }
    }
    return false;
}

uint8_t CKSoundStreamManager::GetStreamIndex(uint32_t a_u32TableIndex) const
{
    // Freeing a slot clears flags but not the table index, so a match may be a stream that has
    // ended. If several slots share the index, the lowest one is returned.
    for (uint8_t u8Slot = 0; u8Slot < c_u8SlotCount; ++u8Slot)
    {
        if (m_aStreams[u8Slot].m_u32TableIndex == a_u32TableIndex)
        {
            return u8Slot;
        }
    }
    return c_u8NoSlot;
}

// Sets up a fade that Update carries out. With a target of 0 or less, Update stops the stream and
// frees its slot at the end; with a higher target the stream keeps playing at that level.
void CKSoundStreamManager::StreamFadeOut(uint8_t a_u8Slot, float a_fTarget, float a_fTime)
{
    if (a_u8Slot >= c_u8SlotCount)
    {
        return;
    }
    CKSoundStream& s = m_aStreams[a_u8Slot];
    // Update steps fades only on playing slots, and PauseStream removes the playing flag, so a
    // fade on a paused stream would not advance. It is stopped and its slot freed at once instead.
    if (s.m_u32Flags & CKSoundStream::eFlagPaused)
    {
        KSLReportStop(s);
        s.m_u32Flags = 0;
        return;
    }
    // A target that is not a number is never reached: the fade would run for ever.
    if (std::isnan(a_fTarget))
    {
        return;
    }
    s.m_u32Flags = (s.m_u32Flags & ~uint32_t(CKSoundStream::eFlagFadingIn)) | c_u32FadeOutSets;
    s.m_fFadeTarget = a_fTarget;
    if (s.m_fVolume >= a_fTarget)
    {
        // From 0.8 to 0.2 in 2 seconds gives (0.8 - 0.2) / 2 = 0.3 per second. A time of 0 or less
        // uses the instant speed and avoids the division.
        s.m_fFadeSpeed = a_fTime > 0.0f ? (s.m_fVolume - a_fTarget) / a_fTime : c_fInstantSpeed;
    }
}

// The pointer must not be null. In low-volume mode the target is scaled but the base keeps the
// full value: a volume of 1.0 with factor 0.3 aims at 0.3 and remembers 1.0 for when the mode
// ends.
void CKSoundStreamManager::StreamFadeIn(CKSoundStream* a_pStream, float a_fVolume, float a_fTime)
{
    CKSoundStream& s = *a_pStream;
    float const fTarget = m_bLowMode ? m_fLowFactor * a_fVolume : a_fVolume;
    if (a_fVolume < s.m_fVolume || std::isnan(fTarget))
    {
        return;  // lower, or a target never reached (not a number)
    }
    s.m_fFadeTarget = fTarget;
    s.m_fBaseVolume = a_fVolume;
    // A fade-in already running keeps its speed and only gets the new target and base, so repeated
    // calls do not restart it.
    if (!(s.m_u32Flags & CKSoundStream::eFlagFadingIn))
    {
        s.m_u32Flags = (s.m_u32Flags & ~c_u32FadeInClears) | c_u32FadeInSets;
        s.m_fFadeSpeed = a_fTime > 0.0f ? (a_fVolume - s.m_fVolume) / a_fTime : c_fInstantSpeed;
    }
}

void CKSoundStreamManager::StreamFadeIn(uint8_t a_u8Slot, float a_fVolume, float a_fTime)
{
    if (a_u8Slot < c_u8SlotCount)
    {
        StreamFadeIn(&m_aStreams[a_u8Slot], a_fVolume, a_fTime);
    }
}

void CKSoundStreamManager::StreamsFadeTransition(uint8_t a_u8Out, float a_fTarget, uint8_t a_u8In, float a_fVolume,
                                                 float a_fTime)
{
    // Both halves start together and take the same time. An incoming slot out of range, such as
    // the 255 of a failed LoadStream, leaves just the fade-out.
    StreamFadeOut(a_u8Out, a_fTarget, a_fTime);
    if (a_u8In < c_u8SlotCount)
    {
        StreamFadeIn(a_u8In, a_fVolume, a_fTime);
    }
}

void CKSoundStreamManager::StopStream(uint8_t a_u8Slot)
{
    if (a_u8Slot < c_u8SlotCount)
    {
        KSLReportStop(m_aStreams[a_u8Slot]);
        // Clearing all flags also drops the loaded one, so the slot is free for the next
        // LoadStream.
        m_aStreams[a_u8Slot].m_u32Flags = 0;
    }
}

// Tells the host to stop but leaves the flags as they are, so the slot stays taken and its stream
// can be started again without LoadStream.
void CKSoundStreamManager::StopStreamWithoutUnload(uint8_t a_u8Slot)
{
    if (a_u8Slot < c_u8SlotCount)
    {
        KSLReportStop(m_aStreams[a_u8Slot]);
    }
}

void CKSoundStreamManager::UnloadStream(uint8_t a_u8Slot)
{
    if (a_u8Slot >= c_u8SlotCount)
    {
        return;
    }
    if (IKMirrorEntityHost* pHost = KSLStreamHost())
    {
        pHost->OnStreamUnload(m_aStreams[a_u8Slot]);
    }
    // Removes the loaded bit alone. Callers wanting the slot fully reset, such as UnloadStreams
    // and Update, clear all flags before calling.
    m_aStreams[a_u8Slot].m_u32Flags &= ~uint32_t(CKSoundStream::eFlagLoaded);
}

// Unlike StopAllStream, this also tells the host about the unload of each slot, after its stop.
void CKSoundStreamManager::UnloadStreams()
{
    for (uint8_t u8Slot = 0; u8Slot < c_u8SlotCount; ++u8Slot)
    {
        if (KSLLoaded(m_aStreams[u8Slot]))
        {
            KSLReportStop(m_aStreams[u8Slot]);
            m_aStreams[u8Slot].m_u32Flags = 0;
            UnloadStream(u8Slot);
        }
    }
}

void CKSoundStreamManager::StopAllStream()
{
    for (CKSoundStream& s : m_aStreams)
    {
        if (KSLLoaded(s))
        {
            KSLReportStop(s);
            s.m_u32Flags = 0;
        }
    }
}

// Frees loaded slots that are neither playing nor speech, then drops the waiting stream. Paused
// music is included, because PauseStream takes its playing flag off.
void CKSoundStreamManager::ClearWaitingStream()
{
    for (uint8_t u8Slot = 0; u8Slot < c_u8SlotCount; ++u8Slot)
    {
        uint32_t const f = m_aStreams[u8Slot].m_u32Flags;
        if ((f & CKSoundStream::eFlagLoaded) && !(f & (CKSoundStream::eFlagPlaying | CKSoundStream::eFlagSpeech)))
        {
            UnloadStream(u8Slot);
        }
    }
    m_WaitingStream.m_u32Flags &= ~uint32_t(CKSoundStream::eFlagLoaded);
}

void CKSoundStreamManager::PauseStream(uint8_t a_u8Slot)
{
    if (a_u8Slot >= c_u8SlotCount)
    {
        return;
    }
    CKSoundStream& s = m_aStreams[a_u8Slot];
    // The host hears of a pause once; pausing again only sets the same flags.
    if (!(s.m_u32Flags & CKSoundStream::eFlagPaused))
    {
        if (IKMirrorEntityHost* pHost = KSLStreamHost())
        {
            pHost->OnStreamPause(s);
        }
    }
    s.m_u32Flags = (s.m_u32Flags & ~uint32_t(CKSoundStream::eFlagPlaying)) | CKSoundStream::eFlagPaused;
}

void CKSoundStreamManager::ResumeStream(uint32_t a_u32Slot)
{
    if (a_u32Slot >= c_u8SlotCount)
    {
        return;
    }
    CKSoundStream& s = m_aStreams[a_u32Slot];
    if (KSLLoaded(s) && (s.m_u32Flags & CKSoundStream::eFlagPaused))
    {
        if (IKMirrorEntityHost* pHost = KSLStreamHost())
        {
            pHost->OnStreamResume(s);
        }
        // Puts the playing flag back, which PauseStream removed. The paused flag comes off
        // afterwards, since InternPlayStream only adds bits.
        InternPlayStream(uint8_t(a_u32Slot));
        s.m_u32Flags &= ~uint32_t(CKSoundStream::eFlagPaused);
    }
}

void CKSoundStreamManager::PauseAllStream()
{
    for (uint8_t u8Slot = 0; u8Slot < c_u8SlotCount; ++u8Slot)
    {
        uint32_t const f = m_aStreams[u8Slot].m_u32Flags;
        if ((f & CKSoundStream::eFlagLoaded) && (f & CKSoundStream::eFlagPlaying))
        {
            PauseStream(u8Slot);
        }
    }
}

// Resumes each paused slot, including those paused singly through PauseStream.
void CKSoundStreamManager::ResumeAllStream()
{
    for (uint8_t u8Slot = 0; u8Slot < c_u8SlotCount; ++u8Slot)
    {
        CKSoundStream& s = m_aStreams[u8Slot];
        if (KSLLoaded(s) && (s.m_u32Flags & CKSoundStream::eFlagPaused))
        {
            InternPlayStream(u8Slot);  // the host unpauses a paused music it is asked to play
            s.m_u32Flags &= ~uint32_t(CKSoundStream::eFlagPaused);
        }
    }
}

// Gives the loaded music slots one common volume, replacing their individual ones. Speech keeps
// its own level, and streams fading out are skipped so that the change does not lift them back up.
void CKSoundStreamManager::SetStreamsVolume(float a_fVolume)
{
    m_fStreamsVolume = a_fVolume < 0.0f ? 0.0f : a_fVolume > 1.0f ? 1.0f : a_fVolume;
    for (uint8_t u8Slot = 0; u8Slot < c_u8SlotCount; ++u8Slot)
    {
        if (!(m_aStreams[u8Slot].m_u32Flags & (CKSoundStream::eFlagSpeech | CKSoundStream::eFlagFadingOut)))
        {
            // Free slots pass the flag test too; SetStreamVolume ignores them.
            SetStreamVolume(u8Slot, m_fStreamsVolume);
        }
    }
    if (CVideoManager* pVideos = g_pYellowPages ? g_pYellowPages->GetVideoManager() : nullptr)
    {
        pVideos->SetSoundVolume(m_fStreamsVolume);
    }
}

void CKSoundStreamManager::StartLowStreamVolumeMode(float a_fFactor, float a_fTime)
{
    // Set before the loop and kept until StopLowStreamVolumeMode, so fade-ins requested in between
    // are scaled by the low factor.
    m_bLowMode = true;
    for (uint8_t u8Slot = 0; u8Slot < c_u8SlotCount; ++u8Slot)
    {
        CKSoundStream const& s = m_aStreams[u8Slot];
        uint32_t const f = s.m_u32Flags;
        if ((f & (CKSoundStream::eFlagPlaying | CKSoundStream::eFlagFadingIn)) && !(f & CKSoundStream::eFlagFadingOut))
        {
            // A base of 0.8 with factor 0.3 fades to 0.24. StreamFadeOut leaves the base at 0.8,
            // which is how the level is found again later. A factor of 0 makes it a fade to
            // silence, after which Update frees the slot.
            StreamFadeOut(u8Slot, s.m_fBaseVolume * a_fFactor, a_fTime);
        }
    }
}

void CKSoundStreamManager::StopLowStreamVolumeMode(float a_fTime)
{
    if (!m_bLowMode)
    {
        return;
    }
    // Cleared before the loop, as StreamFadeIn would otherwise scale the targets down again.
    m_bLowMode = false;
    for (uint8_t u8Slot = 0; u8Slot < c_u8SlotCount; ++u8Slot)
    {
        CKSoundStream const& s = m_aStreams[u8Slot];
        uint32_t const f = s.m_u32Flags;
        // A stream whose start was pending when the mode began was turned
        // into a fade-out it cannot run before it plays: its fade-in resumes.
        bool const bHeldBack = (f & CKSoundStream::eFlagLoaded) && (f & CKSoundStream::eFlagFadingOut) &&
                               !(f & (CKSoundStream::eFlagPlaying | CKSoundStream::eFlagPaused));
        // A target of 0 marks a stream on its way to being stopped, which must not be brought
        // back. Others rise to their base: from 0.24 to 0.8 in 2 seconds is 0.28 per second.
        if (((f & CKSoundStream::eFlagPlaying) || bHeldBack) && s.m_fFadeTarget != 0.0f)
        {
            StreamFadeIn(u8Slot, s.m_fBaseVolume, a_fTime);
        }
    }
}

// Records which streams to bring back, then silences them all. Playing streams with a handle fade
// out and are freed by Update at 0; the rest are stopped here. From then on LoadStream refuses
// until the resume.
void CKSoundStreamManager::SuspendAllStreams(float a_fTime)
{
    // Cancels a resume that was requested but not yet carried out, which would otherwise undo this
    // suspension at the next Update.
    InternResetResumeSuspendedStream();
    for (uint8_t u8Slot = 0; u8Slot < c_u8SlotCount; ++u8Slot)
    {
        CKSoundStream& s = m_aStreams[u8Slot];
        uint32_t const f = s.m_u32Flags;
        if (!(f & CKSoundStream::eFlagLoaded))
        {
            continue;
        }
        bool const bPlaying = f & CKSoundStream::eFlagPlaying, bFadingIn = f & CKSoundStream::eFlagFadingIn;
        // A stream already fading out is not recorded and so does not return. The count is not
        // reset here, so entries of an earlier suspension stay, and the limit keeps the array from
        // overflowing.
        if (!(f & CKSoundStream::eFlagFadingOut) && m_u32SuspendedCount < c_u8SlotCount)
        {
            SSuspended& entry = m_aSuspended[m_u32SuspendedCount++];
            entry.m_u32TableIndex = s.m_u32TableIndex;
            entry.m_u32Slot = u8Slot;
            // A paused or fading-in stream is brought back with or without a handle; a playing one
            // needs its handle.
            entry.m_bResume = (s.m_pHandle && (bPlaying || bFadingIn)) || (!s.m_pHandle && bFadingIn) ||
                              (f & CKSoundStream::eFlagPaused);
            entry.m_bStreaming = s.m_bStreaming;
        }
        if (s.m_pHandle && bPlaying)
        {
            StreamFadeOut(u8Slot, 0.0f, a_fTime);
        }
        else
        {
            KSLReportStop(s);
            s.m_u32Flags = 0;
        }
    }
    m_bSuspended = true;
}

// Only notes the request. The next Update with running time carries it out, so nothing resumes
// while the clock is paused.
void CKSoundStreamManager::ResumeAllSuspendedStreams(float a_fTime)
{
    m_bResumePending = true;
    m_fResumeFadeTime = a_fTime;
}

// The music service's type information lives in its own library, above this
// module, which programs of the modules alone do not link: the call through the
// yellow pages skips the sanitizer's dynamic type check.
__attribute__((no_sanitize("vptr"))) void CKSoundStreamManager::InternResumeAllSuspendedStreams(float a_fTime)
{
    // Must come first, because LoadStream returns no slot while the suspended flag is set.
    m_bSuspended = false;
    for (uint32_t i = 0; i < m_u32SuspendedCount; ++i)
    {
        SSuspended const& entry = m_aSuspended[i];
        if (!entry.m_bResume)
        {
            continue;
        }
        // The stream gets the first free slot, which may differ from the one recorded, and starts
        // from its beginning, since LoadStream resets the start position.
        uint8_t const u8Slot = LoadStream(uint8_t(entry.m_u32TableIndex), entry.m_bStreaming, 0, false, false);
        if (u8Slot != c_u8NoSlot)
        {
            StreamFadeIn(u8Slot, 1.0f, a_fTime);
        }
    }
    m_u32SuspendedCount = 0;
    if (CKSrvMusic* pMusic = g_pYellowPages ? g_pYellowPages->GetServiceMusic() : nullptr)
    {
        // Called after the loop, once the reloaded streams hold their new slots.
        pMusic->RefreshMusicIndex();
    }
    // Without this, Update would run the resume again on each call.
    InternResetResumeSuspendedStream();
}

// Clears only the request; the recorded entries and the suspended flag stay as they are.
void CKSoundStreamManager::InternResetResumeSuspendedStream()
{
    m_bResumePending = false;
    m_fResumeFadeTime = 0.0f;
}

// Moves playback settings into a slot that has just been freed. The flags are copied whole, so the
// loaded bit comes with them and marks the slot as taken. The source pointer must not be null.
void CKSoundStreamManager::PrepareWaitingStream(CKSoundStream* a_pFrom, uint8_t a_u8Slot)
{
    if (a_u8Slot >= c_u8SlotCount)
    {
        return;
    }
    CKSoundStream& s = m_aStreams[a_u8Slot];
    s.m_fBaseVolume = a_pFrom->m_fBaseVolume;
    s.m_fVolume = a_pFrom->m_fVolume;
    s.m_fFadeTarget = a_pFrom->m_fFadeTarget;
    s.m_fFadeSpeed = a_pFrom->m_fFadeSpeed;
    s.m_fLength = a_pFrom->m_fLength;
    s.m_fStartSeconds = a_pFrom->m_fStartSeconds;
    s.m_fPitch = a_pFrom->m_fPitch;
    s.m_u32Flags = a_pFrom->m_u32Flags;
    s.m_bStreaming = a_pFrom->m_bStreaming;
    std::memcpy(s.m_szFileName, a_pFrom->m_szFileName, sizeof s.m_szFileName);
}

// Advances the streams by one frame: a pending resume first, then for each loaded slot the return
// from low volume, the fade step and the delayed start. With no time object or a paused clock
// nothing moves, and pending requests wait.
void CKSoundStreamManager::Update(IKTime* a_pTime)
{
    if (!a_pTime || a_pTime->GetState() == IKTime::ePaused)
    {
        return;
    }
    if (m_bResumePending)
    {
        InternResumeAllSuspendedStreams(m_fResumeFadeTime);
    }
    float const fDelta = a_pTime->GetDelta(IKTime::eGame);  // already scaled
    // True for a single update, the first to run after the mode has ended.
    bool const bLeavingLowMode = !m_bLowMode && m_bLowModeLast;
    for (uint8_t u8Slot = 0; u8Slot < c_u8SlotCount; ++u8Slot)
    {
        CKSoundStream& s = m_aStreams[u8Slot];
        if (!KSLLoaded(s))
        {
            continue;
        }
        // a. Back from the low-volume mode: a slot not fading out returns to its
        // base volume over a second.
        uint32_t f = s.m_u32Flags;
        float const b = s.m_fBaseVolume, v = s.m_fVolume;
        // Slots that StopLowStreamVolumeMode has already sent back to their base are left out by
        // the target test, so its fade time is respected.
        if (bLeavingLowMode && !(f & CKSoundStream::eFlagFadingOut) && b != v &&
            !((f & CKSoundStream::eFlagFadingIn) && s.m_fFadeTarget == b) && b >= v)
        {
            s.m_fFadeTarget = b;
            if (!(f & CKSoundStream::eFlagFadingIn))
            {
                s.m_u32Flags = (f & ~c_u32FadeInClears) | c_u32FadeInSets;
                // The distance taken as a speed makes the fade last one second: from 0.3 to 1.0 it
                // is 0.7 per second.
                s.m_fFadeSpeed = b - v;
            }
        }
        // b. The fade steps.
        f = s.m_u32Flags;
        IKMirrorEntityHost* pHost = KSLStreamHost();
        if ((f & CKSoundStream::eFlagPlaying) && (f & CKSoundStream::eFlagChanging))
        {
            if (f & CKSoundStream::eFlagFadingIn)
            {
                s.m_fVolume += s.m_fFadeSpeed * fDelta;
                // The last step usually overshoots, so the volume is set to the target exactly
                // before the host is told.
                if (s.m_fVolume >= s.m_fFadeTarget)
                {
                    s.m_fVolume = s.m_fFadeTarget;
                    s.m_u32Flags &= ~c_u32FadeInSets;
                }
                if (pHost)
                {
                    pHost->StreamUpdate(s);
                }
            }
            else if (f & CKSoundStream::eFlagFadingOut)
            {
                // At 0.3 per second and a delta of 0.02 seconds the volume drops by 0.006.
                s.m_fVolume -= s.m_fFadeSpeed * fDelta;
                if (pHost)
                {
                    pHost->StreamUpdate(s);
                }
                if (s.m_fVolume <= s.m_fFadeTarget)
                {
                    s.m_fVolume = s.m_fFadeTarget;
                    s.m_u32Flags &= ~c_u32FadeOutSets;
                    // Above 0 the stream plays on at its reduced level, as low-volume mode needs.
                    // At 0 the slot is emptied first and only then given to the waiting stream,
                    // whose flags would otherwise be wiped.
                    if (s.m_fFadeTarget <= 0.0f)
                    {
                        KSLReportStop(s);
                        s.m_u32Flags = 0;
                        UnloadStream(u8Slot);
                        if (KSLLoaded(m_WaitingStream))
                        {
                            PrepareWaitingStream(&m_WaitingStream, u8Slot);
                            // Taken off so that the waiting stream is not handed to the next slot
                            // that fades out as well.
                            m_WaitingStream.m_u32Flags &= ~uint32_t(CKSoundStream::eFlagLoaded);
                        }
                    }
                }
            }
            else
            {
                s.m_u32Flags &= ~uint32_t(CKSoundStream::eFlagChanging);
            }
        }
        // c. A loaded stream asked to fade in starts now, at its volume.
        f = s.m_u32Flags;
        if (!(f & CKSoundStream::eFlagPlaying) && (f & CKSoundStream::eFlagFadingIn) && KSLLoaded(s))
        {
            // Starting at 0 keeps the base volume and the fade flags, so the rise begins with the
            // next update.
            PlayStream(u8Slot, 0.0f, false, s.m_fPitch);
        }
    }
    KDebugTextAddFormat("Stream status : %d, %d, %d, %d", 100000, 100000, 100000, KSLLoaded(m_WaitingStream) ? 1 : 0);
    // Stored last, after the loop has used the old value. The early return above skips it, so a
    // mode that ends while the clock is paused is still noticed afterwards.
    m_bLowModeLast = m_bLowMode;
}
