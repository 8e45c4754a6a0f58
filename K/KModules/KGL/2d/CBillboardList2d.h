// The billboard list (13, 22): one 2D node drawing a row or column of
// equal-sized billboards, each with its own brush, texture coordinates and
// shown flag, its picture picked by index from a shared list of textures.
// The node's position is the centre of the first billboard.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "K/KBasic/CColor.h"
#include "K/KModules/KGL/2d/IKNode2d.h"

// Keeps the billboards as parallel arrays: one index picks a billboard's path, texture link,
// brush, shown flag and corner coordinates, so adding or removing one has to change all five
// arrays alike. A link is an index into the shared texture array, or -1 for no picture, so
// removing a texture also means lowering the links above it. TK2dArray stores the entries as raw
// memory and knows nothing of what a pointer entry refers to; the list must release that itself.
class CTexture;
struct Lt2dBrush;
struct Lt2dPath;

// A growable array of plain values: capacity 5, or the multiple of 5 just
// above n for n of 6 or more; an append that finds it full adds 5.
template <class T>
struct TK2dArray
{
    T* m_pData = nullptr;
    uint32_t m_u32Capacity = 0;
    uint32_t m_u32Count = 0;

    TK2dArray() = default;
    // A copy would hold the same block, and both destructors would free it.
    TK2dArray(TK2dArray const&) = delete;
    TK2dArray& operator=(TK2dArray const&) = delete;
    ~TK2dArray() { Free(); }

    // The division rounds down before 5 is added: 6 gives 10 and 10 gives 15. A count of 5 gives
    // exactly 5, so the next append has to grow the block.
    static uint32_t CapacityFor(uint32_t a_u32Count) { return a_u32Count >= 6 ? a_u32Count / 5 * 5 + 5 : 5; }
    // n zeroed entries; false (and empty) when the memory is refused.
    bool Create(uint32_t a_u32Count)
    {
        // The old entries go first and stay gone even if the new block is refused, so pointers
        // among them must be released before this call.
        Free();
        uint32_t const u32Capacity = CapacityFor(a_u32Count);
        m_pData = static_cast<T*>(std::calloc(u32Capacity, sizeof(T)));
        if (!m_pData)
        {
            return false;
        }
        m_u32Capacity = u32Capacity;
        m_u32Count = a_u32Count;
        return true;
    }
    // Room for one more entry: false when the memory is refused.
    bool MakeRoom()
    {
        if (!m_pData)
        {
            // Create(0) makes the first block: capacity 5, count still 0.
            uint32_t const u32Count = m_u32Count;
            return u32Count == 0 && Create(0);
        }
        if (m_u32Count == m_u32Capacity)
        {
            // The result goes to a local first, because a refused realloc leaves the old block
            // valid and still owned here. The five added entries are not zeroed, unlike those from
            // Create.
            T* p = static_cast<T*>(std::realloc(m_pData, (m_u32Capacity + 5) * sizeof(T)));
            if (!p)
            {
                return false;
            }
            m_pData = p;
            m_u32Capacity += 5;
        }
        return true;
    }
    bool Append(T const& a_Value)
    {
        if (!MakeRoom())
        {
            return false;
        }
        m_pData[m_u32Count++] = a_Value;
        return true;
    }
    void RemoveAt(uint32_t a_u32Index)
    {
        // An index past the end is ignored. Removing index 1 of 4 moves 4 - 1 - 1 = 2 entries
        // down; the capacity stays.
        if (a_u32Index < m_u32Count)
        {
            std::memmove(m_pData + a_u32Index, m_pData + a_u32Index + 1, (m_u32Count - a_u32Index - 1) * sizeof(T));
            --m_u32Count;
        }
    }
    void Free()
    {
        std::free(m_pData);
        m_pData = nullptr;
        m_u32Capacity = m_u32Count = 0;
    }
    // No range check: the index must be below m_u32Count.
    T& operator[](uint32_t a_u32Index) { return m_pData[a_u32Index]; }
    T const& operator[](uint32_t a_u32Index) const { return m_pData[a_u32Index]; }
};

struct SK2dUVs
{
    CVector2 m_av[4];
};

class CBillboardList2d : public IKNode2d
{
public:
    static constexpr unsigned c_uClassID = 22;
    static constexpr unsigned c_uIdent = KMakeIdent(13, c_uClassID);
    // This is the bit the base node calls selected. On a list it means stretching, and it is kept
    // with the node's flags, so assigning m_u8Flags outright changes it too.
    static constexpr uint8_t c_u8Stretch = c_u8Selected;  // node flag bit 2

    ~CBillboardList2d() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKNode2d::IsKindOfClass(a_uIdent);
    }
    // Frees what the list holds but does not delete the object.
    void Destroy() override { FreeMemory(); }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void* FreeMemory() override;
    void RecursiveNodeReach(unsigned char, void*) override {}
    void GetBoundingBox(CBox2D& a_rBox) const override;
    void Scale(CVector2 const& a_rFactor) override;
    void Render(IKTime* a_pTime) override;

    // Billboards made here start hidden and unlinked, while AddBillboard makes shown ones.
    virtual bool CreateBillboardsList(unsigned a_uCount);
    virtual bool CreateTexturesList(unsigned a_uCount);
    virtual bool AddBillboard();
    virtual bool RemoveBillboard(unsigned a_uIndex);
    virtual bool AddTexture();
    virtual bool RemoveTexture(unsigned a_uTexture);
    virtual bool CreateBillboard(unsigned a_uIndex);
    virtual bool CreateBillboards();
    virtual void SetColor(CColor a_Color);
    virtual void SetBillboardsSize(CVector2 const& a_rSize) { m_vSize = a_rSize; }
    virtual void UpdateUVs(unsigned a_uIndex);
    virtual void SetUVs(unsigned a_uIndex, CVector2 const* a_pUVs);
    virtual bool LinkTextureToBillboard(unsigned a_uTexture, unsigned a_uIndex);
    virtual bool RemoveTextureFromBillboard(unsigned a_uIndex);
    virtual bool SetTexture(CTexture* a_pTexture, unsigned a_uTexture);
    virtual void EnableStretchToAspectRatio() { m_u8Flags |= c_u8Stretch; }
    virtual void DisableStretchToAspectRatio() { m_u8Flags &= static_cast<uint8_t>(~c_u8Stretch); }
    // Takes any value; with one above 3, GetBoundingBox leaves the caller's box as it was.
    virtual void SetAlignType(unsigned char a_u8Align) { m_u8AlignType = a_u8Align; }
    virtual void SetSpacing(float a_fSpacing) { m_fSpacing = a_fSpacing; }
    virtual bool ShowBillboard(unsigned a_uIndex);
    virtual bool HideBillboard(unsigned a_uIndex);

    bool RenderList(IKTime* a_pTime);  // false when hidden
    // The paths' count stands for all the per-billboard arrays.
    unsigned BillboardsCount() const { return m_Paths.m_u32Count; }
    unsigned TexturesCount() const { return m_Textures.m_u32Count; }
    CColor GetColor() const { return m_Color; }
    CVector2 const& GetBillboardsSize() const { return m_vSize; }
    // Goes through the virtual overload, so an override sees both forms.
    void SetBillboardsSize(float a_fWidth, float a_fHeight) { SetBillboardsSize(CVector2{a_fWidth, a_fHeight}); }
    int GetLinkedTexture(unsigned a_uIndex) const;
    CTexture* GetTexture(unsigned a_uTexture) const;
    bool IsBillboardShown(unsigned a_uIndex) const;
    bool IsStretchToAspectRatioEnabled() const { return (m_u8Flags & c_u8Stretch) != 0; }
    unsigned char GetAlignType() const { return m_u8AlignType; }
    float GetSpacing() const { return m_fSpacing; }

    TK2dArray<Lt2dPath*> m_Paths;
    TK2dArray<int32_t> m_Linked;
    TK2dArray<Lt2dBrush*> m_Brushes;
    TK2dArray<uint8_t> m_Shown;
    CColor m_Color;
    // The list holds a reference on each texture set here and lets it go on replacement, removal
    // or FreeMemory.
    TK2dArray<CTexture*> m_Textures;
    CVector2 m_vSize;
    TK2dArray<SK2dUVs> m_UVs;
    uint8_t m_u8AlignType = 0;  // 0 right, 1 left, 2 down, 3 up
    float m_fSpacing = 0.0f;

private:
    void DestroyBillboards();
    bool MakeRoomForBillboard();
    void ReleaseTextures();
};
