// UI commands: the named actions of a tool window, run from a toolbar button
// or a keyboard shortcut. The abstract command keeps the name, icon, shortcut
// and state; a slot command runs a bound call, a reflexive command invokes a
// reflected method. Owned by a command bar's category; main thread only.
#pragma once

#include "Common/Input/qInputKeyAction.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qString.h"
#include "Common/Kernel/qTime.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Render/qTexture.h"
#include "Common/Serialization/qSerializable.h"

class qCUICommandBar;
class qCUICommandBarCategory;
class qCUIWindow;
class qCUIEvent;
class qIMetaMethod;

class qIUiCommand : public qIBase
{
    qDECLARE_VIRTUAL_CLASS(qIUiCommand, qCNullClass, 21827725)
    static void StaticConstructor(qCMetaClass&) {}

public:
    static constexpr bool c_bRegisterAbstract = true;

    qIUiCommand();
    qIUiCommand(qIUiCommand const&) = delete;
    qIUiCommand& operator=(qIUiCommand const&) = delete;
    virtual ~qIUiCommand();                                // the shortcut leaves the input module
    virtual unsigned int GetClassId() const { return c_uClassId; }
    virtual void Update(qSTime const& a_roTime, bool a_bActive);   // stores the flag
    virtual void DoExecute() {}
    virtual void DoForceExecute() { DoExecute(); }
    virtual void DoWriteScript(qCTString<char>&) {}

    void SetName(qCTStr<char> const& a_rsName);            // the key action's too
    void SetCategory(qCUICommandBarCategory& a_roCategory);
    // Ignored for an index past the key action's three slots.
    void SetKey(qSInputKey::EType a_eKey, unsigned int a_uModifiers, unsigned int a_uIndex);
    void SetIcon(qCTStr<char> const& a_rsPath);
    void SetEnabled(bool a_bEnabled);                      // and the button's enabled flag
    void SetToggled(bool a_bToggled) { m_bToggled = a_bToggled; }
    void Execute();                                        // highlights a visible button first
    void ForceExecute() { DoForceExecute(); }
    void _ExecuteFromKey(qCInputKeyAction const&);
    void _ExecuteFromButton(qCUIEvent&);

    qCTString<char> const& GetName() const { return m_sName; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsActive() const { return m_bActive; }
    bool IsToggled() const { return m_bToggled; }

    qCTString<char> m_sName;
    qCTResourcePtr<qCTexture> m_rIcon;
    qCInputKeyAction m_oKeyAction;
    bool m_bAlwaysLive = false;
    bool m_bRunFromButton = false;
    bool m_bShownInCompactBar = false;
    bool m_bEnabled = true;
    bool m_bActive = true;
    bool m_bToggled = false;
    qCUICommandBar* m_pCommandBar = nullptr;
    qCUICommandBarCategory* m_pCategory = nullptr;
    qCUIWindow* m_pButton = nullptr;
    void* m_pReserved = nullptr;
};

class qCUiSlotCommand : public qIUiCommand
{
public:
    typedef qCTCall1<qCUiSlotCommand&> tExecuteCall;
    typedef qCTCall2<qCUiSlotCommand&, bool> tUpdateCall;

    qCUiSlotCommand() = default;
    void Update(qSTime const& a_roTime, bool a_bActive) override;
    void DoExecute() override;                             // not when disabled or under a modal window
    void DoForceExecute() override;                        // not when disabled
    void DoWriteScript(qCTString<char>& a_rsOut) override;

    tExecuteCall m_oExecuteCall;
    tUpdateCall m_oUpdateCall;
};

class qCUiReflexiveCommand : public qIUiCommand
{
public:
    qCUiReflexiveCommand() = default;
    void DoExecute() override;                             // neither the enabled flag nor a modal window stops it
    void DoWriteScript(qCTString<char>& a_rsOut) override; // "object.Method(a, b);"
    void SetMethod(void* a_pObject, char const* a_szObjectName, qIMetaMethod const& a_roMethod);

    qIMetaMethod const* m_pMethod = nullptr;
    void* m_pObject = nullptr;
    qCTString<char> m_sObjectName;
};
