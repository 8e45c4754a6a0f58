// The localisation manager (12, 59): the texts of the current language by
// index, the platform-requirement (TRC) texts by TRC id, both as 16-bit
// strings, and the text variables that texts show between two '%'. Sizes and
// variables come with the game file, the language table and characters with
// a global text file. An existing object for the loader, found through the
// yellow pages. Main thread only.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CKUErrorReporting;

inline constexpr uint32_t c_u32LocTrcBit = 0x40000000;  // a text id naming a TRC text
inline constexpr uint32_t c_u32LocNoText = 0xFFFFFFFF;

extern uint16_t const g_wszNoDefined[];      // "-NO-TRC-D\u452CFINED": a TRC id not in the table
extern uint16_t const g_wszNoTRC[];          // "-NO-TRC-": a TRC entry without text
extern uint16_t const g_wszNoTextDefined[];  // "-NO-TEXT-D\u452CFINED": an index beyond the table

struct SLocVar
{
    uint32_t m_u32Value;
    uint32_t m_u32Id;  // GetIdFromString of the variable's name
};

class CLocManager : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 59;
    static constexpr uint32_t c_u32MaxLanguages = 16;
    // Variable replacement: references tracked per text, result length, name length.
    static constexpr uint32_t c_u32MaxReferences = 11;
    static constexpr uint32_t c_u32MaxResult = 351;
    static constexpr uint32_t c_u32MaxName = 63;

    CLocManager() = default;
    ~CLocManager() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void DestroyGame() override;  // the characters, then every table
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned GetSerializationFlags() const override { return 0; }
    // Type 1: sizes and variables; type 3: languages and characters. A bad
    // file answers 0 and leaves the manager as it was.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    virtual void UpdateLocalizedData(bool, CKUErrorReporting*) {}
    virtual void DestroyLocalizedData();

    // Null for 0xFFFFFFFF or before a language is loaded.
    uint16_t const* GetText(uint32_t a_u32Id) const;
    // The text with its variables replaced (at most 351 characters), cut to
    // a_u32Size - 1 characters and terminated; empty for no text. Nothing
    // without room.
    void GetText(uint32_t a_u32Id, uint16_t* a_pOut, uint32_t a_u32Size);
    // In place, within a buffer of a_u32Size characters; at most 11 references
    // and 351 characters; a name longer than 63 characters names no variable.
    bool ReplaceVarsInText(uint16_t* a_pText, uint32_t a_u32Size);

    uint32_t TRCTextsCount() const { return m_ui32NbTrcIds; }
    uint32_t TextsCount() const { return m_ui32NbTexts; }
    uint32_t VarsCount() const { return m_ui32NbVars; }
    bool IsTRCIdDefined(uint32_t a_u32Id) const;
    uint32_t GetTRCId(uint32_t a_u32Index) const;  // 0xFFFFFFFF out of range
    uint32_t GetGreatTRCId() const;                 // compared as signed; 0xFFFFFFFF for none
    uint32_t GetVarIndex(char const* a_szName) const;  // 0xFFFFFFFF for none or null
    bool IsVarDefined(char const* a_szName) const { return GetVarIndex(a_szName) != c_u32LocNoText; }
    uint32_t GetVarValue(uint32_t a_u32Index) const;  // 0 out of range
    // By index: the host hears of it; both forms make the 2D texts refresh.
    bool SetVarValue(uint32_t a_u32Index, uint32_t a_u32Value);
    bool SetVarValue(char const* a_szName, uint32_t a_u32Value);
    uint32_t GetLocSystemLanguage() const;

    void DestroyGameLocalizedData();  // not loaded; both character buffers freed
    void DestroyLevelLocalizedData() {}

    uint16_t* m_pwTextChars = nullptr;
    uint16_t* m_pwTrcChars = nullptr;
    uint16_t** m_vpwTrcTexts = nullptr;  // m_ui32NbTrcEntries entries, null for no text
    uint16_t** m_vpwTexts = nullptr;     // m_ui32NbTexts entries, null for an empty text
    uint32_t m_ui32CurrentLanguage = 0;
    uint32_t m_ui32SystemLanguage = 1;
    uint16_t m_ui16NbLanguages = 0;
    uint32_t m_aui32LanguageIds[c_u32MaxLanguages] = {};
    uint32_t m_aui32LanguageCodes[c_u32MaxLanguages] = {};
    uint32_t* m_vui32TrcIds = nullptr;   // m_ui32NbTrcEntries entries
    uint32_t m_ui32NbTrcEntries = 0;
    uint32_t m_ui32NbTrcIds = 0;         // the bound of TRC ids
    bool m_bLoaded = false;
    SLocVar* m_vVars = nullptr;
    uint32_t m_ui32NbVars = 0;
    uint32_t m_ui32NbTexts = 0;

private:
    bool LoadGame(IKFile* a_pFile);
    bool LoadGlobalTexts(IKFile* a_pFile);
    void FreeTables();
    uint16_t const* Lookup(uint32_t a_u32Id, bool a_bEmptyForMissing) const;
    void RefreshTexts() const;
};

char const* KUGetSystemLanguageName(uint32_t a_u32Index);  // null from index 8
uint16_t* KUAllocWString(uint16_t const* a_pText);           // a copy to free with std::free; null for null
