// Writes the seed corpora of both loaders' fuzz targets from objects our own
// savers wrote, plus the mutations of them that each rule of the loaders must
// refuse (or accept): run by scripts/object-file-seeds.sh; commit the folders.
//   qObjectFile_seeds <text corpus folder> <binary corpus folder>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Serialization/qSerializationTestClasses.h"
#include "Common/Serialization/qSyncAndSignal_testutil.h"
#include "Common/Serialization/qTextLoader.h"

namespace
{
// Builds sample objects, saves each through the text and the binary saver, and writes the bytes,
// plain and edited, as seed files into two folders. main runs the registered global functions,
// calls the three writers and then runs the global functions again to shut down. The small structs
// keep a sample's root and the objects it points to alive together while a writer saves it. The
// edits search for what the samples hold, so changing a sample value means changing the edits that
// look for it. A missed text edit is reported on stderr; a missed ReplaceWord passes in silence.
struct qSGraph
{
    qCSerTestLeaf m_oMain;
    // The root's pointers aim into this array and at the root itself, so a copied qSGraph would
    // still point into the one it was copied from.
    qCSerTestPart m_aoParts[4];
    qSGraph()
    {
        // The text mutations search for these values as printed, for instance "i|Int=-7" and
        // "s|Name=seed".
        m_oMain.m_i = -7;
        m_oMain.m_u = 4000000000u;
        // 0.1 has no exact float form; with nine significant digits it prints as 0.100000001, the
        // text the float mutations look for.
        m_oMain.m_f = 0.1f;
        m_oMain.m_b = true;
        m_oMain.m_ll = -1;
        m_oMain.m_ull = ~0ull;
        m_oMain.m_uc = 255;
        // A backslash, a line feed and a carriage return in one string, so the text form has to
        // carry characters that clash with its own line structure.
        m_oMain.m_s = "a\\b\nc\rd";
        // U+1F600 does not fit in 16 bits: in UTF-16 it is the pair D83D DE00, little-endian bytes
        // 3D D8 00 DE, which WriteBinary searches for to build its broken pairs.
        m_oMain.m_ws = L"w\u00e9\U0001F600";
        m_oMain.m_sh = -2;
        m_oMain.m_ush = 65535;
        std::strcpy(m_oMain.m_acName, "seed");
        m_oMain.m_aucBytes[0] = 0x12;
        m_oMain.m_aucBytes[1] = 0xAB;
        for (unsigned int u = 0; u < 4; ++u)
            m_aoParts[u].m_uTag = u + 1;
        // Two pointers to one part: the text file shows both as &0, so a load has to give both the
        // same object.
        m_oMain.m_pA = m_oMain.m_pB = &m_aoParts[0];
        m_oMain.m_pMain = &m_oMain;
        // Starts a cycle: the embedded part links to part 1, that to part 2, and that back to the
        // root, so following links never reaches an end on this path.
        m_oMain.m_oPart.m_pLink = &m_aoParts[1];
        m_aoParts[1].m_pLink = &m_aoParts[2];
        m_aoParts[2].m_pLink = &m_oMain;
        // Part 3 is reached only through part 0, and part 0 only through A and B. Nulling A and B
        // therefore leaves both without a referrer, which the orphans seeds rely on.
        m_aoParts[0].m_pLink = &m_aoParts[3];
    }
};

struct qSNest
{
    qCSerTestNest m_oRoot;
    // Makes a chain of a_uDepth + 1 nodes, each storing how many lie below it: 2 gives nodes with
    // depths 2, 1 and 0, and 0 gives the root alone.
    explicit qSNest(unsigned int a_uDepth)
    {
        m_oRoot.m_uDepth = a_uDepth;
        qCSerTestNest* p = &m_oRoot;
        for (unsigned int u = a_uDepth; u > 0; --u)
        {
            p->m_pChild = new qCSerTestNest;
            p->m_pChild->m_uDepth = u - 1;
            p = p->m_pChild;
        }
    }
};

// The older record, with a removed field, surplus list values and a variant.
struct qSFields
{
    qCSerTestFieldsHolder m_oMain;
    qSFields()
    {
        // Selects m_oB, the record filled below. The fuzz target loads with m_iWhich set to 2, so
        // the loader meets stored fields that its own record lacks.
        m_oMain.m_iWhich = 1;
        m_oMain.m_oB.m_iA = 42;
        m_oMain.m_oB.m_uGone = 7;
        m_oMain.m_oB.m_afList[3] = 2.5f;
        qCColor* const pColor = static_cast<qCColor*>(qCTRegisterClass<qCColor>::ms_pMetaClass->CreateObject());
        m_oMain.m_oVariant.Construct(pColor, *qCTRegisterClass<qCColor>::ms_pMetaClass, true);
    }
};

struct qSValues
{
    qCSerTestValues m_oMain;
    // Kept beside m_oMain so that whatever qFillTestValues links between the two stays valid until
    // the save is done.
    qCSerTestPart m_oPart;
    qSValues() { qFillTestValues(m_oMain, m_oPart); }
};

// Each sample is saved once and written unchanged, then written again with one edit per file, so
// that a loader's answer can be traced to that edit.
void WriteText(std::string const& a_sFolder)
{
    {
        qSValues oValues;
        std::string const sValues = SaveText(oValues.m_oMain);
        Write(a_sFolder, "values", sValues);
        // Raises the count without adding an item, so the count and the items that follow disagree
        // by one.
        Write(a_sFolder, "values-full-id-9", Replace(sValues, "u|Count=8", "u|Count=9"));
        Write(a_sFolder, "values-bits-count-big", Replace(sValues, "u|BitsCount=9", "u|BitsCount=4294967295"));
        Write(a_sFolder, "values-shared-length-big", Replace(sValues, "u|Length=11", "u|Length=67108865"));
        Write(a_sFolder, "values-vector-1000001", Replace(sValues, "u|Vector.Length=3", "u|Vector.Length=1000001"));
        // 2864386321 is 0xAABB1111, the marker word of the binary files. It takes the place of the
        // length, two class descriptions of a name and two numbers follow, and then the real
        // length 3, so the elements after it still fit.
        Write(a_sFolder, "values-vector-legacy",
              Replace(sValues, "u|Vector.Length=3", "u|Vector.Length=2864386321\ns|ClassName=qCOther\nu|=1\nu|=2\n"
                                                    "s|ClassName=qISerializable\nu|=1\nu|=2\nu|Vector.Length=3"));
        // The line end belongs to the search text, so a value such as 20 cannot match.
        Write(a_sFolder, "values-map-count-big", Replace(sValues, "u|=2\n", "u|=4294967295\n"));
        Write(a_sFolder, "values-enum-8", Replace(sValues, "i|Platform=7", "i|Platform=8"));
    }
    {
        qSFields oFields;
        std::string const sFields = SaveText(oFields.m_oMain);
        Write(a_sFolder, "fields", sFields);
        // Puts a 9 in front of the item's digits, so 123 would become 9123. The field id and count
        // lines are part of the search text to pin the edit to field 506.
        Write(a_sFolder, "fields-unknown-type", Replace(sFields, "u|Field id=506\nu|Count=1\nu|Item=", "u|Field id=506\nu|Count=1\nu|Item=9"));
        // The largest 32-bit value: a reader that adds one to turn the highest index into a count
        // would wrap to 0.
        Write(a_sFolder, "fields-index-max-big", Replace(sFields, "u|Field index max=4", "u|Field index max=4294967295"));
        Write(a_sFolder, "fields-count-big", Replace(sFields, "u|Fields count=4", "u|Fields count=4294967295"));
        Write(a_sFolder, "fields-variant-unknown", Replace(sFields, "b|HasValue=1\nu|Count=1\nu|Item=", "b|HasValue=1\nu|Count=1\nu|Item=9"));
    }
    qSGraph oGraph;
    std::string const sGraph = SaveText(oGraph.m_oMain);
    Write(a_sFolder, "graph", sGraph);
    Write(a_sFolder, "empty", "");
    Write(a_sFolder, "graph-cooked", SaveText(oGraph.m_oMain, true));
    // qSNest makes one node more than its argument, so 29 gives the 30-level file and 30 the
    // 31-level one.
    qSNest oNest29(29);
    qSNest oNest30(30);
    Write(a_sFolder, "nest-30-levels", SaveText(oNest29.m_oRoot));
    Write(a_sFolder, "nest-31-levels", SaveText(oNest30.m_oRoot));

    struct
    {
        char const* m_szName;
        // Must occur in the saved graph, and only its first occurrence is edited. The graph's
        // table holds objects 0 to 3, so the "A=&4" row points just past the end.
        char const* m_szFrom;
        // A std::string rather than a pointer, because the 70000-character row is built at run
        // time and a pointer into that temporary would dangle once the array is initialized.
        std::string m_sTo;
    } const aMutations[] = {
        {"classes-4294967295", "*Classes=6", "*Classes=4294967295"},
        {"classes-513", "*Classes=6", "*Classes=513"},
        {"object-class-99999", "*SingleObject0=C4", "*SingleObject0=C99999"},
        {"embedded-class-99999", "Part=C4", "Part=C99999"},
        {"pointer-minus-1", "A=&0", "A=&-1"},
        {"pointer-count", "A=&0", "A=&4"},
        {"line-70000", "s|Text=", "s|Text=" + std::string(70000, 'x')},
        {"lone-cr", "s|Name=seed", "s|Name=se\red"},
        {"letters-q-y", "Bytes(bin)=cblkaaaaz", "Bytes(bin)=qrstuvwyz"},
        {"float-inf", "f|Float=0.100000001", "f|Float=inf"},
        {"float-nan", "f|Float=0.100000001", "f|Float=nan"},
        {"float-1e999", "f|Float=0.100000001", "f|Float=1e999"},
        {"parent-cycle", "*Class0=qCSerTestLeaf[910003](1.0)<[910002]", "*Class0=qCSerTestLeaf[910003](1.0)<[910003]"},
        {"non-serializable-class", "*Class4=qCSerTestPart[910011]", "*Class4=qCSerTestPart[910031]"},
        {"abstract-class", "*Class4=qCSerTestPart[910011]", "*Class4=qCSerTestPart[910030]"},
        {"minor-0", "//V1.12", "//V1.0"},
        {"minor-2", "//V1.12", "//V1.2"},
        {"minor-9", "//V1.12", "//V1.9"},
        {"minor-10", "//V1.12", "//V1.10"},
        {"minor-13", "//V1.12", "//V1.13"},
        {"no-v", "//V1.12", "//1.12"},
        {"no-flags", "//FLAGS=0\n", ""},
        {"stored-minor-above", "qCSerTestRoot[910001](1.2)", "qCSerTestRoot[910001](1.3)"},
        {"major-above-16-bits", "qCSerTestRoot[910001](1.2)", "qCSerTestRoot[910001](65537.2)"},
        {"wide-count-huge", "u|length=3", "u|length=4294967295"},
        {"bool-2", "b|Bool=1", "b|Bool=2"},
        // Number forms: digits only, decimal only, no white space but spaces
        // and tabs, no sign an unsigned value could wrap on.
        {"float-infinity", "f|Float=0.100000001", "f|Float=-Infinity"},
        {"float-hex", "f|Float=0.100000001", "f|Float=0x1.99999ap-4"},
        {"float-plus-dot", "f|Float=0.100000001", "f|Float=+.5"},
        {"float-underflow", "f|Float=0.100000001", "f|Float=1e-50"},
        {"float-tab-space", "f|Float=0.100000001", "f|Float=\t 0.25"},
        {"float-vertical-tab", "f|Float=0.100000001", "f|Float=\v0.25"},
        {"int-hex", "i|Int=-7", "i|Int=0x10"},
        {"int-plus-minus", "i|Int=-7", "i|Int=+-7"},
        {"int-form-feed", "i|Int=-7", "i|Int=\f-7"},
        {"uint-space-minus", "u|UInt=4000000000", "u|UInt= -1"},
        {"uint-vertical-tab-minus", "u|UInt=4000000000", "u|UInt=\v-1"},
        {"ulonglong-minus", "u|ULongLong=18446744073709551615", "u|ULongLong=-1"},
        {"uchar-plus", "uc|UChar=255", "uc|UChar=+255"},
        {"int-empty", "i|Int=-7", "i|Int="},
        // A carriage return inside a number's line: the rest of that line is not read.
        {"cr-in-number", "i|Int=-7", "i|Int=-7\r5"},
        // Objects of the table that nothing points to: freed once the load succeeded.
        {"orphans", "A=&0\nB=&0", "A=NULL\nB=NULL"},
    };
    // Each row starts again from the unedited graph, so edits never add up.
    for (auto const& ro : aMutations)
        Write(a_sFolder, ro.m_szName, Replace(sGraph, ro.m_szFrom, ro.m_sTo));
    std::string sCrLf;
    // Both branches must be strings, as a char does not convert to std::string by itself. "a\nb"
    // comes out as "a\r\nb".
    for (char c : sGraph)
        sCrLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Write(a_sFolder, "crlf-lines", sCrLf);
    // Nesting past the bound through a parent-less chain of many levels.
    std::string sDeep = SaveText(oNest30.m_oRoot);
    // Only the first brace is multiplied and no closing ones are added, so the file opens 99 more
    // levels than it closes.
    Write(a_sFolder, "nest-deep-braces", Replace(sDeep, "{", std::string(100, '{')));

    // Legacy files: descriptions per object, and the per-object creation ('L' first).
    Write(a_sFolder, "legacy-minor-9",
          "//QPROJECT qCTextSaver\n//V1.9\n//FLAGS=0\n*Objects=1\n*SingleObject0=qCSerTestPart[910011]\n"
          "SingleObject0=qCSerTestPart[910011](1.0)<qCSerTestPartBase[910010](1.0)<qISerializable[1941868](1.0)\n"
          "u|Tag=9\ni|Value=1\nLink=MAIN\n"
          "Object=qCSerTestRoot[910001](1.1)<qISerializable[1941868](1.0)\ni|Int=4\nu|UInt=5\nf|Float=2.5\n");
    // Unlike the minor 9 file, this one has no flags line and names classes without ids. Its root
    // is stored as version 1.2, not 1.1, and so also carries the Bool line.
    Write(a_sFolder, "legacy-minor-2",
          "//QPROJECT qCTextSaver\n//V1.2\n*Objects=1\n*SingleObject0=qCSerTestPart\n"
          "SingleObject0=qCSerTestPart(1.0)<qCSerTestPartBase(1.0)<qISerializable(1.0)\nu|Tag=9\ni|Value=0\nLink=NULL\n"
          "Object=qCSerTestRoot(1.2)-qISerializable(1.0)\ni|Int=4\nu|UInt=5\nf|Float=2.5\nb|Bool=1\n");
    // Starts with 'L' and not with "//", so LoadObjectFileBytes, which chooses by the first two
    // bytes, would hand the whole file to the binary loader.
    Write(a_sFolder, "legacy-create",
          "L\n//V1.9\n//FLAGS=0\n"
          "Item=qCSerTestPart[910011](1.0)<qCSerTestPartBase[910010](1.0)<qISerializable[1941868](1.0)\n"
          "u|Tag=3\ni|Value=8\nLink=NULL\n");
    // Truncated at every line.
    unsigned int uLine = 0;
    // The cut falls before the line feed: truncated-line-1 holds the first line without its line
    // end.
    for (size_t u = sGraph.find('\n'); u != std::string::npos; u = sGraph.find('\n', u + 1))
        Write(a_sFolder, "truncated-line-" + std::to_string(++uLine), sGraph.substr(0, u));
}

// Binary files have no names to search for, so edits go by a word's value or its offset.
// ReplaceWord looks at every byte position, not only at multiples of four, and with false as its
// last argument changes just the first match.
void WriteBinary(std::string const& a_sFolder)
{
    {
        qSValues oValues;
        std::string const sValues = SaveBinary(oValues.m_oMain);
        Write(a_sFolder, "values", sValues);
        // The full id's count precedes its first item, 1000.
        size_t const uFullId = sValues.find(Word(1000));
        for (unsigned int uCount : {9u, 0xFFFFFFFFu})
        {
            std::string s = sValues;
            // If 1000 were not found, the offset would be npos - 4; SetWord adds 4, gets npos
            // again, which exceeds the size, and leaves the bytes alone.
            SetWord(s, uFullId - 4, uCount);
            Write(a_sFolder, "values-full-id-" + std::to_string(uCount), s);
        }
        // The largest signed 32-bit value: rounding it up to whole bytes by adding 7 would
        // overflow a signed int.
        Write(a_sFolder, "values-bits-count-big", ReplaceWord(sValues, 9, 0x7FFFFFFF, false));
        Write(a_sFolder, "values-shared-length-big", ReplaceWord(sValues, 11, 0x4000000, false));
        Write(a_sFolder, "values-vector-1000001", ReplaceWord(sValues, 3, 1000001, false));
        // A step of 5 shifts the cut by one byte against the 4-byte words each time, so words are
        // cut after one, two and three bytes as well as between them.
        for (size_t u = sValues.size() * 3 / 4; u < sValues.size(); u += 5)
            Write(a_sFolder, "values-truncated-" + std::to_string(u), sValues.substr(0, u));
    }
    {
        qSFields oFields;
        std::string const sFields = SaveBinary(oFields.m_oMain);
        Write(a_sFolder, "fields", sFields);
        Write(a_sFolder, "fields-unknown-id", ReplaceWord(sFields, 506, 99999, false));
        Write(a_sFolder, "fields-index-max-big", ReplaceWord(sFields, 4, 0xFFFFFFFF, false));
        for (size_t u = sFields.size() / 2; u < sFields.size(); u += 7)
            Write(a_sFolder, "fields-truncated-" + std::to_string(u), sFields.substr(0, u));
    }
    qSGraph oGraph;
    std::string const sGraph = SaveBinary(oGraph.m_oMain);
    Write(a_sFolder, "graph", sGraph);
    Write(a_sFolder, "empty", "");
    Write(a_sFolder, "graph-cooked", SaveBinary(oGraph.m_oMain, true));
    qSNest oNest29(29);
    qSNest oNest30(30);
    Write(a_sFolder, "nest-30-levels", SaveBinary(oNest29.m_oRoot));
    Write(a_sFolder, "nest-31-levels", SaveBinary(oNest30.m_oRoot));

    // The first word holds the minor version, as the 9 that opens the legacy file below does; 13
    // is one above the current 12. File names use decimal, so 0x10000 becomes version-word-65536.
    for (unsigned int uWord : {0xAABB1111u, 1u, 2u, 13u, 0x10000u})
    {
        std::string s = sGraph;
        SetWord(s, 0, uWord);
        Write(a_sFolder, "version-word-" + std::to_string(uWord), s);
    }
    // Counts: the class count (offset 12) and the object count (after the class table).
    size_t const uObjectCount = sGraph.find(Word(0xAABB1111), sGraph.find(Word(0xAABB2222))) + 4;
    for (unsigned int uCount : {0u, 1u, 512u, 513u, 0xFFFFFFFFu, 100000000u})
    {
        std::string s = sGraph;
        SetWord(s, 12, uCount);
        Write(a_sFolder, "class-count-" + std::to_string(uCount), s);
        // Back to the unedited graph, so that the second file differs in its object count alone.
        s = sGraph;
        SetWord(s, uObjectCount, uCount);
        Write(a_sFolder, "object-count-" + std::to_string(uCount), s);
    }
    // The inner call runs first and moves 0xAABB1111 out of the way; in the other order the former
    // end markers would be changed again. The result has 0xAABB3333 where 0xAABB1111 stood and
    // 0xAABB1111 where 0xAABB2222 stood.
    Write(a_sFolder, "markers-swapped", ReplaceWord(ReplaceWord(sGraph, 0xAABB1111, 0xAABB3333, true), 0xAABB2222,
                                                    0xAABB1111, true));
    // Overwritten with 0 and not cut out, so everything behind the first end marker keeps its
    // offset.
    Write(a_sFolder, "end-marker-removed", ReplaceWord(sGraph, 0xAABB2222, 0, false));
    // Class rows: the first row's major and minor, then its id.
    size_t const uFirstMajor = 16 + 4 + std::strlen("qCSerTestLeaf") + 4;
    // The name has 13 characters, so the major version lies at 16 + 4 + 13 + 4 = 37 and the minor
    // at 41. Strings are not padded, hence offsets that are no multiple of 4.
    for (unsigned int uValue : {0x10001u, 2u})
    {
        std::string s = sGraph;
        SetWord(s, uFirstMajor, uValue);
        Write(a_sFolder, "row-major-" + std::to_string(uValue), s);
        s = sGraph;
        // The leaf class is stored as 1.0, so 1 is already one above its minor version; the file
        // is still named row-minor-2 after the loop value.
        SetWord(s, uFirstMajor + 4, uValue == 2 ? 1 : uValue);
        Write(a_sFolder, "row-minor-" + std::to_string(uValue), s);
    }
    // The main object's A and B (both the first table object), Main, Null: with
    // A and B null, that object and the one it links to are orphans.
    std::string const sPointers = Word(0) + Word(0) + Word(0xFFFFFFFE) + Word(0xFFFFFFFF);
    // Takes the last match of the 16-byte pattern. Only its first eight bytes, A and B, are
    // replaced by null, so the Main and Null pointers and the file size stay as they were.
    if (size_t const uPointers = sGraph.rfind(sPointers); uPointers != std::string::npos)
        Write(a_sFolder, "orphans",
              sGraph.substr(0, uPointers) + Word(0xFFFFFFFF) + Word(0xFFFFFFFF) + sGraph.substr(uPointers + 8));
    else
        std::fprintf(stderr, "seeds: the main object's pointers were not found\n");
    Write(a_sFolder, "unknown-class-id", ReplaceWord(sGraph, 910011, 12, false));
    Write(a_sFolder, "abstract-class-id", ReplaceWord(sGraph, 910011, 910030, false));
    Write(a_sFolder, "non-serializable-class-id", ReplaceWord(sGraph, 910011, 910031, false));
    // Wide strings: a lone high surrogate, a reversed pair.
    std::string s = sGraph;
    // The explicit length is needed because the third byte is zero and would end a C string.
    std::string const sPair("\x3d\xd8\x00\xde", 4);
    size_t const uPair = s.find(sPair);
    if (uPair != std::string::npos)
    {
        // Keeps the high half D83D and puts a plain 'A' (41 00) where the low half was, so the
        // string's length in 16-bit units does not change.
        Write(a_sFolder, "wide-lone-surrogate", s.substr(0, uPair + 2) + std::string("A\0", 2) + s.substr(uPair + 4));
        Write(a_sFolder, "wide-reversed-pair", s.substr(0, uPair) + std::string("\x00\xde\x3d\xd8", 4) + s.substr(uPair + 4));
    }
    // Legacy minor 9: ids and names in the object table, descriptions per object.
    std::string sLegacy = Word(9) + Word(0) + Word(0) + Word(0xAABB1111);
    // A string is its length as a 4-byte word followed by the characters without a terminator:
    // "qCSerTestRoot" takes 4 + 13 = 17 bytes.
    auto const Str = [](char const* sz) { return Word(static_cast<unsigned int>(std::strlen(sz))) + sz; };
    // The class chain, qCSerTestRoot 1.1 and then qISerializable 1.0, comes before the values 3, 4
    // and 0. As in the text file of minor 9, version 1.1 has no Bool.
    sLegacy += Str("qCSerTestRoot") + Word(910001) + Word(1) + Word(1) + Str("qISerializable") + Word(1941868) + Word(1)
        + Word(0) + Word(3) + Word(4) + Word(0) + Word(0xAABB2222);
    Write(a_sFolder, "legacy-minor-9", sLegacy);
    // Truncated at every offset.
    for (size_t u = 0; u < sGraph.size(); u += 3)
        Write(a_sFolder, "truncated-" + std::to_string(u), sGraph.substr(0, u));
}
} // namespace

// A synchronizable, an external-value set and a call signal, with the
// mutations their readers refuse, in both file kinds.
void WriteSyncAndSignals(std::string const& a_sTextFolder, std::string const& a_sBinaryFolder)
{
    qCSyncTestObject oSync;
    oSync.SetSyncAllowed(true);
    // The result of FindField is dereferenced at once, so the test class must keep a field with id
    // 910312.
    oSync.SetSyncFieldMode(*oSync.GetMetaClass()->FindField(910312, true), qSSyncMode::Sync);
    qCExtTestHolder oHolder;
    oHolder.m_oSet.SetTargetMetaClassId(qCExtTestDerived::c_uClassId);
    // Two values, because the value-set-repeated edit needs a second vector entry, "Vector[1]=&1",
    // to redirect.
    for (unsigned int uField : {910351u, 910361u})
    {
        qCExternalValue* const p = qCTRegisterClass<qCExternalValue>::ms_pMetaClass->CreateObjectPtrT<qCExternalValue>();
        p->SetMetaField(*qCTRegisterClass<qCExtTestDerived>::ms_pMetaClass->FindField(uField, true), false);
        oHolder.m_oSet._AddValue(*p);
    }
    qCCallTestOwner oOwner;
    // The cast holds because CreateCall is given the metaclass of qCCallTest itself. Two calls are
    // needed for the edits of Vector[1].
    for (char const* szTag : {"x", "y"})
        static_cast<qCCallTest*>(oOwner.m_oSignal.CreateCall(*qCTRegisterClass<qCCallTest>::ms_pMetaClass))->m_sTag = szTag;

    std::string const sSync = SaveText(oSync);
    std::string const sSet = SaveText(oHolder);
    std::string const sCalls = SaveText(oOwner);
    Write(a_sTextFolder, "sync", sSync);
    Write(a_sTextFolder, "sync-mode-3", Replace(sSync, "u|Mode=1", "u|Mode=3"));
    Write(a_sTextFolder, "sync-count-big", Replace(sSync, "u|SyncFieldsCount=3", "u|SyncFieldsCount=4294967295"));
    Write(a_sTextFolder, "sync-unknown-field", Replace(sSync, "u|FieldId=910311", "u|FieldId=123"));
    Write(a_sTextFolder, "value-set", sSet);
    Write(a_sTextFolder, "value-set-unknown-class", Replace(sSet, "u|ClassId=910350", "u|ClassId=1"));
    // Entry 1 now names object 0 a second time, which also leaves object 1 without a referrer.
    Write(a_sTextFolder, "value-set-repeated", Replace(sSet, "Vector[1]=&1", "Vector[1]=&0"));
    Write(a_sTextFolder, "calls", sCalls);
    Write(a_sTextFolder, "calls-repeated", Replace(sCalls, "Vector[1]=&1", "Vector[1]=&0"));
    Write(a_sTextFolder, "calls-null", Replace(sCalls, "Vector[1]=&1", "Vector[1]=NULL"));
    // Only the version line changes; the body keeps the 1.12 layout, unlike what OldTextObjectFile
    // produces.
    Write(a_sTextFolder, "calls-minor-7", Replace(sCalls, "//V1.12", "//V1.7"));

    std::string const sSyncBytes = SaveBinary(oSync);
    std::string const sSetBytes = SaveBinary(oHolder);
    std::string const sCallBytes = SaveBinary(oOwner);
    Write(a_sBinaryFolder, "sync", sSyncBytes);
    Write(a_sBinaryFolder, "sync-unknown-field", ReplaceWord(sSyncBytes, 910311, 123, false));
    Write(a_sBinaryFolder, "value-set", sSetBytes);
    Write(a_sBinaryFolder, "value-set-unknown-field", ReplaceWord(sSetBytes, 910351, 910399, false));
    Write(a_sBinaryFolder, "calls", sCallBytes);
    for (std::string const* ps : {&sSyncBytes, &sSetBytes, &sCallBytes})
        for (size_t u = ps->size() / 2; u < ps->size(); u += 7)
            Write(a_sBinaryFolder, std::string(ps == &sSyncBytes ? "sync" : ps == &sSetBytes ? "value-set" : "calls")
                                       + "-truncated-" + std::to_string(u),
                  ps->substr(0, u));
    // Clear comes after the last save, and before main runs the global functions for shutdown; the
    // fuzz targets release a loaded set or signal by the same call.
    oHolder.m_oSet.Clear();
    oOwner.m_oSignal.Clear();
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <text corpus folder> <binary corpus folder>\n", argv[0]);
        return 2;
    }
    // Sorted before the first run, and run before any sample is built, since the samples create
    // objects through registered metaclasses.
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    // Both folders must exist already, as opening an std::ofstream does not create directories.
    WriteText(argv[1]);
    WriteBinary(argv[2]);
    // Writes into the same two folders as the calls above, so its file names must differ from
    // theirs: Write replaces an existing file.
    WriteSyncAndSignals(argv[1], argv[2]);
    qCGlobalFunction::InvokeAll(false);
    // Also returned when an edit or a save reported a failure, so stderr has to be read to know
    // that all seeds are as intended.
    return 0;
}
