/*
 * Splits into two independent halves, text preparation and texture unit bookkeeping. For the text,
 * qGlslAssembleSource decides whether a source needs a header and has qGlslBuildDefineBlock write
 * the defines into the same record its part pointers refer to, so record and source must outlive
 * those pointers. For the units, GetUnit fills a table by location and raises two counters, which
 * Reset relies on to clear no more than was used.
 */
#include "Common/GlEngine/qGlslSource.h"

#include "Common/Render/qShaderCompileParam.h"

char const* const c_aszGlslFragOutputs[4] = {"fragOutColor", "fragOutColor2", "fragOutColor3", "fragOutColor4"};

void qGlslBuildDefineBlock(char const* const* a_ppszDefines, qCTString<char>& a_rsOut)
{
    a_rsOut.Clear();
    for (char const* const* pp = a_ppszDefines; pp && *pp; ++pp)
    {
        const qCTStr<char> sDefine(*pp);
        a_rsOut += "#define ";
        a_rsOut._AddStr(sDefine + 2u);      // a define shorter than "-D" adds nothing
        a_rsOut += "\n";
    }
    // Runs once over the finished block, so "-DA=B=C" ends up as "#define A B C".
    a_rsOut.Replace('=', ' ');
}

void qGlslAssembleSource(qCTStr<char> const& a_rsSource, char const* const* a_ppszDefines,
                         qCGlslSourceParts& a_roOut)
{
    a_roOut.m_uCount = 0;
    a_roOut.m_sDefineBlock.Clear();
    static const qCTStr<char> sVersion("#version");
    // The length is compared first, so a source shorter than the eight characters of "#version" is
    // never read past its end.
    const bool bOwnVersion = a_rsSource.GetLength() >= sVersion.GetLength() &&
                             qCTStr<char>(a_rsSource.m_sz, sVersion.GetLength()) == sVersion;
    if (!bOwnVersion)
    {
        a_roOut.m_aszParts[a_roOut.m_uCount++] = "#version 150\n";
        qGlslBuildDefineBlock(a_ppszDefines, a_roOut.m_sDefineBlock);
        // The pointer is taken only once the block is complete, since growing the string could
        // move its buffer.
        if (a_roOut.m_sDefineBlock.GetLength())
            a_roOut.m_aszParts[a_roOut.m_uCount++] = a_roOut.m_sDefineBlock.m_sz;
    }
    a_roOut.m_aszParts[a_roOut.m_uCount++] = a_rsSource.m_sz;
}

void qGlslBuildVariantDefines(qCShaderCompileParam const& a_roKey, bool a_bAddGlslDefine,
                              qCShaderCompileParamOut& a_roOut)
{
    a_roKey.BuildCompileParams(a_roOut);
    if (a_bAddGlslDefine)
        a_roOut.Add("-DQ_GLSL=1");
}

void qGlslCutUniformName(char* a_szName)
{
    for (char* p = a_szName; *p; ++p)
        if (*p == '[')
        {
            *p = 0;
            return;
        }
}

int qCGlslTextureUnits::GetUnit(int a_iLocation)
{
    // The table is indexed by location: one beyond it would be written past its end.
    if (a_iLocation < 0 || a_iLocation >= static_cast<int>(c_uTableSize))
        return -1;
    int& riUnit = m_aiUnits[a_iLocation];
    if (riUnit == -1)
    {
        riUnit = static_cast<int>(m_uCount++);
        // Reset clears no further than this mark, so it must rise with each new highest location.
        if (static_cast<unsigned int>(a_iLocation) > m_uHighestLocation)
            m_uHighestLocation = static_cast<unsigned int>(a_iLocation);
    }
    return riUnit;
}

qCGlslTextureUnits::qCGlslTextureUnits()
{
    for (int& ri : m_aiUnits)
        ri = -1;
}

void qCGlslTextureUnits::Reset()
{
    // Only locations up to the highest one can hold a unit.
    for (unsigned int i = 0; i <= m_uHighestLocation; ++i)
        m_aiUnits[i] = -1;
    m_uCount = 0;
    m_uHighestLocation = 0;
}
