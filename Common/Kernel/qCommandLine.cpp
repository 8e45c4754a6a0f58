// Argument table and the prefix tests of the command line.
#include "Common/Kernel/qCommandLine.h"

// Every slot gets the empty text, so a direct read of the public table finds a valid string even
// before Build.
qCCommandLine::qCCommandLine() : qCTSingleton<qCCommandLine>(this), m_uCount(0)
{
    for (char const*& rsz : m_aszArguments)
        rsz = c_szaEmpty;
}

// Delegating first means the slots and the count are set before Build runs.
qCCommandLine::qCCommandLine(int a_iArgc, char const* const* a_pszArgv) : qCCommandLine()
{
    Build(a_iArgc, a_pszArgv);
}

qCCommandLine::~qCCommandLine()
{
}

void qCCommandLine::Build(int a_iArgc, char const* const* a_pszArgv)
{
    // All slots are reset, not just the used ones: otherwise a shorter new line would leave old
    // arguments behind its count. m_vMore must be emptied too, because Add appends to it and its
    // positions are derived from the count.
    for (char const*& rsz : m_aszArguments)
        rsz = c_szaEmpty;
    m_vMore.Clear();
    m_uCount = 0;
    for (int i = 0; i < a_iArgc; ++i)
    {
        char const* const sz = a_pszArgv[i];
        // A null entry is added as the empty text instead of being skipped, so argument i keeps
        // index i.
        Add(qCTStr<char>(sz ? sz : c_szaEmpty));
    }
}

unsigned int qCCommandLine::Add(qCTStr<char> const& a_rsArgument)
{
    // Arguments 0 to 11 fill the table; argument 12 becomes m_vMore[0], which operator[] undoes by
    // subtracting c_uTableSize.
    if (m_uCount < c_uTableSize)
        m_aszArguments[m_uCount] = a_rsArgument.m_sz;
    else
        m_vMore.AddParam(a_rsArgument.m_sz);
    return ++m_uCount;
}

char const* qCCommandLine::operator[](unsigned int a_uIndex) const
{
    if (a_uIndex >= m_uCount)
        return c_szaEmpty;
    return a_uIndex < c_uTableSize ? m_aszArguments[a_uIndex] : m_vMore[a_uIndex - c_uTableSize];
}

bool qCCommandLine::_StartsWith(char const* a_szArgument, qCTStr<char> const& a_rsKey)
{
    // Byte by byte, stopping at the argument's end: a shorter argument is never
    // read past, even for a key that holds a zero character.
    unsigned int const uLength = a_rsKey.GetLength();
    for (unsigned int u = 0; u < uLength; ++u)
        if (a_szArgument[u] == 0 || a_szArgument[u] != a_rsKey.m_sz[u])
            return false;
    return true;
}

bool qCCommandLine::Has(qCTStr<char> const& a_rsKey) const
{
    unsigned int const uKeyLength = a_rsKey.GetLength();
    bool const bPrefixKey = uKeyLength > 0 && a_rsKey.m_sz[uKeyLength - 1] == '=';
    for (unsigned int u = 0; u < m_uCount; ++u)
    {
        char const* const sz = (*this)[u];
        if (!_StartsWith(sz, a_rsKey))
            continue;
        // The match covered uKeyLength non-zero characters, so this index is at most the
        // terminator.
        char const c = sz[uKeyLength];
        if (bPrefixKey || c == 0 || c == '=')
            return true;
    }
    return false;
}

char const* qCCommandLine::FindValue(qCTStr<char> const& a_rsKey) const
{
    for (unsigned int u = 0; u < m_uCount; ++u)
    {
        char const* const sz = (*this)[u];
        // Unlike Has, this does not test the character after the key: "-loc" finds "fr" in
        // "-locfr". Callers who want only a value put the "=" into the key.
        if (_StartsWith(sz, a_rsKey))
            return sz + a_rsKey.GetLength();
    }
    return nullptr;
}

void qCCommandLine::FindAllValues(qCTStr<char> const& a_rsKey,
                                  qCTVector<char const*, qCBasicAllocator, 0>& a_rvValues) const
{
    for (unsigned int u = 0; u < m_uCount; ++u)
    {
        char const* const sz = (*this)[u];
        if (_StartsWith(sz, a_rsKey))
            a_rvValues.AddParam(sz + a_rsKey.GetLength());
    }
}

bool qCCommandLine::FindYesNoValue(qCTStr<char> const& a_rsKey, bool a_bDefault) const
{
    unsigned int const uKeyLength = a_rsKey.GetLength();
    for (unsigned int u = 0; u < m_uCount; ++u)
    {
        char const* const sz = (*this)[u];
        if (!_StartsWith(sz, a_rsKey))
            continue;
        char const c = sz[uKeyLength];
        if (c == 0)
            return true;
        // For "-sound=" the next character is the terminator, which is not an n, so the answer is
        // true. An argument such as "-soundx" falls through and the search goes on.
        if (c == '=')
            return sz[uKeyLength + 1] != 'n' && sz[uKeyLength + 1] != 'N';
    }
    return a_bDefault;
}
