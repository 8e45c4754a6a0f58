// The cube-map resource: its ".cmap" reading, its stored references and its
// install through the render module.
#include "Common/Render/qCubeMapTexture.h"

#include "Common/Kernel/qConfigFile.h"
#include "Common/Render/qRenderModule.h"

// Ties a set of face textures together as one cube map, each face being a texture resource of its
// own. The faces come either from the names in a ".cmap" file or from references in a serialized
// stream, and both ways end in texture requests. Installing and uninstalling are handed to the
// render module. The two functions at the end let other classes store a pointer to a cube map and
// print it.
qIMPLEMENT_CLASS(qCCubeMapTexture);

qCTLibrary<qCCubeMapTexture> g_oCCubeMapTextureLibrary;

void qCCubeMapTexture::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("CubeMap Texture"_qs);
    RegisterResourceFileExtensions(a_roMetaClass, "*.cmap"_qs);
    g_oCCubeMapTextureLibrary.m_eHardwareContext = EHardwareRessourceContext::Graphics;
}

qCTResourcePtr<qCCubeMapTexture> qCCubeMapTexture::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    // An empty reference gives a null pointer without asking the library.
    qCTResourcePtr<qCCubeMapTexture> pCube;
    if (!a_roRef.IsEmpty())
        g_oCCubeMapTextureLibrary.RequestResource(a_roRef, a_roRequest, pCube, nullptr);
    return pCube;
}

bool qCCubeMapTexture::Serialize(qISerializer& a_roSerializer)
{
    if (!qIResource::Serialize(a_roSerializer))
        return false;
    for (qCTResourcePtr<qCTexture>& rpFace : m_apFaces)
    {
        // A face without a texture is still written, as an empty reference, so the number of
        // entries stays fixed. All entries share one name, so only their order tells the faces
        // apart.
        qCResourceRef oRef(qCTRegisterClass<qCTexture>::MetaClass());
        if (a_roSerializer.IsSaving() && rpFace.Get())
            oRef = rpFace->ComputeResourceRef();
        if (!oRef.Serialize(a_roSerializer, "Face"))
            return false;
        if (!a_roSerializer.IsSaving())
            rpFace = oRef.IsEmpty() ? qCTResourcePtr<qCTexture>() : qCTexture::Request(oRef, qCRscRequest(c_uFaceRequest));
    }
    return true;
}

bool qCCubeMapTexture::LoadFromEntry()
{
    qCArchiveEntry const& rEntry = GetArchiveEntry();
    qCConfigFile oFile;
    if (rEntry.m_sSourcePath.GetLength() == 0 || !oFile.Open(rEntry.m_sSourcePath))
        return false;
    // The folder of the ".cmap" inside its archive, up to its last '/'.
    qCTString<char> const& rsName = rEntry.GetName();
    // For "sky/day/night.cmap" the last '/' is at index 7, so uFolder becomes 8 and the prefix is
    // "sky/day/". A name without a '/' leaves 0 and an empty prefix.
    unsigned int uFolder = 0;
    for (unsigned int u = 0; u < rsName.GetLength(); ++u)
        if (rsName[u] == '/')
            uFolder = u + 1;
    for (unsigned int uFace = 0; uFace < c_uFaceCount; ++uFace)
    {
        char szKey[8] = "Map0";
        // Only the digit changes, giving "Map0", "Map1" and so on; the scheme holds for up to ten
        // faces.
        szKey[3] = static_cast<char>('0' + uFace);
        qCTString<char> sValue;
        if (!oFile.ReadString("Maps", szKey, sValue))
            return false;
        qCTString<char> sStream;
        sStream.AddRange(rsName, 0, uFolder);
        sStream._AddStr(sValue);
        m_apFaces[uFace] = qCTexture::Request(
            qCResourceRef(rEntry.GetArchiveId(), sStream, qCTRegisterClass<qCTexture>::MetaClass(), false),
            qCRscRequest(c_uFaceRequest));
    }
    return true;
}

bool qCCubeMapTexture::ReinstallAfterHardwareContextRestored()
{
    // The base class is told only after the install has succeeded.
    if (!InstallResource())
        return false;
    return qIResource::ReinstallAfterHardwareContextRestored();
}

bool qCCubeMapTexture::Install()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return pModule && pModule->InstallCubeMapTexture(*this);
}

bool qCCubeMapTexture::Uninstall()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    // Having no render module counts as success here, whereas Install fails without one: there is
    // nothing left to remove the map from.
    return !pModule || pModule->UninstallCubeMapTexture(*this);
}

void qCCubeMapTexture::Unload()
{
    // The map gives up its hold on the faces before the base class unloads it.
    for (qCTResourcePtr<qCTexture>& rpFace : m_apFaces)
        rpFace._Set(nullptr);
    qIResource::Unload();
}

bool qSerializeCubeMapPtr(qISerializer& a_roSerializer, qCTResourcePtr<qCCubeMapTexture>& a_rpCube, char const* a_szName)
{
    qCResourceRef oRef(qCTRegisterClass<qCCubeMapTexture>::MetaClass());
    if (a_roSerializer.IsSaving() && a_rpCube.Get())
        oRef = a_rpCube->ComputeResourceRef();
    if (!oRef.Serialize(a_roSerializer, a_szName))
        return false;
    // On loading, an empty reference leaves a_rpCube as the caller passed it.
    if (!a_roSerializer.IsSaving() && !oRef.IsEmpty())
        a_rpCube = qCCubeMapTexture::Request(oRef, qCRscRequest::Default);
    return true;
}

void qFormatCubeMapPtr(qCTResourcePtr<qCCubeMapTexture> const& a_rpCube, qCTString<char>& a_rsOut)
{
    if (!a_rpCube.Get())
    {
        a_rsOut = "<null rsc ptr>"_qs;
        return;
    }
    a_rsOut = "CubeMap["_qs;
    for (unsigned int u = 0; u < qCCubeMapTexture::c_uFaceCount; ++u)
    {
        qCTString<char> sFace;
        qFormatTexturePtr(a_rpCube->m_apFaces[u], sFace);
        // The separator goes before every face but the first, giving the form "CubeMap[a, b]".
        if (u)
            a_rsOut += ", ";
        a_rsOut._AddStr(sFace);
    }
    a_rsOut += "]";
}
