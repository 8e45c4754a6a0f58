// A Flash hot spot: pins 2D nodes and 3D scene nodes to the last visible
// scene object of a Flash object, and hides them while that place is off
// the screen (beyond a margin of 0.3 screen heights) or the interface hides
// its hot spots. Records are kept in arrays searched from the last to the first.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/IKFlashObject.h"

class CKFlashUI;
class CNode;
class IKNode2d;

class CFlashHotSpot : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 48);  // 3085
    static constexpr uint32_t c_u32NotFound = 0xFFFFFFFF;
    static constexpr float c_fMargin = 0.3f;

    enum EAttachFlag : uint32_t
    {
        eAttachHideOff = 0x1,     // disabled (2D) or hidden (3D) off the screen
        eAttachEmitter = 0x10,    // 3D: a particle emitter switched with the visibility
        eAttachNoShow = 0x100,    // never enabled or unhidden by the hot spot
    };

    struct S2dRecord
    {
        IKNode2d* m_pNode = nullptr;
        CVector2 m_vOffset;
        uint32_t m_u32Flags = 0;
    };
    struct S3dRecord
    {
        CNode* m_pNode = nullptr;
        CVector3 m_vOffset;
        uint32_t m_u32Flags = 0;
    };

    CFlashHotSpot();
    ~CFlashHotSpot() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return 48; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;

    bool AttachObject(IKNode2d* a_pNode, uint32_t a_u32Flags);
    bool AttachObject(CNode* a_pNode, uint32_t a_u32Flags);
    void SetObjectFlags(IKNode2d* a_pNode, uint32_t a_u32Flags);
    void SetObjectFlags(CNode* a_pNode, uint32_t a_u32Flags);
    void DetachObject(IKNode2d* a_pNode);
    void DetachObject(CNode* a_pNode);
    uint32_t GetObjectIndexInList(IKNode2d* a_pNode) const;
    uint32_t GetObjectIndexInList(CNode* a_pNode) const;
    uint32_t Get2dObjectNb() const { return m_u322dCount; }
    IKNode2d* Get2dObjectByIndex(uint32_t i) const { return i < m_u322dCount ? m_p2d[i].m_pNode : nullptr; }
    uint32_t Get3dObjectNb() const { return m_u323dCount; }
    CNode* Get3dObjectByIndex(uint32_t i) const { return i < m_u323dCount ? m_p3d[i].m_pNode : nullptr; }

    Lt2dObject* GetFlashHotSpot(CKFlashObjectList& a_rObjects) const;
    bool GetHotSpotPosition(CKFlashObjectList& a_rObjects, CVector2& a_rvOut) const;
    bool IsHotSpotHidden();
    void HideHotSpotHierarchy(bool a_bHide);
    void UpdateAttachedObjectPosition();
    void Update2dAttachedObject();
    void Update3dAttachedObject(CKFlashUI* a_pInterface);

    S3dRecord* m_p3d = nullptr;
    uint32_t m_u323dCapacity = 2;
    uint32_t m_u323dCount = 0;
    S2dRecord* m_p2d = nullptr;
    uint32_t m_u322dCapacity = 2;
    uint32_t m_u322dCount = 0;
    IKFlashObject* m_pPlace = nullptr;
    bool m_bHidden = false;
    CKFlashUI* m_pInterface = nullptr;
    CKFlashObjectList m_Objects;
    bool m_bOnScreen = false;
    CVector2 m_vPosition;

private:
    void RefreshObjects();
};
