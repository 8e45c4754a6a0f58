// Level objects that read the program's setting sources as text at game
// start: one key of an INI file under the resource root, or one switch of
// the command line; script methods compare what was found with an authored
// value. They write nothing and parse nothing. Main thread only.
#pragma once

#include "Common/Engine/qGameObject.h"

class qCConfigFileEntryGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCConfigFileEntryGo, qIImmaterialGo, 140872323)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;     // game object, file, section, entry, expected
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // appends "<section>-<entry>" when both are set
    // Reads only with a file, a section and an expected value; a file name
    // with a ".." component, or an absolute one while the resource root is
    // empty, would leave the root and reads nothing.
    void GameStart() override;

    bool Sc_HasExpectedValue() const { return m_sReadValue.Equals(m_sExpectedValue); }
    bool Sc_HasNotExpectedValue() const { return !Sc_HasExpectedValue(); }
    qCTStr<char> GetReadValue() const { return m_sReadValue; }

    qCTString<char> m_sFileName;                        // relative to the resource root
    qCTString<char> m_sSection;
    qCTString<char> m_sEntry;
    qCTString<char> m_sExpectedValue;

private:
    qCTString<char> m_sReadValue;
};

class qCCommandLineArgGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCCommandLineArgGo, qIImmaterialGo, 140872316)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr qCTStr<char> c_sCommandLineArgGoNotFound = "<not found>"_qs;

    bool Serialize(qISerializer& a_roSerializer) override;     // game object, name, expected
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // appends "<name>=<expected>" or "<name>"
    void GameStart() override;                          // the rest of the first matching argument

    bool Sc_IsInCommandLine() const { return !m_sFoundValue.Equals(c_sCommandLineArgGoNotFound); }
    bool Sc_IsNotInCommandLine() const { return !Sc_IsInCommandLine(); }
    bool Sc_HasExpectedValue() const { return m_sArgName.GetLength() && m_sFoundValue.Equals(m_sArgExpectedValue); }
    bool Sc_HasNotExpectedValue() const { return !m_sArgName.GetLength() || !m_sFoundValue.Equals(m_sArgExpectedValue); }
    qCTStr<char> GetFoundValue() const { return m_sFoundValue; }

    qCTString<char> m_sArgName;                         // the switch text before its value, "-level=" say
    qCTString<char> m_sArgExpectedValue;

private:
    qCTString<char> m_sFoundValue;                      // empty before the first start
};
