// Writes the seed corpus of the virtual stick's fuzz target from sticks our own
// savers wrote, as text and binary object files, plus cut and edited copies:
// run by scripts/object-file-seeds.sh; commit the folder.
//   qInputVirtualStick_seeds <corpus folder>
#include <string>

#include "Common/Input/qInputVirtualStick_testutil.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_seeds.h"

qIMPLEMENT_CLASS(qCInputTestStickHolder);

namespace
{
// The stick with bindings a settings file may hold: in the table, none, and outside it.
struct qSSticks
{
    qCInputTestStickHolder m_oDefault, m_oBound;
    qSSticks()
    {
        m_oBound.m_oStick.SetLeftStick(false, true);
        uint32_t const c_auSecond[qCInputVirtualStickState::DirectionCount] = { 143, 255, 0x7FFFFFFF, 0xFFFFFFFF };
        for (unsigned int d = 0; d < qCInputVirtualStickState::DirectionCount; ++d)
        {
            m_oBound.m_oStick.m_auKeys[d][0] = 94 + d;
            m_oBound.m_oStick.m_auKeys[d][1] = c_auSecond[d];
        }
    }
};

void WriteText(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sFile)
{
    Write(a_sFolder, "text-" + a_sName, a_sFile);
    // Cut at every line, and with one value line left out (a missing value).
    unsigned int uLine = 0;
    for (size_t u = a_sFile.find('\n'); u != std::string::npos; u = a_sFile.find('\n', u + 1))
    {
        ++uLine;
        Write(a_sFolder, "text-" + a_sName + "-cut-" + std::to_string(uLine), a_sFile.substr(0, u));
        size_t const uNext = a_sFile.find('\n', u + 1);
        if (uNext != std::string::npos)
            Write(a_sFolder, "text-" + a_sName + "-without-" + std::to_string(uLine + 1),
                  a_sFile.substr(0, u) + a_sFile.substr(uNext));
    }
}

void WriteBinary(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sFile)
{
    Write(a_sFolder, "binary-" + a_sName, a_sFile);
    for (size_t u = 0; u < a_sFile.size(); ++u)
        Write(a_sFolder, "binary-" + a_sName + "-cut-" + std::to_string(u), a_sFile.substr(0, u));
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qInputVirtualStick_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];
    qSSticks oSticks;
    WriteText(sFolder, "default", SaveText(oSticks.m_oDefault));
    WriteText(sFolder, "bound", SaveText(oSticks.m_oBound));
    WriteBinary(sFolder, "default", SaveBinary(oSticks.m_oDefault));
    WriteBinary(sFolder, "bound", SaveBinary(oSticks.m_oBound));
    // Bindings edited past 32 bits and to text where a number belongs.
    std::string const sBound = SaveText(oSticks.m_oBound);
    Write(sFolder, "text-bound-over-32-bits", Replace(sBound, "2147483647", "99999999999"));
    Write(sFolder, "text-bound-letters", Replace(sBound, "2147483647", "Up"));
    return 0;
}
