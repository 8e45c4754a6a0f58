// The virtual stick's stored form: text and binary object files, whole and cut short.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "Common/Input/qInputModule.h"
#include "Common/Input/qInputVirtualStick_testutil.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qTextLoader.h"

qIMPLEMENT_CLASS(qCInputTestStickHolder);

namespace
{
using qCStick = qCInputVirtualStickState;

// Right stick, pad buttons first, bindings a settings file may hold outside the table second.
void Bind(qCInputTestStickHolder& a_ro)
{
    a_ro.m_oStick.SetLeftStick(false, false);
    // The eight bindings all differ, so a swapped or repeated one shows up. The last two are the
    // largest signed 32-bit value and one above the signed range, which the text form writes as
    // -1.
    uint32_t const c_auSecond[qCStick::DirectionCount] = { 143, 0, 0x7FFFFFFF, 0xFFFFFFFF };
    for (unsigned int d = 0; d < qCStick::DirectionCount; ++d)
    {
        a_ro.m_oStick.m_auKeys[d][0] = 94 + d;
        a_ro.m_oStick.m_auKeys[d][1] = c_auSecond[d];
    }
}

// Compares just what is stored. The stick pointer and the second flag are set up again by loading,
// so callers check them separately.
void ExpectSameBindings(qCStick const& a_roLoaded, qCStick const& a_roSaved)
{
    for (unsigned int d = 0; d < qCStick::DirectionCount; ++d)
        for (unsigned int b = 0; b < 2; ++b)
            EXPECT_EQ(a_roLoaded.m_auKeys[d][b], a_roSaved.m_auKeys[d][b]) << "direction " << d << " binding " << b;
    EXPECT_EQ(a_roLoaded.m_bUsesLeftStick, a_roSaved.m_bUsesLeftStick);
}

bool LoadText(std::string const& a_s, qCInputTestStickHolder& a_ro)
{
    // The stream is declared before the loader and so outlives it. An empty string skips the copy
    // and leaves the stream empty, which lets the cut tests go down to nothing. If Open fails, the
    // object is not processed at all.
    qCMemoryTextStream oStream;
    if (!a_s.empty())
        oStream.m_sContent.AddRange(qCTStr<char>(a_s.data(), static_cast<unsigned int>(a_s.size())), 0,
                                    static_cast<unsigned int>(a_s.size()));
    qCTextLoader oLoader;
    return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_ro, "Object");
}

// Binary twin of LoadText, with the same order of stream and loader and the same treatment of
// empty input.
bool LoadBinary(std::string const& a_s, qCInputTestStickHolder& a_ro)
{
    qCMemoryBinaryStream oStream;
    if (!a_s.empty())
        oStream.m_vContent.CopyFrom(reinterpret_cast<unsigned char const*>(a_s.data()),
                                    static_cast<unsigned int>(a_s.size()));
    qCBinaryLoader oLoader;
    return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_ro, "Object");
}

std::string SaveBinary(qCInputTestStickHolder& a_ro)
{
    qCMemoryBinaryStream oStream;
    qCBinarySaver oSaver;
    EXPECT_TRUE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(a_ro, "Object"));
    // The length is passed explicitly because binary content may hold zero bytes, which would end
    // a plain C string early.
    return std::string(reinterpret_cast<char const*>(oStream.m_vContent.m_ptData), oStream.m_vContent.GetLength());
}

TEST(qCInputVirtualStickState, SavedAndLoadedKeepsEveryBindingThroughTextAndBinaryFiles)
{
    qCInputTestStickHolder oSaved;
    Bind(oSaved);
    char const* const szPath = "qInputVirtualStick_test.ot";
    std::remove(szPath);
    {
        // The enclosing block destroys the saver, and with it its hold on the file, before the
        // loader opens the same path.
        qCTextSaver oSaver;
        ASSERT_TRUE(oSaver.Open(szPath));
        ASSERT_TRUE(oSaver.ProcessObjectAndPointers(oSaved, "Object"));
    }
    qCInputTestStickHolder oFromText;
    {
        qCTextLoader oLoader;
        ASSERT_TRUE(oLoader.Open(szPath));
        ASSERT_TRUE(oLoader.ProcessObjectAndPointers(oFromText, "Object"));
    }
    std::remove(szPath);
    ExpectSameBindings(oFromText.m_oStick, oSaved.m_oStick);
    // Loading stores the flag, sets the second one and follows the stick again.
    EXPECT_TRUE(oFromText.m_oStick.m_bSecondFlag);
    // A pointer cannot be stored in a file, so loading derives it from the saved flag:
    // UsesLeftStick=0 leads to the right stick of the first pad.
    EXPECT_EQ(oFromText.m_oStick.m_pStick, &g_oInputFirstPadState.m_oRightStick);

    qCInputTestStickHolder oFromBinary;
    // Starts on the left stick, so the right stick checked below can only have come from the file.
    oFromBinary.m_oStick.SetLeftStick(true, false);
    ASSERT_TRUE(LoadBinary(SaveBinary(oSaved), oFromBinary));
    ExpectSameBindings(oFromBinary.m_oStick, oSaved.m_oStick);
    EXPECT_TRUE(oFromBinary.m_oStick.m_bSecondFlag);
    EXPECT_EQ(oFromBinary.m_oStick.m_pStick, &g_oInputFirstPadState.m_oRightStick);

    // The default stick round-trips to the left stick and the arrow keys.
    qCInputTestStickHolder oDefault, oDefaultBack;
    // The target starts with other bindings and the right stick. A value the loader failed to
    // write would keep the old setting and show up in the comparison.
    Bind(oDefaultBack);
    ASSERT_TRUE(LoadBinary(SaveBinary(oDefault), oDefaultBack));
    ExpectSameBindings(oDefaultBack.m_oStick, oDefault.m_oStick);
    EXPECT_EQ(oDefaultBack.m_oStick.m_pStick, &g_oInputFirstPadState.m_oLeftStick);
}

TEST(qCInputVirtualStickState, FilesCutShortOrMissingAValueAreRefused)
{
    qCInputTestStickHolder oSaved;
    Bind(oSaved);
    std::string sText;
    {
        qCMemoryTextStream oStream;
        qCTextSaver oSaver;
        ASSERT_TRUE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(oSaved, "Object"));
        sText = oStream.m_sContent.m_sz;
    }
    // The flag, then the four first bindings, then the four second ones.
    EXPECT_NE(sText.find("{\nb|UsesLeftStick=0\ni|Up=94\ni|Down=95\ni|Left=96\ni|Right=97\n"
                         "i|Up2=143\ni|Down2=0\ni|Left2=2147483647\ni|Right2=-1\n}"),
              std::string::npos)
        << sText;
    qCInputTestStickHolder oCheck;
    // The complete text has to load first; otherwise the refusals below would prove nothing about
    // the cuts.
    ASSERT_TRUE(LoadText(sText, oCheck));
    // Every value line dropped in turn, and the file cut after every line before the last value's.
    size_t const uFirstValue = sText.find("b|UsesLeftStick");
    ASSERT_NE(uFirstValue, std::string::npos);
    // u stands at the start of a value line and moves to the character after its newline, ending
    // at the closing brace. That covers nine lines: the flag and eight bindings.
    for (size_t u = uFirstValue; sText[u] != '}'; u = sText.find('\n', u) + 1)
    {
        // Joins the text before the line to the text after its newline, so the remaining file is
        // well formed and lacks just this one value.
        std::string const sWithout = sText.substr(0, u) + sText.substr(sText.find('\n', u) + 1);
        qCInputTestStickHolder oLoaded;
        EXPECT_FALSE(LoadText(sWithout, oLoaded)) << sWithout;
    }
    size_t const uClose = sText.rfind('}');
    // u is the position of a newline, and the text is cut just before it. The loop stops short of
    // the newline in front of the brace, because a cut there would still hold all nine values and
    // lack just the closing brace.
    for (size_t u = sText.find('\n'); u + 1 < uClose; u = sText.find('\n', u + 1))
    {
        qCInputTestStickHolder oLoaded;
        EXPECT_FALSE(LoadText(sText.substr(0, u), oLoaded)) << "text cut at " << u;
        // A refused load must still leave the stick pointing at a real one, so the object stays
        // usable after a failure.
        EXPECT_NE(oLoaded.m_oStick.m_pStick, nullptr);
    }
    std::string const sBinary = SaveBinary(oSaved);
    // Tries every proper prefix, from no bytes at all to one byte short of the full file. A single
    // missing byte is enough for a refusal.
    for (size_t u = 0; u < sBinary.size(); ++u)
    {
        qCInputTestStickHolder oLoaded;
        EXPECT_FALSE(LoadBinary(sBinary.substr(0, u), oLoaded)) << "binary cut at " << u;
        EXPECT_NE(oLoaded.m_oStick.m_pStick, nullptr);
    }
}
} // namespace
