// Test support for the GL back end (never in the program): a test fixture
// derived from qCGlContextTest runs with a fresh headless GL context current,
// or fails with the reason when no context can be made here. The headless
// context and the call recorder are in qGlHeadless_testutil.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "Common/GlEngine/qGlHeadless_testutil.h"

// A GL test that finds no context fails: a run that cannot draw must not pass
// without running its tests. Only a run that asks for it by name
// (Q_SKIP_WITHOUT_GL=1, for a machine without any GL; the test command never
// sets it) skips them instead.
inline bool qGlSkipAsked()
{
    char const* const sz = std::getenv("Q_SKIP_WITHOUT_GL");
    return sz && *sz && *sz != '0';
}
#define Q_GL_UNAVAILABLE(a_why)                                        \
    do                                                                 \
    {                                                                  \
        if (qGlSkipAsked())                                            \
            GTEST_SKIP() << a_why;                                     \
        else                                                           \
            FAIL() << a_why << " (Q_SKIP_WITHOUT_GL=1 skips instead)"; \
    } while (0)

// Fixture: each test gets a fresh context, or fails (or skips) with the reason.
class qCGlContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_oContext.Create(m_iFrameWidth, m_iFrameHeight))
            Q_GL_UNAVAILABLE("no GL context: " << m_oContext.GetError());
    }
    void TearDown() override { m_oContext.Destroy(); }
    // False after a SetUp that made no context (failed or skipped): derived
    // fixtures then set up and tear down nothing of their own.
    bool HasContext() const { return m_oContext.GetWindow() != nullptr; }

    static constexpr int c_iWidth = 320, c_iHeight = 180;
    // The frame's size; a fixture that needs another sets it in its constructor.
    int m_iFrameWidth = c_iWidth, m_iFrameHeight = c_iHeight;
    qCGlTestContext m_oContext;
};
