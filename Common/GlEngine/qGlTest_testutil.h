// Test support for the GL back end (never in the program): a test fixture
// derived from qCGlContextTest runs with a fresh headless GL context current,
// or is skipped with the reason when no context can be made here. The
// headless context and the call recorder are in qGlHeadless_testutil.h.
#pragma once

#include <gtest/gtest.h>

#include "Common/GlEngine/qGlHeadless_testutil.h"

// Fixture: each test gets a fresh context, or is skipped with the reason.
class qCGlContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_oContext.Create(c_iWidth, c_iHeight))
            GTEST_SKIP() << "no GL context: " << m_oContext.GetError();
    }
    void TearDown() override { m_oContext.Destroy(); }

    static constexpr int c_iWidth = 320, c_iHeight = 180;
    qCGlTestContext m_oContext;
};
