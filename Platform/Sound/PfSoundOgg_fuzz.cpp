// Fuzz target of Ogg input as a stream meets it: libvorbisfile reading
// through our callbacks, decoded in ring-sized pieces, rewound once at the
// end as a looping stream is.
#include "Platform/Sound/PfSoundDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_uSize)
{
    std::unique_ptr<PfSoundDecoder> pDecoder;
    if (PfSoundDecoderOpen(std::vector<uint8_t>(a_pData, a_pData + a_uSize), nullptr, pDecoder) != PfErr::Ok)
        return 0;
    std::vector<float> vPiece(4096 * size_t(pDecoder->Channels()));
    uint64_t uFrames = 0;
    bool bRewound = false;
    while (uFrames < (1 << 20))
    {
        const int64_t iRead = pDecoder->Read(vPiece.data(), 4096);
        if (iRead > 0)
        {
            uFrames += uint64_t(iRead);
            continue;
        }
        if (iRead < 0 || bRewound || !pDecoder->Rewind())
            break;
        bRewound = true;
    }
    return 0;
}
