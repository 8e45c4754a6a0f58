// Input combos: sequences of steps read from the action state bytes and the
// actions' held times, reported as a byte (0, step x 255 / steps, 255 when
// complete). The module owns every combo, step and command in three arrays;
// CKComboConfig is the standalone form of a combo's record. Main thread only.
#pragma once

#include <cstdint>

class CKAction;
class IKFile;

struct CKCommand
{
    static constexpr uint8_t c_u8NoAction = 255;

    uint8_t m_u8Action = c_u8NoAction;
    uint8_t m_u8Value = 0;   // minimum (needed) or maximum (forbidden) state byte
    float m_fHoldTime = 0;   // seconds held; 0: test the state byte instead
    uint8_t m_u8Done = 0;    // a hold met in the current step
};

class CKComboTransition
{
public:
    virtual ~CKComboTransition() = default;
    void InitializeData(uint8_t a_u8Needed, uint8_t a_u8Forbidden, CKCommand* a_pNeeded, CKCommand* a_pForbidden);
    // The standalone form: counts, then the commands, each list allocated at its own size.
    int Load(IKFile* a_pFile);
    int Save(IKFile* a_pFile) const;
    void FreeCommands();  // the lists Load allocated

    uint8_t m_u8NeededCount = 0;
    uint8_t m_u8ForbiddenCount = 0;
    CKCommand* m_pNeeded = nullptr;
    CKCommand* m_pForbidden = nullptr;
};

class CKCombo
{
public:
    virtual ~CKCombo() = default;
    void InitializeData(uint8_t a_u8Steps, CKComboTransition* a_pFirst, float a_fMaxDelay, bool a_bActive);
    void ReInit();          // step 0, deadline 0, every done flag cleared
    uint8_t NextState();    // advances; step x 255 / step count

    uint8_t m_u8Active = 1;
    uint8_t m_u8StepCount = 0;
    uint8_t m_u8CurrentStep = 0;
    CKComboTransition* m_pTransitions = nullptr;
    float m_fMaxDelay = 1.0f;
    float m_fDeadline = 0.0f;
};

class CKComboManager
{
public:
    virtual ~CKComboManager() = default;
    int Initialize(uint8_t a_u8Count, CKCombo* a_pCombos);
    void ActiveComboManager(bool a_bOn) { m_u8Active = a_bOn ? 1 : 0; }
    void ActiveCombos(bool a_bOn);
    void ActiveCombo(uint8_t a_u8Index, bool a_bOn);
    void ReInitCombo(uint8_t a_u8Index);
    void ReInitCombos();
    // Writes states[action count + j] for every combo j, at the time
    // manager's game time; 1.
    int Update(uint8_t* a_pStates, CKAction* a_pActions);
    int Destroy() { return 1; }

    uint8_t m_u8Active = 0;
    uint8_t m_u8ComboCount = 0;
    CKCombo* m_pCombos = nullptr;
    uint8_t m_u8ActionCount = 0;  // where the combo bytes start; set by the input module

private:
    // false: a forbidden command exceeded and the combo was reset.
    bool ForbiddenHold(CKCombo& a_rCombo, CKComboTransition const& a_rStep, uint8_t const* a_pStates);
    bool NeededPass(CKCombo& a_rCombo, CKComboTransition& a_rStep, uint8_t const* a_pStates, CKAction const* a_pActions,
                    bool a_bResetOnRelease);
};

// A combo's record on its own: u8 steps, f32 maximum delay, the steps.
struct CKComboConfig
{
    void Initialize();
    int Load(IKFile* a_pFile);  // 1, or 0 when the file ends inside it (nothing kept)
    int Save(IKFile* a_pFile) const;
    void Destroy();  // frees the steps and their commands

    uint8_t m_u8StepCount = 0;
    CKComboTransition* m_pSteps = nullptr;
    float m_fMaxDelay = 0.0f;
};
