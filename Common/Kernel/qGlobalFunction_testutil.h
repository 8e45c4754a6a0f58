// A test program's start-up phases from the reflection classes down to the
// utilities, run once before its first test and undone after its last:
//   testing::AddGlobalTestEnvironment(new qCUtilitiesStartUp);
#pragma once

#include "Common/Kernel/qGlobalFunction.h"

#include <gtest/gtest.h>

class qCUtilitiesStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Utilities, qSGlobalFunctionPriority::ReflectionClasses);
    }
    void TearDown() override
    {
        qCGlobalFunction::InvokeAll(false, qSGlobalFunctionPriority::Utilities, qSGlobalFunctionPriority::ReflectionClasses);
    }
};
