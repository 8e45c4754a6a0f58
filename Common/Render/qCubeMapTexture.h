// The cube-map resource: six face textures (+X, -X, +Y, -Y, +Z, -Z) that the
// render module installs as one device cube map. Its source is a ".cmap" INI
// file naming the face images beside it; its cooked form keeps the six
// texture references. Faces keep their CPU pixels: the device reads them.
#pragma once

#include "Common/Render/qTexture.h"

class qCCubeMapTexture : public qIResource
{
    qDECLARE_CLASS(qCCubeMapTexture, qIResource, 213448578)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uFaceCount = 6;
    static constexpr unsigned int c_uFaceRequest = 4;     // keep the pixels; not installed as a 2D texture

    qCCubeMapTexture() = default;
    qCCubeMapTexture(qCCubeMapTexture const&) = delete;
    ~qCCubeMapTexture() override = default;

    bool Serialize(qISerializer& a_roSerializer) override;      // six references; the first failure stops
    bool ReinstallAfterHardwareContextRestored() override;
    bool Install() override;
    bool Uninstall() override;
    // Section "Maps", keys "Map0" to "Map5", paths beside the ".cmap" file.
    // A missing key stops with the faces read so far set.
    bool LoadFromEntry() override;
    void LoadDefault() override {}                             // no faces, not default content
    void Unload() override;
    bool UsesCooking() const override { return true; }

    static qCTResourcePtr<qCCubeMapTexture> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);

    qCTResourcePtr<qCTexture> m_apFaces[c_uFaceCount];
};

extern qCTLibrary<qCCubeMapTexture> g_oCCubeMapTextureLibrary;

bool qSerializeCubeMapPtr(qISerializer& a_roSerializer, qCTResourcePtr<qCCubeMapTexture>& a_rpCube, char const* a_szName);
// "<null rsc ptr>", or "CubeMap[" and the six faces' forms joined by ", " and "]".
void qFormatCubeMapPtr(qCTResourcePtr<qCCubeMapTexture> const& a_rpCube, qCTString<char>& a_rsOut);

template <>
struct qSTSerialize<qCTResourcePtr<qCCubeMapTexture>>
{
    static bool Serialize(qISerializer& s, qCTResourcePtr<qCCubeMapTexture>& v, char const* n)
    {
        return qSerializeCubeMapPtr(s, v, n);
    }
};
