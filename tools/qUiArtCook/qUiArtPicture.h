// Pictures drawn by code and the writers that put them, and materials, into a
// resource tree as cooked data: shared by the art cook and the content maker,
// so every drawn picture goes out one way. Tools only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Common/Render/qMaterial.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResourceCooking.h"

// RGBA8 pixels, rows from the top.
struct qSUiArtImage
{
    unsigned int m_uWidth, m_uHeight;
    std::vector<uint8_t> m_vPixels;

    qSUiArtImage(unsigned int a_uWidth, unsigned int a_uHeight)
        : m_uWidth(a_uWidth), m_uHeight(a_uHeight), m_vPixels(size_t(a_uWidth) * a_uHeight * 4, 0)
    {
    }
    void Fill(unsigned int a_uX, unsigned int a_uY, unsigned int a_uW, unsigned int a_uH, uint32_t a_uRgba)
    {
        for (unsigned int y = a_uY; y < a_uY + a_uH && y < m_uHeight; ++y)
            for (unsigned int x = a_uX; x < a_uX + a_uW && x < m_uWidth; ++x)
            {
                uint8_t* const p = &m_vPixels[(size_t(y) * m_uWidth + x) * 4];
                p[0] = uint8_t(a_uRgba >> 24);
                p[1] = uint8_t(a_uRgba >> 16);
                p[2] = uint8_t(a_uRgba >> 8);
                p[3] = uint8_t(a_uRgba);
            }
    }
    // A flat cell inside a border of the given width in a darker shade.
    void Cell(unsigned int a_uX, unsigned int a_uY, unsigned int a_uW, unsigned int a_uH, unsigned int a_uBorder,
              uint32_t a_uRgba)
    {
        uint32_t const uDark = ((((a_uRgba >> 24) & 0xFF) / 2) << 24) | ((((a_uRgba >> 16) & 0xFF) / 2) << 16) |
                               ((((a_uRgba >> 8) & 0xFF) / 2) << 8) | (a_uRgba & 0xFF);
        Fill(a_uX, a_uY, a_uW, a_uH, uDark);
        Fill(a_uX + a_uBorder, a_uY + a_uBorder, a_uW - 2 * a_uBorder, a_uH - 2 * a_uBorder, a_uRgba);
    }
    // The colour laid over the pixel with its alpha times the coverage (0 to 1),
    // straight alpha; outside the picture nothing happens.
    void Blend(int a_iX, int a_iY, uint32_t a_uRgba, float a_fCoverage)
    {
        if (a_iX < 0 || a_iY < 0 || unsigned(a_iX) >= m_uWidth || unsigned(a_iY) >= m_uHeight || !(a_fCoverage > 0.0f))
            return;
        uint8_t* const p = &m_vPixels[(size_t(a_iY) * m_uWidth + unsigned(a_iX)) * 4];
        float const fSrc = float(a_uRgba & 0xFF) / 255.0f * (a_fCoverage < 1.0f ? a_fCoverage : 1.0f);
        float const fDst = float(p[3]) / 255.0f;
        float const fOut = fSrc + fDst * (1.0f - fSrc);
        if (!(fOut > 0.0f))
            return;
        for (unsigned int c = 0; c < 3; ++c)
        {
            float const fS = float((a_uRgba >> (24 - 8 * c)) & 0xFF);
            p[c] = uint8_t((fS * fSrc + float(p[c]) * fDst * (1.0f - fSrc)) / fOut + 0.5f);
        }
        p[3] = uint8_t(fOut * 255.0f + 0.5f);
    }
};

// The cooked texture of the entry (added to the archive when missing); false
// when the archive is missing or the file cannot be written.
inline bool qUiArtWriteTexture(std::string const& a_sArchive, std::string const& a_sStream, qSUiArtImage const& a_roImage)
{
    qCArchive* const pArchive = g_oArchiveManager.FindArchive(qCTStr<char>(a_sArchive.c_str()), false);
    if (!pArchive)
        return false;
    if (!pArchive->FindEntry(qCTStr<char>(a_sStream.c_str())))
        pArchive->AddEntry(qCTStr<char>(), qCTStr<char>(a_sStream.c_str()));
    qCResourceRef const oRef(qCTStr<char>(a_sArchive.c_str()), qCTStr<char>(a_sStream.c_str()),
                             qCTRegisterClass<qCTexture>::MetaClass(), false);
    return qWriteCookedTexture(oRef, qCUInt2(a_roImage.m_uWidth, a_roImage.m_uHeight), qSTexturePixelFormat::RGBA8,
                               a_roImage.m_vPixels.data(), a_roImage.m_vPixels.size());
}

// The material as the cooked data of its entry (added when missing), where loads look.
inline bool qUiArtWriteMaterial(std::string const& a_sArchive, std::string const& a_sStream, qCMaterial& a_roMaterial)
{
    qCArchive* const pArchive = g_oArchiveManager.FindArchive(qCTStr<char>(a_sArchive.c_str()), false);
    if (!pArchive)
        return false;
    if (!pArchive->FindEntry(qCTStr<char>(a_sStream.c_str())))
        pArchive->AddEntry(qCTStr<char>(), qCTStr<char>(a_sStream.c_str()));
    qCResourceRef const oRef(qCTStr<char>(a_sArchive.c_str()), qCTStr<char>(a_sStream.c_str()),
                             qCTRegisterClass<qCMaterial>::MetaClass(), false);
    qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef);
    if (!pEntry)
        return false;
    qCResourceCookingInfo const oInfo(*oRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension,
                                      "_Cooking"_qs, nullptr, &qCCookingPlatform::PfmEditor);
    return qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath) &&
           qISerializable::SaveContentToFile(a_roMaterial, oInfo.m_sCookedFilePath.m_sz, true);
}
