// Test and benchmark support (never in the program), free of the test
// framework: a headless GL context and a call recorder.
//
// qCGlTestContext: a hidden GL 3.2 core window on the software rasteriser,
// through the window system's off-screen driver (an EGL pbuffer) when there
// is no display, the display otherwise (an Xvfb run).
//
// qCGlCallRecorder: stands between the back end and the driver in the
// dispatch table. While it lives,
// every entry of g_oGl logs "glName(args)" (integers in decimal, floats as %g,
// pointers as "ptr") and then calls the entry of m_oReal, the table as it was;
// a null real entry answers zero. So it counts calls with or without a
// context. A test captures or fails a call by replacing that entry of m_oReal.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "Common/GlEngine/qGlDispatch.h"
#include "Platform/Shell/PfShell.h"

// One argument as the recorder prints it.
template <typename T>
void qGlAppendArgument(std::string& a_rsOut, T a_Value)
{
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        a_rsOut += "ptr";
    else if constexpr (std::is_floating_point_v<T>)
    {
        char szBuffer[32];
        std::snprintf(szBuffer, sizeof(szBuffer), "%g", double(a_Value));
        a_rsOut += szBuffer;
    }
    else if constexpr (std::is_signed_v<T>)
        a_rsOut += std::to_string(static_cast<long long>(a_Value));
    else
        a_rsOut += std::to_string(static_cast<unsigned long long>(a_Value));
}

// "glName(a,b,c)": the text the recorder logs for such a call. Tests write
// their expected calls with it: qGlCallText("glBlendFunci", 0, GL_SRC_ALPHA, GL_ONE).
template <typename... A>
std::string qGlCallText(char const* a_szName, A... a_Args)
{
    std::string sText = a_szName;
    sText += '(';
    bool bFirst = true;
    ((sText += bFirst ? "" : ",", bFirst = false, qGlAppendArgument(sText, a_Args)), ...);
    sText += ')';
    return sText;
}

class qCGlCallRecorder
{
public:
    qCGlCallRecorder() : m_oReal(g_oGl), m_pPrevious(s_pCurrent)
    {
        s_pCurrent = this;
#define Q_GL_RECORD_ENTRY(type, name) \
        g_oGl.name = &qTSignature<type>::template Call<&qCGlDispatch::name, qEGlEntry::name>;
        Q_GL_ENTRY_POINTS(Q_GL_RECORD_ENTRY)
#undef Q_GL_RECORD_ENTRY
    }
    ~qCGlCallRecorder()
    {
        g_oGl = m_oReal;
        s_pCurrent = m_pPrevious;
    }
    qCGlCallRecorder(qCGlCallRecorder const&) = delete;
    qCGlCallRecorder& operator=(qCGlCallRecorder const&) = delete;

    void Clear()
    {
        m_vsCalls.clear();
        m_uCount = 0;
    }
    size_t Count(char const* a_szName) const    // calls of that entry ("glEnable")
    {
        size_t uCount = 0;
        std::string const sPrefix = std::string(a_szName) + '(';
        for (std::string const& s : m_vsCalls)
            uCount += s.compare(0, sPrefix.size(), sPrefix) == 0;
        return uCount;
    }
    size_t Total() const { return m_uCount; }
    std::string Joined() const                 // the log, one call per line
    {
        std::string s;
        for (std::string const& sCall : m_vsCalls)
            s += sCall + '\n';
        return s;
    }

    qCGlDispatch m_oReal;                      // where recorded calls go
    std::vector<std::string> m_vsCalls;
    bool m_bLogText = true;                    // false: count only (benchmarks)

private:
    template <typename F>
    struct qTSignature;
    template <typename R, typename... A>
    struct qTSignature<R (*)(A...)>
    {
        using tFunction = R (*)(A...);
        template <tFunction qCGlDispatch::*Member, qEGlEntry Entry>
        static R Call(A... a_Args)
        {
            qCGlCallRecorder& rRecorder = *s_pCurrent;
            ++rRecorder.m_uCount;
            if (rRecorder.m_bLogText)
                rRecorder.m_vsCalls.push_back(qGlCallText(qGlEntryName(Entry), a_Args...));
            auto const pfReal = rRecorder.m_oReal.*Member;
            if constexpr (std::is_void_v<R>)
            {
                if (pfReal)
                    pfReal(a_Args...);
            }
            else
                return pfReal ? pfReal(a_Args...) : R{};
        }
    };

    size_t m_uCount = 0;
    qCGlCallRecorder* m_pPrevious;
    static inline qCGlCallRecorder* s_pCurrent = nullptr;
};

// A hidden GL 3.2 core window with its context current and g_oGl loaded.
class qCGlTestContext
{
public:
    ~qCGlTestContext() { Destroy(); }

    // False, with the reason in GetError(), when no context can be made here.
    bool Create(int a_iWidth = 320, int a_iHeight = 180)
    {
        // Tests draw on the software rasteriser: the same pixels everywhere.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        if (!Pf::IsShellRunning())
        {
            if (!Pf::ShellInit())
                return _Fail("the window system does not start");
            m_bStartedShell = true;
        }
        Pf::WindowDesc oDesc;
        oDesc.szTitle = "GL test";
        oDesc.iWidth = a_iWidth;
        oDesc.iHeight = a_iHeight;
        oDesc.bResizable = false;
        m_pWindow = Pf::CreateGlWindow(oDesc);
        if (!m_pWindow)
            return _Fail("no OpenGL 3.2 core window can be made");
        if (!Pf::MakeCurrent(m_pWindow))
            return _Fail("the context cannot be made current");
        char const* szMissing = nullptr;
        if (!qGlLoadDispatch(&szMissing))
            return _Fail(std::string("the driver lacks ") + szMissing);
        return true;
    }
    void Destroy()
    {
        qGlClearDispatch();
        if (m_pWindow)
        {
            Pf::ClearCurrentContext();
            Pf::DestroyWindow(m_pWindow);
            m_pWindow = nullptr;
        }
        if (m_bStartedShell)
            Pf::ShellQuit();
        m_bStartedShell = false;
    }
    Pf::Window* GetWindow() const { return m_pWindow; }
    std::string const& GetError() const { return m_sError; }

private:
    bool _Fail(std::string const& a_rsWhy)
    {
        m_sError = a_rsWhy;
        Destroy();
        return false;
    }

    Pf::Window* m_pWindow = nullptr;
    bool m_bStartedShell = false;
    std::string m_sError;
};
