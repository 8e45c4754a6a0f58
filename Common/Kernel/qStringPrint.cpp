// Bounded printing with the platform's vsnprintf and vswprintf. The wide form
// answers -1 both when the text does not fit and on an encoding error, so the
// two are told apart by errno: only a cut is worth retrying.
#include "Common/Kernel/qStringPrint.h"

#include <cerrno>
#include <cstdio>
#include <cwchar>

namespace
{
template <class T>
_EStrPrint _qPrint(unsigned int& a_ruWritten, T* a_pBuffer, unsigned int a_uSize, T const* a_szFormat, va_list a_Args)
{
    va_list Args;
    va_copy(Args, a_Args);
    int const iSavedErrno = errno;
    errno = 0;
    int iResult;
    if constexpr (sizeof(T) == 1)
        iResult = std::vsnprintf(a_pBuffer, a_uSize, a_szFormat, Args);
    else
        iResult = std::vswprintf(a_pBuffer, a_uSize, a_szFormat, Args);
    int const iErrno = errno;
    errno = iSavedErrno;
    va_end(Args);

    if (iResult >= 0 && static_cast<unsigned int>(iResult) < a_uSize)
    {
        a_ruWritten = static_cast<unsigned int>(iResult);
        return _EStrPrint::eFits;
    }
    // The narrow form reports the needed length when cut, so a negative result
    // is always a refusal; the wide form answers -1 for both.
    if (iResult < 0 && (sizeof(T) == 1 || iErrno == EILSEQ || iErrno == EINVAL))
    {
        a_pBuffer[0] = 0;
        a_ruWritten = 0;
        return _EStrPrint::eFailed;
    }
    a_pBuffer[a_uSize - 1] = 0;
    a_ruWritten = a_uSize - 1;
    return _EStrPrint::eCut;
}
} // namespace

_EStrPrint _qStrPrintArgs(unsigned int& a_ruWritten, char* a_pBuffer, unsigned int a_uSize, char const* a_szFormat, va_list a_Args)
{
    return _qPrint(a_ruWritten, a_pBuffer, a_uSize, a_szFormat, a_Args);
}

_EStrPrint _qStrPrintArgs(unsigned int& a_ruWritten, wchar_t* a_pBuffer, unsigned int a_uSize, wchar_t const* a_szFormat,
                          va_list a_Args)
{
    return _qPrint(a_ruWritten, a_pBuffer, a_uSize, a_szFormat, a_Args);
}

bool qStrPrint(unsigned int& a_ruWritten, char* a_pBuffer, unsigned int a_uSize, char const* a_szFormat, va_list a_Args)
{
    return _qPrint(a_ruWritten, a_pBuffer, a_uSize, a_szFormat, a_Args) == _EStrPrint::eCut;
}

bool qStrPrint(unsigned int& a_ruWritten, wchar_t* a_pBuffer, unsigned int a_uSize, wchar_t const* a_szFormat, va_list a_Args)
{
    return _qPrint(a_ruWritten, a_pBuffer, a_uSize, a_szFormat, a_Args) == _EStrPrint::eCut;
}

bool qStrPrint(unsigned int& a_ruWritten, char* a_pBuffer, unsigned int a_uSize, char const* a_szFormat, ...)
{
    va_list Args;
    va_start(Args, a_szFormat);
    bool const bCut = qStrPrint(a_ruWritten, a_pBuffer, a_uSize, a_szFormat, Args);
    va_end(Args);
    return bCut;
}

bool qStrPrint(unsigned int& a_ruWritten, wchar_t* a_pBuffer, unsigned int a_uSize, wchar_t const* a_szFormat, ...)
{
    va_list Args;
    va_start(Args, a_szFormat);
    bool const bCut = qStrPrint(a_ruWritten, a_pBuffer, a_uSize, a_szFormat, Args);
    va_end(Args);
    return bCut;
}

int qPrintArgList(char* a_pBuffer, unsigned int a_uSize, char const* a_szFormat, va_list a_Args)
{
    va_list Args;
    va_copy(Args, a_Args);
    int const iResult = std::vsnprintf(a_pBuffer, a_uSize, a_szFormat, Args);
    va_end(Args);
    return iResult;
}
