// The image processors' registration and their pixel work.
#include "Common/Render/qImageProcessor.h"

// Changes images in place for texture cooking: a processor gives the image new pixels through
// SelfResize or CopyFrom, or rewrites the existing ones. Settings are read from the configuration
// set on each call, and what the caller must know about the result goes out as flags in
// qSImageProcessorOutput. The two square processors share one calculation of the side; the alpha
// fixes share one pixel loop. ProcessMip looks at the full image for the width limit alone; the
// other mip steps ignore it.
qIMPLEMENT_CLASS(qIImageProcessor);
qIMPLEMENT_CLASS(qCLogImageProcessor);
qIMPLEMENT_CLASS(qCMaxSizeImageProcessor);
qIMPLEMENT_CLASS(qCOpacifyImageProcessor);
qIMPLEMENT_CLASS(qCStretchSqPow2ImageProcessor);
qIMPLEMENT_CLASS(qCBlitSqPow2ImageProcessor);
qIMPLEMENT_CLASS(qCSplitAlphaChannelYImageProcessor);
qIMPLEMENT_CLASS(qCFillTransparentAlphaImageProcessor);

namespace
{
// "MaxWidth" of the params' section; 0 (no limit) without a name, a set or the key.
unsigned int _qImageProcessorMaxWidth(qSImageProcessorParams const& a_roParams)
{
    // A missing key leaves this 0, which the callers read as no limit.
    unsigned int uMax = 0;
    if (a_roParams.m_sName.GetLength() != 0 && a_roParams.m_pConfigFileSet)
        a_roParams.m_pConfigFileSet->ReadUInt(a_roParams.m_sName.m_sz, "MaxWidth", uMax);
    return uMax;
}

// The side of the square both power-of-two processors make.
unsigned int _qImageProcessorSquareSide(qCImage const& a_roImage, qSImageProcessorParams const& a_roParams)
{
    // Without a set or keys these defaults stand, and the minimum of 1 turns an empty image into a
    // side of 1. The blit processor takes its limits from the stretch processor's section too.
    unsigned int uMin = 1, uMax = 0xFFFFFFFFu;
    if (a_roParams.m_pConfigFileSet)
    {
        a_roParams.m_pConfigFileSet->ReadUInt("qCStretchSqPow2ImageProcessor", "SizeMin", uMin);
        a_roParams.m_pConfigFileSet->ReadUInt("qCStretchSqPow2ImageProcessor", "SizeMax", uMax);
        // When the limits cross, the maximum wins: 256 and 100 become 100 and 100.
        if (uMin > uMax)
            uMin = uMax;
    }
    unsigned int uSide = a_roImage.GetWidth() > a_roImage.GetHeight() ? a_roImage.GetWidth() : a_roImage.GetHeight();
    uSide = uSide < uMin ? uMin : uSide;
    uSide = uSide > uMax ? uMax : uSide;
    // Rounding up follows the clamp, so the side can end above SizeMax: 300 x 60 with SizeMax=100
    // gives 100, then 128.
    if (uSide != 0 && (uSide & (uSide - 1)) != 0)
    {
        // 64 bits let the loop end for sides above 2^31, where a 32-bit shift would wrap to 0; the
        // result is then held at 2^31.
        unsigned long long uPow = 1;
        while (uPow < uSide)
            uPow <<= 1;
        uSide = uPow > 0x80000000ull ? 0x80000000u : static_cast<unsigned int>(uPow);
    }
    return uSide;
}

// A const image still gives writable pixels, because its buffer holds a pointer to non-const ones.
// An empty image makes no call.
template <class F>
void _qImageProcessorForEachPixel(qCImage const& a_roImage, F&& a_fnPixel)
{
    qCImageBuffer const& rPixels = a_roImage.GetPixels();
    for (uint64_t u = 0, n = rPixels.GetCount(); u < n; ++u)
        a_fnPixel(rPixels.m_ptData[u]);
}

void _qImageProcessorOpacify(qCImage const& a_roImage)
{
    _qImageProcessorForEachPixel(a_roImage, [](qCColor4u& a_rc) { a_rc.m_u8A = 255; });
}

void _qImageProcessorFillPartial(qCImage const& a_roImage)
{
    // Alpha 0 and 255 pass unchanged, colour included; 1 to 254 become black with alpha 255.
    _qImageProcessorForEachPixel(a_roImage, [](qCColor4u& a_rc) {
        if (a_rc.m_u8A != 0 && a_rc.m_u8A != 255)
            a_rc = qCColor4u::Black;
    });
}
} // namespace

void qCLogImageProcessor::ProcessFullImage(qCImage&, qSImageProcessorParams const&, qSImageProcessorOutput&) {}
void qCLogImageProcessor::ProcessMip(qCImage const&, qCImage&, unsigned int, qSImageProcessorParams const&) {}

void qCMaxSizeImageProcessor::ProcessFullImage(qCImage& a_roImage, qSImageProcessorParams const& a_roParams,
                                               qSImageProcessorOutput&)
{
    unsigned int const uMax = _qImageProcessorMaxWidth(a_roParams);
    if (uMax == 0 || a_roImage.GetWidth() <= uMax)
        return;
    // The width exceeds uMax here, so it cannot be 0. The height is truncated: 100 x 60 limited to
    // 50 gives 50 x 30.
    float const fRatio = float(a_roImage.GetHeight()) / float(a_roImage.GetWidth());
    a_roImage.SelfResize(qCUInt2(uMax, static_cast<unsigned int>(float(uMax) * fRatio)));
}

void qCMaxSizeImageProcessor::ProcessMip(qCImage const& a_roFull, qCImage& a_roMip, unsigned int,
                                         qSImageProcessorParams const& a_roParams)
{
    unsigned int const uMax = _qImageProcessorMaxWidth(a_roParams);
    // The test is on the full image's width, so a_roFull must still have its width from before the
    // limit; one already reduced leaves the mip as it is.
    if (uMax == 0 || a_roFull.GetWidth() <= uMax)
        return;
    float const fScale = float(uMax) / float(a_roFull.GetWidth());
    a_roMip.SelfResize(qCUInt2(static_cast<unsigned int>(float(a_roMip.GetWidth()) * fScale),
                               static_cast<unsigned int>(float(a_roMip.GetHeight()) * fScale)));
}

void qCOpacifyImageProcessor::ProcessFullImage(qCImage& a_roImage, qSImageProcessorParams const&, qSImageProcessorOutput&)
{
    _qImageProcessorOpacify(a_roImage);
}

void qCOpacifyImageProcessor::ProcessMip(qCImage const&, qCImage& a_roMip, unsigned int, qSImageProcessorParams const&)
{
    _qImageProcessorOpacify(a_roMip);
}

void qCStretchSqPow2ImageProcessor::ProcessFullImage(qCImage& a_roImage, qSImageProcessorParams const& a_roParams,
                                                     qSImageProcessorOutput&)
{
    unsigned int const uSide = _qImageProcessorSquareSide(a_roImage, a_roParams);
    a_roImage.SelfResize(qCUInt2(uSide, uSide));
}

void qCStretchSqPow2ImageProcessor::ProcessMip(qCImage const&, qCImage&, unsigned int, qSImageProcessorParams const&) {}

void qCBlitSqPow2ImageProcessor::ProcessFullImage(qCImage& a_roImage, qSImageProcessorParams const& a_roParams,
                                                  qSImageProcessorOutput&)
{
    unsigned int const uSide = _qImageProcessorSquareSide(a_roImage, a_roParams);
    // An image that already is this square keeps its pixels.
    if (a_roImage.GetWidth() == uSide && a_roImage.GetHeight() == uSide)
        return;
    // Read from the source before anything changes. An empty image counts as opaque, so it becomes
    // one opaque black pixel.
    qCColor4u const cFill = a_roImage.HasAllPixelsOpaque() ? qCColor4u::Black : qCColor4u(0, 0, 0, 0);
    qCImage oSquare;
    oSquare.SetSize(qCUInt2(uSide, uSide));
    // Each pixel is written, since SetSize leaves them uninitialised. If SizeMax makes the side
    // smaller than the image, the columns and rows beyond it are cut off.
    for (unsigned int y = 0; y < uSide; ++y)
        for (unsigned int x = 0; x < uSide; ++x)
            oSquare.At(x, y) = x < a_roImage.GetWidth() && y < a_roImage.GetHeight() ? a_roImage.At(x, y) : cFill;
    a_roImage.CopyFrom(oSquare);
}

void qCBlitSqPow2ImageProcessor::ProcessMip(qCImage const&, qCImage&, unsigned int, qSImageProcessorParams const&) {}

void qCSplitAlphaChannelYImageProcessor::ProcessFullImage(qCImage& a_roImage, qSImageProcessorParams const&,
                                                          qSImageProcessorOutput& a_roOutput)
{
    // An opaque image keeps its height and sets no flag, so the flag tells a doubled picture from
    // a plain one.
    if (a_roImage.HasAllPixelsOpaque())
        return;
    a_roOutput.m_uFlags |= qSImageProcessorOutput::c_uAlphaSplit;
    unsigned int const uWidth = a_roImage.GetWidth(), uHeight = a_roImage.GetHeight();
    qCImage oSplit;
    oSplit.SetSize(qCUInt2(uWidth, 2 * uHeight));
    for (unsigned int y = 0; y < uHeight; ++y)
        for (unsigned int x = 0; x < uWidth; ++x)
        {
            // Colours go to row y, alpha as grey to row uHeight + y, both with alpha 255: a 4 x 3
            // image becomes 4 x 6.
            qCColor4u const c = a_roImage.At(x, y);
            oSplit.At(x, y) = qCColor4u(c.m_u8R, c.m_u8G, c.m_u8B, 255);
            oSplit.At(x, uHeight + y) = qCColor4u(c.m_u8A, c.m_u8A, c.m_u8A, 255);
        }
    a_roImage.CopyFrom(oSplit);
}

void qCSplitAlphaChannelYImageProcessor::ProcessMip(qCImage const&, qCImage& a_roMip, unsigned int,
                                                    qSImageProcessorParams const&)
{
    // A mip keeps its height; its alpha is overwritten, not moved below.
    _qImageProcessorOpacify(a_roMip);
}

void qCFillTransparentAlphaImageProcessor::ProcessFullImage(qCImage& a_roImage, qSImageProcessorParams const&,
                                                            qSImageProcessorOutput&)
{
    _qImageProcessorFillPartial(a_roImage);
}

void qCFillTransparentAlphaImageProcessor::ProcessMip(qCImage const&, qCImage& a_roMip, unsigned int,
                                                      qSImageProcessorParams const&)
{
    _qImageProcessorFillPartial(a_roMip);
}
