// The configuration-file entry and command-line argument objects.
#include "Common/Game/qSettingsSourceGo.h"

#include <cstring>

#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qConfigFile.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Serialization/qSerializer.h"

// Two level objects that take a text from outside the level at GameStart and keep it until the
// next one; the script methods then only compare the kept text with the authored one. The config
// entry empties its text first and fills it after the path check, the open and the key read have
// all succeeded, so a failure leaves it empty. The command-line object stores a marker text when
// nothing matches, which keeps a switch found without a value apart from a missing one.
qIMPLEMENT_CLASS(qCConfigFileEntryGo);
qIMPLEMENT_CLASS(qCCommandLineArgGo);

namespace qSettingsSourceGoLocal
{
void SetSourceClass(qCMetaClass& a_roMetaClass, qCTStr<char> const& a_rsLabel)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel(a_rsLabel);
    a_roMetaClass.SetIcon("Editor/Icon/16-file-page.png"_qs);
}

// Whether a component of the path is "..", with either separator, or the
// path is absolute where no root comes before it.
bool LeavesItsRoot(qCTStr<char> const& a_rsPath, qCTStr<char> const& a_rsRoot)
{
    char const* const sz = a_rsPath.m_sz;
    unsigned int const uLength = a_rsPath.GetLength();
    // GameStart puts the name behind the root, so under a root "Root/" the name "/Settings.ini"
    // still lands below it. With an empty root the name is the whole path, and a leading separator
    // or a drive colon in second place decides where it points.
    if (!a_rsRoot.GetLength() && uLength && (sz[0] == '/' || sz[0] == '\\' || (uLength > 1 && sz[1] == ':')))
        return true;
    unsigned int uStart = 0;
    // Runs one step past the last character, so that the end of the text closes the last component
    // as well; otherwise the name ".." alone would get through. At that step u < uLength is false
    // and sz[u] is not read.
    for (unsigned int u = 0; u <= uLength; ++u)
    {
        if (u < uLength && sz[u] != '/' && sz[u] != '\\')
            continue;
        // In "Config/../../Outside.ini" the second component starts at 7 and the separator is at
        // 9: 9 - 7 = 2, both characters are dots, so the path is refused. A component such as
        // "..." has length 3 and passes.
        if (u - uStart == 2 && sz[uStart] == '.' && sz[uStart + 1] == '.')
            return true;
        uStart = u + 1;
    }
    return false;
}
} // namespace qSettingsSourceGoLocal

// ----------------------------------------------------------- config entry

void qCConfigFileEntryGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qSettingsSourceGoLocal::SetSourceClass(a_roMetaClass, "Config file entry"_qs);
    qCConfigFileEntryGo const o;
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 140872324, "m_sFileName"_qs, qLogicGoOffset(o, o.m_sFileName));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 140872325, "m_sSection"_qs, qLogicGoOffset(o, o.m_sSection));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 140872326, "m_sEntry"_qs, qLogicGoOffset(o, o.m_sEntry));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 140872327, "m_sExpectedValue"_qs,
                                         qLogicGoOffset(o, o.m_sExpectedValue));
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qTRegisterMethod(a_roMetaClass, &qCConfigFileEntryGo::Sc_HasExpectedValue, 140872328, "Sc_HasExpectedValue"_qs);
    qTRegisterMethod(a_roMetaClass, &qCConfigFileEntryGo::Sc_HasNotExpectedValue, 140872329,
                     "Sc_HasNotExpectedValue"_qs);
}

bool qCConfigFileEntryGo::Serialize(qISerializer& a_roSerializer)
{
    // The order is the stored format: swapping two fields would load existing data into the wrong
    // members. The chain stops at the first failure and leaves the later fields as they were.
    return qCGameObject::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sFileName, "")
           && a_roSerializer.Serialize(m_sSection, "") && a_roSerializer.Serialize(m_sEntry, "")
           && a_roSerializer.Serialize(m_sExpectedValue, "");
}

void qCConfigFileEntryGo::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (!m_sSection.GetLength() || !m_sEntry.GetLength())
    {
        qCGameObject::BuildShortName(a_rsOut);
        return;
    }
    a_rsOut._AddStr(m_sSection);
    a_rsOut += "-";
    a_rsOut._AddStr(m_sEntry);
}

void qCConfigFileEntryGo::GameStart()
{
    qCGameObject::GameStart();
    // Emptied before the early returns, so a restart that can't read doesn't keep the value of the
    // start before.
    m_sReadValue.Clear();
    qCTStr<char> const sRoot = g_oArchiveManager.GetRootDirectory();
    // With no expected value nothing is read, and Sc_HasExpectedValue then compares empty with
    // empty and answers true. An empty m_sEntry does not stop the read.
    if (!m_sFileName.GetLength() || !m_sSection.GetLength() || !m_sExpectedValue.GetLength()
        || qSettingsSourceGoLocal::LeavesItsRoot(m_sFileName, sRoot))
        return;
    // The two parts are joined without adding a separator, so a root that is set has to end with
    // one.
    qCTString<char> sPath = sRoot;
    sPath += m_sFileName.m_sz;
    qCConfigFile oFile;
    if (!oFile.Open(sPath))
        return;
    // Whatever a failed read left in the output is dropped, so failure reads as empty text.
    if (!oFile.ReadString(m_sSection.m_sz, m_sEntry.m_sz, m_sReadValue))
        m_sReadValue.Clear();
}

// ----------------------------------------------------------- command line

void qCCommandLineArgGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qSettingsSourceGoLocal::SetSourceClass(a_roMetaClass, "Command line argument"_qs);
    qCCommandLineArgGo const o;
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 140872317, "m_sArgName"_qs, qLogicGoOffset(o, o.m_sArgName));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 140872318, "m_sArgExpectedValue"_qs,
                                         qLogicGoOffset(o, o.m_sArgExpectedValue));
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qTRegisterMethod(a_roMetaClass, &qCCommandLineArgGo::Sc_IsInCommandLine, 140872319, "Sc_IsInCommandLine"_qs);
    // The number identifies the member in a lookup, so it must stay with its method; it need not
    // follow the order of registration.
    qTRegisterMethod(a_roMetaClass, &qCCommandLineArgGo::Sc_IsNotInCommandLine, 140872322, "Sc_IsNotInCommandLine"_qs);
    qTRegisterMethod(a_roMetaClass, &qCCommandLineArgGo::Sc_HasExpectedValue, 140872320, "Sc_HasExpectedValue"_qs);
    qTRegisterMethod(a_roMetaClass, &qCCommandLineArgGo::Sc_HasNotExpectedValue, 140872321,
                     "Sc_HasNotExpectedValue"_qs);
}

bool qCCommandLineArgGo::Serialize(qISerializer& a_roSerializer)
{
    return qCGameObject::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sArgName, "")
           && a_roSerializer.Serialize(m_sArgExpectedValue, "");
}

void qCCommandLineArgGo::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (!m_sArgName.GetLength())
    {
        qCGameObject::BuildShortName(a_rsOut);
        return;
    }
    a_rsOut._AddStr(m_sArgName);
    if (m_sArgExpectedValue.GetLength())
    {
        a_rsOut += "=";
        a_rsOut._AddStr(m_sArgExpectedValue);
    }
}

void qCCommandLineArgGo::GameStart()
{
    qCGameObject::GameStart();
    qCCommandLine const* const pCommandLine = *qCCommandLine::_GrabPointer();
    // For "-autolevel=Forest" the name "-autolevel=" yields "Forest". A switch that matches whole,
    // such as "-FAST", yields an empty text and not null, so it still counts as present.
    char const* const szFound = pCommandLine ? pCommandLine->FindValue(m_sArgName) : nullptr;
    m_sFoundValue = szFound ? qCTStr<char>(szFound) : c_sCommandLineArgGoNotFound;
}
