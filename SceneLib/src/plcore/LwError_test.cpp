// The error record (first wins, per thread), error texts, diagnostics and
// the debug handler.

#include "SceneLib/src/plcore/LwError.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "SceneLib/src/LwTestHost.h"

namespace {

// LwErrorGet hands over the pending record and leaves it empty, so this helper both reads an error
// and, when the result is ignored, clears what an earlier step left on the thread.
LwError TakeErrorError() {
    LwError error;
    LwErrorGet(&error);
    return error;
}

// A global, because the debug handler is a plain function pointer that receives no user data. A
// test that counts messages must clear it first.
std::vector<std::pair<LwInt32, std::string>> g_Messages;
void RecordMessage(LwInt32 iType, const LwChar *pText) { g_Messages.emplace_back(iType, pText); }

}  // namespace

TEST(LwError, FirstErrorWinsAndGetEmptiesTheRecord) {
    TakeErrorError();
    // The call above has just emptied the record, so this one reads the empty state: plugin 0 with
    // code 0x80000000, not code 0.
    LwError empty = TakeErrorError();
    EXPECT_EQ(empty.m_iPluginID, 0);
    EXPECT_EQ(empty.m_iErrorCode, LwInt32(0x80000000u));

    _lwErrorRecord(E_LW_NOMEM, 64);
    _lwErrorRecord(E_LW_READ);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "E_LW_READ : Read error on stream");  // formatted even when not kept
    LwError first = TakeErrorError();
    EXPECT_EQ(first.m_iPluginID, 0);
    EXPECT_EQ(first.m_iErrorCode, E_LW_NOMEM);
    EXPECT_EQ(TakeErrorError().m_iErrorCode, E_LW_NOERROR);
}

TEST(LwError, CodesAndPluginIds) {
    // Each recorded with the arguments its text expects.
    struct Case {
        LwInt32 iCode;
        LwInt32 iPluginID;
        // A plain function pointer, because each code needs its own argument list; a lambda
        // without captures converts to it.
        void (*fpRecord)();
    };
    // No caller passes a plugin id, so the recorder must derive it from the code: 0 for the first
    // two rows, 0x1B7 for the last three.
    const Case cases[] = {
        {E_LW_BADENGINESTATE, 0, [] { _lwErrorRecord(E_LW_BADENGINESTATE); }},
        {E_LW_STRING_TRUNCATION, 0, [] { _lwErrorRecord(E_LW_STRING_TRUNCATION, "texture_name", 8, 8, 'r'); }},
        {E_LW_ENDOFSTREAM, 0x1B7, [] { _lwErrorRecord(E_LW_ENDOFSTREAM); }},
        {E_LW_INSUFFICIENTRESOURCES, 0x1B7, [] { _lwErrorRecord(E_LW_INSUFFICIENTRESOURCES, 64); }},
        {E_LX_UNSATISFIED_REQUIREMENTS, 0x1B7, [] { _lwErrorRecord(E_LX_UNSATISFIED_REQUIREMENTS); }},
    };
    for (const Case &c : cases) {
        // Without this a leftover error would win and the case's own record would be ignored.
        TakeErrorError();
        c.fpRecord();
        LwError error = TakeErrorError();
        EXPECT_EQ(error.m_iErrorCode, c.iCode);
        EXPECT_EQ(error.m_iPluginID, c.iPluginID);
    }
    EXPECT_EQ(E_LW_NOMEM, LwInt32(0x80000013u));
    EXPECT_EQ(E_LW_ENDOFSTREAM, 5);
    EXPECT_EQ(E_LW_SYSTEMREQUEST, 24);
    EXPECT_EQ(lwERRORCORECOUNT, 55);
    EXPECT_EQ(_lwerror(1234), 1234);

    // The high bit of the code decides here: 0x80000016 has it set, so the given id 5 is stored as
    // 0. The later pair 0x116 and 3 has it clear and keeps its id.
    LwError given = {5, LwInt32(0x80000016u)};
    EXPECT_EQ(LwErrorSet(&given), &given);
    LwError stored = TakeErrorError();
    EXPECT_EQ(stored.m_iPluginID, 0);
    EXPECT_EQ(stored.m_iErrorCode, LwInt32(0x80000016u));

    LwError plugin = {0x116, 3};
    LwErrorSet(&plugin);
    LwError kept = {0, E_LW_READ};
    LwErrorSet(&kept);  // ignored: one is pending
    stored = TakeErrorError();
    EXPECT_EQ(stored.m_iPluginID, 0x116);
    EXPECT_EQ(stored.m_iErrorCode, 3);
}

TEST(LwError, Texts) {
    struct Case {
        // A string and not a pointer, so that a later call reusing the returned buffer cannot
        // change the text of an earlier row.
        std::string sText;
        const LwChar *pExpected;
    };
    // The last two rows probe codes without a text: 31 in the 0x80000000 range, and 55, which
    // equals lwERRORCORECOUNT and so lies one past the last core code, 54.
    const Case cases[] = {
        {_lwdberrcommon(E_LW_NOMEM, 512), "E_LW_NOMEM : Unable to allocate 512 bytes of memory"},
        {_lwdberrcommon(E_LW_BADOPEN, "a.kwn"), "E_LW_BADOPEN : Error opening the file a.kwn"},
        {_lwdberrcommon(E_LW_NOERROR), "E_LW_NOERROR : No Error"},
        {_lwdb_errcore(E_LW_ENDOFSTREAM), "E_LW_ENDOFSTREAM : At the end of the stream."},
        {_lwdb_errcore(E_LW_INSUFFICIENTRESOURCES, 20),
         "E_LW_INSUFFICIENTRESOURCES : Insufficient resources to satisfy the allocation of 20 bytes."},
        {_lwdb_errcore(E_LX_DEP_NULLCLUSTERDEF, "n", 2),
         "E_LX_DEP_NULLCLUSTERDEF : Node n specified with LxClusterDefinition pointer NULL for cluster of interest 2\n"},
        {_lwdb_ZeduvedizAnim(0), "E_LW_LAST : Last Error"},
        {_lwdberrcommon(LwInt32(0x80000000u + 31)), "Unknown error"},
        {_lwdb_errcore(55), "Unknown error"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.sText, c.pExpected);
    }
    // The text contains a formatted pointer, whose spelling for null differs between platforms.
    // The checks therefore cover what stands before the address and the eight characters that end
    // the text.
    std::string sOverlap = _lwdberrcommon(E_LX_MESHES_RANGES_OVERLAP, static_cast<void *>(nullptr), "t");
    EXPECT_EQ(sOverlap.rfind("E_LX_MESHES_RANGES_OVERLAP : \n    Geometry is in an invalid format for LxPipeline "
                             "rendering.\n    There may be visible artifacts and/or decreased performance.\n    Use "
                             "LpGeometrySortByMaterial.\n    [stream ",
                             0),
              0u);
    EXPECT_EQ(sOverlap.substr(sOverlap.size() - 8), " type t]");
}

TEST(LwError, DiagnosticsAreCutAtTheirBuffer) {
    std::string sLong(2000, 'x');
    // 511 characters remain of 2000, which with the terminator makes a buffer of 512.
    const LwChar *pText = _lwdbsprintf("%s", sLong.c_str());
    EXPECT_EQ(std::string(pText), std::string(511, 'x'));
    // The limit covers the whole message: the code's name and fixed words use up part of the 511,
    // and the file name gets the rest.
    EXPECT_EQ(std::string(_lwdberrcommon(E_LW_BADOPEN, sLong.c_str())).size(), 511u);
}

TEST(LwError, RecordAndDiagnosticsArePerThread) {
    TakeErrorError();
    // Left pending on purpose while the other thread runs. With one shared record, the thread's
    // E_LW_READ would be dropped as the second error.
    _lwErrorRecord(E_LW_NOMEM, 8);
    _lwdbsprintf("main");
    LwError other = {0, 0};
    std::string sOtherText;
    std::thread loader([&] {
        _lwErrorRecord(E_LW_READ);
        _lwdbsprintf("loader");
        sOtherText = _lwdbGetDiagnostic();
        other = TakeErrorError();
    });
    // The thread writes other and sOtherText through references, so they may be read only after
    // the join.
    loader.join();
    EXPECT_EQ(other.m_iErrorCode, E_LW_READ);  // not hidden by the main thread's pending error
    EXPECT_EQ(sOtherText, "loader");
    EXPECT_STREQ(_lwdbGetDiagnostic(), "main");
    EXPECT_EQ(TakeErrorError().m_iErrorCode, E_LW_NOMEM);
}

TEST(LwError, ModuleOpenEmptiesTheRecord) {
    // With false the test performs Open and Start itself, which leaves a gap between them in which
    // to record an error.
    LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF, false);
    ASSERT_TRUE(engine.Open());
    _lwErrorRecord(E_LW_READ);
    ASSERT_TRUE(engine.Start());
    EXPECT_EQ(TakeErrorError().m_iErrorCode, E_LW_NOERROR);
}

TEST(LwDebug, HandlerIsGreetedOnceAndGetsFormattedMessages) {
    LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF, false);
    g_Messages.clear();
    EXPECT_EQ(LwDebugSetHandler(RecordMessage), nullptr);
    EXPECT_EQ(LwDebugSetHandler(RecordMessage), RecordMessage);
    // Passing null returns the current handler without removing it: the messages sent further down
    // still reach RecordMessage.
    EXPECT_EQ(LwDebugSetHandler(nullptr), RecordMessage);
    // Three calls to set the handler yield one greeting of four messages: a blank, the banner, an
    // underline as long as the banner, and a blank.
    ASSERT_EQ(g_Messages.size(), 4u);
    for (const auto &message : g_Messages) {
        EXPECT_EQ(message.first, lwDEBUGMESSAGE);
    }
    EXPECT_EQ(g_Messages[0].second, " ");
    // The pattern lets the day begin with a space, since __DATE__ pads days below ten that way.
    const std::string &sBanner = g_Messages[1].second;
    // The build date is the library's own, which need not be this file's.
    EXPECT_TRUE(std::regex_search(sBanner, std::regex(R"(^Scene library V3\.7\.0\.2\([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}\) Debugging Session: )")))
        << sBanner;
    EXPECT_EQ(sBanner.find('\n'), std::string::npos);
    EXPECT_EQ(g_Messages[2].second, std::string(sBanner.size(), '-'));
    EXPECT_EQ(g_Messages[3].second, " ");

    g_Messages.clear();
    _lwDebugSendMessage(lwDEBUGERROR, "f.cpp", 12, "Fn", "bad");
    // 9 is no known message type: the handler still receives the number, but the text becomes
    // "Invalid Type" and the file, line and function are dropped.
    _lwDebugSendMessage(9, "f.cpp", 12, "Fn", "bad");
    ASSERT_EQ(g_Messages.size(), 2u);
    EXPECT_EQ(g_Messages[0], std::make_pair(LwInt32(lwDEBUGERROR), std::string("f.cpp(12): ERROR: Fn: bad")));
    EXPECT_EQ(g_Messages[1], std::make_pair(LwInt32(9), std::string("Invalid Type")));

    LwDebugSetTraceState(1);
    EXPECT_EQ(LwEngineInstance->m_iTraceState, 1);
    // Opening the debug module again resets its state, so both the handler and the trace state set
    // above must be gone.
    EXPECT_TRUE(_lwDebugOpen());
    EXPECT_EQ(LwEngineInstance->m_fpDebugFunction, nullptr);
    EXPECT_EQ(LwEngineInstance->m_iTraceState, 0);
}
