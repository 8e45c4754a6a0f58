// Root of the game engine's object model: IKBaseClass, IKSerializable and
// IKUpdatable, the class ident and the interface idents of the type test.
// Every object is created and deleted through the class factory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "K/KCore/KError.h"

class IKFile;
class IKInfo;
class IKSerializable;
class IKTime;
struct CGuid;

// Ident = type | id << 6: type in bits 0-5, id in bits 6-16.
inline constexpr unsigned KMakeIdent(unsigned a_uType, unsigned a_uId)
{
    return a_uType | a_uId << 6;
}
inline constexpr unsigned KIdentType(unsigned a_uIdent)
{
    return a_uIdent & 0x3F;
}
inline constexpr unsigned KIdentId(unsigned a_uIdent)
{
    return (a_uIdent >> 6) & 0x7FF;
}

// Idents the abstract bases answer: id 0 of a type names its root interface,
// type 62 the interfaces shared across types.
enum EKInterfaceIdent : unsigned
{
    eIdentIKService = 1,
    eIdentIKHook = 2,
    eIdentIKBaseGroup = 4,
    eIdentIKComponent = 6,
    eIdentIKSerializable = 12,
    eIdentIKGroup = KMakeIdent(62, 5),
    eIdentIKLife = KMakeIdent(62, 11),
    eIdentIKModule = KMakeIdent(62, 12),
    eIdentIKUpdatable = KMakeIdent(62, 15),
    eIdentIKError = KMakeIdent(62, 31),
    eIdentIKLoadingInterfaces = KMakeIdent(62, 36),
    eIdentHeroHook = KMakeIdent(2, 218),
};

enum ESerializationType : uint32_t
{
    eSerializationLevel = 0,        // level file and sector streams
    eSerializationGame = 1,
    eSerializationLevelTexts = 2,
    eSerializationGlobalTexts = 3,
    eSerializationActivePlayer = 4,
    eSerializationSaveSlots = 5,
    eSerializationOptions = 6,
    eSerializationGameObjectCommon = 7,
};

enum EGetInfoRequestType : int
{
};

struct SApplyGameState
{
    uint32_t m_u32Kind = 0;
    uint32_t m_u32Value = 0;
};

class IKBaseClass
{
public:
    IKBaseClass() = default;
    IKBaseClass(IKBaseClass const&) = delete;
    IKBaseClass& operator=(IKBaseClass const&) = delete;
    virtual ~IKBaseClass() = default;

    virtual bool IsKindOfClass(unsigned) const { return false; }
    virtual void DestroyGame() {}  // frees game-file data
    virtual void Destroy() {}      // releases what the object holds before deletion
    virtual unsigned GetClassType() const = 0;
    virtual unsigned GetClassID() const = 0;
    virtual unsigned MessageProc(unsigned short, void*) { return 1; }  // 1: passes through unhandled
    // Objects that exist before any file is read answer here when a file names them.
    virtual bool FindNonRecreableInstances(unsigned, unsigned, unsigned, IKSerializable**&) { return false; }
};

// A loaded object's debug record; the name comes first, which is all GetName reads.
// Linked means the object's debug pointer is this record: then both are alive,
// since the object unlinks itself when it goes and the core manager unlinks
// every record it frees. An unlinked record never touches its object.
struct SDbgObjectInfo
{
    char m_szName[256];
    IKSerializable* m_pObject;
    uint32_t m_u32Value;
    IKSerializable* m_pSecond;
    uint8_t m_au8Raw[16];
    IKSerializable* m_apPair[2];
    int32_t m_i32Sector;
    bool m_bLinked;
};
static_assert(offsetof(SDbgObjectInfo, m_szName) == 0, "the name opens the record");

class IKSerializable : public IKBaseClass
{
public:
    ~IKSerializable() override
    {
        if (m_pDbgInfo)
        {
            m_pDbgInfo->m_pObject = nullptr;
            m_pDbgInfo->m_bLinked = false;
        }
    }
    bool IsKindOfClass(unsigned a_uIdent) const override { return a_uIdent == eIdentIKSerializable; }
    virtual int RecursiveRegistration(ESerializationType) { return 1; }  // before saving
    virtual int Save(IKFile*, ESerializationType) { return 1; }
    virtual int Load(IKFile*, ESerializationType) { return 1; }
    virtual int PostLoad(ESerializationType) { return 1; }  // after every object of the file is read
    virtual unsigned GetSerializationFlags() const { return 1; }
    virtual void SetDefaultState(bool) {}
    virtual int SetGameState(SApplyGameState const*) { return 1; }
    virtual int GetInfo(IKInfo*, EGetInfoRequestType) { return 1; }
    virtual CGuid const* GetGuid() const { return nullptr; }
    virtual int SetGuid(CGuid const&) { return K_Err(0, "K_Err: K_ERROR"); }
    virtual char const* GetName() const;  // the debug name, else the factory's "Type '%d', Id '%d'"

    SDbgObjectInfo* m_pDbgInfo = nullptr;
};

class IKUpdatable : public IKSerializable
{
public:
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == eIdentIKUpdatable || IKSerializable::IsKindOfClass(a_uIdent);
    }
    virtual void Start() {}
    virtual void Restart() {}
    virtual void PreRestart() {}
    virtual void Stop() {}
    virtual void Pause() {}
    virtual void Resume() {}
    virtual void Update(IKTime*) {}
    virtual void PreSectorLoaded(int) {}
    virtual void SectorLoaded(int) {}
    virtual void SectorUnload(int) {}
    virtual void PostSectorUnload(int) {}
};
