// A scene of 2D nodes: an ordered, doubly linked list whose order is the
// drawing order (first drawn first, later nodes cover earlier ones).
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class IKNode2d;
class IKTime;

class CScene2d : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 13;
    static constexpr unsigned c_uClassID = 20;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr unsigned c_uNone = 0xFFFFFFFFu;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // The list the nodes' own links make must end, with as many nodes as the
    // count and the last one last: every walk over the scene trusts that.
    int PostLoad(ESerializationType a_eType) override;

    unsigned AddNode(IKNode2d* a_pNode);
    unsigned InsertNode(IKNode2d* a_pNode, unsigned a_uIndex);
    IKNode2d* RemoveNode(IKNode2d* a_pNode);
    IKNode2d* RemoveNode(unsigned a_uIndex);
    bool NodeGoDown(IKNode2d* a_pNode);
    bool NodeGoUp(IKNode2d* a_pNode);
    IKNode2d* GetRoot() const { return m_pFirst; }
    IKNode2d* GetLast() const { return m_pLast; }
    unsigned Count() const { return m_u32Count; }
    bool IsEmpty() const { return m_u32Count == 0; }
    bool IsInScene(IKNode2d const* a_pNode) const;
    IKNode2d* GetNode(unsigned a_uIndex) const;
    IKNode2d* GetNode(unsigned a_uIndex, unsigned char a_u8Kind) const;
    unsigned Count(unsigned char a_u8Kind) const;
    void Enable() { m_u8Enabled = 1; }
    void Disable() { m_u8Enabled = 0; }
    bool IsEnable() const { return m_u8Enabled != 0; }
    bool HideAll();
    bool ShowAll();
    bool Clear();
    bool Render(IKTime* a_pTime);
    void RecursiveNodeReach(unsigned char a_u8Code, void* a_pData);

    IKNode2d* m_pFirst = nullptr;
    IKNode2d* m_pLast = nullptr;
    uint32_t m_u32Count = 0;
    uint8_t m_u8Enabled = 1;

private:
    // Swaps a node with the one after it in the list.
    void SwapWithNext(IKNode2d* a_pNode);
};
