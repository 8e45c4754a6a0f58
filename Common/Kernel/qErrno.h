// Texts of C error numbers: the platform's named constants for the numbers
// file and system calls report, and named codes from a caller's own table.
#pragma once

#include "Common/Containers/qBuffer.h"
#include "Common/Kernel/qString.h"

int qGetLastErrno();                                           // the calling thread's errno
// Appends "Errno = <number> : <name>", the name being "NO_STRING_FOR_THIS_ID"
// for a number without one.
void qAddPrintErrno(qCTString<char>& a_rsOut, int a_iErrno);
void qAddPrintLastErrno(qCTString<char>& a_rsOut);
qCTString<char> qGetLastErrnoText();

// An entry of a caller's table of named error codes (the name is not copied).
class qCNamedErrno
{
public:
    int m_iCode;
    qCTStr<char> m_sName;

    qCNamedErrno(int a_iCode, qCTStr<char> const& a_rsName) : m_iCode(a_iCode), m_sName(a_rsName) {}
    qCNamedErrno(qCNamedErrno const&) = default;

    // Appends "<code> : <name of the first entry with the code>", or
    // "<code> : Unknown error code".
    static void AddFormat(qCTBuffer<qCNamedErrno const> const& a_roTable, int a_iCode, qCTString<char>& a_rsOut);
    static qCTString<char> GetFormat(qCTBuffer<qCNamedErrno const> const& a_roTable, int a_iCode);
    static bool StartError(qCTBuffer<qCNamedErrno const> const& a_roTable, int a_iCode,
                           qCTStr<char> const& a_rsContext);      // false
};
