// The game's two menu interfaces: the menu outside the levels (44 fixed
// pairs and a sound dictionary) and the pause menu inside a level (9 pairs).
// They only fix their pairs and read their record; every action of theirs
// is the game manager's.
#pragma once

#include "Corlan2/K/KR5GameManager/CKR5FlashInterface.h"

class CKSoundDictionaryID;

class CKR5FlashMenuOutGame : public CKR5FlashInterface
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 224;
    static constexpr unsigned c_uIdent = KMakeIdent(12, 224);  // 14348
    static constexpr uint32_t c_uPairCount = 44;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKR5FlashInterface::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // the base record, then the dictionary
    uint32_t GetCompAttObjNb() const override { return c_uPairCount; }
    SCompAttObj* GetCompAttObjArray() const override { return const_cast<SCompAttObj*>(m_aPairs); }

    SCompAttObj m_aPairs[c_uPairCount] = {};
    CKSoundDictionaryID* m_pSoundDictionary = nullptr;
};

class CKR5FlashMenuInGame : public CKR5FlashInterface
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 226;
    static constexpr unsigned c_uIdent = KMakeIdent(12, 226);  // 14476
    static constexpr uint32_t c_uPairCount = 9;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKR5FlashInterface::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    uint32_t GetCompAttObjNb() const override { return c_uPairCount; }
    SCompAttObj* GetCompAttObjArray() const override { return const_cast<SCompAttObj*>(m_aPairs); }

    SCompAttObj m_aPairs[c_uPairCount] = {};
};
