// Test help for engine modules and what drives them: a call log shared by
// recording modules, and a module that logs every call it gets as
// "<name>.<call>".
#pragma once

#include <string>

#include "Common/Basis/qEngineModule.h"

// Every recorded call, space-separated, in order.
struct qSEngineCallLog
{
    std::string m_s;
    void Add(std::string const& a_s) { m_s += a_s + " "; }
};

class qCRecordingModule : public qIEngineModule
{
public:
    qCRecordingModule(qSEngineCallLog& a_roLog, char const* a_szName, bool a_bLoadAfter = false)
        : m_roLog(a_roLog), m_szName(a_szName), m_bLoadAfter(a_bLoadAfter)
    {
        m_oConfigFileModified.Add(this, &qCRecordingModule::_OwnSignal);
    }

    void ConfigFileModified() override { _Log("ConfigFileModified"); }
    // Marked "!" when some module of the list has not been pre-initialised yet.
    void InitializeModule() override
    {
        bool bAllPrepared = true;
        for (qIEngineModule* p = GetGlobalList()->GetFirst(); !List::IsEnd(p); p = p->GetNext())
            bAllPrepared = bAllPrepared && p->GetConfigFile() != nullptr;
        _Log(bAllPrepared ? "InitializeModule" : "InitializeModule!");
    }
    void LoadModuleResources() override { _Log("LoadModuleResources"); }
    void FreeModuleResources() override { _Log("FreeModuleResources"); }
    void TerminateModule() override { _Log("TerminateModule"); }
    char const* GetName() const override { return m_szName; }
    bool _HackLoadAfter() const override { return m_bLoadAfter; }

    void _OwnSignal(qCConfigFile const&) { _Log("Signal"); }
    void _Log(char const* a_szCall) { m_roLog.Add(std::string(m_szName) + "." + a_szCall); }

    qSEngineCallLog& m_roLog;
    char const* m_szName;
    bool m_bLoadAfter;
};
