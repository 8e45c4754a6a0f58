// The game manager's options (defaults, copies, applying them to the
// modules) and its message boxes (the 2D manager's modal box through the
// game loop's services).
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include <cmath>
#include <iterator>

#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KSL/CKListener.h"
#include "K/KModules/KSL/CKSoundManager.h"
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"

namespace
{
// The engine's modules, each skipped when the yellow pages have none.
class CR5EngineOptionTargets : public IKR5OptionTargets
{
public:
    // The boolean overrides below, ActiveVibration and GetSoundOutputProperties, report back what
    // a module holds, and InternApplyOptions stores those answers in the options record.
    void ChangeCurrentLanguage(uint32_t a_uLanguage) override
    {
        if (CKCoreManager* pCore = g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr)
        {
            pCore->ChangeCurrentLanguage(a_uLanguage, false);
        }
    }
    void ActivateSubTitles(bool a_bOn) override
    {
        if (CKSrvSekensor* pSequences = g_pYellowPages ? g_pYellowPages->GetServiceSekensor() : nullptr)
        {
            pSequences->ActivateSubTitles(a_bOn);
        }
    }
    void SetAllVolume(float a_fOutput, float a_fStreams, float a_fSpeech, float a_fSounds) override
    {
        if (CKSoundManager* pSound = Sound())
        {
            pSound->SetAllVolume(a_fOutput, a_fStreams, a_fSpeech, a_fSounds);
        }
    }
    // Returns the state the input module holds after the request, which can differ from the
    // request. With no input module the request itself comes back, so the caller's option stays as
    // the player chose it.
    bool ActiveVibration(bool a_bOn) override
    {
        CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr;
        if (!pInput)
        {
            return a_bOn;
        }
        pInput->ActiveVibration(a_bOn);
        return pInput->m_u8VibrationEnabled != 0;
    }
    void SetSoundOutputProperties(uint32_t a_uConfig) override
    {
        if (CKSoundOutput* pOutput = Output())
        {
            pOutput->SetSoundOutputProperties(static_cast<CKSoundOutput::EOutputConfig>(a_uConfig));
        }
    }
    // False means there was no output to ask, and a_ruConfig is then left untouched.
    // InternApplyOptions relies on this to keep the chosen index instead of searching the table
    // for a meaningless value.
    bool GetSoundOutputProperties(uint32_t& a_ruConfig) override
    {
        CKSoundOutput* pOutput = Output();
        if (!pOutput)
        {
            return false;
        }
        a_ruConfig = static_cast<uint32_t>(pOutput->GetSoundOutputProperties());
        return true;
    }
    void SetScreenOffsetPosition(int a_iX, int a_iY) override
    {
        if (CKGraphic* pGraphic = Graphic())
        {
            pGraphic->SetScreenOffsetPosition(a_iX, a_iY);
        }
    }
    // Without a graphic module both references keep their incoming values, so the caller has to
    // fill them before the call.
    void GetScreenOffsetPosition(int& a_riX, int& a_riY) override
    {
        if (CKGraphic* pGraphic = Graphic())
        {
            pGraphic->GetScreenOffsetPosition(a_riX, a_riY);
        }
    }

private:
    static CKSoundManager* Sound() { return g_pYellowPages ? g_pYellowPages->GetSoundModule<CKSoundManager>() : nullptr; }
    // Null in two cases: no sound manager, or a sound manager whose output pointer is not set.
    static CKSoundOutput* Output()
    {
        CKSoundManager* pSound = Sound();
        return pSound ? pSound->m_pOutput : nullptr;
    }
    static CKGraphic* Graphic() { return g_pYellowPages ? g_pYellowPages->GetGraphicModule<CKGraphic>() : nullptr; }
};

// The adapter holds no state of its own and looks the modules up on each call, so one static
// object can serve any manager and modules may come and go between calls. The caller gets a
// reference and does not own it.
IKR5OptionTargets& R5EngineOptionTargets()
{
    static CR5EngineOptionTargets s_oTargets;
    return s_oTargets;
}

// A volume that is not a number is silence.
float R5OptionVolume(float a_f)
{
    // Only NaN is replaced. Negative, infinite and above-one values pass through as they are.
    return std::isnan(a_f) ? 0.0f : a_f;
}

IKGraphicLoopServices* R5LoopServices()
{
    IKModule* pGraphic = g_pYellowPages ? g_pYellowPages->GetGraphicModule<IKModule>() : nullptr;
    // The module is fetched by its base class and then cast across to the services interface. The
    // result is null both without a module and when the module does not implement the services,
    // and callers must handle that.
    return dynamic_cast<IKGraphicLoopServices*>(pGraphic);
}
}  // namespace

// ---- Options ------------------------------------------------------------------------

void CKR5GameManager::InitializeDefaultTempOptionsData()
{
    CLocManager* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr;
    // The reset has to come before the language is set, because it overwrites the whole structure.
    // Without a localisation manager the language becomes 0.
    m_oTempOptionsData = SOptionsData{};
    m_oTempOptionsData.m_uLanguage = pLoc ? pLoc->GetLocSystemLanguage() : 0;
}

void CKR5GameManager::InitializeDefaultOptionsData()
{
    // The defaults are built in the copy being edited and then copied to the options in force, so
    // this call also discards an edit in progress.
    InitializeDefaultTempOptionsData();
    CopyTempToOptionsData();
}

void CKR5GameManager::ApplyDefaultOptions()
{
    InitializeDefaultOptionsData();
    ApplyOptionsData();
}

// The record is passed by reference because it is corrected while it is applied: volumes lose NaN,
// and vibration, output index and screen offset take the values the modules report. Afterwards it
// describes what is in effect, not just what was asked.
void CKR5GameManager::InternApplyOptions(SOptionsData& a_rData, bool a_bApplyVibration)
{
    IKR5OptionTargets& rTargets = m_pOptionTargets ? *m_pOptionTargets : R5EngineOptionTargets();
    rTargets.ChangeCurrentLanguage(a_rData.m_uLanguage);
    FUIApplyHelmetTiltState();
    rTargets.ActivateSubTitles(a_rData.m_u8Subtitles != 0);
    // The cleaned volumes are stored back before use, so the record and the sound module receive
    // the same numbers.
    a_rData.m_fMusicVolume = R5OptionVolume(a_rData.m_fMusicVolume);
    a_rData.m_fSpeechVolume = R5OptionVolume(a_rData.m_fSpeechVolume);
    a_rData.m_fSoundsVolume = R5OptionVolume(a_rData.m_fSoundsVolume);
    // The output level is fixed at full here. The music volume goes to the streams parameter, and
    // the three volumes are passed on separately.
    rTargets.SetAllVolume(1.0f, a_rData.m_fMusicVolume, a_rData.m_fSpeechVolume, a_rData.m_fSoundsVolume);
    // When the flag is false, neither the input module nor the record's vibration field is
    // touched.
    if (a_bApplyVibration)
    {
        a_rData.m_u8Vibration = rTargets.ActiveVibration(a_rData.m_u8Vibration != 0) ? 1 : 0;
    }
    // An index past the table has no configuration: the first is used.
    uint32_t const uCount = uint32_t(std::size(sg_R5OutputConfig));
    rTargets.SetSoundOutputProperties(sg_R5OutputConfig[a_rData.m_uOutputConfiguration < uCount
                                                             ? a_rData.m_uOutputConfiguration
                                                             : 0]);
    // The output is read back because the module may settle on another configuration than the one
    // requested. The table turns an index into a configuration above, and here the configuration
    // is turned back into an index.
    uint32_t uReported = 0;
    if (rTargets.GetSoundOutputProperties(uReported))
    {
        // The search runs from the last entry to the first, so if two entries hold the same
        // configuration the higher index wins. The decrement inside the condition lets index 0 be
        // tested without wrapping. With no match the index stays as it was.
        for (uint32_t u = uCount; u-- > 0;)
        {
            if (sg_R5OutputConfig[u] == uReported)
            {
                a_rData.m_uOutputConfiguration = u;
                break;
            }
        }
    }
    rTargets.SetScreenOffsetPosition(a_rData.m_i32ScreenOffsetX, a_rData.m_i32ScreenOffsetY);
    // Starting from the requested offset means that a target that reports nothing leaves the
    // record unchanged.
    int iX = a_rData.m_i32ScreenOffsetX;
    int iY = a_rData.m_i32ScreenOffsetY;
    rTargets.GetScreenOffsetPosition(iX, iY);
    a_rData.m_i32ScreenOffsetX = iX;
    a_rData.m_i32ScreenOffsetY = iY;
}

// ---- Message boxes ----------------------------------------------------------------------

unsigned CKR5GameManager::ExtShowMessageBox(unsigned int a_uKind, unsigned int a_uDefaultButton,
                                            unsigned int a_uTextId)
{
    static constexpr char c_szNoText[] = "NO_TEXT";
    // The zero fill also supplies the terminator for the fallback text, since the loop below
    // copies characters only up to the final zero.
    uint16_t au16Text[c_uMessageBoxTextLength] = {};
    CLocManager* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr;
    uint16_t const* pText = pLoc ? pLoc->GetText(a_uTextId) : nullptr;
    if (pText)
    {
        // The first GetText only tells whether the identifier has a text; this one copies it into
        // the local buffer, limited to the buffer's length.
        pLoc->GetText(a_uTextId, au16Text, c_uMessageBoxTextLength);
    }
    else
    {
        for (unsigned u = 0; c_szNoText[u]; ++u)
        {
            au16Text[u] = uint16_t(c_szNoText[u]);
        }
    }
    return ExtShowMessageBox(a_uKind, a_uDefaultButton, au16Text);
}

unsigned CKR5GameManager::ExtShowMessageBox(unsigned int a_uKind, unsigned int a_uDefaultButton,
                                            unsigned short const* a_pText)
{
    int iCombine = 0;
    int iButton = 0;
    if (a_uKind == c_uMsgBoxKindYesNo)
    {
        iCombine = 3;
        // A default of 1 preselects Yes, and any other value preselects No.
        iButton = a_uDefaultButton == 1 ? int(c_uMsgBoxYes) : int(c_uMsgBoxNo);
    }
    else if (a_uKind == c_uMsgBoxKindOk)
    {
        iCombine = 1;
        iButton = int(c_uMsgBoxOk);
    }
    else
    {
        // An unknown kind returns before any box is shown or any trigger fires.
        return c_uMsgBoxNotABox;
    }
    IKGraphicLoopServices* pServices = R5LoopServices();
    // Without loop services the default button counts as the answer, so callers and triggers still
    // get a result. For example, a yes/no box with default 1 then returns Yes and activates the
    // Yes trigger.
    int const iResult = pServices ? pServices->ModalPromptText(a_pText, iCombine, iButton, nullptr, 1.0f) : iButton;
    switch (iResult)
    {
    case int(c_uMsgBoxOk): m_oMsgBoxOkTrigger.Activate(); break;
    case int(c_uMsgBoxYes): m_oMsgBoxYesTrigger.Activate(); break;
    case int(c_uMsgBoxNo): m_oMsgBoxNoTrigger.Activate(); break;
    // A result that is none of the three buttons fires no trigger, but it is still returned to the
    // caller.
    default: break;
    }
    return unsigned(iResult);
}
