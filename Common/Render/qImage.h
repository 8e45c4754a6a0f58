// CPU images of 8-bit RGBA pixels and the pixel operations textures and
// texture cooking share: sizing, copying, bilinear sampling, resizing,
// halving and flipping rows. Image files are neither decoded nor encoded here:
// the file operations only keep their contract and the process-wide lock.
#pragma once

#include <cstdint>

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Kernel/qMutex.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qInt2.h"

// Width x height elements in rows from the top; the buffer owns nothing.
template <class T>
class qCTBuffer2
{
public:
    qCTBuffer2() = default;
    qCTBuffer2(T* a_ptData, unsigned int a_uWidth, unsigned int a_uHeight)
        : m_ptData(a_ptData), m_uWidth(a_uWidth), m_uHeight(a_uHeight)
    {
    }
    template <class U>
        requires(!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>)
    qCTBuffer2(qCTBuffer2<U> const& a_ro) : m_ptData(a_ro.m_ptData), m_uWidth(a_ro.m_uWidth), m_uHeight(a_ro.m_uHeight)
    {
    }

    T& At(unsigned int a_uX, unsigned int a_uY) const { return m_ptData[size_t(a_uY) * m_uWidth + a_uX]; }
    uint64_t GetCount() const { return uint64_t(m_uWidth) * m_uHeight; }

    T* m_ptData = nullptr;
    unsigned int m_uWidth = 0;
    unsigned int m_uHeight = 0;
};

using qCImageBuffer = qCTBuffer2<qCColor4u>;
using qCImageConstBuffer = qCTBuffer2<qCColor4u const>;

extern qCMutex g_oImageMutex;               // taken by the image file operations

namespace qImage
{
// Exactly half in both directions (integer halving) halves; anything else
// samples bilinearly at (x * sw / dw, y * sh / dh).
void Resize(qCImageConstBuffer const& a_roSource, qCImageBuffer const& a_roDestination);
// Neighbours past the last column or row are read at the edge; an empty
// buffer gives transparent black.
qCColor4u GetPixelBilinear(qCImageConstBuffer const& a_roBuffer, float a_fX, float a_fY);
// 2 x 2 averages; an odd source column or row is blended into the last
// destination column or row with a third of the weight.
void DownScaleHalf(qCImageConstBuffer const& a_roSource, qCImageBuffer const& a_roDestination);
void FlipUpsideDown(qCImageBuffer const& a_roBuffer);
} // namespace qImage

class qCImage
{
public:
    qCImage() = default;
    explicit qCImage(qIMemoryManager& a_roManager) : m_pManager(&a_roManager) {}
    // Adopts the pixels, which come from the same memory manager.
    qCImage(qCImageBuffer const& a_roPixels, qIMemoryManager& a_roManager) : m_oPixels(a_roPixels), m_pManager(&a_roManager) {}
    qCImage(qCImage const&) = delete;
    qCImage& operator=(qCImage const&) = delete;
    ~qCImage() { Clear(); }

    void Clear();
    void SetSize(qCUInt2 const& a_roSize);              // new pixels are not initialised
    qCImageBuffer StealPixels();                        // the caller frees them with the image's manager
    void CopyFrom(qCImage const& a_roOther);
    void ResizeFrom(qCImage const& a_roOther, qCUInt2 const& a_roSize);
    void SelfResize(qCUInt2 const& a_roSize);
    qCColor4u GetPixelBilinear(float a_fX, float a_fY) const { return qImage::GetPixelBilinear(m_oPixels, a_fX, a_fY); }
    bool HasAllPixelsOpaque() const;                    // true for an empty image

    // The path given, or, when empty, "<executable folder><time>-ScreenShot_<n>.png".
    // No capture is made here.
    static qCTString<char> TakeScreenShot(qCTStr<char> const& a_rsPath);
    // No image-file codec on this platform: every one of these answers false.
    bool LoadFromMemory(void const* a_pBytes, uint64_t a_uSize, unsigned int a_uFileFormat, void* a_pSourceInfo);
    bool LoadFromFile(qCTStr<char> const& a_rsPath, void* a_pSourceInfo);
    bool SaveToFile(qCTStr<char> const& a_rsPath) const;

    unsigned int GetWidth() const { return m_oPixels.m_uWidth; }
    unsigned int GetHeight() const { return m_oPixels.m_uHeight; }
    qCImageBuffer const& GetPixels() const { return m_oPixels; }
    qCColor4u& At(unsigned int a_uX, unsigned int a_uY) const { return m_oPixels.At(a_uX, a_uY); }

private:
    qCImageBuffer m_oPixels;
    qIMemoryManager* m_pManager = &qIMemoryManager::GetBasic();
};
