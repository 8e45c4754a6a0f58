// The GL render module's own work: start-up texts and settings, the UI pass,
// the window's framebuffer, clearing, queries, GPU timers, capabilities, the
// feed and screenshots.
#include "Common/GlEngine/qGlRenderModule.h"
#include "Common/GlEngine/qGlImRenderer.h"

#include <cstring>

#include "Common/Render/qGfxView.h"
#include "Common/GlEngine/qGl2dRenderModule.h"
#include "Common/GlEngine/qGlDispatch.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qMac.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Kernel/qThread.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/qGpuTimer.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderStates.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qRenderTarget.h"
#include "Common/Render/qRenderWindow.h"

qIMPLEMENT_CLASS(qIGlRenderModule);

bool g_bLowMemoryGPU = false;
qCRenderTarget* g_pGlCurRt = nullptr;

namespace
{
constexpr GLenum c_eSamplesPassed = 0x8914;
constexpr char const c_szRender[] = "Render";

char const* _GlText(GLenum a_eName)
{
    return g_oGl.GetString ? reinterpret_cast<char const*>(g_oGl.GetString(a_eName)) : nullptr;
}

// The flag records whether GL gave a text at all. AppendFeed goes by the flag and not by the
// length, so a missing text is left out of the feed while an empty one would still be listed.
void _SetText(GLenum a_eName, qCTString<char>& a_rsText, bool& a_rbPresent)
{
    char const* const sz = _GlText(a_eName);
    a_rbPresent = sz != nullptr;
    a_rsText = sz ? qCTStr<char>(sz) : qCTStr<char>();
}
} // namespace

bool qGlDrainErrors()
{
    bool bAny = false;
    // A lost context may answer an error at every call: stop after a few.
    for (unsigned int i = 0; i < 64 && g_oGl.GetError() != GL_NO_ERROR; ++i)
        bAny = true;
    return bAny;
}

bool qGlHasExtension(char const* a_szName)
{
    if (!g_oGl.GetIntegerv || !g_oGl.GetStringi)
        return false;                       // no context: nothing is offered
    GLint iCount = 0;
    g_oGl.GetIntegerv(GL_NUM_EXTENSIONS, &iCount);
    for (GLint i = 0; i < iCount; ++i)
    {
        char const* const sz = reinterpret_cast<char const*>(g_oGl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (sz && std::strcmp(sz, a_szName) == 0)
            return true;
    }
    return false;
}

bool glHasAnisotropic()
{
    // Asked once a context exists; before that the answer is not kept.
    static int s_iHas = -1;
    // -1 means not asked yet, 0 no and 1 yes. A loaded GetStringi entry is taken as the sign that
    // a context exists; asking earlier and keeping the 0 would rule the filter out for the rest of
    // the run.
    if (s_iHas < 0 && g_oGl.GetStringi)
        s_iHas = qGlHasExtension("GL_EXT_texture_filter_anisotropic") ? 1 : 0;
    return s_iHas == 1;
}

qIGlRenderModule::~qIGlRenderModule()
{
    // A query still linked holds this module in m_pList, so it must be read or cancelled before
    // the module goes. This only warns; nothing is unlinked here.
    if (m_uPendingCount != 0)
        qCAssertTrigger oPending("qIGlRenderModule", "destroyed with queries still pending", __LINE__,
                                 qAssertion::eWarning);
}

void qIGlRenderModule::InitializeModule()
{
    _SetText(GL_RENDERER, m_sGlRenderer, m_bHasGlRenderer);
    _SetText(GL_VENDOR, m_sGlVendor, m_bHasGlVendor);
    _SetText(GL_VERSION, m_sGlVersion, m_bHasGlVersion);
    m_sRendererName = m_sGlRenderer;
    m_sVendorName = m_sGlVendor;
    m_sVersion = m_sGlVersion;
    if (qCCommandLine const* const pCommandLine = *qCTSingleton<qCCommandLine>::_GrabPointer())
        if (pCommandLine->Has("-gputiming"_qs))
            m_bGpuTiming = true;
    // The default goes in first, since _ReadRenderSettings writes only a key it finds. Passing
    // false keeps the file's timing key out of start-up: the command line can turn timing on here,
    // and a later file change can overrule it.
    m_uQueryMaxWaitMicroSec = 10000;
    _ReadRenderSettings(false);
    qI3dRenderModule::InitializeModule();
    g_oGl.ReadBuffer(GL_NONE);
}

void qIGlRenderModule::ConfigFileModified()
{
    _ReadRenderSettings(true);
}

// Called at start-up without the timing key and from ConfigFileModified with it. Each key is read
// into a local and copied over only when the read succeeds, so an absent key leaves the current
// value, for example a wait limit of 2500 set earlier.
void qIGlRenderModule::_ReadRenderSettings(bool a_bWithTiming)
{
    qCConfigFile const* const pFile = GetConfigFile();
    if (!pFile)
        return;
    unsigned int uWait = 0;
    if (pFile->ReadUInt(c_szRender, "QueryMaxWaitMicroSec", uWait))
        m_uQueryMaxWaitMicroSec = uWait;
    bool bTiming = false;
    if (a_bWithTiming && pFile->ReadBool(c_szRender, "EnableGpuTiming", bTiming))
        m_bGpuTiming = bTiming;
}

void qIGlRenderModule::HardwareContextLost()
{
    // The names died with the context; a new one may hand them out again to
    // other queries, which a cancel or a re-issue must not delete.
    for (qCRenderQueryParams* p = m_pPendingHead; p; p = p->m_pNext)
        p->m_uGlQuery = 0;
    m_uRecordedQuery = 0;
}

void qIGlRenderModule::HardwareContextRestored()
{
    for (qCRenderQueryParams* p = m_pPendingHead; p; p = p->m_pNext)
    {
        p->m_uGlQuery = 0;                  // the old name died with the context
        // Tracking is off because the query is already in the list being walked. The name was
        // cleared above, so the _DeleteGlQuery inside BeginQuery has nothing to delete in the new
        // context.
        BeginQuery(*p, false);
        EndQuery(*p);
    }
}

// Views and UI pass -------------------------------------------------------------

bool qIGlRenderModule::InstallGfxView(qCGfxView& a_roView)
{
    int32_t* const piName = static_cast<int32_t*>(qCBasicAllocator::Allocate(sizeof(int32_t), alignof(int32_t)));
    *piName = -1;
    g_oGl.GenFramebuffers(1, reinterpret_cast<GLuint*>(piName));
    a_roView.m_pPlatformData = piName;
    return true;
}

bool qIGlRenderModule::UninstallGfxView(qCGfxView& a_roView)
{
    int32_t* const piName = static_cast<int32_t*>(a_roView.m_pPlatformData);
    if (!piName)
        return true;
    // Only a positive name is deleted: -1 was not made yet and 0 is the window's own framebuffer.
    // After a context loss the number means nothing any more, so only the handle's memory is
    // freed.
    if (!a_roView.m_bContextLost && *piName > 0)
        g_oGl.DeleteFramebuffers(1, reinterpret_cast<GLuint const*>(piName));
    qCBasicAllocator::Deallocate(piName, sizeof(int32_t), alignof(int32_t));
    a_roView.m_pPlatformData = nullptr;
    return true;
}

void qIGlRenderModule::BeginRenderingUiOnView(qCUInt2 const& a_roSize)
{
    qI3dRenderModule::BeginRenderingUiOnView(a_roSize);
    SetRenderTarget(nullptr);
    // Must follow SetRenderTarget, which sets the viewport to the main window's size and would
    // otherwise undo this one.
    g_oGl.Viewport(0, 0, static_cast<GLsizei>(a_roSize.m_uX), static_cast<GLsizei>(a_roSize.m_uY));
    // Resets what 3D drawing may have left on, such as wireframe, culling or a scissor rectangle.
    // It goes through the cache, since states sent straight to GL would leave the cache believing
    // old values.
    if (qCGlStates* const pStates = g_pCurrentGlStates)
    {
        pStates->SetZTest(0);
        pStates->SetDepthWrite(false);
        pStates->EnableBlend(true);
        pStates->DisableAlphaTest();
        pStates->BlendModeAlpha();
        pStates->SetWireframeMode(false);
        pStates->DisablePolygonOffsetFill();
        pStates->SetFaceCulling(0);
        pStates->SetBlendEquation(0);
        pStates->EnableTexture2d();
        pStates->DisableScisors();
    }
    if (qCGl2dRenderModule* const p2d = dynamic_cast<qCGl2dRenderModule*>(qI2dRenderModule::Get()))
        p2d->SetViewSize(a_roSize);
}

void qIGlRenderModule::EndRenderingUiOnView()
{
    qI3dRenderModule::EndRenderingUiOnView();
    if (g_pCurrentGlStates)
        g_pCurrentGlStates->SetWireframeMode(false);
}

void qIGlRenderModule::PrepareRender(qIRenderLayer& a_roLayer, qCGfxView const& a_roView)
{
    g_oGl.Viewport(0, 0, GLsizei(a_roView.GetSize().m_uX), GLsizei(a_roView.GetSize().m_uY));
    SetRenderTarget(a_roLayer.GetRenderTarget().Get());
}

// g_pGlCurRt is read later by ApplyRenderStates for its colour count. For null the viewport comes
// from the first render window; with no manager or no window the old viewport stays, so a caller
// who needs another size sets it afterwards, as BeginRenderingUiOnView does.
void qIGlRenderModule::SetRenderTarget(qCRenderTarget* a_pTarget)
{
    if (g_pGlCurRt)
        g_oGl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    g_pGlCurRt = a_pTarget;
    if (!a_pTarget)
    {
        g_oGl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(qMac::GetDefaultFbo()));
        // The main view covers the main window.
        if (qIRenderWindowMgr* const pManager = GrabSingleRenderWindowMgr())
            if (qIRenderWindow const* const pMain = pManager->GetFirstRenderWindow())
                g_oGl.Viewport(0, 0, static_cast<GLsizei>(pMain->GetPixelSize().m_uX),
                               static_cast<GLsizei>(pMain->GetPixelSize().m_uY));
    }
    else
        _BindRenderTarget(*a_pTarget);
    if (g_pCurrentGlStates)
        g_pCurrentGlStates->DisableScisors();
}

void qIGlRenderModule::ApplyMaterial(qCMaterial const& a_roMaterial, qCRenderEffect& a_roEffect)
{
    qI3dRenderModule::ApplyMaterial(a_roMaterial, a_roEffect);
    qCGlStates* const pStates = g_pCurrentGlStates;
    if (!pStates)
        return;
    // Wireframe leaves the alpha test as the previous material set it. Otherwise the test is on
    // for binary alpha alone, so a blended material drawn after a binary one switches it off.
    if (a_roMaterial.m_bWireframe)
        pStates->SetWireframeMode(true);
    else
    {
        pStates->SetWireframeMode(false);
        pStates->SetEnableAlphaTest(a_roMaterial.m_uAlphaMode == qCMaterial::AlphaMode::Binary);
    }
    pStates->SetFaceCulling(static_cast<int>(a_roMaterial.m_uFaceCulling));
}

void qIGlRenderModule::UnApplyMaterial(qCMaterial const&)
{
    if (g_pCurrentGlStates)
        g_pCurrentGlStates->SetWireframeMode(false);
}

void qIGlRenderModule::ApplyRenderStates(qCRenderStates const& a_roStates)
{
    // -1 tells the cache that the window's framebuffer is bound, which keeps it apart from a
    // target with 0 colours.
    if (g_pCurrentGlStates)
        g_pCurrentGlStates->ApplyRenderStates(a_roStates, g_pGlCurRt ? int(g_pGlCurRt->GetColorCount()) : -1);
}

void qIGlRenderModule::PolygonOffsetFill(float a_fFactor, float a_fUnits)
{
    if (!g_pCurrentGlStates)
        return;
    if (a_fFactor != 0.0f || a_fUnits != 0.0f)
        g_pCurrentGlStates->EnablePolygonOffsetFill(a_fFactor, a_fUnits);
    else
        g_pCurrentGlStates->DisablePolygonOffsetFill();
}

void qIGlRenderModule::Clear(qCColor const& a_roColor, bool a_bClearColor, bool a_bClearDepth, bool)
{
    // The depth mask must allow the clear.
    qCRenderStates oStates;
    oStates.m_bDepthWrite = true;
    // Runs even when no buffer is asked for, so the default states with depth writing are in force
    // after each call. GL ignores a depth clear while the depth mask is off. Callers with states
    // of their own, such as blending, must apply them after clearing.
    ApplyRenderStates(oStates);
    GLbitfield uBits = 0;
    if (a_bClearColor)
    {
        if (g_pCurrentGlStates)
            g_pCurrentGlStates->SetClearColor(a_roColor);
        uBits |= GL_COLOR_BUFFER_BIT;
    }
    if (a_bClearDepth)
    {
        if (g_pCurrentGlStates)
            g_pCurrentGlStates->SetZClearDepth(1.0f);
        uBits |= GL_DEPTH_BUFFER_BIT;
    }
    if (uBits)
        g_oGl.Clear(uBits);
}

// Queries ---------------------------------------------------------------------

void qIGlRenderModule::_LinkPending(qCRenderQueryParams& a_roQuery)
{
    if (a_roQuery.m_pList == this)
        return;                             // already pending: linking again would break the list
    // New queries go in at the head, so the list runs newest first: begin A, then B, and the head
    // is B with A as the tail. In an empty list the query becomes the tail as well.
    a_roQuery.m_pPrev = nullptr;
    a_roQuery.m_pNext = m_pPendingHead;
    if (m_pPendingHead)
        m_pPendingHead->m_pPrev = &a_roQuery;
    else
        m_pPendingTail = &a_roQuery;
    m_pPendingHead = &a_roQuery;
    a_roQuery.m_pList = this;
    ++m_uPendingCount;
}

// Each conditional picks the place to write: the neighbour's link, or the module's head or tail
// when there is no neighbour. Taking the head B out of B, A sets the head to A and A's back link
// to null. A query not in this list is left alone, so removing one twice cannot lower the count
// twice.
void qIGlRenderModule::_UnlinkPending(qCRenderQueryParams& a_roQuery)
{
    if (a_roQuery.m_pList != this)
        return;
    (a_roQuery.m_pPrev ? a_roQuery.m_pPrev->m_pNext : m_pPendingHead) = a_roQuery.m_pNext;
    (a_roQuery.m_pNext ? a_roQuery.m_pNext->m_pPrev : m_pPendingTail) = a_roQuery.m_pPrev;
    a_roQuery.m_pNext = a_roQuery.m_pPrev = nullptr;
    a_roQuery.m_pList = nullptr;
    --m_uPendingCount;
}

void qIGlRenderModule::_DeleteGlQuery(qCRenderQueryParams& a_roQuery)
{
    if (a_roQuery.m_uGlQuery)
        g_oGl.DeleteQueries(1, &a_roQuery.m_uGlQuery);
    a_roQuery.m_uGlQuery = 0;
}

// GL allows one active samples-passed query at a time, so EndQuery must come before the next
// BeginQuery. An untracked query gets a GL name but stays out of the pending list, unless it is
// already there.
void qIGlRenderModule::BeginQuery(qCRenderQueryParams& a_roQuery, bool a_bTrack)
{
    qI3dRenderModule::BeginQuery(a_roQuery, a_bTrack);
    if (a_bTrack)
        _LinkPending(a_roQuery);
    _DeleteGlQuery(a_roQuery);              // a query begun again gives its old name back
    g_oGl.GenQueries(1, &m_uRecordedQuery);
    g_oGl.BeginQuery(c_eSamplesPassed, m_uRecordedQuery);
    a_roQuery.m_uGlQuery = m_uRecordedQuery;
}

void qIGlRenderModule::EndQuery(qCRenderQueryParams& a_roQuery)
{
    qI3dRenderModule::EndQuery(a_roQuery);
    g_oGl.EndQuery(c_eSamplesPassed);
    m_uRecordedQuery = 0;
}

bool qIGlRenderModule::IsQueryReady(qCRenderQueryParams& a_roQuery)
{
    GLuint uAvailable = 0;
    g_oGl.GetQueryObjectuiv(a_roQuery.m_uGlQuery, GL_QUERY_RESULT_AVAILABLE, &uAvailable);
    return uAvailable != 0;
}

// Polls until the result is there or the limit has passed. Availability is tested before the
// clock, so even a limit of 0 polls once. With a limit of 10000 the wait goes on at exactly 10000
// microseconds and ends at the first poll after that. Without sleeping it spins.
bool qIGlRenderModule::_WaitForResult(unsigned int a_uGlQuery, bool a_bSleep) const
{
    const long long iStart = qTime::GetUpTime();
    for (;;)
    {
        GLuint uAvailable = 0;
        g_oGl.GetQueryObjectuiv(a_uGlQuery, GL_QUERY_RESULT_AVAILABLE, &uAvailable);
        if (uAvailable)
            return true;
        if (qTime::GetUpTime() - iStart > static_cast<long long>(m_uQueryMaxWaitMicroSec))
            return false;
        if (a_bSleep)
            qThread::LocalSleep(1000);
    }
}

// Ends the query whichever way the wait goes: unlinked, its GL name deleted, its value stored.
// State 3 means the result arrived, 4 that it was given up with value 0. The result must be
// fetched before _DeleteGlQuery, since it goes with the name.
void qIGlRenderModule::GetQueryValue(qCRenderQueryParams& a_roQuery)
{
    a_roQuery.m_iWaitStart = qTime::GetUpTime();
    const bool bArrived = _WaitForResult(a_roQuery.m_uGlQuery, true);
    _UnlinkPending(a_roQuery);
    GLuint uResult = 0;
    if (bArrived)
        g_oGl.GetQueryObjectuiv(a_roQuery.m_uGlQuery, GL_QUERY_RESULT, &uResult);
    _DeleteGlQuery(a_roQuery);
    a_roQuery.m_uResult = uResult;
    a_roQuery.m_uState = bArrived ? 3 : 4;
}

void qIGlRenderModule::CancelQuery(qCRenderQueryParams& a_roQuery)
{
    qI3dRenderModule::CancelQuery(a_roQuery);
    _UnlinkPending(a_roQuery);
    _DeleteGlQuery(a_roQuery);
}

void qIGlRenderModule::FlushCommandBuffer() { g_oGl.Flush(); }

// GPU timers: back-end word 0 holds the start query, word 1 the stop query.

namespace
{
void _DeleteTimerQuery(unsigned long long& a_ruWord)
{
    if (a_ruWord)
    {
        const GLuint uName = static_cast<GLuint>(a_ruWord);
        g_oGl.DeleteQueries(1, &uName);
    }
    a_ruWord = 0;
}

// A stamp still in the word is deleted first, so restarting a timer that was not read leaves no
// query behind. QueryCounter records the time when the GPU gets to this command, with no begin and
// end pair, so timers can nest and overlap.
void _NewTimeStamp(unsigned long long& a_ruWord)
{
    _DeleteTimerQuery(a_ruWord);
    GLuint uName = 0;
    g_oGl.GenQueries(1, &uName);
    g_oGl.QueryCounter(uName, GL_TIMESTAMP);
    a_ruWord = uName;
}
} // namespace

void qIGlRenderModule::StartGpuTimer(qCGpuTimer& a_roTimer)
{
    if (!m_bGpuTiming)
        return;
    // Drops the last stop stamp. If it stayed, reading a timer that was started again but not
    // stopped would pair the new start with the old stop.
    _DeleteTimerQuery(a_roTimer.m_au64BackEnd[1]);
    _NewTimeStamp(a_roTimer.m_au64BackEnd[0]);
    a_roTimer.m_bResultsReady = false;
}

void qIGlRenderModule::StopGpuTimer(qCGpuTimer& a_roTimer)
{
    if (!m_bGpuTiming)
        return;
    _NewTimeStamp(a_roTimer.m_au64BackEnd[1]);
    a_roTimer.m_bResultsReady = false;
}

void qIGlRenderModule::GetGpuTimerResults(qCGpuTimer& a_roTimer)
{
    if (!m_bGpuTiming)
        return;
    double dElapsedMs = 0.0;
    unsigned long long& ruStart = a_roTimer.m_au64BackEnd[0];
    unsigned long long& ruStop = a_roTimer.m_au64BackEnd[1];
    // Waiting for the stop stamp is enough: it was issued after the start, so by then the start is
    // there too. With either word 0 there is no wait and the result is 0 ms.
    if (ruStart && ruStop && _WaitForResult(static_cast<GLuint>(ruStop), false))
    {
        GLuint64 uStart = 0, uStop = 0;
        g_oGl.GetQueryObjectui64v(static_cast<GLuint>(ruStart), GL_QUERY_RESULT, &uStart);
        g_oGl.GetQueryObjectui64v(static_cast<GLuint>(ruStop), GL_QUERY_RESULT, &uStop);
        // GL gives nanoseconds: a start of 1000000 and a stop of 4500000 make 3.5 ms. The
        // difference is read as signed, so a stop before the start gives a small negative time and
        // not a huge one.
        dElapsedMs = static_cast<double>(static_cast<long long>(uStop - uStart)) / 1000000.0;
    }
    _DeleteTimerQuery(ruStart);
    _DeleteTimerQuery(ruStop);
    a_roTimer.m_dResultMs = dElapsedMs;
    a_roTimer.m_bResultsReady = true;
}

// Capabilities, feed, read-back -------------------------------------------------

bool qIGlRenderModule::GetAvailableVideoMemory(unsigned int& a_ruKiloBytes) const
{
    a_ruKiloBytes = 0;
    // Four values, as the ATI query fills four integers and would overrun a single one. The first
    // is the one reported.
    GLint aiValues[4] = {0, 0, 0, 0};
    bool bKnown = false;
    if (qGlHasExtension("GL_NVX_gpu_memory_info"))
    {
        g_oGl.GetIntegerv(0x9049, aiValues);
        bKnown = true;
    }
    else if (qGlHasExtension("GL_ATI_meminfo"))
    {
        g_oGl.GetIntegerv(0x87FC, aiValues);
        bKnown = true;
    }
    qGlDrainErrors();
    if (bKnown)
        a_ruKiloBytes = static_cast<unsigned int>(aiValues[0]);
    return bKnown;
}

void qIGlRenderModule::FillCaps(qSRenderModuleCaps& a_roCaps) const
{
    a_roCaps = m_oCaps;
    unsigned int uKiloBytes = 0;
    GetAvailableVideoMemory(uKiloBytes);
    // Widened before multiplying: 8388608 KB (8 GiB) times 1024 is 8589934592, which does not fit
    // in 32 bits. Unknown memory gives 0.
    a_roCaps.m_uVideoMemory = static_cast<unsigned long long>(uKiloBytes) * 1024;
}

void qIGlRenderModule::AppendFeed(qIInfoFeedParam& a_roParam) const
{
    qI3dRenderModule::AppendFeed(a_roParam);
    if (qGlHasExtension("GL_NVX_gpu_memory_info"))
    {
        char const* const aszNames[3] = {"NvxDedicatedVidMem", "NvxTotalAvailableVidMem", "NvxCurrentAvailableVidMem"};
        for (unsigned int i = 0; i < 3; ++i)
        {
            GLint iValue = 0;
            g_oGl.GetIntegerv(0x9047 + i, &iValue);
            a_roParam.AddIntegerProperty(qCTStr<char>(aszNames[i]), iValue);
        }
    }
    else if (qGlHasExtension("GL_ATI_meminfo"))
    {
        GLint aiValues[4] = {0, 0, 0, 0};
        g_oGl.GetIntegerv(0x87FC, aiValues);
        a_roParam.AddIntegerProperty("AtiFreeMemory"_qs, aiValues[0]);
    }
    unsigned int uKiloBytes = 0;
    if (GetAvailableVideoMemory(uKiloBytes))
        a_roParam.AddIntegerProperty("FreeMemory (Kb)"_qs, uKiloBytes);
    a_roParam.AddIntegerProperty("MaxTextureCoords"_qs, m_oCaps.m_auBackEnd[0]);
    a_roParam.AddIntegerProperty("MaxTextureSize"_qs, m_oCaps.m_uMaxTextureSize);
    a_roParam.AddIntegerProperty("MaxFragmentShaderTexturesSamples"_qs, m_oCaps.m_auLimits[0]);
    a_roParam.AddIntegerProperty("MaxFragmentShaderUniforms"_qs, m_oCaps.m_auLimits[1]);
    a_roParam.AddIntegerProperty("MaxVertexShaderUniforms"_qs, m_oCaps.m_auLimits[2]);
    if (m_bHasGlRenderer)
        a_roParam.AddProperty("GlRenderer"_qs, m_sGlRenderer);
    if (m_bHasGlVendor)
        a_roParam.AddProperty("GlVendor"_qs, m_sGlVendor);
    if (m_bHasGlVersion)
        a_roParam.AddProperty("GlVersion"_qs, m_sGlVersion);
    // The core profile lists extensions one by one.
    qCTString<char> sExtensions;
    GLint iCount = 0;
    g_oGl.GetIntegerv(GL_NUM_EXTENSIONS, &iCount);
    for (GLint i = 0; i < iCount; ++i)
        if (char const* const sz = reinterpret_cast<char const*>(g_oGl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))))
        {
            if (sExtensions.GetLength())
                sExtensions += " ";
            sExtensions += sz;
        }
    a_roParam.AddProperty("GlExtensions"_qs, sExtensions);
}

namespace
{
// GL's viewport: origin, then a size of which a negative side reads as 0.
void _ReadViewport(GLint (&a_raiViewport)[4], unsigned int& a_ruWidth, unsigned int& a_ruHeight)
{
    a_raiViewport[0] = a_raiViewport[1] = a_raiViewport[2] = a_raiViewport[3] = 0;
    g_oGl.GetIntegerv(GL_VIEWPORT, a_raiViewport);
    a_ruWidth = a_raiViewport[2] > 0 ? static_cast<unsigned int>(a_raiViewport[2]) : 0;
    a_ruHeight = a_raiViewport[3] > 0 ? static_cast<unsigned int>(a_raiViewport[3]) : 0;
}
} // namespace

qCUInt2 qIGlRenderModule::GetScreenShotSize() const
{
    GLint aiViewport[4];
    unsigned int uWidth = 0, uHeight = 0;
    _ReadViewport(aiViewport, uWidth, uHeight);
    return qCUInt2(uWidth, uHeight);
}

void qIGlRenderModule::TakeScreenShotToMemory(unsigned char*& a_rpPixels, unsigned int& a_ruSize)
{
    GLint aiViewport[4];
    unsigned int uWidth = 0, uHeight = 0;
    _ReadViewport(aiViewport, uWidth, uHeight);
    // Rows are packed without padding, three bytes a pixel, which the pack alignment of 1 below
    // makes GL do as well. At GL's default of 4 a row of 33 pixels (99 bytes) would take 100, and
    // the rows would no longer match this size.
    const unsigned int uRow = uWidth * 3;
    a_ruSize = uRow * uHeight;
    a_rpPixels = static_cast<unsigned char*>(qCBasicAllocator::Allocate(a_ruSize ? a_ruSize : 1, 1));
    qMemZero(a_rpPixels, a_ruSize);
    g_oGl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(qMac::GetDefaultFbo()));
    g_oGl.ReadBuffer(GL_BACK);
    g_oGl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    g_oGl.ReadPixels(aiViewport[0], aiViewport[1], static_cast<GLsizei>(uWidth), static_cast<GLsizei>(uHeight), GL_RGB,
                     GL_UNSIGNED_BYTE, a_rpPixels);
    // GL reads the bottom row first.
    for (unsigned int uTop = 0, uBottom = uHeight ? uHeight - 1 : 0; uTop < uBottom; ++uTop, --uBottom)
        for (unsigned int i = 0; i < uRow; ++i)
        {
            // Swaps the outer rows and moves inwards: with height 5, rows 0 and 4, then 1 and 3,
            // while row 2 stays. A height of 0 or 1 swaps nothing.
            const unsigned char c = a_rpPixels[uTop * uRow + i];
            a_rpPixels[uTop * uRow + i] = a_rpPixels[uBottom * uRow + i];
            a_rpPixels[uBottom * uRow + i] = c;
        }
}

qCImRenderer* qIGlRenderModule::CreateNewRenderer() { return new qCGlImRenderer; }
