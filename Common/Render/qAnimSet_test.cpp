// The animation set: its classes' rows, entries made by AddAnim and found by
// name, the stored form read back in text and binary (each entry's animation
// a new dynamic one named after the entry), and Unload.
#include "Common/Render/qAnimSet.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// A set of "Walk" (1 s, one track) and "Jump" (2 s, two tracks).
void AnimSetFill(qCAnimSet& a_ro)
{
    qCAnimSetEntry* const pWalk = a_ro.AddAnim("Walk"_qs);
    pWalk->m_ptrAnimation->m_fDuration = 1.0f;
    pWalk->m_ptrAnimation->_AddTrack("Root"_qs);
    qCAnimSetEntry* const pJump = a_ro.AddAnim("Jump"_qs);
    pJump->m_ptrAnimation->m_fDuration = 2.0f;
    pJump->m_ptrAnimation->_AddTrack("Root"_qs);
    pJump->m_ptrAnimation->_AddTrack("Tip"_qs);
}

std::string AnimSetStr(qCTStr<char> const& a_rs) { return a_rs.m_sz ? a_rs.m_sz : ""; }
}   // namespace

TEST(qCAnimSet, ClassRows)
{
    struct
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        char const* szLabel;
        qIMetaClass const* pSuper;
        bool bCopies;
    } const aRows[] = {
        {qCTRegisterClass<qCAnimSetEntry>::MetaClass(), 47318186, "Animation Set Entry",
         qCTRegisterClass<qISerializable>::MetaClass(), true},
        {qCTRegisterClass<qCAnimSet>::MetaClass(), 47318188, "Animation Set", qCTRegisterClass<qIResource>::MetaClass(), false},
    };
    for (auto const& r : aRows)
    {
        ASSERT_NE(r.pClass, nullptr);
        SCOPED_TRACE(r.szLabel);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        EXPECT_STREQ(r.pClass->GetLabel().m_sz, r.szLabel);
        EXPECT_EQ(r.pClass->GetSuperClass(), r.pSuper);
        EXPECT_EQ(static_cast<qCMetaClass const*>(r.pClass)->m_pfCopyConstruct != nullptr, r.bCopies) << "the set's copy traps";
    }
    qIMetaAttribute const* const pName = qCTRegisterClass<qCAnimSetEntry>::MetaClass()->FindAttribute(47318187, false);
    ASSERT_NE(pName, nullptr);
    EXPECT_STREQ(pName->GetName().m_sz, "m_sName");
    EXPECT_STREQ(qIcons::AnimSet.m_sz, "Editor/Icon/animset-16.png");
    qCAnimSet const o;
    EXPECT_TRUE(o.UsesCooking());
}

// AddAnim makes a new dynamic animation per entry, named by its source path;
// the first entry of a name answers; an unknown name answers the null pointer.
TEST(qCAnimSet, AddAnimAndFindByName)
{
    qCAnimSet o;
    AnimSetFill(o);
    qCAnimSetEntry* const pSecondWalk = o.AddAnim("Walk"_qs);
    ASSERT_EQ(o.m_vEntries.GetLength(), 3u);
    EXPECT_NE(o.m_vEntries[0].m_ptrAnimation.Get(), pSecondWalk->m_ptrAnimation.Get()) << "one animation per entry";
    {
        int const iCount = pSecondWalk->m_ptrAnimation->m_iRefCount;
        qCAnimSetEntry const oCopy(*pSecondWalk);
        EXPECT_TRUE(oCopy.m_sName.Equals("Walk"_qs));
        EXPECT_EQ(oCopy.m_ptrAnimation.Get(), pSecondWalk->m_ptrAnimation.Get()) << "a copy shares the animation";
        EXPECT_EQ(pSecondWalk->m_ptrAnimation->m_iRefCount, iCount + 1);
    }
    struct
    {
        char const* szName;
        float fDuration;        // < 0: the null pointer
    } const aCases[] = {{"Walk", 1.0f}, {"Jump", 2.0f}, {"Run", -1.0f}, {"", -1.0f}, {"walk", -1.0f}};
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        qCTResourcePtr<qCAnimation> const& rp = o.FindAnimByName(qCTStr<char>(c.szName));
        if (c.fDuration < 0.0f)
        {
            EXPECT_EQ(&rp, &qCAnimation::NullPtr);
            continue;
        }
        ASSERT_NE(rp.Get(), nullptr);
        EXPECT_EQ(rp->m_fDuration, c.fDuration) << "the first entry of the name";
        EXPECT_EQ(AnimSetStr(rp->m_sSourcePath), c.szName);
        EXPECT_TRUE(rp->ComputeResourceRef().m_sArchiveId.Equals(qCTStr<char>()))
            << "a dynamic animation belongs to no archive";
    }
}

// Text and binary read back: names and animations, each animation a new one
// whose source path is the entry's name even when the stored path differs;
// the second save is the first. Unload empties the set.
TEST(qCAnimSet, StoredFormRoundTripsAndNamesEachAnimation)
{
    qCAnimSet oSaved;
    AnimSetFill(oSaved);
    std::string const sText = qTestSaveText(oSaved);
    ASSERT_NE(sText.find("qCAnimSet[47318188]"), std::string::npos) << sText;
    ASSERT_NE(sText.find("s|=Walk\n"), std::string::npos) << sText;
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSaved);
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        qCAnimSet o;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(vBinary, o) : qTestLoadText(sText, o));
        ASSERT_EQ(o.m_vEntries.GetLength(), 2u);
        for (unsigned int u = 0; u < 2; ++u)
        {
            qCAnimSetEntry const& r = o.m_vEntries[u];
            EXPECT_TRUE(r.m_sName.Equals(oSaved.m_vEntries[u].m_sName));
            ASSERT_NE(r.m_ptrAnimation.Get(), nullptr);
            EXPECT_NE(r.m_ptrAnimation.Get(), oSaved.m_vEntries[u].m_ptrAnimation.Get());
            EXPECT_TRUE(r.m_ptrAnimation->m_sSourcePath.Equals(r.m_sName));
            EXPECT_EQ(r.m_ptrAnimation->m_fDuration, oSaved.m_vEntries[u].m_ptrAnimation->m_fDuration);
            EXPECT_EQ(r.m_ptrAnimation->m_vTracks.GetLength(), oSaved.m_vEntries[u].m_ptrAnimation->m_vTracks.GetLength());
        }
        if (bBinary)
        {
            EXPECT_EQ(qTestSaveBinary(o), vBinary);
        }
        else
        {
            EXPECT_EQ(qTestSaveText(o), sText);
        }
        o.Unload();
        EXPECT_EQ(o.m_vEntries.GetLength(), 0u);
    }
    // A stored source path of another text gives way to the entry's name.
    oSaved.m_vEntries[1].m_ptrAnimation->m_sSourcePath = "Exported/jump.anm.bak";
    std::string const sExported = qTestSaveText(oSaved);
    ASSERT_NE(sExported.find("Exported/jump.anm.bak"), std::string::npos);
    qCAnimSet o;
    ASSERT_TRUE(qTestLoadText(sExported, o));
    EXPECT_EQ(AnimSetStr(o.m_vEntries[1].m_ptrAnimation->m_sSourcePath), "Jump");
    EXPECT_EQ(qTestSaveText(o), sText);

    // An entry made through reflection stores an empty animation and reads back.
    qCAnimSet oBare;
    oBare.m_vEntries.Add().m_sName = "Bare"_qs;
    qCAnimSet oBareRead;
    ASSERT_TRUE(qTestLoadText(qTestSaveText(oBare), oBareRead));
    ASSERT_EQ(oBareRead.m_vEntries.GetLength(), 1u);
    EXPECT_EQ(oBareRead.FindAnimByName("Bare"_qs)->m_fDuration, 0.0f);

    // Cut short anywhere after the header: refused.
    for (size_t uDrop : {size_t(1), size_t(4), size_t(9), vBinary.size() / 2})
    {
        qCAnimSet oCut;
        std::vector<unsigned char> const v(vBinary.begin(), vBinary.end() - static_cast<long>(uDrop));
        EXPECT_FALSE(qTestLoadBinary(v, oCut)) << uDrop;
        EXPECT_EQ(oCut.m_vEntries.GetLength(), 0u) << "nothing half-read is kept, " << uDrop;
    }
}
