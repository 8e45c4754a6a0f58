// Keeps a generated block of a text file (begin marker, content, end marker)
// up to date, and holds the file layer's init/term registrations, which have
// no work on this platform but keep their place in the start-up order.
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qGlobalFunction.h"

namespace
{
unsigned int const c_uNotFoundFileSection = 0xFFFFFFFFu;

void _qAddRange(qCTString<char>& a_rsOut, qCTStr<char> const& a_rsText, unsigned int a_uStart, unsigned int a_uEnd)
{
    a_rsOut.AddRange(a_rsText, a_uStart, a_uEnd - a_uStart);
}

void _qInitTermAutoExpand(bool) {}
void _qInitTermVisualAssist(bool) {}
void _qInitTermModulesFromConfigFile(bool) {}
void _qInitPS4SaveDataService(bool) {}

qCGlobalFunction _qInitTermAutoExpand_GlobFunc(&_qInitTermAutoExpand, 3000);
qCGlobalFunction _qInitTermVisualAssist_GlobFunc(&_qInitTermVisualAssist, 3000);
qCGlobalFunction _qInitTermModulesFromConfigFile_GlobFunc(&_qInitTermModulesFromConfigFile, 9000);
qCGlobalFunction _qInitPS4SaveDataService_GlobFunc(&_qInitPS4SaveDataService, 3000);
} // namespace

bool qInsertTextFileSection(qCTStr<char> const& a_rsPath, qCTStr<char> const& a_rsBegin, qCTStr<char> const& a_rsEnd,
                            qCTStr<char> const& a_rsContent, qCTStr<char> const& a_rsAnchor, bool a_bMakeWritable)
{
    // Read as bytes: a text read stops at a zero byte, and writing that back
    // would cut the file there.
    qCTVector<unsigned char> vBytes;
    if (!qGetBinaryFileContent(a_rsPath, vBytes))
        return false;
    qCTString<char> sOld;
    if (vBytes.GetLength() != 0)
        sOld.AddRange(qCTStr<char>(reinterpret_cast<char const*>(vBytes.GetData()), nullptr, vBytes.GetLength(), false, true),
                      0, vBytes.GetLength());
    unsigned int const uBegin = sOld.FindFirstIndex(a_rsBegin);
    unsigned int const uEnd = sOld.FindFirstIndex(a_rsEnd);
    unsigned int const uLength = sOld.GetLength();

    qCTString<char> sNew;
    if (uBegin != c_uNotFoundFileSection)
    {
        // Without an end marker after the begin marker the text to keep is
        // unknown: the file stays as it is.
        if (uEnd == c_uNotFoundFileSection || uEnd < uBegin + a_rsBegin.GetLength())
            return false;
        _qAddRange(sNew, sOld, 0, uBegin);
        sNew._AddStr(a_rsBegin);
        sNew._AddStr(a_rsContent);
        sNew._AddStr(a_rsEnd);
        _qAddRange(sNew, sOld, uEnd + a_rsEnd.GetLength(), uLength);
    }
    else
    {
        // A lone end marker would be taken for this section's end next time.
        if (uEnd != c_uNotFoundFileSection)
            return false;
        unsigned int uAt = uLength;
        if (a_rsAnchor.GetLength() != 0)
        {
            uAt = sOld.FindFirstIndex(a_rsAnchor);
            if (uAt == c_uNotFoundFileSection)
                return false;
        }
        _qAddRange(sNew, sOld, 0, uAt);
        sNew._AddStr(a_rsBegin);
        sNew._AddStr(a_rsContent);
        sNew._AddStr(a_rsEnd);
        _qAddRange(sNew, sOld, uAt, uLength);
    }
    if (sNew == sOld)
        return true;
    if (qFileIsReadOnly(a_rsPath) && !(a_bMakeWritable && qSetFileReadOnly(a_rsPath, false)))
        return false;
    return qWriteTextFile(a_rsPath, sNew);
}
