// The texture resource: its pixel-format tables, its stored form, its edits
// between Lock and Unlock, its pixel operations and its install through the
// render module.
#include "Common/Render/qTexture.h"

#include <algorithm>
#include <cstring>

#include "Common/Kernel/qColor.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/qImage.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCTextureMip);
qIMPLEMENT_CLASS(qCTexture);

qCTLibrary<qCTexture> g_oTextureLibrary;
qCRscRequest const qCTexture::RqUi(673);
qCRscRequest const qCTexture::RqUiStretch(129);
qCRscRequest const qCTexture::RqFont(673);

namespace
{
// One row for a pixel format: its display name, its bits for a pixel and its OpenGL internal
// format, 0 where the table has none.
struct qSTexturePixelFormatRow
{
    char const* m_szName;
    unsigned int m_uBits;
    unsigned int m_uGl;
};

// The format number is the index, and textures store that number in their files, so the rows must
// keep the enum's order. The empty last row doubles as the answer for unknown formats.
constexpr qSTexturePixelFormatRow c_aoTexturePixelFormats[qSTexturePixelFormat::Count] = {
    {"RGBA8", 32, 0x8058}, {"R8", 8, 0x1903}, {"DepthFloat32", 32, 0}, {"Depth", 32, 0},
    {"DXT1", 4, 0x83F1}, {"DXT5", 8, 0x83F3}, {"GNF", 4, 0}, {"RGBA16", 64, 0x805B},
    {"RGBA16F", 64, 0x881A}, {"RGB16F", 48, 0x881B}, {"ETC1", 4, 0x8D64}, {"PVRTC1_2", 2, 0x8C03},
    {"PVRTC1_2_RGB", 2, 0x8C01}, {"PVRTC1_4", 4, 0x8C02}, {"PVRTC1_4_RGB", 4, 0x8C00}, {"PVRTC2_2", 2, 0},
    {"PVRTC2_4", 2, 0}, {"ASTC_UNORM_4x4", 8, 0x93B0}, {"ASTC_UNORM_5x4", 8, 0x93B1},
    {"ASTC_UNORM_5x5", 8, 0x93B2}, {"ASTC_UNORM_6x5", 8, 0x93B3}, {"ASTC_UNORM_6x6", 8, 0x93B4},
    {"ASTC_UNORM_8x5", 8, 0x93B5}, {"ASTC_UNORM_8x6", 8, 0x93B6}, {"ASTC_UNORM_8x8", 8, 0x93B7},
    {"ASTC_UNORM_10x5", 8, 0x93B8}, {"ASTC_UNORM_10x6", 8, 0x93B9}, {"ASTC_UNORM_10x8", 8, 0x93BA},
    {"ASTC_UNORM_10x10", 8, 0x93BB}, {"ASTC_UNORM_12x10", 8, 0x93BC}, {"ASTC_UNORM_12x12", 8, 0x93BD},
    {"", 0, 0},
};

// A format number past the end gets the empty last row, so a bad value gives an empty name and
// zeros instead of a read outside the table.
qSTexturePixelFormatRow const& _qTextureFormatRow(unsigned int a_uFormat)
{
    return c_aoTexturePixelFormats[a_uFormat < qSTexturePixelFormat::Count ? a_uFormat : qSTexturePixelFormat::Count - 1];
}

// Row 0 grey, magenta; row 1 magenta, grey.
alignas(4) constexpr uint8_t c_au8TextureChecker[16] = {0xAA, 0xAA, 0xAA, 0xAA, 0xFF, 0x00, 0xFF, 0x00,
                                                        0xFF, 0x00, 0xFF, 0x00, 0xAA, 0xAA, 0xAA, 0xAA};

// Zero bytes still allocate one, and the alignment is never under 4, because the pixel operations
// here read blocks as 4-byte colours.
void* _qTextureAllocate(uint64_t a_uBytes, unsigned int a_uAlign)
{
    return qCBasicAllocator::Allocate(static_cast<size_t>(a_uBytes ? a_uBytes : 1), a_uAlign < 4 ? 4 : a_uAlign);
}

// Whether a stored byte count can be read: every byte is in the input; where
// the loader cannot tell what is left (text files), at most the length any
// stored value may have.
bool _qTextureBlockFits(qISerializer& a_roSerializer, unsigned long long a_uBytes)
{
    // Called before the allocation, so a damaged count cannot ask for a huge block: with 100 bytes
    // left, a count of 200 is refused. An unknown remainder is ~0, which the first test lets
    // through, so the second one sets the limit.
    unsigned long long const uLeft = a_roSerializer.GetRemainingInput();
    return a_uBytes <= uLeft && (uLeft != ~0ull || a_uBytes <= c_uMaxSerializedLength);
}

// The reference of a resource's entry; an empty one for none.
bool _qTextureSerializeRef(qISerializer& a_roSerializer, qIResource const* a_pResource, qCResourceRef& a_roRef,
                           char const* a_szName)
{
    // Only saving computes the reference from the resource. On loading, the caller's reference is
    // filled from the input.
    if (a_roSerializer.IsSaving() && a_pResource)
        a_roRef = a_pResource->ComputeResourceRef();
    return a_roRef.Serialize(a_roSerializer, a_szName);
}
} // namespace

// Pixel formats -------------------------------------------------------------------

qCTStr<char> const& qSTexturePixelFormat::GetName(unsigned int a_uFormat)
{
    static qCTStr<char> s_asNames[Count];
    // The initialiser of a static runs once, so the table is filled on the first call and later
    // calls only index it. Callers may hold on to the returned reference, as the strings live
    // until the program ends.
    static bool const s_bBuilt = [] {
        for (unsigned int u = 0; u < Count; ++u)
            s_asNames[u] = qCTStr<char>(c_aoTexturePixelFormats[u].m_szName);
        return true;
    }();
    (void)s_bBuilt;
    return s_asNames[a_uFormat < Count ? a_uFormat : Count - 1];
}

unsigned int qSTexturePixelFormat::GetBitsPerPixel(unsigned int a_uFormat)
{
    return _qTextureFormatRow(a_uFormat).m_uBits;
}

unsigned int qSTexturePixelFormat::GetGlInternalFormat(unsigned int a_uFormat)
{
    return _qTextureFormatRow(a_uFormat).m_uGl;
}

// Returns false for formats whose size is not computed here and leaves a_ruBytes untouched, so
// callers must look at the result before using the number.
bool qSTexturePixelFormat::GetUploadByteSize(unsigned int a_uFormat, unsigned int a_uWidth, unsigned int a_uHeight,
                                             uint64_t& a_ruBytes)
{
    // Widened before multiplying: 65536 x 65536 pixels would already wrap to 0 in 32 bits.
    uint64_t const uWidth = a_uWidth, uHeight = a_uHeight;
    switch (a_uFormat)
    {
    case RGBA8:
    case R8:
    case DepthFloat32:
        a_ruBytes = uWidth * uHeight * GetBitsPerPixel(a_uFormat) / 8;
        return true;
    case DXT1:
    case DXT5:
        // These formats store blocks of 4 x 4 pixels, and a started block counts in full. A 5 x 5
        // image takes 2 x 2 blocks: 32 bytes as DXT1 and 64 as DXT5; a 1 x 1 mip still takes one
        // block.
        a_ruBytes = ((uWidth + 3) / 4) * ((uHeight + 3) / 4) * (a_uFormat == DXT1 ? 8 : 16);
        return true;
    default:
        return false;
    }
}

// Mips ----------------------------------------------------------------------------

qCTextureMip::qCTextureMip(unsigned int a_uSize)
    : m_pData(a_uSize ? static_cast<uint8_t*>(_qTextureAllocate(a_uSize, 4)) : nullptr), m_uSize(a_uSize)
{
}

// Copies the bytes into a block of its own. Two mips sharing one pointer would both hand it back
// in _Free.
qCTextureMip::qCTextureMip(qCTextureMip const& a_roOther) : qCTextureMip(a_roOther.m_uSize)
{
    if (m_uSize)
        std::memcpy(m_pData, a_roOther.m_pData, m_uSize);
}

// Leaves a valid empty mip, so calling it twice does no harm.
void qCTextureMip::_Free()
{
    if (m_pData)
        qCBasicAllocator::Deallocate(m_pData);
    m_pData = nullptr;
    m_uSize = 0;
}

// The size comes first, then the bytes. Loading drops the old block before anything can fail, so a
// refused size leaves the mip empty and not with stale data.
bool qCTextureMip::Serialize(qISerializer& a_roSerializer)
{
    unsigned int uSize = m_uSize;
    if (!a_roSerializer.Serialize(uSize, "Size"))
        return false;
    if (!a_roSerializer.IsSaving())
    {
        _Free();
        if (!_qTextureBlockFits(a_roSerializer, uSize))
            return false;
        if (uSize)
        {
            m_pData = static_cast<uint8_t*>(_qTextureAllocate(uSize, 4));
            // Cleared so that the block has defined contents even when the read below stops early.
            std::memset(m_pData, 0, uSize);
            m_uSize = uSize;
        }
    }
    // An empty mip has no data entry at all; saving and loading must both skip it or the fields
    // after it would shift.
    return uSize == 0 || a_roSerializer.Serialize(static_cast<void*>(m_pData), uSize, "LockedData");
}

// Texture -------------------------------------------------------------------------

void qCTexture::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Texture"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/Texture.png"_qs);
    // The minor must match the 12 that Serialize assumes when saving. A new stored field needs
    // both raised, together with a test of the minor in Serialize.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 12));
    RegisterResourceFileExtensions(a_roMetaClass, "*.jpg;*.png;*.psd;*.dxt;*.bmp;*.ico;*.tga;*.tif"_qs);
    // The setters are null, so reflection can show the size but not change it past SetDimensions.
    _qRegisterAccessorProperty<qCTexture>(a_roMetaClass, 0, "Width"_qs, &qCTexture::GetWidth, tNullSetter(nullptr));
    _qRegisterAccessorProperty<qCTexture>(a_roMetaClass, 0, "Height"_qs, &qCTexture::GetHeight, tNullSetter(nullptr));
    g_oTextureLibrary.m_eHardwareContext = EHardwareRessourceContext::Graphics;
}

qCTexture::~qCTexture()
{
    FreeLockedPixels();
    // FreeLockedPixels clears the mips only when the pixel block is owned, so they are cleared
    // here for the other case too.
    m_vMips.Clear();
}

// An empty reference gives a null pointer without asking the library.
qCTResourcePtr<qCTexture> qCTexture::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCTexture> pTexture;
    if (!a_roRef.IsEmpty())
        g_oTextureLibrary.RequestResource(a_roRef, a_roRequest, pTexture, nullptr);
    return pTexture;
}

qCTResourcePtr<qCTexture> qCTexture::RequestEmpty(qCUInt2 const& a_roSize, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCTexture> pTexture =
        Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCTexture>::MetaClass(), false),
                a_roRequest);
    if (pTexture.Get())
    {
        // Lock clears the change flags, SetDimensions raises the size flag, and Unlock then
        // reinstalls only a texture that is already installed. No pixels are allocated here;
        // GetOrAllocPixelsRaw does that on first use.
        pTexture->Lock();
        pTexture->SetDimensions(a_roSize);
        pTexture->Unlock();
    }
    return pTexture;
}

qCTResourcePtr<qCTexture> qCTexture::RequestFromFilePath(qCTStr<char> const& a_rsPath, qCRscRequest const& a_roRequest)
{
    qCResourceRef oRef(qCTRegisterClass<qCTexture>::MetaClass());
    if (!oRef.SetFromFilePath(a_rsPath))
        return qCTResourcePtr<qCTexture>();
    return Request(oRef, a_roRequest);
}

// The order of the calls is the file format. Each minor added or changed fields, so an older file
// takes the branch that matches its minor, and fields it lacks keep the values the object already
// had.
bool qCTexture::Serialize(qISerializer& a_roSerializer)
{
    if (!qIResource::Serialize(a_roSerializer))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    // Saving writes the newest layout; loading goes by the minor recorded in the file for this
    // class.
    unsigned int const uMinor = bSaving ? 12u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!bSaving && uMinor < 2)
    {
        bool bA = false, bB = false;
        if (!a_roSerializer.Serialize(bA, "") || !a_roSerializer.Serialize(bB, ""))
            return false;
        // Two old switches became one mode, and the first wins: both set gives 2, only the second
        // gives 1.
        m_uAlphaBlendMode = bA ? 2u : bB ? 1u : 0u;
    }
    else if (!a_roSerializer.Serialize(m_uAlphaBlendMode, ""))
        return false;
    // Files below minor 3 carry neither size nor pixels, so this whole part is skipped for them.
    if (uMinor >= 3)
    {
        if (!a_roSerializer.Serialize(m_uWidth, "") || !a_roSerializer.Serialize(m_uHeight, ""))
            return false;
        if (uMinor >= 6)
        {
            if (!a_roSerializer.Serialize(m_uUvClampMode, ""))
                return false;
        }
        else if (uMinor >= 4)
        {
            bool bClamp = false;
            if (!a_roSerializer.Serialize(bClamp, ""))
                return false;
            m_uUvClampMode = bClamp ? 1u : 0u;
        }
        else
        {
            // Minor 3 packed two values in one word: the clamp mode in the low byte and the mip
            // switch in the next. 0x0102 gives clamp mode 2 with mips on.
            unsigned int uWord = 0;
            if (!a_roSerializer.Serialize(uWord, ""))
                return false;
            m_uUvClampMode = uWord & 0xFF;
            m_bGenerateMips = ((uWord >> 8) & 0xFF) != 0;
        }
        if (!a_roSerializer.Serialize(m_uPixelFormat, ""))
            return false;
        unsigned int uBytes = static_cast<unsigned int>(m_uPixelsSize);
        if (!a_roSerializer.Serialize(uBytes, ""))
            return false;
        if (!bSaving)
        {
            // This may drop the mips of an earlier load as well, which is why it has to come
            // before the mips are read further down.
            FreeLockedPixels();
            if (!_qTextureBlockFits(a_roSerializer, uBytes))
                return false;
            if (uBytes)
            {
                m_pPixels = _qTextureAllocate(uBytes, 4);
                std::memset(m_pPixels, 0, uBytes);
                // Set only after the allocation, so a refused count leaves no pointer and a size
                // of 0.
                m_uPixelsSize = uBytes;
                m_bOwnsPixels = true;
            }
        }
        if (uBytes && !a_roSerializer.Serialize(m_pPixels, uBytes, "LockedData"))
            return false;
    }
    if (uMinor >= 5 && (!a_roSerializer.Serialize(m_uMinFilter, "") || !a_roSerializer.Serialize(m_uMagFilter, "")))
        return false;
    if (uMinor >= 7 && !a_roSerializer.Serialize(m_bNoMips, ""))
        return false;
    // Each mip reads its own size and block through qCTextureMip::Serialize, with the same limit
    // on the stored count.
    if (uMinor >= 9 && !qSTSerialize<qCTVector<qCTextureMip>>::Serialize(a_roSerializer, m_vMips, ""))
        return false;
    if (uMinor >= 10
        && (!a_roSerializer.Serialize(m_fMinLod, "") || !a_roSerializer.Serialize(m_fMaxLod, "")
            || !a_roSerializer.Serialize(m_fLodBias, "")))
        return false;
    if (uMinor >= 11 && !a_roSerializer.Serialize(m_bForceClamp, ""))
        return false;
    if (uMinor >= 12 && !a_roSerializer.Serialize(m_uUserWord, ""))
        return false;
    if (bSaving)
        return true;
    // Loading wrote the integer sides directly, so the float sizes and their inverses are brought
    // in line here.
    _SetDimensions(qCUInt2(m_uWidth, m_uHeight));
    // Sizes the device would trust are checked here, once, for all readers.
    return HasConsistentData();
}

// Checks that the blocks held are large enough for the size and format. Missing pixels, a texture
// without size and formats of unknown upload size pass, as there is nothing to compare.
bool qCTexture::HasConsistentData() const
{
    if (m_uPixelFormat >= qSTexturePixelFormat::Count)
        return false;
    if (!HasSize())
        return true;
    if (m_uWidth > c_uMaxSide || m_uHeight > c_uMaxSide)
        return false;
    uint64_t uNeeded = 0;
    if (!qSTexturePixelFormat::GetUploadByteSize(m_uPixelFormat, m_uWidth, m_uHeight, uNeeded))
        return true;
    if (m_pPixels && m_uPixelsSize < uNeeded)
        return false;
    unsigned int uWidth = m_uWidth, uHeight = m_uHeight;
    for (qCTextureMip const& rMip : m_vMips)
    {
        // Each level halves the one before and stops at 1: 8 x 2 is followed by 4 x 1, 2 x 1 and 1
        // x 1. Without the floor a side would become 0 and any block would seem large enough.
        uWidth = uWidth / 2 ? uWidth / 2 : 1;
        uHeight = uHeight / 2 ? uHeight / 2 : 1;
        // The result needs no test: it depends on the format alone, and the same format succeeded
        // above.
        qSTexturePixelFormat::GetUploadByteSize(m_uPixelFormat, uWidth, uHeight, uNeeded);
        if (rMip.m_uSize != 0 && rMip.m_uSize < uNeeded)
            return false;
    }
    return true;
}

// Clears the flags so that Unlock sees only what changed in between. A change made before Lock is
// forgotten unless its flag is raised again.
void qCTexture::Lock()
{
    qIResource::Lock();
    m_uChangeFlags = 0;
}

void qCTexture::Unlock()
{
    // Both conditions are needed: an unchanged texture is not uploaded again, and one not
    // installed yet is left to its first install. The upload comes before the base class releases
    // the lock.
    if (m_uChangeFlags != 0 && m_uInstallState != 0)
        InstallResource();
    qIResource::Unlock();
}

void qCTexture::EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const
{
    qIResource::EstimateMemorySize(a_ruRam, a_ruVram);
    a_ruRam += static_cast<unsigned int>(m_uPixelsSize);
    if (m_uInstallState != 0)
        a_ruVram += static_cast<unsigned int>(GetVideoMemorySize());
}

uint64_t qCTexture::GetVideoMemorySize() const
{
    // No size yet: the install made no device image.
    uint64_t const uPixels = HasSize() ? uint64_t(m_uWidth) * m_uHeight : 0;
    // Mips are counted as half as much again: 256 x 256 RGBA8 gives 65536 + 32768 pixels of 4
    // bytes, 393216 in all.
    return (m_bMipmapped ? uPixels + uPixels / 2 : uPixels) * qSTexturePixelFormat::GetBitsPerPixel(m_uPixelFormat) / 8;
}

void qCTexture::DumpInfo(qCTString<char>& a_rsOut) const
{
    a_rsOut.Clear();
    // Gives for example "256x128 DXT1 MIP=1". The last number tells whether an install would ask
    // for mips, not whether the device image has them.
    a_rsOut.AddPrint("%ux%u %s MIP=%d", m_uWidth, m_uHeight, qSTexturePixelFormat::GetName(m_uPixelFormat).m_sz,
                     _GetInstanciateMips() ? 1 : 0);
}

bool qCTexture::ReinstallAfterHardwareContextRestored()
{
    // Pixels freed after the first install come back from the disk.
    if (m_pArchiveEntry && !m_oRequest.Has(c_uRqKeepPixels))
        ForceDiskReload();
    if (!InstallResource())
        return false;
    return qIResource::ReinstallAfterHardwareContextRestored();
}

bool qCTexture::Install()
{
    // No size yet counts as success with nothing uploaded, so an empty texture can be requested
    // first and sized later.
    if (!HasSize())
        return true;
    qIRenderModule* const pModule = qIRenderModule::Get();
    if (!pModule || !pModule->InstallTexture(*this))
        return false;
    // Reached only after a successful upload; on failure the pixels stay in memory for another
    // try.
    if (!m_oRequest.Has(c_uRqKeepPixels))
        FreeRamData();
    return true;
}

bool qCTexture::Uninstall()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    // With no render module there is no device image to remove, so this counts as done.
    return !pModule || pModule->UninstallTexture(*this);
}

void qCTexture::FreeRamData()
{
    // Without this test, a texture that has mips but no pixel block would lose its mips, since
    // FreeLockedPixels clears them whenever the ownership flag is set.
    if (m_pPixels)
        FreeLockedPixels();
}

// Points at the shared constant checker instead of allocating: 2 x 2 pixels of 4 bytes.
// _SetDimensions is used because this is no edit and must raise no change flag.
void qCTexture::LoadDefault()
{
    m_bDefaultLoaded = true;
    FreeLockedPixels();
    m_uPixelFormat = qSTexturePixelFormat::RGBA8;
    _SetDimensions(qCUInt2(2, 2));
    m_pPixels = const_cast<uint8_t*>(c_au8TextureChecker);
    m_uPixelsSize = sizeof(c_au8TextureChecker);
    // Must follow FreeLockedPixels, which sets the flag back to true. Left true, the next free
    // would hand a static array to the allocator.
    m_bOwnsPixels = false;
}

void qCTexture::Unload()
{
    m_bLocked = false;
    FreeLockedPixels();
    m_vMips.Clear();
    qIResource::Unload();
}

// The old block no longer fits the new size and is freed, so pixels must be fetched and filled
// again afterwards. Setting the same size keeps them.
void qCTexture::SetDimensions(qCUInt2 const& a_roSize)
{
    if (a_roSize.m_uX == m_uWidth && a_roSize.m_uY == m_uHeight)
        return;
    _SetDimensions(a_roSize);
    FreeLockedPixels();
    m_uChangeFlags |= ChangeSize;
}

// Sets the integers and the floats derived from them, and nothing else. Loading, LoadDefault and
// the cooked writer rely on it neither freeing pixels nor raising a flag.
void qCTexture::_SetDimensions(qCUInt2 const& a_roSize)
{
    m_uWidth = a_roSize.m_uX;
    m_uHeight = a_roSize.m_uY;
    m_fWidth = float(m_uWidth);
    m_fHeight = float(m_uHeight);
    m_fInvWidth = 1.0f / m_fWidth;
    m_fInvHeight = 1.0f / m_fHeight;
}

// Like the other setters, it raises its flag only on a real change, so setting the same value
// again causes no upload in Unlock.
void qCTexture::SetAlphaBlendMode(unsigned int a_uMode)
{
    if (a_uMode == m_uAlphaBlendMode)
        return;
    m_uAlphaBlendMode = a_uMode;
    m_uChangeFlags |= ChangeAlphaBlend;
}

// Only the number changes: the pixels are neither converted nor freed, so the caller has to supply
// a block that suits the new format.
void qCTexture::SetPixelFormat(unsigned int a_uFormat)
{
    if (a_uFormat == m_uPixelFormat)
        return;
    m_uPixelFormat = a_uFormat;
    m_uChangeFlags |= ChangeFormat;
}

void qCTexture::SetUvClampMode(unsigned int a_uMode)
{
    if (a_uMode == m_uUvClampMode)
        return;
    m_uUvClampMode = a_uMode;
    m_uChangeFlags |= ChangeUvClamp;
}

void qCTexture::SetRtFlagGenerateMips(bool a_bGenerate)
{
    if (a_bGenerate == m_bGenerateMips)
        return;
    m_bGenerateMips = a_bGenerate;
    m_uChangeFlags |= ChangeGenerateMips;
}

void qCTexture::SetFilterMode(unsigned int a_uMin, unsigned int a_uMag)
{
    if (a_uMin == m_uMinFilter && a_uMag == m_uMagFilter)
        return;
    m_uMinFilter = a_uMin;
    m_uMagFilter = a_uMag;
    m_uChangeFlags |= ChangeFilters;
}

unsigned int qCTexture::_GetUvClampModeForInstall() const
{
    // The request or the force flag wins over the texture's own mode, but the stored mode stays as
    // it is and is what gets saved.
    return m_oRequest.Has(c_uRqClamp) || m_bForceClamp ? unsigned(qSTextureUvClampMode::Clamp) : m_uUvClampMode;
}

bool qCTexture::_GetInstanciateMips() const
{
    if (m_uRenderTargetKind != NotRenderTarget || m_bNoMips || m_oRequest.Has(c_uRqNoMips) || m_bDefaultLoaded)
        return false;
    return m_bGenerateMips;
}

void* qCTexture::GetOrAllocPixelsRaw(unsigned int a_uBytesPerPixel, unsigned int a_uAlign)
{
    // Null comes back only when there is neither a block nor a size to allocate one for.
    if (!m_pPixels && !HasSize())
        return nullptr;
    unsigned int const uAlign = a_uBytesPerPixel > a_uAlign ? a_uBytesPerPixel : a_uAlign;
    return GetOrAllocPixelsRawSize(uint64_t(a_uBytesPerPixel) * m_uWidth * m_uHeight, uAlign);
}

// A block already held is returned as it is and a_uBytes is ignored, so callers must check
// m_uPixelsSize before writing. New memory is not cleared. The pixels count as changed either way,
// as the caller may write to them.
void* qCTexture::GetOrAllocPixelsRawSize(uint64_t a_uBytes, unsigned int a_uAlign)
{
    if (!m_pPixels)
    {
        m_pPixels = _qTextureAllocate(a_uBytes, a_uAlign);
        m_uPixelsSize = a_uBytes;
        m_bOwnsPixels = true;
    }
    m_uChangeFlags |= ChangePixels;
    return m_pPixels;
}

// Neither frees the block held before nor touches the ownership flag; the caller must have settled
// both.
void qCTexture::_SetLockedPixels(void* a_pData, uint64_t a_uBytes)
{
    m_pPixels = a_pData;
    m_uPixelsSize = a_uBytes;
}

// Frees only an owned block; a borrowed one, such as the checker, is just let go. The texture ends
// up with no pixels and ready to own the next block.
void qCTexture::FreeLockedPixels()
{
    if (m_bOwnsPixels)
    {
        if (m_pPixels)
            qCBasicAllocator::Deallocate(m_pPixels);
        m_vMips.Clear();
    }
    m_pPixels = nullptr;
    m_uPixelsSize = 0;
    m_bOwnsPixels = true;
}

uint64_t qCTexture::_GetPixelCount4() const
{
    uint64_t const uCount = HasSize() ? uint64_t(m_uWidth) * m_uHeight : 0;
    // The smaller of the pixels the size asks for and the 4-byte pixels the block holds. A 4 x 4
    // R8 block has 16 bytes, so the answer is 4 and not 16, which keeps the loops below inside the
    // block.
    return uCount < m_uPixelsSize / 4 ? uCount : m_uPixelsSize / 4;
}

void qCTexture::CopyTo(qCTexture& a_roDestination) const
{
    if (&a_roDestination == this)
        return;
    void* const pDestination = a_roDestination.GetOrAllocPixelsRaw(4, 1);
    a_roDestination.Lock();
    // Lock has just cleared the flag that GetOrAllocPixelsRaw raised. Without raising it again,
    // Unlock would not upload the copied pixels.
    a_roDestination.m_uChangeFlags |= ChangePixels;
    // A block the destination already held may be smaller than 4 bytes a
    // pixel (another format): only the 4-byte pixels it holds are written.
    uint64_t const uHeld = a_roDestination._GetPixelCount4();
    if (pDestination && m_pPixels)
    {
        // Equal sizes copy as many pixels as both blocks hold. Different sizes are resampled, and
        // only when both blocks hold their whole image.
        if (m_uWidth == a_roDestination.m_uWidth && m_uHeight == a_roDestination.m_uHeight)
            std::memcpy(pDestination, m_pPixels, static_cast<size_t>(std::min(_GetPixelCount4(), uHeld) * 4));
        else if (_GetPixelCount4() == uint64_t(m_uWidth) * m_uHeight
                 && uHeld == uint64_t(a_roDestination.m_uWidth) * a_roDestination.m_uHeight)
            qImage::Resize(qCImageConstBuffer(static_cast<qCColor4u const*>(m_pPixels), m_uWidth, m_uHeight),
                           qCImageBuffer(static_cast<qCColor4u*>(pDestination), a_roDestination.m_uWidth,
                                         a_roDestination.m_uHeight));
    }
    a_roDestination.Unlock();
}

void qCTexture::Blit(qCTexture const& a_roSource, qCInt2 const& a_roPosition)
{
    m_uChangeFlags |= ChangePixels;
    if (!m_pPixels || !a_roSource.m_pPixels || _GetPixelCount4() != uint64_t(m_uWidth) * m_uHeight
        || a_roSource._GetPixelCount4() != uint64_t(a_roSource.m_uWidth) * a_roSource.m_uHeight)
        return;
    // Clipped to this texture: columns and rows outside it are not written.
    int64_t const iX0 = a_roPosition.m_iX < 0 ? -int64_t(a_roPosition.m_iX) : 0;
    int64_t const iY0 = a_roPosition.m_iY < 0 ? -int64_t(a_roPosition.m_iY) : 0;
    // The range is in source columns. A source 4 wide placed at x = -2 on a texture 8 wide gives 2
    // to 4, so its last two columns land at 0 and 1; placed at x = 6 it gives 0 to 2. The 64-bit
    // values keep extreme positions from overflowing.
    int64_t const iX1 = std::min<int64_t>(a_roSource.m_uWidth, int64_t(m_uWidth) - a_roPosition.m_iX);
    int64_t const iY1 = std::min<int64_t>(a_roSource.m_uHeight, int64_t(m_uHeight) - a_roPosition.m_iY);
    // The source lies wholly outside, and the byte count below would be computed from a negative
    // width.
    if (iX0 >= iX1 || iY0 >= iY1)
        return;
    qCColor4u const* const pSource = static_cast<qCColor4u const*>(a_roSource.m_pPixels);
    qCColor4u* const pDestination = static_cast<qCColor4u*>(m_pPixels);
    // Into its own block (a texture blitted into itself), a row moved down is
    // written from the bottom up so that no row is read after it was written
    // over, and a row may overlap itself.
    bool const bUpwards = pSource == pDestination && a_roPosition.m_iY > 0;
    for (int64_t i = iY0; i < iY1; ++i)
    {
        // With rows 0 to 3 and bUpwards set, i = 0, 1, 2 visits rows 2, 1, 0.
        int64_t const y = bUpwards ? iY1 - 1 - (i - iY0) : i;
        std::memmove(pDestination + (y + a_roPosition.m_iY) * m_uWidth + iX0 + a_roPosition.m_iX,
                     pSource + y * a_roSource.m_uWidth + iX0, static_cast<size_t>(iX1 - iX0) * 4);
    }
}

void qCTexture::Desaturate()
{
    m_uChangeFlags |= ChangePixels;
    qCColor4u* const pPixels = static_cast<qCColor4u*>(m_pPixels);
    // Without pixels the count is 0, so the null pointer is never read.
    for (uint64_t u = 0, n = _GetPixelCount4(); u < n; ++u)
        pPixels[u].SelfDesaturate();
}

void qCTexture::SetPixelsColor(qCColor const& a_roColor)
{
    m_uChangeFlags |= ChangePixels;
    qCColor4u const c(a_roColor);
    qCColor4u* const pPixels = static_cast<qCColor4u*>(m_pPixels);
    // Only the colour is replaced; each pixel keeps its own alpha.
    for (uint64_t u = 0, n = _GetPixelCount4(); u < n; ++u)
        pPixels[u] = qCColor4u(c.m_u8R, c.m_u8G, c.m_u8B, pPixels[u].m_u8A);
}

void qCTexture::RetreiveFromVideoMemory()
{
    void* const pPixels = GetOrAllocPixelsRaw(4, 1);
    qIRenderModule* const pModule = qIRenderModule::Get();
    if (!pPixels || !pModule)
        return;
    // The real size of the block is passed, not one worked out from the dimensions, because a
    // block held from before may be smaller.
    pModule->GetTextureBufferFromVideoMemory(*this, pPixels, static_cast<unsigned int>(m_uPixelsSize));
    // Only colour render targets are turned over, and only if the block holds every row, as the
    // flip works on the full width and height.
    if (m_uRenderTargetKind == RenderTargetColor && _GetPixelCount4() == uint64_t(m_uWidth) * m_uHeight)
        qImage::FlipUpsideDown(qCImageBuffer(static_cast<qCColor4u*>(pPixels), m_uWidth, m_uHeight));
}

// Pointer fields ------------------------------------------------------------------

bool qSerializeTexturePtr(qISerializer& a_roSerializer, qCTResourcePtr<qCTexture>& a_rpTexture, char const* a_szName)
{
    qCResourceRef oRef(qCTRegisterClass<qCTexture>::MetaClass());
    if (!_qTextureSerializeRef(a_roSerializer, a_rpTexture.Get(), oRef, a_szName))
        return false;
    // An empty reference leaves the pointer as it was. The return value tells whether the
    // reference was read, not whether a texture was found.
    if (!a_roSerializer.IsSaving() && !oRef.IsEmpty())
        a_rpTexture = qCTexture::Request(oRef, qCRscRequest::Default);
    return true;
}

void qFormatTexturePtr(qCTResourcePtr<qCTexture> const& a_rpTexture, qCTString<char>& a_rsOut)
{
    qCTexture const* const p = a_rpTexture.Get();
    // The null test must come first, since the other cases read the texture. Render targets get a
    // fixed label, other textures their stream id.
    a_rsOut = !p                                                 ? qCTStr<char>("<null rsc ptr>")
              : p->m_uRenderTargetKind == qCTexture::RenderTargetColor ? qCTStr<char>("RT color")
              : p->m_uRenderTargetKind == qCTexture::RenderTargetDepth ? qCTStr<char>("RT depth")
                                                                        : p->GetStreamId();
}

// Cooked files for tools and tests ---------------------------------------------

bool qWriteCookedTexture(qCResourceRef const& a_roRef, qCUInt2 const& a_roSize, unsigned int a_uFormat,
                         void const* a_pPixels, uint64_t a_uBytes, qCTVector<qCTextureMip> const* a_pvMips)
{
    // The path of the cooked file is worked out from the archive entry, so the resource must
    // already be known to the archive manager.
    qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(a_roRef);
    if (!pEntry)
        return false;
    qCConfigFileSet oSet;
    // An entry without a source path goes on with an unconfigured file set.
    if (pEntry->m_sSourcePath.GetLength() != 0)
        qCResourceCookingInfo::ConfigureConfigFileSet(pEntry->m_sSourcePath, oSet, &qCCookingPlatform::PfmEditor);
    qCResourceCookingInfo const oInfo(*qCTRegisterClass<qCTexture>::MetaClass(), *pEntry,
                                      qCResourceCookingInfo::c_sGenCookExtension, "_Cooking"_qs, &oSet,
                                      &qCCookingPlatform::PfmEditor);
    // The folder has to exist before the save at the end can create the file in it.
    if (!qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath))
        return false;
    qCTexture oTexture;
    oTexture._SetDimensions(a_roSize);
    oTexture.m_uPixelFormat = a_uFormat;
    // The texture is new, so this allocates exactly a_uBytes. With 0 bytes a_pPixels is not
    // touched and may be null. The count is not compared with the size and format here;
    // HasConsistentData does that when the file is loaded.
    if (a_uBytes)
        std::memcpy(oTexture.GetOrAllocPixelsRawSize(a_uBytes, 4), a_pPixels, static_cast<size_t>(a_uBytes));
    if (a_pvMips)
        for (qCTextureMip const& rMip : *a_pvMips)
            oTexture.m_vMips.AddParam(rMip);
    return qISerializable::SaveContentToFile(oTexture, oInfo.m_sCookedFilePath.m_sz, true);
}
