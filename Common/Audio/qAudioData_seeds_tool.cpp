// Writes the seed corpus of the audio library's object-file fuzz target:
// stored fades our own savers wrote (text and binary), with no fade, a zero, a
// negative value and a cut file. Run by scripts/object-file-seeds.sh; commit
// the folder.
//   qAudioData_seeds <corpus folder>
#include <cstdio>
#include <string>

#include "Common/Audio/qAudioData_fuzz.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_seeds.h"

qIMPLEMENT_CLASS(qCAudioDataFades);

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qAudioData_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];
    struct
    {
        char const* m_szName;
        float m_afValues[4];
    } const aCases[] = {
        {"none", {-1.0f, -1.0f, -1.0f, -1.0f}},
        {"both", {0.5f, 2.0f, 1.25f, 0.75f}},
        {"zero-negative", {0.0f, -3.0f, 4.0f, 0.0f}},
    };
    for (auto const& r : aCases)
    {
        qCAudioDataFades oFades;
        oFades.m_oFirst = {r.m_afValues[0], r.m_afValues[1]};
        oFades.m_oSecond = {r.m_afValues[2], r.m_afValues[3]};
        std::string const sBinary = SaveBinary(oFades);
        Write(sFolder, std::string(r.m_szName) + ".ot", SaveText(oFades));
        Write(sFolder, std::string(r.m_szName) + ".ob", sBinary);
        Write(sFolder, std::string(r.m_szName) + "-cut.ob", sBinary.substr(0, sBinary.size() - 6));
    }
    return 0;
}
