// Flash messages: an outgoing message is a button label of the scene that
// the game posts; an incoming one is a label the scene sends, told to the
// interface's listeners and starting the message's generic events.
#pragma once

#include "K/KModules/KGL/2d/Maestro/FlashObject/IKFlashObject.h"

class IKFlashGenericEvent;

class IKFlashMessage : public IKFlashObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 32);  // 2061

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKFlashObject::IsKindOfClass(a_uIdent);
    }
    int RecursiveRegistration(ESerializationType a_eType) override { return kflash::RegisterForSaving(this, a_eType); }
};

class CKFlashMessageIn : public IKFlashMessage
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 33);  // 2125

    ~CKFlashMessageIn() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKFlashMessage::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 33; }
    void Destroy() override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // the object part, u32 n, n events

    void StartAllEvents();
    IKFlashGenericEvent** GetAllGenericEvents(uint32_t& a_ru32Count) const
    {
        a_ru32Count = m_u32EventCount;
        return m_ppEvents;
    }
    uint32_t GetNbGenericEvent() const { return m_u32EventCount; }

    uint32_t m_u32EventCount = 0;
    IKFlashGenericEvent** m_ppEvents = nullptr;
};

class CKFlashMessageOut : public IKFlashMessage
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 34);  // 2189

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKFlashMessage::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 34; }

    void PostFlashMessage();  // the label, as a button message, to the interface's visible animations
};
