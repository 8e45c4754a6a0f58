// Combo evaluation and the combo record.
#include "K/KModules/KIL/KCombo/CKCombo.h"

#include <new>

#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KIL/CKAction.h"

// Advances input combos from the action state bytes and held times, and writes each combo's
// progress into a byte behind the actions. Update runs ForbiddenHold and then NeededPass on the
// current step, and NextState advances when the step passes; both checks can rewind the combo
// through ReInit. Progress lives in the step number, the deadline and the commands' done flags,
// and the output byte is read back to notice a finished combo. The transition and config code
// loads and saves the same steps as a file record. This method keeps the caller's pointers, so the
// arrays must outlive the step.
void CKComboTransition::InitializeData(uint8_t a_u8Needed, uint8_t a_u8Forbidden, CKCommand* a_pNeeded,
                                       CKCommand* a_pForbidden)
{
    m_u8NeededCount = a_u8Needed;
    m_u8ForbiddenCount = a_u8Forbidden;
    m_pNeeded = a_u8Needed ? a_pNeeded : nullptr;
    m_pForbidden = a_u8Forbidden ? a_pForbidden : nullptr;
}

namespace
{
// A command takes 6 bytes: action, value and a 4-byte hold time. The done flag is run-time state
// and starts cleared. A short read leaves the earlier commands filled, so the caller has to
// discard the list.
bool CKComboReadCommands(IKFile* a_pFile, CKCommand* a_pCommands, uint8_t a_u8Count)
{
    for (uint8_t i = 0; i < a_u8Count; ++i)
    {
        uint8_t au8Head[2];
        float fHold = 0.0f;
        if (!KFileReadExact(a_pFile, au8Head, 2) || !KFileReadExact(a_pFile, &fHold, 4))
        {
            return false;
        }
        a_pCommands[i].m_u8Action = au8Head[0];
        a_pCommands[i].m_u8Value = au8Head[1];
        a_pCommands[i].m_fHoldTime = fHold;
        a_pCommands[i].m_u8Done = 0;
    }
    return true;
}

bool CKComboWriteCommands(IKFile* a_pFile, CKCommand const* a_pCommands, uint8_t a_u8Count)
{
    for (uint8_t i = 0; i < a_u8Count; ++i)
    {
        uint8_t const au8Head[2] = {a_pCommands[i].m_u8Action, a_pCommands[i].m_u8Value};
        if (a_pFile->Write(au8Head, 2) != 2 || a_pFile->Write(&a_pCommands[i].m_fHoldTime, 4) != 4)
        {
            return false;
        }
    }
    return true;
}

// Without yellow pages, time manager or clock the time reads 0, so a deadline set from a positive
// delay does not expire.
float CKComboGameTime()
{
    CTimeManager* pTimes = g_pYellowPages ? g_pYellowPages->GetTimeManager() : nullptr;
    IKTime* pTime = pTimes ? pTimes->GetTime() : nullptr;
    return pTime ? pTime->GetTotal(IKTime::eGame) : 0.0f;
}
}  // namespace

int CKComboTransition::Load(IKFile* a_pFile)
{
    FreeCommands();
    uint8_t au8Counts[2];
    // The size is checked before allocating, at 6 bytes a command: counts 2 and 1 need 18 bytes
    // left in the file.
    if (!KFileReadExact(a_pFile, au8Counts, 2) || KFileBytesLeft(a_pFile) < 6 * (au8Counts[0] + au8Counts[1]))
    {
        return 0;
    }
    CKCommand* pNeeded = au8Counts[0] ? new (std::nothrow) CKCommand[au8Counts[0]] : nullptr;
    CKCommand* pForbidden = au8Counts[1] ? new (std::nothrow) CKCommand[au8Counts[1]] : nullptr;
    // Stored before the checks below, so that FreeCommands can release whichever list was
    // allocated when the other allocation or a read fails.
    InitializeData(au8Counts[0], au8Counts[1], pNeeded, pForbidden);
    if ((au8Counts[0] && !pNeeded) || (au8Counts[1] && !pForbidden) ||
        !CKComboReadCommands(a_pFile, pNeeded, au8Counts[0]) || !CKComboReadCommands(a_pFile, pForbidden, au8Counts[1]))
    {
        FreeCommands();
        return 0;
    }
    return 1;
}

int CKComboTransition::Save(IKFile* a_pFile) const
{
    uint8_t const au8Counts[2] = {m_u8NeededCount, m_u8ForbiddenCount};
    return a_pFile->Write(au8Counts, 2) == 2 && CKComboWriteCommands(a_pFile, m_pNeeded, m_u8NeededCount) &&
                   CKComboWriteCommands(a_pFile, m_pForbidden, m_u8ForbiddenCount)
               ? 1
               : 0;
}

// For lists with an allocation of their own only; a step pointing into a shared array must not
// come here. Clearing the pointers makes a second call delete nothing.
void CKComboTransition::FreeCommands()
{
    delete[] m_pNeeded;
    delete[] m_pForbidden;
    InitializeData(0, 0, nullptr, nullptr);
}

// ---- Combo ------------------------------------------------------------------------------

void CKCombo::InitializeData(uint8_t a_u8Steps, CKComboTransition* a_pFirst, float a_fMaxDelay, bool a_bActive)
{
    // A combo without steps starts inactive whatever the caller asks for.
    m_u8Active = a_u8Steps && a_bActive ? 1 : 0;
    m_u8StepCount = a_u8Steps;
    m_fMaxDelay = a_u8Steps ? a_fMaxDelay : 0.0f;
    m_pTransitions = a_u8Steps ? a_pFirst : nullptr;
    m_u8CurrentStep = 0;
    m_fDeadline = 0.0f;
}

// Clears the flags of all steps, not just the current one. The output byte is out of reach here,
// so it shows the old progress until Update writes it.
void CKCombo::ReInit()
{
    m_u8CurrentStep = 0;
    m_fDeadline = 0.0f;
    for (uint8_t s = 0; m_pTransitions && s < m_u8StepCount; ++s)
    {
        CKComboTransition& step = m_pTransitions[s];
        for (uint8_t i = 0; i < step.m_u8NeededCount; ++i)
        {
            step.m_pNeeded[i].m_u8Done = 0;
        }
        for (uint8_t i = 0; i < step.m_u8ForbiddenCount; ++i)
        {
            step.m_pForbidden[i].m_u8Done = 0;
        }
    }
}

// Clears only the passed step's flags. The division drops the fraction: three steps give 85, 170,
// 255 and two give 127, 255. Any step before the last stays below 255, which is what lets Update
// read 255 as complete. Past the last step it returns 255 again without advancing.
uint8_t CKCombo::NextState()
{
    if (m_u8StepCount == 0)
    {
        return 0;
    }
    if (m_pTransitions && m_u8CurrentStep < m_u8StepCount)
    {
        CKComboTransition& step = m_pTransitions[m_u8CurrentStep];
        for (uint8_t i = 0; i < step.m_u8NeededCount; ++i)
        {
            step.m_pNeeded[i].m_u8Done = 0;
        }
        for (uint8_t i = 0; i < step.m_u8ForbiddenCount; ++i)
        {
            step.m_pForbidden[i].m_u8Done = 0;
        }
        ++m_u8CurrentStep;
    }
    return static_cast<uint8_t>(m_u8CurrentStep * 255 / m_u8StepCount);
}

// ---- Manager ----------------------------------------------------------------------------

int CKComboManager::Initialize(uint8_t a_u8Count, CKCombo* a_pCombos)
{
    m_u8ComboCount = a_u8Count;
    m_pCombos = a_pCombos;
    return 1;
}

// Switching on rewinds as well, so a combo already half way starts over.
void CKComboManager::ActiveCombos(bool a_bOn)
{
    for (uint8_t j = 0; m_pCombos && j < m_u8ComboCount; ++j)
    {
        m_pCombos[j].m_u8Active = a_bOn ? 1 : 0;
        m_pCombos[j].ReInit();
    }
}

void CKComboManager::ActiveCombo(uint8_t a_u8Index, bool a_bOn)
{
    if (m_pCombos && a_u8Index < m_u8ComboCount)
    {
        m_pCombos[a_u8Index].m_u8Active = a_bOn ? 1 : 0;
        m_pCombos[a_u8Index].ReInit();
    }
}

void CKComboManager::ReInitCombo(uint8_t a_u8Index)
{
    if (m_pCombos && a_u8Index < m_u8ComboCount)
    {
        m_pCombos[a_u8Index].ReInit();
    }
}

void CKComboManager::ReInitCombos()
{
    for (uint8_t j = 0; m_pCombos && j < m_u8ComboCount; ++j)
    {
        m_pCombos[j].ReInit();
    }
}

// The comparison is strict: a value of 0 forbids any non-zero byte, and 255 can't be exceeded. The
// hold time of a forbidden command plays no part.
bool CKComboManager::ForbiddenHold(CKCombo& a_rCombo, CKComboTransition const& a_rStep, uint8_t const* a_pStates)
{
    for (uint8_t i = 0; i < a_rStep.m_u8ForbiddenCount; ++i)
    {
        CKCommand const& command = a_rStep.m_pForbidden[i];
        // A forbidden command without action never exceeds: the state array
        // has no byte of its own for it.
        if (command.m_u8Action != CKCommand::c_u8NoAction && a_pStates[command.m_u8Action] > command.m_u8Value)
        {
            a_rCombo.ReInit();
            return false;
        }
    }
    return true;
}

// Goes on after a failed command so that a hold met in this frame still gets its done flag. Byte
// tests are not remembered: they must all be true in the frame where the step passes. An empty
// list passes at once.
bool CKComboManager::NeededPass(CKCombo& a_rCombo, CKComboTransition& a_rStep, uint8_t const* a_pStates,
                                CKAction const* a_pActions, bool a_bResetOnRelease)
{
    bool bPass = true;
    for (uint8_t i = 0; i < a_rStep.m_u8NeededCount; ++i)
    {
        CKCommand& command = a_rStep.m_pNeeded[i];
        if (command.m_u8Done)
        {
            continue;
        }
        // A needed command without action can't be met, so it blocks its step; the test also keeps
        // 255 from being used as an index.
        if (command.m_u8Action == CKCommand::c_u8NoAction)
        {
            bPass = false;
        }
        else if (command.m_fHoldTime != 0.0f)
        {
            float const fPressed = a_pActions ? a_pActions[command.m_u8Action].m_fTimePressed : 0.0f;
            // In a running combo, letting go of an unfinished hold starts it over. At step 0 an
            // unpressed action is the normal idle state, and a reset there would wipe other holds
            // already done.
            if (fPressed == 0.0f && a_bResetOnRelease)
            {
                a_rCombo.ReInit();
                return false;
            }
            // The test for 0 matters for a negative hold time, which an unpressed action would
            // otherwise satisfy.
            if (fPressed == 0.0f || fPressed < command.m_fHoldTime)
            {
                bPass = false;
            }
            else
            {
                command.m_u8Done = 1;
            }
        }
        else if (a_pStates[command.m_u8Action] < command.m_u8Value)
        {
            bPass = false;
        }
    }
    return bPass;
}

// The state array must have room for the action count plus the combo count.
int CKComboManager::Update(uint8_t* a_pStates, CKAction* a_pActions)
{
    if (!m_u8Active || !m_pCombos || m_u8ComboCount == 0)
    {
        return 1;
    }
    float const fNow = CKComboGameTime();
    for (uint8_t j = 0; j < m_u8ComboCount; ++j)
    {
        CKCombo& combo = m_pCombos[j];
        // Still holds the previous update's result. Paths that continue without writing keep
        // reporting it, so the caller must not clear these bytes between updates.
        uint8_t& s = a_pStates[m_u8ActionCount + j];
        if (!combo.m_u8Active)
        {
            s = 0;
            continue;
        }
        // Completion is reported for one update, then the combo is rewound and step 0 is evaluated
        // in the same pass. A one-step combo whose input stays down therefore reports 255 again.
        if (s == 255)
        {
            combo.ReInit();
        }
        if (!combo.m_pTransitions)
        {
            continue;
        }
        if (combo.m_u8CurrentStep == 0)
        {
            CKComboTransition& step = combo.m_pTransitions[0];
            // The result is not needed at step 0: what counts is that a reset clears the done
            // holds before NeededPass looks at them.
            ForbiddenHold(combo, step, a_pStates);
            if (NeededPass(combo, step, a_pStates, a_pActions, false))
            {
                s = combo.NextState();
                // Set once, when step 0 passes; later steps don't extend it. Passing at 2.0 with a
                // delay of 1.0 leaves until just before 3.0 for all the rest.
                combo.m_fDeadline = fNow + combo.m_fMaxDelay;
            }
            else
            {
                s = 0;
            }
            continue;
        }
        // Reached when a finished combo's byte no longer says 255. It is written again, and the
        // next update rewinds.
        if (combo.m_u8CurrentStep >= combo.m_u8StepCount)
        {
            s = 255;
            continue;
        }
        // Reaching the deadline exactly counts as too late. The byte keeps its value for this
        // update; the next one evaluates step 0 and overwrites it.
        if (!(combo.m_fDeadline > fNow))
        {
            combo.ReInit();
            continue;
        }
        // A reset by a forbidden command still evaluates this step: one that
        // passes now moves the combo from step 0 to step 1.
        CKComboTransition& step = combo.m_pTransitions[combo.m_u8CurrentStep];
        ForbiddenHold(combo, step, a_pStates);
        if (NeededPass(combo, step, a_pStates, a_pActions, true))
        {
            s = combo.NextState();
        }
    }
    return 1;
}

// ---- Standalone record -------------------------------------------------------------------

void CKComboConfig::Initialize()
{
    // Overwrites the pointer without freeing, so it suits only a new record or one whose steps are
    // already gone.
    m_u8StepCount = 0;
    m_pSteps = nullptr;
    m_fMaxDelay = 0.0f;
}

void CKComboConfig::Destroy()
{
    for (uint8_t i = 0; m_pSteps && i < m_u8StepCount; ++i)
    {
        m_pSteps[i].FreeCommands();  // a step's destructor leaves them: the module's steps share arrays
    }
    delete[] m_pSteps;
    Initialize();
}

// Begins by destroying the old content, so the record must have been initialised before the first
// load.
int CKComboConfig::Load(IKFile* a_pFile)
{
    Destroy();
    uint8_t u8Steps = 0;
    float fDelay = 0.0f;
    // Each step takes at least its two count bytes, so 3 steps need 6 bytes left before anything
    // is allocated.
    if (!KFileReadExact(a_pFile, &u8Steps, 1) || !KFileReadExact(a_pFile, &fDelay, 4) ||
        KFileBytesLeft(a_pFile) < 2 * u8Steps)
    {
        return 0;
    }
    m_pSteps = u8Steps ? new (std::nothrow) CKComboTransition[u8Steps] : nullptr;
    if (u8Steps && !m_pSteps)
    {
        return 0;
    }
    m_u8StepCount = u8Steps;  // the steps load one by one; Destroy frees what they took
    m_fMaxDelay = fDelay;
    for (uint8_t i = 0; i < u8Steps; ++i)
    {
        if (m_pSteps[i].Load(a_pFile) != 1)
        {
            Destroy();
            return 0;
        }
    }
    return 1;
}

// Writes 5 bytes, then 2 for each step and 6 for each command. On failure the bytes already
// written stay in the file.
int CKComboConfig::Save(IKFile* a_pFile) const
{
    if (a_pFile->Write(&m_u8StepCount, 1) != 1 || a_pFile->Write(&m_fMaxDelay, 4) != 4)
    {
        return 0;
    }
    for (uint8_t i = 0; i < m_u8StepCount; ++i)
    {
        if (m_pSteps[i].Save(a_pFile) != 1)
        {
            return 0;
        }
    }
    return 1;
}
