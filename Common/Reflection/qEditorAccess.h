// Editor accesses: the interfaces tools ask a subject for (FindApi) to be told
// of member changes, fill a context menu, confirm a destruction, save and
// restore, edit values, draw or snap in 3D; the function-pointer forms, and
// the adapter that tells a static constructor when a field changed.
#pragma once

#include "Common/Reflection/qAccess.h"

class qCUIMenu;
class qCImRenderer;
class qCDebugDrawInfo;
class qIValuesUiHandler;
class qISerializer;

// Why a member changed; passed unchanged from the tool that raises it to the callbacks.
struct qSMemberNotificationCause
{
    enum EType : unsigned int
    {
        Edit = 0,                           // a value set from an editor
    };
};

class qIMemberNotificationAccess : public qIAccess
{
    qDECLARE_CLASS(qIMemberNotificationAccess, qIAccess, 218289110)
    unsigned int GetClassId() const override { return c_uClassId; }
    virtual void FieldSet(qCRecSubject const& a_roLevel, qCRecSubject const& a_roChanged,
                          qSMemberNotificationCause::EType a_eCause) const = 0;

    // For the subject, then each ancestor: the field's access under the
    // level's aspect, then the access of the level's value type.
    static void NotifyHierarchy(qCRecSubject const& a_roSubject, qSMemberNotificationCause::EType a_eCause);
};

// Registered under its base's meta-class.
class qCFuncMemberNotificationAccess : public qIMemberNotificationAccess
{
public:
    typedef void (*tFunction)(qCRecSubject const&, qCRecSubject const&, qSMemberNotificationCause::EType);

    void FieldSet(qCRecSubject const& a_roLevel, qCRecSubject const& a_roChanged,
                  qSMemberNotificationCause::EType a_eCause) const override
    {
        if (m_pfFunction)
            m_pfFunction(a_roLevel, a_roChanged, a_eCause);
    }

    tFunction m_pfFunction = nullptr;
};

// Adds to the field, under its type's default aspect, an adapter that calls a_pfCallback.
void qCreateMemberNotificationAdapter(qIMetaField& a_roField, qCFuncMemberNotificationAccess::tFunction a_pfCallback);

class qIPopupMenuAccess : public qIAccess
{
    qDECLARE_CLASS(qIPopupMenuAccess, qIAccess, 23040494)
    unsigned int GetClassId() const override { return c_uClassId; }
    virtual bool CanHandleMultiSelection(qCTBuffer<qCSubject> const&) const { return false; }
    virtual void PopupMenu(qCRecSubject const& a_roLevel, qCRecSubject const& a_roSubject, qCUIMenu& a_roMenu) const = 0;
    virtual void _FillMenu(qCRecSubject const&, qCRecSubject const&, qCUIMenu&) const {}
};

class qIConfirmDestroyAccess : public qIAccess
{
    qDECLARE_CLASS(qIConfirmDestroyAccess, qIAccess, 57191)
    unsigned int GetClassId() const override { return c_uClassId; }
    virtual bool ConfirmDestroy(qCRecSubject const& a_roSubject) const = 0;   // false refuses
};

class qISaveRestoreAccess : public qIAccess
{
    qDECLARE_CLASS(qISaveRestoreAccess, qIAccess, 263940145)
    unsigned int GetClassId() const override { return c_uClassId; }
    // Writes the subject's own state into a saver, or reads it back from a
    // loader (the serializer says which); false when nothing was kept.
    virtual bool SaveRestore(qCRecSubject const& a_roSubject, qISerializer& a_roSerializer) const = 0;
};

class qIValuesUiAccess : public qIAccess
{
    qDECLARE_CLASS(qIValuesUiAccess, qIAccess, 56092)
    unsigned int GetClassId() const override { return c_uClassId; }
    // Implementations return the value-editing handler; the base has none.
    virtual qIValuesUiHandler* GetHandler(qCSubject const&) const { return nullptr; }

protected:
    qIValuesUiAccess() = default;                       // never built or copied through reflection
    qIValuesUiAccess(qIValuesUiAccess const&) = default;
};

class qCFuncValuesUiAccess : public qIValuesUiAccess
{
    qDECLARE_CLASS(qCFuncValuesUiAccess, qIValuesUiAccess, 56095)
    unsigned int GetClassId() const override { return c_uClassId; }
    typedef qIValuesUiHandler* (*tFunction)(qCSubject const&);

    qIValuesUiHandler* GetHandler(qCSubject const& a_roSubject) const override
    {
        return m_pfFunction ? m_pfFunction(a_roSubject) : nullptr;
    }

    tFunction m_pfFunction = nullptr;
};

class qIDraw3dAccess : public qIAccess
{
    qDECLARE_CLASS(qIDraw3dAccess, qIAccess, 2118893)
    unsigned int GetClassId() const override { return c_uClassId; }
    virtual void Draw(qCSubject const& a_roSubject, qCImRenderer const& a_roRenderer,
                      qCDebugDrawInfo const& a_roInfo) const = 0;
};

class qCFuncDraw3dAccess : public qIDraw3dAccess
{
    qDECLARE_CLASS(qCFuncDraw3dAccess, qIDraw3dAccess, 2118894)
    unsigned int GetClassId() const override { return c_uClassId; }
    typedef void (*tFunction)(qCSubject const&, qCImRenderer const&, qCDebugDrawInfo const&);

    explicit qCFuncDraw3dAccess(tFunction a_pfFunction) : m_pfFunction(a_pfFunction) {}
    qCFuncDraw3dAccess(qCFuncDraw3dAccess const&) = delete;   // never built or copied through reflection

    void Draw(qCSubject const& a_roSubject, qCImRenderer const& a_roRenderer,
              qCDebugDrawInfo const& a_roInfo) const override
    {
        if (m_pfFunction)
            m_pfFunction(a_roSubject, a_roRenderer, a_roInfo);
    }

    tFunction m_pfFunction = nullptr;
};

class qISnap3dAccess : public qIAccess
{
    qDECLARE_CLASS(qISnap3dAccess, qIAccess, 8422812)
    unsigned int GetClassId() const override { return c_uClassId; }

protected:
    qISnap3dAccess() = default;                         // never built or copied through reflection
    qISnap3dAccess(qISnap3dAccess const&) = default;
};
