// The text resource and its library.
#include "Common/Resource/qTextStream.h"

// Implements a resource whose whole content is a path: loading takes it from the archive entry,
// while the default and the unloaded state have none. Requests go through the one global library
// defined here.
qIMPLEMENT_CLASS(qCTextStream);

qCTLibrary<qCTextStream> g_oScriptStreamLibrary;

void qCTextStream::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Text resource"_qs);
    RegisterResourceFileExtensions(a_roMetaClass, "*.gm"_qs);
}

bool qCTextStream::LoadFromEntry()
{
    m_sPath = GetArchiveEntry().m_sSourcePath;
    return true;
}

void qCTextStream::LoadDefault()
{
    // Tells the default apart from an unloaded resource, as the path is empty in both.
    m_bDefaultLoaded = true;
    m_sPath.Clear();
}

void qCTextStream::Unload()
{
    m_sPath.Clear();
    qIResource::Unload();
}

qCTResourcePtr<qIResource> qCTextStream::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qIResource> pResource;
    g_oScriptStreamLibrary.RequestResource(a_roRef, a_roRequest, pResource, nullptr);
    return pResource;
}
