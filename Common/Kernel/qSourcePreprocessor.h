// The shader source preprocessor: follows include directives through a list of
// include directories and, when asked to, keeps a table of macros ("-D"
// options and define directives) and evaluates the condition directives so
// that inactive lines are dropped. Everything else passes to the compiler
// unchanged. Errors are collected as text; any error fails the parse.
#pragma once

#include "Common/Containers/qMap.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"

class qCSourcePreprocessor
{
public:
    // Includes nest at most this deep: a file that includes itself stops there.
    static constexpr unsigned int c_uMaxIncludeDepth = 32;
    static constexpr unsigned int c_uLineBuffer = 8196;

    // One open condition.
    struct qCIfDefInfo
    {
        bool m_bChained = false;            // pushed by an elif
        bool m_bActive = false;             // the lines of the current branch are kept
        qCTString<char> m_sText;            // left empty
    };

    char const* const* m_ppszOptions = nullptr;             // not owned, null-terminated; for one parse
    qCTVector<qCTString<char>> m_vIncludeDirectories;       // each ending with "/"
    qCTVector<qCIfDefInfo> m_vIfDefStack;
    qCTMap<qCTString<char>, qCTString<char>> m_oDefines;    // name to value text
    qCTString<char> m_sErrors;                              // one line per error
    bool m_bConditions = false;                             // false: includes only
    unsigned int m_uIncludeDepth = 0;

    qCSourcePreprocessor() = default;
    qCSourcePreprocessor(qCSourcePreprocessor const&) = delete;
    qCSourcePreprocessor& operator=(qCSourcePreprocessor const&) = delete;

    // The directory of the path is the only include directory. The output is
    // appended to. A condition left open at the end is an error.
    bool OpenShaderFile(qCTStr<char> const& a_rsPath, qCTString<char>& a_rsOutput, char const* const* a_ppszOptions,
                        bool a_bConditions);
    bool OpenShaderFile(qCTStr<char> const& a_rsFile, qCTString<char>& a_rsOutput,
                        qCTVector<qCTString<char>> const& a_rvDirectories, char const* const* a_ppszOptions,
                        bool a_bConditions);
    // True when the file was read to its end and no error was collected.
    bool ParseShaderFile(qCTStr<char> const& a_rsFile, qCTString<char>& a_rsOutput);

    void ScanCmdLineDefine(qCTStr<char> const& a_rsText);   // "NAME=value" or "NAME"
    void ScanCodeDefine(qCTStr<char> const& a_rsText);      // "NAME value"
    bool TestIfCondition(qCTStr<char> const& a_rsText);
    qCTString<char> DecodeValue(qCTStr<char> const& a_rsText);
    static qCTStr<char> SkipWhite(qCTStr<char> const& a_rsText);   // without leading spaces and tabs
    // Empty when the text starts with "//", else the text up to its first "//".
    static void TrimComment(qCTStr<char> const& a_rsText, qCTStr<char>& a_rsResult);
    void LogErrorAtCurrentLine(qCTStr<char> const& a_rsMessage, qCTStr<char> const& a_rsText);
    bool IsCurrentCodeActive() const;

private:
    bool _IsDefined(qCTStr<char> const& a_rsName);
    bool _Directive(qCTStr<char> const& a_rsDirective, qCTString<char>& a_rsOutput);
    bool _Include(qCTStr<char> const& a_rsDirective, qCTString<char>& a_rsOutput);
};
