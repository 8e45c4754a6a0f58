// Writes the seed corpus of the UI's stored-object fuzz target from objects
// our own savers wrote, as text and binary object files, plus cut and edited
// copies (durations not positive or not finite, a newer version, a key count
// past the bound). Commit the folder.
//   qUiStored_seeds <corpus folder>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/q2dElementStyle.h"
#include "Common/Ui/qUiStored_testutil.h"

namespace
{
void WriteCuts(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sFile, bool a_bBinary)
{
    Write(a_sFolder, a_sName, a_sFile);
    if (a_bBinary)
    {
        for (size_t u = 0; u < a_sFile.size(); ++u)
            Write(a_sFolder, a_sName + "-cut-" + std::to_string(u), a_sFile.substr(0, u));
        return;
    }
    unsigned int uLine = 0;
    for (size_t u = a_sFile.find('\n'); u != std::string::npos; u = a_sFile.find('\n', u + 1))
        Write(a_sFolder, a_sName + "-cut-" + std::to_string(++uLine), a_sFile.substr(0, u));
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qUiStored_seeds <corpus folder>\n");
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];

    qC2dElementAnim oDefault;
    qC2dElementAnim oKeyed;
    oKeyed.m_fDuration = 0.5f;
    oKeyed.m_oMoveAnim.SetOrInsertAt(1.0f, qCVec2(1.0f, 0.0f));
    oKeyed.m_oScaleAnim.SetOrInsertAt(0.5f, qCVec2(2.0f, 2.0f));
    oKeyed.m_oRotAnim.SetOrInsertAt(1.0f, 3.14159f);
    WriteCuts(sFolder, "anim-text-default", SaveText(oDefault), false);
    Write(sFolder, "anim-binary-default", SaveBinary(oDefault));
    std::string const sKeyed = SaveText(oKeyed);
    WriteCuts(sFolder, "anim-text-keyed", sKeyed, false);
    WriteCuts(sFolder, "anim-binary-keyed", SaveBinary(oKeyed), true);
    Write(sFolder, "anim-text-duration-0", Replace(sKeyed, "f|=0.5\n", "f|=0\n"));
    Write(sFolder, "anim-text-duration-negative", Replace(sKeyed, "f|=0.5\n", "f|=-1\n"));
    Write(sFolder, "anim-text-duration-nan", Replace(sKeyed, "f|=0.5\n", "f|=nan\n"));
    Write(sFolder, "anim-text-duration-inf", Replace(sKeyed, "f|=0.5\n", "f|=inf\n"));
    Write(sFolder, "anim-text-key-1e30", Replace(sKeyed, "3.14159", "1e30"));
    Write(sFolder, "anim-text-version-1.12", Replace(sKeyed, "(1.0)", "(1.12)"));
    Write(sFolder, "anim-text-count-1000001", Replace(sKeyed, "Length=2", "Length=1000001"));

    // Edition parameters at each minor: each older one lacks a value more.
    qC2dElementEditionParam oParams;
    oParams.m_u2Size0 = qCUInt2(1280, 720);
    std::string const sParams = SaveText(oParams);
    WriteCuts(sFolder, "params-text-1.3", sParams, false);
    WriteCuts(sFolder, "params-binary-1.3", SaveBinary(oParams), true);
    std::string const sMinor2 = Replace(Replace(sParams, "(1.3)", "(1.2)"), "u|=1280\nu|=720\n", "");
    Write(sFolder, "params-text-1.2", sMinor2);
    std::string const sMinor1 = Replace(Replace(sMinor2, "(1.2)", "(1.1)"), "f|=0.949999988\n", "");
    Write(sFolder, "params-text-1.1", sMinor1);
    Write(sFolder, "params-text-1.0", Replace(Replace(sMinor1, "(1.1)", "(1.0)"), "b|=0\n", ""));
    Write(sFolder, "params-text-1.12", Replace(sParams, "(1.3)", "(1.12)"));
    return 0;
}
