// Feeds any bytes to the Theora decoder as an ".ogv" file: opened without
// audio into RGBA and with audio into YUV, then played in 1/25 s steps. Each
// open must answer; an opened file must give a display rectangle inside its
// frame and every step must return (a bounded number of them is played);
// never a crash, a leak or a write past the frame buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Theora/qTheoraVideoDecoder.h"

namespace
{
// Frames past this many pixels are opened but not played: the decoder's own
// limit (8192 on a side) would make each input cost a quarter gigabyte.
constexpr size_t c_uTheoraFuzzMaxPixels = 2048 * 2048;
constexpr unsigned int c_uTheoraFuzzMaxSteps = 4000;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    static qCTestFolder s_oFolder;
    (void)s_bStarted;
    std::string const sPath = s_oFolder / "fuzz.ogv";
    qCTestFolder::Write(sPath, std::string(reinterpret_cast<char const*>(a_pData), a_sSize));
    for (bool bAudio : {false, true})
    {
        qCTheoraVideoDecoder oDecoder;
        if (!oDecoder.Open(qCTStr<char>(sPath.c_str()), bAudio,
                           bAudio ? qEVideoDecodeOutput::YUV : qEVideoDecodeOutput::RGBA))
            continue;
        qCUInt2 const oFrame = oDecoder.GetBufferSize(), oSize = oDecoder.GetDisplaySize();
        qCUInt2 const oOffset = oDecoder.GetDisplayOffset();
        if (oFrame.m_uX == 0 || oFrame.m_uY == 0 || oOffset.m_uX + oSize.m_uX > oFrame.m_uX
            || oOffset.m_uY + oSize.m_uY > oFrame.m_uY)
            std::abort();
        size_t const uPixels = size_t(oFrame.m_uX) * oFrame.m_uY;
        if (uPixels > c_uTheoraFuzzMaxPixels)
            continue;
        std::vector<uint8_t> vPixels(uPixels * 4);
        oDecoder.Start(0.0f);
        for (unsigned int u = 0; u < c_uTheoraFuzzMaxSteps && !oDecoder.IsFinished(); ++u)
            if (oDecoder.Progress(0.04f, vPixels.data()) > qIVideoDecoder::End)
                std::abort();
        oDecoder.Stop();
        oDecoder.Close();
    }
    return 0;
}
