// The game credits: an ordered list of localized lines, each with a kind
// (big title, title, name), drawn from one text table, and the editing
// operation that rebuilds the list from the table's sentence ids. The credits
// own their lines; registration follows the owner's scene registration.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Localization/qLocalSentence.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qEnumMetaClass.h"
#include "Common/Serialization/qSerializable.h"

struct qSGameCreditsLineType
{
    enum EType : int { BigTitle = 0, Title = 1, Name = 2, Count = 3 };
    static char const* GetLabel(int a_i);                  // null outside 0..2
};
template <> inline constexpr unsigned int qTEnumClassId<qSGameCreditsLineType::EType> = 267375283;
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSGameCreditsLineType::EType*);

class qCGameCreditsLine : public qISerializable
{
    qDECLARE_CLASS(qCGameCreditsLine, qISerializable, 267374858)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // Minor 0 stored a u32 kind index (outside 0..2 fails); later the label.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    virtual void OnGameRegister();
    virtual void OnPostGameRegister();
    virtual void OnGameUnregister();
    void SetTextId(qCTResourceRef<qCLocalText> const& a_roText, qCTStr<char> const& a_rsId);

    qCTString<char> m_sLineType;
    qCLocalSentence m_oSentence;
};

class qCGameCredits : public qISerializable
{
    qDECLARE_CLASS(qCGameCredits, qISerializable, 267374861)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCGameCredits() = default;
    qCGameCredits(qCGameCredits const&) = delete;
    qCGameCredits& operator=(qCGameCredits const&) = delete;
    ~qCGameCredits() override;                             // unregisters when registered, deletes the lines
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;  // table, own sentence, the lines as owned objects
    void OnGameRegister();
    void OnPostGameRegister();
    void OnGameUnregister();
    void AutoSetupText(qCTResourceRef<qCLocalText> const& a_roText, qCTBuffer<qCTString<char> const> const& a_rsKinds,
                       qCTBuffer<qCTString<char> const> const& a_rsExclusions);
    void _DeleteLines();

    qCTResourceRef<qCLocalText> m_rrCreditsText;
    qCLocalSentence m_oCreditsSentence;
    qCTVector<qCGameCreditsLine*> m_vpLines;
    bool m_bRegistered = false;
};

// The first text of the list one of the id's "_"-separated parts matches
// (a part followed by another: the text begins with it; the last part: equal
// to it; an empty part: any text); empty without a match.
qCTStr<char> _qGameCreditFindInId(qCTStr<char> const& a_rsId, qCTBuffer<qCTString<char> const> const& a_rsList);
