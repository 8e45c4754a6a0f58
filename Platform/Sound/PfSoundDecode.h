// Decoders of the sound library: WAV (our own reader), headerless PCM and Ogg
// Vorbis (libvorbisfile reading through our own memory callbacks) turned into
// interleaved float frames, mono or stereo. They own the bytes they read and
// never read past them; malformed input fails with a result code.
#pragma once

#include "Platform/Sound/PfSound.h"

#include <cstdint>
#include <memory>
#include <vector>

// The layout of headerless PCM input.
struct PfRawFormat
{
    int32_t       m_iChannels = 0;                  // 1 or 2
    int32_t       m_iRate = 0;                      // > 0
    PfSoundFormat m_eFormat = PfFormat_None;        // PfFormat_Pcm8 (unsigned) or PfFormat_Pcm16
};

class PfSoundDecoder
{
public:
    virtual ~PfSoundDecoder() = default;
    uint32_t Channels() const { return m_uChannels; }
    uint32_t Rate() const { return m_uRate; }
    // Frames from start to end as the input states them: exact for PCM, the
    // container's claim for Ogg (0 when it states none).
    uint64_t Frames() const { return m_uFrames; }
    bool     HasExactFrames() const { return m_bExactFrames; }
    // Up to a_uFrames interleaved frames; 0 at the end of the data, -1 on a decoding error.
    virtual int64_t Read(float* a_pOut, uint32_t a_uFrames) = 0;
    virtual bool Rewind() = 0;                      // back to the first frame; false when it cannot

protected:
    uint32_t m_uChannels = 0;
    uint32_t m_uRate = 0;
    uint64_t m_uFrames = 0;
    bool     m_bExactFrames = false;
};

// The decoder of the bytes: headerless PCM when a_pRaw is given, else WAV or
// Ogg Vorbis by their signature (anything else: PfErr::Format).
PfResult PfSoundDecoderOpen(std::vector<uint8_t> a_vBytes, const PfRawFormat* a_pRaw,
                            std::unique_ptr<PfSoundDecoder>& a_rpDecoder);

// Frames a sound decoded whole into memory may hold (at 48 kHz, 46 minutes).
constexpr uint64_t c_uPfSoundMaxSampleFrames = uint64_t(1) << 27;

// Decodes from the current position to the end into a_rvFrames (interleaved),
// followed by one guard frame repeating the last one, so interpolation may
// read one frame past the end. Fails with PfErr::TooLarge past a_uMaxFrames
// and with PfErr::FileBad when the input holds no frame.
PfResult PfSoundDecodeAll(PfSoundDecoder& a_rDecoder, uint64_t a_uMaxFrames, std::vector<float>& a_rvFrames,
                          uint64_t& a_ruFrames);
