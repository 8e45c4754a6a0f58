// The figurine shader of the generated tree: listed by the shaders archive
// under the name the progression menu asks for, a pixel-shader graph that
// reads back with its diffuse tint and no specular output, and its GLSL
// beside it for the GL back end.
#include <gtest/gtest.h>

#include <filesystem>

#include "Common/Render/q2dGraph.h"
#include "Common/Render/q2dGraphPlug.h"
#include "Common/Render/qShader.h"
#include "Common/Resource/qArchiveManager.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "tools/qContentMake/qContentManifest_testutil.h"
#include "tools/qContentMake/qContentTree_testutil.h"

namespace
{
qCContentManifestAdd const s_oFigurineShaderRows(
    {{"shaders", "Z4_DiffuseNS_Figurine.px.ot", &qContentClassOf<qCShader>, "progression menu, figurine viewer"}},
    {{"@shaders/Z4_DiffuseNS_Figurine.gl.px", "progression menu, figurine shader's fragment source"},
     {"@shaders/Z4_DiffuseNS_Figurine.gl.vx", "progression menu, figurine shader's vertex source"}});

class qCContentFigurineShaderTest : public qCContentTreeTest
{
};
} // namespace

TEST_F(qCContentFigurineShaderTest, TheMenusShaderIsAGraphOfTheShadersArchiveWithItsGlslBeside)
{
    qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(c_rrFigurineShader);
    ASSERT_NE(pEntry, nullptr) << "the shaders archive lists the figurine shader";
    EXPECT_TRUE(std::filesystem::is_regular_file(PathOf("@shaders/Z4_DiffuseNS_Figurine.gl.px")));
    EXPECT_TRUE(std::filesystem::is_regular_file(PathOf("@shaders/Z4_DiffuseNS_Figurine.gl.vx")));

    qCPixelShaderFxGraph oGraph;
    ASSERT_TRUE(oGraph.LoadFromFile(qCTStr<char>(PathOf("@shaders/Z4_DiffuseNS_Figurine.px.ot").c_str())));
    EXPECT_STREQ(oGraph.m_sName.m_sz, "Z4_DiffuseNS_Figurine");
    EXPECT_NE(oGraph.FindInPlugByName("inNormal3"_qs), nullptr);
    auto const* const pDiffuse = dynamic_cast<qC2dGraphPlugColor const*>(oGraph.FindOutPlugByName("outDiffuse"_qs));
    ASSERT_NE(pDiffuse, nullptr);
    EXPECT_EQ(pDiffuse->m_tDefaultValue, qCColor(0.8f, 0.55f, 0.25f, 1.0f));
    EXPECT_NE(oGraph.FindOutPlugByName("outAlpha"_qs), nullptr);
    // Diffuse only: no specular colour or exponent.
    EXPECT_EQ(oGraph.FindOutPlugByName("outSpec"_qs), nullptr);
    EXPECT_EQ(oGraph.FindOutPlugByName("specExponent"_qs), nullptr);
}
