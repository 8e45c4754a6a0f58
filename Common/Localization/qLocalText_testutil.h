// Test help for the localized text tests: cooked streams written by the
// project's own writer into a fresh folder, and the test kind "LTK" set to
// French before each test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Localization/qLocalText.h"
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
