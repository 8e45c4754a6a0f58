// Pixel operations on bare buffers and the CPU image built on them.
#include "Common/Render/qImage.h"

#include <cstring>
#include <ctime>

#include "Common/Kernel/qPlatform.h"

qCMutex g_oImageMutex;

namespace
{
// Two colours mixed, a_fT of the second.
qCColor4u _qImageMix(qCColor4u const& a_c0, qCColor4u const& a_c1, float a_fT)
{
    qCColor4u o;
    // The same pair goes in twice and the second weight is 0, so only the step from a_c0 towards
    // a_c1 counts.
    o.Lerp4(a_c0, a_c1, a_c0, a_c1, a_fT, 0.0f);
    return o;
}

// Needs a count of at least 1, since 0 - 1 would wrap; the caller returns early on an empty
// buffer. With a count of 4, -1 becomes 0 and 4 becomes 3.
unsigned int _qImageClampIndex(int a_i, unsigned int a_uCount)
{
    return a_i < 0 ? 0u : static_cast<unsigned int>(a_i) >= a_uCount ? a_uCount - 1 : static_cast<unsigned int>(a_i);
}

// A coordinate brought into [0, a_uCount] before it becomes an int: past the
// edges the sample is the edge pixel anyway, and a value no int holds (huge,
// not a number) would otherwise convert to an arbitrary column.
float _qImageClampCoordinate(float a_f, unsigned int a_uCount)
{
    // Written as a negated comparison so that a value that is not a number, for which every
    // comparison is false, also ends up as 0.
    if (!(a_f > 0.0f))
        return 0.0f;
    return a_f < float(a_uCount) ? a_f : float(a_uCount);
}
} // namespace

namespace qImage
{
void Resize(qCImageConstBuffer const& a_roSource, qCImageBuffer const& a_roDestination)
{
    // Also keeps the divisions by the destination's sides below from dividing by zero.
    if (a_roDestination.GetCount() == 0)
        return;
    if (a_roSource.GetCount() == 0)
    {
        // Nothing to sample: transparent black, as every sample of an empty
        // buffer, rather than pixels nobody wrote.
        for (uint64_t u = 0, n = a_roDestination.GetCount(); u < n; ++u)
            a_roDestination.m_ptData[u] = qCColor4u(0, 0, 0, 0);
        return;
    }
    // Integer division, so odd sides count too: 5x5 to 2x2 goes to DownScaleHalf, which gives the
    // extra column and row their share.
    if (a_roDestination.m_uWidth == a_roSource.m_uWidth / 2 && a_roDestination.m_uHeight == a_roSource.m_uHeight / 2)
    {
        DownScaleHalf(a_roSource, a_roDestination);
        return;
    }
    // Source pixels per destination pixel. Going from 4 to 8 columns gives 0.5, so x = 3 samples
    // at 1.5, midway between columns 1 and 2.
    float const fRatioX = float(a_roSource.m_uWidth) / float(a_roDestination.m_uWidth);
    float const fRatioY = float(a_roSource.m_uHeight) / float(a_roDestination.m_uHeight);
    for (unsigned int y = 0; y < a_roDestination.m_uHeight; ++y)
        for (unsigned int x = 0; x < a_roDestination.m_uWidth; ++x)
            a_roDestination.At(x, y) = GetPixelBilinear(a_roSource, float(x) * fRatioX, float(y) * fRatioY);
}

qCColor4u GetPixelBilinear(qCImageConstBuffer const& a_roBuffer, float a_fX, float a_fY)
{
    if (a_roBuffer.GetCount() == 0)
        return qCColor4u(0, 0, 0, 0);
    a_fX = _qImageClampCoordinate(a_fX, a_roBuffer.m_uWidth);
    a_fY = _qImageClampCoordinate(a_fY, a_roBuffer.m_uHeight);
    // The coordinates are not negative after the clamp, so cutting off the fraction rounds down.
    int const iX = static_cast<int>(a_fX), iY = static_cast<int>(a_fY);
    // The fraction in 256ths, from 0 to 255: a coordinate of 1.5 gives 128.
    unsigned int const uFx = _qImageClampIndex(static_cast<int>((a_fX - float(iX)) * 256.0f), 256);
    unsigned int const uFy = _qImageClampIndex(static_cast<int>((a_fY - float(iY)) * 256.0f), 256);
    // Past the last column both indices name that column, so the edge pixel is mixed with itself.
    unsigned int const uX0 = _qImageClampIndex(iX, a_roBuffer.m_uWidth), uX1 = _qImageClampIndex(iX + 1, a_roBuffer.m_uWidth);
    unsigned int const uY0 = _qImageClampIndex(iY, a_roBuffer.m_uHeight), uY1 = _qImageClampIndex(iY + 1, a_roBuffer.m_uHeight);
    qCColor4u const& c00 = a_roBuffer.At(uX0, uY0);
    qCColor4u const& c10 = a_roBuffer.At(uX1, uY0);
    qCColor4u const& c01 = a_roBuffer.At(uX0, uY1);
    qCColor4u const& c11 = a_roBuffer.At(uX1, uY1);
    // The four weights add up to 256 * 256 = 65536, which the shift by 16 divides out again. The
    // largest sum, 255 * 65536, still fits into 32 bits. With fractions 128 and 0, w00 and w10 are
    // 32768 each and the other two 0.
    unsigned int const w00 = (256 - uFx) * (256 - uFy), w10 = uFx * (256 - uFy), w01 = (256 - uFx) * uFy, w11 = uFx * uFy;
    auto const fnChannel = [&](uint8_t qCColor4u::*a_pChannel) {
        // The shift rounds down: 0 and 255 in equal parts give 127.
        return static_cast<uint8_t>((w00 * c00.*a_pChannel + w10 * c10.*a_pChannel + w01 * c01.*a_pChannel
                                     + w11 * c11.*a_pChannel) >> 16);
    };
    return qCColor4u(fnChannel(&qCColor4u::m_u8R), fnChannel(&qCColor4u::m_u8G), fnChannel(&qCColor4u::m_u8B),
                     fnChannel(&qCColor4u::m_u8A));
}

void DownScaleHalf(qCImageConstBuffer const& a_roSource, qCImageBuffer const& a_roDestination)
{
    unsigned int const uWidth = a_roDestination.m_uWidth, uHeight = a_roDestination.m_uHeight;
    // Each destination pixel reads a 2x2 block, so a source with less than twice the width or
    // height is refused and the destination stays as it was.
    if (a_roSource.m_uWidth < 2 * uWidth || a_roSource.m_uHeight < 2 * uHeight)
        return;
    bool const bOddWidth = a_roSource.m_uWidth == 2 * uWidth + 1;
    bool const bOddHeight = a_roSource.m_uHeight == 2 * uHeight + 1;
    for (unsigned int y = 0; y < uHeight; ++y)
        for (unsigned int x = 0; x < uWidth; ++x)
        {
            qCColor4u& rOut = a_roDestination.At(x, y);
            // Both weights are one half, which makes this the average of the 2x2 block.
            rOut.Lerp4(a_roSource.At(2 * x, 2 * y), a_roSource.At(2 * x + 1, 2 * y), a_roSource.At(2 * x, 2 * y + 1),
                       a_roSource.At(2 * x + 1, 2 * y + 1), 0.5f, 0.5f);
            // The extra column (row) gets a third of the weight: each of the
            // six source pixels then counts the same.
            if (bOddWidth && x == uWidth - 1)
                rOut = _qImageMix(rOut, _qImageMix(a_roSource.At(2 * x + 2, 2 * y), a_roSource.At(2 * x + 2, 2 * y + 1), 0.5f),
                                  1.0f / 3.0f);
            // From 5 rows to 2, the last output row averages rows 2 and 3 above and takes in row 4
            // here.
            if (bOddHeight && y == uHeight - 1)
                rOut = _qImageMix(rOut, _qImageMix(a_roSource.At(2 * x, 2 * y + 2), a_roSource.At(2 * x + 1, 2 * y + 2), 0.5f),
                                  1.0f / 3.0f);
        }
}

void FlipUpsideDown(qCImageBuffer const& a_roBuffer)
{
    if (a_roBuffer.m_uWidth == 0 || a_roBuffer.m_uHeight <= 1)
        return;
    size_t const sRow = size_t(a_roBuffer.m_uWidth) * sizeof(qCColor4u);
    qCBasicAllocator::qCGuard oRow(sRow, 4);
    // Half the rows is enough, as each step swaps a pair: with 5 rows, 0 and 4, then 1 and 3,
    // while row 2 stays in place.
    for (unsigned int y = 0; y < a_roBuffer.m_uHeight / 2; ++y)
    {
        qCColor4u* const pTop = &a_roBuffer.At(0, y);
        qCColor4u* const pBottom = &a_roBuffer.At(0, a_roBuffer.m_uHeight - 1 - y);
        std::memcpy(oRow.m_pBlock, pTop, sRow);
        std::memcpy(pTop, pBottom, sRow);
        std::memcpy(pBottom, oRow.m_pBlock, sRow);
    }
}
} // namespace qImage

void qCImage::Clear()
{
    if (m_oPixels.m_uWidth != 0 || m_oPixels.m_uHeight != 0)
        if (m_oPixels.m_ptData)
            m_pManager->Deallocate(m_oPixels.m_ptData, size_t(m_oPixels.GetCount()) * sizeof(qCColor4u), 4);
    m_oPixels = qCImageBuffer();
}

void qCImage::SetSize(qCUInt2 const& a_roSize)
{
    Clear();
    // Widened before multiplying, so that on a 64-bit build a large size does not wrap in 32 bits.
    size_t const sBytes = size_t(a_roSize.m_uX) * size_t(a_roSize.m_uY) * sizeof(qCColor4u);
    // A size with a zero side allocates nothing but is still stored. New pixels are not filled in
    // here; the caller has to write them.
    m_oPixels.m_ptData = sBytes ? static_cast<qCColor4u*>(m_pManager->Allocate(sBytes, 4)) : nullptr;
    m_oPixels.m_uWidth = a_roSize.m_uX;
    m_oPixels.m_uHeight = a_roSize.m_uY;
}

qCImageBuffer qCImage::StealPixels()
{
    qCImageBuffer const oPixels = m_oPixels;
    // Forgets the pixels without freeing them. The caller now owns them and must return them to
    // the same manager.
    m_oPixels = qCImageBuffer();
    return oPixels;
}

void qCImage::CopyFrom(qCImage const& a_roOther)
{
    // SetSize would free the pixels that are about to be copied.
    if (&a_roOther == this)
        return;
    SetSize(qCUInt2(a_roOther.GetWidth(), a_roOther.GetHeight()));
    if (m_oPixels.GetCount())
        std::memcpy(m_oPixels.m_ptData, a_roOther.m_oPixels.m_ptData, size_t(m_oPixels.GetCount()) * sizeof(qCColor4u));
}

void qCImage::ResizeFrom(qCImage const& a_roOther, qCUInt2 const& a_roSize)
{
    if (&a_roOther == this)
    {
        // SetSize would free the very pixels the resize reads.
        SelfResize(a_roSize);
        return;
    }
    SetSize(a_roSize);
    qImage::Resize(a_roOther.m_oPixels, m_oPixels);
}

void qCImage::SelfResize(qCUInt2 const& a_roSize)
{
    if (a_roSize.m_uX == GetWidth() && a_roSize.m_uY == GetHeight())
        return;
    // Shares this image's manager because it takes over pixels allocated there. As a separate
    // object it also keeps ResizeFrom from calling back into SelfResize.
    qCImage oCopy(*m_pManager);
    oCopy.m_oPixels = StealPixels();
    ResizeFrom(oCopy, a_roSize);
}

bool qCImage::HasAllPixelsOpaque() const
{
    for (uint64_t u = 0, n = m_oPixels.GetCount(); u < n; ++u)
        if (m_oPixels.m_ptData[u].m_u8A != 255)
            return false;
    // An image without pixels counts as opaque.
    return true;
}

qCTString<char> qCImage::TakeScreenShot(qCTStr<char> const& a_rsPath)
{
    static unsigned int s_uCounter = 0;
    qCTString<char> sPath(a_rsPath);
    if (sPath.GetLength() == 0)
    {
        qPlatform::GetExecutableFileName(sPath);
        // The counter tells apart names made within the same second.
        sPath.AddPrint("%lld-ScreenShot_%u.png", static_cast<long long>(std::time(nullptr)), ++s_uCounter);
    }
    g_oImageMutex.Lock();
    qCTString<char> sResult(sPath);
    g_oImageMutex.Unlock();
    return sResult;
}

bool qCImage::LoadFromMemory(void const*, uint64_t, unsigned int, void*)
{
    // Nothing was decoded: answering true would leave the caller an image it never got.
    g_oImageMutex.Lock();
    g_oImageMutex.Unlock();
    return false;
}

bool qCImage::LoadFromFile(qCTStr<char> const&, void*)
{
    return false;
}

bool qCImage::SaveToFile(qCTStr<char> const&) const
{
    return false;
}
