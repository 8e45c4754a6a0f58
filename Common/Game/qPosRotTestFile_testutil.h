// A text object file written by hand for a class placed by position and
// rotation: its class line (name, id and version), the placed part's classes
// and fields at their defaults, further classes numbered from 8 (C8, C9...),
// then the class's own fields as given.
#pragma once

#include <string>
#include <vector>

inline std::string qPosRotHandWrittenFile(char const* a_szClass, std::vector<std::string> const& a_vExtraClasses,
                                          std::string const& a_sFields)
{
    std::string s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=" + std::to_string(8 + a_vExtraClasses.size()) +
                    "\n*Class0=" + a_szClass +
                    "<[5488622]\n*Class1=qCPosRotGo[5488622](1.1)<[6034]\n*Class2=qCGameObject[6034](1.11)<[6033]\n"
                    "*Class3=qIGameObject[6033](1.0)<[45427]\n*Class4=qIGameComposite[45427](1.0)<[45428]\n"
                    "*Class5=qIGameAtom[45428](1.1)<[836570]\n*Class6=qISynchronizable[836570](1.1)<[1941868]\n"
                    "*Class7=qISerializable[1941868](1.0)\n";
    for (size_t u = 0; u < a_vExtraClasses.size(); ++u)
        s += "*Class" + std::to_string(8 + u) + "=" + a_vExtraClasses[u] + "\n";
    return s + "*Objects=0\nObject=C0\n{\nb|SyncAllowed=0\ns|=\ns|=\nb|=0\nb|=1\nb|=1\nb|=1\nu|=0\nu|=0\nb|=0\n"
               "f|=0\nf|=0\nf|=0\nf|=0\nf|=0\nf|=0\nf|=1\n" +
           a_sFields + "}\n";
}
