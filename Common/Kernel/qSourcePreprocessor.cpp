// Line by line through a text stream: a line is written when every open
// condition is active; a directive is recognised by its word's prefix. The
// condition stack is shared across includes, and an elif pushes a chained
// entry that its endif pops with the whole chain. A branch word without an
// open condition is an error, never a pop of an empty stack.
#include "Common/Kernel/qSourcePreprocessor.h"

#include <cstring>

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Kernel/qStream.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Kernel/qStringUtil.h"
#include "Common/Kernel/qUnicode.h"

namespace
{
// What FindFirstIndex returns when it finds nothing. As the largest unsigned value it lies above
// every real index, which the parenthesis test in _Directive relies on when a line has no space.
unsigned int const c_uNotFoundSourcePreprocessor = 0xFFFFFFFFu;

bool _qIsBlankSourcePreprocessor(char a_c) { return a_c == ' ' || a_c == '\t'; }

qCTStr<char> _qPrefix(qCTStr<char> const& a_rs, unsigned int a_uLength)
{
    return a_uLength == 0 ? qCTStr<char>() : qCTStr<char>(a_rs.m_sz, a_uLength);
}

// Trailing spaces, then trailing tabs: "x \t " keeps "x ".
qCTStr<char> _qTrimRight(qCTStr<char> const& a_rs)
{
    unsigned int u = a_rs.GetLength();
    while (u > 0 && a_rs[u - 1] == ' ')
        --u;
    while (u > 0 && a_rs[u - 1] == '\t')
        --u;
    return _qPrefix(a_rs, u);
}

bool _qStartsWith(qCTStr<char> const& a_rs, char const* a_szWord)
{
    size_t const uLength = std::strlen(a_szWord);
    return a_rs.GetLength() >= uLength && std::memcmp(a_rs.m_sz, a_szWord, uLength) == 0;
}

// The word followed by a space, or by a tab.
bool _qIsWord(qCTStr<char> const& a_rs, char const* a_szWord)
{
    size_t const uLength = std::strlen(a_szWord);
    return _qStartsWith(a_rs, a_szWord) && a_rs.GetLength() > uLength && _qIsBlankSourcePreprocessor(a_rs[static_cast<unsigned int>(uLength)]);
}

// strchr also matches the terminator of a_szAny, so without the second test a zero byte in the
// text would count as found.
bool _qContains(qCTStr<char> const& a_rs, char const* a_szAny)
{
    for (unsigned int u = 0; u < a_rs.GetLength(); ++u)
        if (std::strchr(a_szAny, a_rs[u]) && a_rs[u] != 0)
            return true;
    return false;
}

void _qAddLine(qCTString<char>& a_rsOutput, qCTStr<char> const& a_rsPrefix, qCTStr<char> const& a_rsText)
{
    a_rsOutput._AddStr(a_rsPrefix);
    a_rsOutput._AddStr(a_rsText);
    a_rsOutput._AddChar('\n');
}
} // namespace

bool qCSourcePreprocessor::OpenShaderFile(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsOutput,
                                          char const* const* a_ppszOptions, bool a_bConditions)
{
    qCTVector<qCTString<char>> vDirectories;
    vDirectories.Add() = qFilePath::GetDirectory(a_rsPath);
    return OpenShaderFile(qFilePath::GetFileName(a_rsPath), a_rsOutput, vDirectories, a_ppszOptions, a_bConditions);
}

// Resets every member before the parse, so one object can serve many. The options are scanned
// after the table is cleared, and for a repeated name the last one wins. On failure a_rsOutput
// keeps the lines written up to then.
bool qCSourcePreprocessor::OpenShaderFile(qCTStr<char> const& a_rsFile, qCTString<char>& a_rsOutput,
                                          qCTVector<qCTString<char>> const& a_rvDirectories,
                                          char const* const* a_ppszOptions, bool a_bConditions)
{
    m_ppszOptions = a_ppszOptions;
    m_vIncludeDirectories = a_rvDirectories;
    m_bConditions = a_bConditions;
    m_sErrors.Clear();
    m_vIfDefStack.Clear();
    m_oDefines.m_oPairs.Clear();
    m_uIncludeDepth = 0;
    // The second character is read only once the first is '-', so an empty option string is
    // harmless; options other than -D are passed over.
    for (char const* const* ppsz = a_ppszOptions; ppsz && *ppsz; ++ppsz)
        if ((*ppsz)[0] == '-' && (*ppsz)[1] == 'D')
            ScanCmdLineDefine(qCTStr<char>(*ppsz + 2));
    if (!ParseShaderFile(a_rsFile, a_rsOutput))
        return false;
    // Checked here and not in ParseShaderFile because an included file may open a condition that
    // its includer closes.
    if (m_vIfDefStack.GetLength() != 0)
    {
        LogErrorAtCurrentLine("#if without #endif"_qs, a_rsFile);
        return false;
    }
    return true;
}

// Calls itself through _Directive and _Include, so output, macros and open conditions run on
// across files in reading order. A missing file, a failed open or an overlong line returns false
// without adding to m_sErrors, so a failure can come with no message.
bool qCSourcePreprocessor::ParseShaderFile(qCTStr<char> const& a_rsFile, qCTString<char>& a_rsOutput)
{
    qCTString<char> sName(a_rsFile);
    sName.Replace('\\', '/');
    qCTString<char> sPath;
    if (qFilePath::IsAbsolute(sName))
        sPath = sName;
    else
    {
        // The first directory that has the file wins; the directory of the including file plays no
        // part.
        for (qCTString<char> const& rsDirectory : m_vIncludeDirectories)
        {
            qCTString<char> sCandidate(rsDirectory);
            sCandidate._AddStr(sName);
            if (qFile::GetFileExists(sCandidate))
            {
                sPath = sCandidate;
                break;
            }
        }
        if (sPath.GetLength() == 0)
            return false;
    }
    qCFileTextStream oStream;
    if (!oStream.OpenAsRead(sPath))
        return false;

    // From the heap: each include level has a line of its own.
    qCBasicAllocator::qCGuard oBuffer(c_uLineBuffer, 1);
    char* const pLine = static_cast<char*>(oBuffer.m_pBlock);
    while (!oStream.IsEof())
    {
        int const iLength = oStream.ReadLine(pLine, c_uLineBuffer);
        if (iLength == 0)
            continue;
        if (iLength < 0)
            return false;
        if (iLength > 3 && qSUnicode::HasUtf8BomHeader(pLine))
            return false;
        qCTStr<char> sText;
        // White space goes first, so that a line with nothing but a comment ends up empty. Such
        // lines are dropped, which makes line numbers in the output differ from the source. Blanks
        // before a trailing comment stay: "float a; // b" gives "float a; ".
        TrimComment(SkipWhite(qCTStr<char>(pLine, static_cast<unsigned int>(iLength))), sText);
        if (sText.GetLength() == 0)
            continue;
        if (sText[0] != '#')
        {
            if (IsCurrentCodeActive())
                _qAddLine(a_rsOutput, qCTStr<char>(), sText);
            continue;
        }
        // False comes only from a failed include. A bad condition is logged and reading goes on,
        // so later errors are collected too.
        if (!_Directive(SkipWhite(sText + 1u), a_rsOutput))
            return false;
    }
    return m_sErrors.GetLength() == 0;
}

bool qCSourcePreprocessor::_Include(qCTStr<char> const& a_rsDirective, qCTString<char>& a_rsOutput)
{
    // Without its first character, the opening quote.
    qCTStr<char> sName = a_rsDirective + 9u;
    // From include "a.glsl" with spaces after it this leaves a.glsl; the spaces must go first, or
    // the closing quote would not be the last character.
    unsigned int u = sName.GetLength();
    while (u > 0 && sName[u - 1] == ' ')
        --u;
    while (u > 0 && sName[u - 1] == '\t')
        --u;
    while (u > 0 && sName[u - 1] == '"')
        --u;
    qCTString<char> const sFile(_qPrefix(sName, u));
    // The depth is 0 while the main file is read, so 32 nested includes pass and the next is
    // refused. Each level holds its stream and line buffer until its include returns, so this
    // bounds those as well.
    if (m_uIncludeDepth >= c_uMaxIncludeDepth)
    {
        LogErrorAtCurrentLine("Include nesting deeper than 32"_qs, a_rsDirective);
        return false;
    }
    ++m_uIncludeDepth;
    bool const bResult = ParseShaderFile(sFile, a_rsOutput);
    --m_uIncludeDepth;
    return bResult;
}

// Conditions are tracked in dropped code too, or a nested endif would close the outer condition.
// "if" must be followed by a blank, which keeps it from catching "ifdef" and "ifndef".
bool qCSourcePreprocessor::_Directive(qCTStr<char> const& d, qCTString<char>& a_rsOutput)
{
    bool const bActive = IsCurrentCodeActive();
    // Stands before the test of m_bConditions because includes are followed in both modes. In a
    // dropped branch the file is not even looked for, so include guards work.
    if (_qStartsWith(d, "include "))
        return !bActive || _Include(d, a_rsOutput);
    if (!m_bConditions)
    {
        _qAddLine(a_rsOutput, "#"_qs, d);
        return true;
    }
    if (_qStartsWith(d, "undef "))
    {
        if (bActive)
            m_oDefines.RemoveByKey(qCTString<char>(SkipWhite(d + 6u)));
    }
    else if (_qIsWord(d, "define"))
    {
        if (bActive)
        {
            unsigned int const uSpace = d.FindFirstIndex(' ');
            unsigned int const uParenthesis = d.FindFirstIndex('(');
            // In "define F(x) x" the first space is at 6 and the parenthesis at 8, so the macro is
            // recorded under the name "F(x)". With a tab after the word the first space is at 11,
            // and the line passes on unrecorded.
            if (uParenthesis != c_uNotFoundSourcePreprocessor && uParenthesis < uSpace)
                _qAddLine(a_rsOutput, "#"_qs, d);   // function-like: the compiler's business
            else
            {
                ScanCodeDefine(d + 7u);
                _qAddLine(a_rsOutput, "#define "_qs, d + 7u);
            }
        }
    }
    else if (_qIsWord(d, "if"))
    {
        qCIfDefInfo& roEntry = m_vIfDefStack.Add();
        // Evaluated even inside a dropped branch, so a malformed condition there still logs an
        // error and fails the parse.
        roEntry.m_bActive = TestIfCondition(d + 3u);
    }
    else if (_qIsWord(d, "elif"))
    {
        if (m_vIfDefStack.GetLength() == 0)
            LogErrorAtCurrentLine("#elif without #if"_qs, d);
        else
        {
            // Turning the top entry round makes it say that its own branch was not taken. With A
            // false and B true the stack goes from [0] to [1, 1], and a further elif makes it [1,
            // 0, C]. With A true it becomes [0, B], and that 0 stays, since later branches turn
            // only the newest entry.
            qCIfDefInfo& roTop = m_vIfDefStack[m_vIfDefStack.GetLength() - 1];
            roTop.m_bActive = !roTop.m_bActive;
            bool const bCondition = TestIfCondition(d + 5u);
            qCIfDefInfo& roEntry = m_vIfDefStack.Add();
            roEntry.m_bChained = true;
            roEntry.m_bActive = bCondition;
        }
    }
    else if (_qIsWord(d, "ifdef"))
    {
        bool const bDefined = _IsDefined(d + 6u);
        m_vIfDefStack.Add().m_bActive = bDefined;
    }
    else if (_qIsWord(d, "ifndef"))
    {
        bool const bDefined = _IsDefined(d + 7u);
        m_vIfDefStack.Add().m_bActive = !bDefined;
    }
    else if (_qStartsWith(d, "else"))
    {
        if (m_vIfDefStack.GetLength() == 0)
            LogErrorAtCurrentLine("#else without #if"_qs, d);
        else
        {
            qCIfDefInfo& roTop = m_vIfDefStack[m_vIfDefStack.GetLength() - 1];
            roTop.m_bActive = !roTop.m_bActive;
        }
    }
    else if (_qStartsWith(d, "endif"))
    {
        if (m_vIfDefStack.GetLength() == 0)
            LogErrorAtCurrentLine("#endif without #if"_qs, d);
        else
        {
            // Read before the entry is removed. An if with two elifs holds three entries: the
            // first Remove takes the last elif, the loop takes the other, and the final Remove
            // takes the if itself.
            bool bChained = m_vIfDefStack[m_vIfDefStack.GetLength() - 1].m_bChained;
            m_vIfDefStack.Remove(m_vIfDefStack.GetLength() - 1);
            if (bChained)
            {
                while (m_vIfDefStack.GetLength() != 0 && m_vIfDefStack[m_vIfDefStack.GetLength() - 1].m_bChained)
                    m_vIfDefStack.Remove(m_vIfDefStack.GetLength() - 1);
                if (m_vIfDefStack.GetLength() == 0)
                    LogErrorAtCurrentLine("#endif without #if"_qs, d);
                else
                    m_vIfDefStack.Remove(m_vIfDefStack.GetLength() - 1);
            }
        }
    }
    else if (bActive)
        _qAddLine(a_rsOutput, "#"_qs, d);
    return true;
}

// Splits at the first '=', so "A=1=2" gives A the value "1=2". A name alone gets an empty value,
// which still counts as defined.
void qCSourcePreprocessor::ScanCmdLineDefine(qCTStr<char> const& a_rsText)
{
    unsigned int const uEqual = a_rsText.FindFirstIndex('=');
    if (uEqual == c_uNotFoundSourcePreprocessor)
    {
        m_oDefines.AddOrSet(qCTString<char>(a_rsText), qCTString<char>());
        return;
    }
    m_oDefines.AddOrSet(qCTString<char>(_qPrefix(a_rsText, uEqual)), qCTString<char>(a_rsText + (uEqual + 1)));
}

void qCSourcePreprocessor::ScanCodeDefine(qCTStr<char> const& a_rsText)
{
    qCTStr<char> const sText = SkipWhite(a_rsText);
    unsigned int const uSpace = sText.FindFirstIndex(' ');
    if (uSpace == c_uNotFoundSourcePreprocessor)
    {
        m_oDefines.AddOrSet(qCTString<char>(sText), qCTString<char>());
        return;
    }
    qCTStr<char> const sValue = _qTrimRight(SkipWhite(sText + uSpace));
    m_oDefines.AddOrSet(qCTString<char>(_qPrefix(sText, uSpace)), qCTString<char>(sValue));
}

// The text must equal a recorded name exactly: "FLAG " does not find FLAG.
bool qCSourcePreprocessor::_IsDefined(qCTStr<char> const& a_rsName)
{
    return m_oDefines._Find(qCTString<char>(a_rsName)) != nullptr;
}

bool qCSourcePreprocessor::TestIfCondition(qCTStr<char> const& a_rsText)
{
    if (a_rsText.FindFirstIndex('(') != c_uNotFoundSourcePreprocessor)
    {
        LogErrorAtCurrentLine("#if does not handle defined() function"_qs, a_rsText);
        return false;
    }
    if (a_rsText.FindFirstIndex(')') != c_uNotFoundSourcePreprocessor)
    {
        LogErrorAtCurrentLine("#if does not handle parenthesis"_qs, a_rsText);
        return false;
    }
    qCTStr<char> const sText = SkipWhite(a_rsText);
    bool const bOr = sText.FindFirstIndex("||"_qs) != c_uNotFoundSourcePreprocessor;
    if (bOr || sText.FindFirstIndex("&&"_qs) != c_uNotFoundSourcePreprocessor)
    {
        // "&&" binds tighter: a text with "||" is split there first.
        qCTVector<qCTString<char>> vParts;
        // The false argument leaves out the empty parts between the doubled characters; an empty
        // part would log an error below. "0 && 1 || 1" gives "0 && 1 " and " 1".
        sText.Split(bOr ? '|' : '&', vParts, false);
        // Stops at the first part that decides, a true one for "||" or a false one for "&&". The
        // parts after it are not evaluated and log no errors.
        for (qCTString<char> const& rsPart : vParts)
            if (TestIfCondition(rsPart) == bOr)
                return bOr;
        return !bOr;
    }

    // The two-character operators come first; otherwise "A >= 4" would be taken as ">" with "= 4"
    // on its right.
    static char const* const c_aszOperators[] = {"==", "!=", ">=", "<=", "<", ">"};
    for (char const* szOperator : c_aszOperators)
    {
        unsigned int const uAt = sText.FindFirstIndex(qCTStr<char>(szOperator));
        if (uAt == c_uNotFoundSourcePreprocessor)
            continue;
        unsigned int const uOperatorLength = static_cast<unsigned int>(std::strlen(szOperator));
        // Trimmed here because DecodeValue looks a macro up by the text it is given: from "LEVEL
        // == 4" it would otherwise get "LEVEL " and miss the macro.
        qCTString<char> const sLeft = DecodeValue(_qTrimRight(_qPrefix(sText, uAt)));
        qCTString<char> const sRight = DecodeValue(_qTrimRight(SkipWhite(sText + (uAt + uOperatorLength))));
        // Equality compares text, not numbers: "01 == 1" is false, while "1+2 == 3" holds because
        // DecodeValue turns the sum into "3".
        if (szOperator[0] == '=')
            return sLeft == sRight;
        if (szOperator[0] == '!')
            return sLeft != sRight;
        bool bOk = false;
        int const iLeft = qStrToInt(sLeft.m_sz, bOk);
        int const iRight = qStrToInt(sRight.m_sz, bOk);
        switch (szOperator[0] == '>' ? (szOperator[1] == '=' ? 0 : 1) : (szOperator[1] == '=' ? 2 : 3))
        {
        case 0: return iLeft >= iRight;
        case 1: return iLeft > iRight;
        case 2: return iLeft <= iRight;
        default: return iLeft < iRight;
        }
    }

    // A macro name on its own is an error either way: an empty value gives the first message, any
    // other value the second. An undefined name stands for its own text, so UNDEFINED converts to
    // 0 and is false. "LEVEL+1" is no macro name and passes as a number.
    qCTString<char> const sValue = DecodeValue(sText);
    if (sValue.GetLength() == 0)
    {
        LogErrorAtCurrentLine("#if does not references a value"_qs, a_rsText);
        return false;
    }
    if (_IsDefined(sText))
    {
        LogErrorAtCurrentLine("Use #ifdef instead of #if for defines"_qs, a_rsText);
        return false;
    }
    bool bOk = false;
    return qStrToInt(sValue.m_sz, bOk) != 0;
}

// A macro is replaced once and its value returned as stored: with C set to "A+2" the result is
// "A+2", not a sum. After an error the caller goes on with an empty value; the logged text already
// fails the parse.
qCTString<char> qCSourcePreprocessor::DecodeValue(qCTStr<char> const& a_rsText)
{
    if (_qContains(a_rsText, "()*/-"))
    {
        LogErrorAtCurrentLine("Value cannot contain * / - ( )"_qs, a_rsText);
        return qCTString<char>();
    }
    qCTStr<char> const sText = _qTrimRight(SkipWhite(a_rsText));
    if (sText.FindFirstIndex('+') != c_uNotFoundSourcePreprocessor)
    {
        qCTVector<qCTString<char>> vParts;
        sText.Split('+', vParts, false);
        // Added as 32-bit numbers that wrap, as the shader compiler's would.
        uint32_t uSum = 0;
        for (qCTString<char> const& rsPart : vParts)
        {
            bool bOk = false;
            // For 2147483647+1 the unsigned sum is 0x80000000, which prints as -2147483648; a
            // signed addition would be undefined here.
            uSum += static_cast<uint32_t>(qStrToInt(DecodeValue(rsPart).m_sz, bOk));
        }
        qCTString<char> sSum;
        sSum.Print("%d", static_cast<int>(uSum));
        return sSum;
    }
    // The text as passed in: blanks around a part of a sum keep it from
    // naming a macro.
    if (qCTPair<qCTString<char>, qCTString<char>>* pPair = m_oDefines._Find(qCTString<char>(a_rsText)))
        return pPair->m_Value;
    return qCTString<char>(sText);
}

qCTStr<char> qCSourcePreprocessor::SkipWhite(qCTStr<char> const& a_rsText)
{
    unsigned int u = 0;
    while (u < a_rsText.GetLength() && _qIsBlankSourcePreprocessor(a_rsText[u]))
        ++u;
    return a_rsText + u;
}

void qCSourcePreprocessor::TrimComment(qCTStr<char> const& a_rsText, qCTStr<char>& a_rsResult)
{
    unsigned int const uComment = a_rsText.FindFirstIndex("//"_qs);
    a_rsResult = uComment == c_uNotFoundSourcePreprocessor ? a_rsText : _qPrefix(a_rsText, uComment);
}

// No line number is kept: what follows "at" is the text passed in, such as the directive, the
// condition or the file name.
void qCSourcePreprocessor::LogErrorAtCurrentLine(qCTStr<char> const& a_rsMessage, qCTStr<char> const& a_rsText)
{
    // Views of a line are not terminated where they end: format owned copies.
    qCTString<char> const sMessage(a_rsMessage);
    qCTString<char> const sText(a_rsText);
    qStringBlindFormat(m_sErrors, "Error : {0} at {1}", sMessage, sText);
    m_sErrors._AddChar('\n');
}

// An entry knows only its own branch; nesting is settled here, by requiring all of them. That is
// why an else may turn its entry round without looking at the conditions around it.
bool qCSourcePreprocessor::IsCurrentCodeActive() const
{
    if (!m_bConditions)
        return true;
    for (qCIfDefInfo const& roEntry : m_vIfDefStack)
        if (!roEntry.m_bActive)
            return false;
    return true;
}
