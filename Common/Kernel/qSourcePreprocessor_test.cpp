/*
 * Runs small shader sources, written to a test folder, through the preprocessor and compares
 * output, result and error text. Most tests go through the fixture's Run, which writes main.glsl
 * and parses it with the one preprocessor object of that test; repeated runs therefore also depend
 * on each parse resetting the state of the last. The remaining cases call OpenShaderFile with a
 * directory list, or the text helpers directly.
 */
#include "Common/Kernel/qSourcePreprocessor.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Kernel/qFile_testutil.h"

namespace
{
std::string SSourcePreprocessor(qCTStr<char> const& a_rs) { return std::string(a_rs.m_sz, a_rs.GetLength()); }
// The result points into the string passed in, so a temporary may be used only within the same
// full expression.
qCTStr<char> QSourcePreprocessor(std::string const& a_s) { return qCTStr<char>(a_s.c_str()); }

class qCSourcePreprocessorTest : public ::testing::Test
{
protected:
    qCTestFolder m_oFolder;
    qCSourcePreprocessor m_oPreprocessor;
    qCTString<char> m_sOutput;

    // Writes the main file (and the given includes) and preprocesses it.
    bool Run(std::string const& a_sSource, bool a_bConditions = true, char const* const* a_ppszOptions = nullptr)
    {
        qCTestFolder::Write(m_oFolder / "main.glsl", a_sSource);
        // Needed because OpenShaderFile appends to the output and never empties it.
        m_sOutput.Clear();
        return m_oPreprocessor.OpenShaderFile(QSourcePreprocessor(m_oFolder / "main.glsl"), m_sOutput, a_ppszOptions, a_bConditions);
    }
    std::string Output() const { return SSourcePreprocessor(m_sOutput); }
    std::string Errors() const { return SSourcePreprocessor(m_oPreprocessor.m_sErrors); }
};

TEST_F(qCSourcePreprocessorTest, KeepsActiveLinesAndPassesOtherDirectives)
{
    qCTestFolder::Write(m_oFolder / "common.glsl", "#define SHARED 1\nfloat shared; // note\n");
    EXPECT_TRUE(Run("#version 330\n"
                    "   // only a comment\n"
                    "\n"
                    "  #  include \"common.glsl\"  \n"
                    "\tvec4 color; // trailing\n"
                    "#ifdef SHARED\n"
                    "shared_on\n"
                    "#else\n"
                    "shared_off\n"
                    "#endif\n"
                    "#define\tTABBED 2\n"
                    "#define FN(x) (x)\n"
                    "#define\tFNT(x) (x)\n"
                    "#ifdef FN(x)\n"
                    "fn_recorded\n"
                    "#endif\n"
                    "#ifdef FNT(x)\n"
                    "fnt_recorded\n"
                    "#endif\n"
                    "#undef SHARED\n"
                    "#ifndef SHARED\n"
                    "undefined_now\n"
                    "#endif\n"
                    "#extension GL_foo : enable\n"));
    // The tab after define becomes a space for TABBED, which is recorded, but stays for FNT, which
    // is passed on as it was. So "FN(x)" is found by ifdef and "FNT(x)" is not. The undef line
    // changes the table and leaves no line here.
    EXPECT_EQ(Output(), "#version 330\n"
                        "#define SHARED 1\n"
                        "float shared; \n"
                        "vec4 color; \n"
                        "shared_on\n"
                        "#define TABBED 2\n"
                        "#define FN(x) (x)\n"
                        "#define\tFNT(x) (x)\n"
                        "fn_recorded\n"
                        "undefined_now\n"
                        "#extension GL_foo : enable\n");
    EXPECT_EQ(Errors(), "");
}

TEST_F(qCSourcePreprocessorTest, WithoutConditionsOnlyIncludesAreFollowed)
{
    qCTestFolder::Write(m_oFolder / "inc.glsl", "included\n");
    // With conditions off, both branches and their directives are copied, and only the include
    // line is replaced by the file's text.
    EXPECT_TRUE(Run("#if 0\nkept\n#else\nalso\n#endif\n#include \"inc.glsl\"\n#define X 1\n", false));
    EXPECT_EQ(Output(), "#if 0\nkept\n#else\nalso\n#endif\nincluded\n#define X 1\n");
}

TEST_F(qCSourcePreprocessorTest, EvaluatesConditions)
{
    // "-Ifolder" must be passed over, and LEVEL is given twice to show which value stays.
    char const* const aszOptions[] = {"-DFLAG", "-DLEVEL=3", "-DNAME=abc", "-Ifolder", "-DLEVEL=4", nullptr};
    struct
    {
        char const* m_szCondition;
        bool m_bTrue;
        char const* m_szError;              // the message, or empty
    } const aCases[] = {
        {"1", true, ""},
        {"0", false, ""},
        {"UNDEFINED", false, ""},
        {"LEVEL == 4", true, ""},           // the later option wins
        {"LEVEL != 4", false, ""},
        {"NAME == abc", true, ""},
        {"LEVEL >= 4", true, ""},
        {"LEVEL > 4", false, ""},
        {"LEVEL <= 3", false, ""},
        {"LEVEL < 5", true, ""},
        {"1+2 == 3", true, ""},
        {"LEVEL+1 == 5", true, ""},
        {"LEVEL + 1 == 5", false, ""},      // blanks keep a part of a sum from naming a macro
        {"0 && 1 || 1", true, ""},          // split at "||" first
        {"1 && 0", false, ""},
        {"1 && 1 && 2", true, ""},
        {"LEVEL", false, "Use #ifdef instead of #if for defines"},
        {"FLAG", false, "#if does not references a value"},
        {"defined(FLAG)", false, "#if does not handle defined() function"},
        {"LEVEL )", false, "#if does not handle parenthesis"},
        {"LEVEL - 1 == 3", false, "Value cannot contain * / - ( )"},
        {"2*2 == 4", false, "Value cannot contain * / - ( )"},
    };
    // In "LEVEL + 1 == 5" the sum splits into "LEVEL " and " 1". The first finds no macro and
    // counts as 0, so the left side is "1" and the comparison fails. Without the blanks it is 4 +
    // 1 and holds.
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCondition);
        bool const bResult = Run(std::string("#if ") + c.m_szCondition + "\nyes\n#else\nno\n#endif\n", true, aszOptions);
        // A case with an error also gives "no": the condition counts as false and the parse reads
        // on to the end before it fails.
        EXPECT_EQ(Output(), c.m_bTrue ? "yes\n" : "no\n");
        EXPECT_EQ(bResult, c.m_szError[0] == 0);
        if (c.m_szError[0])
        {
            EXPECT_NE(Errors().find(std::string("Error : ") + c.m_szError + " at "), std::string::npos) << Errors();
        }
    }
    // Checks the whole error line once, with the condition's text after "at".
    Run("#if LEVEL\n#endif\n", true, aszOptions);
    EXPECT_EQ(Errors(), "Error : Use #ifdef instead of #if for defines at LEVEL\n");
    // A name followed by blanks is not the name.
    EXPECT_TRUE(Run("#ifdef FLAG \nyes\n#endif\n#ifdef FLAG\nfound\n#endif\n", true, aszOptions));
    EXPECT_EQ(Output(), "found\n");
}

TEST_F(qCSourcePreprocessorTest, ElifChainsKeepExactlyOneBranch)
{
    // For A=0, B=0, C=1 the three entries end as [1, 1, 1] at "c", and the else turns the last to
    // 0. For A=1 the first entry becomes 0 at the first elif, which drops b, c and none even
    // though B and C hold.
    struct
    {
        char const* m_szDefines;
        char const* m_szOutput;
    } const aCases[] = {
        {"#define A 1\n#define B 1\n#define C 1\n", "a\nafter\n"},
        {"#define A 0\n#define B 1\n#define C 1\n", "b\nafter\n"},
        {"#define A 0\n#define B 0\n#define C 1\n", "c\nafter\n"},
        {"#define A 0\n#define B 0\n#define C 0\n", "none\nafter\n"},
    };
    for (auto const& c : aCases)
    {
        // A bare defined name is an error in a condition: compare values instead.
        std::string const sDefines = c.m_szDefines;
        // The define lines are active code and are written out too, so they are part of the
        // expected output.
        EXPECT_TRUE(Run(sDefines + "#if A == 1\na\n#elif B == 1\nb\n#elif C == 1\nc\n#else\nnone\n#endif\nafter\n"));
        EXPECT_EQ(Output(), sDefines + c.m_szOutput);
    }
    // Nested inside an inactive branch, a whole chain stays inactive.
    EXPECT_TRUE(Run("#if 0\n#if 1\nx\n#elif 1\ny\n#else\nz\n#endif\n#else\nouter\n#endif\n"));
    // The outer if leaves 0 at the bottom of the stack, so x, y and z are dropped whatever the
    // entries above say. The inner endif removes both entries of its chain; had it left one, the
    // outer else would turn the wrong entry.
    EXPECT_EQ(Output(), "outer\n");
}

TEST_F(qCSourcePreprocessorTest, UnbalancedConditionsAreErrors)
{
    // The first three are logged while reading and name the directive. The last is found only
    // after the whole parse and names the file.
    struct
    {
        char const* m_szSource;
        char const* m_szError;
    } const aCases[] = {
        {"#else\nx\n", "Error : #else without #if at else\n"},
        {"#endif\nx\n", "Error : #endif without #if at endif\n"},
        {"#elif 1\nx\n", "Error : #elif without #if at elif 1\n"},
        {"#if 1\nx\n", "Error : #if without #endif at main.glsl\n"},
    };
    for (auto const& c : aCases)
    {
        EXPECT_FALSE(Run(c.m_szSource)) << c.m_szSource;
        EXPECT_EQ(Errors(), c.m_szError);
    }
}

TEST_F(qCSourcePreprocessorTest, IncludesStopAtTheDepthLimit)
{
    // A file that includes itself fails with an error instead of recursing
    // until the stack runs out.
    qCTestFolder::Write(m_oFolder / "self.glsl", "line\n#include \"self.glsl\"\n");
    EXPECT_FALSE(Run("#include \"self.glsl\"\n"));
    // One line only: each level returns false at once when its include fails and adds no message
    // of its own.
    EXPECT_EQ(Errors(), "Error : Include nesting deeper than 32 at include \"self.glsl\"\n");

    // A chain of 32 includes is fine; one more is too deep.
    for (int i = 1; i <= 33; ++i)
        qCTestFolder::Write(m_oFolder / ("n" + std::to_string(i) + ".glsl"),
                            i < 33 ? "#include \"n" + std::to_string(i + 1) + ".glsl\"\n" : "deepest\n");
    // n2 to n33 are 32 files, so the last is read at depth 32; starting from n1 makes it 33.
    EXPECT_TRUE(Run("#include \"n2.glsl\"\n"));
    EXPECT_EQ(Output(), "deepest\n");
    EXPECT_FALSE(Run("#include \"n1.glsl\"\n"));
}

TEST_F(qCSourcePreprocessorTest, UnreadableInputFails)
{
    EXPECT_FALSE(Run("#include <common.glsl>\n"));  // the closing bracket stays in the name
    EXPECT_FALSE(Run("#include \"missing.glsl\"\n"));
    EXPECT_FALSE(Run("\xEF\xBB\xBF#version 330\n"));
    // The same three bytes before a directive fail above; before plain text they pass and stay in
    // the output.
    EXPECT_TRUE(Run("\xEF\xBB\xBFvoid main();\n"));
    EXPECT_EQ(Output(), "\xEF\xBB\xBFvoid main();\n");
    // The 8196-byte line buffer holds 8194 characters and the line feed.
    EXPECT_FALSE(Run(std::string(8195, 'x') + "\n"));
    EXPECT_TRUE(Run(std::string(8194, 'x') + "\n"));
    qCTString<char> sOutput("kept ");
    EXPECT_FALSE(m_oPreprocessor.OpenShaderFile(QSourcePreprocessor(m_oFolder / "none.glsl"), sOutput, nullptr, true));
    // The file is not found, so the parse ends before anything is appended.
    EXPECT_EQ(SSourcePreprocessor(sOutput), "kept ");
}

TEST_F(qCSourcePreprocessorTest, DirectoriesAndStateBetweenParses)
{
    qCTestFolder::Write(m_oFolder / "shader.glsl", "#include \"defs.glsl\"\n#ifdef FROM_LIB\nlib\n#endif\n");
    std::filesystem::create_directories(m_oFolder / "lib");
    qCTestFolder::Write(m_oFolder / "lib/defs.glsl", "#define FROM_LIB 1\n");
    // The first directory does not exist, the second has shader.glsl but not defs.glsl, and the
    // third has defs.glsl. Each name is searched for from the top of the list.
    qCTVector<qCTString<char>> vDirectories;
    vDirectories.Add() = QSourcePreprocessor(m_oFolder / "none/");
    vDirectories.Add() = QSourcePreprocessor(m_oFolder.Path());
    vDirectories.Add() = QSourcePreprocessor(m_oFolder / "lib/");
    qCTString<char> sOutput("// prefix\n");
    EXPECT_TRUE(m_oPreprocessor.OpenShaderFile("shader.glsl"_qs, sOutput, vDirectories, nullptr, true));
    EXPECT_EQ(SSourcePreprocessor(sOutput), "// prefix\n#define FROM_LIB 1\nlib\n");

    // The next parse starts with no macros and no errors.
    m_oPreprocessor.m_sErrors = "old";
    qCTestFolder::Write(m_oFolder / "other.glsl", "#ifdef FROM_LIB\nstale\n#endif\n");
    sOutput.Clear();
    EXPECT_TRUE(m_oPreprocessor.OpenShaderFile("other.glsl"_qs, sOutput, vDirectories, nullptr, true));
    EXPECT_EQ(SSourcePreprocessor(sOutput), "");
    EXPECT_EQ(SSourcePreprocessor(m_oPreprocessor.m_sErrors), "");
}

TEST(qCSourcePreprocessor, TextHelpers)
{
    qCTStr<char> s;
    qCSourcePreprocessor::TrimComment("// all"_qs, s);
    EXPECT_EQ(s.GetLength(), 0u);
    qCSourcePreprocessor::TrimComment("a / b // c"_qs, s);
    EXPECT_EQ(SSourcePreprocessor(s), "a / b ");
    qCSourcePreprocessor::TrimComment("no comment"_qs, s);
    EXPECT_EQ(SSourcePreprocessor(s), "no comment");
    EXPECT_EQ(SSourcePreprocessor(qCSourcePreprocessor::SkipWhite(" \t x "_qs)), "x ");

    qCSourcePreprocessor o;
    o.ScanCmdLineDefine("A=1=2"_qs);
    o.ScanCmdLineDefine("B"_qs);
    // The blanks before the value go and those inside it stay. At the end the tab is removed but
    // the space before it is kept, because spaces are trimmed before tabs.
    o.ScanCodeDefine("  C  value with  spaces \t"_qs);
    o.ScanCodeDefine("D"_qs);
    EXPECT_EQ(SSourcePreprocessor(o.DecodeValue("A"_qs)), "1=2");
    EXPECT_EQ(SSourcePreprocessor(o.DecodeValue("B"_qs)), "");
    EXPECT_EQ(SSourcePreprocessor(o.DecodeValue("C"_qs)), "value with  spaces ");
    EXPECT_EQ(SSourcePreprocessor(o.DecodeValue("D"_qs)), "");
    EXPECT_EQ(SSourcePreprocessor(o.DecodeValue(" 2147483647+1"_qs)), "-2147483648");
    // No macro has this name, so the text itself comes back, trimmed.
    EXPECT_EQ(SSourcePreprocessor(o.DecodeValue("other "_qs)), "other");
    o.LogErrorAtCurrentLine("message"_qs, "text"_qs);
    EXPECT_EQ(SSourcePreprocessor(o.m_sErrors), "Error : message at text\n");
}
} // namespace
