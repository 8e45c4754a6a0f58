// An input dictionary entry: the actions and combos one game-code group reads
// by local index, for one input configuration. Entry i below the action
// count is a global action index; the entries after it are combo state
// indexes (module action count + combo index).
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"
#include "K/KModules/KIL/KMapping/IKMapping.h"

class CKAction;
class CKInput;
class IKFile;

class CKInputDico
{
public:
    virtual ~CKInputDico();
    virtual unsigned GetClassType() const { return 9; }
    virtual unsigned GetClassID() const { return 5; }
    virtual void Destroy() {}
    virtual int Save(IKFile* a_pFile, ESerializationType);  // the two counts
    // The two counts, then the table from the running cursors; 0 when the file
    // ends or the entry runs past the module's actions or combos (a_u8ComboCount).
    virtual int Load(IKFile* a_pFile, uint8_t a_u8ActionCount, uint8_t* a_pActionCursor, uint8_t* a_pComboCursor,
                     uint8_t a_u8ComboCount = 255);

    uint8_t GetAction(uint8_t i) const;  // 0 out of range
    CKAction* GetActionPointer(uint8_t i) const;
    uint8_t GetActionThreshold(uint8_t i) const;
    float GetActionTimePressed(uint8_t i) const;
    void GetActions(uint8_t* a_pOut) const;
    int MapAction(uint8_t i, SMappingData& a_rOut) const;
    uint32_t GetActionTextId(uint8_t i) const;
    void ActivateMappingConfig(ECommandMappingType a_eSlot) const;

    uint8_t m_u8ActionCount = 0;
    uint8_t m_u8ComboCount = 0;
    uint8_t* m_pIndexes = nullptr;
    CKInput* m_pInput = nullptr;
};
