// Writes the seed corpus of the Theora fuzz target from clips the clip
// encoder makes (each chroma layout, with Vorbis, a 3-picture clip): whole,
// cut after every Ogg page and every 512 bytes, without each of the first
// pages (headers missing), with one byte flipped in each page, and reversed; commit the folder.
//   qTheoraVideo_seeds <corpus folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/qClipMaker/qClipEncoder.h"

namespace
{
void _qTheoraSeedWrite(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sBytes)
{
    std::ofstream oFile(a_sFolder + "/" + a_sName, std::ios::binary | std::ios::trunc);
    oFile.write(a_sBytes.data(), static_cast<std::streamsize>(a_sBytes.size()));
}

bool _qTheoraSeedClip(std::string const& a_sFolder, std::string const& a_sName, qSClipOptions const& a_ro)
{
    std::string const sPath = a_sFolder + "/" + a_sName;
    if (!qClipWrite(sPath, a_ro))
        return false;
    std::ifstream oIn(sPath, std::ios::binary);
    std::string const sWhole((std::istreambuf_iterator<char>(oIn)), std::istreambuf_iterator<char>());
    // Page starts: every "OggS" capture pattern.
    std::vector<size_t> vuPages;
    for (size_t u = sWhole.find("OggS"); u != std::string::npos; u = sWhole.find("OggS", u + 1))
        vuPages.push_back(u);
    vuPages.push_back(sWhole.size());
    for (size_t i = 1; i + 1 < vuPages.size(); ++i)
        _qTheoraSeedWrite(a_sFolder, a_sName + "-cut-" + std::to_string(i), sWhole.substr(0, vuPages[i]));
    // Pictures share pages: cuts inside them too.
    for (size_t u = 512; u < sWhole.size(); u += 512)
        _qTheoraSeedWrite(a_sFolder, a_sName + "-at-" + std::to_string(u), sWhole.substr(0, u));
    for (size_t i = 0; i + 1 < vuPages.size() && i < 4; ++i)
        _qTheoraSeedWrite(a_sFolder, a_sName + "-without-" + std::to_string(i),
                          sWhole.substr(0, vuPages[i]) + sWhole.substr(vuPages[i + 1]));
    for (size_t i = 0; i + 1 < vuPages.size(); ++i)
    {
        std::string s = sWhole;
        size_t const uAt = (vuPages[i] + vuPages[i + 1]) / 2;
        s[uAt] = static_cast<char>(s[uAt] ^ 0xFF);
        _qTheoraSeedWrite(a_sFolder, a_sName + "-flipped-" + std::to_string(i), s);
    }
    _qTheoraSeedWrite(a_sFolder, a_sName + "-reversed", std::string(sWhole.rbegin(), sWhole.rend()));
    return true;
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qTheoraVideo_seeds <corpus folder>\n");
        return 2;
    }
    std::string const sFolder = a_aszArgv[1];
    std::filesystem::create_directories(sFolder);
    // Small frames keep the corpus small and the fuzzer fast.
    qSClipOptions oSmall;
    oSmall.m_uFrameWidth = oSmall.m_uFrameHeight = 32;
    oSmall.m_uPicWidth = 28;
    oSmall.m_uPicHeight = 26;
    oSmall.m_uPicX = 1;
    oSmall.m_uPicY = 3;
    oSmall.m_uPictures = 6;
    bool bOk = true;
    for (unsigned int uChroma : {420u, 422u, 444u})
    {
        qSClipOptions o = oSmall;
        o.m_uChroma = uChroma;
        bOk = _qTheoraSeedClip(sFolder, "clip-" + std::to_string(uChroma), o) && bOk;
    }
    qSClipOptions oVorbis = oSmall;
    oVorbis.m_bVorbis = true;
    bOk = _qTheoraSeedClip(sFolder, "clip-vorbis", oVorbis) && bOk;
    qSClipOptions oShort = oSmall;
    oShort.m_uPictures = 3;
    bOk = _qTheoraSeedClip(sFolder, "clip-3", oShort) && bOk;
    if (!bOk)
        std::fprintf(stderr, "qTheoraVideo_seeds: a clip could not be written\n");
    return bOk ? 0 : 1;
}
