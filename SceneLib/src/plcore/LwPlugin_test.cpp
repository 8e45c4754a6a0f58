// Registry core: block layout and validation words, duplicates, refusals,
// constructor unwinding, copy, static size and the reset at close.

#include "SceneLib/src/plcore/LwPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SceneLib/src/LwTestHost.h"

namespace {

// Call log shared by the plug-in functions below, which are plain function pointers and have no
// other way to report. A test clears it before the calls it wants to compare.
std::vector<std::string> g_CallsPlugin;

// The letter is a template argument because the signature carries no plug-in ID; each letter gives
// a separate function with its own log text. The block is filled with that letter, so its content
// shows who built it.
template <char t_cName>
void *Construct(void *pObject, LwInt32 iOffset, LwInt32 iSize) {
    g_CallsPlugin.push_back(std::string("ctor ") + t_cName);
    memset(static_cast<LwUInt8 *>(pObject) + iOffset, t_cName, size_t(iSize));
    return pObject;
}
// Logs but leaves the memory alone, so the validation words of a destroyed object stay as they
// were and can be checked again.
template <char t_cName>
void *Destruct(void *pObject, LwInt32, LwInt32) {
    g_CallsPlugin.push_back(std::string("dtor ") + t_cName);
    return pObject;
}
// Copies only the plug-in's own bytes, at the same offset in both objects; the validation words on
// either side are not part of it.
template <char t_cName>
void *Copy(void *pDst, const void *pSrc, LwInt32 iOffset, LwInt32 iSize) {
    g_CallsPlugin.push_back(std::string("copy ") + t_cName);
    memcpy(static_cast<LwUInt8 *>(pDst) + iOffset, static_cast<const LwUInt8 *>(pSrc) + iOffset, size_t(iSize));
    return pDst;
}
// A null result is how a constructor reports failure, which makes _lwPluginRegistryInitObject undo
// the earlier ones.
void *Fails(void *, LwInt32, LwInt32) {
    g_CallsPlugin.push_back("ctor fails");
    return nullptr;
}
// Clears four bytes beyond the size it is given, where the trailing validation word lies. It still
// returns the object, so only the validation can notice.
void *Overruns(void *pObject, LwInt32 iOffset, LwInt32 iSize) {
    memset(static_cast<LwUInt8 *>(pObject) + iOffset, 0, size_t(iSize) + 4);
    return pObject;
}

// Gives Overruns the signature of a copy function; the source is ignored.
void *OverrunsOnCopy(void *pDst, const void *, LwInt32 iOffset, LwInt32 iSize) {
    return Overruns(pDst, iOffset, iSize);
}

// Goes through memcpy, so any byte offset will do, provided four bytes remain in the object from
// there on.
LwUInt32 WordAt(const std::vector<LwUInt8> &object, size_t uOffset) {
    LwUInt32 u;
    memcpy(&u, object.data() + uOffset, 4);
    return u;
}

// Fetches the pending error. DuplicatesAndRefusals also calls it just to drop an old error, so
// that the next check sees only what came after.
LwError TakeErrorPlugin() {
    LwError error;
    LwErrorGet(&error);
    return error;
}

// Each engine flag: registries live across engine instances.
class LwPluginRegistryTest : public ::testing::TestWithParam<LwUInt32> {};

}  // namespace

TEST_P(LwPluginRegistryTest, LayoutAndValidationWords) {
    LwTestEngine engine(GetParam(), false);
    LwPluginRegistry registry = LwPluginRegistryMake(100);
    // The leading validation word takes bytes 100 to 103, so the block can start at 104, already a
    // multiple of 8.
    EXPECT_EQ(_lwPluginRegistryAddPlugin(&registry, 8, 0x101, nullptr, nullptr, nullptr), 104);
    // The first block ends at 112, its trailing word at 116 and the next leading word at 120. The
    // 5 bytes are padded to 8, so the last word sits at 128 and the object ends at 132.
    EXPECT_EQ(_lwPluginRegistryAddPlugin(&registry, 5, 0x102, nullptr, nullptr, nullptr), 120);
    EXPECT_EQ(registry.m_iSizeOfStruct, 132);
    EXPECT_EQ(_lwPluginRegistryGetPluginOffset(&registry, 0x102), 120);
    EXPECT_EQ(_lwPluginRegistryGetPluginOffset(&registry, 0x103), -1);

    std::vector<LwUInt8> object(132, 0);
    _lwPluginRegistryPlaceValidationCodes(&registry, object.data());
    for (size_t uWord : {100u, 112u, 116u, 128u}) {
        EXPECT_EQ(WordAt(object, uWord), 0x12345678u) << uWord;
    }
    // The word 0x12345678 contains the byte 0x78 once, in either byte order, so four words give a
    // count of 4.
    EXPECT_EQ(std::count(object.begin(), object.end(), 0x78), 4);  // nothing else written
    EXPECT_TRUE(_lwPluginRegistryValidateObject(&registry, object.data()));
    object[125] = 1;  // inside the second block's padding: still valid
    EXPECT_TRUE(_lwPluginRegistryValidateObject(&registry, object.data()));
    // Byte 129 lies in the trailing word at 128. Changing one byte of a word is enough to fail the
    // object.
    object[129] = 0;
    EXPECT_FALSE(_lwPluginRegistryValidateObject(&registry, object.data()));

    LwPluginRegistry empty = LwPluginRegistryMake(16);
    // With no entries there are no words to compare, so even the object damaged above passes.
    EXPECT_TRUE(_lwPluginRegistryValidateObject(&empty, object.data()));
    _lwPluginRegistryClose();
    EXPECT_EQ(registry.m_iSizeOfStruct, 100);  // close resets every registry to its base
    EXPECT_EQ(registry.m_pFirstRegEntry, nullptr);
    EXPECT_EQ(_lwPluginRegistryAddPlugin(&registry, 8, 0x101, nullptr, nullptr, nullptr), -1);  // until next init
    // Undoes the close made by hand above; until then every registry would go on refusing
    // plug-ins.
    _lwPluginRegistryOpen();
}

TEST_P(LwPluginRegistryTest, DuplicatesAndRefusals) {
    LwTestEngine engine(GetParam(), false);
    LwPluginRegistry registry = LwPluginRegistryMake(20);
    LwInt32 iFirst = _lwPluginRegistryAddPlugin(&registry, 8, 0x1F05, nullptr, nullptr, nullptr);
    TakeErrorPlugin();
    // A duplicate answers the offset of the first registration and ignores the new size of 64. The
    // object therefore stays at 36: 20 of base, two words and 8 bytes.
    EXPECT_EQ(_lwPluginRegistryAddPlugin(&registry, 64, 0x1F05, nullptr, nullptr, nullptr), iFirst);
    EXPECT_EQ(TakeErrorPlugin().m_iErrorCode, E_LW_PLUGININIT);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Plugin ,Vendor ID = 0x1f, Object ID = 0x05, already registered.\n");
    EXPECT_EQ(registry.m_iSizeOfStruct, 36);
    EXPECT_EQ(_lwPluginRegistryAddPlugin(&registry, -1, 0x1F06, nullptr, nullptr, nullptr), -1);
    // Adding 0x7FFFFFF0 to the 36 bytes in use passes the largest int32, so the size must be
    // refused rather than wrapped.
    EXPECT_EQ(_lwPluginRegistryAddPlugin(&registry, 0x7FFFFFF0, 0x1F07, nullptr, nullptr, nullptr), -1);

    // Static size: refused once something is registered; caps later growth.
    EXPECT_FALSE(_lwPluginRegistrySetStaticPluginsSize(&registry, 8));
    LwPluginRegistry capped = LwPluginRegistryMake(20);
    // The 16 bytes have to cover the validation words too. One 8-byte block with its two words
    // uses them up, 24 to 32 for the block and the end at 36, so even a single byte more is
    // refused below.
    EXPECT_TRUE(_lwPluginRegistrySetStaticPluginsSize(&capped, 16));
    EXPECT_EQ(capped.m_iMaxSizeOfStruct, 36);
    EXPECT_EQ(capped.m_iStaticAlloc, 1);
    EXPECT_EQ(_lwPluginRegistryAddPlugin(&capped, 8, 0x1, nullptr, nullptr, nullptr), 24);
    EXPECT_EQ(_lwPluginRegistryAddPlugin(&capped, 1, 0x2, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(TakeErrorPlugin().m_iErrorCode, E_LW_NOERROR);  // nothing recorded for the cap

    // From here on objects may exist with the present layout, so a registration is refused and,
    // unlike the cap, records an error.
    ASSERT_TRUE(engine.Open());
    EXPECT_EQ(_lwPluginRegistryAddPlugin(&registry, 4, 0x1F08, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(TakeErrorPlugin().m_iErrorCode, E_LW_PLUGININIT);
}

TEST_P(LwPluginRegistryTest, StreamCallbacksAreStoredByID) {
    LwTestEngine engine(GetParam(), false);
    LwPluginRegistry registry = LwPluginRegistryMake(8);
    LwInt32 iOffset = _lwPluginRegistryAddPlugin(&registry, 4, 0x7, nullptr, nullptr, nullptr);
    // None of the three lambdas captures anything, so each converts to a function pointer; the
    // unary plus in the checks below forces that conversion for the comparison.
    auto fpSize = [](const void *, LwInt32, LwInt32) -> LwInt32 { return 4; };
    auto fpAlways = [](void *, LwInt32, LwInt32) -> LwBool { return 1; };
    auto fpRights = [](void *, LwInt32, LwInt32, LwUInt32) -> LwBool { return 1; };
    // The stream setters look the entry up by ID and answer its block offset, or -1 for an ID that
    // was not registered, like 0x8.
    EXPECT_EQ(_lwPluginRegistryAddPluginStream(&registry, 0x7, nullptr, nullptr, fpSize), iOffset);
    EXPECT_EQ(_lwPluginRegistryAddPlgnStrmlwysCB(&registry, 0x7, fpAlways), iOffset);
    EXPECT_EQ(_lwPluginRegistryAddPlgnStrmRightsCB(&registry, 0x7, fpRights), iOffset);
    EXPECT_EQ(_lwPluginRegistryAddPluginStream(&registry, 0x8, nullptr, nullptr, fpSize), -1);
    EXPECT_EQ(_lwPluginRegistryAddPlgnStrmlwysCB(&registry, 0x8, fpAlways), -1);
    EXPECT_EQ(_lwPluginRegistryAddPlgnStrmRightsCB(&registry, 0x8, fpRights), -1);
    const LwPluginRegEntry *pEntry = _lwPluginRegistryFindEntry(&registry, 0x7);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->m_fpGetSizeCB, +fpSize);
    EXPECT_EQ(pEntry->m_fpAlwaysCB, +fpAlways);
    EXPECT_EQ(pEntry->m_fpRightsCB, +fpRights);
    // The null constructor given at registration was replaced by a default, so callers can call
    // the pointer without testing it.
    EXPECT_EQ(pEntry->m_fpConstructCB, PluginDefaultConstructor);
    EXPECT_EQ(pEntry->m_pRegistry, &registry);
}

TEST_P(LwPluginRegistryTest, FailingConstructorUnwindsTheEarlierOnes) {
    LwTestEngine engine(GetParam(), false);
    LwPluginRegistry registry = LwPluginRegistryMake(12);
    _lwPluginRegistryAddPlugin(&registry, 4, 0x1, Construct<'A'>, Destruct<'A'>, nullptr);
    _lwPluginRegistryAddPlugin(&registry, 4, 0x2, Construct<'B'>, Destruct<'B'>, nullptr);
    // The third of four fails. Its own destructor must not run, as nothing was built, and the
    // fourth constructor must not be reached.
    _lwPluginRegistryAddPlugin(&registry, 4, 0x3, Fails, Destruct<'C'>, nullptr);
    _lwPluginRegistryAddPlugin(&registry, 4, 0x4, Construct<'D'>, Destruct<'D'>, nullptr);
    std::vector<LwUInt8> object(size_t(registry.m_iSizeOfStruct));
    g_CallsPlugin.clear();
    EXPECT_EQ(_lwPluginRegistryInitObject(&registry, object.data()), nullptr);
    // The unwinding goes backwards from the plug-in before the failing one, so B is destroyed
    // before A.
    EXPECT_EQ(g_CallsPlugin, (std::vector<std::string>{"ctor A", "ctor B", "ctor fails", "dtor B", "dtor A"}));
}

TEST_P(LwPluginRegistryTest, InitDeInitAndCopyRunInOrderAndReportCorruption) {
    LwTestEngine engine(GetParam(), false);
    LwPluginRegistry registry = LwPluginRegistryMake(12);
    // Sizes 3 and 6 both need padding, so the blocks are not directly followed by their trailing
    // words.
    _lwPluginRegistryAddPlugin(&registry, 3, 0x1, Construct<'A'>, Destruct<'A'>, Copy<'A'>);
    _lwPluginRegistryAddPlugin(&registry, 6, 0x2, Construct<'B'>, Destruct<'B'>, Copy<'B'>);
    std::vector<LwUInt8> source(size_t(registry.m_iSizeOfStruct)), destination(source.size());
    g_CallsPlugin.clear();
    ASSERT_EQ(_lwPluginRegistryInitObject(&registry, source.data()), &registry);
    ASSERT_EQ(_lwPluginRegistryInitObject(&registry, destination.data()), &registry);
    // The first block starts at 16, after 12 bytes of base and one word. Its three letters are
    // wiped so that the comparison below holds only if the copy function really restored them.
    memset(destination.data() + 16, 0, 3);
    EXPECT_EQ(_lwPluginRegistryCopyObject(&registry, destination.data(), source.data()), &registry);
    EXPECT_EQ(destination, source);
    // Destruction runs in the reverse of registration order, while construction and copy run
    // forwards.
    EXPECT_EQ(_lwPluginRegistryDeInitObject(&registry, source.data()), &registry);
    EXPECT_EQ(g_CallsPlugin, (std::vector<std::string>{"ctor A", "ctor B", "ctor A", "ctor B", "copy A", "copy B",
                                                 "dtor B", "dtor A"}));

    // Puts a known text in the diagnostic, so that a message from an earlier call cannot pass for
    // a new one.
    _lwdbsprintf("-");
    source[12] = 0;  // the first block's leading word
    _lwPluginRegistryCopyObject(&registry, destination.data(), source.data());
    // The word was broken before the copy, yet this text speaks of the copy itself: the check
    // after the copy functions fails as well, and its message replaces the earlier one.
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Source object plugin memory has become corrupt during copy");
    _lwPluginRegistryDeInitObject(&registry, source.data());
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Object plugin memory is corrupt at destruction");

    LwPluginRegistry overrun = LwPluginRegistryMake(8);
    _lwPluginRegistryAddPlugin(&overrun, 4, 0x9, Overruns, nullptr, nullptr);
    std::vector<LwUInt8> object(size_t(overrun.m_iSizeOfStruct));
    _lwdbsprintf("-");
    EXPECT_EQ(_lwPluginRegistryInitObject(&overrun, object.data()), &overrun);  // goes on
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Object plugin memory has become corrupt during construction");
}

// The copy's checks of both objects, before and after the copy functions,
// leave the message that four separate checks in that order would leave.
TEST_P(LwPluginRegistryTest, CopyReportsWhatSeparateChecksOfSourceAndDestinationWould) {
    LwTestEngine engine(GetParam(), false);
    LwPluginRegistry registry = LwPluginRegistryMake(12);
    _lwPluginRegistryAddPlugin(&registry, 3, 0x1, Construct<'A'>, Destruct<'A'>, Copy<'A'>);
    // Overruns is only registered as the constructor and does not run, because this test places
    // the validation words itself instead of calling _lwPluginRegistryInitObject. The null copy
    // function gives the default one.
    _lwPluginRegistryAddPlugin(&registry, 4, 0x2, Overruns, Destruct<'B'>, nullptr);
    _lwPluginRegistryAddPlugin(&registry, 6, 0x3, Construct<'C'>, Destruct<'C'>, Copy<'C'>);
    const LwInt32 iFirstBefore = 12;                   // the first block's leading word
    const LwInt32 iLastAfter = registry.m_iSizeOfStruct - 4;  // the last block's trailing word
    struct Case {
        const char *m_pWhat;
        LwInt32 m_iSourceWord;       // -1: intact
        LwInt32 m_iDestinationWord;  // -1: intact
        bool m_bOverrunCopies;       // the second plug-in's copy writes past its block
    };
    const Case cases[] = {
        {"both intact", -1, -1, false},
        {"source broken", iFirstBefore, -1, false},
        {"destination broken", -1, iLastAfter, false},
        {"both broken", iLastAfter, iFirstBefore, false},
        {"the copy breaks the destination", -1, -1, true},
        {"source broken and the copy breaks the destination", iFirstBefore, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.m_pWhat);
        // Swaps the copy function inside the second entry, relying on the list being in
        // registration order. It is set for every case, so one case does not leave its choice to
        // the next.
        registry.m_pFirstRegEntry->m_pNext->m_fpCopyCB = c.m_bOverrunCopies ? OverrunsOnCopy : PluginDefaultCopy;
        std::vector<LwUInt8> source(size_t(registry.m_iSizeOfStruct)), destination(source.size());
        _lwPluginRegistryPlaceValidationCodes(&registry, source.data());
        _lwPluginRegistryPlaceValidationCodes(&registry, destination.data());
        // Zeroing one byte is enough to break the word; -1 leaves the object intact.
        if (c.m_iSourceWord >= 0) {
            source[size_t(c.m_iSourceWord)] = 0;
        }
        if (c.m_iDestinationWord >= 0) {
            destination[size_t(c.m_iDestinationWord)] = 0;
        }
        // The four checks one by one, on copies of the objects, the copy functions run between them.
        std::vector<LwUInt8> oldSource = source, oldDestination = destination;
        // The same text that _lwdbsprintf sets below, so a case without corruption expects the
        // diagnostic to stay untouched.
        std::string expected = "-";
        // Each failed check overwrites the text of the one before, so the last failure wins. With
        // the source broken and an overrunning copy, three checks fail and the destination's
        // message from after the copy remains.
        if (!_lwPluginRegistryValidateObject(&registry, oldSource.data())) {
            expected = "Source object plugin memory is corrupt at copy";
        }
        if (!_lwPluginRegistryValidateObject(&registry, oldDestination.data())) {
            expected = "Destination object plugin memory is corrupt at copy";
        }
        for (const LwPluginRegEntry *pEntry = registry.m_pFirstRegEntry; pEntry; pEntry = pEntry->m_pNext) {
            // Runs the entry's own function directly, on the spare objects, so the real copy below
            // still starts from unchanged ones.
            pEntry->m_fpCopyCB(oldDestination.data(), oldSource.data(), pEntry->m_iOffset, pEntry->m_iSize);
        }
        if (!_lwPluginRegistryValidateObject(&registry, oldSource.data())) {
            expected = "Source object plugin memory has become corrupt during copy";
        }
        if (!_lwPluginRegistryValidateObject(&registry, oldDestination.data())) {
            expected = "Destination object plugin memory has become corrupt during copy";
        }
        // Drops the entries logged by the copy functions that were just run by hand. The second
        // plug-in's copy logs nothing in either form, hence only A and C below.
        g_CallsPlugin.clear();
        _lwdbsprintf("-");
        EXPECT_EQ(_lwPluginRegistryCopyObject(&registry, destination.data(), source.data()), &registry);
        EXPECT_EQ(std::string(_lwdbGetDiagnostic()), expected);
        EXPECT_EQ(destination, oldDestination);
        EXPECT_EQ(g_CallsPlugin, (std::vector<std::string>{"copy A", "copy C"}));
    }
}

TEST_P(LwPluginRegistryTest, EveryBlockIsAlignedForPointersAndDoubles) {
    const LwInt32 aBases[] = {4, 7, 12, 100, 101};
    LwPluginRegistry aRegistries[5];   // outlive the engine, whose term resets them
    LwTestEngine engine(GetParam(), false);
    for (size_t r = 0; r < 5; ++r) {
        LwInt32 iBase = aBases[r];
        // Assigned into its final place before anything is registered, because entries keep a
        // pointer to their registry and moving it later would leave them pointing elsewhere.
        LwPluginRegistry &registry = aRegistries[r] = LwPluginRegistryMake(iBase);
        std::vector<LwInt32> offsets;
        // Includes an empty block and sizes on both sides of a multiple of 8, so that each block
        // starts after a different remainder.
        const LwInt32 aSizes[] = {1, 5, 8, 3, 0, 17, 2, 24, 6};
        for (LwUInt32 i = 0; i < sizeof aSizes / sizeof aSizes[0]; ++i) {
            // The IDs must differ; a repeated one would answer the old offset and add no block.
            LwInt32 iOffset = _lwPluginRegistryAddPlugin(&registry, aSizes[i], 0x100 + i, nullptr, nullptr, nullptr);
            ASSERT_GE(iOffset, iBase + 4);
            // For base 101 the leading word reaches at least 105, so the first offset that can
            // pass is 112.
            EXPECT_EQ(iOffset % 8, 0) << "base " << iBase << ", block " << i;
            offsets.push_back(iOffset);
        }
        // Blocks and their words never overlap, and the object holds them all.
        std::vector<LwUInt8> object(size_t(registry.m_iSizeOfStruct), 0);
        _lwPluginRegistryPlaceValidationCodes(&registry, object.data());
        for (size_t i = 0; i < offsets.size(); ++i) {
            // The blocks are filled after the words were placed. If a block overlapped a word, the
            // word would now hold 0xAB bytes and the validation below would fail.
            memset(object.data() + offsets[i], 0xAB, size_t(aSizes[i]));
        }
        EXPECT_TRUE(_lwPluginRegistryValidateObject(&registry, object.data())) << "base " << iBase;
    }
    // Engine plug-ins (on the instance block, allocated 8-aligned) get the same rule.
    LwInt32 iOdd = LwEngineRegisterPlugin(3, 0xF0, nullptr, nullptr);
    LwInt32 iPointers = LwEngineRegisterPlugin(sizeof(void *) * 2, 0xF1, nullptr, nullptr);
    EXPECT_EQ(iOdd % 8, 0);
    EXPECT_EQ(iPointers % 8, 0);
    ASSERT_TRUE(engine.Open());
    // An aligned offset alone is not enough: the address is a multiple of 8 only if the instance
    // block itself starts on one.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(_lwEngineGlobals(iPointers)) % 8, 0u);
}

// Runs each test of the suite twice, once for each flag value.
INSTANTIATE_TEST_SUITE_P(FreeListsOnAndOff, LwPluginRegistryTest, ::testing::Values(0u, 1u));
