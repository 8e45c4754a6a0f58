// UI commands: state, shortcut registration and the three ways of running.
#include "Common/Ui/qUiCommand.h"

#include "Common/Input/qInputModule.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Ui/qUICommandBar.h"
#include "Common/Ui/qUIWindowMgr.h"

// Binds a named action to its shortcut, its toolbar button and its work. The input module calls
// _ExecuteFromKey and a button press calls _ExecuteFromButton; both record where the run came from
// and go through Execute, which highlights the button and then calls the derived class's
// DoExecute. Update stores the active flag, which gates shortcuts alone, while the enabled flag is
// checked by the slot command itself.
qIMPLEMENT_CLASS(qIUiCommand);

qIUiCommand::qIUiCommand()
{
    // The callback keeps this object's address, so a command has to stay where it was built;
    // copying is deleted for that reason.
    m_oKeyAction.m_oOnJustStroke = qCInputKeyAction::tCallback(this, &qIUiCommand::_ExecuteFromKey);
}

qIUiCommand::~qIUiCommand()
{
    // The module refers to the action inside this object, so it must let go before the memory
    // does.
    if (m_oKeyAction.IsInModule())
        g_oInputsModule.RemoveKeyAction(m_oKeyAction);
}

void qIUiCommand::Update(qSTime const&, bool a_bActive)
{
    m_bActive = a_bActive;
}

void qIUiCommand::SetName(qCTStr<char> const& a_rsName)
{
    m_sName = a_rsName;
    m_oKeyAction.m_sName = a_rsName;
}

void qIUiCommand::SetCategory(qCUICommandBarCategory& a_roCategory)
{
    m_pCategory = &a_roCategory;
    // Plain assignment first, so a second call replaces the old text: category "Tools" gives
    // "Editor|Tools".
    m_oKeyAction.m_sCategory = "Editor|";
    m_oKeyAction.m_sCategory += a_roCategory.m_sName.m_sz;
}

void qIUiCommand::SetKey(qSInputKey::EType a_eKey, unsigned int a_uModifiers, unsigned int a_uIndex)
{
    if (a_uIndex >= 3)
        return;   // the action has three slots; GrabValue would write slot 0 instead
    // The action leaves the module before its keys change and returns if one of its slots still
    // holds a valid key. Clearing the last key therefore leaves it unregistered.
    if (m_oKeyAction.IsInModule())
        g_oInputsModule.RemoveKeyAction(m_oKeyAction);
    m_oKeyAction.GrabValue(a_uIndex).Set(a_eKey, a_uModifiers);
    if (m_oKeyAction.HasAnyValidKey())
        g_oInputsModule.AddKeyAction(m_oKeyAction);
}

void qIUiCommand::SetIcon(qCTStr<char> const& a_rsPath)
{
    m_rIcon = qCTexture::RequestFromFilePath(a_rsPath, qCRscRequest::UiIcon);
}

void qIUiCommand::SetEnabled(bool a_bEnabled)
{
    m_bEnabled = a_bEnabled;
    if (m_pButton)
        m_pButton->SetFlag(qCUIWindow::c_uFlagEnabled, a_bEnabled);
}

void qIUiCommand::Execute()
{
    // Highlighting comes before DoExecute, which may still decline to run. A fully transparent
    // button, or one without a desktop, is skipped.
    if (m_pCommandBar)
    {
        qCUIWindow* const pButton = m_pCommandBar->FindCommandWindow(*this);
        if (pButton && pButton->GetAlphaRecursive() > 0.0f && pButton->m_pDesktop)
            pButton->m_pDesktop->HighLight(*pButton);
    }
    DoExecute();
}

void qIUiCommand::_ExecuteFromKey(qCInputKeyAction const&)
{
    if (!m_bAlwaysLive && !m_bActive)
        return;
    m_bRunFromButton = false;
    Execute();
}

void qIUiCommand::_ExecuteFromButton(qCUIEvent&)
{
    m_bRunFromButton = true;
    Execute();
}

// -- Slot command ---------------------------------------------------------------

void qCUiSlotCommand::Update(qSTime const& a_roTime, bool a_bActive)
{
    // The call runs before the base stores the flag: IsActive() still gives the previous value, so
    // comparing it with the argument reveals a change.
    if (m_oUpdateCall)
        m_oUpdateCall(*this, a_bActive);
    qIUiCommand::Update(a_roTime, a_bActive);
}

void qCUiSlotCommand::DoExecute()
{
    if (!m_bEnabled)
        return;
    qCUIWindowMgr* const pMgr = qCUIWindow::GetMgr();
    if (pMgr && pMgr->HasTopModal())
        return;
    if (m_oExecuteCall)
        m_oExecuteCall(*this);
}

// A disabled command is one whose call must not run now, from anywhere.
void qCUiSlotCommand::DoForceExecute()
{
    if (m_bEnabled && m_oExecuteCall)
        m_oExecuteCall(*this);
}

void qCUiSlotCommand::DoWriteScript(qCTString<char>& a_rsOut)
{
    a_rsOut += "// Unscripted command ";
}

// -- Reflexive command ----------------------------------------------------------

void qCUiReflexiveCommand::DoExecute()
{
    if (m_pObject && m_pMethod)
        m_pMethod->Invoke(m_pObject, qCTBuffer<qCVariant>(), nullptr);
}

void qCUiReflexiveCommand::DoWriteScript(qCTString<char>& a_rsOut)
{
    if (!m_pObject || !m_pMethod)
        return;
    a_rsOut += m_sObjectName.m_sz;
    a_rsOut += ".";
    a_rsOut += m_pMethod->GetName().m_sz;
    a_rsOut += "(";
    // Writes argument names, not values: arguments a and b give "obj.Two(a, b);".
    for (unsigned int i = 0; i < m_pMethod->m_vpArguments.GetLength(); ++i)
    {
        if (i)
            a_rsOut += ", ";
        a_rsOut += m_pMethod->m_vpArguments[i]->GetName().m_sz;
    }
    a_rsOut += ");";
}

void qCUiReflexiveCommand::SetMethod(void* a_pObject, char const* a_szObjectName, qIMetaMethod const& a_roMethod)
{
    // Object and method are kept as bare pointers, so both must outlive the command or be replaced
    // by another call.
    m_pObject = a_pObject;
    m_sObjectName = a_szObjectName ? a_szObjectName : "";
    m_pMethod = &a_roMethod;
}
