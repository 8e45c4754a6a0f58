// The WAV reader, the headerless PCM reader and the Ogg Vorbis decoder of the
// sound library. Every size read from the input is checked against the bytes
// really there, in 64 bits, before anything is allocated or read.
#include "Platform/Sound/PfSoundDecode.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace
{
    // The top byte is widened to uint32_t before its shift: as a plain int, a byte of 0x80 or more
    // moved up by 24 would run into the sign bit.
    uint32_t _pfSoundDecodeU32(const uint8_t* a_p) { return a_p[0] | a_p[1] << 8 | a_p[2] << 16 | uint32_t(a_p[3]) << 24; }
    uint16_t _pfSoundDecodeU16(const uint8_t* a_p) { return uint16_t(a_p[0] | a_p[1] << 8); }

    // Unsigned 8-bit, signed 16- and 24-bit or 32-bit float samples, little-endian.
    class PfPcmDecoder : public PfSoundDecoder
    {
    public:
        // The caller must have proven that a_uOffset plus a_uFrames whole frames lies within the
        // bytes, because Read relies on it without looking at the size again. Both places that
        // build this decoder get the frame count by dividing the bytes present by the frame size.
        PfPcmDecoder(PfSoundBytes a_oBytes, uint64_t a_uOffset, uint64_t a_uFrames, uint32_t a_uChannels,
                     uint32_t a_uRate, uint32_t a_uBits)
            : m_oBytes(std::move(a_oBytes)), m_uOffset(a_uOffset), m_uBytesPerSample(a_uBits / 8)
        {
            m_bExactFrames = true;
            // Taken from the member, since the parameter has already been moved from.
            m_uInputBytes = m_oBytes.m_uSize;
            m_uChannels = a_uChannels;
            m_uRate = a_uRate;
            m_uFrames = a_uFrames;
        }

        int64_t Read(float* a_pOut, uint32_t a_uFrames) override
        {
            // m_uNext never passes m_uFrames, so the subtraction cannot wrap. At the end the count
            // becomes 0, which callers take as the end of the sound.
            const uint64_t uCount = std::min<uint64_t>(a_uFrames, m_uFrames - m_uNext);
            const uint64_t uSamples = uCount * m_uChannels;
            const uint8_t* p = m_oBytes.m_pData + m_uOffset + m_uNext * m_uChannels * m_uBytesPerSample;
            switch (m_uBytesPerSample)
            {
            case 1:
                // Unsigned samples have their silence at 128: 0 becomes -1.0, 128 becomes 0 and
                // 255 becomes about 0.992.
                for (uint64_t i = 0; i < uSamples; ++i)
                    a_pOut[i] = (float(p[i]) - 128.0f) * (1.0f / 128.0f);
                break;
            case 2:
                for (uint64_t i = 0; i < uSamples; ++i)
                {
                    int16_t iSample;
                    // Copied rather than read through a pointer, as nothing guarantees that the
                    // samples start at an even address.
                    std::memcpy(&iSample, p + 2 * i, 2);
                    a_pOut[i] = float(iSample) * (1.0f / 32768.0f);
                }
                break;
            case 3:
                for (uint64_t i = 0; i < uSamples; ++i, p += 3)
                {
                    // The three bytes go into the top of the word so that the shift back down by 8
                    // extends the sign. Bytes 00 00 80 give 0x80000000, then -8388608, which
                    // scales to -1.0.
                    const int32_t iSample = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
                    a_pOut[i] = float(iSample) * (1.0f / 8388608.0f);
                }
                break;
            default:
                // Only 32-bit float gets here. It is copied as it stands, so values beyond -1 to 1
                // pass through unclamped.
                std::memcpy(a_pOut, p, uSamples * 4);
                break;
            }
            m_uNext += uCount;
            return int64_t(uCount);
        }

        bool Rewind() override
        {
            m_uNext = 0;
            return true;
        }

    private:
        PfSoundBytes m_oBytes;
        uint64_t m_uOffset;
        uint32_t m_uBytesPerSample;
        uint64_t m_uNext = 0;
    };

    // Walks the chunk list, noting where the format and the data lie, and judges them only
    // afterwards, so the two may come in either order. If a chunk is repeated, the last one
    // counts. The bytes are moved out of a_roBytes only on success.
    PfResult _pfSoundDecodeWav(PfSoundBytes& a_roBytes, std::unique_ptr<PfSoundDecoder>& a_rpDecoder)
    {
        const uint8_t* p = a_roBytes.m_pData;
        const uint64_t uSize = a_roBytes.m_uSize;
        bool bFormat = false;
        uint16_t uTag = 0, uChannels = 0, uBlockAlign = 0, uBits = 0;
        uint32_t uRate = 0;
        bool bData = false;
        uint64_t uDataOffset = 0, uDataSize = 0;
        // Skips the 12-byte RIFF/WAVE header, which PfSoundDecoderOpen has checked. The size
        // stored in that header is not consulted; the real byte count bounds the walk.
        uint64_t uAt = 12;
        while (uAt + 8 <= uSize)
        {
            const uint64_t uBody = uAt + 8;
            const uint64_t uChunk = _pfSoundDecodeU32(p + uAt + 4);
            const bool bIsFormat = std::memcmp(p + uAt, "fmt ", 4) == 0;
            const bool bIsData = std::memcmp(p + uAt, "data", 4) == 0;
            // Compared by subtraction: the loop condition keeps uBody within uSize, so the right
            // side cannot wrap.
            if (uChunk > uSize - uBody)
            {
                // A cut chunk we do not need after both we do is only lost padding.
                if (bIsFormat || bIsData || !bFormat || !bData)
                    return PfErr::FileEof;
                break;
            }
            if (bIsFormat)
            {
                if (uChunk < 16)
                    return PfErr::FileBad;
                uTag = _pfSoundDecodeU16(p + uBody);
                uChannels = _pfSoundDecodeU16(p + uBody + 2);
                uRate = _pfSoundDecodeU32(p + uBody + 4);
                uBlockAlign = _pfSoundDecodeU16(p + uBody + 12);
                uBits = _pfSoundDecodeU16(p + uBody + 14);
                bFormat = true;
            }
            else if (bIsData)
            {
                uDataOffset = uBody;
                uDataSize = uChunk;
                bData = true;
            }
            // A 5-byte chunk with its body at 44 puts the next header at 50. If the pad byte of
            // the last chunk is absent, uAt lands one past the end and the loop simply stops.
            uAt = uBody + uChunk + (uChunk & 1);    // chunks are padded to an even size
        }
        if (!bFormat || !bData)
            return PfErr::FileBad;
        // Tag 1 is integer PCM and tag 3 is IEEE float; any other pairing of tag and bit depth is
        // refused as a format we do not play.
        if (!(uTag == 1 && (uBits == 8 || uBits == 16 || uBits == 24)) && !(uTag == 3 && uBits == 32))
            return PfErr::Format;
        if (uChannels < 1 || uChannels > 2)
            return uChannels == 0 ? PfErr::FileBad : PfErr::Format;
        // Stereo 16-bit must declare 4 bytes a frame. Since channels and bits are known to be
        // nonzero here, this also rules out a zero divisor below.
        if (uRate == 0 || uBlockAlign != uChannels * (uBits / 8))
            return PfErr::FileBad;
        // A partial frame at the end is dropped: 10 data bytes at 4 bytes a frame make 2 frames.
        const uint64_t uFrames = uDataSize / uBlockAlign;
        if (uFrames == 0)
            return PfErr::FileBad;
        a_rpDecoder = std::make_unique<PfPcmDecoder>(std::move(a_roBytes), uDataOffset, uFrames, uChannels, uRate,
                                                     uBits);
        return PfErr::Ok;
    }

    // Ogg Vorbis: libvorbisfile reads the bytes through these callbacks only.
    class PfOggDecoder : public PfSoundDecoder
    {
    public:
        explicit PfOggDecoder(PfSoundBytes a_oBytes) : m_oBytes(std::move(a_oBytes)) { m_uInputBytes = m_oBytes.m_uSize; }
        ~PfOggDecoder() override
        {
            // After a failed ov_open_callbacks there is nothing to clear, hence the flag.
            if (m_bOpen)
                ov_clear(&m_oFile);
        }

        // Must succeed before Read or Rewind is called. The library keeps this object's address as
        // its data source, so the decoder must stay where it is from here on.
        PfResult Open()
        {
            // The null entry is the close callback: the bytes belong to this object, and the
            // library has nothing to close.
            const ov_callbacks oCallbacks = { &PfOggDecoder::ReadBytes, &PfOggDecoder::SeekBytes, nullptr,
                                              &PfOggDecoder::TellBytes };
            const int iOpen = ov_open_callbacks(this, &m_oFile, nullptr, 0, oCallbacks);
            if (iOpen != 0)
                return iOpen == OV_ENOTVORBIS ? PfErr::Format : PfErr::FileBad;
            // Set before the checks below, so that a stream refused by them is still cleared by
            // the destructor.
            m_bOpen = true;
            const vorbis_info* pInfo = ov_info(&m_oFile, -1);
            if (!pInfo || pInfo->rate <= 0 || pInfo->channels < 1)
                return PfErr::FileBad;
            if (pInfo->channels > 2)
                return PfErr::Format;
            m_uChannels = uint32_t(pInfo->channels);
            m_uRate = pInfo->rate > 0x7fffffff ? 0x7fffffffu : uint32_t(pInfo->rate);
            const ogg_int64_t iTotal = ov_pcm_total(&m_oFile, -1);
            // ov_pcm_total answers a negative code on failure, which becomes a count of 0 here.
            m_uFrames = iTotal > 0 ? uint64_t(iTotal) : 0;
            return PfErr::Ok;
        }

        int64_t Read(float* a_pOut, uint32_t a_uFrames) override
        {
            // A hole (a lost or garbled page) is an error like any other: the file is damaged.
            float** ppPcm = nullptr;
            int iLink = 0;
            // May give fewer frames than asked for, and never more than 4096, so a short count
            // does not mean the end; only 0 does.
            const long lCount = ov_read_float(&m_oFile, &ppPcm, int(std::min<uint32_t>(a_uFrames, 4096)), &iLink);
            if (lCount <= 0)
                return lCount == 0 ? 0 : -1;
            const vorbis_info* pInfo = ov_info(&m_oFile, iLink);
            if (!pInfo || uint32_t(pInfo->channels) != m_uChannels)
                return -1;                          // a chained stream changing its layout
            // The library hands out one array per channel, in memory of its own; the output wants
            // the channels interleaved.
            for (long i = 0; i < lCount; ++i)
                for (uint32_t c = 0; c < m_uChannels; ++c)
                    a_pOut[i * m_uChannels + c] = ppPcm[c][i];
            return lCount;
        }

        bool Rewind() override { return ov_pcm_seek(&m_oFile, 0) == 0; }

    private:
        // Works like fread: it counts whole items, and 0 means the end. With 10 bytes left and
        // items of 4 it copies 8 and returns 2.
        static size_t ReadBytes(void* a_pOut, size_t a_uSize, size_t a_uCount, void* a_pSource)
        {
            PfOggDecoder& rSelf = *static_cast<PfOggDecoder*>(a_pSource);
            if (a_uSize == 0)
                return 0;
            const size_t uLeft = rSelf.m_oBytes.m_uSize - rSelf.m_uAt;
            const size_t uCount = std::min(a_uCount, uLeft / a_uSize);
            std::memcpy(a_pOut, rSelf.m_oBytes.m_pData + rSelf.m_uAt, uCount * a_uSize);
            rSelf.m_uAt += uCount * a_uSize;
            return uCount;
        }

        static int SeekBytes(void* a_pSource, ogg_int64_t a_iOffset, int a_iWhence)
        {
            PfOggDecoder& rSelf = *static_cast<PfOggDecoder*>(a_pSource);
            const int64_t iSize = int64_t(rSelf.m_oBytes.m_uSize);
            const int64_t iBase = a_iWhence == SEEK_SET ? 0 : a_iWhence == SEEK_CUR ? int64_t(rSelf.m_uAt) : iSize;
            // Allows targets from 0 to the size inclusive, without forming a sum that could
            // overflow. With 100 bytes and the position at 40, a relative seek accepts -40 to 60.
            // ReadBytes needs this, as it subtracts m_uAt from the size.
            if (a_iOffset < -iBase || a_iOffset > iSize - iBase)
                return -1;
            rSelf.m_uAt = size_t(iBase + a_iOffset);
            return 0;
        }

        static long TellBytes(void* a_pSource) { return long(static_cast<PfOggDecoder*>(a_pSource)->m_uAt); }

        PfSoundBytes m_oBytes;
        size_t m_uAt = 0;
        OggVorbis_File m_oFile {};
        bool m_bOpen = false;
    };
}

// A raw format wins over any header: the bytes are then taken as samples from the first one on,
// even if they begin with RIFF. Otherwise the leading bytes decide, not a file name. On failure
// a_rpDecoder is left null.
PfResult PfSoundDecoderOpen(PfSoundBytes a_oBytes, const PfRawFormat* a_pRaw,
                            std::unique_ptr<PfSoundDecoder>& a_rpDecoder)
{
    a_rpDecoder.reset();
    if (a_pRaw)
    {
        // Other sample formats give 0 bits and are refused with BadExInfo.
        const uint32_t uBits = a_pRaw->m_eFormat == PfFormat_Pcm8 ? 8 : a_pRaw->m_eFormat == PfFormat_Pcm16 ? 16 : 0;
        if (uBits == 0 || a_pRaw->m_iChannels < 1 || a_pRaw->m_iChannels > 2 || a_pRaw->m_iRate <= 0)
            return PfErr::BadExInfo;
        const uint64_t uFrames = a_oBytes.m_uSize / (uint64_t(a_pRaw->m_iChannels) * (uBits / 8));
        if (uFrames == 0)
            return PfErr::FileBad;
        a_rpDecoder = std::make_unique<PfPcmDecoder>(std::move(a_oBytes), 0, uFrames, uint32_t(a_pRaw->m_iChannels),
                                                     uint32_t(a_pRaw->m_iRate), uBits);
        return PfErr::Ok;
    }
    const uint8_t* p = a_oBytes.m_pData;
    // The size is tested first, so that the comparisons stay inside the input.
    if (a_oBytes.m_uSize >= 12 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WAVE", 4) == 0)
        return _pfSoundDecodeWav(a_oBytes, a_rpDecoder);
    if (a_oBytes.m_uSize >= 4 && std::memcmp(p, "OggS", 4) == 0)
    {
        auto pOgg = std::make_unique<PfOggDecoder>(std::move(a_oBytes));
        const PfResult iResult = pOgg->Open();
        if (iResult == PfErr::Ok)
            a_rpDecoder = std::move(pOgg);
        return iResult;
    }
    return PfErr::Format;
}

// Decodes from the decoder's present position, without rewinding, to the end. On success
// a_rvFrames holds one frame more than a_ruFrames says: a guard frame repeating the last one. On
// failure the outputs may hold a partial result.
PfResult PfSoundDecodeAll(PfSoundDecoder& a_rDecoder, uint64_t a_uMaxFrames, PfSoundFrames& a_rvFrames,
                          uint64_t& a_ruFrames)
{
    const uint32_t uChannels = a_rDecoder.Channels();
    a_rvFrames.clear();
    a_ruFrames = 0;
    // PCM's count is proven by its bytes; Ogg's claim may lie, so it is
    // believed only up to 32 frames a byte (more than any real bit rate gives)
    // and the buffer grows past it only when the data goes on.
    const bool bExact = a_rDecoder.HasExactFrames();
    if (bExact && a_rDecoder.Frames() > a_uMaxFrames)
        return PfErr::TooLarge;
    // A 1000-byte Ogg file claiming ten million frames gets room for at most 32000 to begin with.
    const uint64_t uClaim = bExact ? a_rDecoder.Frames()
                                   : std::min({ a_rDecoder.Frames(), 32 * a_rDecoder.InputBytes(), a_uMaxFrames });
    a_rvFrames.resize((uClaim + 1) * uChannels);
    constexpr uint32_t c_uChunk = 1 << 16;
    for (;;)
    {
        const uint64_t uRoom = a_rvFrames.size() / uChannels - 1 - a_ruFrames;   // the guard frame stays free
        if (uRoom == 0)
        {
            if (bExact)
                break;
            float afProbe[2];
            // A full buffer does not prove that the stream has ended, so one frame is asked for.
            // Two floats are enough, as the decoders here accept at most two channels.
            const int64_t iMore = a_rDecoder.Read(afProbe, 1);
            if (iMore <= 0)
            {
                if (iMore < 0)
                    return PfErr::FileBad;
                break;
            }
            // Doubling keeps repeated growth cheap, while the second term serves tiny claims. From
            // a claim of 0 in mono it gives 65538 frames: the probed one, a full chunk and the
            // guard.
            a_rvFrames.resize(std::max<uint64_t>(2 * a_rvFrames.size(), (a_ruFrames + c_uChunk + 2) * uChannels));
            // The probed frame has already left the decoder, so it must be kept or the sound would
            // lose it.
            std::copy_n(afProbe, uChannels, a_rvFrames.data() + a_ruFrames * uChannels);
            ++a_ruFrames;
            continue;
        }
        // The minimum is taken in 64 bits before the cast, so that a huge room cannot be cut down
        // to a wrong count.
        const int64_t iRead = a_rDecoder.Read(a_rvFrames.data() + a_ruFrames * uChannels,
                                              uint32_t(std::min<uint64_t>(uRoom, c_uChunk)));
        if (iRead < 0)
            return PfErr::FileBad;
        if (iRead == 0)
            break;
        a_ruFrames += uint64_t(iRead);
        if (a_ruFrames > a_uMaxFrames)
            return PfErr::TooLarge;
    }
    // Also protects the copy below, which reads the frame before a_ruFrames.
    if (a_ruFrames == 0)
        return PfErr::FileBad;
    // Trims room that a too generous claim left unused, keeping one frame for the guard.
    a_rvFrames.resize((a_ruFrames + 1) * uChannels);
    std::copy_n(a_rvFrames.data() + (a_ruFrames - 1) * uChannels, uChannels, a_rvFrames.data() + a_ruFrames * uChannels);
    return PfErr::Ok;
}
