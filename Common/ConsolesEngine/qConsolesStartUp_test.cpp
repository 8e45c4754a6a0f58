// The reflection phases of start-up, once for this test program: levels,
// descriptions and states are built through their meta-classes.
#include "Common/Kernel/qGlobalFunction.h"

#include <gtest/gtest.h>

namespace
{
class qCConsolesReflectionStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 3700, 7000); }
};
testing::Environment* const s_pStartUp = testing::AddGlobalTestEnvironment(new qCConsolesReflectionStartUp);
} // namespace
