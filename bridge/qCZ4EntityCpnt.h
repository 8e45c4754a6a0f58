// What every game component and its settings share: the settings' priority,
// their copy and their minor-gated fields; the component's allocation, its
// game-engine object taken at Init when the entity mirrors one of the kind
// it serves (and given up at Destroy), and its per-frame copy in the entity
// context's post-update. Each kind registers itself with the reflection under
// the engine's own base classes; these two add no stored field.
#pragma once

#include <cstddef>

#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/Serialization/qSerializer.h"

class IKBaseClass;

class qCZ4EntityCpntSettings : public qIEntityCpntSettings
{
public:
    static constexpr int c_iPriority = 1000;
    int GetPriority() const override { return c_iPriority; }

protected:
    qCZ4EntityCpntSettings() = default;
    // Member by member, the pickers owned by the copy.
    qCZ4EntityCpntSettings(qCZ4EntityCpntSettings const& a_ro);
    qCZ4EntityCpntSettings& operator=(qCZ4EntityCpntSettings const&) = delete;

    // The minor version of the data being read; the current one when writing.
    static unsigned int _GetMinor(qISerializer& a_roSerializer, unsigned int a_uClassId, unsigned int a_uCurrentMinor)
    {
        return a_roSerializer.IsSaving() ? a_uCurrentMinor : a_roSerializer.GetLoadedClassInfo(a_uClassId).m_uMinor;
    }
    // A field added at minor a_uSince: read only from data that has it (the
    // default stays otherwise), always written.
    template <class T>
    static bool _SerializeSince(qISerializer& a_roSerializer, unsigned int a_uMinor, unsigned int a_uSince, T& a_rValue)
    {
        return a_uMinor < a_uSince || a_roSerializer.Serialize(a_rValue, "");
    }
};

class qCZ4EntityCpnt : public qIEntityCpnt
{
public:
    static constexpr int c_iPostUpdatePriority = 950;
    static constexpr std::size_t c_uAlignment = 8;

    // Components are made by their settings' NewCpnt (null when memory runs
    // out) and freed by their entity.
    static void* operator new(std::size_t a_uSize) noexcept;
    static void operator delete(void* a_pBlock) noexcept;

    // The base's, then the entity's game-engine object when it is of the
    // served kind (the hook kinds then point back at this component).
    void Init(qCEntity& a_roEntity) override;
    // The back pointer and the object forgotten, then the base's.
    void Destroy() override;

    IKBaseClass* GetKObject() const { return m_pKObject; }

protected:
    // a_uKIdent: the class ident of the game-engine kind served.
    qCZ4EntityCpnt(qIEntityCpntSettings const& a_roSettings, unsigned int a_uKIdent)
        : qIEntityCpnt(a_roSettings), m_uKIdent(a_uKIdent)
    {
    }

    void InternActivate() override { ConnectToPostUpdate(c_iPostUpdatePriority); }
    void InternDeactivate() override { DisconnectToPostUpdate(c_iPostUpdatePriority); }

    // The kinds whose hook holds a pointer to its component set (true) or
    // clear (false) it here; m_pKObject is the served object then.
    virtual void _SetKBackPointer(bool) {}

    IKBaseClass* m_pKObject = nullptr;   // not owned; null for an entity of another kind
    unsigned int m_uKIdent;
};
