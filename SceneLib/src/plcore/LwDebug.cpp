// The debug handler and its message format. The handler and trace state live
// in the engine record's head, so they survive close and open.

#include <cstdio>
#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwString.h"

namespace {

// Formats debug messages and passes them to the one handler installed in the engine head; without
// a handler they are formatted and dropped. The text sits in a per-thread buffer, so a handler
// that wants to keep it must copy it before the next message on that thread. _lwDebugOpen drops an
// installed handler, so one has to be set after it.
constexpr size_t lwDEBUGMESSAGESIZE = 512;

thread_local LwChar t_aMessage[lwDEBUGMESSAGESIZE];

const LwChar *const s_aTypeNames[] = {"", "ASSERT", "ERROR", "MESSAGE", "TRACE"};

}  // namespace

LwDebugHandler LwDebugSetHandler(LwDebugHandler pHandler) {
    LwGlobals *pHead = _lwEngineHead();
    LwDebugHandler pPrevious = pHead->m_fpDebugFunction;
    // Null only queries the current handler and cannot remove it; setting the same handler again
    // sends no second banner.
    if (!pHandler || pHandler == pPrevious) {
        return pPrevious;
    }
    pHead->m_fpDebugFunction = pHandler;

    LwChar aTime[64];
    const LwChar *pTime = _lwgetcurrenttime(aTime, sizeof(aTime));
    size_t uTimeLength = pTime ? strlen(pTime) : 0;
    if (uTimeLength > 0) {
        aTime[uTimeLength - 1] = '\0';  // ctime's line feed
    } else {
        aTime[0] = '\0';
    }
    LwChar aBanner[lwDEBUGMESSAGESIZE];
    snprintf(aBanner, sizeof(aBanner), "Scene library V%d.%d.%d.%d(%s) Debugging Session: %s", 3, 7, 0, 2, __DATE__,
             aTime);
    LwChar aRule[lwDEBUGMESSAGESIZE];
    size_t uRule = strlen(aBanner);
    // The banner is cut to at most 511 characters, so the rule and its terminator fit in the same
    // size.
    memset(aRule, '-', uRule);
    aRule[uRule] = '\0';

    pHandler(lwDEBUGMESSAGE, " ");
    pHandler(lwDEBUGMESSAGE, aBanner);
    pHandler(lwDEBUGMESSAGE, aRule);
    pHandler(lwDEBUGMESSAGE, " ");
    return pPrevious;
}

void LwDebugSetTraceState(LwInt32 iState) { _lwEngineHead()->m_iTraceState = iState; }

LwBool _lwDebugOpen() {
    LwGlobals *pHead = _lwEngineHead();
    pHead->m_fpDebugFunction = nullptr;
    pHead->m_iTraceState = 0;
    return 1;
}

LwBool _lwDebugClose() { return 1; }

void _lwDebugSendMessage(LwInt32 iType, const LwChar *pFile, LwInt32 iLine, const LwChar *pFunction,
                         const LwChar *pMessage) {
    // The test guards the index into s_aTypeNames. Type 2 gives a text like "a.cpp(10): ERROR: f:
    // text"; type 0 counts as invalid, yet the handler still receives the original number.
    if (iType >= lwDEBUGASSERT && iType <= lwDEBUGTRACE) {
        snprintf(t_aMessage, sizeof(t_aMessage), "%s(%d): %s: %s: %s", pFile ? pFile : "", int(iLine),
                 s_aTypeNames[iType], pFunction ? pFunction : "", pMessage ? pMessage : "");
    } else {
        snprintf(t_aMessage, sizeof(t_aMessage), "%s", "Invalid Type");
    }
    if (LwDebugHandler pHandler = _lwEngineHead()->m_fpDebugFunction) {
        pHandler(iType, t_aMessage);
    }
}

void _qLwDebugSendMessage() {}
