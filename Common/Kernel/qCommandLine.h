// The process arguments and the key tests by which every subsystem reads its
// switches. One instance lives in the application object and is reachable as
// the command-line singleton. Texts are not copied: they must outlive it.
// Arguments are used as the system delivers them (no quoting, splitting or
// response file); argument 0, the program path, takes part in every test.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qStr.h"

class qCCommandLine : public qCTSingleton<qCCommandLine>
{
public:
    static constexpr unsigned int c_uTableSize = 12;

    qCCommandLine();
    qCCommandLine(int a_iArgc, char const* const* a_pszArgv);
    ~qCCommandLine();
    qCCommandLine(qCCommandLine const&) = delete;
    qCCommandLine& operator=(qCCommandLine const&) = delete;

    void Build(int a_iArgc, char const* const* a_pszArgv);  // replaces every argument
    unsigned int Add(qCTStr<char> const& a_rsArgument);     // answers the new count
    unsigned int GetCount() const { return m_uCount; }
    char const* operator[](unsigned int a_uIndex) const;    // the empty text at or past the count

    // An argument that starts with the key matches when the key ends in "=" or
    // the argument goes on with its end or "=" ("-dev" matches "-dev" and
    // "-dev=1", not "-devx").
    bool Has(qCTStr<char> const& a_rsKey) const;
    // The rest of the first argument that starts with the key, or null.
    char const* FindValue(qCTStr<char> const& a_rsKey) const;
    // Appends the rest of every argument that starts with the key.
    void FindAllValues(qCTStr<char> const& a_rsKey, qCTVector<char const*, qCBasicAllocator, 0>& a_rvValues) const;
    // The first argument equal to the key (true) or going on with "=": false when
    // the value begins with n or N, true otherwise; without one, the default.
    bool FindYesNoValue(qCTStr<char> const& a_rsKey, bool a_bDefault) const;

    unsigned int m_uCount;
    // The first twelve arguments; any further ones go to m_vMore, so no
    // argument is lost and the table is never overrun.
    char const* m_aszArguments[c_uTableSize];
    qCTVector<char const*, qCBasicAllocator, 0> m_vMore;

private:
    static bool _StartsWith(char const* a_szArgument, qCTStr<char> const& a_rsKey);
};
