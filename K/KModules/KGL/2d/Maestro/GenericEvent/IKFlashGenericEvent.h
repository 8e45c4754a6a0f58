// Generic events of incoming Flash messages: small actions the data attaches
// to a message (play a 2D sound of the interface's dictionary, start
// triggers), run in data order when the message arrives.
#pragma once

#include <cstdint>

#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKBaseClass.h"

class CKFlashMessageIn;

class IKFlashGenericEvent : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 35);  // 2253

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0: the message

    virtual void StartGenericEvent() = 0;

    CKFlashMessageIn* m_pMessage = nullptr;
};

class CKFlashPlaySoundEvent : public IKFlashGenericEvent
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 185);  // 11852

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKFlashGenericEvent::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 185; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // the event part, i32 sound index
    // The dictionary's sound, flagged 0x40, made 2D and played; nothing for
    // index -1, without a dictionary or past its end.
    void StartGenericEvent() override;

    int32_t m_i32SoundIndex = -1;
};

class CKFlashStartEventEvent : public IKFlashGenericEvent
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 183);  // 11724

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKFlashGenericEvent::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 183; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // the event part, the starter
    void StartGenericEvent() override { m_oStarter.Activate(); }

    CTriggerStarter m_oStarter;
};
