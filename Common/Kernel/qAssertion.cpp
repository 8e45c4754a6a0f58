// The failure function, its re-entry guard and the fatal message.
// Failures are expected on the main thread; the guard is atomic so that a
// failure raised on another thread meanwhile is caught as a nested failure.
#include "Common/Kernel/qAssertion.h"

#include "Common/Kernel/qGlobalFunction.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
void _DefaultMessageBox(char const* a_szMessage, char const* a_szTitle)
{
    std::fprintf(stderr, "%s: %s\n", a_szTitle, a_szMessage);
    std::fflush(stderr);
}

std::atomic<qAssertion::tFailurePf> s_pfFailure{&qAssertion::DefaultFailure};
std::atomic<qAssertion::tMessageBoxPf> s_pfMessageBox{&_DefaultMessageBox};
std::atomic<bool> s_bFailureRunning{false};

// A fatal error ends the process without running static destructors: the
// failing thread may hold a kernel lock that a destructor takes again (the
// pools' mutex, a task queue), and other threads keep running while the
// objects they use would be destroyed. The C streams are flushed first so the
// message and what was printed before it are not lost.
[[noreturn]] void _ExitProcess(int a_iCode)
{
    std::fflush(nullptr);
    std::_Exit(a_iCode);
}
} // namespace

// The failure channel needs no set-up; its init/term function holds its
// place in the start-up order all the same.
void _qInitTermAssertion(bool)
{
}
static qCGlobalFunction _qInitTermAssertion_GlobFunc(&_qInitTermAssertion, 9999);

qCTStr<char> const qAssertion::c_asAssertionTypeLabel[2] = {"Assertion"_qs, "Warning"_qs};

qCAssertNode* qCAssertNode::AddNext(char const* a_szName, char const* a_szValue)
{
    size_t const sSize = std::strlen(a_szValue) + 1;
    char* const szCopy = static_cast<char*>(std::malloc(sSize));
    void* const pNode = std::malloc(sizeof(qCAssertNode));
    if (!szCopy || !pNode)
        qAssertion::_Fatal("qCAssertNode::AddNext", "out of memory", __LINE__);
    std::memcpy(szCopy, a_szValue, sSize);
    qCAssertNode* const pNext = new (pNode) qCAssertNode{a_szName, szCopy, nullptr};
    m_pNext = pNext;
    return pNext;
}

qCAssertTrigger::~qCAssertTrigger()
{
    if (!qAssertion::Failure(m_oParam))
        _ExitProcess(1000);
}

bool qAssertion::Failure(qCAssertParam const& a_roParam)
{
    // A failure inside a failure would recurse: stop here.
    if (s_bFailureRunning.exchange(true))
        std::abort();
    tFailurePf const pfFailure = s_pfFailure.load();
    if (!pfFailure)
        std::abort();
    bool const bCarryOn = pfFailure(a_roParam);
    s_bFailureRunning.store(false);
    return bCarryOn;
}

bool qAssertion::DefaultFailure(qCAssertParam const& a_roParam)
{
    if (a_roParam.m_eType != eAssertion)
        return true;
    _ShowFatalMessage();
    return false;
}

void qAssertion::SetFailureFunction(tFailurePf a_pfFailure)
{
    if (!a_pfFailure)
    {
        _ShowFatalMessage();
        return;
    }
    s_pfFailure.store(a_pfFailure);
}

qAssertion::tFailurePf qAssertion::GetFailureFunction()
{
    return s_pfFailure.load();
}

bool qAssertion::IsFailureRunning()
{
    return s_bFailureRunning.load();
}

qCTStr<char> const& qAssertion::GetTypeLabel(unsigned int a_uType)
{
    if (a_uType > eWarning)
        _Fatal("qAssertion::GetTypeLabel", "a_uType", __LINE__);
    return c_asAssertionTypeLabel[a_uType];
}

void qAssertion::AddSkipRule(qCTStr<char> const&, unsigned int)
{
}

void qAssertion::AddCrashEmailAddress(qCTStr<char> const&)
{
}

void qAssertion::_SetMessageBoxPf(tMessageBoxPf a_pfMessageBox)
{
    s_pfMessageBox.store(a_pfMessageBox ? a_pfMessageBox : &_DefaultMessageBox);
}

qAssertion::tMessageBoxPf qAssertion::_GetMessageBoxPf()
{
    return s_pfMessageBox.load();
}

void qAssertion::_ShowFatalMessage()
{
    s_pfMessageBox.load()("A fatal error occurred", "Fatal error");
}

void qAssertion::_Fatal(char const* a_szText1, char const* a_szText2, unsigned long a_uLine)
{
    {
        qCAssertTrigger oTrigger(a_szText1, a_szText2, a_uLine, eAssertion);
    }
    _ExitProcess(1000);
}
