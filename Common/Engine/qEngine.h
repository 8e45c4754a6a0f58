// The one engine object of the process: its module list, its settings files
// ("EngineSettings.ini", "EngineSettingsInternal.ini") and the change signal
// every module listens on. The platform back end derives the concrete engine.
// Main thread only.
#pragma once

#include "Common/Engine/qEngineModule.h"
#include "Common/Kernel/qConfigFile.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qString.h"
#include "Common/Reflection/qRegisterClass.h"

extern qCTStr<char> const c_sEngineSettingFileName;          // "EngineSettings.ini"
extern qCTStr<char> const c_sEngineSettingInternalFileName;  // "EngineSettingsInternal.ini"
extern qCTStr<char> const c_sLevelTextFileExt;               // ".level.ot"
extern qCTStr<char> const c_sGameSaveBinaryFileExt;          // ".ob"
extern qCTStr<char> const c_sGameSaveBinaryFileFilter;       // "All files/*.*/Binary game-saves/*.ob"

class qIEngine : public qCTSingleton<qIEngine>
{
    qDECLARE_VIRTUAL_CLASS(qIEngine, qCNullClass, 1941940)

public:
    typedef qIEngineModule::tConfigSignal tConfigSignal;

    qIEngine();
    virtual ~qIEngine();                    // clears the settings files
    qIEngine(qIEngine const&) = delete;
    qIEngine& operator=(qIEngine const&) = delete;

    // The engine settings file, closed and opened again (raising the change
    // signal) when its date changed; the date is looked at at most once a second.
    qCConfigFile const& GrabEngineConfigFile();
    qCConfigFile const& GetEngineConfigFile() const;
    qCConfigFile const& GetInternalEngineConfigFile() const;  // open after _GrabInternalEngineConfigFile, when present
    void _GrabInternalEngineConfigFile();

    tConfigSignal& GrabConfigFileModifiedSignal() { return m_oConfigFileModified; }

    tConfigSignal m_oConfigFileModified;
};

// The folder the settings files are read from (ending in "/"): the resource
// root. Set by whoever finds the root, before the first grab; tests point it
// at a folder of their own.
void _qSetEngineSettingsDirectory(qCTStr<char> const& a_rsDirectory);
// Clears the date checker's path, closes both settings files and forgets their paths.
void _qClearEngineSettings();
// The checker of the settings file's date (tests reset its last poll).
qCFileDateChecker& _qGrabEngineSettingsDateChecker();
bool _qIsInternalEngineSettingsPresent();
