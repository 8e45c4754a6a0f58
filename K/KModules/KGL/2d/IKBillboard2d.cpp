// The billboard part: brush and path, texture, box, file part, and the
// run-time exchange of its picture on the loading thread.
#include "K/KModules/KGL/2d/IKBillboard2d.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <thread>

#include "Common/Resource/qResourceRef.h"
#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/KThread.h"
#include "K/KModules/KGL/2d/IKNode2d.h"
#include "K/KModules/KGL/2d/IKText2d.h"
#include "K/KModules/KGL/Main/CTextureManager.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/LwIm3D.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"
#include "SceneLib/tool/2d/Lt2dPath.h"

// Holds a textured rectangle as a brush plus a unit-square path, loads and saves it, works out its
// box and swaps its picture at run time. A swap starts in RunTimeReplaceTexture, which fills one
// shared parameter block and starts a thread; Read fetches the picture, then Apply puts it into
// the texture and clears g_bReplacing. That flag hands the block over: while it is true the path,
// name, image and texture in it belong to the exchange, and once it is false JoinFinished may join
// the thread. Flag and block are global, so a second request from any billboard is refused
// meanwhile.
std::atomic<bool> g_bReplacing{false};

namespace billboard2d
{
// The one exchange of the process.
struct SReplaceParams
{
    // Meaningful only while m_bThread is true; the next exchange overwrites it, so the old thread
    // must be joined first.
    pthread_t m_hThread{};
    bool m_bThread = false;  // started and not joined yet; main thread only
    CThreadParams m_Params;
    char m_szPath[1024] = {};
    // Becomes the texture's name on success, which is what a later request for the same picture is
    // compared with.
    char m_szName[1024] = {};
    CTexture* m_pTexture = nullptr;  // one reference held for the exchange
    // Filled by Read and destroyed by Apply; null after Read means that no try succeeded.
    LwImage* m_pImage = nullptr;
};
// Static storage matters: the thread still uses this block after RunTimeReplaceTexture has
// returned without waiting.
SReplaceParams g_xThreadParams;

void Read(void* a_pUser)
{
    auto* p = static_cast<SReplaceParams*>(a_pUser);
    // A picture that never reads would hold the exchange for ever: a few tries, then none.
    for (int i = 0; i < IKBillboard2d::c_iReplaceReadAttempts && !p->m_pImage; ++i)
    {
        // There is no pause before the first try, so eight failed tries sleep 7 x 10 = 70 ms in
        // total, besides the reads themselves.
        if (i > 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        p->m_pImage = LwImageRead(p->m_szPath);
    }
}

// Closes the exchange with or without a picture: the texture reference is given back and the flag
// cleared either way, otherwise no later exchange could start.
void Apply(void* a_pUser)
{
    auto* p = static_cast<SReplaceParams*>(a_pUser);
    // Renamed only with a picture: a texture named after one it never got
    // would answer a retry as done without reading.
    if (p->m_pImage)
    {
        p->m_pTexture->ReplaceTextureRasterFromImage(p->m_pImage);
        LwTextureSetName(p->m_pTexture, p->m_szName);
        LwImageDestroy(p->m_pImage);
        p->m_pImage = nullptr;
    }
    // Gives back the reference taken in RunTimeReplaceTexture. Until here it keeps the texture
    // alive even if the billboard drops its brush during the read.
    LwTextureDestroy(p->m_pTexture);
    p->m_pTexture = nullptr;
    // After this store the main thread may refill the block for the next exchange, so nothing may
    // touch p below it.
    g_bReplacing.store(false);  // the very last step
}

// A finished exchange's thread joined (main thread).
void JoinFinished()
{
    // Both tests are needed: m_bThread prevents joining the same handle twice, and the cleared
    // flag means the thread has finished its work, so the join does not hold up the caller for a
    // file read.
    if (g_xThreadParams.m_bThread && !g_bReplacing.load())
    {
        pthread_join(g_xThreadParams.m_hThread, nullptr);
        g_xThreadParams.m_bThread = false;
    }
}

void SetBlend(CMaterial::EBlendMode a_eMode)
{
    // State 10 takes the source factor and state 11 the destination factor, both looked up with
    // the same mode. The number itself travels in the pointer argument; it is not an address.
    LwRenderStateSet(static_cast<LwRenderState>(10),
                     reinterpret_cast<void*>(static_cast<uintptr_t>(CMaterial::m_saeSrcBlendFunction[a_eMode])));
    LwRenderStateSet(static_cast<LwRenderState>(11),
                     reinterpret_cast<void*>(static_cast<uintptr_t>(CMaterial::m_saeDstBlendFunction[a_eMode])));
}
}  // namespace billboard2d

IKBillboard2d::~IKBillboard2d()
{
    // Inside a destructor the virtual call reaches this class's version, not an override. Running
    // after Destroy is harmless because the pointers were nulled there.
    FreeMemoryBillboard2D();
}

void IKBillboard2d::FreeMemoryBillboard2D()
{
    if (m_pPath)
    {
        Lt2dPathDestroy(m_pPath);
        m_pPath = nullptr;
    }
    if (m_pBrush)
    {
        Lt2dBrushDestroy(m_pBrush);
        m_pBrush = nullptr;
    }
    m_Color = CColor{};
    m_bStretch = false;
    m_vSize = CVector2{};
}

CTexture* IKBillboard2d::GetTexture() const
{
    return m_pBrush ? CTexture::Of(m_pBrush->texture) : nullptr;
}

// Called whenever the brush is new, since a fresh brush lacks the stored texture coordinates. On
// failure m_pPath ends up null, not pointing at the destroyed path.
bool IKBillboard2d::CreateBillboard()
{
    UpdateUVs();
    if (m_pPath)
    {
        Lt2dPathDestroy(m_pPath);
    }
    m_pPath = Lt2dPathCreate();
    if (!m_pPath)
    {
        return false;
    }
    // Corner (-0.5, -0.5) with sides of 1 spans -0.5 to 0.5 on both axes, centred on the origin.
    // The size lives only in m_vSize, so changing it needs no new path.
    Lt2dPathRect(m_pPath, -0.5f, -0.5f, 1.0f, 1.0f);
    return true;
}

void IKBillboard2d::SetColor(CColor a_Color)
{
    // Stored even without a brush, so that RemoveTexture can tint the brush it creates later.
    m_Color = a_Color;
    if (m_pBrush)
    {
        LwRGBA const c{a_Color.r, a_Color.g, a_Color.b, a_Color.a};
        Lt2dBrushSetRGBA(m_pBrush, &c, &c, &c, &c);
    }
}

void IKBillboard2d::UpdateUVs()
{
    if (m_pBrush)
    {
        LwV2d const uv[4] = {{m_avUVs[0].x, m_avUVs[0].y}, {m_avUVs[1].x, m_avUVs[1].y},
                             {m_avUVs[2].x, m_avUVs[2].y}, {m_avUVs[3].x, m_avUVs[3].y}};
        Lt2dBrushSetUV(m_pBrush, &uv[0], &uv[1], &uv[2], &uv[3]);
    }
}

// a_pUVs must point to four entries. They are kept in the object as well, for CreateBillboard to
// put on a later brush.
void IKBillboard2d::SetUVs(CVector2 const* a_pUVs)
{
    for (int i = 0; i < 4; ++i)
    {
        m_avUVs[i] = a_pUVs[i];
    }
    UpdateUVs();
}

bool IKBillboard2d::SetTexture(CTexture* a_pTexture)
{
    if (!m_pBrush)
    {
        return false;
    }
    CTextureManager const* pManager = g_pYellowPages ? g_pYellowPages->GetTextureManager() : nullptr;
    // A texture counts as static unless the manager finds its name among the dynamic ones; with no
    // manager every non-null texture is static, and a null one is not.
    m_bStaticTexture = a_pTexture && !(pManager && pManager->GetDynamicTextureByName(LwTextureGetName(a_pTexture)));
    return Lt2dBrushSetTexture(m_pBrush, a_pTexture) != nullptr;
}

// Replaces the whole brush instead of clearing its texture, then restores the colour through
// SetColor and the texture coordinates and path through CreateBillboard.
bool IKBillboard2d::RemoveTexture()
{
    if (m_pBrush)
    {
        Lt2dBrushDestroy(m_pBrush);
    }
    m_pBrush = Lt2dBrushCreate();
    if (!m_pBrush)
    {
        return false;
    }
    SetColor(m_Color);
    return CreateBillboard();
}

void IKBillboard2d::Scale(CVector2 const& a_rFactor)
{
    // Works on the current size, so calls add up: scaling by 2 and then by 3 gives 6 times the
    // width.
    m_vSize.x *= a_rFactor.x;
    m_vSize.y *= a_rFactor.y;
}

void IKBillboard2d::GetBoundingBox(CBox2D& a_rBox, CVector2 const& a_rPos, unsigned char a_u8H,
                                   unsigned char a_u8V) const
{
    // Without stretch the width is divided by the aspect: 0.4 at an aspect of 1.6 becomes 0.25.
    // With stretch it stays 0.4. The height is used as it is in both cases.
    float const fW = m_bStretch ? m_vSize.x : m_vSize.x / K2dAspect();
    float const fH = m_vSize.y;
    // Starts as a single point; each anchor code moves edges away from it, and a code above 2
    // leaves that axis with no extent. With position (0.5, 0.5), width 0.4, height 0.2, a_u8H 1
    // and a_u8V 0, x runs from 0.3 to 0.7 and y from 0.3 to 0.5.
    a_rBox = CBox2D{a_rPos.x, a_rPos.y, a_rPos.x, a_rPos.y};
    if (a_u8H == 0)
    {
        a_rBox.m_fMaxX = a_rPos.x + fW;
    }
    else if (a_u8H == 1)
    {
        a_rBox.m_fMinX = a_rPos.x - fW / 2.0f;
        a_rBox.m_fMaxX = a_rPos.x + fW / 2.0f;
    }
    else if (a_u8H == 2)
    {
        a_rBox.m_fMinX = a_rPos.x - fW;
    }
    if (a_u8V == 0)
    {
        a_rBox.m_fMinY = a_rPos.y - fH;
    }
    else if (a_u8V == 1)
    {
        a_rBox.m_fMinY = a_rPos.y - fH / 2.0f;
        a_rBox.m_fMaxY = a_rPos.y + fH / 2.0f;
    }
    else if (a_u8V == 2)
    {
        a_rBox.m_fMaxY = a_rPos.y + fH;
    }
}

bool IKBillboard2d::Render(CVector2 const&, float, unsigned char, unsigned char, IKTime*, CVector2 const&)
{
    // The picture itself is the host's to show; only the blend states are set.
    billboard2d::SetBlend(m_bStaticTexture ? CMaterial::eBlendAlpha : CMaterial::eBlendOpaque);
    billboard2d::SetBlend(CMaterial::eBlendAlpha);
    return true;
}

// True means that the exchange was started, or that the texture already bears the name. It does
// not promise a new picture, even after waiting, because the reads may all have failed.
bool IKBillboard2d::RunTimeReplaceTexture(char const* a_szName, bool a_bWait)
{
    using billboard2d::g_xThreadParams;
    // Tested before anything else, because the code below writes into buffers that a running
    // exchange is still using.
    if (g_bReplacing.load() || !a_szName)
    {
        return false;
    }
    billboard2d::JoinFinished();
    CTexture* pTexture = GetTexture();
    if (!pTexture)
    {
        return false;
    }
    // The comparison ignores case, so asking for "logo" on a texture named "LOGO" succeeds without
    // reading a file.
    if (strcasecmp(LwTextureGetName(pTexture), a_szName) == 0)
    {
        return true;
    }
    // The name comes from game data or game code: one that is absolute, names a
    // device or climbs with ".." would read a picture outside the data folder.
    if (!qIsSafeResourceStreamId(qCTStr<char>(a_szName)))
    {
        return false;
    }
    // The parts are joined with no separator added: data path "Data/" and name "ui/logo" give
    // "Data/ui/logo.PNG". Without a file manager the path is just the name and extension.
    CFileIOManager const* pFiles = g_pYellowPages ? g_pYellowPages->GetFileIOManager() : nullptr;
    // A path or name that does not fit would read another file: refused.
    int const iPath = std::snprintf(g_xThreadParams.m_szPath, sizeof g_xThreadParams.m_szPath, "%s%s.PNG",
                                    pFiles ? pFiles->GetDataPath() : "", a_szName);
    int const iName = std::snprintf(g_xThreadParams.m_szName, sizeof g_xThreadParams.m_szName, "%s", a_szName);
    // snprintf returns the length it needed without the terminator, so 1023 still fits the 1024
    // bytes and 1024 does not. Refusing here leaves nothing to undo, as no reference is taken yet.
    if (iPath < 0 || static_cast<size_t>(iPath) >= sizeof g_xThreadParams.m_szPath || iName < 0 ||
        static_cast<size_t>(iName) >= sizeof g_xThreadParams.m_szName)
    {
        return false;
    }
    g_xThreadParams.m_pTexture = CTexture::AddRef(pTexture);
    g_xThreadParams.m_pImage = nullptr;
    g_xThreadParams.m_Params.m_pfRun = billboard2d::Read;
    g_xThreadParams.m_Params.m_pfEnd = billboard2d::Apply;
    g_xThreadParams.m_Params.m_pUser = &g_xThreadParams;
    // Must precede the thread start: a quick thread could otherwise clear the flag first, and this
    // store would then leave it true for good.
    g_bReplacing.store(true);
    if (!KCreateThread(g_xThreadParams.m_hThread, &g_xThreadParams.m_Params))
    {
        // With no thread, Apply will not run, so its clean-up is done here.
        LwTextureDestroy(g_xThreadParams.m_pTexture);
        g_xThreadParams.m_pTexture = nullptr;
        g_bReplacing.store(false);
        return false;
    }
    g_xThreadParams.m_bThread = true;
    if (a_bWait)
    {
        while (g_bReplacing.load())
        {
            // The game loop keeps turning while the caller waits; the short sleep stops the wait
            // from spinning when there is no loop or it returns 0.
            CKGameLoop* pLoop = g_pYellowPages ? g_pYellowPages->GetGameLoop() : nullptr;
            if (!pLoop || pLoop->ModalLoop() == 0)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        billboard2d::JoinFinished();
    }
    return true;
}

// Answers for the whole process, not for this billboard: true says only that no exchange is
// running, which also holds if none was started or the last one got no picture. Polling it also
// joins the finished thread.
bool IKBillboard2d::IsRunTimeTextureReplaced()
{
    if (g_bReplacing.load())
    {
        return false;
    }
    billboard2d::JoinFinished();
    return true;
}

int IKBillboard2d::Load(IKFile* a_pFile, ESerializationType)
{
    LwStream* pStream = a_pFile->m_pLwStream;
    if (!pStream || !LwStreamFindChunk(pStream, lt2dID_BRUSH, nullptr, nullptr))
    {
        return 0;
    }
    // Read before the old brush is destroyed, so a missing or unreadable chunk leaves the
    // billboard as it was.
    Lt2dBrush* pBrush = Lt2dBrushStreamRead(pStream);
    if (!pBrush)
    {
        return 0;
    }
    if (m_pBrush)
    {
        Lt2dBrushDestroy(m_pBrush);
    }
    m_pBrush = pBrush;
    CTexture* pTexture = nullptr;
    uint8_t au8Flag[1], au8Stretch[2];
    float afUVs[8];
    // The order is the file format and must match Save: texture, static flag, colour, spare word,
    // width, height, stretch with spare byte, then eight floats. After the texture that makes 1 +
    // 4 + 4 + 4 + 4 + 2 + 32 = 51 bytes. The chain stops at the first failed read.
    if (a_pFile->ReadTexture(pTexture, false) == 0 || !KFileReadExact(a_pFile, au8Flag, 1) ||
        !KFileReadExact(a_pFile, &m_Color, 4) || !KFileReadExact(a_pFile, &m_u32Spare, 4) ||
        !KFileReadExact(a_pFile, &m_vSize.x, 4) || !KFileReadExact(a_pFile, &m_vSize.y, 4) ||
        !KFileReadExact(a_pFile, au8Stretch, 2) ||
        !KFileReadExact(a_pFile, afUVs, 32))
    {
        return 0;
    }
    m_bStretch = au8Stretch[0] != 0;
    // Kept only so that Save can write the same byte back.
    m_u8Spare = au8Stretch[1];
    m_bStaticTexture = au8Flag[0] != 0;
    for (int i = 0; i < 4; ++i)
    {
        // The floats are x, y pairs: entry 2 comes from afUVs[4] and afUVs[5].
        m_avUVs[i] = CVector2{afUVs[2 * i], afUVs[2 * i + 1]};
    }
    Lt2dBrushSetTexture(m_pBrush, pTexture);  // the brush's counted reference
    return CreateBillboard() ? 1 : 0;
}

int IKBillboard2d::Save(IKFile* a_pFile, ESerializationType)
{
    LwStream* pStream = a_pFile->m_pLwStream;
    IKSavingInterfaces* pSaving = a_pFile->m_pSavingInterface;
    if (!pStream || !pSaving || !m_pBrush)
    {
        return 0;
    }
    // The texture goes by name after the chunk, not inside it.
    LwTexture* pTexture = m_pBrush->texture;
    // Taken off only for the chunk write and put back directly after it, before the result is
    // looked at, so a failed write does not cost the brush its texture.
    m_pBrush->texture = nullptr;
    bool bWritten = Lt2dBrushStreamWrite(m_pBrush, pStream) != nullptr;
    m_pBrush->texture = pTexture;
    bWritten = bWritten && pSaving->WriteTexture(a_pFile, CTexture::Of(pTexture)) != 0;
    CTextureManager const* pManager = g_pYellowPages ? g_pYellowPages->GetTextureManager() : nullptr;
    m_bStaticTexture = !(pTexture && pManager && pManager->GetDynamicTextureByName(LwTextureGetName(pTexture)));
    // Written in two pieces: byte 0 directly after the texture, bytes 1 and 2 after the size,
    // where Load expects them.
    uint8_t const au8Flags[3] = {static_cast<uint8_t>(m_bStaticTexture ? 1 : 0), static_cast<uint8_t>(m_bStretch ? 1 : 0),
                                 m_u8Spare};
    float afUVs[8];
    for (int i = 0; i < 4; ++i)
    {
        afUVs[2 * i] = m_avUVs[i].x;
        afUVs[2 * i + 1] = m_avUVs[i].y;
    }
    // Must keep the same order and sizes as Load; the first short write skips the rest and makes
    // the result 0.
    bWritten = bWritten && a_pFile->Write(&au8Flags[0], 1) == 1 && a_pFile->Write(&m_Color, 4) == 4 &&
               a_pFile->Write(&m_u32Spare, 4) == 4 && a_pFile->Write(&m_vSize.x, 4) == 4 &&
               a_pFile->Write(&m_vSize.y, 4) == 4 && a_pFile->Write(&au8Flags[1], 2) == 2 &&
               a_pFile->Write(afUVs, 32) == 32;
    return bWritten ? 1 : 0;
}
