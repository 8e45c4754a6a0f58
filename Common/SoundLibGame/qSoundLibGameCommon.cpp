// The library's anchor: a program that calls it links every class of this folder.
#include "Common/SoundLibGame/qSoundLibGameCommon.h"

#include "Common/AudioSoundLib/qSoundLibEvent.h"
#include "Common/Engine/qGameReport.h"

void* _qForceLoadSoundLibGame()
{
    return nullptr;
}

void _qGameCheckSoundLibEvent(unsigned int a_uCheckType, qCGameReport& a_roReport, qCSoundLibEvent& a_roEvent,
                              qIGameAtom const* a_pAtom, uint64_t a_u64Value)
{
    // An event that names no project is no error: it ends here without an entry, as does any other
    // check type.
    if (a_uCheckType != 0 || a_roEvent.m_oProject.IsEmpty())
        return;
    qCSoundLibEventProject* pProject = a_roEvent.m_oProject.GetResource();
    // The pointer is fetched again after Load because the first one may be null.
    if (!pProject || pProject->GetResourceState() != qIResource::Loaded)
    {
        a_roEvent.m_oProject.Load();
        pProject = a_roEvent.m_oProject.GetResource();
    }
    qCTString<char> sReference;
    a_roEvent.m_oProject.Format(sReference);
    qCTString<char> sText;
    // A project with m_bDefaultLoaded set counts as failed even though its pointer is not null, so
    // the event name is looked up only in a project without that flag. The failed project is an
    // error, the missing event a warning.
    if (!pProject || pProject->m_bDefaultLoaded)
    {
        sText.Print("Error loading SoundLib project '%s'", sReference.m_sz);
        a_roReport.AddEntry(qSGameReportLevel::Error, sText, a_u64Value, a_pAtom);
    }
    else if (!pProject->FindEventByFullName(a_roEvent.m_sEventName, true))
    {
        sText.Print("Could not find SoundLib event '%s' in project '%s'", a_roEvent.m_sEventName.m_sz, sReference.m_sz);
        a_roReport.AddEntry(qSGameReportLevel::Warn, sText, a_u64Value, a_pAtom);
    }
}
