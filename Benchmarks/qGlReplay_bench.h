// Benchmarks only: the raw-GL peer of a frame of ours. While a qCGlReplay
// lives, every GL call of the back end goes through to the driver and is kept
// (pointer data copied); Replay then issues the same calls in the same order
// on the same objects, so a frame's time against its replay is what the
// engine adds over the driver's own work.
#pragma once

#include <benchmark/benchmark.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "Common/GlEngine/qGlDispatch.h"

// Stands between the back end and the driver while it lives: every call goes
// through, and is kept (pointer data copied) for a later replay. Calls that
// read back or make objects cannot be replayed and mark the capture unusable.
class qCGlReplay
{
public:
    qCGlReplay() : m_oReal(g_oGl)
    {
        s_pCurrent = this;
#define Q_GL_REPLAY_ENTRY(type, name) \
        g_oGl.name = &qTSignature<type>::template Call<&qCGlDispatch::name, qEGlEntry::name>;
        Q_GL_ENTRY_POINTS(Q_GL_REPLAY_ENTRY)
#undef Q_GL_REPLAY_ENTRY
    }
    ~qCGlReplay() { Stop(); }
    void Stop()
    {
        if (s_pCurrent == this)
        {
            g_oGl = m_oReal;
            s_pCurrent = nullptr;
        }
    }
    void Replay() const
    {
        for (auto const& rCall : m_vCalls)
            rCall();
    }

    qCGlDispatch m_oReal;
    std::vector<std::function<void()>> m_vCalls;
    std::deque<std::vector<unsigned char>> m_vData;
    std::string m_sUnusable;                // the first call that cannot be replayed

private:
    // Bytes behind a pointer argument, or -1 when the call's pointer cannot be kept.
    template <typename... A>
    static long long _PointerBytes(std::string_view a_sName, std::tuple<A...> const& a_tArgs)
    {
        auto const Count = [&](unsigned int a_uIndex) -> long long {
            long long l = 0;
            unsigned int u = 0;
            std::apply([&](auto const&... x) {
                ((u++ == a_uIndex ? (void)(l = _AsInt(x)) : (void)0), ...);
            }, a_tArgs);
            return l;
        };
        if (a_sName.starts_with("glUniformMatrix"))
        {
            long long const n = a_sName[15] - '0';
            return Count(1) * n * n * 4;
        }
        if (a_sName.starts_with("glUniform") && a_sName.ends_with("v"))
            return Count(1) * (a_sName[9] - '0') * 4;
        if (a_sName == "glDrawBuffers")
            return Count(0) * 4;
        if (a_sName == "glTexParameterfv" || a_sName == "glTexParameteriv")
            return 16;
        // Offsets into the bound buffers, not memory.
        if (a_sName.starts_with("glDrawElements") || a_sName == "glVertexAttribPointer" ||
            a_sName == "glVertexAttribIPointer")
            return 0;
        return -1;
    }
    template <typename T>
    static long long _AsInt(T const& a_x)
    {
        if constexpr (std::is_integral_v<T>)
            return static_cast<long long>(a_x);
        else
            return 0;
    }

    template <typename F>
    struct qTSignature;
    template <typename R, typename... A>
    struct qTSignature<R (*)(A...)>
    {
        using tFunction = R (*)(A...);
        template <tFunction qCGlDispatch::*Member, qEGlEntry Entry>
        static R Call(A... a_Args)
        {
            qCGlReplay& r = *s_pCurrent;
            tFunction const pfReal = r.m_oReal.*Member;
            std::string_view const sName = qGlEntryName(Entry);
            if (sName.starts_with("glGet") || sName.starts_with("glGen") || sName.starts_with("glIs") ||
                sName.starts_with("glCheck"))
            {
                if (!sName.starts_with("glGetError") && !sName.starts_with("glCheck") && r.m_sUnusable.empty())
                    r.m_sUnusable = sName;
            }
            else
            {
                std::tuple<A...> tArgs(a_Args...);
                bool bKeep = true;
                std::apply([&](auto&... x) {
                    ((r._KeepPointer(x, sName, tArgs, bKeep)), ...);
                }, tArgs);
                if (bKeep)
                    r.m_vCalls.push_back([pfReal, tArgs] { std::apply(pfReal, tArgs); });
            }
            if constexpr (std::is_void_v<R>)
                pfReal(a_Args...);
            else
                return pfReal(a_Args...);
        }
    };
    template <typename T, typename... A>
    void _KeepPointer(T& a_x, std::string_view a_sName, std::tuple<A...> const& a_tArgs, bool& a_rbKeep)
    {
        if constexpr (std::is_pointer_v<T>)
        {
            if (!a_x)
                return;
            long long const lBytes = _PointerBytes(a_sName, a_tArgs);
            if (lBytes < 0)
            {
                if (m_sUnusable.empty())
                    m_sUnusable = a_sName;
                a_rbKeep = false;
                return;
            }
            if (lBytes == 0)
                return;
            auto const* const p = reinterpret_cast<unsigned char const*>(a_x);
            m_vData.emplace_back(p, p + lBytes);
            a_x = reinterpret_cast<T>(m_vData.back().data());
        }
    }

    static inline qCGlReplay* s_pCurrent = nullptr;
};

// The timed loop of a raw-GL peer: the scene (anything with m_bReady and
// Frame()) warms up for three frames, one frame is recorded, then each
// iteration replays it and waits for the driver.
template <class TScene>
void qGlReplayBenchmark(benchmark::State& a_rState, TScene& a_roScene)
{
    if (!a_roScene.m_bReady)
    {
        a_rState.SkipWithError("no GL context");
        return;
    }
    for (unsigned int u = 0; u < 3; ++u)
        a_roScene.Frame();
    auto pReplay = std::make_unique<qCGlReplay>();
    a_roScene.Frame();
    pReplay->Stop();
    if (!pReplay->m_sUnusable.empty())
    {
        a_rState.SkipWithError(("the frame calls " + pReplay->m_sUnusable).c_str());
        return;
    }
    for (auto _ : a_rState)
    {
        pReplay->Replay();
        g_oGl.Finish();
    }
    a_rState.counters["GL calls/frame"] = double(pReplay->m_vCalls.size());
}
