// Opening sounds and feeding streams: the loader thread opens non-blocking
// sounds; the stream thread keeps every stream's ring filled, woken by the
// mixer when a ring falls below half. Both decode outside the system lock.
#include "Platform/Sound/PfSound_local.h"

#include <algorithm>
#include <cstdio>

namespace
{
    // Turns load jobs into playable sounds and keeps the rings of streamed sounds supplied. A
    // job's bytes go to a decoder, which either decodes the whole sound at once or stays with the
    // stream to fill its ring piece by piece. The loader thread takes jobs from a queue, opens
    // them without a lock and then publishes the sound; the stream thread sleeps on a semaphore
    // and tops up the listed streams when woken. Where locks nest, the loader lock comes before
    // the streams lock or the system lock, and the streams lock before a stream's decode lock.
    PfResult _pfSoundStreamReadFile(const std::string& a_rsPath, std::vector<uint8_t>& a_rvBytes)
    {
        FILE* pFile = std::fopen(a_rsPath.c_str(), "rb");
        if (!pFile)
            return PfErr::FileNotFound;
        // Stays the result unless each step below succeeds, so a failed seek, size query or short
        // read all end as FileRead. An empty file passes as Ok with no bytes and is left to the
        // decoder to judge.
        PfResult iResult = PfErr::FileRead;
        if (std::fseek(pFile, 0, SEEK_END) == 0)
        {
            const long lSize = std::ftell(pFile);
            if (lSize >= 0 && std::fseek(pFile, 0, SEEK_SET) == 0)
            {
                a_rvBytes.resize(size_t(lSize));
                if (std::fread(a_rvBytes.data(), 1, a_rvBytes.size(), pFile) == a_rvBytes.size() &&
                    std::ferror(pFile) == 0)
                    iResult = PfErr::Ok;
            }
        }
        std::fclose(pFile);
        return iResult;
    }

    // Decodes into the free part of the ring until it is full or the data
    // ends; the caller holds the stream's decode lock (or owns it alone).
    void _pfSoundStreamFill(PfStream& a_rStream, uint32_t a_uChannels)
    {
        PfStreamRing& rRing = a_rStream.m_oRing;
        bool bSinceRewind = true;                   // a rewind that yields nothing is the end, not a loop
        while (!rRing.m_bEnd.load(std::memory_order_relaxed))
        {
            const uint64_t uWritten = rRing.m_uWritten.load(std::memory_order_relaxed);
            // Both counters only grow while a stream plays and are not wrapped, so their
            // difference is the number of frames waiting. The acquire load makes sure the reader
            // is done with the frames about to be overwritten.
            const uint64_t uFree = PfStreamRing::c_uFrames - (uWritten - rRing.m_uRead.load(std::memory_order_acquire));
            if (uFree == 0)
                return;
            // The mask wraps the counter to a place in the ring, which needs a ring size that is a
            // power of two. With a ring of 8, 13 written and 9 read, 4 frames are free and writing
            // starts at 5; only 3 fit before the ring's end, so the last one waits for the next
            // round.
            const uint64_t uAt = uWritten & PfStreamRing::c_uMask;
            const uint32_t uCount = uint32_t(std::min<uint64_t>({ uFree, PfStreamRing::c_uFrames - uAt, 4096 }));
            const int64_t iRead = a_rStream.m_pDecoder->Read(rRing.m_pFrames.get() + uAt * a_uChannels, uCount);
            if (iRead > 0)
            {
                // Released only after the samples are in place, so a reader that acquires the new
                // count finds them decoded.
                rRing.m_uWritten.store(uWritten + uint64_t(iRead), std::memory_order_release);
                bSinceRewind = false;
                continue;
            }
            const int iLoops = a_rStream.m_iLoopsLeft.load();
            // Only a clean end (0) may loop; a negative read is an error and falls through to the
            // end flag. A positive count drops by one with each rewind, 2 to 1 to 0, while a
            // negative count is left alone and does not run out.
            if (iRead == 0 && iLoops != 0 && !bSinceRewind && a_rStream.m_pDecoder->Rewind())
            {
                if (iLoops > 0)
                    a_rStream.m_iLoopsLeft.store(iLoops - 1);
                bSinceRewind = true;
                continue;
            }
            rRing.m_bEnd.store(true, std::memory_order_release);   // the end, or a decoding error
        }
    }
}

// Runs without taking a lock, since decoding may be slow. The sound's fields are set only once
// opening, and for a full decode the decoding too, has succeeded; an error returns before the
// sound or the memory count is touched.
PfResult PfSoundSystemImpl::OpenSound(PfLoadJob& a_rJob)
{
    if (!a_rJob.m_sPath.empty())
    {
        std::vector<uint8_t> vBytes;
        const PfResult iRead = _pfSoundStreamReadFile(a_rJob.m_sPath, vBytes);
        if (iRead != PfErr::Ok)
            return iRead;
        a_rJob.m_oBytes = PfSoundBytes(std::move(vBytes));
    }
    std::unique_ptr<PfSoundDecoder> pDecoder;
    // A raw job passes its format description along; for others the null pointer leaves the
    // decoder to find the format in the data. The bytes are moved, so the job no longer holds them
    // afterwards.
    const PfResult iOpen = PfSoundDecoderOpen(std::move(a_rJob.m_oBytes), a_rJob.m_bRaw ? &a_rJob.m_oRaw : nullptr, pDecoder);
    if (iOpen != PfErr::Ok)
        return iOpen;
    PfSoundImpl& rSound = *a_rJob.m_pSound;
    const uint32_t uChannels = pDecoder->Channels();
    int64_t iBytes = 0;
    if (rSound.IsStream())
    {
        auto pStream = std::make_unique<PfStream>();
        pStream->m_oRing.m_pFrames = std::make_unique<float[]>(size_t(PfStreamRing::c_uFrames) * uChannels);
        const int iLoops = (a_rJob.m_uMode & PfMode::Loop) ? -1 : 0;   // a new sound's loop count
        pStream->m_iLoopsLeft = iLoops;
        // Notes the loop count the ring is being filled under, as looped data may already lie
        // decoded ahead in it. RestartStream keeps this in step.
        pStream->m_iFilledForLoops = iLoops;
        // Length and rate must be read before the decoder is moved into the stream below.
        rSound.m_uFrames = pDecoder->Frames();
        rSound.m_uRate = pDecoder->Rate();
        pStream->m_pDecoder = std::move(pDecoder);
        _pfSoundStreamFill(*pStream, uChannels);    // nobody else sees it yet
        // A stream is charged for its ring, not its length: 4 bytes per sample, so 8 per frame in
        // stereo.
        iBytes = int64_t(sizeof(float)) * PfStreamRing::c_uFrames * uChannels;
        rSound.m_pStream = std::move(pStream);
    }
    else
    {
        PfSoundFrames vFrames;
        uint64_t uFrames = 0;
        const PfResult iDecode = PfSoundDecodeAll(*pDecoder, c_uPfSoundMaxSampleFrames, vFrames, uFrames);
        if (iDecode != PfErr::Ok)
            return iDecode;
        // The charge below goes by capacity, so spare room is given back first.
        vFrames.shrink_to_fit();
        rSound.m_uFrames = uFrames;
        rSound.m_uRate = pDecoder->Rate();
        iBytes = int64_t(sizeof(float) * vFrames.capacity());
        rSound.m_vFrames = std::move(vFrames);
    }
    rSound.m_uChannels = uChannels;
    rSound.m_iBytes = iBytes;
    PfSoundMemoryAdd(iBytes);
    return PfErr::Ok;
}

void PfSoundSystemImpl::PublishSound(PfSoundImpl& a_rSound, PfResult a_iResult)
{
    // A stream is listed before it is marked ready, so whoever sees it ready can count on the
    // stream thread serving it. A failed one must stay out, because StreamMain uses m_pStream
    // without a check.
    if (a_iResult == PfErr::Ok && a_rSound.IsStream())
        AddStream(a_rSound);
    std::lock_guard<std::mutex> oLock(m_oLock);
    // The release store comes last: a thread that acquires Ready also sees the fields OpenSound
    // filled in.
    a_rSound.m_iOpenState.store(a_iResult == PfErr::Ok ? PfOpenState_Ready : PfOpenState_Error,
                                std::memory_order_release);
}

bool PfSoundSystemImpl::StartThreads()
{
    // Both flags are cleared before the threads exist, so a start after a stop does not quit at
    // once.
    m_bLoaderQuit = false;
    m_bStreamQuit = false;
    m_pStreamWake = Pf::SemaphoreCreate();
    if (!m_pStreamWake)
        return false;
    try
    {
        m_oLoader = std::thread(&PfSoundSystemImpl::LoaderMain, this);
        m_oStreamer = std::thread(&PfSoundSystemImpl::StreamMain, this);
    }
    catch (const std::system_error&)
    {
        // If the second thread fails to start, the first is already running; StopThreads copes
        // with that, as it joins only what is joinable.
        return false;
    }
    return true;
}

void PfSoundSystemImpl::StopThreads()
{
    {
        std::lock_guard<std::mutex> oLock(m_oLoadLock);
        // Set under the lock so the loader cannot miss it between testing its condition and going
        // to sleep.
        m_bLoaderQuit = true;
        m_dLoadJobs.clear();                        // their sounds stay listed and are freed by close
    }
    m_oLoadWake.notify_all();
    // The loader goes first, as a job in progress is still finished and may add a stream. The
    // semaphore is destroyed only when neither thread can use it any more.
    if (m_oLoader.joinable())
        m_oLoader.join();
    m_bStreamQuit = true;
    if (m_pStreamWake)
        Pf::SemaphoreSignal(m_pStreamWake, 1);
    if (m_oStreamer.joinable())
        m_oStreamer.join();
    Pf::SemaphoreDestroy(m_pStreamWake);
    m_pStreamWake = nullptr;
}

void PfSoundSystemImpl::LoaderMain()
{
    for (;;)
    {
        PfLoadJob oJob;
        {
            std::unique_lock<std::mutex> oLock(m_oLoadLock);
            m_oLoadWake.wait(oLock, [this] { return m_bLoaderQuit || !m_dLoadJobs.empty(); });
            if (m_bLoaderQuit)
                return;
            oJob = std::move(m_dLoadJobs.front());
            m_dLoadJobs.pop_front();
            // Set under the same lock as the pop, so DropLoadJob finds the sound either in the
            // queue or here, with no gap between.
            m_pLoading = oJob.m_pSound;
        }
        const PfResult iResult = OpenSound(oJob);
        PfSoundImpl* pSound = oJob.m_pSound;
        bool bDrop;
        {
            // Under the loader lock, so a release waits for the sound to be published.
            std::lock_guard<std::mutex> oLock(m_oLoadLock);
            m_pLoading = nullptr;
            // Copied while locked: once published, the sound may be released by another thread, so
            // it is not touched after this block unless the loader itself is to delete it.
            bDrop = pSound->m_bDropWhenLoaded;
            if (!bDrop)
                PublishSound(*pSound, iResult);
        }
        if (bDrop)
        {
            {
                // The sound leaves the list before it is deleted, so nobody walking the list under
                // the system lock meets a dead pointer.
                std::lock_guard<std::mutex> oLock(m_oLock);
                m_vSounds.erase(std::find(m_vSounds.begin(), m_vSounds.end(), pSound));
            }
            delete pSound;
        }
    }
}

void PfSoundSystemImpl::StreamMain()
{
    for (;;)
    {
        // One wake serves all streams, so extra signals are harmless: a full ring returns at once.
        Pf::SemaphoreWait(m_pStreamWake);
        if (m_bStreamQuit)
            return;
        std::lock_guard<std::mutex> oStreams(m_oStreamsLock);
        for (PfSoundImpl* pSound : m_vStreams)
        {
            PfStream& rStream = *pSound->m_pStream;
            std::lock_guard<std::mutex> oDecode(rStream.m_oDecodeLock);
            // Cleared before filling, so a request made during the fill raises a new wake; cleared
            // afterwards, it would be lost.
            rStream.m_oRing.m_bWakeAsked.store(false, std::memory_order_release);
            _pfSoundStreamFill(rStream, pSound->m_uChannels);
        }
    }
}

void PfSoundSystemImpl::AddStream(PfSoundImpl& a_rSound)
{
    std::lock_guard<std::mutex> oLock(m_oStreamsLock);
    m_vStreams.push_back(&a_rSound);
}

void PfSoundSystemImpl::RemoveStream(PfSoundImpl& a_rSound)
{
    // The stream thread fills under the streams lock: once out of the list it is never touched.
    std::lock_guard<std::mutex> oLock(m_oStreamsLock);
    const auto it = std::find(m_vStreams.begin(), m_vStreams.end(), &a_rSound);
    if (it != m_vStreams.end())
        m_vStreams.erase(it);
}

// Needs a sound whose stream exists. It only resets the state and wakes the stream thread, so the
// ring is empty until that thread has run.
void PfSoundSystemImpl::RestartStream(PfSoundImpl& a_rSound, int a_iLoops)
{
    PfStream& rStream = *a_rSound.m_pStream;
    {
        // No channel reads the ring now; the stream thread refills it from the start.
        std::lock_guard<std::mutex> oDecode(rStream.m_oDecodeLock);
        PfStreamRing& rRing = rStream.m_oRing;
        rRing.m_uRead.store(0, std::memory_order_relaxed);
        rRing.m_uWritten.store(0, std::memory_order_relaxed);
        // A failed rewind marks the stream as ended, and the fill loop then leaves the empty ring
        // alone.
        rRing.m_bEnd.store(!rStream.m_pDecoder->Rewind(), std::memory_order_release);
        rRing.m_bWakeAsked.store(false, std::memory_order_relaxed);
        rStream.m_iLoopsLeft = a_iLoops;
    }
    rStream.m_iFilledForLoops = a_iLoops;
    // Signalled after the decode lock is released, so the woken thread does not run straight into
    // it.
    Pf::SemaphoreSignal(m_pStreamWake, 1);
}

// True means the loader is busy with the sound and will delete it when done, so the caller must
// not. False means the loader will not touch it again: its job was still queued and is removed
// here, or was already finished.
bool PfSoundSystemImpl::DropLoadJob(PfSoundImpl& a_rSound)
{
    std::lock_guard<std::mutex> oLock(m_oLoadLock);
    if (m_pLoading == &a_rSound)
    {
        a_rSound.m_bDropWhenLoaded = true;
        return true;
    }
    const auto it = std::find_if(m_dLoadJobs.begin(), m_dLoadJobs.end(),
                                 [&](const PfLoadJob& a_rJob) { return a_rJob.m_pSound == &a_rSound; });
    if (it != m_dLoadJobs.end())
        m_dLoadJobs.erase(it);
    return false;
}
