// The base of every engine module (audio, input, 2D and 3D rendering). A
// module enters one process-wide list when it is constructed; the engine copies
// that list at start-up and drives every module through the calls below. A
// module never reaches another module through this list.
#pragma once

#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qConfigFile.h"
#include "Common/Kernel/qGlobalList.h"
#include "Common/Kernel/qStr.h"

class qIEngineModule : public qCTGlobalListNode<qIEngineModule, 0>
{
public:
    typedef qCTCallSignal1<qCConfigFile const&> tConfigSignal;

    qIEngineModule();                       // joins the global module list
    virtual ~qIEngineModule();              // leaves it
    qIEngineModule(qIEngineModule const&) = delete;
    qIEngineModule& operator=(qIEngineModule const&) = delete;

    virtual void ConfigFileModified() {}    // the settings file was read again (or once after initialisation)
    virtual void InitializeModule() {}
    virtual void LoadModuleResources() {}
    virtual void FreeModuleResources() {}
    virtual void TerminateModule() {}
    virtual char const* GetName() const = 0;
    virtual bool _HackLoadAfter() const { return false; }  // true: initialised only once the main window exists

    // Keeps the settings file and listens on the engine's change signal.
    void PreInitialize(qCConfigFile const& a_roFile, tConfigSignal& a_roSignal);
    // The module's own signal first, then ConfigFileModified.
    void _ConfigFileModified(qCConfigFile const& a_roFile);
    // <executable folder><name>.dylib through the platform's loader.
    bool LoadDefaultDynamicModule(qCTStr<char> const& a_rsName);

    qCConfigFile const* GetConfigFile() const { return m_pConfigFile; }  // null until PreInitialize

    tConfigSignal m_oConfigFileModified;
    qCConfigFile const* m_pConfigFile = nullptr;
};
