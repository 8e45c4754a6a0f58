// Fuzz target of the sound library's file readers as a sample load meets
// them: any bytes opened by signature (WAV, Ogg Vorbis, or refused) and
// decoded whole into memory, then the same bytes as headerless PCM.
#include "Platform/Sound/PfSoundDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_uSize)
{
    const std::vector<uint8_t> vBytes(a_pData, a_pData + a_uSize);
    std::unique_ptr<PfSoundDecoder> pDecoder;
    PfSoundFrames vFrames;
    uint64_t uFrames = 0;
    if (PfSoundDecoderOpen(vBytes, nullptr, pDecoder) == PfErr::Ok)
        PfSoundDecodeAll(*pDecoder, 1 << 20, vFrames, uFrames);
    const PfRawFormat oRaw { 1 + int32_t(a_uSize & 1), 22050, (a_uSize & 2) ? PfFormat_Pcm16 : PfFormat_Pcm8 };
    if (PfSoundDecoderOpen(vBytes, &oRaw, pDecoder) == PfErr::Ok)
        PfSoundDecodeAll(*pDecoder, 1 << 20, vFrames, uFrames);
    return 0;
}
