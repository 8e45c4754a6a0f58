// Error-number texts.
#include "Common/Kernel/qErrno.h"

#include <cerrno>

namespace
{
struct qSErrnoName
{
    int m_iErrno;
    char const* m_szName;
};

// Gives the number and the spelling of one constant. An argument of # is not expanded, so the
// second part stays a name such as "EPERM" although the constant is itself a macro.
#define Q_ERRNO_NAME(e) {e, #e}
qSErrnoName const c_aErrnoNames[] = {
    Q_ERRNO_NAME(EPERM),        Q_ERRNO_NAME(ENOENT),    Q_ERRNO_NAME(ESRCH),     Q_ERRNO_NAME(EINTR),
    Q_ERRNO_NAME(EIO),          Q_ERRNO_NAME(E2BIG),     Q_ERRNO_NAME(ENOEXEC),   Q_ERRNO_NAME(EBADF),
    Q_ERRNO_NAME(ENOMEM),       Q_ERRNO_NAME(EACCES),    Q_ERRNO_NAME(EFAULT),    Q_ERRNO_NAME(EBUSY),
    Q_ERRNO_NAME(EEXIST),       Q_ERRNO_NAME(ENODEV),    Q_ERRNO_NAME(ENOTDIR),   Q_ERRNO_NAME(EISDIR),
    Q_ERRNO_NAME(EINVAL),       Q_ERRNO_NAME(EMFILE),    Q_ERRNO_NAME(EFBIG),     Q_ERRNO_NAME(ENOSPC),
    Q_ERRNO_NAME(ESPIPE),       Q_ERRNO_NAME(EDOM),      Q_ERRNO_NAME(ERANGE),    Q_ERRNO_NAME(EAGAIN),
    Q_ERRNO_NAME(EADDRNOTAVAIL), Q_ERRNO_NAME(EISCONN),  Q_ERRNO_NAME(ENOTCONN),  Q_ERRNO_NAME(ETIMEDOUT),
    Q_ERRNO_NAME(ENAMETOOLONG), Q_ERRNO_NAME(ENOTEMPTY), Q_ERRNO_NAME(EOVERFLOW), Q_ERRNO_NAME(EILSEQ),
};
#undef Q_ERRNO_NAME
} // namespace

// Library calls may change errno, so this has to be read right after the call that failed.
int qGetLastErrno()
{
    return errno;
}

// Searches the table from the front and appends to what a_rsOut already holds. A number not
// listed, such as 0, gives "Errno = 0 : NO_STRING_FOR_THIS_ID".
void qAddPrintErrno(qCTString<char>& a_rsOut, int a_iErrno)
{
    char const* szName = "NO_STRING_FOR_THIS_ID";
    for (qSErrnoName const& roEntry : c_aErrnoNames)
        if (roEntry.m_iErrno == a_iErrno)
        {
            szName = roEntry.m_szName;
            break;
        }
    a_rsOut.AddPrint("Errno = %d : %s", a_iErrno, szName);
}

void qAddPrintLastErrno(qCTString<char>& a_rsOut)
{
    qAddPrintErrno(a_rsOut, qGetLastErrno());
}

qCTString<char> qGetLastErrnoText()
{
    qCTString<char> sText;
    qAddPrintLastErrno(sText);
    return sText;
}

// Appends the code, then the name from the caller's table, as in "5 : name". If a code is listed
// twice, the first entry wins.
void qCNamedErrno::AddFormat(qCTBuffer<qCNamedErrno const> const& a_roTable, int a_iCode, qCTString<char>& a_rsOut)
{
    a_rsOut.AddPrint("%i", a_iCode);
    a_rsOut._AddStr(" : "_qs);
    for (qCNamedErrno const& roEntry : a_roTable)
        if (roEntry.m_iCode == a_iCode)
        {
            a_rsOut._AddStr(roEntry.m_sName);
            return;
        }
    // Reached only when no entry matched, since a match returns from inside the loop; an empty
    // table ends here too.
    a_rsOut._AddStr("Unknown error code"_qs);
}

qCTString<char> qCNamedErrno::GetFormat(qCTBuffer<qCNamedErrno const> const& a_roTable, int a_iCode)
{
    qCTString<char> sText;
    AddFormat(a_roTable, a_iCode, sText);
    return sText;
}

bool qCNamedErrno::StartError(qCTBuffer<qCNamedErrno const> const& a_roTable, int a_iCode, qCTStr<char> const&)
{
    // The report has nowhere to go in this system: it is built and dropped.
    qCTString<char> const sText = GetFormat(a_roTable, a_iCode);
    // The result is false whether or not the table knows the code.
    return false;
}
