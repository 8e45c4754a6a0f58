// The base of every 2D node: its place in a scene's drawing list, position in
// screen units (x 0 left to 1 right, y 0 bottom to 1 top), anchors, rotation,
// scale and flags.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

// Holds the state that 2D nodes share and the interface a scene uses to link, lock, enable, scale
// and draw them. A concrete node must supply its bounding box, scaling and drawing; the visibility
// test is built on that bounding box. The owner and the two neighbours are plain pointers which
// the setters store without touching the other side, so whoever relinks a node must update its
// neighbours too.
class CScene2d;
class IKTime;

// An axis-aligned box in screen units, with the minimum y at the bottom edge. The minimum and
// maximum are combined into the four corners that IKNode2d::IsVisible tests.
struct CBox2D
{
    float m_fMinX = 0.0f;
    float m_fMinY = 0.0f;
    float m_fMaxX = 0.0f;
    float m_fMaxY = 0.0f;
};

class IKNode2d : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 13;
    static constexpr unsigned c_uClassID = 9;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint8_t c_u8Locked = 0x01;
    static constexpr uint8_t c_u8Enabled = 0x02;
    static constexpr uint8_t c_u8Selected = 0x04;  // buttons; stretch-to-aspect for billboard lists
    static constexpr uint8_t c_u8KindTextBox = 1;
    static constexpr uint8_t c_u8KindButton = 2;

    // Answers for this class first and then asks the base, so an ident of either matches.
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    // Releases the contents through the virtual FreeMemory, so a derived class's version runs; the
    // object itself is not deleted.
    void Destroy() override { FreeMemory(); }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    unsigned GetSerializationFlags() const override { return 2; }

    virtual void SetOwner(CScene2d* a_pOwner) { m_pOwner = a_pOwner; }
    virtual void* FreeMemory();
    virtual void RecursiveNodeReach(unsigned char, void*) {}
    virtual void Lock() { m_u8Flags |= c_u8Locked; }
    // The complement is computed as an int and cut back to eight bits; flags other than the lock
    // bit keep their value.
    virtual void Unlock() { m_u8Flags &= static_cast<uint8_t>(~c_u8Locked); }
    virtual void Enable() { m_u8Flags |= c_u8Enabled; }
    virtual void Disable() { m_u8Flags &= static_cast<uint8_t>(~c_u8Enabled); }
    virtual void SetPrevious(IKNode2d* a_p) { m_pPrevious = a_p; }
    virtual void SetNext(IKNode2d* a_p) { m_pNext = a_p; }
    virtual void SetPos(CVector2 const& a_v) { m_vPos = a_v; }
    virtual void GetBoundingBox(CBox2D& a_rBox) const = 0;
    virtual void Scale(CVector2 const& a_v) = 0;
    virtual void Render(IKTime*) = 0;

    CScene2d* Detach();  // null afterwards
    void MoveToFront();
    void GetPixelPos(float& a_rX, float& a_rY) const;
    void SetPixelPos(float a_fX, float a_fY);
    void AddToPixelPos(float a_fDx, float a_fDy);
    bool IsVisible() const;

    bool IsLocked() const { return (m_u8Flags & c_u8Locked) != 0; }
    bool IsEnabled() const { return (m_u8Flags & c_u8Enabled) != 0; }
    CScene2d* GetOwner() const { return m_pOwner; }
    IKNode2d* GetPrevious() const { return m_pPrevious; }
    IKNode2d* GetNext() const { return m_pNext; }

    uint8_t m_u8Kind = 0;
    uint8_t m_u8Flags = 0;
    uint8_t m_u8HAnchor = 0;  // 0 left, 1 centre, 2 right
    uint8_t m_u8VAnchor = 0;  // 0 top, 1 centre, 2 bottom
    CScene2d* m_pOwner = nullptr;
    IKNode2d* m_pPrevious = nullptr;
    IKNode2d* m_pNext = nullptr;
    CVector2 m_vPos;
    float m_fAngle = 0.0f;
    // Starts at 1 by 1; neither Load nor FreeMemory in this base sets it.
    CVector2 m_vScale{1.0f, 1.0f};
};

// The frame-buffer raster's width and height as floats; 0 without a screen.
void K2dScreenSize(float& a_rW, float& a_rH);
