// Test help for the particle renderer kinds: a settings file as the text
// saver lays it out, with the object's own values written by hand, so that
// two fields read in each other's place fail a test.
#pragma once

#include <string>

// a_szClassLine: "name[id](1.n)" of the settings class; a_szValues: its fields,
// the active switch of the renderer base first, one "type|=value" line each.
inline std::string qRendererSettingsText(char const* a_szClassLine, char const* a_szValues)
{
    return std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=4\n*Class0=") + a_szClassLine +
           "<[79644801]\n*Class1=qI3dParticleRendererSetting[79644801](1.0)<[79609644]\n"
           "*Class2=qIRsSettings[79609644](1.0)<[1941868]\n*Class3=qISerializable[1941868](1.0)\n*Objects=0\n"
           "Object=C0\n{\n" +
           a_szValues + "}\n";
}
