// Cube maps: faces read from ".cmap" files beside their images, the cooked
// references with an empty face and the text form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Render/qCubeMapTexture.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// The reference carries the cube map's metaclass. The same helper feeds both Request and the
// direct archive lookup further down.
qCResourceRef _CubeRef(char const* a_szArchive, char const* a_szStream)
{
    return qCResourceRef(qCTStr<char>(a_szArchive), qCTStr<char>(a_szStream),
                         qCTRegisterClass<qCCubeMapTexture>::MetaClass(), false);
}

std::string _Faces(unsigned int a_uCount, char const* a_szPrefix)
{
    static char const* const s_aszNames[6] = {"px", "nx", "py", "ny", "pz", "nz"};
    std::string s = "[Maps]\n";
    for (unsigned int u = 0; u < a_uCount; ++u)
        s += "Map" + std::to_string(u) + "=" + a_szPrefix + s_aszNames[u] + ".png\n";
    return s;
}

// An empty face becomes the text "null", so it can be compared like a stream name without being
// dereferenced.
std::string _Stream(qCTResourcePtr<qCTexture> const& a_rp)
{
    return a_rp.Get() ? std::string(a_rp->GetStreamId().m_sz) : std::string("null");
}
} // namespace

class qCCubeMapTextureTest : public qCRenderResourceTreeTest
{
};

// The complete files go through Request. The five-key file is loaded on a local object instead, so
// the faces left behind by the failure can be inspected.
TEST_F(qCCubeMapTextureTest, FacesAreNamedBesideTheCmapFile)
{
    // ".cmap" sources load only without cooking (request bit 8).
    qCRscRequest const oSource(1 | qCRscRequest::c_uNoCooking);
    AddSource("Sky/Day.cmap", _Faces(6, "sky_"));
    AddSource("Sky/Five.cmap", _Faces(5, "sky_"));
    AddSource("Top/Root.cmap", _Faces(6, "top_"));
    Scan();
    qCTResourcePtr<qCCubeMapTexture> const pDay = qCCubeMapTexture::Request(_CubeRef("Sky", "Day.cmap"), oSource);
    ASSERT_NE(pDay.Get(), nullptr);
    // A non-null pointer alone would not tell a cube read from its file from one holding default
    // content.
    EXPECT_FALSE(pDay->m_bDefaultLoaded);
    // Index 3 is the fourth name, "ny", written as Map3. Its key holds just the file name, so the
    // archive checked next has to come from the ".cmap" file's own place.
    EXPECT_EQ(_Stream(pDay->m_apFaces[3]), "sky_ny.png");
    EXPECT_EQ(std::string(pDay->m_apFaces[3]->GetArchiveId().m_sz), "Sky");
    // Request 4 is c_uFaceRequest. The cube's own request bits, 1 and no cooking, are not passed
    // on to its faces.
    EXPECT_EQ(pDay->m_apFaces[3]->m_oRequest, qCRscRequest(4));
    qCTString<char> sText;
    qFormatCubeMapPtr(pDay, sText);
    EXPECT_EQ(std::string(sText.m_sz),
              "CubeMap[sky_px.png, sky_nx.png, sky_py.png, sky_ny.png, sky_pz.png, sky_nz.png]");

    // Map0 to Map4 only: five faces set, then the load fails.
    qCCubeMapTexture oFive;
    // No request fills in the entry of a local object, so it is looked up and set by hand before
    // LoadFromEntry.
    oFive.m_pArchiveEntry = g_oArchiveManager.FindArchiveEntry(_CubeRef("Sky", "Five.cmap"));
    ASSERT_NE(oFive.m_pArchiveEntry, nullptr);
    EXPECT_FALSE(oFive.LoadFromEntry());
    // Face 4 is the last one read before the missing Map5 stops the load, and face 5 is never
    // reached.
    EXPECT_EQ(_Stream(oFive.m_apFaces[4]), "sky_pz.png");
    EXPECT_EQ(oFive.m_apFaces[5].Get(), nullptr);
    // Unload has to release the faces of a partly loaded cube too.
    oFive.Unload();
    EXPECT_EQ(oFive.m_apFaces[0].Get(), nullptr);

    // At the root of its archive the key values are the face names.
    qCTResourcePtr<qCCubeMapTexture> const pRoot = qCCubeMapTexture::Request(_CubeRef("Top", "Root.cmap"), oSource);
    ASSERT_NE(pRoot.Get(), nullptr);
    EXPECT_EQ(_Stream(pRoot->m_apFaces[0]), "top_px.png");
    qCTString<char> sNull;
    qFormatCubeMapPtr(qCTResourcePtr<qCCubeMapTexture>(), sNull);
    EXPECT_EQ(std::string(sNull.m_sz), "<null rsc ptr>");
}

TEST_F(qCCubeMapTextureTest, CookedFacesMayBeEmpty)
{
    AddSource("Sky/a.png");
    Scan();
    qCCubeMapTexture oCube;
    oCube.m_apFaces[0] = qCTexture::Request(TextureRef("Sky", "a.png"), qCRscRequest(4));
    // Faces 0 and 1 share one texture and the rest stay empty, so the saved data holds both a
    // repeated and an empty reference.
    oCube.m_apFaces[1] = oCube.m_apFaces[0];
    for (bool bBinary : {false, true})
    {
        qCCubeMapTexture oLoaded;
        oLoaded.m_apFaces[2] = oCube.m_apFaces[0];       // an empty stored face releases what was there
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(oCube), oLoaded) : qTestLoadText(qTestSaveText(oCube), oLoaded));
        // Comparing pointers shows that the stored reference resolves to the texture already held
        // by oCube, not to a second copy.
        EXPECT_EQ(oLoaded.m_apFaces[0].Get(), oCube.m_apFaces[0].Get());
        EXPECT_EQ(oLoaded.m_apFaces[2].Get(), nullptr);
    }
}

// Cooked data written by hand: six different faces in the device's order,
// face 3 empty, each requested to keep its pixels.
TEST_F(qCCubeMapTextureTest, AHandWrittenCookedFileFillsEachFace)
{
    static char const* const s_aszFaces[6] = {"px.png", "nx.png", "py.png", "", "pz.png", "nz.png"};
    std::string sText = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=4\n"
                        "*Class0=qCCubeMapTexture[213448578](1.0)<[6070]\n*Class1=qIResource[6070](1.1)<[126890]\n"
                        "*Class2=qIApiObject[126890](1.0)<[1941868]\n*Class3=qISerializable[1941868](1.0)\n"
                        "*Objects=0\nObject=C0\n{\n";
    for (char const* sz : s_aszFaces)
    {
        AddSource(*sz ? (std::string("Sky/") + sz).c_str() : "Sky/unused.png");
        // Each face takes two lines, archive then stream: "s|=Sky" and "s|=px.png" for face 0. No
        // face index is stored, so the order of the lines decides which face is filled.
        sText += *sz ? std::string("s|=Sky\ns|=") + sz + "\n" : std::string("s|=\ns|=\n");
    }
    Scan();
    qCCubeMapTexture o;
    // Face 3 starts filled, so the load has to clear it; a loader that skipped empty references
    // would leave the old texture there.
    o.m_apFaces[3] = qCTexture::Request(TextureRef("Sky", "unused.png"), qCRscRequest(4));
    ASSERT_TRUE(qTestLoadText(sText + "}\n", o));
    for (unsigned int u = 0; u < 6; ++u)
    {
        SCOPED_TRACE(u);
        EXPECT_EQ(_Stream(o.m_apFaces[u]), *s_aszFaces[u] ? s_aszFaces[u] : "null");
        if (o.m_apFaces[u].Get())
        {
            // The text holds archive and stream names but no request, so the value 4 must be
            // supplied while loading.
            EXPECT_EQ(o.m_apFaces[u]->m_oRequest, qCRscRequest(4));
        }
    }
    // Binary data cut inside the last face fails the load.
    std::vector<unsigned char> vBinary = qTestSaveBinary(o);
    // The size is unsigned: without this check, subtracting 4 from a smaller size would wrap to a
    // huge value.
    ASSERT_GT(vBinary.size(), 4u);
    vBinary.resize(vBinary.size() - 4);
    qCCubeMapTexture oCut;
    EXPECT_FALSE(qTestLoadBinary(vBinary, oCut));
    oCut.Unload();
    o.Unload();
}
