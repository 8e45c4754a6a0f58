// Feeds any bytes to the message-box HUD's text work as a game-engine text:
// the interaction template's variable look-up (a manager with the 18
// variables behind a host that maps their ids) and the icon replacement,
// then the marker pass of the draw-rect modifier over the result. Never a
// crash nor a read past the text; no icon sequence left; at most four icons
// kept, as many as the markers when fewer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "bridge/qCZ4MessageBoxHud.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"

namespace
{
struct qSZ4MsgTextFuzzWorld
{
    qSZ4MsgTextFuzzWorld()
    {
        for (unsigned int u = 0; u < c_uKULocVarCount; ++u)
        {
            m_aoVars[u].m_u32Value = u == 0 ? 0xFFFFFFFFu : 7u * u;
            m_oHost.m_au32LocVarIds[u] = c_uKULocVarCount - 1 - u;
        }
        m_oLoc.m_vVars = m_aoVars;
        m_oLoc.m_ui32NbVars = c_uKULocVarCount;
        m_oPages.SetLocManager(&m_oLoc);
    }
    ~qSZ4MsgTextFuzzWorld()
    {
        m_oPages.SetLocManager(nullptr);
        m_oLoc.m_vVars = nullptr;
        m_oLoc.m_ui32NbVars = 0;
    }
    CKYellowPages m_oPages;
    CLocManager m_oLoc;
    SLocVar m_aoVars[c_uKULocVarCount] = {};
    qCZ4RecordingFrontEndHost m_oHost;
};

bool qZ4HasIconSequence(qCTStr<char> const& a_rs)
{
    for (unsigned int u = 0; u + 2 < a_rs.GetLength(); ++u)
        if (static_cast<unsigned char>(a_rs.m_sz[u]) == 0xEE && static_cast<unsigned char>(a_rs.m_sz[u + 1]) == 0x80)
        {
            unsigned char const c = static_cast<unsigned char>(a_rs.m_sz[u + 2]);
            if (c == 0x80 || c == 0x81 || c == 0x82 || c == 0x87 || c == 0x88 || c == 0x89)
                return true;
        }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static qSZ4MsgTextFuzzWorld s_oWorld;
    if (a_sSize > 1u << 16)
        return 0;
    qCTStr<char> const sInput(reinterpret_cast<char const*>(a_pData), static_cast<unsigned int>(a_sSize));

    // The interaction text: no screen, so the work runs and nothing is shown.
    qCZ4MessageBoxHud oHud;
    oHud.ChangeInteract(sInput, 0);
    if (oHud.m_sInteractTemplate != sInput)
        std::abort();
    oHud.RecomputeLocVarsAndLabel();

    qCTString<char> sText(sInput);
    RecomputeIconInMsg(sText);
    if (qZ4HasIconSequence(sText))
        std::abort();
    unsigned int uMarkers = 0;
    qCZ4TextDrawRectModifier oModifier;
    for (unsigned int u = 0; u < sText.GetLength(); ++u)
    {
        unsigned int const uCode = static_cast<unsigned char>(sText.m_sz[u]);
        uMarkers += std::strchr("{|}[\\]", static_cast<int>(uCode)) != nullptr && uCode != 0;
        qS2dUvRectModifierInfo oInfo;
        oInfo.m_fLineHeight = 24.0f;
        oInfo.m_uCodePoint = uCode;
        qC2dUvRect oRect;
        oRect.Set(0.0f, 0.0f, 1.0f, 1.0f, 8.0f * static_cast<float>(u), 0.0f, 8.0f * static_cast<float>(u + 1), 24.0f,
                  qCColor(1.0f, 1.0f, 1.0f, 1.0f));
        oModifier.ModifyRect(oInfo, oRect);
    }
    unsigned int const uExpected = uMarkers < 4 ? uMarkers : 4;
    if (oModifier.m_uIconCount != uExpected)
        std::abort();
    return 0;
}
