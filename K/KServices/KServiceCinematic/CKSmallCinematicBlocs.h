// Six small blocs: play an actor's animation, hang an object on an actor's
// bone or hot spot, put an actor on a beacon, run a sub-graph as one bloc,
// wait, and fire triggers.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KServices/KServiceCinematic/IKCinematicElement.h"

class CAnimatedNode;
class CSGHotSpot;
class CSGLeaf;
struct CMatrix34;

// The concrete bloc kinds: class type 8, their own ident, the bloc base's.
template <unsigned TID>
class TKCinematicBloc : public IKCinematicBloc
{
public:
    static constexpr unsigned c_uClassID = TID;
    static constexpr unsigned c_uIdent = KMakeIdent(IKCinematicElement::c_uClassType, TID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKCinematicBloc::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return IKCinematicElement::c_uClassType; }
    unsigned GetClassID() const override { return TID; }
};

class CKPlayAnimCinematicBloc : public TKCinematicBloc<3>
{
public:
    enum EMode : uint8_t
    {
        eLoop = 0x1,
        eToEnd = 0x2,
        eRange = 0x4,
        eOnGround = 0x8,
    };

    void Destroy() override {}
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;

    void UpdateAnimation(IKTime* a_pTime);
    void UpdateGroundContact();

    float m_fDuration = 0.0f;
    float m_fStartTime = -1.0f;
    float m_fRangeStart = 0.0f;
    float m_fRangeEnd = 0.0f;
    uint32_t m_u32Animation = 0;
    uint8_t m_u8Mode = 0;
    CGroundContactDatasInOut m_Contact;
    CVector3 m_vPosition;
};

class CKAttachObjectsCinematicBloc : public TKCinematicBloc<9>
{
public:
    ~CKAttachObjectsCinematicBloc() override { Destroy(); }
    void Destroy() override;  // both matrices
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;

    void AttachAllObjects(bool a_bAttach);
    void AttachAllObjectsToBone(bool a_bAttach);

    CSGLeaf* m_pObject = nullptr;
    IKSerializable* m_pPreviousParent = nullptr;
    CVector3 m_vSavedOffset;
    CMatrix34* m_pStartMatrix = nullptr;
    CMatrix34* m_pBoneMatrix = nullptr;
    CVector3 m_vBoneOffset;
    uint8_t m_u8Attach = 1;
    uint32_t m_u32Bone = 0;
    uint8_t m_u8RestoreParent = 0;
    CAnimatedNode* m_pTargetNode = nullptr;
    uint8_t m_u8UseHotSpot = 0;
    CSGHotSpot* m_pHotSpot = nullptr;

private:
    CAnimatedNode* Node() const;  // the actor's, else the target node
    bool HasObject() const;       // an object with its frame
    void Undo();                  // the start undone, at the interrupt and the stop
    void Restore();
};

class CKTeleportCinematicBloc : public TKCinematicBloc<30>
{
public:
    static constexpr uint32_t c_u32OnGround = 0x80;

    void Destroy() override {}
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;

    void Teleport();

    float m_fRemaining = 0.0f;
    float m_fDelay = 0.0f;
    uint8_t m_au8Destination[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    CGroundContactDatasInOut m_Contact;
};

class CKGroupBlocCinematicBloc : public TKCinematicBloc<7>
{
public:
    ~CKGroupBlocCinematicBloc() override { Destroy(); }
    void Destroy() override;  // the member array
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void PreStart() override;
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;

    IKCinematicElement** GetPointerList(unsigned& a_ruCount) const
    {
        a_ruCount = m_u32MemberCount;
        return m_ppMembers;
    }

    IKCinematicElement** m_ppMembers = nullptr;
    uint32_t m_u32MemberCount = 0;
    IKCinematicElement* m_pInnerStart = nullptr;
    IKCinematicElement* m_pInnerEnd = nullptr;

private:
    bool m_bInPreStart = false;
};

class CKPauseCinematicBloc : public TKCinematicBloc<29>
{
public:
    void Destroy() override {}
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;

    float m_fDuration = 0.0f;
    float m_fRemaining = 0.0f;
};

class CKStartEventCinematicBloc : public TKCinematicBloc<25>
{
public:
    void Destroy() override {}
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void PreStart() override {}
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;

    CTriggerStarter m_Triggers;
};
