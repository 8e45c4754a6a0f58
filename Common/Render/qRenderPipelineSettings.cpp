// The settings stack: pushing, popping and the rebuild of the current settings.
#include "Common/Render/qRenderPipelineSettings.h"

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Serialization/qSerializer.h"

// Blends the settings of all active users into one current object per settings class and hands the
// results to a pipeline. Users join or leave a stack, and each such change, or a new intensity,
// only marks the stack dirty; the pipeline's next update does the rebuild. User and stack point at
// each other, so both destructors cut the link.
qIMPLEMENT_CLASS(qIRenderPipelineSettings);

void qIRenderPipelineSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Render Pipeline Settings"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qIRenderPipelineSettings const o;
    // The offset is measured on a real object, as the class is polymorphic and offsetof is not
    // guaranteed for it.
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&o.m_bEnable) -
                                                             reinterpret_cast<char const*>(&o));
    qTRegisterAttribute<bool>(a_roMetaClass, 166241058, "m_bEnable"_qs, uOffset);
}

bool qIRenderPipelineSettings::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    // Loaded data of minor version 0 has no m_bEnable, so the member keeps its value. A field
    // added later needs a higher minor version and its own test here.
    unsigned int const uMinor =
        a_roSerializer.IsSaving() ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor >= 1 && !a_roSerializer.Serialize(m_bEnable, ""))
        return false;
    return true;
}

qCRenderPipelineSettingsUser::~qCRenderPipelineSettingsUser()
{
    // A user must not leave its stack pointing at it.
    if (m_pStack)
        m_pStack->PopSettings(*this);
}

void qCRenderPipelineSettingsUser::ApplyToPipeline(qCRenderPipeline& a_roPipeline, bool a_bApply)
{
    qCRenderPipelineSettingsStack& roStack = a_roPipeline.GrabSettingsStack();
    if (a_bApply)
    {
        // A user sits on one stack at a time: applying it again, or to a second pipeline, does
        // nothing until it has been popped.
        if (!m_pStack)
            roStack.PushSettings(*this);
    }
    else if (m_pStack == &roStack)
        roStack.PopSettings(*this);
}

void qCRenderPipelineSettingsUser::SetIntensity(float a_fIntensity)
{
    if (a_fIntensity == m_fIntensity)
        return;                             // NaN compares unequal: it always counts as a change
    m_fIntensity = a_fIntensity;
    SetDirty();
}

void qCRenderPipelineSettingsUser::SetDirty()
{
    // Without a stack there is nothing to rebuild, and the change is not lost, since PushSettings
    // marks the stack dirty.
    if (m_pStack)
        m_pStack->SetDirty(true);
}

void qCRenderPipelineSettingsUser::ApplyToStack(qCRenderPipelineSettingsStack& a_roStack)
{
    if (!m_pOwner)
        return;
    qCTVector<qIRenderPipelineSettings*> const& rvSettings = m_pOwner->GetSettings();
    for (unsigned int u = 0; u < rvSettings.GetLength(); ++u)
    {
        qIRenderPipelineSettings const* const pSettings = rvSettings[u];
        if (!pSettings)
            continue;
        // Asked for before m_bEnable is tested, so even disabled settings get a current object,
        // which then reaches the blocs unblended.
        qIRenderPipelineSettings* const pCurrent = a_roStack.GetCurSettingsOfType(*pSettings);
        if (pCurrent && pSettings->m_bEnable)
            pCurrent->LerpTo(*pSettings, m_fIntensity);
    }
}

qCRenderPipelineSettingsStack::~qCRenderPipelineSettingsStack()
{
    // Users may outlive the stack; clearing their pointer keeps their destructors from popping
    // themselves off a dead one.
    for (unsigned int u = 0; u < m_vpUsers.GetLength(); ++u)
        m_vpUsers[u]->SetStack(nullptr);
    m_vpUsers.Clear();
    for (unsigned int u = 0; u < m_vpCurrent.GetLength(); ++u)
        m_vpCurrent[u]->GetMetaClass()->DestroyObject(m_vpCurrent[u]);
    m_vpCurrent.Clear();
}

// Does not check for a user already on a stack; the caller must, as ApplyToPipeline does.
void qCRenderPipelineSettingsStack::PushSettings(qCRenderPipelineSettingsUser& a_roUser)
{
    m_vpUsers.AddParam(&a_roUser);
    a_roUser.SetStack(this);
    m_bDirty = true;
}

void qCRenderPipelineSettingsStack::PopSettings(qCRenderPipelineSettingsUser& a_roUser)
{
    m_vpUsers.FindAndRemove(&a_roUser);
    a_roUser.SetStack(nullptr);
    m_bDirty = true;
}

// The object is made on the first request for a class and kept until the stack is destroyed, so
// the list holds one per class id.
qIRenderPipelineSettings* qCRenderPipelineSettingsStack::GetCurSettingsOfType(qIRenderPipelineSettings const& a_roSettings)
{
    unsigned int const uClassId = a_roSettings.GetClassId();
    for (unsigned int u = 0; u < m_vpCurrent.GetLength(); ++u)
        if (m_vpCurrent[u]->GetClassId() == uClassId)
            return m_vpCurrent[u];
    qIRenderPipelineSettings* const pNew =
        a_roSettings.GetMetaClass()->CreateObjectPtrT<qIRenderPipelineSettings>();
    if (!pNew)
        return nullptr;                     // a class that reflection cannot make takes part in no blend
    m_vpCurrent.AddParam(pNew);
    m_bDirty = true;
    return pNew;
}

void qCRenderPipelineSettingsStack::ApplyToPipeline(qCRenderPipeline& a_roPipeline)
{
    // Blending starts from the defaults each time; otherwise popped users would leave traces and
    // repeated rebuilds would add up. Users then blend in push order, each onto the result of
    // those before it.
    for (unsigned int u = 0; u < m_vpCurrent.GetLength(); ++u)
        m_vpCurrent[u]->ResetToDefault();
    for (unsigned int u = 0; u < m_vpUsers.GetLength(); ++u)
        m_vpUsers[u]->ApplyToStack(*this);
    // Sent only once all users have blended. Classes no user supplies any more are sent too, at
    // their defaults, which takes back earlier values.
    for (unsigned int u = 0; u < m_vpCurrent.GetLength(); ++u)
        a_roPipeline.ApplySettings(*m_vpCurrent[u]);
}
