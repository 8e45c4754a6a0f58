/*
 * Checks through a log of letters that the 7000 phase runs initializers in registration order,
 * whether registered during static initialisation or by the test itself; the lister is
 * process-wide, so the expected counts hold only if nothing else in the program registers an
 * initializer.
 */
#include "Common/Reflection/qMetaClassLister.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Kernel/qGlobalFunction.h"

namespace
{
std::string g_sLog;

void InitA()
{
    g_sLog += "A";
}
void InitB()
{
    g_sLog += "B";
}

// Registered during static initialisation, as the classes' registrations are.
struct qCStaticRegistration
{
    qCStaticRegistration() { qCMetaClassLister::GrabInstance().RegisterMetaClassInit(&InitA); }
} s_oStaticRegistration;
} // namespace

TEST(qCMetaClassLister, TheReflectionStartUpRunsTheInitializersInRegistrationOrder)
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    EXPECT_EQ(&roLister, &qCMetaClassLister::GrabInstance());
    roLister.RegisterMetaClassInit(&InitB);
    roLister.RegisterMetaClassInit(&InitA);
    EXPECT_EQ(roLister.GetInitFunctionsCount(), 3u);

    g_sLog.clear();
    qCGlobalFunction::Sort();
    EXPECT_EQ(qCGlobalFunction::InvokeAll(true, 7000, 7000), 1u);
    // The first A comes from the static registration; the second shows that duplicates are kept.
    EXPECT_EQ(g_sLog, "ABA");

    qCGlobalFunction::InvokeAll(false, 7000, 7000);
    // Termination freed the list, yet roLister stays valid because the lister is a static object.
    EXPECT_EQ(roLister.GetInitFunctionsCount(), 0u);
}
