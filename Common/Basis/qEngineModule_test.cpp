/*
 * Checks how modules enter and leave the process-wide list, and how a settings change reaches
 * them. Recording modules write each call into a shared log, so order is compared as one string.
 * Modules linked in statically share the list, so tests either compare against them or take them
 * out and put them back.
 */
#include "Common/Basis/qEngineModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Basis/qEngineModule_testutil.h"

namespace
{
std::string Names(qIEngineModule::List const* a_pList)
{
    std::string s;
    if (!a_pList)
        return s;
    for (qIEngineModule* p = a_pList->GetFirst(); !qIEngineModule::List::IsEnd(p); p = p->GetNext())
        s += std::string(p->GetName()) + " ";
    return s;
}
} // namespace

TEST(qIEngineModule, TheGlobalListHoldsTheLastRegisteredFirst)
{
    // The static modules linked into the program registered first.
    qSEngineCallLog oLog;
    std::string const sStatic = Names(qIEngineModule::GetGlobalList());
    {
        qCRecordingModule oA(oLog, "A"), oB(oLog, "B"), oC(oLog, "C", true);
        EXPECT_EQ(Names(qIEngineModule::GetGlobalList()), "C B A " + sStatic);
        EXPECT_EQ(oA.GetConfigFile(), nullptr);
        EXPECT_FALSE(oA._HackLoadAfter());
        EXPECT_TRUE(oC._HackLoadAfter());
    }
    EXPECT_EQ(Names(qIEngineModule::GetGlobalList()), sStatic);
}

TEST(qIEngineModule, TheListIsUnbuiltWhenItsLastModuleLeaves)
{
    // Taken out of the list (and put back) so that it holds only test modules.
    std::vector<qIEngineModule*> vStatic;
    // The list pointer itself turns null when the last module leaves, which ends the loop.
    while (qIEngineModule::List* const pList = qIEngineModule::GetGlobalList())
    {
        vStatic.push_back(pList->GetFirst());
        vStatic.back()->_Unregister();
    }
    {
        qSEngineCallLog oLog;
        qCRecordingModule oA(oLog, "A");
        EXPECT_NE(qIEngineModule::GetGlobalList(), nullptr);
    }
    EXPECT_EQ(qIEngineModule::GetGlobalList(), nullptr);
    // Registering puts a module at the front, so going backwards restores the order: X Y Z taken
    // out is put back as Z, Y, X and reads X Y Z again.
    for (auto it = vStatic.rbegin(); it != vStatic.rend(); ++it)
        (*it)->_Register();
}

TEST(qIEngineModule, PreInitializeListensOnTheSignalOwnSignalFirst)
{
    qSEngineCallLog oLog;
    qCRecordingModule oA(oLog, "A"), oB(oLog, "B");
    qIEngineModule::tConfigSignal oSignal;
    qCConfigFile oFile;
    oA.PreInitialize(oFile, oSignal);
    oB.PreInitialize(oFile, oSignal);
    EXPECT_EQ(oA.GetConfigFile(), &oFile);
    // PreInitialize only connects; no module is called until the signal fires.
    EXPECT_EQ(oLog.m_s, "");
    oSignal.Call(oFile);
    EXPECT_EQ(oLog.m_s, "A.Signal A.ConfigFileModified B.Signal B.ConfigFileModified ");
}
