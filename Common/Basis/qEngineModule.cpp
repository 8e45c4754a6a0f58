// The engine-module base.
#include "Common/Basis/qEngineModule.h"

#include "Common/Kernel/qPlatform.h"
#include "Common/Kernel/qString.h"

qIEngineModule::qIEngineModule()
{
    // The object is listed before its derived part exists, so its overridden calls, GetName above
    // all, are not usable until construction ends.
    _Register();
}

qIEngineModule::~qIEngineModule()
{
    _Unregister();
}

void qIEngineModule::PreInitialize(qCConfigFile const& a_roFile, tConfigSignal& a_roSignal)
{
    // Only the address is kept, so the file must outlive every use through GetConfigFile.
    m_pConfigFile = &a_roFile;
    a_roSignal.Add(this, &qIEngineModule::_ConfigFileModified);
}

void qIEngineModule::_ConfigFileModified(qCConfigFile const& a_roFile)
{
    m_oConfigFileModified.Call(a_roFile);
    ConfigFileModified();
}

bool qIEngineModule::LoadDefaultDynamicModule(qCTStr<char> const& a_rsName)
{
    qCTString<char> sPath;
    qPlatform::GetExecutableDirectory(sPath);
    sPath._AddStr(a_rsName);
    sPath += ".dylib";
    return qPlatform::LoadDynamicModule(sPath.m_sz);
}
