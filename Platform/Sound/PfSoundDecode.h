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

// Float frames left unset when made: every one is decoded into before it is read.
template <class T>
struct PfNoInitAllocator : std::allocator<T>
{
    PfNoInitAllocator() = default;
    template <class U>
    PfNoInitAllocator(const PfNoInitAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* a_p) noexcept
    {
        ::new (static_cast<void*>(a_p)) U;
    }
    template <class U, class... A>
    void construct(U* a_p, A&&... a_rArgs)
    {
        ::new (static_cast<void*>(a_p)) U(std::forward<A>(a_rArgs)...);
    }
};
using PfSoundFrames = std::vector<float, PfNoInitAllocator<float>>;

// The bytes a decoder reads: its own, or the caller's, which must then
// outlive the decoder.
struct PfSoundBytes
{
    PfSoundBytes() = default;
    PfSoundBytes(std::vector<uint8_t> a_vOwned)
        : m_vOwned(std::move(a_vOwned)), m_pData(m_vOwned.data()), m_uSize(m_vOwned.size())
    {
    }
    PfSoundBytes(const uint8_t* a_pBorrowed, size_t a_uSize) : m_pData(a_pBorrowed), m_uSize(a_uSize) {}

    std::vector<uint8_t> m_vOwned;                  // a moved vector keeps its buffer: m_pData stays valid
    const uint8_t* m_pData = nullptr;
    size_t m_uSize = 0;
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
    uint64_t InputBytes() const { return m_uInputBytes; }
    // Up to a_uFrames interleaved frames; 0 at the end of the data, -1 on a decoding error.
    virtual int64_t Read(float* a_pOut, uint32_t a_uFrames) = 0;
    virtual bool Rewind() = 0;                      // back to the first frame; false when it cannot

protected:
    uint32_t m_uChannels = 0;
    uint32_t m_uRate = 0;
    uint64_t m_uFrames = 0;
    bool     m_bExactFrames = false;
    uint64_t m_uInputBytes = 0;
};

// The decoder of the bytes: headerless PCM when a_pRaw is given, else WAV or
// Ogg Vorbis by their signature (anything else: PfErr::Format).
PfResult PfSoundDecoderOpen(PfSoundBytes a_oBytes, const PfRawFormat* a_pRaw,
                            std::unique_ptr<PfSoundDecoder>& a_rpDecoder);

// Frames a sound decoded whole into memory may hold (at 48 kHz, 46 minutes).
constexpr uint64_t c_uPfSoundMaxSampleFrames = uint64_t(1) << 27;

// Decodes from the current position to the end into a_rvFrames (interleaved),
// followed by one guard frame repeating the last one, so interpolation may
// read one frame past the end. Fails with PfErr::TooLarge past a_uMaxFrames
// and with PfErr::FileBad when the input holds no frame. Room is taken for
// what the input states, as far as its size makes it believable.
PfResult PfSoundDecodeAll(PfSoundDecoder& a_rDecoder, uint64_t a_uMaxFrames, PfSoundFrames& a_rvFrames,
                          uint64_t& a_ruFrames);
