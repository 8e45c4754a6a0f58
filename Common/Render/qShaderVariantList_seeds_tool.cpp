// Writes the seed corpus of the variant-list fuzz target: cooking-platforms
// files written key by key by the settings-file writer (the example profile,
// platform rules, odd values, many rules, an oversized profile), list files
// of 0 to 17 bytes, and "_ShaderUse/" names one per line; commit the folder.
//   qShaderVariantList_seeds <corpus folder>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Common/Kernel/qConfigFile.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qShaderCompileParam.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
typedef std::vector<std::pair<std::string, std::string>> tVariantListKeys;

// A cooking-platforms file naming profile "P" for the shader, then its keys.
void _qVariantListSeed(std::string const& a_sFolder, std::string const& a_sName, tVariantListKeys const& a_rvProfile,
                       char const* a_szShaderKey = "Water")
{
    std::string const sPath = a_sFolder + "/" + a_sName;
    std::remove(sPath.c_str());
    ini_puts("CookVariantProfiles", a_szShaderKey, "P", sPath.c_str());
    for (auto const& r : a_rvProfile)
        ini_puts("P", r.first.c_str(), r.second.c_str(), sPath.c_str());
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qShaderVariantList_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];

    _qVariantListSeed(sFolder, "example.ini", {{"LightCount", "0/1/2"}, {"LightType0", "0/1"}, {"LightType1", "0/1"},
                                               {"Skinning", "0/1"}, {"Exclude0", "Skinning=1/LightCount=2"}});
    _qVariantListSeed(sFolder, "default.ini", {{"Skinning", "0/1"}}, "Default");
    _qVariantListSeed(sFolder, "platforms.ini", {{"Skinning", "0/1"}, {"Shadow0", "0/1"},
                                                 {"Exclude0", "PLATFORM=!Mac/Skinning=1"},
                                                 {"Exclude1", "PLATFORM=Mac/Shadow0=1"}, {"Exclude3", "Skinning=0"}});
    _qVariantListSeed(sFolder, "odd-values.ini", {{"LightCount", "//2///-1/1000000000000000000000000000000/x/9/"},
                                                  {"LightType0", ""}, {"Specular0", "-0/+1"}, {"UnknownField", "1"},
                                                  {"Exclude0", "=1/LightCount=/LightCount=6=6/LightCount=6"},
                                                  {"Exclude1", "LightCount=99999999999999999999"}});
    tVariantListKeys vRules = {{"Skinning", "0/1"}, {"LightCount", "0/1/2/3/4"}};
    for (unsigned int n = 0; n < 200; ++n)
        vRules.push_back({"Exclude" + std::to_string(n), "LightCount=" + std::to_string(n % 8)});
    _qVariantListSeed(sFolder, "many-rules.ini", vRules);
    // Every field over its whole range: far past any bound.
    tVariantListKeys vAll;
    qSShaderParamDesc const* const pFields = qCShaderCompileParam::GetParamDescriptions();
    for (unsigned int u = 0; u < qCShaderCompileParam::GetParamDescriptionsCount(); ++u)
    {
        std::string sValues = "0";
        for (unsigned int v = 1; v < (1u << pFields[u].m_uWidth); ++v)
            sValues += "/" + std::to_string(v);
        vAll.push_back({pFields[u].m_sName.m_sz, sValues});
    }
    _qVariantListSeed(sFolder, "all-fields.ini", vAll);

    for (unsigned int u = 0; u <= 17; u += 1)
    {
        std::string sBytes;
        for (unsigned int b = 0; b < u; ++b)
            sBytes += char(b * 37 + 1);
        Write(sFolder, "list-" + std::to_string(u), sBytes);
    }
    Write(sFolder, "shaderuse-names",
          "Water~5.ShaderUse\nWater~1~2.ShaderUse\nWater~5.ShaderUse.ShaderUse\nWater~abc.ShaderUse\n"
          "Water~18446744073709551616.ShaderUse\nWater~.ShaderUse\n~\n");
    return 0;
}
