// Writes the seed corpus of the localized text fuzz target (qLocalText_fuzz)
// into the folder given: cooked sentence lists, a stored sentence and a
// stored set, each written by the binary object stream writer.
#include <cstdio>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Localization/qLocalSentence.h"
#include "Common/Serialization/qBinarySaver.h"

namespace
{
// Writes each seed as a file of its own through a binary saver, between the program's start-up and
// shut-down calls. Sentence lists go through _qWriteList, and the other forms hand _qWriteSeed a
// function that fills the open saver. A failed seed is reported and the rest are still written;
// the exit code is 0 when all succeeded, 1 when one failed and 2 for wrong arguments.
template <class F>
bool _qWriteSeed(std::string const& a_sFolder, char const* a_szName, F a_fWrite)
{
    std::string const sPath = a_sFolder + "/" + a_szName;
    qCBinarySaver oSaver;
    // The writer runs only on a saver that opened.
    bool const bOk = oSaver.Open(sPath.c_str()) && a_fWrite(oSaver);
    oSaver.Close();
    if (!bOk)
        std::fprintf(stderr, "cannot write %s\n", sPath.c_str());
    return bOk;
}

bool _qWriteList(std::string const& a_sFolder, char const* a_szName, std::initializer_list<char const*> a_aTexts)
{
    return _qWriteSeed(a_sFolder, a_szName, [&](qCBinarySaver& a_roSaver) {
        qCLocalText::tSentences vList;
        for (char const* sz : a_aTexts)
            vList.AddParam(sz);
        return qCLocalText::SerializeSentences(vList, a_roSaver);
    });
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = argv[1];
    bool bOk = _qWriteList(sFolder, "ids", {"MENU_START", "MENU_QUIT", "HUD_SCORE"});
    // The call stands before "&& bOk", so it runs even after an earlier failure; the other order
    // would skip it.
    bOk = _qWriteList(sFolder, "sentences-utf8", {"D\xc3\xa9marrer", "<null>", "", "\xe4\xb8\xad\xe6\x96\x87"}) && bOk;
    // Three ways to break UTF-8: a lead byte alone, bytes that UTF-8 never uses, and a three-byte
    // character cut after two.
    bOk = _qWriteList(sFolder, "sentences-bad-utf8", {"\xc3", "\xff\xfe", "a\xe4\xb8"}) && bOk;
    bOk = _qWriteList(sFolder, "empty", {}) && bOk;
    bOk = _qWriteSeed(sFolder, "wide", [](qCBinarySaver& a_roSaver) {
        qCTVector<qCTString<wchar_t>> vList;
        vList.AddParam(L"*raw text");
        // U+1F600 takes two units where wchar_t has 16 bits and one where it has 32.
        vList.AddParam(L"\u00e9\U0001F600");
        return qCLocalText::SerializeSentences(vList, a_roSaver);
    }) && bOk;
    bOk = _qWriteSeed(sFolder, "sentence", [](qCBinarySaver& a_roSaver) {
        qCLocalSentence oSentence;
        oSentence.Set("Texts"_qs, "Common~GAM.xls"_qs, "MENU_START"_qs);
        return oSentence.Serialize(a_roSaver, "");
    }) && bOk;
    bOk = _qWriteSeed(sFolder, "set", [](qCBinarySaver& a_roSaver) {
        qCLocalSentencesSet oSet;
        oSet.m_oText = qCResourceRef("Texts"_qs, "Common~GAM.xls"_qs, nullptr);
        oSet.m_vItems.AddParam(&oSet, 2u, "HUD_SCORE"_qs);
        // All ones is the index that the look-ups answer for an absent text.
        oSet.m_vItems.AddParam(&oSet, 0xFFFFFFFFu, "MENU_QUIT"_qs);
        return oSet.Serialize(a_roSaver, "");
    }) && bOk;
    qCGlobalFunction::InvokeAll(false);
    return bOk ? 0 : 1;
}
