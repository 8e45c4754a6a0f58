// The localisation manager: its file forms, lookups and text variables.
#include "K/KCore/CLocManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/KGlobal.h"

// Turns text ids into 16-bit strings and replaces variable references in them with decimal values.
// Data arrives in two steps: LoadGame brings the counts and variables and drops the old tables,
// then LoadGlobalTexts builds the text tables to those counts. Between the two steps m_bLoaded is
// false and Lookup returns null. Both loaders read into locals and change the members only after
// the last read has succeeded. The text tables hold pointers into two character buffers, so tables
// and buffers have to be replaced together.
K_REGISTER_CLASS(CLocManager, CLocManager::c_uClassType, CLocManager::c_uClassID, 1);

uint16_t const g_wszNoDefined[] = {'-', 'N', 'O', '-', 'T', 'R', 'C', '-', 'D', 0x452C, 'F', 'I', 'N', 'E', 'D', 0};
uint16_t const g_wszNoTRC[] = {'-', 'N', 'O', '-', 'T', 'R', 'C', '-', 0};
uint16_t const g_wszNoTextDefined[] = {'-', 'N', 'O', '-', 'T', 'E', 'X', 'T', '-', 'D', 0x452C, 'F', 'I', 'N', 'E', 'D', 0};

namespace
{
char const* const g_KUaszSystemLanguageName[8] = {"Francais", "Anglais",  "Allemand",  "Espagnol",
                                                  "Japonais", "Italien", "Portugais", "hollandais"};

// Checks a count from the file against the bytes left before anything is allocated for it. The
// product is formed in 64 bits: 0xFFFFFFFF entries of 8 bytes make 34359738360, which would wrap
// in 32 bits and could pass.
bool LocManagerFits(IKFile* a_pFile, uint64_t a_u64Count, uint64_t a_u64Each)
{
    return a_u64Count * a_u64Each <= static_cast<uint64_t>(KFileBytesLeft(a_pFile));
}

template <class T>
T* LocManagerAlloc(uint32_t a_u32Count)
{
    // A count of zero still allocates one element, because calloc may return null for zero size
    // and the callers take null as failure. The zeroed memory also lets entries start as null.
    return static_cast<T*>(std::calloc(a_u32Count ? a_u32Count : 1, sizeof(T)));
}

// One character block of a global text file: the character count, then the
// entries (with their TRC ids when a_pIds is given), each a length and that
// many characters ending with their zero. The block's characters go to
// a_rpChars (count + 1, zero at the end), each entry's text to a_ppTexts.
bool LocManagerReadBlock(IKFile* a_pFile, uint32_t a_u32Entries, uint32_t* a_pIds, uint16_t** a_ppTexts,
                         uint16_t*& a_rpChars)
{
    uint32_t u32Chars = 0;
    // The smallest entry is its length alone, 4 bytes, or 8 with an id, so an entry count too
    // large for the file is refused before the loop.
    if (!KFileReadExact(a_pFile, &u32Chars, 4) || !LocManagerFits(a_pFile, u32Chars, 2) ||
        !LocManagerFits(a_pFile, a_u32Entries, a_pIds ? 8 : 4))
    {
        return false;
    }
    // The extra zeroed character ends the buffer even if the entries use fewer characters than the
    // block announced.
    a_rpChars = static_cast<uint16_t*>(std::calloc(size_t(u32Chars) + 1, sizeof(uint16_t)));
    if (!a_rpChars)
    {
        return false;
    }
    uint32_t u32Used = 0;
    for (uint32_t i = 0; i < a_u32Entries; ++i)
    {
        uint32_t u32Length = 0;
        // u32Used never exceeds u32Chars, so the subtraction cannot wrap. With 5 characters
        // announced and 3 used, a length of 2 is accepted and 3 is refused.
        if ((a_pIds && !KFileReadExact(a_pFile, &a_pIds[i], 4)) || !KFileReadExact(a_pFile, &u32Length, 4) ||
            u32Length > u32Chars - u32Used)
        {
            // The buffer stays in a_rpChars on failure, and the caller has to free it.
            return false;
        }
        a_ppTexts[i] = nullptr;
        if (u32Length == 0)
        {
            continue;
        }
        uint16_t* pText = a_rpChars + u32Used;
        if (!KFileReadExact(a_pFile, pText, u32Length * 2) || pText[u32Length - 1] != 0)
        {
            return false;  // a text ends with the zero its length counts
        }
        a_ppTexts[i] = pText;
        u32Used += u32Length;
    }
    return true;
}
}  // namespace

CLocManager::~CLocManager()
{
    DestroyGame();
}

void CLocManager::DestroyGameLocalizedData()
{
    // The text tables still point into the buffers freed below, so the flag has to be false from
    // here on: Lookup tests it before it reads either table.
    m_bLoaded = false;
    std::free(m_pwTextChars);
    std::free(m_pwTrcChars);
    m_pwTextChars = nullptr;
    m_pwTrcChars = nullptr;
}

void CLocManager::DestroyLocalizedData()
{
    DestroyGameLocalizedData();
}

void CLocManager::FreeTables()
{
    // Frees the pointer arrays alone; the strings they point to belong to the character buffers.
    std::free(m_vpwTexts);
    std::free(m_vpwTrcTexts);
    std::free(m_vui32TrcIds);
    std::free(m_vVars);
    m_vpwTexts = nullptr;
    m_vpwTrcTexts = nullptr;
    m_vui32TrcIds = nullptr;
    m_vVars = nullptr;
}

void CLocManager::DestroyGame()
{
    DestroyGameLocalizedData();
    FreeTables();
    // The counts must drop to zero with the tables, because GetVarIndex and GetVarValue test only
    // the count before they read m_vVars.
    m_ui32NbTexts = 0;
    m_ui32NbTrcEntries = 0;
    m_ui32NbTrcIds = 0;
    m_ui32NbVars = 0;
}

int CLocManager::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    switch (a_eType)
    {
    case eSerializationGame: return LoadGame(a_pFile) ? 1 : 0;
    case eSerializationGlobalTexts: return LoadGlobalTexts(a_pFile) ? 1 : 0;
    // Other serialization types have nothing to read here and count as success.
    default: return 1;
    }
}

bool CLocManager::LoadGame(IKFile* a_pFile)
{
    uint32_t au32Counts[4] = {0, 0, 0, 0};  // TRC id bound, TRC entries, variables, texts
    if (!KFileReadExact(a_pFile, au32Counts, sizeof au32Counts) || !LocManagerFits(a_pFile, au32Counts[2], 8))
    {
        return false;
    }
    SLocVar* pVars = LocManagerAlloc<SLocVar>(au32Counts[2]);
    // SLocVar is two 32-bit fields, value then id, and is read straight from the file at 8 bytes
    // each. Three variables therefore take 24 bytes after the four counts.
    if (!pVars || !KFileReadExact(a_pFile, pVars, au32Counts[2] * 8))
    {
        std::free(pVars);
        return false;
    }
    // The text tables are made with the first global texts, whose entries bound their size.
    DestroyGame();
    // DestroyGame has just zeroed these counts, so they can only be set after it. The manager
    // stays not loaded until LoadGlobalTexts succeeds.
    m_ui32NbTrcIds = au32Counts[0];
    m_ui32NbTrcEntries = au32Counts[1];
    m_ui32NbVars = au32Counts[2];
    m_ui32NbTexts = au32Counts[3];
    m_vVars = pVars;
    return true;
}

bool CLocManager::LoadGlobalTexts(IKFile* a_pFile)
{
    uint16_t u16Languages = 0;
    uint32_t au32Ids[c_u32MaxLanguages], au32Codes[c_u32MaxLanguages];
    // The language count is checked before the two reads because it sizes them into fixed arrays
    // of 16. The last test asks for the least the two blocks can take: 40 TRC entries and 200
    // texts need 40 * 8 + 200 * 4 = 1120 bytes.
    if (!KFileReadExact(a_pFile, &u16Languages, 2) || u16Languages > c_u32MaxLanguages ||
        !KFileReadExact(a_pFile, au32Ids, u16Languages * 4u) || !KFileReadExact(a_pFile, au32Codes, u16Languages * 4u) ||
        !LocManagerFits(a_pFile, uint64_t(m_ui32NbTrcEntries) * 8 + uint64_t(m_ui32NbTexts) * 4, 1))
    {
        return false;
    }
    uint32_t* pTrcIds = LocManagerAlloc<uint32_t>(m_ui32NbTrcEntries);
    auto** ppTrcTexts = LocManagerAlloc<uint16_t*>(m_ui32NbTrcEntries);
    auto** ppTexts = LocManagerAlloc<uint16_t*>(m_ui32NbTexts);
    uint16_t* pTrcChars = nullptr;
    uint16_t* pTextChars = nullptr;
    // The chain stops at the first failure, with the TRC block read before the text block as they
    // lie in the file. Pointers not reached are still null, which the cleanup can pass to free.
    bool bRead = pTrcIds && ppTrcTexts && ppTexts &&
                 LocManagerReadBlock(a_pFile, m_ui32NbTrcEntries, pTrcIds, ppTrcTexts, pTrcChars) &&
                 LocManagerReadBlock(a_pFile, m_ui32NbTexts, nullptr, ppTexts, pTextChars);
    if (!bRead)
    {
        for (void* p : {static_cast<void*>(pTrcIds), static_cast<void*>(ppTrcTexts), static_cast<void*>(ppTexts),
                        static_cast<void*>(pTrcChars), static_cast<void*>(pTextChars)})
        {
            std::free(p);
        }
        return false;
    }
    // The old data goes only now that the new set is complete. The variables in m_vVars are left
    // alone and keep their values across a change of texts.
    DestroyGameLocalizedData();
    std::free(m_vui32TrcIds);
    std::free(m_vpwTrcTexts);
    std::free(m_vpwTexts);
    m_vui32TrcIds = pTrcIds;
    m_vpwTrcTexts = ppTrcTexts;
    m_vpwTexts = ppTexts;
    m_pwTrcChars = pTrcChars;
    m_pwTextChars = pTextChars;
    m_ui16NbLanguages = u16Languages;
    std::memcpy(m_aui32LanguageIds, au32Ids, u16Languages * 4u);
    std::memcpy(m_aui32LanguageCodes, au32Codes, u16Languages * 4u);
    // Set last, after the new tables and buffers are in place, because DestroyGameLocalizedData
    // has cleared it.
    m_bLoaded = true;
    return true;
}

bool CLocManager::IsTRCIdDefined(uint32_t a_u32Id) const
{
    if (a_u32Id >= m_ui32NbTrcIds || !m_vui32TrcIds)
    {
        return false;
    }
    for (uint32_t i = 0; i < m_ui32NbTrcEntries; ++i)
    {
        if (m_vui32TrcIds[i] == a_u32Id)
        {
            return true;
        }
    }
    return false;
}

uint32_t CLocManager::GetTRCId(uint32_t a_u32Index) const
{
    return m_vui32TrcIds && a_u32Index < m_ui32NbTrcEntries ? m_vui32TrcIds[a_u32Index] : c_u32LocNoText;
}

uint32_t CLocManager::GetGreatTRCId() const
{
    uint32_t u32Great = c_u32LocNoText;
    for (uint32_t i = 0; m_vui32TrcIds && i < m_ui32NbTrcEntries; ++i)
    {
        // The start value is -1 when read as signed, so the first id is taken by the equality
        // test, whatever its sign. With 0x80000001 and then 5, the first is taken and then
        // replaced by 5, since it counts as negative.
        if (u32Great == c_u32LocNoText || static_cast<int32_t>(m_vui32TrcIds[i]) > static_cast<int32_t>(u32Great))
        {
            u32Great = m_vui32TrcIds[i];
        }
    }
    return u32Great;
}

uint16_t const* CLocManager::Lookup(uint32_t a_u32Id, bool a_bEmptyForMissing) const
{
    // 0xFFFFFFFF also has the TRC bit set, so it must be ruled out before that bit is tested.
    if (a_u32Id == c_u32LocNoText || !m_bLoaded)
    {
        return nullptr;
    }
    if (a_u32Id & c_u32LocTrcBit)
    {
        // Id 0x40000005 becomes TRC id 5, which is searched for among the ids; it is not an index
        // into the table.
        uint32_t u32Trc = a_u32Id & ~c_u32LocTrcBit;
        if (!IsTRCIdDefined(u32Trc))
        {
            return g_wszNoDefined;
        }
        for (uint32_t i = 0; i < m_ui32NbTrcEntries; ++i)
        {
            if (m_vui32TrcIds[i] == u32Trc)
            {
                return m_vpwTrcTexts[i] ? m_vpwTrcTexts[i] : g_wszNoTRC;
            }
        }
        return g_wszNoDefined;
    }
    if (a_u32Id < m_ui32NbTexts)
    {
        // A text stored with length zero has a null entry, so a valid index can return null too.
        return m_vpwTexts[a_u32Id];
    }
    return a_bEmptyForMissing ? nullptr : g_wszNoTextDefined;
}

uint16_t const* CLocManager::GetText(uint32_t a_u32Id) const
{
    // References between percent signs are left as they are. A pointer to a loaded text is valid
    // only until the next load or destroy frees the character buffers, so longer use needs a copy,
    // for instance from KUAllocWString.
    return Lookup(a_u32Id, false);
}

void CLocManager::GetText(uint32_t a_u32Id, uint16_t* a_pOut, uint32_t a_u32Size)
{
    if (!a_pOut || a_u32Size == 0)
    {
        return;
    }
    // Replaced at full length, then cut: a reference cut in two would show.
    uint16_t awText[c_u32MaxResult + 1];
    // Asks for null on an index beyond the table, so the caller's buffer ends up empty and does
    // not show the placeholder text.
    uint16_t const* pText = Lookup(a_u32Id, true);
    size_t uLength = pText ? WStringLen(pText) : 0;
    uLength = uLength < c_u32MaxResult ? uLength : c_u32MaxResult;
    if (uLength)
    {
        std::memcpy(awText, pText, uLength * sizeof(uint16_t));
    }
    awText[uLength] = 0;
    ReplaceVarsInText(awText, c_u32MaxResult + 1);
    uLength = WStringLen(awText);
    // One place is kept for the zero: a buffer of 10 receives at most 9 characters.
    uLength = uLength < a_u32Size - 1 ? uLength : a_u32Size - 1;
    if (uLength)
    {
        std::memcpy(a_pOut, awText, uLength * sizeof(uint16_t));
    }
    a_pOut[uLength] = 0;
}

bool CLocManager::ReplaceVarsInText(uint16_t* a_pText, uint32_t a_u32Size)
{
    if (!a_pText || a_u32Size == 0)
    {
        return true;
    }
    // The result is built apart from the source because a value can be longer than its reference
    // and would overwrite text not yet read.
    uint16_t awResult[c_u32MaxResult + 1];
    uint32_t u32Length = 0;
    auto Put = [&](uint16_t a_wChar) {
        // Characters beyond the limit are dropped while the scan goes on, so the result is cut,
        // not refused.
        if (u32Length < c_u32MaxResult)
        {
            awResult[u32Length++] = a_wChar;
        }
    };
    uint32_t u32References = 0;
    uint32_t i = 0;
    while (i < a_u32Size && a_pText[i] != 0)
    {
        // In "HP %LIFE% left" with LIFE at 42, i stops at 3 and j at 8, the name is 8 - 3 - 1 = 4
        // characters long, and the result is "HP 42 left". After 11 references a percent sign is
        // copied like any other character, as is one with no partner.
        if (a_pText[i] == '%' && u32References < c_u32MaxReferences)
        {
            uint32_t j = i + 1;
            while (j < a_u32Size && a_pText[j] != 0 && a_pText[j] != '%')
            {
                ++j;
            }
            if (j < a_u32Size && a_pText[j] == '%')
            {
                ++u32References;
                uint32_t u32NameLength = j - i - 1;
                uint32_t u32Index = c_u32LocNoText;
                if (u32NameLength <= c_u32MaxName)
                {
                    char szName[c_u32MaxName + 1];
                    for (uint32_t k = 0; k < u32NameLength; ++k)
                    {
                        // Only the low byte of each 16-bit character is kept, to match the char
                        // names that GetIdFromString takes.
                        szName[k] = static_cast<char>(a_pText[i + 1 + k] & 0xFF);
                    }
                    szName[u32NameLength] = '\0';
                    u32Index = GetVarIndex(szName);
                }
                // A reference to an unknown or overlong name disappears, percent signs included,
                // and still counts towards the limit.
                if (u32Index != c_u32LocNoText)
                {
                    char szValue[16];
                    // Values print as signed, so 0xFFFFFFFF shows as -1. The longest,
                    // "-2147483648", takes 11 characters and a zero, which fits in 16.
                    std::snprintf(szValue, sizeof szValue, "%d", static_cast<int>(m_vVars[u32Index].m_u32Value));
                    for (char const* p = szValue; *p; ++p)
                    {
                        Put(static_cast<uint16_t>(*p));
                    }
                }
                i = j + 1;
                continue;
            }
        }
        Put(a_pText[i]);
        ++i;
    }
    uint32_t u32Copy = u32Length < a_u32Size - 1 ? u32Length : a_u32Size - 1;
    if (u32Copy)
    {
        std::memcpy(a_pText, awResult, u32Copy * sizeof(uint16_t));
    }
    a_pText[u32Copy] = 0;
    return true;
}

uint32_t CLocManager::GetVarIndex(char const* a_szName) const
{
    if (!a_szName)
    {
        return c_u32LocNoText;
    }
    // Variables are stored by id without their names, so the name is turned into an id first. If
    // two entries share an id, the first one is found.
    uint32_t u32Id = GetIdFromString(a_szName);
    for (uint32_t i = 0; i < m_ui32NbVars; ++i)
    {
        if (m_vVars[i].m_u32Id == u32Id)
        {
            return i;
        }
    }
    return c_u32LocNoText;
}

uint32_t CLocManager::GetVarValue(uint32_t a_u32Index) const
{
    return a_u32Index < m_ui32NbVars ? m_vVars[a_u32Index].m_u32Value : 0;
}

void CLocManager::RefreshTexts() const
{
    IKModule* pGraphic = g_pYellowPages ? g_pYellowPages->GetGraphicModule<IKModule>() : nullptr;
    // The cast of a null pointer is null, so a missing registry, a missing module and a module
    // without this interface all end here without effect.
    if (auto* pServices = dynamic_cast<IKGraphicLoopServices*>(pGraphic))
    {
        pServices->RecursiveNodeReach(3, nullptr);
    }
}

bool CLocManager::SetVarValue(uint32_t a_u32Index, uint32_t a_u32Value)
{
    if (a_u32Index >= m_ui32NbVars)
    {
        return false;
    }
    // Stored before the host and the texts are told, so that both find the new value if they read
    // it back.
    m_vVars[a_u32Index].m_u32Value = a_u32Value;
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnLocVarValueModified();
    }
    RefreshTexts();
    return true;
}

bool CLocManager::SetVarValue(char const* a_szName, uint32_t a_u32Value)
{
    uint32_t u32Index = GetVarIndex(a_szName);
    if (u32Index == c_u32LocNoText)
    {
        return false;
    }
    // Writes the value directly; calling the index form here instead would also notify the host.
    m_vVars[u32Index].m_u32Value = a_u32Value;
    RefreshTexts();
    return true;
}

uint32_t CLocManager::GetLocSystemLanguage() const
{
    // Tries the system language's code first, then code 1. Each pass runs from the last language
    // down, so the highest index wins among equal codes. With codes 1, 3, 5, system code 3 gives
    // index 1, while 7 matches nothing and falls back to index 0 through code 1. Index 0 is also
    // the answer when neither code is found.
    for (uint32_t u32Code : {m_ui32SystemLanguage, 1u})
    {
        for (uint32_t i = m_ui16NbLanguages; i-- > 0;)
        {
            if (m_aui32LanguageCodes[i] == u32Code)
            {
                return i;
            }
        }
    }
    return 0;
}

char const* KUGetSystemLanguageName(uint32_t a_u32Index)
{
    return a_u32Index < 8 ? g_KUaszSystemLanguageName[a_u32Index] : nullptr;
}

uint16_t* KUAllocWString(uint16_t const* a_pText)
{
    if (!a_pText)
    {
        return nullptr;
    }
    // The terminating zero is counted in, so a text of 3 characters takes 8 bytes. A failed
    // allocation returns null, just as a null text does.
    size_t uBytes = (WStringLen(a_pText) + 1) * sizeof(uint16_t);
    auto* pCopy = static_cast<uint16_t*>(std::malloc(uBytes));
    if (pCopy)
    {
        std::memcpy(pCopy, a_pText, uBytes);
    }
    return pCopy;
}
