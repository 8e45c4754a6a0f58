// The device-independent texture: a 2D image with its size, pixel format and
// sampling settings, an optional CPU copy of its pixels and optional stored
// mips, loaded from cooked object data and installed through the render
// module. Render targets, videos and editor pictures write into dynamic
// textures between Lock and Unlock; the change bits tell the device what to redo.
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "Common/Math/qInt2.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Serialization/qSerializer.h"

class qCColor;

// The 32-slot tables of the pixel formats; slot 31 is empty. An index past
// the tables reads slot 31.
struct qSTexturePixelFormat
{
    enum Type : unsigned int
    {
        RGBA8 = 0, R8, DepthFloat32, Depth, DXT1, DXT5, GNF, RGBA16, RGBA16F, RGB16F, ETC1,
        PVRTC1_2, PVRTC1_2_RGB, PVRTC1_4, PVRTC1_4_RGB, PVRTC2_2, PVRTC2_4,
        ASTC_UNORM_4x4, ASTC_UNORM_5x4, ASTC_UNORM_5x5, ASTC_UNORM_6x5, ASTC_UNORM_6x6, ASTC_UNORM_8x5,
        ASTC_UNORM_8x6, ASTC_UNORM_8x8, ASTC_UNORM_10x5, ASTC_UNORM_10x6, ASTC_UNORM_10x8, ASTC_UNORM_10x10,
        ASTC_UNORM_12x10, ASTC_UNORM_12x12,
        Count = 32,                          // table slots
    };

    static qCTStr<char> const& GetName(unsigned int a_uFormat);
    static qCTStr<char> const& GetLabel(unsigned int a_uFormat) { return GetName(a_uFormat); }
    static unsigned int GetBitsPerPixel(unsigned int a_uFormat);
    static unsigned int GetGlInternalFormat(unsigned int a_uFormat);     // 0: no direct GL format
    static bool HasHeader(unsigned int a_uFormat) { return a_uFormat >= ASTC_UNORM_4x4 && a_uFormat <= ASTC_UNORM_12x12; }
    // The bytes a level of that size takes, for the formats whose upload reads
    // their pixels (RGBA8, R8, DepthFloat32, DXT1, DXT5); false for the others.
    static bool GetUploadByteSize(unsigned int a_uFormat, unsigned int a_uWidth, unsigned int a_uHeight,
                                  uint64_t& a_ruBytes);
};

struct qSTextureUvClampMode
{
    enum Type : unsigned int { Repeat = 0, Clamp = 1, WhiteBorder = 2, TransparentBorder = 3 };
};

struct qSTextureFilterMode
{
    enum Type : unsigned int { Default = 0, Trilinear = 1, Linear = 2, Nearest = 3 };
};

struct qSTextureAlphaBlendMode
{
    enum Type : unsigned int { Mode0 = 0, Mode1 = 1, Mode2 = 2 };
};

// One stored mip level: its bytes, owned.
class qCTextureMip : public qISerializable
{
    qDECLARE_CLASS(qCTextureMip, qISerializable, 51878)
    unsigned int GetClassId() const override { return c_uClassId; }

    qCTextureMip() = default;
    explicit qCTextureMip(unsigned int a_uSize);                 // allocates, aligned to 4
    qCTextureMip(uint8_t* a_pData, unsigned int a_uSize) : m_pData(a_pData), m_uSize(a_uSize) {}   // adopts
    qCTextureMip(qCTextureMip const& a_roOther);                 // a copy of the bytes
    qCTextureMip& operator=(qCTextureMip const&) = delete;
    ~qCTextureMip() override { _Free(); }

    // A u32 byte count, then the bytes as "LockedData".
    bool Serialize(qISerializer& a_roSerializer) override;

    uint8_t* m_pData = nullptr;
    unsigned int m_uSize = 0;

private:
    void _Free();
};

class qCTexture : public qIResource
{
    qDECLARE_CLASS(qCTexture, qIResource, 5878)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uNoSize = 0xFFFFFFFFu;
    static constexpr unsigned int c_uMaxSide = 16384;            // what a stored or installed texture may span

    // Request bits a texture reads.
    static constexpr unsigned int c_uRqKeepPixels = 4;
    static constexpr unsigned int c_uRqNoMips = 32;
    static constexpr unsigned int c_uRqAnisotropy = 64;
    static constexpr unsigned int c_uRqClamp = 128;
    static qCRscRequest const RqUi;             // 673
    static qCRscRequest const RqUiStretch;      // 129
    static qCRscRequest const RqFont;           // 673

    enum ERenderTargetKind : unsigned int { NotRenderTarget = 0, RenderTargetColor = 1, RenderTargetDepth = 2 };
    // Change bits, set by the setters since the last Lock; a load sets them all.
    enum EChange : unsigned int
    {
        ChangeSize = 0x1,
        ChangePixels = 0x2,
        ChangeAlphaBlend = 0x4,
        ChangeFormat = 0x8,
        ChangeUvClamp = 0x10,
        ChangeGenerateMips = 0x20,
        ChangeFilters = 0x40,
    };

    qCTexture() = default;
    qCTexture(qCTexture const&) = delete;
    ~qCTexture() override;

    bool Serialize(qISerializer& a_roSerializer) override;      // minor version 12
    void Lock() override;                                       // clears the change bits
    void InvalidateAllLockFlags() override { m_uChangeFlags = 0xFFFFFFFFu; }
    void ClearSpecificLockFlags(unsigned int a_uBits) override { m_uChangeFlags &= ~a_uBits; }
    void Unlock() override;                                     // an installed texture with changes installs again
    void EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const override;
    void DumpInfo(qCTString<char>& a_rsOut) const override;     // "256x256 RGBA8 MIP=1"
    bool ReinstallAfterHardwareContextRestored() override;
    bool Install() override;
    bool Uninstall() override;
    bool LoadFromEntry() override { return false; }             // textures are always cooked
    void FreeRamData() override;
    void LoadDefault() override;                                // the 2 x 2 grey and magenta checker
    void Unload() override;
    bool UsesCooking() const override { return true; }

    static qCTResourcePtr<qCTexture> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);
    // A dynamic texture of that size (locked, sized, unlocked).
    static qCTResourcePtr<qCTexture> RequestEmpty(qCUInt2 const& a_roSize, qCRscRequest const& a_roRequest);
    static qCTResourcePtr<qCTexture> RequestFromFilePath(qCTStr<char> const& a_rsPath, qCRscRequest const& a_roRequest);

    unsigned int GetWidth() const { return m_uWidth; }
    unsigned int GetHeight() const { return m_uHeight; }
    bool HasSize() const { return m_uWidth != c_uNoSize && m_uHeight != c_uNoSize; }
    float GetAspectRatio() const { return m_fWidth * m_fInvHeight; }
    float GetDimensionsRatio() const { return m_fWidth / m_fHeight; }
    float GetInvWidth() const { return m_fInvWidth; }
    float GetInvHeight() const { return m_fInvHeight; }

    // A new size frees the pixel block.
    void SetDimensions(qCUInt2 const& a_roSize);
    void SetDimensions(qCInt2 const& a_roSize) { SetDimensions(qCUInt2(a_roSize)); }
    void _SetDimensions(qCUInt2 const& a_roSize);               // no change bit, nothing freed
    void SetAlphaBlendMode(unsigned int a_uMode);
    void SetPixelFormat(unsigned int a_uFormat);
    void SetUvClampMode(unsigned int a_uMode);
    void SetRtFlagGenerateMips(bool a_bGenerate);
    void SetFilterMode(unsigned int a_uMin, unsigned int a_uMag);
    unsigned int _GetUvClampModeForInstall() const;
    bool _GetInstanciateMips() const;

    void* GetRawPixels(unsigned int = 0) const { return m_pPixels; }
    uint64_t GetRawPixelsSize() const { return m_uPixelsSize; }
    // The block, allocated (bytes per pixel x width x height) when there is
    // none; always marks the pixels changed. Null while the texture has no size.
    void* GetOrAllocPixelsRaw(unsigned int a_uBytesPerPixel, unsigned int a_uAlign);
    void* GetOrAllocPixelsRawSize(uint64_t a_uBytes, unsigned int a_uAlign);
    void _SetLockedPixels(void* a_pData, uint64_t a_uBytes);    // adopts; the owns flag is kept
    void FreeLockedPixels();
    // Equal sizes copy the bytes, others resize; the destination is unlocked after.
    void CopyTo(qCTexture& a_roDestination) const;
    void CopyTo(qCTResourcePtr<qCTexture> const& a_roDestination) const { if (a_roDestination.Get()) CopyTo(*a_roDestination); }
    // The source's top-left corner at the position; what falls outside is clipped.
    void Blit(qCTexture const& a_roSource, qCInt2 const& a_roPosition);
    void Blit(qCTResourcePtr<qCTexture> const& a_roSource, qCInt2 const& a_roPosition)
    {
        if (a_roSource.Get())
            Blit(*a_roSource, a_roPosition);
    }
    void Desaturate();
    void SetPixelsColor(qCColor const& a_roColor);              // red, green, blue; each alpha kept
    void RetreiveFromVideoMemory();                             // a colour surface is flipped after
    uint64_t GetVideoMemorySize() const;

    // Whether the stored sizes agree with the pixel block and the stored
    // mips: a format inside the tables; for a sized texture sides up to
    // c_uMaxSide and, where the upload reads pixels, each non-empty block
    // (level 0, then each halved mip) large enough for its level.
    bool HasConsistentData() const;

    unsigned int m_uRenderTargetKind = NotRenderTarget;
    qCTVector<qCTextureMip> m_vMips;            // levels 1 to n
    unsigned int m_uChangeFlags = 0;
    void* m_pPixels = nullptr;
    uint64_t m_uPixelsSize = 0;
    unsigned int m_uAlphaBlendMode = qSTextureAlphaBlendMode::Mode0;
    unsigned int m_uPixelFormat = qSTexturePixelFormat::RGBA8;
    unsigned int m_uMinFilter = qSTextureFilterMode::Default;
    unsigned int m_uMagFilter = qSTextureFilterMode::Default;
    unsigned int m_uUserWord = 0;               // stored from 1.12, not read here
    unsigned int m_uWidth = c_uNoSize;
    unsigned int m_uHeight = c_uNoSize;
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_fInvWidth = 0.0f;
    float m_fInvHeight = 0.0f;
    unsigned int m_uUvClampMode = qSTextureUvClampMode::Repeat;
    float m_fMinLod = -1000.0f;
    float m_fMaxLod = 1000.0f;
    float m_fLodBias = 0.0f;
    bool m_bGenerateMips = true;
    bool m_bMipmapped = false;                  // written by the render module
    bool m_bOwnsPixels = true;
    bool m_bNoMips = false;
    bool m_bForceClamp = false;
    float m_fAnisotropy = 1.0f;                 // written by the render module

private:
    uint64_t _GetPixelCount4() const;           // the 4-byte pixels the block really holds
};

extern qCTLibrary<qCTexture> g_oTextureLibrary;

// The reference of a texture pointer field as object files keep it; a loaded
// non-empty reference requests the texture with request 1, an empty one
// leaves the pointer as it was.
bool qSerializeTexturePtr(qISerializer& a_roSerializer, qCTResourcePtr<qCTexture>& a_rpTexture, char const* a_szName);
// "<null rsc ptr>", "RT color", "RT depth" or the stream id.
void qFormatTexturePtr(qCTResourcePtr<qCTexture> const& a_rpTexture, qCTString<char>& a_rsOut);

template <>
struct qSTSerialize<qCTResourcePtr<qCTexture>>
{
    static bool Serialize(qISerializer& s, qCTResourcePtr<qCTexture>& v, char const* n) { return qSerializeTexturePtr(s, v, n); }
};

// For tools and tests: the cooked (binary) object file of a texture of that size,
// format, pixels and mips, written where the archive entry's cooked name
// says. The entry must exist (its source file is listed in its archive).
bool qWriteCookedTexture(qCResourceRef const& a_roRef, qCUInt2 const& a_roSize, unsigned int a_uFormat,
                         void const* a_pPixels, uint64_t a_uBytes, qCTVector<qCTextureMip> const* a_pvMips = nullptr);
