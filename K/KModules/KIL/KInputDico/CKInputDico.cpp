// Dictionary entries: local indexes onto the module's actions and combo bytes.
#include "K/KModules/KIL/KInputDico/CKInputDico.h"

#include <new>

#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KIL/CKInput.h"

// Turns the two counts an entry has in the game file into a table of module state indexes, then
// answers queries by local index through that table. Load takes consecutive runs from two cursors
// and advances them, so the order in which entries sharing cursors are loaded decides their
// indexes. GetAction serves actions and combos alike, while the threshold, time, mapping and text
// queries accept only indexes below the action count. The entry owns its table and borrows the
// module.
CKInputDico::~CKInputDico()
{
    delete[] m_pIndexes;
}

int CKInputDico::Save(IKFile* a_pFile, ESerializationType)
{
    // The table is not written, since Load rebuilds it from the cursors.
    uint8_t const au8Counts[2] = {m_u8ActionCount, m_u8ComboCount};
    return a_pFile->Write(au8Counts, 2) == 2 ? 1 : 0;
}

int CKInputDico::Load(IKFile* a_pFile, uint8_t a_u8ActionCount, uint8_t* a_pActionCursor, uint8_t* a_pComboCursor,
                      uint8_t a_u8ComboCount)
{
    // The old table goes first, so a failed reload leaves an empty entry instead of the previous
    // one.
    delete[] m_pIndexes;
    m_pIndexes = nullptr;
    m_u8ActionCount = 0;
    m_u8ComboCount = 0;
    m_pInput = g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr;
    uint8_t au8Counts[2];
    // The sums are done in int and cannot wrap at 255. With 6 module actions and the cursor at 4,
    // a count of 2 passes and 3 is refused.
    if (!KFileReadExact(a_pFile, au8Counts, 2) || *a_pActionCursor + au8Counts[0] > a_u8ActionCount ||
        *a_pComboCursor + au8Counts[1] > a_u8ComboCount ||
        (au8Counts[1] && a_u8ActionCount + *a_pComboCursor + au8Counts[1] - 1 > 255))
    {
        // The last: a combo state index that a byte of the table cannot hold.
        return 0;
    }
    int const iSize = au8Counts[0] + au8Counts[1];
    if (iSize)
    {
        m_pIndexes = new (std::nothrow) uint8_t[iSize];
        if (!m_pIndexes)
        {
            return 0;
        }
        for (int i = 0; i < au8Counts[0]; ++i)
        {
            m_pIndexes[i] = static_cast<uint8_t>(*a_pActionCursor + i);
        }
        // Combo bytes follow the action bytes in the module's state array.
        for (int i = 0; i < au8Counts[1]; ++i)
        {
            // With 6 module actions and the combo cursor at 1, the first combo gets index 7.
            m_pIndexes[au8Counts[0] + i] = static_cast<uint8_t>(a_u8ActionCount + *a_pComboCursor + i);
        }
    }
    // Counts are set once the table is complete, so after any refusal every local index is out of
    // range and the cursors have not moved.
    m_u8ActionCount = au8Counts[0];
    m_u8ComboCount = au8Counts[1];
    *a_pActionCursor = static_cast<uint8_t>(*a_pActionCursor + au8Counts[0]);
    *a_pComboCursor = static_cast<uint8_t>(*a_pComboCursor + au8Counts[1]);
    return 1;
}

uint8_t CKInputDico::GetAction(uint8_t i) const
{
    // An empty entry has a null table, but its counts of 0 stop every index here first.
    if (!m_pInput || !m_pInput->m_pStates || i >= m_u8ActionCount + m_u8ComboCount)
    {
        return 0;
    }
    return m_pInput->m_pStates[m_pIndexes[i]];
}

CKAction* CKInputDico::GetActionPointer(uint8_t i) const
{
    // Combo indexes pass this range too, so a caller that wants an action bounds i by the action
    // count first, as the methods below do.
    return m_pInput && i < m_u8ActionCount + m_u8ComboCount ? m_pInput->GetAction(m_pIndexes[i]) : nullptr;
}

uint8_t CKInputDico::GetActionThreshold(uint8_t i) const
{
    CKAction const* pAction = i < m_u8ActionCount ? GetActionPointer(i) : nullptr;
    return pAction ? pAction->GetFilterThreshold() : 0;
}

float CKInputDico::GetActionTimePressed(uint8_t i) const
{
    CKAction const* pAction = i < m_u8ActionCount ? GetActionPointer(i) : nullptr;
    return pAction ? pAction->m_fTimePressed : 0.0f;
}

void CKInputDico::GetActions(uint8_t* a_pOut) const
{
    // The caller's buffer needs room for m_u8ActionCount bytes; combos are not copied.
    for (uint8_t i = 0; i < m_u8ActionCount; ++i)
    {
        a_pOut[i] = GetAction(i);
    }
}

int CKInputDico::MapAction(uint8_t i, SMappingData& a_rOut) const
{
    CKAction const* pAction = i < m_u8ActionCount ? GetActionPointer(i) : nullptr;
    if (!pAction)
    {
        a_rOut = SMappingData();
        return 0;
    }
    // A non-null action was obtained through m_pInput, so the module needs no second test.
    return m_pInput->MapAction(pAction, a_rOut);
}

uint32_t CKInputDico::GetActionTextId(uint8_t i) const
{
    CKAction const* pAction = i < m_u8ActionCount ? GetActionPointer(i) : nullptr;
    return pAction ? m_pInput->LookForMappingLocalizedTextId(pAction) : 0xFFFFFFFF;
}

void CKInputDico::ActivateMappingConfig(ECommandMappingType a_eSlot) const
{
    for (uint8_t i = 0; i < m_u8ActionCount; ++i)
    {
        if (CKAction* pAction = GetActionPointer(i))
        {
            pAction->ActivateActionMappingConfig(a_eSlot);
        }
    }
}
