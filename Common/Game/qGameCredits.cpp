// Game credits: line kinds, the stored forms, registration and the rebuild
// of the line list from a text table.
#include "Common/Game/qGameCredits.h"

#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

#include <cstring>

// Keeps a credits list as owned line objects, each pairing a kind label with a sentence from a
// localized text table. The list is filled either by loading or by AutoSetupText, which picks
// table ids by matching their '_' separated parts against lists of kinds and exclusions. Game
// registration is passed on from the credits to their sentence and lines, and a registered flag
// tells the rebuild and the destructor what state the lines are in. Lines have to be unregistered
// before they are freed.
qIMPLEMENT_CLASS(qCGameCreditsLine);
qIMPLEMENT_CLASS(qCGameCredits);
qIMPLEMENT_ENUM(qSGameCreditsLineType::EType, 267375283);

// Labels stand in the order of the enum values, and an index outside the range gives null. The
// label is also what a line stores as its type, so changing one affects saved data.
char const* qSGameCreditsLineType::GetLabel(int a_i)
{
    static char const* const s_aszLabels[] = {"BigTitle", "Title", "Name"};
    return a_i >= 0 && a_i < Count ? s_aszLabels[a_i] : nullptr;
}

void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSGameCreditsLineType::EType*)
{
    a_roMetaClass.SetName("qSGameCreditsLineType"_qs);
    a_roMetaClass.SetLabel("Game credits line type"_qs);
    // Value ids run on from the enum's own id: value 0 gets 267375284, value 1 gets 267375285.
    for (int i = 0; i < qSGameCreditsLineType::Count; ++i)
        a_roMetaClass.AddEnumValue(267375284u + static_cast<unsigned int>(i), i, "i"_qs,
                                   qCTStr<char>(qSGameCreditsLineType::GetLabel(i)));
}

// Returns the first list text matched by some part of the id, parts being split at '_'. List order
// wins over part order: with the list Title, Name the id "Name_Title" gives "Title". An empty
// result means no match, which callers test by length.
qCTStr<char> _qGameCreditFindInId(qCTStr<char> const& a_rsId, qCTBuffer<qCTString<char> const> const& a_rsList)
{
    // A null string is read as "", so the memory calls below get a valid pointer even when the
    // length is zero.
    char const* const szId = a_rsId.m_sz ? a_rsId.m_sz : "";
    unsigned int const uIdLength = a_rsId.GetLength();
    for (unsigned int t = 0; t < a_rsList.m_uLength; ++t)
    {
        qCTString<char> const& rsText = a_rsList.m_ptData[t];
        char const* const szText = rsText.m_sz ? rsText.m_sz : "";
        unsigned int const uTextLength = rsText.GetLength();
        unsigned int uStart = 0;
        for (;;)
        {
            // The search is bounded by the remaining length. After a trailing '_' that length is
            // 0, no separator is found, and the last part is empty.
            char const* const pSep = static_cast<char const*>(std::memchr(szId + uStart, '_', uIdLength - uStart));
            unsigned int const uEnd = pSep ? static_cast<unsigned int>(pSep - szId) : uIdLength;
            unsigned int const uPart = uEnd - uStart;
            // A part followed by '_' matches when the list text begins with it, so "Ti_01" finds
            // "Title"; the last part must equal the whole text. An empty part matches whatever
            // text is being tried. Lengths are compared first so that memcmp never reads past the
            // list text.
            bool const bMatch = uPart == 0 ||
                                (pSep ? uPart <= uTextLength && std::memcmp(szText, szId + uStart, uPart) == 0
                                      : uPart == uTextLength && std::memcmp(szText, szId + uStart, uPart) == 0);
            if (bMatch)
                return rsText;
            if (!pSep)
                break;
            uStart = uEnd + 1;
        }
    }
    return qCTStr<char>();
}

// ---------------------------------------------------------------- line

void qCGameCreditsLine::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Credits line"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

// Saving writes the type as its label. Data of minor version 0 holds a numeric index instead,
// which is turned into the label on loading, so the rest of the code sees one form only. The
// sentence follows in both forms.
bool qCGameCreditsLine::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    if (!qISerializable::Serialize(s))
        return false;
    if (!s.IsSaving() && s.GetLoadedClassInfo(c_uClassId).m_uMinor == 0)
    {
        unsigned int uKind = 0;
        if (!s.Serialize(uKind, nullptr))
            return false;
        // An index with no kind has no label to store.
        char const* const szLabel = uKind < 3 ? qSGameCreditsLineType::GetLabel(static_cast<int>(uKind)) : nullptr;
        if (!szLabel)
            return false;
        m_sLineType = qCTStr<char>(szLabel);
    }
    else if (!s.Serialize(m_sLineType, nullptr))
        return false;
    return m_oSentence.Serialize(s, nullptr);
}

// The sentence's text decides whether there is a name to show, but the name given is its id.
void qCGameCreditsLine::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_oSentence.GetText().IsEmpty())
        qISerializable::BuildShortName(a_rsOut);
    else
        a_rsOut = m_oSentence.GetId();
}

void qCGameCreditsLine::OnGameRegister() { m_oSentence.OnGameRegister(qCRscRequest::Default); }
void qCGameCreditsLine::OnPostGameRegister() { m_oSentence.OnPostGameRegister(); }
void qCGameCreditsLine::OnGameUnregister() { m_oSentence.OnGameUnregister(); }

void qCGameCreditsLine::SetTextId(qCTResourceRef<qCLocalText> const& a_roText, qCTStr<char> const& a_rsId)
{
    m_oSentence.Set(a_roText, a_rsId);
}

// ---------------------------------------------------------------- credits

void qCGameCredits::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Game Credits"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

qCGameCredits::~qCGameCredits()
{
    // Registered lines and sentence listen to the table's signal: leave it first.
    if (m_bRegistered)
        OnGameUnregister();
    _DeleteLines();
}

// Does not unregister anything, so lines that are registered must be taken through
// OnGameUnregister first. Clearing the vector lets it be filled again without stale pointers.
void qCGameCredits::_DeleteLines()
{
    // Lines come from the meta-class (loading or the rebuild): freed through it.
    for (qCGameCreditsLine* p : m_vpLines)
        qISerializer::_DestroyObject(p);
    m_vpLines.Clear();
}

// The stored order is base, table reference, sentence, lines, and reading must keep it. A failure
// in the first three returns before the present lines are touched.
bool qCGameCredits::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    if (!qISerializable::Serialize(s) || !m_rrCreditsText.Serialize(s, nullptr) ||
        !m_oCreditsSentence.Serialize(s, nullptr))
        return false;
    if (s.IsSaving())
        return qSTSerialize<qCTVector<qCGameCreditsLine*>>::Serialize(s, m_vpLines, nullptr);
    // The vector owns its lines, so those held so far are freed before the loaded ones take their
    // place.
    _DeleteLines();
    return qTLoadOwnedVector(s, m_vpLines);
}

void qCGameCredits::OnGameRegister()
{
    m_oCreditsSentence.OnGameRegister(qCRscRequest::Default);
    for (qCGameCreditsLine* p : m_vpLines)
        p->OnGameRegister();
    // Read by the destructor, to know whether to unregister, and by AutoSetupText, to know whether
    // new lines must be registered at once.
    m_bRegistered = true;
}

void qCGameCredits::OnPostGameRegister()
{
    m_oCreditsSentence.OnPostGameRegister();
    for (qCGameCreditsLine* p : m_vpLines)
        p->OnPostGameRegister();
}

// Runs in the reverse order of OnGameRegister: lines first, then the sentence.
void qCGameCredits::OnGameUnregister()
{
    for (qCGameCreditsLine* p : m_vpLines)
        p->OnGameUnregister();
    m_oCreditsSentence.OnGameUnregister();
    m_bRegistered = false;
}

// Rebuilds the lines from the table, in table order. An empty reference is stored but leaves the
// present lines alone; a table that does not reach the loaded state leaves the list empty.
void qCGameCredits::AutoSetupText(qCTResourceRef<qCLocalText> const& a_roText,
                                  qCTBuffer<qCTString<char> const> const& a_rsKinds,
                                  qCTBuffer<qCTString<char> const> const& a_rsExclusions)
{
    m_rrCreditsText = a_roText;
    if (m_rrCreditsText.IsEmpty())
        return;
    // Has to come before the deletion, which frees the lines without unregistering them.
    for (qCGameCreditsLine* p : m_vpLines)
        p->OnGameUnregister();
    _DeleteLines();
    if (!m_rrCreditsText.GetResource())
    {
        qCRscRequest const oRequest = qCRscRequest::Default;
        m_rrCreditsText.Load(&oRequest);
    }
    qCLocalText const* const pText = m_rrCreditsText.GetResource();
    if (pText && pText->GetResourceState() == qIResource::Loaded)
        for (unsigned int u = 0; u < pText->GetSentencesCount(); ++u)
        {
            qCTStr<char> const& rsId = pText->GetId(u);
            // Exclusions are tested first, so an id matching both lists gives no line.
            if (_qGameCreditFindInId(rsId, a_rsExclusions).GetLength())
                continue;
            qCTStr<char> const sKind = _qGameCreditFindInId(rsId, a_rsKinds);
            if (sKind.GetLength() == 0)
                continue;
            qCGameCreditsLine* const pLine = qCTRegisterClass<qCGameCreditsLine>::MetaClass()->CreateObjectPtrT<qCGameCreditsLine>();
            // The type is the text from the kinds list, not the part of the id: with the kinds
            // BigTitle, Title, Name the id "Title_01" fails on the first and yields "Title".
            pLine->m_sLineType = sKind;
            pLine->SetTextId(m_rrCreditsText, rsId);
            // When the credits are already registered, their own OnGameRegister has gone by, so a
            // line made now is registered here. Otherwise it waits for that call.
            if (m_bRegistered)
                pLine->OnGameRegister();
            m_vpLines.AddParam(pLine);
        }
    m_rrCreditsText.Unload();
}
