// printf-level printing under the owning string's formatted appending: one
// bounded print into a caller's buffer (qStrPrint), the platform's length
// answer (qPrintArgList) and the temporary printf string qCTPrint<T>.
#pragma once

#include <cstdarg>

#include "Common/Kernel/qString.h"

// How one bounded print went.
enum class _EStrPrint
{
    eFits,      // written characters and a terminator are in the buffer
    eCut,       // a terminated prefix of size - 1 characters; more room would help
    eFailed,    // the platform refused (an encoding error): nothing written, and
                // more room would not help
};
// Prints from a copy of the arguments, so the caller may retry with the same list.
_EStrPrint _qStrPrintArgs(unsigned int& a_ruWritten, char* a_pBuffer, unsigned int a_uSize, char const* a_szFormat,
                          va_list a_Args) __attribute__((format(printf, 4, 0)));
_EStrPrint _qStrPrintArgs(unsigned int& a_ruWritten, wchar_t* a_pBuffer, unsigned int a_uSize, wchar_t const* a_szFormat,
                          va_list a_Args);

// Answers true when the output was cut to a_uSize - 1 characters (always
// terminated). A refused print writes an empty text and answers false.
// a_uSize must be at least 1.
bool qStrPrint(unsigned int& a_ruWritten, char* a_pBuffer, unsigned int a_uSize, char const* a_szFormat, ...)
    __attribute__((format(printf, 4, 5)));
bool qStrPrint(unsigned int& a_ruWritten, wchar_t* a_pBuffer, unsigned int a_uSize, wchar_t const* a_szFormat, ...);
bool qStrPrint(unsigned int& a_ruWritten, char* a_pBuffer, unsigned int a_uSize, char const* a_szFormat, va_list a_Args)
    __attribute__((format(printf, 4, 0)));
bool qStrPrint(unsigned int& a_ruWritten, wchar_t* a_pBuffer, unsigned int a_uSize, wchar_t const* a_szFormat,
               va_list a_Args);

// The platform's answer: the length the whole text needs, fitted or not.
int qPrintArgList(char* a_pBuffer, unsigned int a_uSize, char const* a_szFormat, va_list a_Args)
    __attribute__((format(printf, 3, 0)));

// An owning string filled once, at construction, from a printf format.
template <class T>
class qCTPrint : public qCTString<T>
{
public:
    explicit qCTPrint(T const* a_szFormat, ...)
    {
        va_list Args;
        va_start(Args, a_szFormat);
        this->AddPrint(a_szFormat, Args);
        va_end(Args);
    }
    qCTPrint(T const* a_szFormat, va_list a_Args) { this->AddPrint(a_szFormat, a_Args); }
};
