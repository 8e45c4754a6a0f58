// The nodes of a cinematic scene's graph: the element base, the logical
// doors that route control (start, end, and, or) and the bloc base every
// working bloc derives from. An element's links are a range of its scene's
// link table: successors first, then the elements it interrupts.
#pragma once

#include <cstdint>

#include "K/KBasic/KNode.h"
#include "K/KCore/IKBaseClass.h"

class CKCinematicScene;
class CKCinematicSceneData;

class IKCinematicElement : public IKSerializable, public CSBaseNode<IKCinematicElement*>
{
public:
    static constexpr unsigned c_uClassType = 8;
    static constexpr unsigned c_uClassID = 32;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 2056
    static constexpr uint16_t c_u16NoLink = 0xFFFF;
    static constexpr unsigned short c_usStart = 0x0500;
    static constexpr unsigned short c_usInterrupt = 0x0501;

    enum EFlag : uint32_t
    {
        eActive = 0x1,
        eUpdated = 0x2,
        ePlayed = 0x4,
        eEndsScene = 0x8,
        eFollowsLinks = 0x10,
        ePlayOnce = 0x20,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x0500 starts an inactive element, 0x0501 interrupts an active one;
    // both answered 0 whether or not they acted.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int PostLoad(ESerializationType) override { return 1; }

    virtual void PreStart() {}
    virtual void StartElement() = 0;
    virtual void EndElement() = 0;
    virtual void UpdateElement(IKTime* a_pTime) = 0;
    virtual void InterruptElement() = 0;
    virtual void Stop() = 0;
    virtual void Pause() {}
    virtual void Resume() {}

    bool IsActive() const { return (m_u32Flags & eActive) != 0; }
    // The first scene of the cinematic service whose link table holds this element.
    CKCinematicScene* LookForScene() const;

    uint16_t m_u16SuccessorStart = c_u16NoLink;
    uint16_t m_u16InterruptStart = c_u16NoLink;
    uint16_t m_u16LinkCount = 0;
    CKCinematicSceneData* m_pActor = nullptr;
    uint32_t m_u32Flags = 0;
    IKSerializable* m_pSpare = nullptr;
    CKCinematicScene* m_pScene = nullptr;

protected:
    // With the follows-links bit: successors started (with PreStart when
    // a_bPreStart), then the interrupt links interrupted, in table order.
    void FollowLinks(bool a_bPreStart);
    // Ended: out of the current list, inactive and played.
    void LeaveAsPlayed();
};

// A door counts the inputs (starts) it receives since it last ended.
class IKLogicalDoor : public IKCinematicElement
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 34;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 2188

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKCinematicElement::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    int RecursiveRegistration(ESerializationType a_eType) override { return BasicRecursiveRegistration(a_eType); }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override { return BasicSaveCinematicElement(a_pFile, a_eType); }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override { return BasicLoadCinematicElement(a_pFile, a_eType); }
    void InterruptElement() override {}  // a door cannot be interrupted

    int BasicRecursiveRegistration(ESerializationType a_eType);
    int BasicSaveCinematicElement(IKFile*, ESerializationType) { return 1; }  // writes nothing
    // Type 0: the seven rows; 0 when the file ends first or the scene
    // reference names another kind. Every pass: no actor, inactive.
    int BasicLoadCinematicElement(IKFile* a_pFile, ESerializationType a_eType);

    uint32_t m_u32InputCount = 0;
    uint32_t m_u32RequiredCount = 0;
};

// A door of the end, and and or kinds: joins the list on its first input
// and ends in its update when its rule holds.
class IKCountingDoor : public IKLogicalDoor
{
public:
    void StartElement() override;
    void EndElement() override;
    void Stop() override;
};

class CKStartDoor : public IKLogicalDoor
{
public:
    static constexpr unsigned c_uClassID = 17;
    static constexpr unsigned c_uIdent = KMakeIdent(IKCinematicElement::c_uClassType, c_uClassID);  // 1096

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKLogicalDoor::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return IKCinematicElement::c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void StartElement() override;  // every successor, each after its PreStart
    void EndElement() override {}
    void UpdateElement(IKTime*) override {}
    void Stop() override {}
};

class CKEndDoor : public IKCountingDoor
{
public:
    static constexpr unsigned c_uClassID = 31;
    static constexpr unsigned c_uIdent = KMakeIdent(IKCinematicElement::c_uClassType, c_uClassID);  // 1992

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKLogicalDoor::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return IKCinematicElement::c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void UpdateElement(IKTime*) override { EndElement(); }
};

class CKLogicalAnd : public IKCountingDoor
{
public:
    static constexpr unsigned c_uClassID = 1;
    static constexpr unsigned c_uIdent = KMakeIdent(IKCinematicElement::c_uClassType, c_uClassID);  // 72

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKLogicalDoor::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return IKCinematicElement::c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // Ends once every required input has come: inputs arriving together
    // in one pass must not leave the door waiting for ever.
    void UpdateElement(IKTime*) override
    {
        if (m_u32InputCount >= m_u32RequiredCount)
        {
            EndElement();
        }
    }
};

class CKLogicalOr : public IKCountingDoor
{
public:
    static constexpr unsigned c_uClassID = 2;
    static constexpr unsigned c_uIdent = KMakeIdent(IKCinematicElement::c_uClassType, c_uClassID);  // 136

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKLogicalDoor::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return IKCinematicElement::c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // Ends on any input, however many came together in one pass.
    void UpdateElement(IKTime*) override
    {
        if (m_u32InputCount >= 1)
        {
            EndElement();
        }
    }
};

// The base of every working bloc: its actor, an optional tie to a text
// block of the sequence service, and the shared start, update and end.
class IKCinematicBloc : public IKCinematicElement
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 33;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 2124
    static constexpr unsigned short c_usBlockInserted = 0x0F01;
    static constexpr unsigned short c_usBlockRemoved = 0x0F02;
    static constexpr unsigned short c_usBlocksSwapped = 0x0F03;

    // The data of a block-edit notice.
    struct SBlockEdit
    {
        void const* m_pSekens;
        int32_t m_i32C;
        int32_t m_i32D;
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKCinematicElement::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    void StartElement() override {}
    void EndElement() override {}
    void UpdateElement(IKTime*) override {}
    void InterruptElement() override {}

    // Registered outside the save passes, then the actor.
    int BasicRecursiveRegistration(ESerializationType a_eType);
    // Type 0: the ten rows; 0 when the file ends first or a reference names
    // another kind. Every pass clears active and played.
    int BasicLoadCinematicElement(IKFile* a_pFile, ESerializationType a_eType);
    int BasicSaveCinematicElement(IKFile* a_pFile, ESerializationType a_eType);
    // False (after interrupting the bloc) once the tied sequence shows the tied block.
    bool BasicUpdateElement();
    // Links followed when active, then out of the list, inactive and played.
    void BasicEndElement();
    // The common start: a played play-once bloc ends at once (answers
    // false, nothing listed); otherwise it joins the current list, active.
    bool BasicStartElement();

    int32_t m_i32SekensIndex = -1;
    int32_t m_i32BlockIndex = -1;
    float m_fBlendDuration = 0.0f;
};
