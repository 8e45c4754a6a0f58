// Stored records written by hand, in the text form, for the tests that pin a
// class's field order with data its own writer did not make. The class table
// is fixed: the record's class C0, the component settings base C1,
// serializable C2, picker C3, value picker C4, value union C5, then the
// caller's further classes from C6 on.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// "Name[id](1.minor)<[parent]" for the class table.
inline std::string qEntityHandClass(char const* a_szName, unsigned int a_uId, unsigned int a_uMinor, unsigned int a_uParent)
{
    return std::string(a_szName) + "[" + std::to_string(a_uId) + "](1." + std::to_string(a_uMinor) + ")<[" +
           std::to_string(a_uParent) + "]";
}

// One object of class C0 holding a_sBody, with the fixed class table.
inline std::string qEntityHandRecord(std::string const& a_sClass0, std::string const& a_sBody,
                                     std::vector<std::string> const& a_vExtraClasses = {})
{
    std::vector<std::string> v = {a_sClass0,
                                  "qIEntityCpntSettings[207651625](1.3)<[1941868]",
                                  "qISerializable[1941868](1.0)",
                                  "qCEntityCpntPicker[228062177](1.0)<[1941868]",
                                  "qCEntityCpntValuePicker[228062178](1.1)<[1941868]",
                                  "qCEntityValueUnion[228062179](1.2)<[1941868]"};
    v.insert(v.end(), a_vExtraClasses.begin(), a_vExtraClasses.end());
    std::string s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=" + std::to_string(v.size()) + "\n";
    for (std::size_t u = 0; u < v.size(); ++u)
        s += "*Class" + std::to_string(u) + "=" + v[u] + "\n";
    return s + "*Objects=0\nObject=C0\n{\n" + a_sBody + "}\n";
}

inline std::string qEntityHandPicker(char const* a_szName) { return std::string("=C3\n{\ns|=") + a_szName + "\ns|=\n}\n"; }

// The base part of component settings "Cpnt" at minor 3: enabled, not
// auto-activated, not savable, editor flag, no text, no activation links.
inline std::string qEntityHandSettingsBase()
{
    return "s|=Cpnt\nb|=1\nb|=0\nb|=0\nb|=1\ns|=\n" + qEntityHandPicker("") + qEntityHandPicker("") + qEntityHandPicker("");
}

// A component settings record of the class a_szClass at a_uMinor: the base
// part, then a_sOwn.
inline std::string qEntityHandSettings(char const* a_szClass, unsigned int a_uId, unsigned int a_uMinor, std::string const& a_sOwn,
                                       std::vector<std::string> const& a_vExtraClasses = {})
{
    return qEntityHandRecord(qEntityHandClass(a_szClass, a_uId, a_uMinor, 207651625), qEntityHandSettingsBase() + a_sOwn,
                             a_vExtraClasses);
}

// A value picker of the value a_iValueId of a_szCpnt, its default a union
// with a different number in each field: type a_iType, float 0.25, int 7,
// bool a_cBool, vector (1, 2, 3), colour (0.5, 0.25, 0.125, 1), no strings.
inline std::string qEntityHandValuePicker(char const* a_szCpnt, int a_iValueId, int a_iType, char a_cBool = '0')
{
    return std::string("=C4\n{\ns|=") + a_szCpnt + "\ni|=" + std::to_string(a_iValueId) + "\n=C5\n{\ni|=" +
           std::to_string(a_iType) + "\nf|=0.25\ni|=7\nb|=" + a_cBool +
           "\nf|=1\nf|=2\nf|=3\nf|r=0.5\nf|g=0.25\nf|b=0.125\nf|a=1\ns|=\ns|=\ns|=\n}\n}\n";
}

// A vector of a_vElements, each an object text that starts with "=C".
inline std::string qEntityHandVector(std::vector<std::string> const& a_vElements)
{
    std::string s = "u|Vector.Length=" + std::to_string(a_vElements.size()) + "\n";
    for (std::size_t u = 0; u < a_vElements.size(); ++u)
        s += "Vector[" + std::to_string(u) + "]" + a_vElements[u];
    return s;
}

// A graphic object locator of class C<a_uClass> on the component a_szCpnt at
// the point a_szPoint, its offset counting a_iFirst to a_iFirst + 15.
inline std::string qEntityHandLocator(unsigned int a_uClass, char const* a_szCpnt, char const* a_szPoint, int a_iFirst = 0)
{
    std::string s = "=C" + std::to_string(a_uClass) + "\n{\n" + qEntityHandPicker(a_szCpnt) + "s|=" + a_szPoint + "\n";
    for (int i = 0; i < 16; ++i)
        s += "f|value[]=" + std::to_string(a_iFirst + i) + "\n";
    return s + "}\n";
}
