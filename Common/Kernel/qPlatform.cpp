// The application's identity and modes.
#include "Common/Kernel/qPlatform.h"

#include <cstring>

namespace
{
constexpr unsigned int c_uNameBufferSize = 72;

char s_acApplicationName[c_uNameBufferSize];
qCTStr<char> s_sApplicationName = "QEngine"_qs;
qPlatform::ELaunchMode::Type s_eLaunchMode = static_cast<qPlatform::ELaunchMode::Type>(1);
bool s_bCommandLineMode = false;

// Copies the text into the buffer, cut so that no UTF-8 sequence is split,
// and points the view there (the shared empty text when nothing is left).
void _qCopyIntoBuffer(qCTStr<char> const& a_rsText, char* a_pcBuffer, unsigned int a_uSize, qCTStr<char>& a_rsView)
{
    if (a_rsText.IsConst())
    {
        a_rsView = qCTStr<char>(a_rsText.m_sz, a_rsText.GetLength(), true, true);
        return;
    }
    unsigned int uLength = a_rsText.GetLength();
    if (uLength > a_uSize - 1)
    {
        uLength = a_uSize - 1;
        // Back off over continuation bytes to the start of the cut character.
        while (uLength > 0 && (static_cast<unsigned char>(a_rsText.m_sz[uLength]) & 0xC0) == 0x80)
            --uLength;
    }
    std::memmove(a_pcBuffer, a_rsText.m_sz, uLength);
    a_pcBuffer[uLength] = 0;
    a_rsView = qCTStr<char>(a_pcBuffer, uLength, false, true);
}
} // namespace

void qPlatform::SetApplicationName(qCTStr<char> const& a_rsName)
{
    _qCopyIntoBuffer(a_rsName, s_acApplicationName, c_uNameBufferSize, s_sApplicationName);
}

qCTStr<char> const& qPlatform::GetApplicationName()
{
    return s_sApplicationName;
}

void qPlatform::SetLaunchMode(ELaunchMode::Type a_eMode)
{
    s_eLaunchMode = a_eMode;
}

qPlatform::ELaunchMode::Type qPlatform::GetLaunchMode()
{
    return s_eLaunchMode;
}

void qPlatform::SetCommandLineMode(bool a_bOn)
{
    s_bCommandLineMode = a_bOn;
}

bool qPlatform::IsCommandLineMode()
{
    return s_bCommandLineMode;
}
