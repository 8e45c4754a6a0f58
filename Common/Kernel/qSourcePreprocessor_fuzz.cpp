// Fuzz target: arbitrary bytes as a shader source beside two fixed files it
// may include (one includes itself), preprocessed with and without conditions.
// A successful parse must leave no condition open.
#include "Common/Kernel/qSourcePreprocessor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
// m_sFolder stays empty when no folder could be made; the destructor and the fuzz target both test
// for that.
struct SFuzzFolder
{
    std::string m_sFolder;
    SFuzzFolder()
    {
        char const* szRoot = std::getenv("TMPDIR");
        std::string sTemplate = std::string(szRoot && szRoot[0] ? szRoot : "/tmp") + "/qppfuzz.XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs the string's own
        // writable buffer.
        if (!mkdtemp(sTemplate.data()))
            return;
        m_sFolder = sTemplate + "/";
        _Write("inc.glsl", "#define INC 2\n#if INC == 2\ninc_line\n#endif\n");
        // Nothing here defines GUARD, so unless the input does, the file includes itself until the
        // depth limit. Without conditions the ifndef is plain text and the limit is always
        // reached.
        _Write("self.glsl", "#ifndef GUARD\n#include \"self.glsl\"\n#endif\n");
    }
    ~SFuzzFolder()
    {
        if (m_sFolder.empty())
            return;
        for (char const* szName : {"main.glsl", "inc.glsl", "self.glsl"})
            std::remove((m_sFolder + szName).c_str());
        rmdir(m_sFolder.c_str());
    }
    void _Write(char const* a_szName, std::string const& a_sBytes) const
    {
        if (FILE* const pFile = std::fopen((m_sFolder + a_szName).c_str(), "wb"))
        {
            std::fwrite(a_sBytes.data(), 1, a_sBytes.size(), pFile);
            std::fclose(pFile);
        }
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_sSize)
{
    // One folder serves the whole process; main.glsl is overwritten for each input.
    static SFuzzFolder s_oFolder;
    if (s_oFolder.m_sFolder.empty())
        return 0;
    s_oFolder._Write("main.glsl", std::string(reinterpret_cast<char const*>(a_pData), a_sSize));
    std::string const sMain = s_oFolder.m_sFolder + "main.glsl";
    char const* const aszOptions[] = {"-DA=1", "-DB", "-DC=A+2", nullptr};
    for (bool bConditions : {true, false})
    {
        qCSourcePreprocessor oPreprocessor;
        qCTString<char> sOutput;
        bool const bResult = oPreprocessor.OpenShaderFile(qCTStr<char>(sMain.c_str()), sOutput, aszOptions, bConditions);
        if (bResult && (oPreprocessor.m_vIfDefStack.GetLength() != 0 || oPreprocessor.m_sErrors.GetLength() != 0))
            std::abort();
        // Holds for failed parses too, since the depth is lowered on the way out of every include.
        if (oPreprocessor.m_uIncludeDepth != 0)
            std::abort();
    }
    return 0;
}
