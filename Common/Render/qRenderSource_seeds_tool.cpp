// Writes the seed corpus of the render source fuzz target: cube-map and
// sprite-sheet files written key by key by the settings-file writer (whole,
// short of keys, with odd paths and numbers, both sections in one file),
// plus each one cut after every line, and animation matrix texts as the
// exporting tool prints them (line ends, short lines, odd numbers), each cut
// after every line too; commit the folder.
//   qRenderSource_seeds <corpus folder>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Common/Kernel/qConfigFile.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
typedef std::vector<std::pair<std::string, std::string>> tKeys;

// The file written by ini_puts, one key at a time, then cut after each line.
void _qRenderSourceSeed(std::string const& a_sFolder, std::string const& a_sName, char const* a_szSection,
                        tKeys const& a_rvKeys, char const* a_szSecondSection = nullptr, tKeys const& a_rvSecond = {})
{
    std::string const sPath = a_sFolder + "/" + a_sName;
    std::remove(sPath.c_str());
    for (auto const& r : a_rvKeys)
        ini_puts(a_szSection, r.first.c_str(), r.second.c_str(), sPath.c_str());
    for (auto const& r : a_rvSecond)
        ini_puts(a_szSecondSection, r.first.c_str(), r.second.c_str(), sPath.c_str());
    std::ifstream oIn(sPath, std::ios::binary);
    std::string const sWhole((std::istreambuf_iterator<char>(oIn)), std::istreambuf_iterator<char>());
    unsigned int uLine = 0;
    for (size_t u = sWhole.find('\n'); u != std::string::npos && u + 1 < sWhole.size(); u = sWhole.find('\n', u + 1))
        Write(a_sFolder, a_sName + "-cut-" + std::to_string(++uLine), sWhole.substr(0, u + 1));
}

// Matrix lines as "%f" prints them, 16 a line, then the text cut after each line.
void _qRenderSourceMatrixSeed(std::string const& a_sFolder, std::string const& a_sName, unsigned int a_uLines,
                              char const* a_szEnd, std::string const& a_sTail = "")
{
    std::string s;
    for (unsigned int u = 0; u < a_uLines; ++u)
    {
        float const f = 0.1f * float(u);
        float const af[16] = {std::cos(f), 0.0f, -std::sin(f), 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                              -std::sin(f), 0.0f, -std::cos(f), 0.0f, f, 1.5f, -2.0f * f, 1.0f};
        for (unsigned int k = 0; k < 16; ++k)
        {
            char ac[32];
            std::snprintf(ac, sizeof(ac), k == 15 ? "%f" : "%f ", static_cast<double>(af[k]));
            s += ac;
        }
        s += a_szEnd;
    }
    s += a_sTail;
    Write(a_sFolder, a_sName, s);
    unsigned int uLine = 0;
    for (size_t u = s.find('\n'); u != std::string::npos && u + 1 < s.size(); u = s.find('\n', u + 1))
        Write(a_sFolder, a_sName + "-cut-" + std::to_string(++uLine), s.substr(0, u + 1));
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qRenderSource_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];

    tKeys const vFaces = {{"Map0", "sky_px.png"}, {"Map1", "sky_nx.png"}, {"Map2", "sky_py.png"},
                          {"Map3", "sky_ny.png"}, {"Map4", "sky_pz.png"}, {"Map5", "sky_nz.png"}};
    _qRenderSourceSeed(sFolder, "cmap-six", "Maps", vFaces);
    _qRenderSourceSeed(sFolder, "cmap-odd-paths", "Maps",
                       {{"Map0", "../Other/up.png"}, {"Map1", "/abs/olute.png"}, {"Map2", ""},
                        {"Map3", "Sub/Deeper/face.png"}, {"Map4", std::string(900, 'a')}, {"Map5", "sky.cmap"}});

    tKeys const vSprites = {{"Anim0Name", "Walk"}, {"Anim0Start", "4"}, {"Anim0End", "7"},
                            {"Anim1Name", "Jump"}, {"Anim1End", "2"},   {"Anim3Name", "Lost"}};
    _qRenderSourceSeed(sFolder, "ini-sheet", "Animations", vSprites);
    _qRenderSourceSeed(sFolder, "ini-odd-ranges", "Animations",
                       {{"Anim0Name", "Back"}, {"Anim0Start", "7"}, {"Anim0End", "4"}, {"Anim1Name", "Whole"},
                        {"Anim1Start", "-2147483648"}, {"Anim1End", "2147483647"}, {"Anim2Name", "Big"},
                        {"Anim2Start", "99999999999"}, {"Anim2End", "x"}});
    _qRenderSourceSeed(sFolder, "both", "Maps", vFaces, "Animations", vSprites);

    _qRenderSourceMatrixSeed(sFolder, "anm-walk", 6, "\n");
    _qRenderSourceMatrixSeed(sFolder, "anm-crlf", 3, "\r\n");
    _qRenderSourceMatrixSeed(sFolder, "anm-short-line", 2, "\n", "1 0 0 0 0 1 0 0\n0 0 -1 0 0 0 0 1\n");
    _qRenderSourceMatrixSeed(sFolder, "anm-odd-numbers", 1, "\n",
                             "nan 0 0 0 0 1 0 0 0 0 -1 0 inf -inf 1e39 1\n1e-45 0 0 0 0 1 0 0 0 0 -1 0 0x10 2 3 1\n");
    return 0;
}
