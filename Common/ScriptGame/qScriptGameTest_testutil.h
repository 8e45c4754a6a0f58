// Test help for the script objects: the reflection start-up, a temporary
// archive with "empty.gm" and "one.gm", and a hook that records each context
// call and may stand in for an interpreter (running flag, member listing,
// member function answers).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Reflection/qVariant_testutil.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Script/qScriptContext.h"

// Prepares the process for tests of script objects and records what a script context is asked to
// do. The environment runs the registered global functions before the tests; an archive object
// then fills a temporary tree and starts the two global resource managers, and a hook object
// installs itself as the context hook. Both undo their global work on destruction, so a test keeps
// one of each alive for as long as it uses contexts. Contexts report to OnCall, and a test reads
// the entries back through Calls.
class qCScriptGameTestStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        // Sorting comes before the first InvokeAll. TearDown passes the same bounds, 3700 and
        // 7000, with false, so that start-up and shut-down cover the same range.
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 3700, 7000); }
};
// Being inline, the variable registers one environment however many test sources include this
// header. googletest owns the object and deletes it.
inline testing::Environment* const g_pScriptGameTestStartUp =
    testing::AddGlobalTestEnvironment(new qCScriptGameTestStartUp);

// The archive "Scripts" with an empty script and a one-line one.
class qCScriptTestArchive
{
public:
    qCScriptTestArchive()
    {
        // The files must be on disk before ScanArchives runs, and the library manager comes last
        // because it is handed the archive manager.
        m_oTree.Add("Scripts/empty.gm", "");
        m_oTree.Add("Scripts/one.gm", "GameStart = function() {}\n");
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oTree / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
    }
    ~qCScriptTestArchive()
    {
        // Reverse order of the constructor: the library manager was given the archive manager, so
        // it goes first.
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    qCScriptTestArchive(qCScriptTestArchive const&) = delete;
    qCScriptTestArchive& operator=(qCScriptTestArchive const&) = delete;

    qCTestResourceTree m_oTree;
};

// Logs "<operation> <name>" (with "=<value>" for int, float and bool values,
// "=<class name>" or "=null <class name>" for typed pointers).
class qCScriptTestHook : public qIScriptContextHook
{
public:
    qCScriptTestHook() { qSetScriptContextHook(this); }
    ~qCScriptTestHook() override { qSetScriptContextHook(nullptr); }
    qCScriptTestHook(qCScriptTestHook const&) = delete;
    qCScriptTestHook& operator=(qCScriptTestHook const&) = delete;

    void OnCall(qCScriptContext& a_roContext, char const* a_szOperation, qCTStr<char> const& a_rsName,
                qCVariant const& a_roValue) override
    {
        // The name is copied by its length, so a view into a longer text logs just its own part.
        std::string s = std::string(a_szOperation) + " " + std::string(a_rsName.m_sz, a_rsName.GetLength());
        if (!a_roValue.IsEmpty())
        {
            qIMetaType const* const pType = a_roValue.GetType();
            if (pType == qTGetMetaType<int>())
                s += "=" + std::to_string(a_roValue.GetValue<int>());
            else if (pType == qTGetMetaType<bool>())
                s += a_roValue.GetValue<bool>() ? "=1" : "=0";
            else if (pType == qTGetMetaType<float>())
                s += "=" + std::to_string(a_roValue.GetValue<float>());
            else if (pType == qTGetMetaType<qCTString<char>>())
                s += "=" + std::string(a_roValue.GetValue<qCTString<char>>().m_sz);
            else if (pType == qTGetMetaType<qCTypedPtr>())
            {
                qCTypedPtr const& ro = a_roValue.GetValue<qCTypedPtr>();
                // Object and class are tested apart: a pointer with neither logs "=null ?", a null
                // one of a known class "=null qCGameObject".
                s += ro.m_pObject ? "=" : "=null ";
                s += ro.m_pMetaClass ? ro.m_pMetaClass->GetName().m_sz : "?";
            }
        }
        m_vLog.push_back(s);
        // Sets the running flag from inside the load call, so the component already finds a
        // running context when the load returns.
        if (std::string(a_szOperation) == "LoadScriptFile" && m_bRunOnLoad)
            a_roContext.m_bRunning = true;
    }
    void ListMembers(qCTVector<qCScriptVar>& a_rvOut) override
    {
        for (qCScriptVar const& ro : m_vMembers)
            a_rvOut.AddParam(ro);
    }
    bool ExecuteMemberFunction(qCTStr<char> const&, bool) override { return m_bAnswer; }

    void AddMember(char const* a_szName, qCVariant const& a_roValue)
    {
        m_vMembers.emplace_back();
        m_vMembers.back().m_sName = qCTStr<char>(a_szName);
        m_vMembers.back().m_oValue = a_roValue;
    }
    template <class T>
    static qCVariant Value(T const& a_tValue)
    {
        return qTOwnedVariant(a_tValue);
    }
    // The log's entries whose text starts with the prefix.
    std::vector<std::string> Calls(std::string const& a_sPrefix = std::string()) const
    {
        // The default empty prefix matches each entry and so returns the whole log.
        std::vector<std::string> v;
        for (std::string const& s : m_vLog)
            if (s.compare(0, a_sPrefix.size(), a_sPrefix) == 0)
                v.push_back(s);
        return v;
    }

    std::vector<std::string> m_vLog;
    std::vector<qCScriptVar> m_vMembers;
    bool m_bRunOnLoad = false;
    bool m_bAnswer = false;
};
