// Textures and cube maps on OpenGL: the upload of each pixel format, stored
// or generated mipmaps, anisotropy, wrap and filters, and reading a texture
// back. Every call goes through g_oGl.
#include "Common/GlEngine/qGlTexture.h"

#include <new>
#include <utility>

#include "Common/GlEngine/qGlRenderModule.h"
#include "Common/Render/qCubeMapTexture.h"

namespace
{
// The two anisotropy tokens are sent to GL only behind glHasAnisotropic(), as a driver without the
// extension would answer them with GL_INVALID_ENUM.
constexpr GLenum c_eGlTextureMaxAnisotropy = 0x84FE;        // GL_TEXTURE_MAX_ANISOTROPY_EXT
constexpr GLenum c_eGlMaxTextureMaxAnisotropy = 0x84FF;     // GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
// Used for level 0 alone. Stored levels take their format from GetGlInternalFormat, and GL accepts
// a mip chain only when all its levels have the same internal format.
constexpr GLenum c_eGlCompressedDxt1 = 0x83F1;
constexpr GLenum c_eGlCompressedDxt5 = 0x83F3;

// Install bits: the texture's change bits by number.
constexpr unsigned int c_uGlFullUpload = 0x1;
// Without the full bit RGBA8 overwrites its storage through TexSubImage2D, while R8, DepthFloat32,
// RGBA16 and RGBA16F leave their storage as it is.
constexpr unsigned int c_uGlSubUpload = 0x2;
// Drops the record before the upload, so the null record then forces a full upload under a new GL
// name.
constexpr unsigned int c_uGlRecreate = 0x8;
constexpr unsigned int c_uGlWrap = 0x10;
constexpr unsigned int c_uGlFilters = 0x40;

// Memory comes from the engine allocator, so the object is built by placement new and a plain
// delete must not be used on it. _qGlTextureDestroy is the counterpart.
template <class T>
T* _qGlTextureCreate()
{
    return new (qCBasicAllocator::Allocate(sizeof(T), alignof(T))) T;
}

// Accepts null. T must be the type the record was created with, because its size and alignment go
// back to the allocator along with the pointer.
template <class T>
void _qGlTextureDestroy(T* a_p)
{
    if (!a_p)
        return;
    a_p->~T();
    qCBasicAllocator::Deallocate(a_p, sizeof(T), alignof(T));
}

// Acts on whatever is bound to a_eTarget, so the caller binds its texture first.
void _qGlTextureFilters(GLenum a_eTarget, GLint a_iMin, GLint a_iMag)
{
    g_oGl.TexParameteri(a_eTarget, GL_TEXTURE_MIN_FILTER, a_iMin);
    g_oGl.TexParameteri(a_eTarget, GL_TEXTURE_MAG_FILTER, a_iMag);
}

// Sets both axes of the bound 2D texture. The border colour matters only to GL_CLAMP_TO_BORDER, so
// the other modes pass null and leave it alone.
void _qGlTextureWrap(GLint a_iMode, float const* a_pfBorder)
{
    if (a_pfBorder)
        g_oGl.TexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, a_pfBorder);
    g_oGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, a_iMode);
    g_oGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, a_iMode);
}

// Frees the GL name and the record, then clears the slot, so a second call finds null and does
// nothing.
void _qGlTextureDelete(qCTexture& a_roTexture)
{
    qCGlTexture* const pRecord = static_cast<qCGlTexture*>(a_roTexture.m_pApi);
    if (!pRecord)
        return;
    // After a lost context the name no longer belongs to this texture, so only the record is
    // freed. 0xFFFFFFFF is the value a record starts with before Set gives it a name.
    if (!a_roTexture.m_bContextLost && pRecord->m_uName != 0xFFFFFFFFu)
        g_oGl.DeleteTextures(1, &pRecord->m_uName);
    qCGlTexture::Destroy(pRecord);
    a_roTexture.m_pApi = nullptr;
}

// R8 rows are not multiples of 4 bytes: read them unpadded.
void _qGlTextureUploadR8(qCTexture const& a_roTexture)
{
    g_oGl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g_oGl.TexImage2D(GL_TEXTURE_2D, 0, GL_RED, GLsizei(a_roTexture.GetWidth()), GLsizei(a_roTexture.GetHeight()), 0,
                     GL_RED, GL_UNSIGNED_BYTE, a_roTexture.GetRawPixels());
    // The alignment is context state, not texture state: left at 1 it would apply to each later
    // upload too. 4 is GL's default.
    g_oGl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
}
} // namespace

// Both record classes share the templates above, and a record must return through the Destroy of
// its own class, since that decides the size handed to Deallocate.
qCGlTexture* qCGlTexture::Create() { return _qGlTextureCreate<qCGlTexture>(); }
void qCGlTexture::Destroy(qCGlTexture* a_pRecord) { _qGlTextureDestroy(a_pRecord); }
qCGlCubeMapTexture* qCGlCubeMapTexture::Create() { return _qGlTextureCreate<qCGlCubeMapTexture>(); }
void qCGlCubeMapTexture::Destroy(qCGlCubeMapTexture* a_pRecord) { _qGlTextureDestroy(a_pRecord); }

// Expects level 0 to be uploaded already. It ends on one of two paths: no levels and linear
// filters, or levels from storage or GenerateMipmap with a trilinear minification filter.
void HandleMipAnisoAndFilters(qCTexture& a_roTexture, qCGlTexture& a_roRecord, bool a_bMakeMips, bool a_bAnisotropic)
{
    // Counts the stored levels beyond level 0, which itself lies in the texture's raw pixels.
    unsigned int const uCount = a_roTexture.m_vMips.GetLength();
    // GL makes levels of uncompressed pictures only: a compressed texture
    // without stored levels keeps level 0 alone, and a mip filter would
    // sample the missing levels as black.
    bool const bCanGenerate = a_roTexture.m_uPixelFormat == qSTexturePixelFormat::RGBA8;
    // Two reasons lead here: the caller refused mips, or nothing is stored and GL cannot make the
    // levels. DXT1 with no stored levels stops here, RGBA8 with none goes on to GenerateMipmap.
    if (!a_bMakeMips || (uCount == 0 && !bCanGenerate))
    {
        a_roTexture.m_bMipmapped = false;
        // InstallTexture reads this flag in its filter step, where a request for trilinear becomes
        // linear when it is false.
        a_roRecord.m_bHasMipmaps = false;
        _qGlTextureFilters(GL_TEXTURE_2D, GL_LINEAR, GL_LINEAR);
        return;
    }
    a_roTexture.m_bMipmapped = true;
    a_roRecord.m_bHasMipmaps = true;
    if (uCount)
    {
        g_oGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // Six stored levels under a 64 x 64 picture are GL levels 1 to 6, so the last level is
        // uCount itself. GL checks completeness only up to this level, which lets a chain that
        // stops before 1 x 1 still be sampled.
        g_oGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(uCount));
        unsigned int uWidth = a_roTexture.GetWidth(), uHeight = a_roTexture.GetHeight();
        unsigned int const uFormat = a_roTexture.m_uPixelFormat;
        // Entry i is GL level i + 1, so the sides are halved before the upload. A 4 x 2 picture
        // gives 2 x 1 for entry 0 and 1 x 1 for entry 1.
        for (unsigned int i = 0; i < uCount; ++i)
        {
            // A side that halves to 0 stays 1, as GL's own chain does.
            uWidth = uWidth / 2 ? uWidth / 2 : 1;
            uHeight = uHeight / 2 ? uHeight / 2 : 1;
            qCTextureMip const& rMip = a_roTexture.m_vMips[i];
            if (uFormat == qSTexturePixelFormat::RGBA8)
                g_oGl.TexImage2D(GL_TEXTURE_2D, GLint(i + 1), GL_RGBA8, GLsizei(uWidth), GLsizei(uHeight), 0, GL_RGBA,
                                 GL_UNSIGNED_BYTE, rMip.m_pData);
            else
            {
                // Formats with a header carry 16 bytes ahead of the blocks, which GL must not
                // read: they come off both the pointer and the size. A level shorter than 16 bytes
                // is passed whole, which keeps the unsigned subtraction from wrapping.
                unsigned int const uSkip = qSTexturePixelFormat::HasHeader(uFormat) && rMip.m_uSize >= 16 ? 16 : 0;
                g_oGl.CompressedTexImage2D(GL_TEXTURE_2D, GLint(i + 1), qSTexturePixelFormat::GetGlInternalFormat(uFormat),
                                           GLsizei(uWidth), GLsizei(uHeight), 0, GLsizei(rMip.m_uSize - uSkip),
                                           rMip.m_pData ? rMip.m_pData + uSkip : nullptr);
            }
        }
    }
    else
        g_oGl.GenerateMipmap(GL_TEXTURE_2D);
    // Reached only with levels present; the early return above leaves the anisotropy as it was.
    if (glHasAnisotropic())
    {
        // 1.0 means no anisotropy. It is written even without a request, so an update also takes
        // back a higher value set earlier; with a request the driver's maximum replaces it.
        float fAnisotropy = 1.0f;
        if (a_bAnisotropic)
            g_oGl.GetFloatv(c_eGlMaxTextureMaxAnisotropy, &fAnisotropy);
        g_oGl.TexParameterf(GL_TEXTURE_2D, c_eGlTextureMaxAnisotropy, fAnisotropy);
        a_roTexture.m_fAnisotropy = fAnisotropy;
    }
    // Only minification has mip filters in GL, so magnification stays linear.
    _qGlTextureFilters(GL_TEXTURE_2D, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
}

// The order is: forget old errors, drop the record if it must be recreated, refuse bad sizes and
// data, upload, then wrap, filters and LOD bias. Each later step works on the record the earlier
// ones leave, and false means the texture was refused.
bool qIGlRenderModule::InstallTexture(qCTexture& a_roTexture)
{
    // GL errors queue up until read. One left by an earlier call would be taken for a failure of
    // this upload.
    qGlDrainErrors();
    unsigned int const uBits = a_roTexture.m_uChangeFlags;
    bool const bNew = a_roTexture.m_pApi == nullptr;
    if (!bNew && (uBits & c_uGlRecreate))
        _qGlTextureDelete(a_roTexture);
    // Checked before a name is generated, so a new texture that is too large costs no GL object.
    GLint iMaxSize = 0;
    g_oGl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &iMaxSize);
    if (a_roTexture.GetWidth() > unsigned(iMaxSize) || a_roTexture.GetHeight() > unsigned(iMaxSize))
        return false;
    // Sizes the upload reads are the texture's to vouch for; the refused one
    // is drawn with the safe texture.
    if (!a_roTexture.HasConsistentData())
    {
        // An earlier upload goes as well, so a refused texture does not go on showing its old
        // picture.
        _qGlTextureDelete(a_roTexture);
        return false;
    }
    qCGlTexture* pRecord = static_cast<qCGlTexture*>(a_roTexture.m_pApi);
    // Changes of wrap or filters alone skip this block and send no pixels.
    if (bNew || pRecord == nullptr || (uBits & (c_uGlFullUpload | c_uGlSubUpload | c_uGlRecreate)))
    {
        // A record made here (new, or recreated for a new format) has no storage yet.
        bool const bFull = pRecord == nullptr || (uBits & c_uGlFullUpload);
        if (!pRecord)
        {
            pRecord = qCGlTexture::Create();
            g_oGl.GenTextures(1, &pRecord->m_uName);
            // The record enters the slot before the upload, so the failure path can release name
            // and record through _qGlTextureDelete.
            a_roTexture.m_pApi = pRecord;
        }
        unsigned int const uWidth = a_roTexture.GetWidth(), uHeight = a_roTexture.GetHeight();
        // The name is passed back unchanged; the call brings the recorded size up to date.
        pRecord->Set(pRecord->m_uName, uWidth, uHeight, a_roTexture.m_uRenderTargetKind);
        pRecord->Bind();
        // A low-memory GPU refuses levels for each format, stored ones included. Anisotropy
        // depends on levels and falls with them.
        bool const bMips = a_roTexture._GetInstanciateMips() && !g_bLowMemoryGPU;
        bool const bAnisotropic = bMips && a_roTexture.m_oRequest.Has(qCTexture::c_uRqAnisotropy);
        void const* const pPixels = a_roTexture.GetRawPixels();
        GLsizei const iWidth = GLsizei(uWidth), iHeight = GLsizei(uHeight);
        bool bFailed = false;
        switch (a_roTexture.m_uPixelFormat)
        {
        case qSTexturePixelFormat::RGBA8:
            // A full upload defines the storage, even when pPixels is null and the contents stay
            // undefined. The sub-image writes into storage of the same size and needs real pixels,
            // hence the extra test.
            if (bFull)
                g_oGl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, iWidth, iHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pPixels);
            else if (pPixels)
                g_oGl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, iWidth, iHeight, GL_RGBA, GL_UNSIGNED_BYTE, pPixels);
            qGlDrainErrors();
            // Also runs after a sub-image, because generated levels would otherwise still show the
            // previous pixels.
            HandleMipAnisoAndFilters(a_roTexture, *pRecord, bMips, bAnisotropic);
            break;
        case qSTexturePixelFormat::R8:
            if (bFull)
            {
                _qGlTextureUploadR8(a_roTexture);
                // GL's default minification filter samples mip levels. With level 0 alone the
                // texture would count as incomplete, so a filter without mips must be set.
                _qGlTextureFilters(GL_TEXTURE_2D, GL_LINEAR, GL_LINEAR);
            }
            break;
        case qSTexturePixelFormat::DepthFloat32:
            if (bFull)
            {
                g_oGl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32, iWidth, iHeight, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                                 pPixels);
                _qGlTextureFilters(GL_TEXTURE_2D, GL_NEAREST, GL_NEAREST);
                _qGlTextureWrap(GL_CLAMP_TO_EDGE, nullptr);
            }
            break;
        case qSTexturePixelFormat::Depth:
        {
            // Ordered by preference. The loop stops at the first format the driver accepts, and
            // the check that finds a refusal also clears its error before the next try.
            static GLenum const s_aeTries[3][3] = {{GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
                                                   {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
                                                   {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT}};
            for (auto const& rTry : s_aeTries)
            {
                // The pixels are null: this format gets storage only, and its contents come from
                // rendering.
                g_oGl.TexImage2D(GL_TEXTURE_2D, 0, GLint(rTry[0]), iWidth, iHeight, 0, rTry[1], rTry[2], nullptr);
                if (!qGlDrainErrors())
                    break;
            }
            if (bFull)
            {
                // A depth lookup takes the red part of the border, so coordinates outside the
                // texture read 1.0, the farthest depth.
                static float const s_afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                _qGlTextureFilters(GL_TEXTURE_2D, GL_NEAREST, GL_NEAREST);
                _qGlTextureWrap(GL_CLAMP_TO_BORDER, s_afWhite);
            }
            break;
        }
        case qSTexturePixelFormat::DXT1:
        case qSTexturePixelFormat::DXT5:
        {
            bool const bDxt1 = a_roTexture.m_uPixelFormat == qSTexturePixelFormat::DXT1;
            // Blocks cover 4 x 4 texels and partial ones count in full. 6 x 6 is 2 x 2 blocks: 32
            // bytes as DXT1, 64 as DXT5. GL rejects a size that does not match.
            GLsizei const iBytes = GLsizei(((uWidth + 3) / 4) * ((uHeight + 3) / 4) * (bDxt1 ? 8 : 16));
            g_oGl.CompressedTexImage2D(GL_TEXTURE_2D, 0, bDxt1 ? c_eGlCompressedDxt1 : c_eGlCompressedDxt5, iWidth,
                                       iHeight, 0, iBytes, pPixels);
            // A refused DXT5 upload is noticed before its levels are sent. For DXT1 the check is
            // skipped, and an error stays queued for the common test after the switch.
            if (!bDxt1 && qGlDrainErrors())
                bFailed = true;
            else if (bFull)
                HandleMipAnisoAndFilters(a_roTexture, *pRecord, bMips, bAnisotropic);
            break;
        }
        case qSTexturePixelFormat::RGBA16:
        case qSTexturePixelFormat::RGBA16F:
            if (bFull)
            {
                // Both formats get storage without pixels or levels, so the transfer type given
                // with the null pointer carries no data.
                bool const bFloat = a_roTexture.m_uPixelFormat == qSTexturePixelFormat::RGBA16F;
                if (bFloat)
                    _qGlTextureWrap(GL_CLAMP_TO_EDGE, nullptr);
                g_oGl.TexImage2D(GL_TEXTURE_2D, 0, bFloat ? GL_RGBA16F : GL_RGBA16, iWidth, iHeight, 0, GL_RGBA,
                                 bFloat ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
                bFailed = qGlDrainErrors();
                _qGlTextureFilters(GL_TEXTURE_2D, GL_LINEAR, GL_LINEAR);
                a_roTexture.m_bMipmapped = false;
            }
            break;
        default:
            break;                          // not uploaded on this platform
        }
        // The flag is needed beside the drain: where a case has already drained its error, GL's
        // queue is empty by now.
        if (bFailed || qGlDrainErrors())
        {
            _qGlTextureDelete(a_roTexture);
            return false;
        }
    }
    // Comes after the upload on purpose: for a new texture this mode replaces the wrap that the
    // depth and float cases set for themselves.
    if (bNew || (uBits & c_uGlWrap))
    {
        pRecord->Bind();
        static float const s_afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        static float const s_afTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        switch (a_roTexture._GetUvClampModeForInstall())
        {
        case qSTextureUvClampMode::Clamp: _qGlTextureWrap(GL_CLAMP_TO_EDGE, nullptr); break;
        case qSTextureUvClampMode::WhiteBorder: _qGlTextureWrap(GL_CLAMP_TO_BORDER, s_afWhite); break;
        case qSTextureUvClampMode::TransparentBorder: _qGlTextureWrap(GL_CLAMP_TO_BORDER, s_afTransparent); break;
        default: _qGlTextureWrap(GL_REPEAT, nullptr); break;
        }
    }
    // Follows the upload because it relies on m_bHasMipmaps, which HandleMipAnisoAndFilters has
    // just settled.
    if (uBits & c_uGlFilters)
    {
        pRecord->Bind();
        // Without levels beyond 0 trilinear is linear: a mip filter would
        // sample levels that do not exist.
        GLint const iTrilinear = pRecord->m_bHasMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
        // The filter mode is the index. Entry 0 fills the place of mode 0, for which no filter is
        // sent.
        GLint const aiFilters[4] = {0, iTrilinear, GL_LINEAR, GL_NEAREST};
        unsigned int const uMin = a_roTexture.m_uMinFilter, uMag = a_roTexture.m_uMagFilter;
        // The magnification field is looked at second and may overrule this one: minification 2
        // with magnification Trilinear ends with iTrilinear as the minification filter.
        if (uMin >= 1 && uMin <= 3)
            g_oGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, aiFilters[uMin]);
        // Trilinear is a minification filter whichever field holds it.
        if (uMag == qSTextureFilterMode::Trilinear)
            g_oGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, iTrilinear);
        else if (uMag >= 2 && uMag <= 3)
            g_oGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, aiFilters[uMag]);
    }
    // Bound again because each block above may have been skipped. The texture stays bound on
    // return.
    pRecord->Bind();
    // The bias picks levels one step sharper: a picture drawn at a quarter of its size would use
    // level 2 and uses level 1 instead.
    g_oGl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, -1.0f);
    return true;
}

// Succeeds for a texture that has no record too.
bool qIGlRenderModule::UninstallTexture(qCTexture& a_roTexture)
{
    _qGlTextureDelete(a_roTexture);
    return true;
}

// Builds the cube under a local name and attaches a record only once each face present has been
// accepted, so a refusal leaves the slot null.
bool qIGlRenderModule::InstallCubeMapTexture(qCCubeMapTexture& a_roCube)
{
    UninstallCubeMapTexture(a_roCube);
    GLuint uName = 0;
    g_oGl.GenTextures(1, &uName);
    g_oGl.BindTexture(GL_TEXTURE_CUBE_MAP, uName);
    for (unsigned int uFace = 0; uFace < qCCubeMapTexture::c_uFaceCount; ++uFace)
    {
        qCTexture const* const pFace = a_roCube.m_apFaces[uFace].Get();
        if (!pFace)
            continue;
        // Multiplied in 64 bits: a face of 32768 x 32768 needs 4294967296 bytes, which would wrap
        // to 0 in 32 bits and pass the size test.
        uint64_t const uNeeded = uint64_t(pFace->GetWidth()) * pFace->GetHeight() * 4;
        if (!pFace->GetRawPixels() || pFace->m_uPixelFormat != qSTexturePixelFormat::RGBA8 || !pFace->HasSize()
            || pFace->GetRawPixelsSize() < uNeeded)
        {
            // Faces before this one may already be uploaded; deleting the name discards them
            // together.
            g_oGl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
            g_oGl.DeleteTextures(1, &uName);
            return false;
        }
        // GL numbers the face targets consecutively, so m_apFaces must be in the order +X, -X, +Y,
        // -Y, +Z, -Z.
        g_oGl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + uFace, 0, GL_RGBA, GLsizei(pFace->GetWidth()),
                         GLsizei(pFace->GetHeight()), 0, GL_RGBA, GL_UNSIGNED_BYTE, pFace->GetRawPixels());
    }
    // Only level 0 is uploaded, so the minification filter must not ask for mips.
    _qGlTextureFilters(GL_TEXTURE_CUBE_MAP, GL_LINEAR, GL_LINEAR);
    // Clamping all three axes keeps filtering at a face's edge from wrapping to its opposite side.
    for (GLenum eWrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        g_oGl.TexParameteri(GL_TEXTURE_CUBE_MAP, eWrap, GL_CLAMP_TO_EDGE);
    g_oGl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
    qCGlCubeMapTexture* const pRecord = qCGlCubeMapTexture::Create();
    pRecord->Set(uName);
    a_roCube.m_pApi = pRecord;
    return true;
}

// Follows the rules of _qGlTextureDelete: no GL call after a lost context, and the record is freed
// in either case.
bool qIGlRenderModule::UninstallCubeMapTexture(qCCubeMapTexture& a_roCube)
{
    qCGlCubeMapTexture* const pRecord = static_cast<qCGlCubeMapTexture*>(a_roCube.m_pApi);
    if (!pRecord)
        return true;
    if (!a_roCube.m_bContextLost && pRecord->m_uName != 0xFFFFFFFFu)
        g_oGl.DeleteTextures(1, &pRecord->m_uName);
    qCGlCubeMapTexture::Destroy(pRecord);
    a_roCube.m_pApi = nullptr;
    return true;
}

// Writes four bytes per pixel whatever the texture's format, last GL row first. When a
// precondition fails it returns without touching the buffer.
void qIGlRenderModule::GetTextureBufferFromVideoMemory(qCTexture& a_roTexture, void* a_pBuffer, unsigned int a_uSize)
{
    qCGlTexture const* const pRecord = static_cast<qCGlTexture const*>(a_roTexture.m_pApi);
    unsigned int const uWidth = a_roTexture.GetWidth(), uHeight = a_roTexture.GetHeight();
    uint64_t const uRow = uint64_t(uWidth) * 4;
    // A 64 x 32 texture needs 256 * 32 = 8192 bytes. The products are 64-bit, so a large texture
    // cannot wrap to a small requirement.
    if (!pRecord || !a_pBuffer || !a_roTexture.HasSize() || uint64_t(a_uSize) < uRow * uHeight)
        return;
    pRecord->Bind();
    g_oGl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    uint8_t* const pOut = static_cast<uint8_t*>(a_pBuffer);
    if (a_roTexture.m_uPixelFormat == qSTexturePixelFormat::Depth)
    {
        uint64_t const uCount = uint64_t(uWidth) * uHeight;
        // Depth is read into a buffer of its own as one float per texel, because it still has to
        // be turned into grey.
        float* const pDepth = static_cast<float*>(qCBasicAllocator::Allocate(size_t(uCount ? uCount : 1) * 4, 4));
        g_oGl.GetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, pDepth);
        for (uint64_t u = 0; u < uCount; ++u)
        {
            float const d = pDepth[u];
            // Turns depth into a distance, about 0.1 at depth 0 and about 5000 at depth 1, and
            // maps distance 100 to 255. Depth 0.99 gives 1000 / 100.198 = 9.98 and grey 25. Beyond
            // 100 the mask keeps the low byte, so the greys start over.
            int const iGrey = static_cast<int>((1000.0f / ((2.0f * d - 1.0f) * -4999.9f + 5000.1f)) / 100.0f * 255.0f);
            uint8_t const uGrey = static_cast<uint8_t>(iGrey & 0xFF);
            pOut[u * 4] = pOut[u * 4 + 1] = pOut[u * 4 + 2] = uGrey;
            pOut[u * 4 + 3] = 255;
        }
        qCBasicAllocator::Deallocate(pDepth);
    }
    else
        g_oGl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pOut);
    // Turns the rows around in place by swapping from both ends. With height 3 only rows 0 and 2
    // change places; the middle one stays.
    for (unsigned int i = 0; i < uHeight / 2; ++i)
        std::swap_ranges(pOut + i * uRow, pOut + (i + 1) * uRow, pOut + (uHeight - 1 - i) * uRow);
}
