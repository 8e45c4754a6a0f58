// Importers: the extensions every concrete importer gives, the first one
// that can import, and sources that are read as object files.
#include <gtest/gtest.h>

#include <string>

#include "Common/Resource/qResourceImporter.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Resource/qTextStream.h"

namespace
{
// Two small importers register with reflection and are then found by the walk in
// qIResourceImporter like real ones. A accepts ".tsa" and succeeds, B accepts ".tsb" and fails,
// and both count their Import calls in g_uImports. The count lets the tests tell a source read
// directly, or refused by everyone, from one that reached an importer.
unsigned int g_uImports = 0;

class qCTestImporterA : public qIResourceImporter
{
    qDECLARE_CLASS(qCTestImporterA, qIResourceImporter, 990301)
    bool CanImport(qCResourceImportParams const& a_ro, qIMetaClass const*) override
    {
        return a_ro.m_oRef.m_sStreamId.EndsWith(".tsa"_qs);
    }
    bool Import(qCResourceImportParams const&, qIMetaClass const*, qIResource& a_ro) override
    {
        ++g_uImports;
        // The cast is unchecked; it holds because the test passes only qCTextStream objects to
        // _TryImport.
        static_cast<qCTextStream&>(a_ro).m_sPath = "imported by A"_qs;
        return true;
    }
    void GetExtensions(qIMetaClass const* a_pClass, qCTString<char>& a_rsOut) override
    {
        // Only this exact class gets an extension. For another one the string stays empty, which
        // the test with qIResource relies on.
        if (a_pClass == qCTRegisterClass<qCTextStream>::MetaClass())
            a_rsOut = "*.tsa"_qs;
    }
};

// Can import anything but always fails; gives no extension.
class qCTestImporterB : public qIResourceImporter
{
    qDECLARE_CLASS(qCTestImporterB, qIResourceImporter, 990302)
    bool CanImport(qCResourceImportParams const& a_ro, qIMetaClass const*) override
    {
        // Only ".tsb" is accepted, which leaves "Any.none" without an importer.
        return a_ro.m_oRef.m_sStreamId.EndsWith(".tsb"_qs);
    }
    bool Import(qCResourceImportParams const&, qIMetaClass const*, qIResource&) override
    {
        ++g_uImports;
        return false;
    }
    void GetExtensions(qIMetaClass const*, qCTString<char>&) override {}
};
} // namespace
qIMPLEMENT_CLASS(qCTestImporterA);
qIMPLEMENT_CLASS(qCTestImporterB);

TEST(qIResourceImporter, ExtensionsOfEveryConcreteImporter)
{
    // The old text must be gone afterwards, since the list is built from empty and not appended.
    qCTString<char> s("stale");
    qIResourceImporter::RegisterClassExtensions(qCTRegisterClass<qCTextStream>::MetaClass(), s);
    // There is no ';' because B adds nothing.
    EXPECT_TRUE(s.Equals("*.tsa")) << s.m_sz;
    qIResourceImporter::RegisterClassExtensions(qCTRegisterClass<qIResource>::MetaClass(), s);
    EXPECT_EQ(s.GetLength(), 0u);
}

TEST(qIResourceImporter, ObjectFilesReadDirectlyOthersByTheFirstImporterThatCan)
{
    qCTestResourceTree oTree;
    oTree.Add("Scripts/Any.tsa");
    oTree.AddFolder("Meshes");
    qCResourceRootScope const oScope(oTree.Path());
    qCTextStream oSaved;
    // A real object file is needed for the direct read to succeed, and its folder has to exist
    // before saving.
    ASSERT_TRUE(qISerializable::SaveContentToFile(oSaved, (oTree / "Meshes/Rock.qgeo").c_str(), true));
    oTree.Add("Meshes/Broken.vudi", "not an object file");
    struct
    {
        char const* m_szArchive;
        char const* m_szStream;
        bool m_bImported;
        unsigned int m_uImports;   // importers asked to import
    } const aCases[] = {
        {"Scripts", "Any.tsa", true, 1},      // A can and does
        {"Scripts", "Any.tsb", false, 1},     // B can, and fails
        {"Scripts", "Any.none", false, 0},    // nobody can
        {"Meshes", "Rock.qgeo", true, 0},     // an object file, read without importers
        {"Meshes", "Broken.vudi", false, 0},
        {"Meshes", "Missing.dadu", false, 0},
    };
    for (auto const& c : aCases)
    {
        // Reset for each case, as the expected counts are per call.
        g_uImports = 0;
        qCResourceImportParams oParams;
        oParams.m_oRef.Set(qCTStr<char>(c.m_szArchive), qCTStr<char>(c.m_szStream));
        qCTextStream oResource;
        EXPECT_EQ(qIResourceImporter::_TryImport(oParams, qCTRegisterClass<qCTextStream>::MetaClass(), oResource),
                  c.m_bImported)
            << c.m_szStream;
        EXPECT_EQ(g_uImports, c.m_uImports) << c.m_szStream;
    }
}
