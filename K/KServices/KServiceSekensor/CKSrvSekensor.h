// The sequence service (1, 10): owns the level's text sequences, runs at most
// one of them (the current one) each frame and ends it after its last block;
// holds the subtitles switch and the sequences' input dictionary. Main thread.
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"

class CKInputDico;
class CKSekens;

class CKSrvSekensor : public IKService
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 10;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 641
    static constexpr uint32_t c_u32CapacityStep = 5;

    // Messages to the service (data: the sequence index's 32 bits) and to a sequence.
    static constexpr unsigned short c_u16MsgBegin = 0x0F00;
    static constexpr unsigned short c_u16MsgEnd = 0x0F01;
    static constexpr unsigned short c_u16MsgSekensBegin = 0x2701;
    static constexpr unsigned short c_u16MsgSekensEnd = 0x2702;

    CKSrvSekensor();
    CKSrvSekensor(CKSrvSekensor const&) = delete;
    CKSrvSekensor& operator=(CKSrvSekensor const&) = delete;
    ~CKSrvSekensor() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKService::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the array freed, none current
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;  // 0x0F00, 0x0F01
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    // Type 0: the sequence references (0 when cut short, a count beyond the
    // bytes left or a reference of another kind); type 2: every sequence's.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Start() override {}
    void Stop() override;    // ends the current sequence, keeping its index
    void Pause() override;   // the current box hidden
    void Resume() override;  // shown again, unless subtitle only with subtitles off
    void Update(IKTime* a_pTime) override;
    int InitializeService() override;  // registered, subtitles on
    void DestroyService() override;
    void UpdateLocalizedData(bool a_bFlag, CKUErrorReporting* a_pErrors) override;

    virtual void RecursiveSekensReach(uint8_t a_u8Mode, void* a_pData);
    // The configuration's dictionary of "Sekensor"; null without that dictionary.
    virtual void SetInputConfig(uint8_t a_u8Config);
    virtual bool AddSekens(CKSekens* a_pSekens);
    virtual bool BeginSekens(uint32_t a_u32Index);  // ends the current one first
    virtual bool BeginSekens(CKSekens* a_pSekens);
    virtual bool EndSekens();
    virtual bool EndSekens(CKSekens* a_pSekens);  // only the current one
    virtual bool PreviousSekens();
    virtual bool NextSekens();

    uint32_t SekensCount() const { return m_u32Count; }
    // The sequence at the index; null when there is none.
    virtual CKSekens* GetSekens(int32_t a_i32Index) const;
    // The index of the sequence being shown; -1 when none.
    virtual int32_t GetCurrentSekens() const { return m_i32Current; }
    CKInputDico* GetInputDico() const { return m_pInputDico; }
    bool IsSekensEnded() const;  // true when none is current
    bool IsCurrentSekensNotEndedAndUsedByFlash() const;
    // The subtitles switch (the game's options); a current subtitle-only
    // sequence's box follows it at once.
    void ActivateSubTitles(bool a_bOn);
    bool AreSubTitlesActive() const { return m_bSubTitles; }

private:
    CKSekens** m_ppSekens = nullptr;
    uint32_t m_u32Capacity = c_u32CapacityStep;
    uint32_t m_u32Count = 0;
    int32_t m_i32Current = -1;
    CKInputDico* m_pInputDico = nullptr;
    bool m_bSubTitles = false;
};
