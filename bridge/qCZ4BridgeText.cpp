// The game engine's text table: its text ids are the rows of an engine text
// table, written as decimal numbers, loaded at set-up.
#include "Common/Kernel/qStringFormat.h"
#include "Common/Localization/qLocalText.h"
#include "bridge/qCZ4Bridge.h"

namespace
{
// Empty until set-up loads it; released at tear-down, with the libraries
// still up.
qCTResourceRef<qCLocalText>& _GrabKTextRef()
{
    static qCTResourceRef<qCLocalText>& g_oKTextRef = *new qCTResourceRef<qCLocalText>;
    return g_oKTextRef;
}
}  // namespace

void qCZ4Bridge::_LoadTextTable()
{
    qCTResourceRef<qCLocalText>& roRef = _GrabKTextRef();
    roRef = qCTResourceRef<qCLocalText>("Texts"_qs, "KTexts~GAM.xls"_qs);
    roRef.Load();
}

void qCZ4Bridge::_ReleaseTextTable()
{
    _GrabKTextRef().Unload();
}

qCTString<char> qCZ4Bridge::GetStringFromTextId(unsigned int a_uTextId)
{
    qCTString<char> sText;
    if (a_uTextId == 0xFFFFFFFFu)
        return sText;
    qCLocalText const* const pTable = _GrabKTextRef().GetResource();
    // A table the archives do not list answers as an empty default one.
    if (!pTable || pTable->IsDefaultLoaded())
    {
        sText._AddStr("KTexts not loaded"_qs);
        return sText;
    }
    qCTString<char> sId;
    qStringBlindFormat(sId, "{}", a_uTextId);
    unsigned int const uIndex = pTable->FindIndexFromId(sId);
    if (uIndex == qCLocalText::c_uNotFound)
    {
        qStringBlindFormat(sText, "Text #{} not found in KTexts", a_uTextId);
        return sText;
    }
    sText._AddStr(pTable->GetSentence(uIndex));
    return sText;
}
