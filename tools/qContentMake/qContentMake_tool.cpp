// Writes the program's sample content into a resource tree by running every
// registered builder (or those named):
//   qContentMake <resource root/> <authored sources folder/> [builder...]
#include <cstdio>
#include <string>
#include <vector>

#include "Common/Kernel/qGlobalFunction.h"
#include "tools/qContentMake/qContentMake.h"

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc < 3)
    {
        std::fprintf(stderr, "usage: qContentMake <resource root/> <authored sources folder/> [builder...]\n");
        return 2;
    }
    std::vector<std::string> vOnly(a_aszArgv + 3, a_aszArgv + a_iArgc);
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string sError;
    bool const bMade = qContentMake(a_aszArgv[1], a_aszArgv[2], vOnly, sError);
    qCGlobalFunction::InvokeAll(false);
    if (!bMade)
    {
        std::fprintf(stderr, "qContentMake: %s\n", sError.c_str());
        return 1;
    }
    return 0;
}
