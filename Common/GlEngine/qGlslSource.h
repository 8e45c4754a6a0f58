// What the GLSL module hands the compiler and reads back from a linked
// program, kept apart from any GL call: the texts of one shader source (the
// version header and the define block), the defines of a variant, the
// fragment output names, the cut of array uniform names and the table of
// texture units handed out per uniform location.
#pragma once

#include "Common/Kernel/qString.h"

class qCShaderCompileParam;
class qCShaderCompileParamOut;

// The fragment outputs bound to colour attachments 0 to 3.
extern char const* const c_aszGlslFragOutputs[4];

// The texts glShaderSource receives for one shader, in order: the version
// header, the define block, the source. A source that starts with "#version"
// is handed over alone. The parts point into the source and into this record.
class qCGlslSourceParts
{
public:
    qCGlslSourceParts() = default;
    qCGlslSourceParts(qCGlslSourceParts const&) = delete;
    qCGlslSourceParts& operator=(qCGlslSourceParts const&) = delete;

    char const* m_aszParts[3] = {nullptr, nullptr, nullptr};
    unsigned int m_uCount = 0;
    qCTString<char> m_sDefineBlock;
};

// "#define " + each define without its "-D" + "\n", then every '=' of the
// block made a blank. The defines are a null-terminated list.
void qGlslBuildDefineBlock(char const* const* a_ppszDefines, qCTString<char>& a_rsOut);
void qGlslAssembleSource(qCTStr<char> const& a_rsSource, char const* const* a_ppszDefines,
                         qCGlslSourceParts& a_roOut);
// The key's defines, then "-DQ_GLSL=1" when asked (every source but a cooked
// per-variant one).
void qGlslBuildVariantDefines(qCShaderCompileParam const& a_roKey, bool a_bAddGlslDefine,
                              qCShaderCompileParamOut& a_roOut);
// An active uniform's name up to its first '[': "lights[0]" is "lights".
void qGlslCutUniformName(char* a_szName);

// Texture units handed out per uniform location since the last unbind.
class qCGlslTextureUnits
{
public:
    static constexpr unsigned int c_uTableSize = 2048;

    qCGlslTextureUnits();                   // every entry -1

    // The unit of the location, a new one on first use; -1 (no unit) for a
    // location outside the table.
    int GetUnit(int a_iLocation);
    // Every entry back to -1 (those up to the highest location); nothing handed out.
    void Reset();
    unsigned int GetCount() const { return m_uCount; }
    unsigned int GetHighestLocation() const { return m_uHighestLocation; }

    int m_aiUnits[c_uTableSize];
    unsigned int m_uCount = 0;
    unsigned int m_uHighestLocation = 0;
};
