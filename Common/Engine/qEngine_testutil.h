// Test help for the engine's tests: a call log shared by recording modules and
// the test engine, and a settings folder the engine reads from.
#pragma once

#include <string>

#include "Common/Engine/qEngine.h"
#include "Common/Kernel/qFile_testutil.h"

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
    void InitializeModule() override { _Log("InitializeModule"); }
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

// A settings folder for one test: the engine reads its files from it, and
// forgets them at the end.
class qCEngineSettingsFolder : public qCTestFolder
{
public:
    qCEngineSettingsFolder()
    {
        _qClearEngineSettings();
        _qSetEngineSettingsDirectory(qCTStr<char>(Path().c_str()));
    }
    ~qCEngineSettingsFolder()
    {
        _qClearEngineSettings();
        _qSetEngineSettingsDirectory(qCTStr<char>());
    }
    void WriteSettings(std::string const& a_sText) const { Write(*this / "EngineSettings.ini", a_sText); }
    void WriteInternal(std::string const& a_sText) const { Write(*this / "EngineSettingsInternal.ini", a_sText); }
};
