// Test support for the GL back end (never in the program): a test fixture
// derived from qCGlContextTest runs with a fresh headless GL context current,
// or is skipped with the reason when no context can be made here (failed,
// where the run asks for the window system). The
// headless context and the call recorder are in qGlHeadless_testutil.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "Common/GlEngine/qGlHeadless_testutil.h"

// A run that asks for the window system (Q_REQUIRE_WINDOW_SYSTEM=1, as the
// virtual X server's entry does) fails a test that finds none, instead of
// skipping it: such a run cannot pass without running its tests.
inline bool qWindowSystemRequired()
{
    char const* const sz = std::getenv("Q_REQUIRE_WINDOW_SYSTEM");
    return sz && *sz && *sz != '0';
}
#define Q_SKIP_WITHOUT_WINDOW_SYSTEM(a_why)            \
    do                                                 \
    {                                                  \
        if (qWindowSystemRequired())                   \
            FAIL() << a_why;                           \
        else                                           \
            GTEST_SKIP() << a_why;                     \
    } while (0)

// Fixture: each test gets a fresh context, or is skipped with the reason.
class qCGlContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_oContext.Create(m_iFrameWidth, m_iFrameHeight))
            Q_SKIP_WITHOUT_WINDOW_SYSTEM("no GL context: " << m_oContext.GetError());
    }
    void TearDown() override { m_oContext.Destroy(); }

    static constexpr int c_iWidth = 320, c_iHeight = 180;
    // The frame's size; a fixture that needs another sets it in its constructor.
    int m_iFrameWidth = c_iWidth, m_iFrameHeight = c_iHeight;
    qCGlTestContext m_oContext;
};
