// Test support (never in the program): the reference-image harness. A frame
// of at most 320 x 180 read back from GL or from a screenshot is compared
// with a reference the test computes or a PNG kept beside the test: each
// channel within 2/255, at most 0.1 % of the pixels outside. A failure writes
// "<name>.actual.png" and "<name>.diff.png" into the working folder (the test
// program's binary folder under ctest). With Q_REGENERATE_REFERENCE_IMAGES=1
// in the environment, a PNG reference is written from the frame instead.
#pragma once

#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/GlEngine/qGlDispatch.h"
#include "Common/Kernel/qFile_testutil.h"

// An RGBA8 image, top row first.
struct qSTestImage
{
    int iWidth = 0, iHeight = 0;
    std::vector<uint8_t> vRgba;

    static qSTestImage Filled(int a_iWidth, int a_iHeight, uint8_t a_uR, uint8_t a_uG, uint8_t a_uB, uint8_t a_uA = 255)
    {
        qSTestImage o;
        o.iWidth = a_iWidth;
        o.iHeight = a_iHeight;
        o.vRgba.resize(size_t(a_iWidth) * size_t(a_iHeight) * 4);
        for (size_t i = 0; i < o.vRgba.size(); i += 4)
        {
            o.vRgba[i] = a_uR;
            o.vRgba[i + 1] = a_uG;
            o.vRgba[i + 2] = a_uB;
            o.vRgba[i + 3] = a_uA;
        }
        return o;
    }
    uint8_t* At(int a_iX, int a_iY) { return &vRgba[(size_t(a_iY) * size_t(iWidth) + size_t(a_iX)) * 4]; }
    uint8_t const* At(int a_iX, int a_iY) const { return &vRgba[(size_t(a_iY) * size_t(iWidth) + size_t(a_iX)) * 4]; }
    void Set(int a_iX, int a_iY, uint8_t a_uR, uint8_t a_uG, uint8_t a_uB, uint8_t a_uA = 255)
    {
        uint8_t* const p = At(a_iX, a_iY);
        p[0] = a_uR;
        p[1] = a_uG;
        p[2] = a_uB;
        p[3] = a_uA;
    }
};

constexpr int c_iMaxReferenceWidth = 320, c_iMaxReferenceHeight = 180;

// The current read framebuffer's (0, 0, width, height), as RGBA, top row first.
inline qSTestImage qReadFramebuffer(int a_iWidth, int a_iHeight)
{
    qSTestImage o = qSTestImage::Filled(a_iWidth, a_iHeight, 0, 0, 0, 0);
    std::vector<uint8_t> vBottomUp(o.vRgba.size());
    g_oGl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    g_oGl.ReadPixels(0, 0, a_iWidth, a_iHeight, GL_RGBA, GL_UNSIGNED_BYTE, vBottomUp.data());
    size_t const uRow = size_t(a_iWidth) * 4;
    for (int y = 0; y < a_iHeight; ++y)
        std::copy_n(&vBottomUp[size_t(a_iHeight - 1 - y) * uRow], uRow, &o.vRgba[size_t(y) * uRow]);
    return o;
}

// A screenshot's RGB bytes (top row first) as an opaque image.
inline qSTestImage qImageFromRgb(uint8_t const* a_pRgb, int a_iWidth, int a_iHeight)
{
    qSTestImage o = qSTestImage::Filled(a_iWidth, a_iHeight, 0, 0, 0);
    for (size_t i = 0, n = size_t(a_iWidth) * size_t(a_iHeight); i < n; ++i)
    {
        o.vRgba[i * 4] = a_pRgb[i * 3];
        o.vRgba[i * 4 + 1] = a_pRgb[i * 3 + 1];
        o.vRgba[i * 4 + 2] = a_pRgb[i * 3 + 2];
    }
    return o;
}

inline bool qWritePng(std::string const& a_sPath, qSTestImage const& a_roImage)
{
    png_image oPng{};
    oPng.version = PNG_IMAGE_VERSION;
    oPng.width = png_uint_32(a_roImage.iWidth);
    oPng.height = png_uint_32(a_roImage.iHeight);
    oPng.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&oPng, a_sPath.c_str(), 0, a_roImage.vRgba.data(), 0, nullptr) != 0;
}

// False, with the image emptied, for a missing or unreadable file.
inline bool qReadPng(std::string const& a_sPath, qSTestImage& a_roImage)
{
    a_roImage = qSTestImage();
    png_image oPng{};
    oPng.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&oPng, a_sPath.c_str()))
        return false;
    oPng.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> vPixels(PNG_IMAGE_SIZE(oPng));
    if (!png_image_finish_read(&oPng, nullptr, vPixels.data(), 0, nullptr))
    {
        png_image_free(&oPng);
        return false;
    }
    a_roImage.iWidth = int(oPng.width);
    a_roImage.iHeight = int(oPng.height);
    a_roImage.vRgba = std::move(vPixels);
    return true;
}

struct qSImageComparison
{
    bool bMatch = false;
    size_t uOutside = 0;                    // pixels with a channel off by more than the tolerance
    size_t uPixels = 0;
    std::string sWhy;                       // on a mismatch
    qSTestImage oDiff;                      // red where outside, the difference times 16 elsewhere
};

inline qSImageComparison qCompareImages(qSTestImage const& a_roActual, qSTestImage const& a_roReference,
                                        int a_iTolerance = 2, double a_dMaxOutsideFraction = 0.001)
{
    qSImageComparison o;
    if (a_roActual.iWidth != a_roReference.iWidth || a_roActual.iHeight != a_roReference.iHeight)
    {
        o.sWhy = "the frame is " + std::to_string(a_roActual.iWidth) + "x" + std::to_string(a_roActual.iHeight) +
                 ", the reference " + std::to_string(a_roReference.iWidth) + "x" +
                 std::to_string(a_roReference.iHeight);
        return o;
    }
    o.uPixels = size_t(a_roActual.iWidth) * size_t(a_roActual.iHeight);
    o.oDiff = qSTestImage::Filled(a_roActual.iWidth, a_roActual.iHeight, 0, 0, 0);
    for (size_t i = 0; i < o.uPixels; ++i)
    {
        bool bOutside = false;
        for (size_t c = 0; c < 4; ++c)
        {
            int const iDelta = std::abs(int(a_roActual.vRgba[i * 4 + c]) - int(a_roReference.vRgba[i * 4 + c]));
            bOutside = bOutside || iDelta > a_iTolerance;
            if (c < 3)
                o.oDiff.vRgba[i * 4 + c] = uint8_t(std::min(255, iDelta * 16));
        }
        if (bOutside)
        {
            ++o.uOutside;
            o.oDiff.vRgba[i * 4] = 255;
            o.oDiff.vRgba[i * 4 + 1] = 0;
            o.oDiff.vRgba[i * 4 + 2] = 0;
        }
    }
    o.bMatch = double(o.uOutside) <= a_dMaxOutsideFraction * double(o.uPixels);
    if (!o.bMatch)
        o.sWhy = std::to_string(o.uOutside) + " of " + std::to_string(o.uPixels) + " pixels differ by more than " +
                 std::to_string(a_iTolerance) + "/255";
    return o;
}

inline bool qRegenerateReferenceImages() { return qTestSwitchOn("Q_REGENERATE_REFERENCE_IMAGES"); }

// The frame against a reference the test computed; a_szName names the PNGs a
// failure writes.
inline ::testing::AssertionResult qMatchesReference(qSTestImage const& a_roActual, qSTestImage const& a_roReference,
                                                    char const* a_szName)
{
    if (a_roActual.iWidth > c_iMaxReferenceWidth || a_roActual.iHeight > c_iMaxReferenceHeight)
        return ::testing::AssertionFailure() << a_szName << ": frames are compared up to 320x180";
    qSImageComparison const oResult = qCompareImages(a_roActual, a_roReference);
    if (oResult.bMatch)
        return ::testing::AssertionSuccess();
    std::string const sActual = std::string(a_szName) + ".actual.png";
    std::string const sDiff = std::string(a_szName) + ".diff.png";
    bool const bWritten = qWritePng(sActual, a_roActual) && (oResult.oDiff.vRgba.empty() || qWritePng(sDiff, oResult.oDiff));
    return ::testing::AssertionFailure() << a_szName << ": " << oResult.sWhy
                                         << (bWritten ? "; see " + sActual + " and " + sDiff : "; no PNG written");
}

// The frame against a PNG reference; regenerated from the frame on request.
inline ::testing::AssertionResult qMatchesReferencePng(qSTestImage const& a_roActual, std::string const& a_sPngPath,
                                                       char const* a_szName)
{
    if (qRegenerateReferenceImages())
    {
        if (!qWritePng(a_sPngPath, a_roActual))
            return ::testing::AssertionFailure() << "cannot write the reference " << a_sPngPath;
        return ::testing::AssertionSuccess();
    }
    qSTestImage oReference;
    if (!qReadPng(a_sPngPath, oReference))
        return ::testing::AssertionFailure() << "no reference " << a_sPngPath
                                             << " (Q_REGENERATE_REFERENCE_IMAGES=1 writes it)";
    return qMatchesReference(a_roActual, oReference, a_szName);
}
