// Test help for the localized text tests: cooked streams written by the
// project's own writer into a fresh folder, and the test kind "LTK" set to
// French before each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Localization/qLocalText.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Serialization/qBinaryLoader.h"

inline qCTStr<char> Q(std::string const& a_s) { return qCTStr<char>(a_s.c_str()); }

// One cooked stream: the body of a sentence list in a binary object file.
inline void WriteList(std::string const& a_sPath, std::initializer_list<char const*> a_aTexts)
{
    qCLocalText::tSentences vList;
    for (char const* sz : a_aTexts)
        vList.AddParam(sz);
    qCBinarySaver oSaver;
    ASSERT_TRUE(oSaver.Open(a_sPath.c_str()));
    ASSERT_TRUE(qCLocalText::SerializeSentences(vList, oSaver));
    oSaver.Close();
}

// The tree's tables scanned with the resource cache off and the libraries
// started on them (the caller shuts both down); answers where the cooked
// stream of the table a_oRef names goes, its folders made, or "" when no
// archive lists it.
inline std::string qCookedLocalTextPath(qCResourceRef const& a_oRef);
inline std::string qStartCookedLocalText(qCTestResourceTree& a_roTree, qCResourceRef const& a_oRef)
{
    a_roTree.Write(a_roTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
    g_oArchiveManager.Init(Q(a_roTree.Path()));
    qStartLibrariesOnTree(a_roTree);
    return qCookedLocalTextPath(a_oRef);
}

// Where the cooked stream of the table a_oRef names goes, on archives already
// scanned, its folders made; "" when no archive lists it.
inline std::string qCookedLocalTextPath(qCResourceRef const& a_oRef)
{
    qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(a_oRef);
    if (!pEntry)
        return std::string();
    qCConfigFileSet oSet;
    qCResourceCookingInfo::ConfigureConfigFileSet(pEntry->m_sSourcePath, oSet, &qCCookingPlatform::PfmEditor);
    qCResourceCookingInfo const oInfo(*qCTRegisterClass<qCLocalText>::MetaClass(), *pEntry,
                                      qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs, &oSet,
                                      &qCCookingPlatform::PfmEditor);
    std::string const sCooked = oInfo.m_sCookedFilePath.m_sz;
    std::filesystem::create_directories(std::filesystem::path(sCooked).parent_path());
    return sCooked;
}

class qCLocalTextFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qLocal::IsKindExisting("LTK"_qs))
            qLocal::ChangeKindCurrentLanguage("LTK"_qs, qSLanguage::FR);
        else
            qLocal::AddKind("LTK"_qs, qSLanguage::FR);
    }
    std::string Base(char const* a_szName) const { return m_oFolder / a_szName; }

    qCTestFolder m_oFolder;
};
