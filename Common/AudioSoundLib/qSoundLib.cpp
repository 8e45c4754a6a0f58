// Result codes of the sound library as bool.
#include "Common/AudioSoundLib/qSoundLib.h"

#include "Platform/Sound/PfSound.h"

void qSoundLib::BuildErrorText(int a_iResult, qCTString<char>& a_rsOut)
{
    char const* const szText = a_iResult >= 1 && a_iResult <= 95 ? PfErrorString(a_iResult) : "Unknown error.";
    a_rsOut.Print("SoundLib error : (%d) %s\n", a_iResult, szText);
}

bool qSoundLib::ToStatus(int a_iResult)
{
    if (a_iResult == 0)
        return true;
    // Nothing is logged: the text is built for a debugger's eye only.
    qCTString<char> sText;
    BuildErrorText(a_iResult, sText);
    return false;
}
