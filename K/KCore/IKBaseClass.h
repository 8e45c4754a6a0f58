// Root of the game engine's object model: IKBaseClass, IKSerializable and
// IKUpdatable, the class ident and the interface idents of the type test.
// Every object is created and deleted through the class factory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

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
    eGetInfoAccessor = 0,
};

// What GetInfo is asked: a request record of its own kind (ident type 12).
class IKInfo
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 150);
    IKInfo() = default;
    IKInfo(IKInfo const&) = delete;
    IKInfo& operator=(IKInfo const&) = delete;
    virtual ~IKInfo() = default;
    virtual bool IsKindOfClass(unsigned a_uIdent) const { return a_uIdent == c_uIdent; }
};

// A published value in the 8 bytes compared data hold: a bool in byte 0, an
// int or a float in the low four bytes, an object pointer in all eight.
union UKValue
{
    uint8_t m_au8[8];
    int32_t m_i32;
    float m_f;
    IKSerializable* m_pObject;
    uint64_t m_u64;
};
static_assert(sizeof(UKValue) == 8, "a value is eight bytes");

// Value types of published values (the result word of an accessor request).
enum EKValueType : uint32_t
{
    eValueBool = 0,
    eValueInt = 1,
    eValueFloat = 2,
    eValueObject = 3,
};

// A published accessor: called with the object that offered it and the
// reader's argument; it answers the value in its own type inside a UKValue,
// so a reader of another type reads those bytes and never calls a function
// through the wrong signature.
using KFnAccessor = UKValue (*)(IKSerializable*, unsigned);

namespace kaccessor
{
template <class TMethod>
struct STraits;
template <class C, class R>
struct STraits<R (C::*)(unsigned) const>
{
    using Class = C const;
    using Result = R;
    static constexpr bool c_bArgument = true;
};
template <class C, class R>
struct STraits<R (C::*)(unsigned)>
{
    using Class = C;
    using Result = R;
    static constexpr bool c_bArgument = true;
};
template <class C, class R>
struct STraits<R (C::*)() const>
{
    using Class = C const;
    using Result = R;
    static constexpr bool c_bArgument = false;
};
template <class C, class R>
struct STraits<R (C::*)()>
{
    using Class = C;
    using Result = R;
    static constexpr bool c_bArgument = false;
};

template <class R>
constexpr EKValueType ValueTypeOf()
{
    if constexpr (std::is_same_v<R, bool>)
    {
        return eValueBool;
    }
    else if constexpr (std::is_floating_point_v<R>)
    {
        return eValueFloat;
    }
    else if constexpr (std::is_pointer_v<R>)
    {
        return eValueObject;
    }
    else
    {
        static_assert(std::is_integral_v<R> && sizeof(R) <= 4, "accessors answer bool, 32-bit int, float or object");
        return eValueInt;
    }
}

template <class R>
UKValue ToValue(R a_Result)
{
    UKValue uValue{};
    if constexpr (std::is_same_v<R, bool>)
    {
        uValue.m_au8[0] = a_Result ? 1 : 0;
    }
    else if constexpr (std::is_floating_point_v<R>)
    {
        uValue.m_f = static_cast<float>(a_Result);
    }
    else if constexpr (std::is_pointer_v<R>)
    {
        uValue.m_pObject = const_cast<IKSerializable*>(static_cast<IKSerializable const*>(a_Result));
    }
    else
    {
        uValue.m_i32 = static_cast<int32_t>(a_Result);
    }
    return uValue;
}

template <auto Method>
UKValue Call(IKSerializable* a_pObject, unsigned a_uArgument)
{
    using Traits = STraits<decltype(Method)>;
    auto* pObject = static_cast<typename Traits::Class*>(a_pObject);
    if constexpr (Traits::c_bArgument)
    {
        return ToValue((pObject->*Method)(a_uArgument));
    }
    else
    {
        (void)a_uArgument;
        return ToValue((pObject->*Method)());
    }
}
}  // namespace kaccessor

// The accessor request: the accessor id goes in; a publisher that knows the
// id fills in the accessor and its value type (the result word) and answers
// 0 from GetInfo; otherwise it answers 1 and leaves the record alone.
class CKAccessorPointerInfoData : public IKInfo
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 153);
    explicit CKAccessorPointerInfoData(uint32_t a_u32AccessorId) : m_u32AccessorId(a_u32AccessorId) {}
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKInfo::IsKindOfClass(a_uIdent);
    }

    // The accessor request of a GetInfo call, else null.
    static CKAccessorPointerInfoData* Of(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
    {
        return a_eType == eGetInfoAccessor && a_pInfo && a_pInfo->IsKindOfClass(c_uIdent)
                   ? static_cast<CKAccessorPointerInfoData*>(a_pInfo)
                   : nullptr;
    }

    // Offers a member function of the publisher (taking the reader's unsigned
    // argument, or nothing) as the accessor; the result word follows from
    // what it answers.
    template <auto Method>
    void Offer()
    {
        using Traits = kaccessor::STraits<decltype(Method)>;
        static_assert(std::is_base_of_v<IKSerializable, std::remove_const_t<typename Traits::Class>>,
                      "publishers are serializable objects");
        m_pfAccessor = &kaccessor::Call<Method>;
        m_u32Result = kaccessor::ValueTypeOf<typename Traits::Result>();
    }

    KFnAccessor m_pfAccessor = nullptr;  // out: null when the publisher has none of that id
    uint32_t m_u32Result = 0;            // out: the accessor's value type (EKValueType)
    uint32_t m_u32AccessorId = 0;        // in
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
